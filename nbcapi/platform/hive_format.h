// The text form of a registry hive file (REGEDIT4), its parser and its writer.
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Kemlo\Ports]
//   "COM1"="/dev/ttyS0"                    string (type 1): the text, then a zero
//   "Port"=dword:00000001                  DWORD (type 4): 4 bytes little-endian
//   "CLIP"=hex:01,01,01,01                 binary (type 3)
//   "Note"=hex(1):61,0a,62,00              any type N as bytes: hex(N):
//   @="value of the unnamed value"
//
// Quotes and backslashes inside quoted names and strings are escaped with a
// backslash. A string whose bytes hold a control character or a zero before
// its end, or that lacks its terminating zero, is written in the hex(1): form
// so that it reads back byte for byte. Lines end in LF (CR LF is read too);
// lines starting with ';' are comments; a hex list may go on over lines ending
// in a backslash. Every key is written with a section of its own, parents
// before children; a section implies its parents. Names compare without regard
// to case (ASCII and the Latin-1 letters of UTF-8) and keep their case.
// Anything else is malformed: the parser reports the line and never guesses.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace nb {

inline constexpr char kHiveHeader[] = "REGEDIT4";
inline constexpr uint32_t kRegTypeSz = 1;
inline constexpr uint32_t kRegTypeBinary = 3;
inline constexpr uint32_t kRegTypeDword = 4;

struct HiveValue {
  std::string name;  // as written; empty for the unnamed value
  uint32_t type = kRegTypeBinary;
  std::string data;  // raw bytes (a string includes its terminating zero)
};

struct HiveKey {
  std::string name;  // as written
  std::map<std::string, HiveValue> values;                 // by folded name
  std::map<std::string, std::unique_ptr<HiveKey>> subkeys;  // by folded name

  // The subkey named `name`, or null.
  HiveKey* Find(std::string_view name) const;
  // The subkey named `name`, created when missing.
  HiveKey* FindOrAdd(std::string_view name);
  bool operator==(const HiveKey& other) const;
};

// The name used as the map key: ASCII letters and the UTF-8 Latin-1 letters
// (U+00C0 to U+00DE, but U+00D7) in lower case.
std::string FoldName(std::string_view name);

// True for a name the text form can hold: a value name without control
// characters; a key name that is also non-empty and has no backslash.
bool IsValidValueName(std::string_view name);
bool IsValidKeyName(std::string_view name);

// Parses `text` into `*root` (emptied first). `root_name` is the first path
// component every section must start with ("HKEY_CURRENT_USER"). An empty text
// is an empty hive. On a malformed text returns false with `*error` naming the
// line and the fault; `*root` is then unspecified.
bool ParseHive(std::string_view text, std::string_view root_name, HiveKey* root,
               std::string* error);

// The text form of `root`.
std::string FormatHive(const HiveKey& root, std::string_view root_name);

}  // namespace nb
