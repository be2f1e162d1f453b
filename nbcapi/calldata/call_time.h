// The date texts of the call tables, both ways.
//   day first:  "%d/%m/%Y %H/%M/%S", e.g. "03/04/2004 09/05/07" (19 characters)
//   year first: "%Y/%m/%d %H/%M",    e.g. "2004/03/01 14/07"    (16 characters)
#pragma once

#include <string>
#include <string_view>

#include "nbcapi/common/local_time.h"

namespace nb {

std::string FormatDayFirst(const LocalTime& t);
std::string FormatYearFirst(const LocalTime& t);

// The decimal digits of `text` from `pos` up to the first other character;
// 0 when there are none (also past the end). Saturates at 999,999,999.
int ReadNumberAt(std::string_view text, size_t pos);

// The local time of those parts as the system's calendar makes it (out-of-range
// parts carried over, daylight saving decided by the system); the parts as
// given when the system cannot represent them.
LocalTime MakeLocalTime(int year, int month, int day, int hour, int minute, int second);

// A stored incoming-call date: texts of 14 characters or fewer give
// 1 January 2002, 12:00:00; otherwise either layout, by whether the third
// character is '/', with the parts brought into range (years into 1970-2037
// for two digits and at most 2037, months carried into the year, days cut to
// the month, times clamped).
LocalTime ParseIncomingDate(std::string_view text);

// A stored connection date: texts of 2 characters or fewer leave `*t` as it
// is (false); otherwise either layout, seconds 0, the parts taken as they are.
bool ParseChargeDate(std::string_view text, LocalTime* t);

}  // namespace nb
