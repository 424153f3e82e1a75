#pragma once
// Readers and writers behind foundation/Plist.h, one per format.

#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Str.h"
#include "foundation/Value.h"

namespace fnd::plist::detail {

std::optional<Value> readBinary(std::span<const uint8_t> bytes, std::string* error);
bool writeBinary(const Value& value, std::vector<uint8_t>& out, std::string& error);
std::optional<Value> readXml(std::string_view text, std::string* error);
std::optional<Value> readOpenStep(std::string_view text, std::string* error);

inline void setError(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
}

// The exact identity of a number or date (kind, width and bits, so 1, 1.0 and true stay
// apart), for writing equal ones once.
struct ScalarKey {
  char tag;
  uint64_t bits;
  bool operator==(const ScalarKey&) const = default;
};
struct ScalarKeyHash {
  size_t operator()(const ScalarKey& k) const { return std::hash<uint64_t>()(k.bits ^ (uint64_t(uint8_t(k.tag)) << 56)); }
};
inline ScalarKey scalarKey(const Value& v) {
  if (v.isBool()) return {'b', v.boolValue() ? 1u : 0u};
  if (v.isInteger()) return {'i', static_cast<uint64_t>(v.longLongValue())};
  double d = v.isDate() ? v.date()->sinceReference2001() : v.doubleValue();
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return {v.isDate() ? 'd' : (v.isFloat() ? 'f' : 'r'), bits};
}

// Appends the UTF-8 form of a code point (U+FFFD for surrogates and values out of range).
using fnd::str::appendUtf8;
// UTF-16 code units (with surrogate pairs) to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(const uint16_t* units, size_t count);

}  // namespace fnd::plist::detail
