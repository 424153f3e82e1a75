#pragma once
// Date text in and out by pattern, with the platform's pattern letters:
//   y yy yyyy (year), M MM (month number), MMM MMMM (month name), d dd (day), H HH (0-23),
//   h hh (1-12), a (AM/PM), m mm, s ss, S... (fraction), E EEE (weekday, short), EEEE (long),
//   Z (+0900), ZZZZ (GMT+09:00), ZZZZZ (+09:00 or Z), z zzz (zone abbreviation), 'text', ''.
// Other characters stand for themselves. Month and weekday names are English in every locale:
// the program formats names only for HTTP dates, in en_US_POSIX.
//
// Parsing takes the whole text or nothing. A number may have fewer digits than its pattern
// field ("2013/6/1 9:05" reads with "yyyy/MM/dd HH:mm") unless two number fields touch
// ("yyyyMMdd"), where each takes exactly its width. Impossible dates (month 13, 31 June) fail.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Date.h"
#include "foundation/Locale.h"
#include "foundation/TimeZone.h"

namespace fnd {

class DateFormatter {
 public:
  DateFormatter();
  explicit DateFormatter(std::string pattern, std::optional<TimeZone> zone = std::nullopt,
                         std::optional<Locale> locale = std::nullopt);

  void setFormat(std::string pattern);
  const std::string& format() const { return pattern_; }
  // Without a zone of its own the formatter uses TimeZone::defaultZone() at each call.
  void setTimeZone(TimeZone zone) { zone_ = std::move(zone); }
  TimeZone timeZone() const { return zone_ ? *zone_ : TimeZone::defaultZone(); }
  void setLocale(Locale locale) { locale_ = std::move(locale); }
  Locale locale() const { return locale_ ? *locale_ : Locale::current(); }

  std::string string(Date date) const;
  std::optional<Date> parse(std::string_view text) const;

 private:
  struct Compiled;  // the pattern cut into fields and literal texts
  std::string pattern_;
  std::shared_ptr<const Compiled> compiled_;
  std::optional<TimeZone> zone_;
  std::optional<Locale> locale_;
};

}  // namespace fnd
