// Feeds arbitrary bytes to the HTML reader and, split in two, to the address resolver.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/Log.h"
#include "ui/WebView.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    fnd::setLogLevel(fnd::LogLevel::Error);
    fnd::setLogSink([](fnd::LogLevel, std::string_view, std::string_view) {});
    return true;
  }();
  (void)quiet;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ui::HtmlDocument doc = ui::parseHtml(text);
  for (auto& b : doc.blocks)
    for (auto& r : b.runs) (void)ui::resolveURL("http://h.example/a/b.html", r.href);
  size_t cut = text.find('\n');
  if (cut != std::string_view::npos) {
    std::string joined = ui::resolveURL(text.substr(0, cut), text.substr(cut + 1));
    (void)ui::urlHost(joined);
    (void)ui::urlScheme(joined);
  }
  return 0;
}
