/*
 * Turns the raw bytes of status, charge and diversion indications into record structs. Each
 * decoder picks the form from `size` before it reads a byte and assigns *out only once the length
 * has passed, so a refused message leaves the caller's record as it was. Status and charge times
 * go through one limiting helper, and no state is kept between calls.
 */
#include "nbcapi/device/indication_data.h"

#include <algorithm>

#include "nbcapi/common/little_endian.h"

namespace nb {
namespace {

int Limit(int v, int lo, int hi) { return std::clamp(v, lo, hi); }

// year is already four digits; the rest are the device's bytes.
LocalTime LimitedTime(int year, const uint8_t* t) {
  // A byte out of range moves to the nearer limit: month 0 becomes 1, hour 99 becomes 23. The year
  // is taken as given.
  LocalTime time;
  time.year = year;
  time.month = Limit(t[0], 1, 12);
  time.day = Limit(t[1], 1, 31);
  time.hour = Limit(t[2], 0, 23);
  time.minute = Limit(t[3], 0, 59);
  time.second = 0;
  return time;
}

}  // namespace

bool DecodeStatusIndication(const uint8_t* data, size_t size, const LocalTime& now,
                            StatusIndication* out) {
  size_t caller_size;
  size_t time_offset = 0;  // 0: no time in this form
  if (size == ind::kStatusShortForm) {
    caller_size = ind::kStatusShortCaller;
  } else if (size == ind::kStatusTimedForm) {
    caller_size = ind::kStatusShortCaller;
    time_offset = ind::kStatusTimeOffsetShort;
  } else if (size >= ind::kStatusLongForm) {
    caller_size = ind::kStatusLongCaller;
    // Another length above 140, such as 150, still gives its callers but leaves time_offset at 0,
    // so the time is `now`.
    if (size == ind::kStatusLongTimedForm) time_offset = ind::kStatusTimeOffsetLong;
  } else {
    return false;
  }
  StatusIndication r;
  for (size_t i = 0; i < rec::kExtensions; ++i) {
    r.state[i] = data[ind::kStatusStatesOffset + i];
    // The step between entries is the full entry size and only the text is capped: in the long
    // form entry 2 starts at 12 + 2 * 32 = 76 and yields at most 31 characters.
    r.caller[i] = ReadFieldText(data + ind::kStatusCallersOffset + i * caller_size,
                                std::min(caller_size, ind::kCallerMaxChars));
  }
  if (time_offset != 0) {
    r.time = LimitedTime(2000 + data[time_offset], data + time_offset + 1);
    r.time_from_device = true;
  } else {
    r.time = now;
  }
  *out = r;
  return true;
}

int ChargeYear(uint8_t yy) {
  if (yy < 38) return 2000 + yy;
  if (yy < 70) return 1970;
  return 1900 + yy;
}

bool DecodeChargeIndication(const uint8_t* data, size_t size, CChargeRecord* out) {
  size_t number_size;
  if (size == ind::kChargeShortForm) {
    number_size = 20;
  } else if (size >= ind::kChargeLongForm) {
    number_size = 32;
  } else {
    return false;
  }
  // In the short form p is at byte 1 + 20 = 21, so p[6] is byte 27, the year, and p + 7 the month.
  const uint8_t* p = data + 1 + number_size;  // units, duration, unused, start
  CChargeRecord r;
  r.slot = data[0];
  r.number = ReadFieldText(data + 1, number_size);
  r.units = LoadLe16(p);
  r.duration = LoadLe16(p + 2);
  r.time = LimitedTime(ChargeYear(p[6]), p + 7);
  *out = r;
  return true;
}

bool DecodeExternalDiversionIndication(const uint8_t* data, size_t size,
                                       ExternalDiversionRecord* out) {
  if (size < rec::kExtDiversionRecordSize) return false;
  *out = ExternalDiversionRecord::Decode(data, size);
  return true;
}

}  // namespace nb
