// The local time zone: a moment as the calendar time of the zone the system
// is set to (what the device, the call tables and the logs show).
#pragma once

#include <ctime>

namespace nb {

// Fills `out` with the local calendar time of `when` and, when given,
// `*utc_offset` with the zone's offset from UTC at that moment in seconds
// (east positive); false when the moment cannot be shown. Thread-safe.
bool ToLocalTm(std::time_t when, std::tm* out, long* utc_offset = nullptr);

}  // namespace nb
