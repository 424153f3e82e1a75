#include "Data/RecordJson.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "foundation/Json.h"

namespace recordjson {

std::string dateText(fnd::Date date) { return fnd::json::isoDate(date); }

std::optional<fnd::Date> parseDateText(std::string_view text) {
  int y, mo, d, h = 0, mi = 0;
  double s = 0;
  const std::string t(text);
  if (std::sscanf(t.c_str(), "%d-%d-%dT%d:%d:%lf", &y, &mo, &d, &h, &mi, &s) < 3) return std::nullopt;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  const double whole = std::floor(s);
  tm.tm_sec = static_cast<int>(whole);
  const std::time_t secs = timegm(&tm);
  return fnd::Date::fromUnix(static_cast<double>(secs) + (s - whole));
}

Json fromValue(const fnd::Value& v) { return fnd::json::toJson(v); }

Json fromRecord(const UserData& record) {
  Json o = Json::object();
  for (const auto& m : UserData::members()) o[m.name] = fromValue(m.get(record));
  return o;
}

std::optional<fnd::Value> valueFromText(const UserData::MemberInfo& member, std::string_view text) {
  const std::string kind = member.kind;
  if (kind == "date") {
    if (text == "null" || text == "none") return fnd::Value();
    if (auto d = parseDateText(text)) return fnd::Value(*d);
    char* end = nullptr;
    const std::string t(text);
    const double unix = std::strtod(t.c_str(), &end);
    if (end && *end == '\0' && !t.empty()) return fnd::Value(fnd::Date::fromUnix(unix));
    return std::nullopt;
  }
  if (kind == "string") return fnd::Value(std::string(text));
  auto parsed = fnd::json::parse(text);
  if (kind == "string or none" && (!parsed || !(parsed->isNull() || parsed->isString()))) return fnd::Value(std::string(text));
  return parsed;
}

}  // namespace recordjson
