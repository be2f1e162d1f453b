// Parser of the device's identity text: "$Type: ...$Version: ...$Date: ...".
//
// Each pair is '$', a keyword, ':', one separating character and the value up
// to the next '$' or the end of the text; a value loses its trailing blanks
// (never its first character) and keeps at most 29 characters. Keywords are
// compared exactly; unknown ones are skipped.
#pragma once

#include <string>
#include <string_view>

#include "nbcapi/config/settings_records.h"

namespace nb {

constexpr size_t kIdentityValueMax = 29;

// Parses `text` (the device's bytes, Windows-1252) into the record's texts
// (UTF-8): "Type" -> Controller, "Subtype" -> SubType, "Update" -> UpdateType,
// "Version" -> Version, "Date" -> VersionDate, followed by " " and "Time"
// when both are non-empty. Only the texts named change; LastUpdate never does.
// False when the text is empty, holds no complete pair ('$' followed somewhere
// by ':'), or a later '$' is not followed by ':'; texts assigned before such a
// failure keep their new values.
bool ParseIdentityText(std::string_view text, VersionRecord* record);
// The same on the record's own RawIdentity (the device's bytes).
inline bool ParseIdentityText(VersionRecord* record) {
  const std::string raw = record->RawIdentity;
  return ParseIdentityText(raw, record);
}

}  // namespace nb
