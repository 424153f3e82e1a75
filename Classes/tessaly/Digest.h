#pragma once
// The digests the game-server protocol uses, in the text forms it sends.

#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

// Lower-case hexadecimal SHA-256 of the text's UTF-8 bytes up to the first zero byte.
std::string sha256Hex(std::string_view text);

// The same digits for an ASCII text; nothing for a text with a byte above 0x7F.
std::optional<std::string> sha256HexAscii(std::string_view text);

// Upper-case hexadecimal MD5 of the text's bytes.
std::string md5HexUpper(std::string_view text);

}  // namespace tessaly
