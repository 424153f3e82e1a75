#pragma once
// The pure text rules of the game-server protocol: the time-stamped path of a signed request,
// its "X-CSUM" checksum, the encoding of values placed in a query, and the reading of the
// short text replies (user codes, counters, "SUCCESS"). No I/O here, so every rule is testable
// on its own and mirelctl can show a request by hand.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

// The header that carries a request's checksum.
inline constexpr const char* kChecksumHeader = "X-CSUM";

// "<pathAndQuery>&tstamp=<seconds>&platform=ios&app_ver=<version>".
std::string addTimestamp(std::string_view pathAndQuery, int64_t unixSeconds, std::string_view bundleVersion);

// Lower-case hexadecimal SHA-256 of the signed text followed directly by the shared secret.
// The text is the path and query exactly as sent, "/" at its head, without the origin.
std::string requestChecksum(std::string_view signedPathAndQuery, std::string_view secret);

// A value made safe to stand in a query: every byte outside A-Z a-z 0-9 - . _ ~ becomes "%XX".
// A missing value is the text "(null)", encoded the same way.
std::string queryComponent(std::string_view value);
std::string queryComponent(const std::optional<std::string>& value);
inline std::string queryComponent(const std::string& value) { return queryComponent(std::string_view(value)); }
inline std::string queryComponent(const char* value) { return queryComponent(std::string_view(value)); }

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool isUtf8(std::string_view bytes);

// The most letters a user code has: the player's record keeps no longer one.
inline constexpr size_t kMostUserCodeLetters = 64;

// The user code a registration reply carries: a non-empty text of capital letters A-Z only, at
// most kMostUserCodeLetters of them.
std::optional<std::string> userCodeFromReply(std::string_view reply);

// The integer at the head of a text: leading blanks and a sign allowed, 0 when there is none,
// clamped to the 32-bit range.
int32_t integerAtHead(std::string_view text);

// A counter reply: -1 when no reply was received; 0 when the text is not UTF-8 or (when
// errorMeansZero) contains "error"; otherwise the integer at its head.
int32_t countFromReply(const std::optional<std::string>& body, bool errorMeansZero);

// The friend list's "vip" value: "free" when the player never bought anything, "ip" when the
// last purchase lies more than 30 days back, else "vip".
std::string vipStatus(std::optional<double> lastPurchaseUnix, double nowUnix);

// The path of a URL or of a path and query, without the query: what log lines show.
std::string_view pathForLog(std::string_view urlOrPath);

}  // namespace tessaly
