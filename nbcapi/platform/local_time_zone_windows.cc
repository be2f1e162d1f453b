#include "nbcapi/platform/local_time_zone.h"

namespace nb {

// localtime_s of the C runtime: its own buffer per call, unlike localtime.
// The Windows struct tm has no offset: the wall time read as UTC, less the
// moment, is the offset.
bool ToLocalTm(std::time_t when, std::tm* out, long* utc_offset) {
  if (localtime_s(out, &when) != 0) return false;
  if (utc_offset != nullptr) {
    std::tm wall = *out;
    std::time_t as_utc = _mkgmtime(&wall);
    if (as_utc == static_cast<std::time_t>(-1)) return false;
    *utc_offset = static_cast<long>(as_utc - when);
  }
  return true;
}

}  // namespace nb
