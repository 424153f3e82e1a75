#include "Libcrypto.h"

#include <link.h>
#include <openssl/crypto.h>

#include <cstdint>
#include <cstring>

namespace cry {
namespace {

// Whether the program has libcrypto of its own, linked in and serving this module alone: no shared
// libcrypto (which libssl would share in the same process) is loaded. Were one loaded for TLS before
// this module's first call, the answer is no: the cautious one.
bool libcryptoLinkedIn() {
  const int shared = dl_iterate_phdr(
      [](dl_phdr_info* object, size_t, void*) {
        return object->dlpi_name && std::strstr(object->dlpi_name, "libcrypto.so") ? 1 : 0;
      },
      nullptr);
  return shared == 0;
}

}  // namespace

void startLibcrypto() {
  // Thread-safe once; a failure shows in the call that needed libcrypto.
  static const bool started = [] {
    uint64_t options = OPENSSL_INIT_NO_LOAD_CONFIG;
    // A copy of its own is reached only through this module, which names ciphers and digests as the
    // providers do: the legacy name tables (which certificate checks read) are left unfilled.
    if (libcryptoLinkedIn()) options |= OPENSSL_INIT_NO_ADD_ALL_CIPHERS | OPENSSL_INIT_NO_ADD_ALL_DIGESTS;
    return OPENSSL_init_crypto(options, nullptr) == 1;
  }();
  (void)started;
}

}  // namespace cry
