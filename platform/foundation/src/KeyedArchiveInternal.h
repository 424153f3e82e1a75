#pragma once
// Shared by the keyed-archive writer and reader: key escaping, point texts and class names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Str.h"
#include "foundation/Value.h"

namespace fnd::keyed {

// A key as stored: keys that start with '$' get one more, so they never meet the archive's own.
inline std::string storedKey(std::string_view key) {
  std::string k;
  if (!key.empty() && key[0] == '$') k += '$';
  k += key;
  return k;
}

inline std::string unescapedKey(std::string_view key) {
  if (key.size() >= 2 && key[0] == '$' && key[1] == '$') return std::string(key.substr(1));
  return std::string(key);
}

inline std::string pointText(const Point& p) { return Value(p).stringValue(); }

// "{x, y}" (blanks allowed) to a point.
inline std::optional<Point> parsePoint(std::string_view text) {
  std::string t = str::trim(text);
  if (t.size() < 3 || t.front() != '{' || t.back() != '}') return std::nullopt;
  auto parts = str::split(std::string_view(t).substr(1, t.size() - 2), ",");
  if (parts.size() != 2) return std::nullopt;
  for (const auto& part : parts) {
    std::string p = str::trim(part);
    if (p.empty()) return std::nullopt;
    size_t i = (p[0] == '-' || p[0] == '+') ? 1 : 0;
    if (i >= p.size() || !((p[i] >= '0' && p[i] <= '9') || p[i] == '.')) return std::nullopt;
  }
  return Point{str::doubleValue(parts[0]), str::doubleValue(parts[1])};
}

inline bool isArrayClass(std::string_view n) {
  return n == "NSArray" || n == "NSMutableArray" || n == "NSSet" || n == "NSMutableSet" || n == "NSOrderedSet" ||
         n == "NSMutableOrderedSet";
}
inline bool isDictClass(std::string_view n) { return n == "NSDictionary" || n == "NSMutableDictionary"; }


}  // namespace fnd::keyed
