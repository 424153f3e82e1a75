#include "Libcrypto.h"

#include <openssl/crypto.h>

namespace cry {

void startLibcrypto() {
  // Thread-safe once; a failure shows in the call that needed libcrypto.
  static const bool started = OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
  (void)started;
}

}  // namespace cry
