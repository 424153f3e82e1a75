// Feeds arbitrary bytes to the PVR decoder, the CCZ container and the frame-list reader.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "foundation/Log.h"
#include "foundation/Plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    fnd::setLogLevel(fnd::LogLevel::Error);
    fnd::setLogSink([](fnd::LogLevel, std::string_view, std::string_view) {});
    return true;
  }();
  (void)quiet;
  std::span<const uint8_t> bytes(data, size);
  (void)eng::decodePVR(bytes);
  if (auto inner = eng::inflateCCZ(bytes)) (void)eng::decodePVR(*inner);
  bool isPVR = false;
  if (auto header = eng::peekPVRSize(bytes, &isPVR)) {
    // A header that reads must promise no more than a decode of the same bytes gives.
    if (auto img = eng::decodeImage(bytes)) {
      if (img->width != header->width || img->height != header->height) __builtin_trap();
    }
  }
  if (auto list = fnd::plist::parse(bytes)) {
    auto tex = eng::Texture::create(eng::Image{4, 4, std::vector<uint32_t>(16, 0)});
    eng::FrameCache cache = {};
    cache.addSpriteFramesWithDictionary(*list, tex, "fuzz.plist");
    cache.removeSpriteFramesFromFile("fuzz.plist");
  }
  float v[4];
  (void)eng::parseGeometry(std::string_view(reinterpret_cast<const char*>(data), size), v, 4);
  return 0;
}
