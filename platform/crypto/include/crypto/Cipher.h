#pragma once
// Byte-buffer ciphers of the game: AES in CBC mode with PKCS#7 padding and an all-zero
// initialisation vector. The save file uses AES-256, the downloaded tables and the
// notification schedule AES-128; each has its own rule for turning the key string into a key.
//
// Every operation returns a new buffer, or nullopt on any cipher error. A failed decryption
// (wrong key, truncated or damaged input, bad padding) is always nullopt, never partial data.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace cry {

using Bytes = std::vector<uint8_t>;

// AES-CBC, PKCS#7, zero IV. The key length picks the variant: 16 bytes AES-128, 32 bytes AES-256
// (any other length fails).
std::optional<Bytes> aesCbcEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> data);
std::optional<Bytes> aesCbcDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> data);

// The AES-256 key of a key string: its UTF-8 bytes in a 32-byte key, the rest zero
// (a longer string is cut to 32 bytes).
std::array<uint8_t, 32> aes256KeyZeroPadded(std::string_view keyString);
// The AES-128 key of a key string: the MD5 digest of its UTF-8 bytes.
std::array<uint8_t, 16> aes128KeyFromString(std::string_view keyString);

// The byte-buffer operations with a key string, as the save file and the table store call them.
std::optional<Bytes> AES128EncryptWithKey(std::span<const uint8_t> data, std::string_view keyString);
std::optional<Bytes> AES128DecryptWithKey(std::span<const uint8_t> data, std::string_view keyString);
std::optional<Bytes> AES256EncryptWithKey(std::span<const uint8_t> data, std::string_view keyString);
std::optional<Bytes> AES256DecryptWithKey(std::span<const uint8_t> data, std::string_view keyString);

}  // namespace cry
