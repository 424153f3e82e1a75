// Keeps the crypto library non-empty while its pieces are being written.
namespace crypto {
const char* moduleName() { return "crypto"; }
}  // namespace crypto
