// Keeps the services library non-empty while its pieces are being written.
namespace services {
const char* moduleName() { return "services"; }
}  // namespace services
