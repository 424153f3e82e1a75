// Keeps the engine library non-empty while its pieces are being written.
namespace eng {
const char* moduleName() { return "engine"; }
}  // namespace eng
