// Random access to a binary property list ("bplist00"), for readers that need only some of its
// objects: see BinaryView in PlistInternal.h. The checks are those of the tree reader.
#include <cstring>

#include "PlistInternal.h"
#include "foundation/Plist.h"

namespace fnd::plist::detail {

namespace {
constexpr uint64_t kMaxObjects = 8ull << 20;
}

bool BinaryView::open(std::span<const uint8_t> bytes, std::string* error) {
  auto fail = [&](const char* reason) {
    setError(error, std::string("binary plist: ") + reason);
    return false;
  };
  if (bytes.size() < 8 + 32 || std::memcmp(bytes.data(), "bplist00", 8) != 0) return fail("not a binary property list");
  b_ = bytes;
  const uint8_t* t = b_.data() + b_.size() - 32;
  offsetSize_ = t[6];
  refSize_ = t[7];
  const uint64_t count = be(t + 8, 8), top = be(t + 16, 8), table = be(t + 24, 8);
  if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return fail("bad trailer sizes");
  const uint64_t trailerStart = b_.size() - 32;
  if (count == 0 || top >= count) return fail("bad object count or top object");
  if (count > kMaxObjects) return fail("too many objects");
  if (table < 8 || table >= trailerStart) return fail("offset table out of range");
  if (count > (trailerStart - table) / offsetSize_) return fail("offset table truncated");
  tableOffset_ = table;
  numObjects_ = count;
  top_ = top;
  return true;
}

BinaryView::Object BinaryView::at(uint64_t index) const {
  Object o;
  if (index >= numObjects_) return o;
  uint64_t pos = be(b_.data() + tableOffset_ + index * offsetSize_, offsetSize_);
  if (!inObjects(pos, 1)) return o;
  const uint8_t marker = b_[pos++];
  const uint8_t low = marker & 0x0F;
  // The length after a marker: its low nibble, or an integer object after it.
  auto length = [&](uint64_t& len) {
    len = low;
    if (len != 0x0F) return true;
    if (!inObjects(pos, 1)) return false;
    const uint8_t m = b_[pos++];
    if ((m & 0xF0) != 0x10 || (m & 0x0F) > 3) return false;
    const size_t n = size_t{1} << (m & 0x0F);
    if (!inObjects(pos, n)) return false;
    len = be(b_.data() + pos, n);
    pos += n;
    return true;
  };
  o.marker = marker;
  uint64_t len = 0;
  switch (marker >> 4) {
    case 0x0:
      if (marker == 0x08 || marker == 0x09) o.kind = Kind::Bool;
      else if (marker == 0x00 || marker == 0x0F) o.kind = Kind::Null;
      break;
    case 0x1:
      if (low <= 4 && inObjects(pos, uint64_t{1} << low)) o.kind = Kind::Integer, o.count = uint64_t{1} << low;
      break;
    case 0x2:
      if ((low == 2 || low == 3) && inObjects(pos, uint64_t{1} << low)) o.kind = Kind::Real, o.count = uint64_t{1} << low;
      break;
    case 0x3:
      if (marker == 0x33 && inObjects(pos, 8)) o.kind = Kind::Date, o.count = 8;
      break;
    case 0x4:
    case 0x5:
    case 0x6: {
      if (!length(len)) break;
      const uint64_t bytes = (marker >> 4) == 0x6 ? len * 2 : len;
      if (len > tableOffset_ || !inObjects(pos, bytes)) break;
      o.kind = (marker >> 4) == 0x4 ? Kind::Data : (marker >> 4) == 0x5 ? Kind::Ascii : Kind::Utf16;
      o.count = len;
      break;
    }
    case 0x8:
      if (low + 1u <= 8 && inObjects(pos, low + 1u)) o.kind = Kind::Uid, o.count = low + 1u;
      break;
    case 0xA:
    case 0xC:
      if (!length(len)) break;
      if (len > tableOffset_ / refSize_ || !inObjects(pos, len * refSize_)) break;
      o.kind = Kind::Array;
      o.count = len;
      break;
    case 0xD:
      if (!length(len)) break;
      if (len > tableOffset_ / (2 * refSize_) || !inObjects(pos, 2 * len * refSize_)) break;
      o.kind = Kind::Dict;
      o.count = len;
      break;
    default: break;
  }
  o.pos = pos;
  return o;
}

bool BinaryView::textEquals(const Object& o, std::string_view s) const {
  if (o.kind == Kind::Ascii) {
    return o.count == s.size() && std::memcmp(b_.data() + o.pos, s.data(), s.size()) == 0 &&
           // bytes above 127 read as Latin-1, so only a pure ASCII text can match byte for byte
           std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  }
  if (o.kind == Kind::Utf16) return text(o) == s;
  return false;
}

std::string BinaryView::text(const Object& o) const {
  const uint8_t* p = b_.data() + o.pos;
  if (o.kind == Kind::Ascii) {
    uint64_t ascii = 0;
    while (ascii < o.count && p[ascii] < 0x80) ++ascii;
    std::string s(reinterpret_cast<const char*>(p), ascii);
    if (ascii < o.count) {
      s.reserve(o.count + (o.count - ascii));
      for (uint64_t i = ascii; i < o.count; ++i) appendUtf8(s, p[i]);  // bytes above 127 read as Latin-1
    }
    return s;
  }
  if (o.kind == Kind::Utf16) {
    std::vector<uint16_t> units(o.count);
    for (uint64_t i = 0; i < o.count; ++i) units[i] = static_cast<uint16_t>((p[2 * i] << 8) | p[2 * i + 1]);
    return utf16ToUtf8(units.data(), units.size());
  }
  return {};
}

Value BinaryView::scalar(const Object& o) const {
  const uint8_t* p = b_.data() + o.pos;
  switch (o.kind) {
    case Kind::Bool: return Value(o.marker == 0x09);
    case Kind::Integer: {
      if (o.count == 16) {
        // 128-bit integers only carry unsigned 64-bit values; the high half must be zero.
        if (be(p, 8) != 0) return Value();
        return unsignedValue(be(p + 8, 8));
      }
      const uint64_t v = be(p, o.count);
      return o.count <= 4 && v <= 0x7FFFFFFF ? Value::int32(static_cast<int32_t>(v)) : Value::int64(static_cast<int64_t>(v));
    }
    case Kind::Real: {
      const uint64_t bits = be(p, o.count);
      if (o.count == 4) {
        const uint32_t b32 = static_cast<uint32_t>(bits);
        float f;
        std::memcpy(&f, &b32, 4);
        return Value(f);
      }
      double d;
      std::memcpy(&d, &bits, 8);
      return Value(d);
    }
    case Kind::Date: {
      const uint64_t bits = be(p, 8);
      double d;
      std::memcpy(&d, &bits, 8);
      return Value(Date::fromReference2001(d));
    }
    case Kind::Data: return Value(Data(p, p + o.count));
    case Kind::Ascii:
    case Kind::Utf16: return Value(text(o));
    case Kind::Uid: return makeUid(uid(o));
    default: return Value();
  }
}

}  // namespace fnd::plist::detail
