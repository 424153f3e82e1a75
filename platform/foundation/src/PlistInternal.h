#pragma once
// Readers and writers behind foundation/Plist.h, one per format.

#include <cstdint>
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
// The full XML reader (libplist), which readXml leaves a list to when the quick one cannot read it.
std::optional<Value> readXmlFully(std::string_view text, std::string* error);
// The quick XML reader: nothing when the list holds more than it reads (see PlistXmlPlain.cpp).
std::optional<Value> readPlainXml(std::string_view text);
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

// A binary list's unsigned 64-bit integer (its 16-byte form) as a value: one above the signed
// range reads as the (rounded) real number it is, never as a negative.
inline Value unsignedValue(uint64_t u) {
  return u > static_cast<uint64_t>(INT64_MAX) ? Value(static_cast<double>(u)) : Value::int64(static_cast<int64_t>(u));
}

// Appends the UTF-8 form of a code point (U+FFFD for surrogates and values out of range).
using fnd::str::appendUtf8;
// UTF-16 code units (with surrogate pairs) to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(const uint16_t* units, size_t count);

}  // namespace fnd::plist::detail

namespace fnd::plist::detail {

// Random access to the objects of a binary property list without building a tree: what the
// keyed-archive reader walks, so that only the objects it asks for are ever read. Every offset,
// count and length is range-checked when an object is looked up; a bad one reads as Kind::Bad.
class BinaryView {
 public:
  enum class Kind : uint8_t { Bad, Null, Bool, Integer, Real, Date, Data, Ascii, Utf16, Uid, Array, Dict };
  struct Object {
    Kind kind = Kind::Bad;
    uint8_t marker = 0;
    uint64_t pos = 0;    // first byte after the marker and the length
    uint64_t count = 0;  // elements of a collection, bytes of data and ASCII text, units of UTF-16 text
  };

  // False (and the reason) when the bytes are no binary property list or its trailer is damaged.
  bool open(std::span<const uint8_t> bytes, std::string* error);
  uint64_t size() const { return numObjects_; }
  uint64_t top() const { return top_; }

  Object at(uint64_t index) const;
  // The i-th reference of a collection (for a dictionary the keys come first, then the values);
  // i must be below count (twice count for a dictionary).
  uint64_t ref(const Object& o, uint64_t i) const { return be(b_.data() + o.pos + i * refSize_, refSize_); }
  uint64_t uid(const Object& o) const { return be(b_.data() + o.pos, o.count); }
  // True when the object is a text equal to `s` (compared without decoding ASCII).
  bool textEquals(const Object& o, std::string_view s) const;
  // The same for the object at an index. Short ASCII keys, what archives hold, are compared
  // straight from the bytes.
  bool textEquals(uint64_t index, std::string_view s) const {
    if (index < numObjects_) {
      const uint64_t pos = be(b_.data() + tableOffset_ + index * offsetSize_, offsetSize_);
      if (pos >= 8 && pos + 2 < tableOffset_) {
        const uint8_t* p = b_.data() + pos;
        uint64_t len = 0, head = 1;
        if ((p[0] >> 4) == 0x5 && (p[0] & 0x0F) != 0x0F) len = p[0] & 0x0F;
        else if (p[0] == 0x5F && p[1] == 0x10) len = p[2], head = 3;  // a length of one byte
        else return textEquals(at(index), s);
        return len == s.size() && tableOffset_ - pos - head >= len && std::memcmp(p + head, s.data(), len) == 0 &&
               isAscii(s);
      }
    }
    return textEquals(at(index), s);
  }
  // A scalar object (text, number, boolean, data, date, null, reference) as the tree reader makes
  // it; null for collections and bad objects.
  Value scalar(const Object& o) const;
  // The text of a text object (UTF-8).
  std::string text(const Object& o) const;

  static uint64_t be(const uint8_t* p, size_t n) {
    switch (n) {
      case 1: return p[0];
      case 2: return uint64_t(p[0]) << 8 | p[1];
      case 3: return uint64_t(p[0]) << 16 | uint64_t(p[1]) << 8 | p[2];
      case 4: return uint64_t(p[0]) << 24 | uint64_t(p[1]) << 16 | uint64_t(p[2]) << 8 | p[3];
      default: {
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
        return v;
      }
    }
  }

 private:
  static bool isAscii(std::string_view s) {
    for (char c : s)
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
  }
  bool inObjects(uint64_t offset, uint64_t len) const {
    return offset >= 8 && offset <= tableOffset_ && len <= tableOffset_ - offset;
  }
  std::span<const uint8_t> b_;
  size_t offsetSize_ = 0, refSize_ = 0;
  uint64_t tableOffset_ = 0, numObjects_ = 0, top_ = 0;
};

}  // namespace fnd::plist::detail
