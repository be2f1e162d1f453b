// What the crash test's writer (crash_child.cc) writes, shared with the test
// that checks the files after the kill.
#pragma once

#include <string>

namespace nb::crash {

inline constexpr char kSettingsFile[] = "crash.nbd";
inline constexpr char kTableFile[] = "Anrufe.dbf";
inline constexpr char kLcrFile[] = "crash.lcr";
inline constexpr char kHiveKey[] = "Software\\Kemlo\\Crash";
// Records the pack writer keeps in its table.
inline constexpr long kPackWindow = 40;

inline std::string SettingsText(long n) { return "Firma " + std::to_string(n); }
inline std::string LcrName(long n) { return "N" + std::to_string(n); }
inline std::string LcrAreaName(long n) { return "Zone " + std::to_string(n); }

}  // namespace nb::crash
