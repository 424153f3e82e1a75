#pragma once
// Message digests (MD5, SHA-256) and their hexadecimal text forms.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cry {

std::array<uint8_t, 16> md5(std::span<const uint8_t> data);
std::array<uint8_t, 32> sha256(std::span<const uint8_t> data);
std::array<uint8_t, 16> md5(std::string_view text);
std::array<uint8_t, 32> sha256(std::string_view text);

// Two hexadecimal digits per byte, in order.
std::string hexLower(std::span<const uint8_t> bytes);
std::string hexUpper(std::span<const uint8_t> bytes);

// Lower-case hex SHA-256 (64 digits) of every byte of a UTF-8 text, embedded zero bytes
// included: a checksum must never treat two different texts as one. Request checksums use it.
std::string sha256HexOfText(std::string_view utf8);

// The same digits for ASCII text; nullopt when the text holds any byte above 0x7F.
std::optional<std::string> sha256HexAscii(std::string_view text);

// Upper-case hex MD5 (32 digits) of the text's bytes.
std::string md5HexUpper(std::string_view text);

}  // namespace cry
