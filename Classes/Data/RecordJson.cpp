#include "Data/RecordJson.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "Data/TileData.h"
#include "foundation/Str.h"

namespace recordjson {

std::string dateText(fnd::Date date) {
  const double unix = date.unix();
  double whole = std::floor(unix);
  int millis = static_cast<int>(std::lround((unix - whole) * 1000.0));
  if (millis == 1000) {
    whole += 1;
    millis = 0;
  }
  const std::time_t t = static_cast<std::time_t>(whole);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
  return buf;
}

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

Json fromValue(const fnd::Value& v) {
  switch (v.kind()) {
    case fnd::Value::Kind::Null: return nullptr;
    case fnd::Value::Kind::Bool: return v.boolValue();
    case fnd::Value::Kind::Integer: return v.longLongValue();
    case fnd::Value::Kind::Real: return v.doubleValue();
    case fnd::Value::Kind::String: return *v.string();
    case fnd::Value::Kind::Data: return Json{{"data", fnd::str::hex(*v.data())}};
    case fnd::Value::Kind::Date: return dateText(*v.date());
    case fnd::Value::Kind::Point: return Json{{"x", v.point()->x}, {"y", v.point()->y}};
    case fnd::Value::Kind::Array: {
      Json a = Json::array();
      for (const auto& item : *v.array()) a.push_back(fromValue(item));
      return a;
    }
    case fnd::Value::Kind::Dict: {
      Json o = Json::object();
      for (const auto& [key, item] : *v.dict()) o[key.stringValue()] = fromValue(item);
      return o;
    }
    case fnd::Value::Kind::Object:
      if (const auto* tile = v.objectAs<TileData>()) return fromValue(tile->describe());
      return Json{{"class", v.typeName()}};
  }
  return nullptr;
}

Json fromRecord(const UserData& record) {
  Json o = Json::object();
  for (const auto& m : UserData::members()) o[m.name] = fromValue(m.get(record));
  return o;
}

namespace {

fnd::Value toValue(const nlohmann::json& j) {
  if (j.is_null()) return {};
  if (j.is_boolean()) return fnd::Value(j.get<bool>());
  if (j.is_number_integer()) return fnd::Value::int64(j.get<int64_t>());
  if (j.is_number_unsigned()) return fnd::Value::int64(static_cast<int64_t>(j.get<uint64_t>()));
  if (j.is_number_float()) return fnd::Value(j.get<double>());
  if (j.is_string()) return fnd::Value(j.get<std::string>());
  if (j.is_array()) {
    fnd::Array a;
    for (const auto& item : j) a.push_back(toValue(item));
    return fnd::Value(std::move(a));
  }
  fnd::Dict d;
  for (auto it = j.begin(); it != j.end(); ++it) d.set(fnd::Value(it.key()), toValue(it.value()));
  return fnd::Value(std::move(d));
}

}  // namespace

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
  auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    if (kind == "string or none") return fnd::Value(std::string(text));
    return std::nullopt;
  }
  if (kind == "string or none" && !parsed.is_null() && !parsed.is_string()) return fnd::Value(std::string(text));
  return toValue(parsed);
}

}  // namespace recordjson
