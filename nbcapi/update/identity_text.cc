/*
 * Scans the identity text once from '$' to '$', trims and converts each value and stores it in the
 * record at once; only the time is held back until the scan has succeeded.
 */
#include "nbcapi/update/identity_text.h"

#include "nbcapi/common/text_codec.h"

namespace nb {

bool ParseIdentityText(std::string_view text, VersionRecord* fields) {
  size_t position = 0;
  std::string time;
  bool ok = false;
  for (;;) {
    const size_t dollar = text.find('$', position);
    if (dollar == std::string_view::npos) break;
    const size_t colon = text.find(':', dollar + 1);
    if (colon == std::string_view::npos) break;
    const std::string_view keyword = text.substr(dollar + 1, colon - dollar - 1);
    // The value starts after the one separating character.
    const size_t start = std::min(text.size(), colon + 2);
    // In "$Date: 01.02 $Time: 10:30" the first value runs from 7 to the '$' at 13 and is trimmed
    // to "01.02"; the colon inside 10:30 stays in its value, since only the first one after '$'
    // ends a keyword.
    const size_t next = text.find('$', start);
    const bool last = next == std::string_view::npos;
    std::string_view value = text.substr(start, (last ? text.size() : next) - start);
    // One byte is one character of the device's code page.
    if (value.size() > kIdentityValueMax) value = value.substr(0, kIdentityValueMax);
    while (value.size() > 1 && value.back() == ' ') value.remove_suffix(1);
    const std::string stored = AnsiToUtf8(value);
    if (keyword == "Type") {
      fields->Controller = stored;
    } else if (keyword == "Subtype") {
      fields->SubType = stored;
    } else if (keyword == "Update") {
      fields->UpdateType = stored;
    } else if (keyword == "Version") {
      fields->Version = stored;
    } else if (keyword == "Date") {
      fields->VersionDate = stored;
    } else if (keyword == "Time") {
      time = stored;
    }
    if (last) {
      ok = true;
      break;
    }
    position = next;
  }
  if (!ok) return false;
  // Joined after the loop, so Time may stand before Date in the text.
  if (!fields->VersionDate.empty() && !time.empty()) fields->VersionDate += " " + time;
  return true;
}

}  // namespace nb
