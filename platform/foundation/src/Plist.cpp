// Property-list entry points: format detection, the XML reader (after a nesting check of our
// own, the quick reader for plain lists, else libplist) and the writers (libplist from a Value
// tree).

#include "foundation/Plist.h"

#include <plist/plist.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "PlistInternal.h"
#include "foundation/Log.h"

namespace fnd::plist {

namespace {

struct PlistFree {
  void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using Node = std::unique_ptr<void, PlistFree>;

constexpr const char* kUidKey = "CF$UID";

// Deepest element nesting of XML text, skipping comments, processing instructions, CDATA and
// declarations; stops counting once past `limit`.
size_t xmlDepth(std::string_view t, size_t limit) {
  size_t depth = 0, deepest = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '<') continue;
    if (t.compare(i, 4, "<!--") == 0) {
      size_t e = t.find("-->", i + 4);
      if (e == std::string_view::npos) return deepest;
      i = e + 2;
    } else if (t.compare(i, 9, "<![CDATA[") == 0) {
      size_t e = t.find("]]>", i + 9);
      if (e == std::string_view::npos) return deepest;
      i = e + 2;
    } else if (i + 1 < t.size() && (t[i + 1] == '?' || t[i + 1] == '!')) {
      size_t e = t.find('>', i);
      if (e == std::string_view::npos) return deepest;
      i = e;
    } else if (i + 1 < t.size() && t[i + 1] == '/') {
      if (depth) --depth;
    } else {
      size_t e = t.find('>', i);
      if (e == std::string_view::npos) return deepest;
      if (t[e - 1] != '/') {
        ++depth;
        if (depth > deepest) deepest = depth;
        if (deepest > limit) return deepest;
      }
      i = e;
    }
  }
  return deepest;
}

// The reader holds an integer of the text form as 64 bits whichever its sign: -1 and 2^64 - 1 read
// alike. Only its binary form tells them apart (a 16-byte integer for the unsigned one).
bool isUnsignedAboveSignedRange(plist_t node) {
  char* bin = nullptr;
  uint32_t length = 0;
  plist_to_bin(node, &bin, &length);
  const bool wide = bin && length > 8 && static_cast<uint8_t>(bin[8]) == 0x14;
  free(bin);
  return wide;
}

bool fromNode(plist_t node, size_t depth, Value& out, std::string* error) {
  if (depth > kMaxDepth) {
    detail::setError(error, "XML plist: nesting too deep");
    return false;
  }
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      out = Value(b != 0);
      return true;
    }
    case PLIST_UINT: {
      uint64_t v = 0;
      plist_get_uint_val(node, &v);
      if (v > static_cast<uint64_t>(INT64_MAX) && isUnsignedAboveSignedRange(node)) {
        out = Value(static_cast<double>(v));  // the (rounded) real number it is, never a negative
        return true;
      }
      auto i = static_cast<int64_t>(v);
      out = i >= INT32_MIN && i <= INT32_MAX ? Value::int32(static_cast<int32_t>(i)) : Value::int64(i);
      return true;
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      out = Value(d);
      return true;
    }
    case PLIST_STRING: {
      // The length form keeps texts with an embedded NUL whole.
      uint64_t len = 0;
      const char* p = plist_get_string_ptr(node, &len);
      out = Value(std::string(p ? p : "", p ? len : 0));
      return true;
    }
    case PLIST_KEY: {
      char* s = nullptr;
      plist_get_key_val(node, &s);
      out = Value(std::string(s ? s : ""));
      free(s);
      return true;
    }
    case PLIST_DATA: {
      uint64_t len = 0;
      const char* d = plist_get_data_ptr(node, &len);
      auto* p = reinterpret_cast<const uint8_t*>(d);
      out = Value(d ? Data(p, p + len) : Data());
      return true;
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      out = Value(Date::fromReference2001(sec + usec / 1e6));
      return true;
    }
    case PLIST_UID: {
      uint64_t v = 0;
      plist_get_uid_val(node, &v);
      out = makeUid(v);
      return true;
    }
    case PLIST_ARRAY: {
      uint32_t n = plist_array_get_size(node);
      Array items;
      items.reserve(n);
      for (uint32_t i = 0; i < n; ++i) {
        Value item;
        if (!fromNode(plist_array_get_item(node, i), depth + 1, item, error)) return false;
        items.push_back(std::move(item));
      }
      out = Value(std::move(items));
      return true;
    }
    case PLIST_DICT: {
      Dict dict;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      while (true) {
        char* key = nullptr;
        plist_t val = nullptr;
        plist_dict_next_item(node, it, &key, &val);
        if (!val) {
          free(key);
          break;
        }
        Value v;
        bool ok = fromNode(val, depth + 1, v, error);
        if (ok) dict.set(Value(std::string(key ? key : "")), std::move(v));
        free(key);
        if (!ok) {
          free(it);
          return false;
        }
      }
      free(it);
      out = Value(std::move(dict));
      return true;
    }
    default:
      detail::setError(error, "XML plist: unsupported element");
      return false;
  }
}

plist_t toNode(const Value& v, size_t depth, std::string& error) {
  if (depth > kMaxDepth) {
    error = "nesting too deep";
    return nullptr;
  }
  switch (v.kind()) {
    case Value::Kind::Bool: return plist_new_bool(v.boolValue());
    case Value::Kind::Integer: return plist_new_uint(static_cast<uint64_t>(v.longLongValue()));
    case Value::Kind::Real: return plist_new_real(v.doubleValue());
    case Value::Kind::String: return plist_new_string(v.string()->c_str());
    case Value::Kind::Data: {
      const Data& d = *v.data();
      return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
    }
    case Value::Kind::Date: {
      double s = v.date()->sinceReference2001();
      double whole = std::floor(s);
      if (!(whole >= INT32_MIN && whole <= INT32_MAX)) {
        error = "date out of the writable range";
        return nullptr;
      }
      auto usec = static_cast<int32_t>(std::lround((s - whole) * 1e6));
      if (usec >= 1000000) usec = 999999;
      return plist_new_date(static_cast<int32_t>(whole), usec);
    }
    case Value::Kind::Point: return plist_new_string(v.stringValue().c_str());
    case Value::Kind::Array: {
      plist_t a = plist_new_array();
      for (const Value& item : *v.array()) {
        plist_t n = toNode(item, depth + 1, error);
        if (!n) {
          plist_free(a);
          return nullptr;
        }
        plist_array_append_item(a, n);
      }
      return a;
    }
    case Value::Kind::Dict: {
      if (auto uid = uidOf(v)) return plist_new_uid(*uid);
      plist_t d = plist_new_dict();
      for (const auto& [k, item] : *v.dict()) {
        if (!k.isString() && !k.isNumber()) {
          plist_free(d);
          error = "dictionary key of kind " + k.typeName();
          return nullptr;
        }
        plist_t n = toNode(item, depth + 1, error);
        if (!n) {
          plist_free(d);
          return nullptr;
        }
        plist_dict_set_item(d, k.stringValue().c_str(), n);
      }
      return d;
    }
    case Value::Kind::Null: error = "null has no property-list form"; return nullptr;
    case Value::Kind::Object: error = "object " + v.typeName() + " has no property-list form"; return nullptr;
  }
  return nullptr;
}

std::vector<uint8_t> write(const Value& value, bool binary) {
  std::string error;
  Node root(toNode(value, 0, error));
  if (!root) {
    logError("plist", "cannot write property list: ", error);
    return {};
  }
  char* out = nullptr;
  uint32_t len = 0;
  if (binary) plist_to_bin(static_cast<plist_t>(root.get()), &out, &len);
  else plist_to_xml(static_cast<plist_t>(root.get()), &out, &len);
  if (!out) {
    logError("plist", "cannot write property list");
    return {};
  }
  std::vector<uint8_t> bytes(out, out + len);
  if (binary) plist_to_bin_free(out);
  else plist_to_xml_free(out);
  return bytes;
}

// Where the first non-blank character is, after a UTF-8 byte-order mark.
size_t firstContent(std::string_view t) {
  size_t i = t.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) ++i;
  return i;
}

bool looksLikeXml(std::string_view t) {
  size_t i = firstContent(t);
  if (i + 1 >= t.size() || t[i] != '<') return false;
  char c = t[i + 1];
  return c == '?' || c == '!' || t.compare(i, 6, "<plist") == 0;
}

}  // namespace

namespace detail {

std::optional<Value> readXml(std::string_view text, std::string* error) {
  if (text.size() > UINT32_MAX) {
    setError(error, "XML plist: too large");
    return std::nullopt;
  }
  // The quick reader bounds its own nesting.
  if (auto plain = readPlainXml(text)) return plain;
  if (xmlDepth(text, kMaxDepth + 2) > kMaxDepth + 2) {
    setError(error, "XML plist: nesting too deep");
    return std::nullopt;
  }
  return readXmlFully(text, error);
}

std::optional<Value> readXmlFully(std::string_view text, std::string* error) {
  if (text.size() > UINT32_MAX) {
    setError(error, "XML plist: too large");
    return std::nullopt;
  }
  plist_t raw = nullptr;
  plist_from_xml(text.data(), static_cast<uint32_t>(text.size()), &raw);
  Node root(raw);
  if (!root) {
    setError(error, "XML plist: malformed");
    return std::nullopt;
  }
  Value out;
  if (!fromNode(raw, 0, out, error)) return std::nullopt;
  return out;
}

}  // namespace detail

std::optional<uint64_t> uidOf(const Value& value) {
  const Dict* d = value.dict();
  if (!d || d->size() != 1) return std::nullopt;
  const Value& n = d->begin()->first;
  const Value& v = d->begin()->second;
  if (!n.isString() || *n.string() != kUidKey || !v.isInteger() || v.longLongValue() < 0) return std::nullopt;
  return static_cast<uint64_t>(v.longLongValue());
}

Value makeUid(uint64_t uid) {
  Dict d;
  d.set(kUidKey, Value::int64(static_cast<int64_t>(uid)));
  return Value(std::move(d));
}

std::optional<Value> parse(std::span<const uint8_t> bytes, Format* detected, std::string* error) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), "bplist", 6) == 0) {
    if (detected) *detected = Format::Binary;
    return detail::readBinary(bytes, error);
  }
  if (looksLikeXml(text)) {
    if (detected) *detected = Format::XML;
    return detail::readXml(text, error);
  }
  if (detected) *detected = Format::OpenStep;
  return detail::readOpenStep(text, error);
}

std::optional<Value> parse(std::string_view bytes, Format* detected, std::string* error) {
  return parse(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), detected, error);
}

std::optional<Value> parseText(std::string_view text, std::string* error) {
  if (text.size() >= 6 && text.compare(0, 6, "bplist") == 0) {
    detail::setError(error, "binary property list where text was expected");
    return std::nullopt;
  }
  if (looksLikeXml(text)) return detail::readXml(text, error);
  return detail::readOpenStep(text, error);
}

std::optional<Value> parseOpenStep(std::string_view text, std::string* error) { return detail::readOpenStep(text, error); }

std::vector<uint8_t> writeXML(const Value& value) { return write(value, false); }
std::vector<uint8_t> writeBinary(const Value& value) {
  std::vector<uint8_t> out;
  std::string error;
  if (!detail::writeBinary(value, out, error)) {
    logError("plist", "cannot write property list: ", error);
    return {};
  }
  return out;
}

}  // namespace fnd::plist
