// Downloaded tables and save files reach the decryptors as they come: any bytes must give a clean
// failure or data, and whatever is encrypted must decrypt to itself.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>

#include "crypto/Cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> in(data, size);
  const char* key = "Mirel0123456789abcdefGHI";
  (void)cry::AES128DecryptWithKey(in, key);
  (void)cry::AES256DecryptWithKey(in, key);
  auto sealed = cry::AES256EncryptWithKey(in, key);
  if (!sealed) std::abort();
  auto back = cry::AES256DecryptWithKey(*sealed, key);
  if (!back || back->size() != size || !std::equal(back->begin(), back->end(), in.begin())) std::abort();
  return 0;
}
