// Keeps the crypto library non-empty while its pieces are being written.
namespace cry {
const char* moduleName() { return "crypto"; }
}  // namespace cry
