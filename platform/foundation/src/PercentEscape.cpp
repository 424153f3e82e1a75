#include "foundation/PercentEscape.h"

namespace fnd::str {
namespace {

bool isAlnum(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool isUnreserved(unsigned char c) { return isAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// Characters a URL may hold as they are: the unreserved and reserved sets of RFC 2396 and '#'.
bool isUrlLegal(unsigned char c) {
  if (isUnreserved(c)) return true;
  switch (c) {
    case '!': case '*': case '\'': case '(': case ')':
    case ';': case '/': case '?': case ':': case '@': case '&': case '=': case '+': case '$': case ',':
    case '#':
      return true;
    default:
      return false;
  }
}

bool isExtraReserved(unsigned char c) {
  switch (c) {
    case ';': case ',': case '/': case '?': case ':': case '@': case '&': case '=': case '+': case '$':
    case '#': case '!': case ' ':
      return true;
    default:
      return false;
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percentEscape(std::string_view text, Escape flavour) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    bool keep = false;
    switch (flavour) {
      case Escape::UrlWhole: keep = isUrlLegal(c); break;
      case Escape::Unreserved: keep = isUnreserved(c); break;
      case Escape::UrlPlusReserved: keep = isUrlLegal(c) && !isExtraReserved(c); break;
    }
    if (keep) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string percentUnescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace fnd::str
