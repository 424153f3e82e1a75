#pragma once
// Images in memory. A texture keeps its RGBA8 pixels (straight alpha, rows from the top) so that
// the software renderer can sample them; the window renderer presents the software frame, so no
// copy lives elsewhere. Textures are shared: sprites, frames and the cache hold references.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Geometry.h"
#include "foundation/Ref.h"

namespace eng {

// Decoded pixels: one uint32 per pixel holding the bytes R, G, B, A in memory order.
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  bool valid() const { return width > 0 && height > 0 && pixels.size() == size_t(width) * size_t(height); }
};

constexpr uint32_t packRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}
constexpr Color4B unpackRGBA(uint32_t p) {
  return {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)};
}

// The image codecs. Each returns nothing (and logs why) for data it cannot read.
// PVR: version 2 and 3 headers, first surface, RGBA8888, BGRA8888, RGBA4444, RGBA5551, RGB565, RGB888,
// A8, I8, AI88. CCZ: the "CCZ!" container (zlib) around any other image. PNG and JPEG through SDL_image.
std::optional<Image> decodePVR(std::span<const uint8_t> bytes);
std::optional<std::vector<uint8_t>> inflateCCZ(std::span<const uint8_t> bytes);
std::optional<Image> decodeImage(std::span<const uint8_t> bytes, std::string_view nameForLog = {});

class Texture : public fnd::Ref {
 public:
  // `scale` is the art's pixels per point (2 for "@2x" files).
  static fnd::RefPtr<Texture> create(Image image, float scale = 1, std::string key = {});

  int pixelsWide() const { return image_.width; }
  int pixelsHigh() const { return image_.height; }
  Size pixelSize() const { return {float(image_.width), float(image_.height)}; }
  Size contentSize() const { return {image_.width / scale_, image_.height / scale_}; }
  float scale() const { return scale_; }
  const std::string& key() const { return key_; }

  const uint32_t* pixels() const { return image_.pixels.data(); }
  uint32_t pixel(int x, int y) const { return image_.pixels[size_t(y) * image_.width + x]; }
  const Image& image() const { return image_; }

 private:
  Texture(Image image, float scale, std::string key) : image_(std::move(image)), scale_(scale), key_(std::move(key)) {}
  Image image_;
  float scale_;
  std::string key_;
};

// Textures by file name, loaded once through the resource search paths and suffix rules.
class TextureCache {
 public:
  static TextureCache& shared();

  // The texture of a file (png, jpg, pvr, pvr.ccz), loaded on first use; nullptr when the file is
  // missing or unreadable (logged).
  Texture* addImage(std::string_view name);
  // A texture made elsewhere (rendered text, generated art) kept under a key.
  Texture* addTexture(std::string_view key, Texture* texture);
  Texture* textureForKey(std::string_view name) const;

  void removeTexture(Texture* texture);
  void removeTextureForKey(std::string_view name);
  // Drops every texture that nothing but the cache holds.
  void removeUnusedTextures();
  void removeAllTextures();
  size_t count() const { return textures_.size(); }

 private:
  std::map<std::string, fnd::RefPtr<Texture>, std::less<>> textures_;   // by resolved path
  std::map<std::string, std::string, std::less<>> nameToKey_;            // by the name asked for
};

}  // namespace eng
