// Keeps the engine library non-empty while its pieces are being written.
namespace engine {
const char* moduleName() { return "engine"; }
}  // namespace engine
