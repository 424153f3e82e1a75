#pragma once
// Pixels and the picture file formats the builder writes: PNG, PVR (version 3, RGBA8888) and
// the zlib "CCZ!" container the game's sheets use.

#include <cstdint>
#include <vector>

namespace resbuild {

// One uint32 per pixel holding the bytes R, G, B, A in memory order (the engine's layout).
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

constexpr uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// Each returns the file's bytes, empty on failure.
std::vector<uint8_t> encodePNG(const Image& image);
std::vector<uint8_t> encodePVR3(const Image& image);
std::vector<uint8_t> encodeCCZ(const std::vector<uint8_t>& inner);
// Nearest-neighbour enlargement by a whole factor.
Image scaleImage(const Image& image, int factor);

}  // namespace resbuild
