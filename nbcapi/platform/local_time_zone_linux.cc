#include "nbcapi/platform/local_time_zone.h"

namespace nb {

bool ToLocalTm(std::time_t when, std::tm* out, long* utc_offset) {
  if (localtime_r(&when, out) == nullptr) return false;
  if (utc_offset != nullptr) *utc_offset = out->tm_gmtoff;
  return true;
}

}  // namespace nb
