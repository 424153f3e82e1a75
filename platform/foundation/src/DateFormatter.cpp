#include "foundation/DateFormatter.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "CivilTime.h"
#include "foundation/Clock.h"

namespace fnd {
namespace {

const char* const kMonthShort[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonthLong[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
const char* const kDayShort[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kDayLong[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

struct Token {
  char letter = 0;  // 0 for literal text
  int count = 0;
  std::string text;
};

std::vector<Token> tokenize(std::string_view p) {
  std::vector<Token> out;
  auto literal = [&](std::string_view s) {
    if (!out.empty() && out.back().letter == 0) out.back().text += s;
    else out.push_back({0, 0, std::string(s)});
  };
  size_t i = 0;
  while (i < p.size()) {
    char c = p[i];
    if (c == '\'') {
      if (i + 1 < p.size() && p[i + 1] == '\'') {  // '' is one quote
        literal("'");
        i += 2;
        continue;
      }
      std::string text;
      ++i;
      while (i < p.size()) {
        if (p[i] == '\'') {
          if (i + 1 < p.size() && p[i + 1] == '\'') {
            text += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += p[i++];
      }
      literal(text);
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < p.size() && p[j] == c) ++j;
      out.push_back({c, static_cast<int>(j - i), {}});
      i = j;
    } else {
      literal(std::string_view(&p[i], 1));
      ++i;
    }
  }
  return out;
}

bool isNumeric(const Token& t) {
  switch (t.letter) {
    case 'y': case 'd': case 'H': case 'h': case 'k': case 'K': case 'm': case 's': case 'S':
      return true;
    case 'M':
      return t.count <= 2;
    default:
      return false;
  }
}

std::string padded(int64_t v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(v));
  return buf;
}

std::string offsetText(int seconds, bool colon, bool gmtPrefix, bool zForZero) {
  if (zForZero && seconds == 0) return "Z";
  int a = seconds < 0 ? -seconds : seconds;
  std::string s = gmtPrefix ? "GMT" : "";
  s += seconds < 0 ? '-' : '+';
  s += padded(a / 3600, 2);
  if (colon) s += ':';
  s += padded(a / 60 % 60, 2);
  return s;
}

// ---- parsing ----

class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}
  bool done() const { return i_ >= s_.size(); }
  size_t pos() const { return i_; }

  bool literal(std::string_view lit) {
    if (s_.substr(i_, lit.size()) != lit) return false;
    i_ += lit.size();
    return true;
  }

  std::optional<int64_t> digits(int minDigits, int maxDigits) {
    size_t b = i_;
    int64_t v = 0;
    while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])) && int(i_ - b) < maxDigits)
      v = v * 10 + (s_[i_++] - '0');
    if (int(i_ - b) < minDigits) {
      i_ = b;
      return std::nullopt;
    }
    return v;
  }

  // Index of the longest name that the text continues with (case-insensitive).
  std::optional<int> name(const char* const* names, int n) {
    int best = -1;
    size_t bestLen = 0;
    for (int k = 0; k < n; ++k) {
      std::string_view nm(names[k]);
      if (nm.size() <= bestLen || s_.size() - i_ < nm.size()) continue;
      bool match = true;
      for (size_t j = 0; j < nm.size() && match; ++j)
        match = std::tolower(static_cast<unsigned char>(s_[i_ + j])) == std::tolower(static_cast<unsigned char>(nm[j]));
      if (match) {
        best = k;
        bestLen = nm.size();
      }
    }
    if (best < 0) return std::nullopt;
    i_ += bestLen;
    return best;
  }

  // "+0900", "-05:00", "+09", "Z", "GMT", "UTC", "GMT+9", "GMT+09:00".
  std::optional<int> offset() {
    size_t b = i_;
    bool prefixed = literal("GMT") || literal("UTC") || literal("UT");
    if (!prefixed && literal("Z")) return 0;
    if (done() || (s_[i_] != '+' && s_[i_] != '-')) {
      if (prefixed) return 0;
      i_ = b;
      return std::nullopt;
    }
    int sign = s_[i_++] == '-' ? -1 : 1;
    size_t start = i_;
    auto h = digits(1, 2);
    if (!h) {
      i_ = b;
      return std::nullopt;
    }
    int64_t hours = *h, minutes = 0;
    if (i_ - start == 2 || prefixed) {
      size_t save = i_;
      bool colon = literal(":");
      auto m = digits(2, 2);
      if (m) minutes = *m;
      else i_ = colon ? save : i_;
    }
    if (hours > 18 || minutes > 59) {
      i_ = b;
      return std::nullopt;
    }
    return sign * static_cast<int>(hours * 3600 + minutes * 60);
  }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

}  // namespace

struct DateFormatter::Compiled {
  std::vector<Token> tokens;
};

DateFormatter::DateFormatter() : compiled_(std::make_shared<Compiled>()) {}

DateFormatter::DateFormatter(std::string pattern, std::optional<TimeZone> zone, std::optional<Locale> locale)
    : zone_(std::move(zone)), locale_(std::move(locale)) {
  setFormat(std::move(pattern));
}

void DateFormatter::setFormat(std::string pattern) {
  auto compiled = std::make_shared<Compiled>();
  compiled->tokens = tokenize(pattern);
  compiled_ = std::move(compiled);
  pattern_ = std::move(pattern);
}

std::string DateFormatter::string(Date date) const {
  TimeZone zone = timeZone();
  double u = date.unix();
  double whole = std::floor(u);
  auto t = static_cast<int64_t>(whole);
  int offset = zone.secondsFromGMTAtUnix(t);
  auto f = civil::fieldsFromSeconds(t + offset);
  double fraction = u - whole;

  std::string out;
  for (const Token& tk : compiled_->tokens) {
    int n = tk.count;
    switch (tk.letter) {
      case 0: out += tk.text; break;
      case 'y':
        if (n == 2) out += padded(((f.year % 100) + 100) % 100, 2);
        else out += padded(f.year, n);
        break;
      case 'M':
        if (n >= 4) out += kMonthLong[f.month - 1];
        else if (n == 3) out += kMonthShort[f.month - 1];
        else out += padded(f.month, n);
        break;
      case 'd': out += padded(f.day, n); break;
      case 'D': out += padded(f.dayOfYear, n); break;
      case 'H': out += padded(f.hour, n); break;
      case 'k': out += padded(f.hour == 0 ? 24 : f.hour, n); break;
      case 'K': out += padded(f.hour % 12, n); break;
      case 'h': out += padded(f.hour % 12 == 0 ? 12 : f.hour % 12, n); break;
      case 'a': out += f.hour < 12 ? "AM" : "PM"; break;
      case 'm': out += padded(f.minute, n); break;
      case 's': out += padded(f.second, n); break;
      case 'S': {
        double scaled = std::floor(fraction * std::pow(10.0, std::min(n, 9)));
        out += padded(static_cast<int64_t>(scaled), std::min(n, 9));
        for (int k = 9; k < n; ++k) out += '0';
        break;
      }
      case 'E': out += n >= 4 ? kDayLong[f.weekday - 1] : kDayShort[f.weekday - 1]; break;
      case 'Z':
        if (n <= 3) out += offsetText(offset, false, false, false);
        else if (n == 4) out += offset == 0 ? "GMT" : offsetText(offset, true, true, false);
        else out += offsetText(offset, true, false, true);
        break;
      case 'z': out += zone.abbreviationAtUnix(t); break;
      default: out += std::string(size_t(n), tk.letter); break;  // not a field we know
    }
  }
  return out;
}

std::optional<Date> DateFormatter::parse(std::string_view text) const {
  const auto& tokens = compiled_->tokens;
  Scanner sc(text);
  int64_t year = 1970;
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int hour12 = -1, pm = -1;
  double fraction = 0;
  std::optional<int> offset;
  bool twoDigitYear = false;
  TimeZone zone = timeZone();

  for (size_t k = 0; k < tokens.size(); ++k) {
    const Token& tk = tokens[k];
    int n = tk.count;
    bool fixed = isNumeric(tk) && ((k + 1 < tokens.size() && isNumeric(tokens[k + 1])) ||
                                  (k > 0 && isNumeric(tokens[k - 1])));
    auto num = [&](int maxDigits) {
      return fixed ? sc.digits(n, n) : sc.digits(1, std::max(n, maxDigits));
    };
    switch (tk.letter) {
      case 0:
        if (!sc.literal(tk.text)) return std::nullopt;
        break;
      case 'y': {
        auto v = fixed ? sc.digits(n, n) : sc.digits(1, n == 2 ? 2 : 9);
        if (!v) return std::nullopt;
        year = *v;
        twoDigitYear = n == 2;
        break;
      }
      case 'M':
        if (n >= 3) {
          auto v = sc.name(kMonthLong, 12);
          if (!v) v = sc.name(kMonthShort, 12);
          if (!v) return std::nullopt;
          month = *v + 1;
        } else {
          auto v = num(2);
          if (!v) return std::nullopt;
          month = static_cast<int>(*v);
        }
        break;
      case 'd': {
        auto v = num(2);
        if (!v) return std::nullopt;
        day = static_cast<int>(*v);
        break;
      }
      case 'H': case 'k': {
        auto v = num(2);
        if (!v) return std::nullopt;
        hour = static_cast<int>(*v);
        if (tk.letter == 'k' && hour == 24) hour = 0;
        break;
      }
      case 'h': case 'K': {
        auto v = num(2);
        if (!v || *v > 12) return std::nullopt;
        hour12 = static_cast<int>(*v) % 12;
        break;
      }
      case 'a': {
        static const char* const kAmPm[2] = {"AM", "PM"};
        auto v = sc.name(kAmPm, 2);
        if (!v) return std::nullopt;
        pm = *v;
        break;
      }
      case 'm': {
        auto v = num(2);
        if (!v) return std::nullopt;
        minute = static_cast<int>(*v);
        break;
      }
      case 's': {
        auto v = num(2);
        if (!v) return std::nullopt;
        second = static_cast<int>(*v);
        break;
      }
      case 'S': {
        size_t before = sc.pos();
        auto v = fixed ? sc.digits(n, n) : sc.digits(1, 9);
        if (!v) return std::nullopt;
        fraction = static_cast<double>(*v) / std::pow(10.0, static_cast<double>(sc.pos() - before));
        break;
      }
      case 'E': {
        auto v = sc.name(kDayLong, 7);
        if (!v) v = sc.name(kDayShort, 7);
        if (!v) return std::nullopt;
        break;  // the weekday is not checked against the date
      }
      case 'Z': case 'z': {
        auto v = sc.offset();
        if (!v && tk.letter == 'z') {
          // The formatter's own zone by one of its abbreviations ("JST", "EST", "EDT"): the
          // wall time is then read in that zone.
          bool known = false;
          for (int m : {1, 7}) {
            auto ab = zone.abbreviationAtUnix(civil::secondsFromFields(year, m, 15, 12, 0, 0));
            if (!ab.empty() && sc.literal(ab)) {
              known = true;
              break;
            }
          }
          if (!known) return std::nullopt;
          break;
        }
        if (!v) return std::nullopt;
        offset = *v;
        break;
      }
      default:
        if (!sc.literal(std::string(size_t(n), tk.letter))) return std::nullopt;
        break;
    }
  }
  if (!sc.done()) return std::nullopt;

  if (twoDigitYear) {
    int64_t nowYear = civil::fieldsFromSeconds(static_cast<int64_t>(Clock::shared().now().unix())).year;
    int64_t base = nowYear - 80;
    int64_t y = base - ((base % 100) + 100) % 100 + year;
    if (y < base) y += 100;
    year = y;
  }
  if (hour12 >= 0) hour = hour12 + (pm == 1 ? 12 : 0);
  else if (pm == 1 && hour < 12) hour += 12;
  if (month < 1 || month > 12 || day < 1 || day > civil::daysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59)
    return std::nullopt;
  int64_t local = civil::secondsFromFields(year, month, day, hour, minute, second);
  int64_t t = offset ? local - *offset : zone.unixFromLocal(local);
  return Date::fromUnix(static_cast<double>(t) + fraction);
}

}  // namespace fnd
