// The quick reader of plain XML property lists: the prolog, one <plist> root, and dict, array,
// key, string, integer, true and false elements holding plain ASCII text, which is what the
// game's sprite frame lists and tables are. It reads them in one pass straight into values, with
// the values the full reader gives; a list with anything else (an entity or a comment, a real,
// a date or data, an empty element's short form, a repeated key, ...) is left to the full reader.

#include <cstdint>

#include "PlistInternal.h"
#include "foundation/Plist.h"

namespace fnd::plist::detail {
namespace {

class PlainReader {
 public:
  explicit PlainReader(std::string_view text) : t_(text) {}

  std::optional<Value> document() {
    blanks();
    if (take("<?xml")) {
      if (!skipPast("?>")) return std::nullopt;
      blanks();
    }
    if (take("<!DOCTYPE")) {
      const size_t end = t_.find('>', i_);
      if (end == std::string_view::npos || t_.substr(i_, end - i_).find('[') != std::string_view::npos) return std::nullopt;
      i_ = end + 1;
      blanks();
    }
    if (!take("<plist") || i_ >= t_.size() || (t_[i_] != ' ' && t_[i_] != '>')) return std::nullopt;
    const size_t end = t_.find('>', i_);
    if (end == std::string_view::npos || t_[end - 1] == '/') return std::nullopt;
    i_ = end + 1;
    blanks();
    Value root;
    if (!value(1, root)) return std::nullopt;
    blanks();
    if (!take("</plist>")) return std::nullopt;
    blanks();
    if (i_ != t_.size()) return std::nullopt;
    return root;
  }

 private:
  void blanks() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
  }
  bool take(std::string_view s) {
    if (t_.compare(i_, s.size(), s) != 0) return false;
    i_ += s.size();
    return true;
  }
  bool skipPast(std::string_view s) {
    const size_t at = t_.find(s, i_);
    if (at == std::string_view::npos) return false;
    i_ = at + s.size();
    return true;
  }
  // The text up to the next tag, when it is plain: printable ASCII, tabs and line feeds.
  bool text(std::string_view& out) {
    const size_t start = i_;
    for (; i_ < t_.size() && t_[i_] != '<'; ++i_) {
      const auto c = static_cast<unsigned char>(t_[i_]);
      if (c == '&' || c >= 0x7f || (c < 0x20 && c != '\t' && c != '\n')) return false;
    }
    out = t_.substr(start, i_ - start);
    return i_ < t_.size();
  }
  bool textIn(std::string_view close, std::string_view& out) { return text(out) && take(close); }

  // An integer as the full reader holds it: 32 bits when it fits, else 64. Only plain decimal
  // forms are read here (no sign but a minus, no leading zero, at most 18 digits).
  static bool integer(std::string_view s, Value& out) {
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    if (s.empty() || s.size() > 18 || (s[0] == '0' && (s.size() > 1 || negative))) return false;
    int64_t v = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    if (negative) v = -v;
    out = v >= INT32_MIN && v <= INT32_MAX ? Value::int32(static_cast<int32_t>(v)) : Value::int64(v);
    return true;
  }

  bool value(size_t depth, Value& out) {
    if (depth > kMaxDepth) return false;
    std::string_view s;
    if (take("<string>")) {
      if (!textIn("</string>", s)) return false;
      out = Value(s);
      return true;
    }
    if (take("<dict>")) {
      Dict dict;
      for (;;) {
        blanks();
        if (take("</dict>")) break;
        if (!take("<key>") || !textIn("</key>", s)) return false;
        Value key(s);
        if (dict.contains(key)) return false;
        blanks();
        Value item;
        if (!value(depth + 1, item)) return false;
        dict.set(key, std::move(item));
      }
      out = Value(std::move(dict));
      return true;
    }
    if (take("<array>")) {
      Array items;
      for (;;) {
        blanks();
        if (take("</array>")) break;
        Value item;
        if (!value(depth + 1, item)) return false;
        items.push_back(std::move(item));
      }
      out = Value(std::move(items));
      return true;
    }
    if (take("<integer>")) return textIn("</integer>", s) && integer(s, out);
    if (take("<true/>")) {
      out = Value(true);
      return true;
    }
    if (take("<false/>")) {
      out = Value(false);
      return true;
    }
    return false;
  }

  std::string_view t_;
  size_t i_ = 0;
};

}  // namespace

std::optional<Value> readPlainXml(std::string_view text) { return PlainReader(text).document(); }

}  // namespace fnd::plist::detail
