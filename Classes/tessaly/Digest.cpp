#include "tessaly/Digest.h"

#include "crypto/Digest.h"

namespace tessaly {

std::string sha256Hex(std::string_view text) { return cry::sha256HexOfText(text); }

std::optional<std::string> sha256HexAscii(std::string_view text) { return cry::sha256HexAscii(text); }

std::string md5HexUpper(std::string_view text) { return cry::md5HexUpper(text); }

}  // namespace tessaly
