// Feeds arbitrary text to the TMX reader (the map file, its layers' data) and to the layer-data
// decoder alone under every encoding and compression.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/TileMap.h"
#include "foundation/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    fnd::setLogLevel(fnd::LogLevel::Error);
    fnd::setLogSink([](fnd::LogLevel, std::string_view, std::string_view) {});
    return true;
  }();
  (void)quiet;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Tileset images and external tilesets are looked up in a directory that does not exist.
  if (auto map = eng::TileMap::createWithXML(text, "/nonexistent-mirel-fuzz")) {
    for (const auto& layer : map->layers()) (void)layer;
  }
  if (size < 2) return 0;
  // The first byte picks the encoding and compression, the second the expected cell count.
  static constexpr std::string_view kEncodings[] = {"", "csv", "base64"};
  static constexpr std::string_view kCompressions[] = {"", "zlib", "gzip"};
  std::string_view encoding = kEncodings[data[0] % 3];
  std::string_view compression = kCompressions[(data[0] / 3) % 3];
  size_t cells = data[1] * size_t{16};
  (void)eng::decodeTileLayerData(text.substr(2), encoding, compression, cells);
  return 0;
}
