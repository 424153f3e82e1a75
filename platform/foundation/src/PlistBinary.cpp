// Binary property-list reader ("bplist00"), written for hostile input: every offset and count
// is range-checked, nesting is bounded, an object that contains itself is rejected, and shared
// objects are decoded once so a small file cannot expand into unbounded memory.

#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "BinaryOut.h"
#include "PlistInternal.h"
#include "foundation/Plist.h"

namespace fnd::plist::detail {

std::string utf16ToUtf8(const uint16_t* units, size_t count) {
  std::string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    uint32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    appendUtf8(out, u);
  }
  return out;
}

namespace {

// A file may share one object from many places. Its Value shares too, but whoever walks the
// result visits every place, so the expanded size is bounded: elements and bytes of text and
// data, counting a shared object once per place it appears.
constexpr uint64_t kMaxExpandedNodes = 8ull << 20;
constexpr uint64_t kMaxExpandedBytes = 64ull << 20;
// Objects a file may hold.
constexpr uint64_t kMaxObjects = 8ull << 20;
// Total references followed while decoding.
constexpr uint64_t kMaxReferences = 16ull << 20;

class BinaryReader {
 public:
  BinaryReader(std::span<const uint8_t> bytes, std::string* error) : b_(bytes), error_(error) {}

  std::optional<Value> run() {
    if (b_.size() < 8 + 32 || std::memcmp(b_.data(), "bplist00", 8) != 0) return fail("not a binary property list");
    const uint8_t* t = b_.data() + b_.size() - 32;
    offsetSize_ = t[6];
    refSize_ = t[7];
    uint64_t numObjects = be(t + 8, 8), top = be(t + 16, 8), tableOffset = be(t + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return fail("bad trailer sizes");
    uint64_t trailerStart = b_.size() - 32;
    if (numObjects == 0 || top >= numObjects) return fail("bad object count or top object");
    if (numObjects > kMaxObjects) return fail("too many objects");
    if (tableOffset < 8 || tableOffset >= trailerStart) return fail("offset table out of range");
    if (numObjects > (trailerStart - tableOffset) / offsetSize_) return fail("offset table truncated");
    tableOffset_ = tableOffset;
    numObjects_ = numObjects;
    state_.assign(numObjects, 0);
    cache_.resize(numObjects);
    weights_.resize(numObjects);
    Value out;
    if (!object(top, 0, out)) return std::nullopt;
    return out;
  }

 private:
  enum : uint8_t { kUnseen = 0, kActive = 1, kDone = 2 };

  std::nullopt_t fail(std::string reason) {
    if (!failed_) setError(error_, "binary plist: " + reason);
    failed_ = true;
    return std::nullopt;
  }
  bool failB(std::string reason) {
    fail(std::move(reason));
    return false;
  }

  static uint64_t be(const uint8_t* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
  }

  // True when [offset, offset + len) lies inside the object area.
  bool inObjects(uint64_t offset, uint64_t len) const { return offset >= 8 && offset <= tableOffset_ && len <= tableOffset_ - offset; }

  bool objectOffset(uint64_t index, uint64_t& offset) {
    offset = be(b_.data() + tableOffset_ + index * offsetSize_, offsetSize_);
    if (!inObjects(offset, 1)) return failB("object offset out of range");
    return true;
  }

  // Reads the length that follows a marker byte: its low nibble, or an integer object after it.
  bool length(uint64_t& pos, uint8_t marker, uint64_t& len) {
    len = marker & 0x0F;
    if (len != 0x0F) return true;
    if (!inObjects(pos, 1)) return failB("truncated length");
    uint8_t m = b_[pos++];
    if ((m & 0xF0) != 0x10 || (m & 0x0F) > 3) return failB("bad length marker");
    size_t n = size_t{1} << (m & 0x0F);
    if (!inObjects(pos, n)) return failB("truncated length");
    len = be(b_.data() + pos, n);
    pos += n;
    return true;
  }

  bool object(uint64_t index, size_t depth, Value& out) {
    if (index >= numObjects_) return failB("reference out of range");
    if (++references_ > kMaxReferences) return failB("too many references");
    if (state_[index] == kActive) return failB("object contains itself");
    if (state_[index] == kDone) {
      out = cache_[index];
      return true;
    }
    if (depth > kMaxDepth) return failB("nesting too deep");
    state_[index] = kActive;
    uint64_t nodesBefore = nodes_, bytesBefore = bytes_;
    nodes_ = 1;
    bytes_ = 0;
    if (!decode(index, depth, out)) return false;
    weights_[index] = {nodes_, bytes_};
    nodes_ = nodesBefore;
    bytes_ = bytesBefore;
    state_[index] = kDone;
    cache_[index] = out;
    return true;
  }

  // Adds a child's expanded size to the object being decoded.
  bool addChild(uint64_t index) {
    nodes_ += weights_[index].first;
    bytes_ += weights_[index].second;
    if (nodes_ > kMaxExpandedNodes || bytes_ > kMaxExpandedBytes) return failB("expands beyond the size limit");
    return true;
  }

  bool child(uint64_t index, size_t depth, Value& out) { return object(index, depth, out) && addChild(index); }

  bool decode(uint64_t index, size_t depth, Value& out) {
    uint64_t pos;
    if (!objectOffset(index, pos)) return false;
    uint8_t marker = b_[pos++];
    uint8_t low = marker & 0x0F;
    switch (marker >> 4) {
      case 0x0:
        if (marker == 0x08 || marker == 0x09) out = Value(marker == 0x09);
        else if (marker == 0x00 || marker == 0x0F) out = Value();
        else return failB("unknown marker");
        return true;
      case 0x1: {
        if (low > 4) return failB("bad integer size");
        size_t n = size_t{1} << low;
        if (!inObjects(pos, n)) return failB("truncated integer");
        if (n == 16) {
          // 128-bit integers only carry unsigned 64-bit values; the high half must be zero.
          if (be(b_.data() + pos, 8) != 0) return failB("integer out of range");
          out = unsignedValue(be(b_.data() + pos + 8, 8));
        } else {
          uint64_t v = be(b_.data() + pos, n);
          out = n <= 4 && v <= 0x7FFFFFFF ? Value::int32(static_cast<int32_t>(v)) : Value::int64(static_cast<int64_t>(v));
        }
        return true;
      }
      case 0x2: {
        if (low != 2 && low != 3) return failB("bad real size");
        size_t n = size_t{1} << low;
        if (!inObjects(pos, n)) return failB("truncated real");
        uint64_t bits = be(b_.data() + pos, n);
        if (n == 4) {
          uint32_t b32 = static_cast<uint32_t>(bits);
          float f;
          std::memcpy(&f, &b32, 4);
          out = Value(f);
        } else {
          double d;
          std::memcpy(&d, &bits, 8);
          out = Value(d);
        }
        return true;
      }
      case 0x3: {
        if (marker != 0x33) return failB("bad date");
        if (!inObjects(pos, 8)) return failB("truncated date");
        uint64_t bits = be(b_.data() + pos, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        out = Value(Date::fromReference2001(d));
        return true;
      }
      case 0x4:
      case 0x5:
      case 0x6: {
        uint64_t len;
        if (!length(pos, marker, len)) return false;
        uint64_t bytes = (marker >> 4) == 0x6 ? len * 2 : len;
        if (len > tableOffset_ || !inObjects(pos, bytes)) return failB("truncated text or data");
        bytes_ += bytes;
        const uint8_t* p = b_.data() + pos;
        if ((marker >> 4) == 0x4) {
          out = Value(Data(p, p + len));
        } else if ((marker >> 4) == 0x5) {
          uint64_t ascii = 0;
          while (ascii < len && p[ascii] < 0x80) ++ascii;
          std::string s(reinterpret_cast<const char*>(p), ascii);
          if (ascii < len) {
            s.reserve(len + (len - ascii));
            for (uint64_t i = ascii; i < len; ++i) appendUtf8(s, p[i]);  // bytes above 127 read as Latin-1
          }
          out = Value(std::move(s));
        } else {
          std::vector<uint16_t> units(len);
          for (uint64_t i = 0; i < len; ++i) units[i] = static_cast<uint16_t>((p[2 * i] << 8) | p[2 * i + 1]);
          out = Value(utf16ToUtf8(units.data(), units.size()));
        }
        return true;
      }
      case 0x8: {
        size_t n = low + 1u;
        if (n > 8) return failB("bad reference size");
        if (!inObjects(pos, n)) return failB("truncated reference");
        out = makeUid(be(b_.data() + pos, n));
        return true;
      }
      case 0xA:
      case 0xC: {
        uint64_t count;
        if (!length(pos, marker, count)) return false;
        if (count > tableOffset_ / refSize_ || !inObjects(pos, count * refSize_)) return failB("truncated array");
        Array items;
        items.reserve(count);
        for (uint64_t i = 0; i < count; ++i) {
          Value item;
          if (!child(be(b_.data() + pos + i * refSize_, refSize_), depth + 1, item)) return false;
          items.push_back(std::move(item));
        }
        out = Value(std::move(items));
        return true;
      }
      case 0xD: {
        uint64_t count;
        if (!length(pos, marker, count)) return false;
        if (count > tableOffset_ / (2 * refSize_) || !inObjects(pos, 2 * count * refSize_)) return failB("truncated dictionary");
        Dict dict;
        dict.reserve(count);
        for (uint64_t i = 0; i < count; ++i) {
          Value key, value;
          if (!child(be(b_.data() + pos + i * refSize_, refSize_), depth + 1, key)) return false;
          if (!key.isString()) return failB("dictionary key is not text");
          if (!child(be(b_.data() + pos + (count + i) * refSize_, refSize_), depth + 1, value)) return false;
          dict.set(key, std::move(value));
        }
        out = Value(std::move(dict));
        return true;
      }
      default:
        return failB("unknown marker");
    }
  }

  std::span<const uint8_t> b_;
  std::string* error_;
  bool failed_ = false;
  size_t offsetSize_ = 0, refSize_ = 0;
  uint64_t tableOffset_ = 0, numObjects_ = 0;
  uint64_t nodes_ = 0, bytes_ = 0, references_ = 0;
  std::vector<std::pair<uint64_t, uint64_t>> weights_;
  std::vector<uint8_t> state_;
  std::vector<Value> cache_;
};

}  // namespace

std::optional<Value> readBinary(std::span<const uint8_t> bytes, std::string* error) {
  return BinaryReader(bytes, error).run();
}

}  // namespace fnd::plist::detail

// ---------------------------------------------------------------------------------------------
// Writer. Objects are numbered depth first with the top object first; equal texts, numbers,
// dates and references are written once, and a collection shared between places is written
// once. Each object's bytes come from BinaryOut, the encoder the keyed archiver writes with too.

namespace fnd::plist::detail {

namespace {

class BinaryWriter {
 public:
  bool run(const Value& root, std::vector<uint8_t>& out, std::string& error) {
    if (!number(root, 0, error)) return false;
    BinaryOut bytes(objects_.size(), objects_.size() * 12 + 64);
    for (const Obj& o : objects_) write(o, bytes);
    out = bytes.finish();
    return true;
  }

 private:
  struct Obj {
    const Value* value;
    std::string text;              // dictionary keys written as text
    std::vector<uint64_t> refs;    // children: array items, or keys then values
    std::optional<uint64_t> uid;   // a keyed-archive reference
  };

  // A text object for a key or a point, shared with equal texts.
  uint64_t textObject(std::string text) {
    auto it = texts_.find(text);
    if (it != texts_.end()) return it->second;
    uint64_t index = objects_.size();
    texts_.emplace(text, index);
    objects_.push_back(Obj{nullptr, std::move(text), {}, std::nullopt});
    return index;
  }

  bool number(const Value& v, size_t depth, std::string& error) {
    uint64_t ignored;
    return index(v, depth, ignored, error);
  }

  bool index(const Value& v, size_t depth, uint64_t& out, std::string& error) {
    if (depth > kMaxDepth) {
      error = "nesting too deep";
      return false;
    }
    std::optional<ScalarKey> key;
    switch (v.kind()) {
      case Value::Kind::Null: error = "null has no property-list form"; return false;
      case Value::Kind::Object: error = "object " + v.typeName() + " has no property-list form"; return false;
      case Value::Kind::Point: out = textObject(v.stringValue()); return true;
      case Value::Kind::String: out = textObject(*v.string()); return true;
      case Value::Kind::Bool:
      case Value::Kind::Integer:
      case Value::Kind::Real:
      case Value::Kind::Date: key = scalarKey(v); break;
      case Value::Kind::Data: break;
      case Value::Kind::Array:
      case Value::Kind::Dict: {
        if (auto uid = uidOf(v)) {
          ScalarKey k{'u', *uid};
          auto it = scalars_.find(k);
          if (it != scalars_.end()) {
            out = it->second;
            return true;
          }
          out = objects_.size();
          scalars_.emplace(k, out);
          objects_.push_back(Obj{&v, {}, {}, uid});
          return true;
        }
        const void* id = v.isArray() ? static_cast<const void*>(v.array()) : static_cast<const void*>(v.dict());
        auto it = shared_.find(id);
        if (it != shared_.end()) {
          out = it->second;
          return true;
        }
        out = objects_.size();
        shared_.emplace(id, out);
        objects_.push_back(Obj{&v, {}, {}, std::nullopt});
        std::vector<uint64_t> refs;
        if (const Array* a = v.array()) {
          refs.reserve(a->size());
          for (const Value& item : *a) {
            uint64_t child;
            if (!index(item, depth + 1, child, error)) return false;
            refs.push_back(child);
          }
        } else {
          const Dict& d = *v.dict();
          refs.reserve(d.size() * 2);
          for (const auto& [k, item] : d) {
            if (!k.isString() && !k.isNumber()) {
              error = "dictionary key of kind " + k.typeName();
              return false;
            }
            refs.push_back(textObject(k.stringValue()));
          }
          for (const auto& [k, item] : d) {
            uint64_t child;
            if (!index(item, depth + 1, child, error)) return false;
            refs.push_back(child);
          }
        }
        objects_[out].refs = std::move(refs);
        return true;
      }
    }
    if (key) {
      auto it = scalars_.find(*key);
      if (it != scalars_.end()) {
        out = it->second;
        return true;
      }
      scalars_.emplace(*key, objects_.size());
    }
    out = objects_.size();
    objects_.push_back(Obj{&v, {}, {}, std::nullopt});
    return true;
  }

 private:
  static void write(const Obj& o, BinaryOut& out) {
    if (!o.value) return out.text(o.text);
    const Value& v = *o.value;
    if (o.uid) return out.uid(*o.uid);
    switch (v.kind()) {
      case Value::Kind::Bool: return out.boolean(v.boolValue());
      case Value::Kind::Integer: return out.integer(v.longLongValue());
      case Value::Kind::Real: return v.isFloat() ? out.real32(v.floatValue()) : out.real(v.doubleValue());
      case Value::Kind::Date: return out.date(v.date()->sinceReference2001());
      case Value::Kind::Data: return out.data(v.data()->data(), v.data()->size());
      case Value::Kind::Array:
      case Value::Kind::Dict:
        if (v.isArray()) return out.array(o.refs.data(), o.refs.size());
        return out.dict(o.refs.data(), o.refs.size() / 2);
      default: return;
    }
  }

  std::vector<Obj> objects_;
  std::unordered_map<std::string, uint64_t> texts_;
  std::unordered_map<ScalarKey, uint64_t, ScalarKeyHash> scalars_;
  std::unordered_map<const void*, uint64_t> shared_;
};

}  // namespace

bool writeBinary(const Value& value, std::vector<uint8_t>& out, std::string& error) {
  return BinaryWriter().run(value, out, error);
}

}  // namespace fnd::plist::detail
