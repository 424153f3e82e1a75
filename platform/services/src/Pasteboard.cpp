#include "services/Pasteboard.h"

#include <SDL.h>

#include "foundation/Log.h"

namespace svc {

Pasteboard& Pasteboard::general() {
  static Pasteboard* board = new Pasteboard();
  return *board;
}

Pasteboard::Pasteboard() : backend_(std::make_shared<MemoryPasteboardBackend>()) {}

void Pasteboard::setString(const std::string& text) {
  if (!backend_->setText(text)) fnd::logError("Pasteboard", "the text could not be put on the clipboard");
}

std::optional<std::string> Pasteboard::string() const { return backend_->text(); }

void Pasteboard::setBackend(std::shared_ptr<PasteboardBackend> backend) {
  backend_ = backend ? std::move(backend) : std::make_shared<MemoryPasteboardBackend>();
}

bool SdlPasteboardBackend::setText(const std::string& text) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  return SDL_SetClipboardText(text.c_str()) == 0;
}

std::optional<std::string> SdlPasteboardBackend::text() const {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText()) return std::nullopt;
  char* t = SDL_GetClipboardText();
  if (!t) return std::nullopt;
  std::string out(t);
  SDL_free(t);
  return out;
}

}  // namespace svc
