#pragma once
// Gregorian calendar fields of a date in a time zone, and back.

#include <cstdint>
#include <optional>

#include "foundation/Date.h"
#include "foundation/TimeZone.h"

namespace fnd {

struct DateComponents {
  int64_t year = 1970;
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;
  int second = 0;
  double fraction = 0;  // of a second, 0 <= fraction < 1
  int weekday = 5;  // 1 Sunday .. 7 Saturday
};

struct Calendar {
  static DateComponents components(Date date, const TimeZone& zone);
  // The date whose wall time in `zone` is the given fields (weekday is ignored). Nothing when a
  // field is out of range (month 13, 31 April, hour 24 ...).
  static std::optional<Date> date(const DateComponents& fields, const TimeZone& zone);

  // 1 Sunday .. 7 Saturday.
  static int weekday(Date date, const TimeZone& zone) { return components(date, zone).weekday; }
  static int hour(Date date, const TimeZone& zone) { return components(date, zone).hour; }
  // Midnight at the start of the date's day in the zone.
  static Date startOfDay(Date date, const TimeZone& zone);
};

}  // namespace fnd
