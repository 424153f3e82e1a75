// Reader of the older text property-list format: quoted and unquoted strings, <hex data>,
// ( arrays ) and { key = value; } dictionaries, // and /* */ comments, and the brace-less
// "key = value;" list of strings files. Errors name the line.

#include <cstring>
#include <vector>

#include "PlistInternal.h"
#include "foundation/Plist.h"
#include "foundation/Str.h"

namespace fnd::plist::detail {

namespace {

bool isUnquoted(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '/' ||
         c == ':' || c == '.' || c == '-';
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class OpenStepReader {
 public:
  OpenStepReader(std::string_view text, std::string* error) : t_(text), error_(error) {}

  std::optional<Value> run() {
    if (!skip()) return std::nullopt;
    if (i_ >= t_.size()) return fail("empty property list");
    size_t start = i_;
    // A strings file: "key" = value; ... without braces.
    if (t_[i_] != '{' && t_[i_] != '(' && t_[i_] != '<') {
      Value first;
      if (!string(first)) return std::nullopt;
      if (!skip()) return std::nullopt;
      if (i_ < t_.size() && (t_[i_] == '=' || t_[i_] == ';')) {
        i_ = start;
        Value dict;
        if (!dictBody(dict, 0, '\0')) return std::nullopt;
        return dict;
      }
      i_ = start;
    }
    Value out;
    if (!value(out, 0)) return std::nullopt;
    if (!skip()) return std::nullopt;
    if (i_ < t_.size()) return fail("unexpected text after the property list");
    return out;
  }

 private:
  std::nullopt_t fail(const std::string& reason) {
    if (!failed_) {
      size_t line = 1;
      for (size_t k = 0; k < i_ && k < t_.size(); ++k)
        if (t_[k] == '\n') ++line;
      setError(error_, "text plist, line " + std::to_string(line) + ": " + reason);
    }
    failed_ = true;
    return std::nullopt;
  }
  bool failB(const std::string& reason) {
    fail(reason);
    return false;
  }

  // Skips blanks and comments; false on an unterminated comment.
  bool skip() {
    while (i_ < t_.size()) {
      char c = t_[i_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++i_;
      } else if (c == '/' && i_ + 1 < t_.size() && t_[i_ + 1] == '/') {
        while (i_ < t_.size() && t_[i_] != '\n' && t_[i_] != '\r') ++i_;
      } else if (c == '/' && i_ + 1 < t_.size() && t_[i_ + 1] == '*') {
        size_t e = t_.find("*/", i_ + 2);
        if (e == std::string_view::npos) return failB("unterminated comment");
        i_ = e + 2;
      } else {
        break;
      }
    }
    return true;
  }

  bool value(Value& out, size_t depth) {
    if (depth > kMaxDepth) return failB("nesting too deep");
    if (!skip()) return false;
    if (i_ >= t_.size()) return failB("unexpected end of text");
    char c = t_[i_];
    if (c == '{') {
      ++i_;
      return dictBody(out, depth + 1, '}');
    }
    if (c == '(') {
      ++i_;
      return array(out, depth + 1);
    }
    if (c == '<') {
      ++i_;
      return data(out);
    }
    return string(out);
  }

  bool array(Value& out, size_t depth) {
    Array items;
    while (true) {
      if (!skip()) return false;
      if (i_ >= t_.size()) return failB("unterminated array");
      if (t_[i_] == ')') {
        ++i_;
        break;
      }
      Value item;
      if (!value(item, depth)) return false;
      items.push_back(std::move(item));
      if (!skip()) return false;
      if (i_ >= t_.size()) return failB("unterminated array");
      if (t_[i_] == ',') {
        ++i_;
      } else if (t_[i_] != ')') {
        return failB("expected ',' or ')' in array");
      }
    }
    out = Value(std::move(items));
    return true;
  }

  // Entries up to `close` ('\0' for the end of the text).
  bool dictBody(Value& out, size_t depth, char close) {
    Dict dict;
    while (true) {
      if (!skip()) return false;
      if (i_ >= t_.size()) {
        if (close) return failB("unterminated dictionary");
        break;
      }
      if (close && t_[i_] == close) {
        ++i_;
        break;
      }
      Value key;
      if (t_[i_] == '{' || t_[i_] == '(' || t_[i_] == '<') return failB("dictionary key must be a string");
      if (!string(key)) return false;
      if (!skip()) return false;
      if (i_ < t_.size() && t_[i_] == ';' && !close) {
        // Strings files allow "key"; for "key" = "key";
        ++i_;
        dict.set(key, key);
        continue;
      }
      if (i_ >= t_.size() || t_[i_] != '=') return failB("expected '=' after dictionary key");
      ++i_;
      Value v;
      if (!value(v, depth)) return false;
      dict.set(key, std::move(v));
      if (!skip()) return false;
      if (i_ < t_.size() && t_[i_] == ';') {
        ++i_;
      } else if (close && i_ < t_.size() && t_[i_] == close) {
        // A missing ';' before the closing brace is tolerated.
      } else {
        return failB("expected ';' after dictionary entry");
      }
    }
    out = Value(std::move(dict));
    return true;
  }

  bool data(Value& out) {
    Data bytes;
    int high = -1;
    while (true) {
      if (!skip()) return false;
      if (i_ >= t_.size()) return failB("unterminated data");
      char c = t_[i_++];
      if (c == '>') break;
      int d = hexDigit(c);
      if (d < 0) return failB("bad character in data");
      if (high < 0) {
        high = d;
      } else {
        bytes.push_back(static_cast<uint8_t>(high * 16 + d));
        high = -1;
      }
    }
    if (high >= 0) return failB("odd number of hex digits in data");
    out = Value(std::move(bytes));
    return true;
  }

  bool string(Value& out) {
    if (i_ >= t_.size()) return failB("expected a string");
    char c = t_[i_];
    if (c == '"' || c == '\'') return quoted(out, c);
    size_t start = i_;
    while (i_ < t_.size() && isUnquoted(t_[i_])) ++i_;
    if (i_ == start) return failB(std::string("unexpected character '") + c + "'");
    out = Value(std::string(t_.substr(start, i_ - start)));
    return true;
  }

  bool quoted(Value& out, char quote) {
    ++i_;
    std::string s;
    uint32_t pendingHigh = 0;  // a high surrogate waiting for its low half
    auto flushHigh = [&]() {
      if (pendingHigh) appendUtf8(s, 0xFFFD);
      pendingHigh = 0;
    };
    while (true) {
      if (i_ >= t_.size()) return failB("unterminated string");
      char c = t_[i_++];
      if (c == quote) break;
      if (c != '\\') {
        flushHigh();
        s += c;
        continue;
      }
      if (i_ >= t_.size()) return failB("unterminated string");
      char e = t_[i_++];
      uint32_t cp;
      switch (e) {
        case 'a': cp = 7; break;
        case 'b': cp = 8; break;
        case 'f': cp = 12; break;
        case 'n': cp = 10; break;
        case 'r': cp = 13; break;
        case 't': cp = 9; break;
        case 'v': cp = 11; break;
        case 'U':
        case 'u': {
          cp = 0;
          int n = 0;
          while (n < 4 && i_ < t_.size() && hexDigit(t_[i_]) >= 0) cp = cp * 16 + static_cast<uint32_t>(hexDigit(t_[i_++])), ++n;
          if (n == 0) return failB("\\U without hex digits");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            flushHigh();
            pendingHigh = cp;
            continue;
          }
          if (cp >= 0xDC00 && cp <= 0xDFFF) {
            if (pendingHigh) {
              cp = 0x10000 + ((pendingHigh - 0xD800) << 10) + (cp - 0xDC00);
              pendingHigh = 0;
            } else {
              cp = 0xFFFD;
            }
          }
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            cp = static_cast<uint32_t>(e - '0');
            for (int n = 1; n < 3 && i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '7'; ++n) cp = cp * 8 + static_cast<uint32_t>(t_[i_++] - '0');
            if (cp > 0xFF) return failB("octal escape out of range");
          } else {
            cp = static_cast<unsigned char>(e);  // \" \' \\ and any other character stand for themselves
            if (cp >= 0x80) {
              // The escaped character is a multi-byte UTF-8 sequence: keep it whole.
              flushHigh();
              s += e;
              continue;
            }
          }
      }
      flushHigh();
      appendUtf8(s, cp);
    }
    flushHigh();
    out = Value(std::move(s));
    return true;
  }

  std::string_view t_;
  std::string* error_;
  size_t i_ = 0;
  bool failed_ = false;
};

}  // namespace

std::optional<Value> readOpenStep(std::string_view text, std::string* error) {
  std::string converted;
  if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'))) {
    bool little = text[0] == '\xFF';
    size_t n = (text.size() - 2) / 2;
    std::vector<uint16_t> units(n);
    for (size_t k = 0; k < n; ++k) {
      auto a = static_cast<unsigned char>(text[2 + 2 * k]), b = static_cast<unsigned char>(text[3 + 2 * k]);
      units[k] = static_cast<uint16_t>(little ? (b << 8) | a : (a << 8) | b);
    }
    converted = utf16ToUtf8(units.data(), units.size());
    text = converted;
  } else if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text.remove_prefix(3);
  }
  if (!str::isValidUtf8(text)) {
    setError(error, "text plist: not UTF-8 text");
    return std::nullopt;
  }
  return OpenStepReader(text, error).run();
}

}  // namespace fnd::plist::detail
