// Keeps the ui library non-empty while its pieces are being written.
namespace ui {
const char* moduleName() { return "ui"; }
}  // namespace ui
