/*
 * Copies the accepted characters to the result in one pass, in their input order, and silently
 * drops the others.
 */
#include "nbcapi/common/number_filter.h"

namespace nb {

std::string FilterNumber(std::string_view text, int mode, std::string_view international_prefix) {
  if (mode < 0 || mode > 4) return {};
  const std::string_view prefix = international_prefix.empty() ? "00" : international_prefix;
  std::string out;
  bool plus_replaced = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      out.push_back(c);
    } else if (c == '#' && (mode == 1 || mode == 3)) {
      out.push_back(c);
    } else if (c == '*' && mode == 3) {
      out.push_back(c);
    } else if (c == '+') {
      if (mode == 4) {
        out.push_back(c);
      } else if (mode == 2 || (mode == 3 && !plus_replaced)) {
        // In mode 3 with an empty prefix argument, "+49+1" gives "00491": the second '+' matches
        // no branch.
        out.append(prefix);
        plus_replaced = true;
      }
    }
  }
  return out;
}

}  // namespace nb
