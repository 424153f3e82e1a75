#include "foundation/Str.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <regex>
#include <string>

#include "foundation/Value.h"

namespace fnd::str {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t skipBlanks(std::string_view t, size_t i = 0) {
  while (i < t.size() && isBlank(t[i])) ++i;
  return i;
}

}  // namespace

int64_t longLongValue(std::string_view text) {
  size_t i = skipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate negatively so the most negative value fits.
  int64_t acc = 0;
  bool overflow = false;
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  for (; i < text.size() && isDigit(text[i]); ++i) {
    int d = text[i] - '0';
    if (overflow) continue;
    if (acc < (kMin + d) / 10) {
      overflow = true;
      continue;
    }
    acc = acc * 10 - d;
  }
  if (overflow) return negative ? kMin : std::numeric_limits<int64_t>::max();
  if (negative) return acc;
  return acc == kMin ? std::numeric_limits<int64_t>::max() : -acc;
}

int32_t intValue(std::string_view text) {
  int64_t v = longLongValue(text);
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

double doubleValue(std::string_view text) {
  size_t i = skipBlanks(text);
  size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      end = j;
    }
  }
  std::string_view num = text.substr(start, end - start);
  bool negative = !num.empty() && num[0] == '-';
  if (!num.empty() && (num[0] == '+' || num[0] == '-')) num.remove_prefix(1);
  double out = 0;
  auto res = std::from_chars(num.data(), num.data() + num.size(), out);
  if (res.ec == std::errc::result_out_of_range) {
    // Too large or too small: strtod gives the platform's answer (inf or 0).
    std::string copy(num);
    out = std::strtod(copy.c_str(), nullptr);
  }
  return negative ? -out : out;
}

bool boolValue(std::string_view text) {
  size_t i = skipBlanks(text);
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i >= text.size()) return false;
  char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::string hex(std::span<const uint8_t> bytes, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

bool fromHex(std::string_view text, std::vector<uint8_t>& out) {
  if (text.size() % 2) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  out = std::move(bytes);
  return true;
}

// ---------------------------------------------------------------------------------------------
// UTF-8 / UTF-16

namespace {

// Decodes one UTF-8 sequence at i; returns its byte length (1 for a malformed byte) and sets
// the code point (U+FFFD for malformed input).
size_t decodeUtf8(std::string_view t, size_t i, uint32_t& cp) {
  auto b = static_cast<unsigned char>(t[i]);
  size_t len;
  uint32_t min;
  if (b < 0x80) {
    cp = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, cp = b & 0x07, min = 0x10000;
  } else {
    cp = 0xFFFD;
    return 1;
  }
  if (i + len > t.size()) {
    cp = 0xFFFD;
    return 1;
  }
  for (size_t k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(t[i + k]);
    if ((c & 0xC0) != 0x80) {
      cp = 0xFFFD;
      return 1;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    cp = 0xFFFD;
    return 1;
  }
  return len;
}

}  // namespace

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t utf16Length(std::string_view text) {
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    uint32_t cp;
    i += decodeUtf8(text, i, cp);
    units += cp >= 0x10000 ? 2 : 1;
  }
  return units;
}

std::string utf16Prefix(std::string_view text, size_t units) {
  size_t used = 0, i = 0;
  while (i < text.size()) {
    uint32_t cp;
    size_t len = decodeUtf8(text, i, cp);
    size_t need = cp >= 0x10000 ? 2 : 1;
    if (used + need > units) break;
    used += need;
    i += len;
  }
  return std::string(text.substr(0, i));
}

bool isValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    uint32_t cp;
    size_t len = decodeUtf8(bytes, i, cp);
    if (cp == 0xFFFD && !(len == 3 && bytes.substr(i, 3) == "\xEF\xBF\xBD")) return false;
    i += len;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Case, pieces, paths

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

bool hasPrefix(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool hasSuffix(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::vector<std::string> split(std::string_view text, std::string_view separator) {
  std::vector<std::string> out;
  if (separator.empty()) {
    out.emplace_back(text);
    return out;
  }
  size_t start = 0;
  while (true) {
    size_t pos = text.find(separator, start);
    if (pos == std::string_view::npos) {
      out.emplace_back(text.substr(start));
      return out;
    }
    out.emplace_back(text.substr(start, pos - start));
    start = pos + separator.size();
  }
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::string replace(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  size_t start = 0;
  while (true) {
    size_t pos = text.find(from, start);
    if (pos == std::string_view::npos) break;
    out += text.substr(start, pos - start);
    out += to;
    start = pos + from.size();
  }
  out += text.substr(start);
  return out;
}

std::string trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && isBlank(text[b])) ++b;
  while (e > b && isBlank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

bool regexSearch(std::string_view text, std::string_view pattern) {
  try {
    std::regex re{std::string(pattern)};
    return std::regex_search(text.begin(), text.end(), re);
  } catch (const std::exception&) {
    return false;
  }
}

std::string lastPathComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || path == "/") return std::string(path);
  return std::string(path.substr(slash + 1));
}

std::string pathExtension(std::string_view path) {
  std::string last = lastPathComponent(path);
  size_t dot = last.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  return last.substr(dot + 1);
}

std::string deletingPathExtension(std::string_view path) {
  std::string ext = pathExtension(path);
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (ext.empty()) return std::string(path);
  return std::string(path.substr(0, path.size() - ext.size() - 1));
}

// ---------------------------------------------------------------------------------------------
// format

namespace {

constexpr int kMaxWidth = 4096;

void pad(std::string& out, std::string_view body, int width, bool left) {
  // Width counts characters (UTF-16 units), as the platform pads %@.
  size_t len = utf16Length(body);
  size_t fill = width > 0 && static_cast<size_t>(width) > len ? static_cast<size_t>(width) - len : 0;
  if (!left) out.append(fill, ' ');
  out += body;
  if (left) out.append(fill, ' ');
}

}  // namespace

std::string format(std::string_view fmt, std::initializer_list<Value> args) {
  return format(fmt, std::span<const Value>(args.begin(), args.size()));
}

std::string format(std::string_view fmt, std::span<const Value> args) {
  std::string out;
  out.reserve(fmt.size() + 16);
  size_t nextArg = 0;
  auto take = [&](size_t index) -> const Value& { return index < args.size() ? args[index] : Value::null(); };
  size_t i = 0;
  while (i < fmt.size()) {
    char c = fmt[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    size_t specStart = i++;
    if (i < fmt.size() && fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // Optional position "n$".
    std::optional<size_t> position;
    {
      size_t j = i;
      size_t n = 0;
      while (j < fmt.size() && isDigit(fmt[j]) && n < 100000) n = n * 10 + static_cast<size_t>(fmt[j++] - '0');
      if (j > i && j < fmt.size() && fmt[j] == '$' && n > 0) {
        position = n - 1;
        i = j + 1;
      }
    }
    std::string flags;
    while (i < fmt.size() && std::string_view("-+ #0'").find(fmt[i]) != std::string_view::npos) {
      if (fmt[i] != '\'') flags += fmt[i];
      ++i;
    }
    int width = -1, precision = -1;
    auto readNumber = [&](int& target) {
      if (i < fmt.size() && fmt[i] == '*') {
        ++i;
        int w = std::clamp(take(nextArg++).intValue(), -kMaxWidth, kMaxWidth);
        if (w < 0) {
          if (&target != &width) {
            target = -1;  // a negative precision means none
            return;
          }
          flags += '-';
          w = -w;
        }
        target = w;
        return;
      }
      int n = 0;
      bool any = false;
      while (i < fmt.size() && isDigit(fmt[i])) {
        n = std::min(kMaxWidth, n * 10 + (fmt[i] - '0'));
        ++i;
        any = true;
      }
      if (any) target = n;
    };
    readNumber(width);
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      precision = 0;
      readNumber(precision);
    }
    width = std::min(width, kMaxWidth);
    precision = std::min(precision, kMaxWidth);
    std::string length;
    while (i < fmt.size() && std::string_view("hlqLzjt").find(fmt[i]) != std::string_view::npos) length += fmt[i++];
    if (i >= fmt.size()) {
      out += fmt.substr(specStart);  // a lone '%' at the end stays as written
      break;
    }
    char conv = fmt[i++];
    const Value& arg = take(position ? *position : nextArg);
    if (!position) ++nextArg;
    bool left = flags.find('-') != std::string::npos;
    bool wide = length == "l" || length == "ll" || length == "q" || length == "z" || length == "j" || length == "t";

    std::string spec = "%" + flags;
    if (width >= 0) spec += std::to_string(width);
    if (precision >= 0) spec += "." + std::to_string(precision);
    char buf[kMaxWidth + 512];
    switch (conv) {
      case '@':
      case 's':
      case 'S': {
        std::string text = arg.isNull() && conv == '@' ? "(null)" : arg.stringValue();
        if (precision >= 0) text = utf16Prefix(text, static_cast<size_t>(precision));
        pad(out, text, width, left);
        break;
      }
      case 'd':
      case 'i': {
        long long v;
        if (wide) v = arg.longLongValue();
        else if (length == "hh") v = static_cast<signed char>(arg.intValue());
        else if (length == "h") v = static_cast<short>(arg.intValue());
        else v = arg.intValue();
        std::snprintf(buf, sizeof buf, (spec + "lld").c_str(), v);
        out += buf;
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        unsigned long long v;
        if (wide) v = static_cast<unsigned long long>(arg.longLongValue());
        else if (length == "hh") v = static_cast<unsigned char>(arg.longLongValue());
        else if (length == "h") v = static_cast<unsigned short>(arg.longLongValue());
        else v = static_cast<uint32_t>(arg.longLongValue());
        std::snprintf(buf, sizeof buf, (spec + "ll" + conv).c_str(), v);
        out += buf;
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        std::snprintf(buf, sizeof buf, (spec + conv).c_str(), arg.doubleValue());
        out += buf;
        break;
      }
      case 'c':
      case 'C': {
        std::string ch;
        auto cp = static_cast<uint32_t>(arg.isString() ? (arg.string()->empty() ? 0 : static_cast<unsigned char>((*arg.string())[0]))
                                                       : arg.longLongValue());
        if (conv == 'c') cp &= 0xFF;
        if (cp) appendUtf8(ch, cp);
        pad(out, ch, width, left);
        break;
      }
      case 'p': {
        std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(arg.longLongValue()));
        out += buf;
        break;
      }
      default:
        // Unknown conversion: keep the text as written so a mistake shows.
        out += fmt.substr(specStart, i - specStart);
        break;
    }
  }
  return out;
}

}  // namespace fnd::str
