// The system environment object: facts about the PC, gathered once by the
// initialisation entry point and read-only afterwards (so any thread may read
// it while it exists). The global state owns it.
//
// The Windows version flags come from the version facts (on Linux none is
// set); the version is kept for the log. The country code is the calling code of the user's
// telephone locale; a locale that cannot be read gives an empty text and 0.
#pragma once

#include <string>

#include "nbcapi/platform/system_facts.h"

namespace nb {

class CSystemEnvironment {
 public:
  // Longest country code text kept.
  static constexpr size_t kMaxCountryCodeText = 6;

  // Gathers the facts from the system; reports no failure.
  CSystemEnvironment();
  // From given facts (tests, and tools that want a fixed country).
  CSystemEnvironment(const platform::KernelVersion& kernel, const std::string& country_code);

  const platform::KernelVersion& Kernel() const { return kernel_; }
  bool IsWin9x() const { return win9x_; }
  bool IsNT4() const { return nt4_; }
  bool IsNTFamily() const { return nt4_ || version5_ || version51_; }
  bool IsVersion51Professional() const { return version51_professional_; }
  // Never set in this system: machine-wide registry values are not written.
  bool MachineWidePermission() const { return false; }
  int CountryCode() const { return country_code_; }
  const std::string& CountryCodeText() const { return country_code_text_; }
  // printf format of a call duration: hours, minutes, seconds.
  const std::string& DurationFormat() const { return duration_format_; }
  // Always empty: nothing in this system fills it.
  const std::string& ProgramFolder() const { return program_folder_; }

 private:
  platform::KernelVersion kernel_;
  bool win9x_ = false;
  bool nt4_ = false;
  bool version5_ = false;
  bool version51_ = false;
  bool version51_professional_ = false;
  int country_code_ = 0;
  std::string country_code_text_;
  std::string duration_format_ = "%01d:%02d:%02d";
  std::string program_folder_;
};

}  // namespace nb
