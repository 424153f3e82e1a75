#include "foundation/Calendar.h"

#include <cmath>

#include "CivilTime.h"

namespace fnd {

DateComponents Calendar::components(Date date, const TimeZone& zone) {
  double u = date.unix();
  double whole = std::floor(u);
  auto t = static_cast<int64_t>(whole);
  auto f = civil::fieldsFromSeconds(t + zone.secondsFromGMTAtUnix(t));
  DateComponents c;
  c.year = f.year;
  c.month = f.month;
  c.day = f.day;
  c.hour = f.hour;
  c.minute = f.minute;
  c.second = f.second;
  c.fraction = u - whole;
  c.weekday = f.weekday;
  return c;
}

std::optional<Date> Calendar::date(const DateComponents& c, const TimeZone& zone) {
  if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > civil::daysInMonth(c.year, c.month) ||
      c.hour < 0 || c.hour > 23 || c.minute < 0 || c.minute > 59 || c.second < 0 || c.second > 59 ||
      !(c.fraction >= 0 && c.fraction < 1))
    return std::nullopt;
  int64_t local = civil::secondsFromFields(c.year, c.month, c.day, c.hour, c.minute, c.second);
  return Date::fromUnix(static_cast<double>(zone.unixFromLocal(local)) + c.fraction);
}

Date Calendar::startOfDay(Date date, const TimeZone& zone) {
  auto c = components(date, zone);
  c.hour = c.minute = c.second = 0;
  c.fraction = 0;
  return *Calendar::date(c, zone);
}

}  // namespace fnd
