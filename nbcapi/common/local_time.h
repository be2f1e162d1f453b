// A local date and time in whole seconds, as the device and the tables use it.
#pragma once

#include <ctime>

#include "nbcapi/platform/local_time_zone.h"

namespace nb {

struct LocalTime {
  int year = 1970;  // four digits
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;

  // The current local time.
  static LocalTime Now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    ToLocalTm(t, &tm);
    return FromTm(tm);
  }
  static LocalTime FromTm(const std::tm& tm) {
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }
  bool operator==(const LocalTime& o) const {
    return year == o.year && month == o.month && day == o.day && hour == o.hour &&
           minute == o.minute && second == o.second;
  }
  bool operator!=(const LocalTime& o) const { return !(*this == o); }
};

}  // namespace nb
