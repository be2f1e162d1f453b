// The settings file reader on arbitrary bytes: no crash, and a file it accepts
// is written back in a form that reads to the same store (write, read, write
// gives the same bytes).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "nbcapi/config/settings.h"
#include "nbcapi/config/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  nb::CSettings settings("49", nullptr);
  nb::CSettings before = settings;
  std::string error;
  if (!nb::ParseSettingsFile(bytes, &settings, nullptr, &error)) {
    // A rejected file changes nothing.
    if (error.empty() || nb::FormatSettingsFile(settings) != nb::FormatSettingsFile(before)) {
      std::abort();
    }
    return 0;
  }
  std::string written = nb::FormatSettingsFile(settings);
  nb::CSettings again("49", nullptr);
  again.Files.AddressFile = settings.Files.AddressFile;
  if (!nb::ParseSettingsFile(written, &again, nullptr, &error)) std::abort();
  if (nb::FormatSettingsFile(again) != written) std::abort();
  return 0;
}
