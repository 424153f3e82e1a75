/*
 * Tells which offset, daylight flag and abbreviation a zone has at an instant, and turns local
 * wall time back into an instant. Zones come from TZif files, POSIX rule strings or plain GMT
 * offsets; each is parsed into a ZoneData, which a TimeZone shares as const. Queries end in
 * ZoneData::at, which chooses between the transition table and the rule. One process-wide Registry
 * holds the zone directory, the cache, the system zone and the default under a mutex. That mutex
 * is not recursive, so code here releases it before calling anything that locks it again.
 */
#include "foundation/TimeZone.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "CivilTime.h"
#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/Log.h"

namespace fnd {
namespace detail {

// A POSIX TZ rule ("CET-1CEST,M3.5.0,M10.5.0/3"): the zone's behaviour after the last
// transition of a TZif file, or the whole zone when TZ holds such a rule.
struct PosixRule {
  // One of the two yearly changes. The meaning of day depends on kind: 1 to 365 for Julian1, 0 to
  // 365 for Julian0, and a weekday from 0 (Sunday) to 6 for MonthWeekDay.
  struct When {
    enum Kind { Julian1, Julian0, MonthWeekDay } kind = MonthWeekDay;
    int month = 0, week = 0, day = 0;  // Mm.w.d, or day = n for Jn / n
    // May be negative or exceed a day: the parser takes hours up to 167 with either sign, so "/-1"
    // gives -3600, which is 23:00 on the day before.
    int time = 7200;                    // seconds after local midnight
  };
  std::string stdAbbr, dstAbbr;
  // The sign is the reverse of the one in the rule text, where west is positive: "CET-1" is stored
  // as 3600.
  int stdOffset = 0;  // east of GMT, seconds
  int dstOffset = 0;
  bool hasDst = false;
  When start, end;
};

struct ZoneType {
  int32_t offset = 0;
  bool isDst = false;
  std::string abbr;
};

// Either table may be missing: a fixed zone has one type and no transitions, while a zone made
// from a rule string has only the rule. transitionTypes runs parallel to transitions, and each
// entry is an index into types that readBlock has checked.
struct ZoneData {
  std::string name;
  std::vector<int64_t> transitions;  // ascending instants
  std::vector<uint8_t> transitionTypes;
  std::vector<ZoneType> types;
  std::optional<PosixRule> rule;  // for instants after the last transition

  ZoneType at(int64_t t) const;
};

}  // namespace detail

namespace {

using detail::PosixRule;
using detail::ZoneData;
using detail::ZoneType;

// 1 MiB, the most that is read of a zone file.
constexpr size_t kMaxZoneFileSize = 1 << 20;

// Gives the day on which a change falls in the given year, counted on the same day scale as
// civil::daysFromCivil. The time of day is left to ruleAt.
int64_t ruleDay(const PosixRule::When& w, int64_t year) {
  int64_t jan1 = civil::daysFromCivil(year, 1, 1);
  switch (w.kind) {
    case PosixRule::When::Julian1:
      // Jn never counts February 29, so J60 is March 1 in every year: 59 days after January 1 in
      // 2023, but 60 in 2024, hence the extra day from n = 60 on in leap years.
      return jan1 + w.day - 1 + ((civil::isLeap(year) && w.day >= 60) ? 1 : 0);
    case PosixRule::When::Julian0:
      // The bare form is zero-based and does count February 29: 59 is February 29 in a leap year
      // and March 1 otherwise.
      return jan1 + w.day;
    case PosixRule::When::MonthWeekDay: {
      int64_t first = civil::daysFromCivil(year, w.month, 1);
      // Days from the 1st to the first wanted weekday; adding 7 keeps the remainder from going
      // negative.
      int delta = (w.day - civil::weekdayFromDays(first) + 7) % 7;
      // Week 5 means the last such weekday, so a date past the month's end steps back by a week.
      // For M10.5.0 in 2024, October 1 is a Tuesday: delta is 5, dom is 1 + 5 + 28 = 34, and one
      // step back gives October 27.
      int dom = 1 + delta + (w.week - 1) * 7;
      while (dom > civil::daysInMonth(year, w.month)) dom -= 7;
      return first + dom - 1;
    }
  }
  return jan1;
}

// Applies a rule to one instant by computing both changes of that instant's year and testing which
// side of them it lies on.
ZoneType ruleAt(const PosixRule& r, int64_t t) {
  ZoneType standard{r.stdOffset, false, r.stdAbbr};
  if (!r.hasDst) return standard;
  ZoneType daylight{r.dstOffset, true, r.dstAbbr};
  // The year is taken in local standard time, as the rule's dates are local; near New Year the GMT
  // year can differ.
  int64_t year = civil::fieldsFromSeconds(t + r.stdOffset).year;
  // Each change is written in the wall time in force just before it, so the start is converted
  // with the standard offset and the end with the daylight one. With "CET-1CEST,M3.5.0,M10.5.0/3"
  // both fall at 01:00 GMT: 02:00 less one hour, and 03:00 less two.
  int64_t s = ruleDay(r.start, year) * 86400 + r.start.time - r.stdOffset;
  int64_t e = ruleDay(r.end, year) * 86400 + r.end.time - r.dstOffset;
  // Where summer spans New Year, the start comes later in the year than the end, and daylight time
  // is everything outside the stretch from end to start. The start instant itself is already
  // daylight time, the end instant already standard.
  bool dst = s < e ? (t >= s && t < e) : !(t >= e && t < s);
  return dst ? daylight : standard;
}

}  // namespace

// Before the first transition the first type applies; from the last one on, the rule if there is
// one; in between, the table. With no transitions, a rule outranks the types, and a zone with
// neither reads as GMT.
detail::ZoneType detail::ZoneData::at(int64_t t) const {
  if (transitions.empty() || t < transitions.front()) {
    if (transitions.empty() && rule) return ruleAt(*rule, t);
    if (!types.empty()) return types.front();
    return rule ? ruleAt(*rule, t) : ZoneType{0, false, "GMT"};
  }
  if (t >= transitions.back() && rule) return ruleAt(*rule, t);
  // upper_bound finds the first transition after t, so the one before it is in force, and an
  // instant equal to a transition already gets the new type. With transitions 100 and 200, t = 150
  // gives index 0 and t = 200 gives 1. The checks above rule out an index below 0; without a rule,
  // the last type holds for good.
  auto it = std::upper_bound(transitions.begin(), transitions.end(), t);
  size_t index = static_cast<size_t>(it - transitions.begin()) - 1;
  return types[transitionTypes[index]];
}

namespace {

// ---- POSIX TZ rule strings ----

class RuleParser {
 public:
  // The parser only views the text, so the string must outlive it. A failed step does not rewind
  // i_, because parse then gives up on the whole string.
  explicit RuleParser(std::string_view s) : s_(s) {}

  std::optional<PosixRule> parse() {
    PosixRule r;
    if (!abbr(r.stdAbbr)) return std::nullopt;
    auto off = offset(24);
    if (!off) return std::nullopt;
    // POSIX counts offsets west of GMT as positive, so the sign is turned: "EST5" becomes -18000.
    r.stdOffset = -*off;
    if (done()) return r;
    if (!abbr(r.dstAbbr)) return std::nullopt;
    r.hasDst = true;
    // Without an offset of its own, daylight time is one hour ahead of standard: "EST5EDT" gives
    // -14400.
    r.dstOffset = r.stdOffset + 3600;
    if (!done() && peek() != ',') {
      auto d = offset(24);
      if (!d) return std::nullopt;
      r.dstOffset = -*d;
    }
    if (done()) {  // no rule given: the customary US dates
      r.start = {PosixRule::When::MonthWeekDay, 3, 2, 0, 7200};
      r.end = {PosixRule::When::MonthWeekDay, 11, 1, 0, 7200};
      return r;
    }
    // Both dates are required once a comma follows, and the final done() refuses trailing text, so
    // a string that merely begins like a rule is not accepted.
    if (!eat(',') || !when(r.start) || !eat(',') || !when(r.end) || !done()) return std::nullopt;
    return r;
  }

 private:
  bool done() const { return i_ >= s_.size(); }
  char peek() const { return done() ? '\0' : s_[i_]; }
  bool eat(char c) {
    if (peek() != c) return false;
    ++i_;
    return true;
  }

  // Reads a zone abbreviation of at least three characters. The bracketed form may hold digits and
  // signs, as in "<+03>-3", where bare letters could not be told apart from the offset that
  // follows.
  bool abbr(std::string& out) {
    if (eat('<')) {
      size_t close = s_.find('>', i_);
      if (close == std::string_view::npos || close - i_ < 3) return false;
      out = std::string(s_.substr(i_, close - i_));
      i_ = close + 1;
      return true;
    }
    size_t b = i_;
    while (!done() && std::isalpha(static_cast<unsigned char>(peek()))) ++i_;
    if (i_ - b < 3) return false;
    out = std::string(s_.substr(b, i_ - b));
    return true;
  }

  // Reads at most maxDigits digits and leaves further ones for the next step to refuse. Callers
  // ask for three at most, so the value cannot overflow an int.
  std::optional<int> number(int maxDigits) {
    size_t b = i_;
    int v = 0;
    while (!done() && std::isdigit(static_cast<unsigned char>(peek())) && i_ - b < size_t(maxDigits))
      v = v * 10 + (s_[i_++] - '0');
    if (i_ == b) return std::nullopt;
    return v;
  }

  // [+-]hh[:mm[:ss]] in seconds, sign as written.
  std::optional<int> offset(int maxHours) {
    int sign = 1;
    if (eat('-')) sign = -1;
    else eat('+');
    auto h = number(3);
    // The limit applies to the hour field alone, so 24:59:59 still passes a maximum of 24.
    if (!h || *h > maxHours) return std::nullopt;
    int v = *h * 3600;
    if (eat(':')) {
      auto m = number(2);
      if (!m || *m > 59) return std::nullopt;
      v += *m * 60;
      if (eat(':')) {
        auto sec = number(2);
        if (!sec || *sec > 59) return std::nullopt;
        v += *sec;
      }
    }
    // The sign covers minutes and seconds too: "-3:30" is -12600, not -10800 + 1800.
    return sign * v;
  }

  // Reads one change date, as Jn, Mm.w.d or a bare day number, with an optional "/time". The
  // letter decides the kind, and each number is range-checked here because ruleDay uses it
  // unchecked.
  bool when(PosixRule::When& w) {
    if (eat('J')) {
      auto n = number(3);
      if (!n || *n < 1 || *n > 365) return false;
      w.kind = PosixRule::When::Julian1;
      w.day = *n;
    } else if (eat('M')) {
      auto m = number(2);
      if (!m || *m < 1 || *m > 12 || !eat('.')) return false;
      auto wk = number(1);
      if (!wk || *wk < 1 || *wk > 5 || !eat('.')) return false;
      auto d = number(1);
      if (!d || *d > 6) return false;
      w.kind = PosixRule::When::MonthWeekDay;
      w.month = *m;
      w.week = *wk;
      w.day = *d;
    } else {
      auto n = number(3);
      if (!n || *n > 365) return false;
      w.kind = PosixRule::When::Julian0;
      w.day = *n;
    }
    // 02:00 local time applies when the text gives no "/time".
    w.time = 7200;
    if (eat('/')) {
      auto t = offset(167);
      if (!t) return false;
      w.time = *t;
    }
    return true;
  }

  std::string_view s_;
  size_t i_ = 0;
};

// ---- TZif files ----

class Reader {
 public:
  // Walks a byte buffer it does not own. Only has() and skip() check bounds; be(), byte() and
  // take() rely on the caller having checked the length first.
  explicit Reader(std::string_view b) : b_(b) {}
  // Written as a subtraction so that a huge n cannot wrap around; it needs pos_ to stay within the
  // buffer.
  bool has(size_t n) const { return n <= b_.size() - pos_; }
  bool skip(size_t n) {
    if (!has(n)) return false;
    pos_ += n;
    return true;
  }
  // Reads a big-endian signed integer of 4 or 8 bytes. The 4-byte case goes through int32_t to
  // extend the sign: FF FF F1 F0 becomes -3600 rather than a large positive number.
  int64_t be(int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<uint8_t>(b_[pos_++]);
    if (bytes == 4) return static_cast<int32_t>(static_cast<uint32_t>(v));
    return static_cast<int64_t>(v);
  }
  uint8_t byte() { return static_cast<uint8_t>(b_[pos_++]); }
  std::string_view rest() const { return b_.substr(pos_); }
  std::string_view take(size_t n) {
    auto s = b_.substr(pos_, n);
    pos_ += n;
    return s;
  }

 private:
  std::string_view b_;
  size_t pos_ = 0;
};

// The six counts of a TZif header, in file order. Together with the width of a time value they fix
// the size of the data block that follows.
struct Counts {
  uint32_t isut, isstd, leap, time, type, chars;
};

// The header is 44 bytes: 4 of magic, 1 of version, 15 reserved and six 4-byte counts. The one
// length check at the top covers all the reads below.
bool readHeader(Reader& r, char& version, Counts& c) {
  if (!r.has(44)) return false;
  if (r.take(4) != "TZif") return false;
  version = static_cast<char>(r.byte());
  r.skip(15);
  c.isut = static_cast<uint32_t>(r.be(4));
  c.isstd = static_cast<uint32_t>(r.be(4));
  c.leap = static_cast<uint32_t>(r.be(4));
  c.time = static_cast<uint32_t>(r.be(4));
  c.type = static_cast<uint32_t>(r.be(4));
  c.chars = static_cast<uint32_t>(r.be(4));
  // Sanity limits far above any real zone; a larger count is a damaged or hostile file.
  return c.type >= 1 && c.type <= 256 && c.time <= 100000 && c.chars <= 4096 && c.leap <= 10000 &&
         (c.isut == 0 || c.isut == c.type) && (c.isstd == 0 || c.isstd == c.type);
}

// Per transition there is a time and a one-byte type index; per type 6 bytes (offset, daylight
// flag, abbreviation index); per leap second a time and 4 bytes. With 2 transitions, 2 types, 8
// characters, 8-byte times and nothing else: 16 + 2 + 12 + 8 = 38. Widening to size_t first keeps
// the products out of 32-bit arithmetic.
size_t blockSize(const Counts& c, int timeBytes) {
  return size_t(c.time) * timeBytes + c.time + size_t(c.type) * 6 + c.chars +
         size_t(c.leap) * (timeBytes + 4) + c.isstd + c.isut;
}

// Fills z from one data block, reading in file order. The size check up front covers every read
// below. On failure z is left half filled, and parseTZif discards it.
bool readBlock(Reader& r, const Counts& c, int timeBytes, ZoneData& z) {
  if (!r.has(blockSize(c, timeBytes))) return false;
  z.transitions.resize(c.time);
  for (auto& t : z.transitions) t = r.be(timeBytes);
  z.transitionTypes.resize(c.time);
  for (auto& t : z.transitionTypes) {
    t = r.byte();
    // ZoneData::at indexes types with this value unchecked, so a bad index has to be refused here.
    if (t >= c.type) return false;
  }
  // Strictly ascending times are what the binary search in ZoneData::at depends on; duplicates are
  // refused as well.
  for (size_t i = 1; i < z.transitions.size(); ++i)
    if (z.transitions[i] <= z.transitions[i - 1]) return false;
  // Holds a type until its name can be read, since the abbreviation characters come after all the
  // type records.
  struct Raw { int32_t off; bool dst; uint8_t idx; };
  std::vector<Raw> raw(c.type);
  for (auto& t : raw) {
    t.off = static_cast<int32_t>(r.be(4));
    t.dst = r.byte() != 0;
    t.idx = r.byte();
    if (t.idx >= c.chars || t.off < -25 * 3600 || t.off > 26 * 3600) return false;
  }
  std::string_view chars = r.take(c.chars);
  z.types.clear();
  for (auto& t : raw) {
    // Abbreviations are NUL-terminated strings in one shared run of characters: in "LMT\0CET\0",
    // index 4 gives "CET". If the last NUL is missing, the name runs to the end of the block.
    auto tail = chars.substr(t.idx);
    z.types.push_back({t.off, t.dst, std::string(tail.substr(0, tail.find('\0')))});
  }
  // Leap seconds and indicators are not used, but must be passed over so that the reader stands at
  // the footer.
  r.skip(size_t(c.leap) * (timeBytes + 4) + c.isstd + c.isut);
  return true;
}

// Returns null for damaged data. A version 0 file has one block with 4-byte times; later versions
// repeat header and data with 8-byte times, and only that second copy is read.
std::shared_ptr<ZoneData> parseTZif(std::string name, std::string_view bytes) {
  Reader r(bytes);
  char version = 0;
  Counts c{};
  if (!readHeader(r, version, c)) return nullptr;
  auto z = std::make_shared<ZoneData>();
  z->name = std::move(name);
  if (version == '\0') {
    if (!readBlock(r, c, 4, *z)) return nullptr;
    return z;
  }
  if (!r.skip(blockSize(c, 4)) || !readHeader(r, version, c) || !readBlock(r, c, 8, *z))
    return nullptr;
  // Footer: "\n<POSIX rule>\n" describing every instant after the last transition.
  std::string_view rest = r.rest();
  // The footer is optional: if it is absent, empty or not parseable, the zone is still returned,
  // and its last transition then holds for all later times.
  if (rest.size() >= 2 && rest[0] == '\n') {
    size_t end = rest.find('\n', 1);
    if (end != std::string_view::npos && end > 1) {
      auto rule = RuleParser(rest.substr(1, end - 1)).parse();
      if (rule) z->rule = *rule;
    }
  }
  return z;
}

// ---- fixed offsets ----

std::string fixedName(int seconds) {
  // Builds the canonical name with two digits each for hours and minutes: -19800 becomes
  // "GMT-0530". The sign is handled apart, so the divisions work on a positive number.
  if (seconds == 0) return "GMT";
  int a = seconds < 0 ? -seconds : seconds;
  char buf[32];
  std::snprintf(buf, sizeof buf, "GMT%c%02d%02d", seconds < 0 ? '-' : '+', a / 3600, a / 60 % 60);
  return buf;
}

// The short display form, with minutes only when they are not zero: 32400 gives "GMT+9" and -19800
// gives "GMT-5:30".
std::string fixedAbbreviation(int seconds) {
  if (seconds == 0) return "GMT";
  int a = seconds < 0 ? -seconds : seconds;
  std::string s = "GMT";
  s += seconds < 0 ? '-' : '+';
  s += std::to_string(a / 3600);
  if (a / 60 % 60) {
    char buf[8];
    std::snprintf(buf, sizeof buf, ":%02d", a / 60 % 60);
    s += buf;
  }
  return s;
}

// One type, with no transitions and no rule, makes ZoneData::at return the same answer for every
// instant.
std::shared_ptr<ZoneData> makeFixed(int seconds, std::string name) {
  auto z = std::make_shared<ZoneData>();
  z->name = std::move(name);
  z->types.push_back({seconds, false, fixedAbbreviation(seconds)});
  return z;
}

// "GMT", "UTC", "GMT+9", "GMT-0530", "UTC+09:30": offsets east of GMT, as the game writes them.
std::optional<int> parseFixed(std::string_view n) {
  if (n.size() < 3) return std::nullopt;
  std::string head(n.substr(0, 3));
  if (head != "GMT" && head != "UTC") return std::nullopt;
  if (n.size() == 3) return 0;
  char sign = n[3];
  if (sign != '+' && sign != '-') return std::nullopt;
  std::string_view digits = n.substr(4);
  int h = 0, m = 0;
  size_t i = 0;
  auto isDigit = [&](size_t k) { return k < digits.size() && std::isdigit(static_cast<unsigned char>(digits[k])); };
  if (!isDigit(0)) return std::nullopt;
  h = digits[i++] - '0';
  // The total length tells whether the hour has two digits: "10", "0530" and "09:30" do, while
  // "530" is 5 hours 30. "9:30" also has length 4, but its second character is no digit, so the
  // hour stays 9.
  if (isDigit(i) && (digits.size() == 2 || digits.size() == 4 || digits.size() == 5)) h = h * 10 + (digits[i++] - '0');
  if (i < digits.size()) {
    if (digits[i] == ':') ++i;
    // Minutes must be exactly two digits that end the text, with or without a colon before them.
    if (!isDigit(i) || !isDigit(i + 1) || i + 2 != digits.size()) return std::nullopt;
    m = (digits[i] - '0') * 10 + (digits[i + 1] - '0');
  }
  if (h > 18 || m > 59) return std::nullopt;
  int s = h * 3600 + m * 60;
  return sign == '-' ? -s : s;
}

// Decides whether a name may be joined to the zone directory. A leading slash would replace the
// directory in the join, and as dots are not accepted, ".." cannot lead out of it. Rules with
// commas or brackets fail here too and so never become a file lookup.
bool safeZoneName(std::string_view n) {
  if (n.empty() || n.size() > 128 || n.front() == '/') return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == '+'))
      return false;
  return n.find("//") == std::string_view::npos;
}

// A zone file, read as every other file of outside origin is: a regular file only (a FIFO or a
// device named by TZ or found under TZDIR is never waited on) and of bounded size; a refusal is
// logged by the reader.
std::optional<std::string> readSmallFile(const std::filesystem::path& p) {
  return files::readText(p, kMaxZoneFileSize);
}

// The mutex guards every other field. An unset zoneDir means the environment or the built-in path
// decides; an unset defaultZone means the system zone is used.
struct Registry {
  std::mutex mutex;
  std::optional<std::filesystem::path> zoneDir;
  std::map<std::string, std::shared_ptr<const ZoneData>> cache;
  std::optional<TimeZone> systemZone;
  std::optional<TimeZone> defaultZone;
};

// Allocated once and never destroyed, so zones can still be looked up while other static objects
// are being torn down.
Registry& registry() {
  static Registry* r = new Registry();
  return *r;
}

// The caller must hold reg.mutex. An empty TZDIR counts as unset.
std::filesystem::path zoneDirLocked(Registry& reg) {
  if (reg.zoneDir) return *reg.zoneDir;
  const char* env = std::getenv("TZDIR");
  return env && *env ? std::filesystem::path(env) : std::filesystem::path("/usr/share/zoneinfo");
}

// Tries a fixed offset, then the cache, then a zone file, then a POSIX rule, so "EST5EDT" uses a
// file of that name if there is one. Returns null when nothing fits; failures are not cached, so a
// later call tries again.
std::shared_ptr<const ZoneData> loadNamed(std::string_view name) {
  if (auto fixed = parseFixed(name)) {
    std::string n(name);
    // Spellings of one offset get one name, which makes them compare equal: "UTC+09:30" and
    // "GMT+9:30" both become "GMT+0930". Plain "UTC" keeps its own name.
    if (n != "GMT" && n != "UTC") n = fixedName(*fixed);
    return makeFixed(*fixed, n);
  }
  auto& reg = registry();
  std::filesystem::path dir;
  {
    // The lock covers only the cache lookup and the directory, not the file reading that follows.
    // Two threads may thus load the same zone; the later one replaces the cache entry, and the
    // earlier data lives on with its holders.
    std::lock_guard<std::mutex> lock(reg.mutex);
    auto it = reg.cache.find(std::string(name));
    if (it != reg.cache.end()) return it->second;
    dir = zoneDirLocked(reg);
  }
  std::shared_ptr<const ZoneData> zone;
  if (safeZoneName(name)) {
    if (auto bytes = readSmallFile(dir / std::string(name))) {
      zone = parseTZif(std::string(name), *bytes);
      if (!zone) logWarning("TimeZone", "zone file for ", name, " is damaged");
    }
  }
  if (!zone) {
    if (auto rule = RuleParser(name).parse()) {
      auto z = std::make_shared<ZoneData>();
      z->name = std::string(name);
      z->rule = *rule;
      zone = z;
    }
  }
  if (zone) {
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.cache[std::string(name)] = zone;
  }
  return zone;
}

// Keeps what follows "zoneinfo/", which is 9 characters long: "/usr/share/zoneinfo/Europe/Paris"
// becomes "Europe/Paris". A path without it is returned whole.
std::string nameFromPath(const std::string& path) {
  auto at = path.find("zoneinfo/");
  return at == std::string::npos ? path : path.substr(at + 9);
}

// TZ decides alone when it is set, even if it proves unusable, in which case the result is GMT.
// Only without it are the files under /etc consulted.
TimeZone readSystemZone() {
  const char* tz = std::getenv("TZ");
  if (tz) {
    std::string_view v(tz);
    // POSIX lets a leading colon mark an implementation-defined value; here the rest is treated
    // like any other.
    if (!v.empty() && v.front() == ':') v.remove_prefix(1);
    if (v.empty()) return TimeZone::named("UTC").value_or(TimeZone::gmt());
    if (v.front() == '/') {
      if (auto bytes = readSmallFile(std::string(v)))
        if (auto z = TimeZone::fromTZif(nameFromPath(std::string(v)), *bytes)) return *z;
    } else if (auto z = TimeZone::named(v)) {
      return *z;
    }
    logWarning("TimeZone", "TZ names no known zone (", v, "); using GMT");
    return TimeZone::gmt();
  }
  std::error_code ec;
  std::string name;
  // The link target is wanted only for the zone's name; when it yields none, the first line of
  // /etc/timezone serves.
  auto target = std::filesystem::read_symlink("/etc/localtime", ec);
  if (!ec) name = nameFromPath(target.string());
  if (name.empty()) {
    if (files::isRegularFile("/etc/timezone"))
      if (auto text = readSmallFile("/etc/timezone")) name = text->substr(0, text->find('\n'));
  }
  // The file's contents take priority, with the name as a label. Looking the zone up by name is
  // the fallback for a missing or damaged file.
  if (auto bytes = readSmallFile("/etc/localtime"))
    if (auto z = TimeZone::fromTZif(name.empty() ? "localtime" : name, *bytes)) return *z;
  if (!name.empty())
    if (auto z = TimeZone::named(name)) return *z;
  return TimeZone::gmt();
}

}  // namespace

TimeZone::TimeZone() : data_(makeFixed(0, "GMT")) {}
// data must not be null, since every query dereferences data_ without a check.
TimeZone::TimeZone(std::shared_ptr<const detail::ZoneData> data) : data_(std::move(data)) {}

TimeZone TimeZone::gmt() { return TimeZone(); }

TimeZone TimeZone::forSecondsFromGMT(int seconds) {
  return TimeZone(makeFixed(seconds, fixedName(seconds)));
}

std::optional<TimeZone> TimeZone::named(std::string_view name) {
  auto z = loadNamed(name);
  if (!z) return std::nullopt;
  return TimeZone(z);
}

std::optional<TimeZone> TimeZone::fromTZif(std::string name, std::string_view bytes) {
  auto z = parseTZif(std::move(name), bytes);
  if (!z) return std::nullopt;
  return TimeZone(std::shared_ptr<const ZoneData>(std::move(z)));
}

// Clears the cache, as its zones came from the former directory. TimeZone objects already handed
// out keep their data, and the stored system and default zones are not changed.
void TimeZone::setZoneInfoDirectory(std::filesystem::path dir) {
  auto& reg = registry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  reg.zoneDir = std::move(dir);
  reg.cache.clear();
}

std::filesystem::path TimeZone::zoneInfoDirectory() {
  auto& reg = registry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  return zoneDirLocked(reg);
}

// Found on first use and then kept until resetSystemZone. The detection runs unlocked because it
// can reach loadNamed, which takes the same mutex; if two threads race, the first stored result is
// returned to both.
TimeZone TimeZone::systemZone() {
  auto& reg = registry();
  {
    std::lock_guard<std::mutex> lock(reg.mutex);
    if (reg.systemZone) return *reg.systemZone;
  }
  TimeZone z = readSystemZone();
  std::lock_guard<std::mutex> lock(reg.mutex);
  if (!reg.systemZone) reg.systemZone = z;
  return *reg.systemZone;
}

void TimeZone::resetSystemZone() {
  auto& reg = registry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  reg.systemZone.reset();
}

// The inner scope releases the mutex before systemZone locks it again; holding it across that call
// would deadlock.
TimeZone TimeZone::defaultZone() {
  {
    auto& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    if (reg.defaultZone) return *reg.defaultZone;
  }
  return systemZone();
}

void TimeZone::setDefault(TimeZone zone) {
  auto& reg = registry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  reg.defaultZone = std::move(zone);
}

void TimeZone::resetDefault() {
  auto& reg = registry();
  std::lock_guard<std::mutex> lock(reg.mutex);
  reg.defaultZone.reset();
}

std::string TimeZone::name() const { return data_->name; }

// Rounds down rather than toward zero, so that half a second before 1970 belongs to second -1 and
// not to 0.
static int64_t wholeSeconds(Date d) {
  double s = d.unix();
  return static_cast<int64_t>(s < 0 ? std::floor(s) : s);
}

int TimeZone::secondsFromGMT(Date at) const { return secondsFromGMTAtUnix(wholeSeconds(at)); }
int TimeZone::secondsFromGMT() const { return secondsFromGMT(Clock::shared().now()); }
bool TimeZone::isDaylightSavingTime(Date at) const { return isDaylightSavingTimeAtUnix(wholeSeconds(at)); }
std::string TimeZone::abbreviation(Date at) const { return abbreviationAtUnix(wholeSeconds(at)); }

int TimeZone::secondsFromGMTAtUnix(int64_t t) const { return data_->at(t).offset; }
bool TimeZone::isDaylightSavingTimeAtUnix(int64_t t) const { return data_->at(t).isDst; }
std::string TimeZone::abbreviationAtUnix(int64_t t) const { return data_->at(t).abbr; }

int64_t TimeZone::unixFromLocal(int64_t local) const {
  // Offsets before and after any change near this wall time; try the earlier first.
  int before = secondsFromGMTAtUnix(local - 86400);
  // The larger offset gives the earlier instant, so a repeated wall time resolves to its first
  // occurrence. With offsets 7200 and 3600 in autumn, 02:30 becomes 00:30 GMT, not 01:30. In
  // spring 02:30 matches neither offset, and the fallback with 3600 gives 01:30 GMT, which reads
  // as 03:30 on the clock.
  int after = secondsFromGMTAtUnix(local + 86400);
  for (int off : {std::max(before, after), std::min(before, after)}) {
    int64_t t = local - off;
    if (secondsFromGMTAtUnix(t) == off) return t;
  }
  // Skipped wall time: read it with the offset in force before the change.
  return local - before;
}

// Zones with the same name count as equal even if their data was loaded separately; the pointer
// test merely saves the comparison.
bool TimeZone::operator==(const TimeZone& other) const {
  return data_ == other.data_ || data_->name == other.data_->name;
}

}  // namespace fnd
