// Property lists arrive from the game server and the static-content host: any bytes must give a
// clean failure or a value, and a value we can write must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "foundation/Json.h"
#include "foundation/Log.h"
#include "foundation/Plist.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fnd::setLogSink([](fnd::LogLevel, std::string_view, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> in(data, size);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = fnd::plist::parse(in);
  (void)fnd::plist::parseText(text);
  (void)fnd::plist::parseOpenStep(text);
  if (!value) return 0;
  (void)fnd::json::dump(*value);
  for (bool binary : {true, false}) {
    auto bytes = binary ? fnd::plist::writeBinary(*value) : fnd::plist::writeXML(*value);
    if (bytes.empty()) continue;  // a value without a plist form (a null from a binary file)
    if (!fnd::plist::parse(bytes)) std::abort();
  }
  return 0;
}
