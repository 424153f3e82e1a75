#include "crypto/Uuid.h"

#include <openssl/rand.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "Libcrypto.h"
#include "crypto/Digest.h"
#include "crypto/Random.h"
#include "foundation/Log.h"

namespace cry {

bool systemEntropy(void* buffer, std::size_t length) {
  auto* p = static_cast<uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = getrandom(p + done, length - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (done == length) return true;
  // No getrandom (very old kernel or a sandbox): OpenSSL's own seeded generator.
  startLibcrypto();
  return RAND_bytes(p, static_cast<int>(length)) == 1;
}

std::string uuidStringFromBytes(std::array<uint8_t, 16> b) {
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  std::string h = hexUpper(b);
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
         h.substr(20, 12);
}

namespace {
std::atomic<bool> fromRandom{false};
}  // namespace

void drawUuidsFromRandom(bool on) { fromRandom = on; }

std::string newUuidString() {
  std::array<uint8_t, 16> bytes{};
  if (fromRandom) {
    for (size_t i = 0; i < bytes.size(); i += 4) {
      const uint32_t draw = Random::shared().arc4random();
      for (size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<uint8_t>(draw >> (8 * k));
    }
    return uuidStringFromBytes(bytes);
  }
  if (!systemEntropy(bytes.data(), bytes.size()))
    fnd::logError("crypto", "no entropy source for a new UUID");
  return uuidStringFromBytes(bytes);
}

}  // namespace cry
