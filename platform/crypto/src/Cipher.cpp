#include "crypto/Cipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "Libcrypto.h"
#include "crypto/Digest.h"

namespace cry {
namespace {

constexpr int kBlock = 16;

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

const EVP_CIPHER* cipherForKey(std::size_t keyLength) {
  if (keyLength == 16) return EVP_aes_128_cbc();
  if (keyLength == 32) return EVP_aes_256_cbc();
  return nullptr;
}

std::optional<Bytes> run(bool encrypt, std::span<const uint8_t> key, std::span<const uint8_t> data) {
  startLibcrypto();
  const EVP_CIPHER* cipher = cipherForKey(key.size());
  if (!cipher) return std::nullopt;
  // A ciphertext is a whole number of blocks, at least one (the padding block).
  if (!encrypt && (data.empty() || data.size() % kBlock != 0)) return std::nullopt;
  if (data.size() > static_cast<std::size_t>(INT32_MAX) - kBlock) return std::nullopt;

  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  const uint8_t iv[kBlock] = {};
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv, encrypt ? 1 : 0) != 1)
    return std::nullopt;
  EVP_CIPHER_CTX_set_padding(ctx.get(), 1);

  Bytes out(data.size() + kBlock);
  int written = 0;
  if (!data.empty() &&
      EVP_CipherUpdate(ctx.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) != 1)
    return std::nullopt;
  int last = 0;
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) return std::nullopt;
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}

}  // namespace

std::optional<Bytes> aesCbcEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> data) {
  return run(true, key, data);
}

std::optional<Bytes> aesCbcDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> data) {
  return run(false, key, data);
}

std::array<uint8_t, 32> aes256KeyZeroPadded(std::string_view keyString) {
  std::array<uint8_t, 32> key{};
  std::copy_n(keyString.begin(), std::min(keyString.size(), key.size()), key.begin());
  return key;
}

std::array<uint8_t, 16> aes128KeyFromString(std::string_view keyString) { return md5(keyString); }

std::optional<Bytes> AES128EncryptWithKey(std::span<const uint8_t> data, std::string_view keyString) {
  return aesCbcEncrypt(aes128KeyFromString(keyString), data);
}

std::optional<Bytes> AES128DecryptWithKey(std::span<const uint8_t> data, std::string_view keyString) {
  return aesCbcDecrypt(aes128KeyFromString(keyString), data);
}

std::optional<Bytes> AES256EncryptWithKey(std::span<const uint8_t> data, std::string_view keyString) {
  return aesCbcEncrypt(aes256KeyZeroPadded(keyString), data);
}

std::optional<Bytes> AES256DecryptWithKey(std::span<const uint8_t> data, std::string_view keyString) {
  return aesCbcDecrypt(aes256KeyZeroPadded(keyString), data);
}

}  // namespace cry
