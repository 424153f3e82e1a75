#include "Data/DataAdditions.h"

#include "crypto/Cipher.h"
#include "foundation/Plist.h"

namespace {

std::optional<fnd::Array> arrayFrom(std::span<const uint8_t> bytes) {
  auto parsed = fnd::plist::parse(bytes);
  if (!parsed || !parsed->isArray()) return std::nullopt;
  return *parsed->array();
}

}  // namespace

fnd::Secret cipherKeySetting() { return fnd::Settings::shared().secret("cipher_key"); }

std::optional<fnd::Array> convertEncryptedNSDataToNSArray(std::span<const uint8_t> data, std::string_view keyString) {
  if (auto decrypted = cry::AES128DecryptWithKey(data, keyString)) {
    if (auto rows = arrayFrom(*decrypted)) return rows;
  }
  return arrayFrom(data);
}

std::optional<fnd::Array> convertEncryptedNSDataToNSArray(std::span<const uint8_t> data) {
  return convertEncryptedNSDataToNSArray(data, cipherKeySetting().reveal());
}
