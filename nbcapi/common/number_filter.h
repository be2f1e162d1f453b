// Reduces a telephone number text to the characters one use accepts.
#pragma once

#include <string>
#include <string_view>

namespace nb {

// Keeps, in order, the characters of `text` that `mode` accepts:
//   0 digits
//   1 digits and '#'
//   2 digits; every '+' becomes the international prefix
//   3 digits, '#' and '*'; the first '+' becomes the international prefix,
//     later ones are dropped
//   4 digits and '+'
//   any other mode: nothing (empty result)
// Digits are the ASCII digits 0-9 only. The international prefix is
// `international_prefix` (the settings' text), or "00" when that is empty.
std::string FilterNumber(std::string_view text, int mode,
                         std::string_view international_prefix = {});

}  // namespace nb
