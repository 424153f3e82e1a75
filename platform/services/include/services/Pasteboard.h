#pragma once
// The general pasteboard. Texts go through a backend: the desktop clipboard (SDL) once the window
// exists, an in-memory board that records every text otherwise (tests, headless runs).

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace svc {

class PasteboardBackend {
 public:
  virtual ~PasteboardBackend() = default;
  virtual bool setText(const std::string& text) = 0;
  virtual std::optional<std::string> text() const = 0;
};

class MemoryPasteboardBackend : public PasteboardBackend {
 public:
  bool setText(const std::string& text) override {
    written.push_back(text);
    current = text;
    return true;
  }
  std::optional<std::string> text() const override { return current; }
  std::vector<std::string> written;
  std::optional<std::string> current;
};

// The desktop clipboard through SDL; needs SDL's video subsystem (the window loop has it).
class SdlPasteboardBackend : public PasteboardBackend {
 public:
  bool setText(const std::string& text) override;
  std::optional<std::string> text() const override;
};

class Pasteboard {
 public:
  static Pasteboard& general();
  Pasteboard();

  void setString(const std::string& text);
  std::optional<std::string> string() const;

  // The window loop installs the SDL backend; tests a MemoryPasteboardBackend they keep.
  void setBackend(std::shared_ptr<PasteboardBackend> backend);
  PasteboardBackend& backend() const { return *backend_; }

 private:
  std::shared_ptr<PasteboardBackend> backend_;
};

}  // namespace svc
