#include "foundation/Json.h"

#include <cmath>
#include <ctime>

#include "foundation/KeyedArchive.h"
#include "foundation/Plist.h"

namespace fnd::json {

namespace {

using ordered = nlohmann::ordered_json;

ordered convert(const Value& v, size_t depth) {
  if (depth > plist::kMaxDepth) return "(nesting too deep)";
  switch (v.kind()) {
    case Value::Kind::Null: return nullptr;
    case Value::Kind::Bool: return v.boolValue();
    case Value::Kind::Integer: return v.longLongValue();
    case Value::Kind::Real: {
      double d = v.doubleValue();
      if (!std::isfinite(d)) return v.stringValue();
      return d;
    }
    case Value::Kind::String: return *v.string();
    case Value::Kind::Data: return base64(*v.data());
    case Value::Kind::Date: return isoDate(*v.date());
    case Value::Kind::Point: return v.stringValue();
    case Value::Kind::Array: {
      ordered a = ordered::array();
      for (const Value& item : *v.array()) a.push_back(convert(item, depth + 1));
      return a;
    }
    case Value::Kind::Dict: {
      ordered o = ordered::object();
      for (const auto& [k, item] : *v.dict()) o[k.stringValue()] = convert(item, depth + 1);
      return o;
    }
    case Value::Kind::Object: {
      // The object's own keys, as its archive holds them.
      auto bytes = KeyedArchiver::archivedDataWithRootObject(v);
      auto dumped = bytes.empty() ? std::nullopt : KeyedUnarchiver::dump(bytes);
      if (dumped) return convert(dumped->get("root"), depth + 1);
      ordered o = ordered::object();
      o["$class"] = v.typeName();
      return o;
    }
  }
  return nullptr;
}

bool back(const ordered& j, size_t depth, Value& out, std::string* error) {
  if (depth > plist::kMaxDepth) {
    if (error) *error = "JSON nesting too deep";
    return false;
  }
  switch (j.type()) {
    case ordered::value_t::null: out = Value(); return true;
    case ordered::value_t::boolean: out = Value(j.get<bool>()); return true;
    case ordered::value_t::number_integer: out = Value::int64(j.get<int64_t>()); return true;
    case ordered::value_t::number_unsigned: {
      auto u = j.get<uint64_t>();
      out = u <= static_cast<uint64_t>(INT64_MAX) ? Value::int64(static_cast<int64_t>(u)) : Value(static_cast<double>(u));
      return true;
    }
    case ordered::value_t::number_float: out = Value(j.get<double>()); return true;
    case ordered::value_t::string: out = Value(j.get<std::string>()); return true;
    case ordered::value_t::array: {
      Array a;
      a.reserve(j.size());
      for (const auto& item : j) {
        Value v;
        if (!back(item, depth + 1, v, error)) return false;
        a.push_back(std::move(v));
      }
      out = Value(std::move(a));
      return true;
    }
    case ordered::value_t::object: {
      Dict d;
      for (auto it = j.begin(); it != j.end(); ++it) {
        Value v;
        if (!back(it.value(), depth + 1, v, error)) return false;
        d.set(it.key(), std::move(v));
      }
      out = Value(std::move(d));
      return true;
    }
    default:
      if (error) *error = "unsupported JSON value";
      return false;
  }
}

}  // namespace

ordered toJson(const Value& value) { return convert(value, 0); }

std::string dump(const Value& value, int indent) {
  return toJson(value).dump(indent, ' ', false, ordered::error_handler_t::replace);
}

std::optional<Value> fromJson(const ordered& json, std::string* error) {
  Value out;
  if (!back(json, 0, out, error)) return std::nullopt;
  return out;
}

std::optional<Value> parse(std::string_view text, std::string* error) {
  // Deep input is refused before a tree is built.
  size_t depth = 0, maxDepth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      maxDepth = std::max(maxDepth, ++depth);
    } else if ((c == ']' || c == '}') && depth) {
      --depth;
    }
  }
  if (maxDepth > plist::kMaxDepth) {
    if (error) *error = "JSON nesting too deep";
    return std::nullopt;
  }
  ordered j = ordered::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) {
    if (error) *error = "malformed JSON";
    return std::nullopt;
  }
  return fromJson(j, error);
}

std::string base64(std::span<const uint8_t> bytes) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += table[n >> 18];
    out += table[(n >> 12) & 63];
    out += table[(n >> 6) & 63];
    out += table[n & 63];
  }
  if (i < bytes.size()) {
    uint32_t n = bytes[i] << 16;
    if (i + 1 < bytes.size()) n |= bytes[i + 1] << 8;
    out += table[n >> 18];
    out += table[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? table[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string isoDate(const Date& date) {
  double u = date.unix();
  if (!std::isfinite(u) || std::fabs(u) > 1e14) return "(date out of range)";
  double whole = std::floor(u);
  long long micro = std::llround((u - whole) * 1e6);
  if (micro >= 1000000) {
    whole += 1;
    micro = 0;
  }
  auto t = static_cast<std::time_t>(whole);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  std::string out = buf;
  if (micro > 0) {
    char f[16];
    std::snprintf(f, sizeof f, ".%06lld", micro);
    std::string fs = f;
    while (fs.back() == '0') fs.pop_back();
    out += fs;
  }
  return out + "Z";
}

}  // namespace fnd::json
