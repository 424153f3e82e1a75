#include "tessaly/RequestSigning.h"

#include <climits>

#include "foundation/PercentEscape.h"
#include "tessaly/Digest.h"

namespace tessaly {

std::string addTimestamp(std::string_view pathAndQuery, int64_t unixSeconds, std::string_view bundleVersion) {
  std::string out(pathAndQuery);
  out += "&tstamp=";
  out += std::to_string(unixSeconds);
  out += "&platform=ios&app_ver=";
  out += bundleVersion;
  return out;
}

std::string requestChecksum(std::string_view signedPathAndQuery, std::string_view secret) {
  std::string text(signedPathAndQuery);
  text += secret;
  return sha256Hex(text);
}

std::string queryComponent(std::string_view value) {
  return fnd::str::percentEscape(value, fnd::str::Escape::Unreserved);
}

std::string queryComponent(const std::optional<std::string>& value) {
  return queryComponent(value ? std::string_view(*value) : std::string_view("(null)"));
}

bool isUtf8(std::string_view bytes) {
  size_t i = 0, n = bytes.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(bytes[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

std::optional<std::string> userCodeFromReply(std::string_view reply) {
  if (reply.empty() || reply.size() > kMostUserCodeLetters) return std::nullopt;
  for (char c : reply)
    if (c < 'A' || c > 'Z') return std::nullopt;
  return std::string(reply);
}

int32_t integerAtHead(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int64_t value = 0;
  bool clamped = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    if (!clamped) {
      value = value * 10 + (text[i] - '0');
      if (value > int64_t(INT32_MAX) + 1) clamped = true;
    }
    ++i;
  }
  if (negative) value = -value;
  if (clamped || value > INT32_MAX) return negative ? INT32_MIN : INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t countFromReply(const std::optional<std::string>& body, bool errorMeansZero) {
  if (!body) return -1;
  if (!isUtf8(*body)) return 0;
  if (errorMeansZero && body->find("error") != std::string::npos) return 0;
  return integerAtHead(*body);
}

std::string vipStatus(std::optional<double> lastPurchaseUnix, double nowUnix) {
  if (!lastPurchaseUnix) return "free";
  return nowUnix - *lastPurchaseUnix > 2592000.0 ? "ip" : "vip";
}

std::string_view pathForLog(std::string_view urlOrPath) {
  auto q = urlOrPath.find('?');
  return q == std::string_view::npos ? urlOrPath : urlOrPath.substr(0, q);
}

}  // namespace tessaly
