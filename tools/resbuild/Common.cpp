#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ResBuild.h"
#include "foundation/Date.h"
#include "foundation/Log.h"

namespace resbuild {

namespace {
constexpr const char* kTag = "resbuild";

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
}  // namespace

std::optional<Json> readJson(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    fnd::logError(kTag, "cannot open ", file.string());
    return std::nullopt;
  }
  Json json = Json::parse(in, nullptr, false);
  if (json.is_discarded()) {
    fnd::logError(kTag, "not valid JSON: ", file.string());
    return std::nullopt;
  }
  return json;
}

bool writeFile(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    fnd::logError(kTag, "cannot write ", file.string());
    return false;
  }
  return true;
}

bool writeFile(const fs::path& file, const std::string& text) {
  return writeFile(file, std::vector<uint8_t>(text.begin(), text.end()));
}

std::optional<double> parseIsoDate(const std::string& text) {
  int y, mo, d, h, mi, s;
  char z = 0;
  if (text.size() != 20 || std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) != 7 ||
      z != 'Z' || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0)
    return std::nullopt;
  return static_cast<double>(daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d))) * 86400.0 +
         h * 3600.0 + mi * 60.0 + s;
}

std::optional<fnd::Value> tableValue(const Json& json, const std::string& where) {
  switch (json.type()) {
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
      int64_t v = json.is_number_unsigned() ? static_cast<int64_t>(json.get<uint64_t>()) : json.get<int64_t>();
      if (v >= INT32_MIN && v <= INT32_MAX) return fnd::Value::int32(static_cast<int32_t>(v));
      return fnd::Value::int64(v);
    }
    case Json::value_t::number_float:
      return fnd::Value::real(json.get<double>());
    case Json::value_t::string:
      return fnd::Value(json.get<std::string>());
    case Json::value_t::boolean:
      return fnd::Value(json.get<bool>());
    case Json::value_t::array: {
      fnd::Array items;
      for (size_t i = 0; i < json.size(); ++i) {
        auto v = tableValue(json[i], where + "[" + std::to_string(i) + "]");
        if (!v) return std::nullopt;
        items.push_back(std::move(*v));
      }
      return fnd::Value(std::move(items));
    }
    case Json::value_t::object: {
      if (json.size() == 1 && json.contains("date")) {
        auto seconds = json["date"].is_string() ? parseIsoDate(json["date"].get<std::string>()) : std::nullopt;
        if (!seconds) {
          fnd::logError(kTag, where, ": malformed date ", json.dump());
          return std::nullopt;
        }
        return fnd::Value(fnd::Date::fromUnix(*seconds));
      }
      fnd::Dict dict;
      dict.reserve(json.size());
      for (auto it = json.begin(); it != json.end(); ++it) {
        auto v = tableValue(it.value(), where + "." + it.key());
        if (!v) return std::nullopt;
        dict.set(fnd::Value(it.key()), std::move(*v));
      }
      return fnd::Value(std::move(dict));
    }
    default:
      fnd::logError(kTag, where, ": a value without a property-list form: ", json.dump());
      return std::nullopt;
  }
}

}  // namespace resbuild
