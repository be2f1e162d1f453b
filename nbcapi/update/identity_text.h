// Parser of the device's identity text: "$Type: ...$Version: ...$Date: ...".
//
// Each pair is '$', a keyword, ':', one separating character and the value up
// to the next '$' or the end of the text; a value loses its trailing blanks
// (never its first character) and keeps at most 29 characters. Keywords are
// compared exactly; unknown ones are skipped.
#pragma once

#include <string>
#include <string_view>

namespace nb {

// The texts the identity text fills (UTF-8). The names follow the settings'
// version record: "Controller", the subtype, "UpdateType", "Version",
// "VersionDate".
struct IdentityFields {
  std::string controller;    // "Type"
  std::string subtype;       // "Subtype" (not persisted)
  std::string update_type;   // "Update"
  std::string version;       // "Version"
  std::string version_date;  // "Date", then " " + "Time" when both are non-empty
};

constexpr size_t kIdentityValueMax = 29;

// Parses `text` (the device's bytes, Windows-1252) into `fields`; only the
// fields named in the text change. False when the text is empty, holds no
// complete pair ('$' followed somewhere by ':'), or a later '$' is not
// followed by ':'; fields assigned before such a failure keep their values.
bool ParseIdentityText(std::string_view text, IdentityFields* fields);

}  // namespace nb
