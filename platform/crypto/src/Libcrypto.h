#pragma once
// libcrypto, started once before this module's first call into it.

namespace cry {

// Starts libcrypto without reading the system's OpenSSL configuration: the game uses only the
// built-in default provider's ciphers, digests and generator, so a configuration that names other
// providers cannot leave it unable to read a save, and the first decrypt of a start no longer reads
// the file and the modules it names. The game binary has libcrypto linked in; TLS goes through
// libcurl and the system's shared libcrypto, which reads its configuration as ever.
void startLibcrypto();

}  // namespace cry
