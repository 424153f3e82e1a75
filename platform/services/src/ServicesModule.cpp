// Keeps the services library non-empty while its pieces are being written.
namespace svc {
const char* moduleName() { return "services"; }
}  // namespace svc
