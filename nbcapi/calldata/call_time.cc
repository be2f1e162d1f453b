#include "nbcapi/calldata/call_time.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

#include "nbcapi/platform/local_time_zone.h"

namespace nb {

std::string FormatDayFirst(const LocalTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d/%02d/%02d", t.day, t.month, t.year, t.hour,
                t.minute, t.second);
  return buf;
}

std::string FormatYearFirst(const LocalTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d/%02d", t.year, t.month, t.day, t.hour,
                t.minute);
  return buf;
}

// Stops at the first character that is no digit; a position past the end gives 0. "24/12/2003" at
// 3 gives 12. The cap prevents overflow: 99999999 may still take one digit, a larger value that
// meets another returns 999999999.
int ReadNumberAt(std::string_view text, size_t pos) {
  int v = 0;
  for (size_t i = pos; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (v > 99999999) return 999999999;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

namespace {

int DaysInMonth(int year, int month) {
  switch (month) {
    case 2: return year % 4 == 0 ? 29 : 28;
    case 4: case 6: case 9: case 11: return 30;
    default: return 31;
  }
}

LocalTime SystemLocalTime(int year, int month, int day, int hour, int minute, int second) {
  LocalTime raw{year, month, day, hour, minute, second};
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  std::time_t when = std::mktime(&tm);
  std::tm out{};
  if (when == static_cast<std::time_t>(-1) || !ToLocalTm(when, &out)) return raw;
  return LocalTime::FromTm(out);
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Counts years from March, which puts the leap day last. For 1970-01-01 y becomes 1969, era 4,
  // yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int64_t WallSeconds(int year, int month, int day, int hour, int minute, int second) {
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// The local times that do not exist in a year (daylight-saving gaps), as
// wall-clock seconds [start, end), found once per year and thread: the
// system's conversion looks at the time-zone file on every call, which a
// listing of many records would feel.
struct YearGaps {
  int year = INT_MIN;
  bool known = false;
  std::vector<std::pair<int64_t, int64_t>> gaps;
};

bool Offset(std::time_t t, long* off) {
  std::tm tm{};
  return ToLocalTm(t, &tm, off);
}

const YearGaps& GapsOf(int year) {
  thread_local YearGaps cache[64];
  // 2000 and 2064 both use slot 16 and replace each other, so the returned reference holds only
  // until a later call in this thread reuses the slot.
  YearGaps& g = cache[static_cast<unsigned>(year) % 64];
  if (g.year == year) return g;
  g.year = year;
  g.known = false;
  g.gaps.clear();
  const std::time_t step = 12 * 3600;
  // Wall seconds stand in for UTC here; the two days on either side cover the zone's offset.
  std::time_t t = static_cast<std::time_t>(WallSeconds(year, 1, 1, 0, 0, 0) - 2 * 86400);
  std::time_t end = static_cast<std::time_t>(WallSeconds(year + 1, 1, 1, 0, 0, 0) + 2 * 86400);
  long off;
  if (!Offset(t, &off)) return g;
  for (t += step; t <= end; t += step) {
    long now;
    if (!Offset(t, &now)) return g;
    if (now == off) continue;
    // The change lies in (t - step, t]: find its first second.
    std::time_t lo = t - step, hi = t;
    while (hi - lo > 1) {
      std::time_t mid = lo + (hi - lo) / 2;
      long m;
      if (!Offset(mid, &m)) return g;
      (m == off ? lo : hi) = mid;
    }
    // Only a growing offset skips clock times. A change from 3600 to 7200 at 01:00 UTC gives the
    // gap from 02:00 to 03:00; a falling offset repeats times instead.
    if (now > off) g.gaps.emplace_back(hi + off, hi + now);
    off = now;
  }
  g.known = true;
  return g;
}

}  // namespace

LocalTime MakeLocalTime(int year, int month, int day, int hour, int minute, int second) {
  // DaysInMonth takes every fourth year as a leap year, so the last condition turns away 29
  // February 1900, which then goes to the system's conversion.
  bool in_range = month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) &&
                  hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 &&
                  second <= 59 && (month != 2 || day <= 28 || year % 100 != 0 || year % 400 == 0);
  if (in_range && year >= 1900 && year <= 9999) {
    const YearGaps& g = GapsOf(year);
    if (g.known) {
      int64_t wall = WallSeconds(year, month, day, hour, minute, second);
      bool in_gap = false;
      for (const auto& gap : g.gaps) in_gap = in_gap || (wall >= gap.first && wall < gap.second);
      // A time that exists stands as it is; one in a gap is moved as the
      // system moves it.
      if (!in_gap) return LocalTime{year, month, day, hour, minute, second};
    }
  }
  return SystemLocalTime(year, month, day, hour, minute, second);
}

LocalTime ParseIncomingDate(std::string_view text) {
  int year = 2002, month = 1, day = 1, hour = 12, minute = 0, second = 0;
  // Position 14 must exist for the minute; shorter text keeps the defaults, 1 January 2002 at
  // noon. A slash at position 2 tells "24/12/2003 18:05:09" from "2003/12/24 18/05".
  if (text.size() > 14) {
    if (text[2] != '/') {
      year = ReadNumberAt(text, 0);
      month = ReadNumberAt(text, 5);
      day = ReadNumberAt(text, 8);
      hour = ReadNumberAt(text, 11);
      minute = ReadNumberAt(text, 14);
      second = 0;
    } else {
      day = ReadNumberAt(text, 0);
      month = ReadNumberAt(text, 3);
      year = ReadNumberAt(text, 6);
      hour = ReadNumberAt(text, 11);
      minute = ReadNumberAt(text, 14);
      second = ReadNumberAt(text, 17);
    }
  }
  if (year > 2037) year = 2037;
  // Year 5 becomes 2005, 85 becomes 1985 and 50 becomes 1970.
  if (year < 99) year = year < 38 ? 2000 + year : (year >= 70 ? 1900 + year : 1970);
  if (month < 1) {
    month += 12;
    --year;
  }
  if (month > 12) {
    // Month 14 of 2003 becomes February 2004. This comes before the day is limited, which needs
    // the final month and year.
    year += (month - 1) / 12;
    month = (month - 1) % 12 + 1;
  }
  if (day > DaysInMonth(year, month)) day = DaysInMonth(year, month);
  if (day < 1) day = 1;
  if (hour > 23) hour = 23;
  if (minute > 59) minute = 59;
  if (second > 59) second = 59;
  return MakeLocalTime(year, month, day, hour, minute, second);
}

// Unlike ParseIncomingDate it limits nothing: "31/04/2003" goes on as it is, and the system's
// conversion makes it 1 May. A missing time reads as 0:00, and `*t` stays untouched when the
// result is false.
bool ParseChargeDate(std::string_view text, LocalTime* t) {
  if (text.size() <= 2) return false;
  int year, month, day;
  if (text[2] != '/') {
    year = ReadNumberAt(text, 0);
    month = ReadNumberAt(text, 5);
    day = ReadNumberAt(text, 8);
  } else {
    day = ReadNumberAt(text, 0);
    month = ReadNumberAt(text, 3);
    year = ReadNumberAt(text, 6);
  }
  *t = MakeLocalTime(year, month, day, ReadNumberAt(text, 11), ReadNumberAt(text, 14), 0);
  return true;
}

}  // namespace nb
