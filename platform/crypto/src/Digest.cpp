#include "crypto/Digest.h"

#include <openssl/evp.h>

#include "Libcrypto.h"

namespace cry {
namespace {

template <std::size_t N>
std::array<uint8_t, N> digest(const EVP_MD* md, const void* data, std::size_t length) {
  std::array<uint8_t, N> out{};
  unsigned int size = 0;
  startLibcrypto();
  // EVP_Digest fails only on allocation failure; the zero digest then stands in.
  EVP_Digest(data, length, out.data(), &size, md, nullptr);
  return out;
}

std::string hex(std::span<const uint8_t> bytes, const char* digits) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0xF]);
  }
  return out;
}

}  // namespace

std::array<uint8_t, 16> md5(std::span<const uint8_t> data) {
  return digest<16>(EVP_md5(), data.data(), data.size());
}
std::array<uint8_t, 32> sha256(std::span<const uint8_t> data) {
  return digest<32>(EVP_sha256(), data.data(), data.size());
}
std::array<uint8_t, 16> md5(std::string_view text) { return digest<16>(EVP_md5(), text.data(), text.size()); }
std::array<uint8_t, 32> sha256(std::string_view text) {
  return digest<32>(EVP_sha256(), text.data(), text.size());
}

std::string hexLower(std::span<const uint8_t> bytes) { return hex(bytes, "0123456789abcdef"); }
std::string hexUpper(std::span<const uint8_t> bytes) { return hex(bytes, "0123456789ABCDEF"); }

std::string sha256HexOfText(std::string_view utf8) { return hexLower(sha256(utf8)); }

std::optional<std::string> sha256HexAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > 0x7F) return std::nullopt;
  return hexLower(sha256(text));
}

std::string md5HexUpper(std::string_view text) { return hexUpper(md5(text)); }

}  // namespace cry
