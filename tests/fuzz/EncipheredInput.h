#pragma once
// For the fuzzers of enciphered readers: the input after its first byte, enciphered with the fuzz
// key when that byte is odd, so that the reader behind the cipher sees the bytes as they are, and
// handed on raw otherwise, so that the decryption itself is fuzzed. The input is not empty.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzSupport.h"
#include "crypto/Cipher.h"

namespace fuzzsupport {

inline std::vector<uint8_t> encipheredWhenOdd(const uint8_t* data, size_t size) {
  std::span<const uint8_t> rest(data + 1, size - 1);
  if (data[0] & 1)
    if (auto sealed = cry::AES128EncryptWithKey(rest, kCipherKey)) return *sealed;
  return std::vector<uint8_t>(rest.begin(), rest.end());
}

}  // namespace fuzzsupport
