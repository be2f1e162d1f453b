#include "nbcapi/calldata/call_time.h"

#include <cstdio>
#include <ctime>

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

int ReadNumberAt(std::string_view text, size_t pos) {
  int v = 0;
  for (size_t i = pos; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (v > 99999999) return 999999999;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

LocalTime MakeLocalTime(int year, int month, int day, int hour, int minute, int second) {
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
  if (when == static_cast<std::time_t>(-1) || !localtime_r(&when, &out)) return raw;
  return LocalTime::FromTm(out);
}

namespace {

int DaysInMonth(int year, int month) {
  switch (month) {
    case 2: return year % 4 == 0 ? 29 : 28;
    case 4: case 6: case 9: case 11: return 30;
    default: return 31;
  }
}

}  // namespace

LocalTime ParseIncomingDate(std::string_view text) {
  int year = 2002, month = 1, day = 1, hour = 12, minute = 0, second = 0;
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
  if (year < 99) year = year < 38 ? 2000 + year : (year >= 70 ? 1900 + year : 1970);
  if (month < 1) {
    month += 12;
    --year;
  }
  if (month > 12) {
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
