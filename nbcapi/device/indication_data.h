// The data of the device's indications, taken apart. Pure functions: the
// port object's handlers call them on the reader thread, confirm, and hand
// the results on. Every decoder reads only within `size` and returns false
// ("too short") when the data is shorter than its form needs; the handler
// then only confirms.
//
// indStatus (0xA0), three forms told apart by the data length:
//
//   bytes      length 92          length 97          other lengths (>= 140)
//   0-7        not used           not used           not used
//   8-11       state of extensions 0-3, one byte each (all forms)
//   12-        4 caller texts of 20 bytes (12, 32, 52, 72)  | 4 of 32 bytes
//                                                            (12, 44, 76, 108)
//   time       none (now)         92-96              140-144 for length 145,
//                                                    else none (now)
//   time bytes: year - 2000, month, day, hour, minute; seconds 0. The fields
//   are limited as in charge reports (below), so a bad byte never makes an
//   impossible date in the call list.
//
// indNewChargeInformation (0xA3), two forms:
//
//   field                          length 32    length 44 (any other >= 44)
//   extension slot                 0            0
//   dialled number, zero-term.     1-20         1-32
//   charge units, u16 LE           21-22        33-34
//   duration in seconds, u16 LE    23-24        35-36
//   not used                       25-26        37-38
//   start: yy, month, day, h, min  27-31        39-43
//
//   Year: yy < 38 -> 2000 + yy; 38..69 -> 1970; 70 and above -> 1900 + yy.
//   Month limited to 1-12, day to 1-31, hour to 0-23, minute to 0-59.
//
// indExternalDiversion (0xA5): the external diversion record (device_records.h)
// in the first 44 of its 48 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "nbcapi/common/call_records.h"
#include "nbcapi/common/local_time.h"
#include "nbcapi/device/device_records.h"

namespace nb {

namespace ind {
inline constexpr size_t kStatusShortForm = 92;    // 20-byte callers, no time
inline constexpr size_t kStatusTimedForm = 97;    // 20-byte callers, time at 92
inline constexpr size_t kStatusLongForm = 140;    // 32-byte callers, at least
inline constexpr size_t kStatusLongTimedForm = 145;  // 32-byte callers, time at 140
inline constexpr size_t kStatusStatesOffset = 8;
inline constexpr size_t kStatusCallersOffset = 12;
inline constexpr size_t kStatusShortCaller = 20;
inline constexpr size_t kStatusLongCaller = 32;
inline constexpr size_t kStatusTimeOffsetShort = 92;
inline constexpr size_t kStatusTimeOffsetLong = 140;
inline constexpr size_t kCallerMaxChars = 31;  // the stored caller number is 32 bytes, terminated

inline constexpr size_t kChargeShortForm = 32;
inline constexpr size_t kChargeLongForm = 44;
}  // namespace ind

struct StatusIndication {
  std::array<uint8_t, rec::kExtensions> state{};  // as reported; 0 is idle
  // Each extension's caller: up to its zero, at most the entry size (20 or 32
  // bytes by the form) and at most 31 characters; UTF-8.
  std::array<std::string, rec::kExtensions> caller;
  // The form's time when it carries one, else the `now` passed in.
  LocalTime time;
  bool time_from_device = false;
};

// Takes apart indStatus data. `now` is the current local time, used when the
// form carries no time. False for data shorter than 92 bytes and for lengths
// 93-96 and 98-139, which match no form; *out is then unchanged.
bool DecodeStatusIndication(const uint8_t* data, size_t size, const LocalTime& now,
                            StatusIndication* out);

// Takes apart indNewChargeInformation data into a charge record (slot,
// number up to its zero and at most the field's size, units, duration, start
// time by the year rule and the limits). Length 32 is the short form; 44 or
// more the long one. False for anything shorter than its form (below 32, and
// 33-43); *out is then unchanged.
bool DecodeChargeIndication(const uint8_t* data, size_t size, CChargeRecord* out);

// The two-digit year rule of the charge report.
int ChargeYear(uint8_t two_digit_year);

// Takes apart indExternalDiversion data. False for fewer than 44 bytes (the
// bytes the record's fields occupy); *out is then unchanged.
bool DecodeExternalDiversionIndication(const uint8_t* data, size_t size,
                                       ExternalDiversionRecord* out);

}  // namespace nb
