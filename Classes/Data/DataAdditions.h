#pragma once
// Byte-buffer helpers of the data tables: the AES-128 enciphered property-list arrays of the
// downloaded and packaged tables.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "foundation/Settings.h"
#include "foundation/Value.h"

// The cipher key string of the save file, the data tables and the notification schedule: the
// setting "cipher_key".
fnd::Secret cipherKeySetting();

// The array of an enciphered table: decrypted with AES-128 and the cipher key string, then read
// as a property list. Tables that are stored plain are read as they are: when decryption fails,
// and also when the decrypted bytes are no property list (plain bytes can decrypt "successfully"
// into garbage). Nothing when neither holds an array.
std::optional<fnd::Array> convertEncryptedNSDataToNSArray(std::span<const uint8_t> data, std::string_view keyString);
// The same with the game's cipher key setting.
std::optional<fnd::Array> convertEncryptedNSDataToNSArray(std::span<const uint8_t> data);
