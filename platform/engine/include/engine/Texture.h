#pragma once
// Images in memory. A texture keeps its pixels (straight alpha, rows from the top) as 0xAARRGGBB
// words, the layout the software renderer blends into its RGB888 frame without reordering; the
// window renderer presents the software frame, so no copy lives elsewhere. Textures are shared:
// sprites, frames and the cache hold references.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Resources.h"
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
// A8, I8, AI88. CCZ: the "CCZ!" container (zlib) around any other image. PNG and JPEG through libpng and libjpeg.
std::optional<Image> decodePVR(std::span<const uint8_t> bytes);
std::optional<std::vector<uint8_t>> inflateCCZ(std::span<const uint8_t> bytes);
std::optional<Image> decodeImage(std::span<const uint8_t> bytes, std::string_view nameForLog = {});
// The PVR decoder converts the common layouts of straight alpha by a loop of each layout's own (on
// by default); off, every layout takes the per-channel walk. The pixels are the same either way.
void setStraightPixelDecoding(bool on);
// The size a PVR file (or a CCZ container around one) declares, its header checked as decoding
// checks it (an image without pixels); *isPVR says whether it is such a file. Nothing (logged
// when it is one) when the header cannot be read.
std::optional<Image> peekPVRSize(std::span<const uint8_t> bytes, bool* isPVR);

class PendingPixels;

class Texture : public fnd::Ref {
 public:
  // `scale` is the art's pixels per point (2 for "@2x" files).
  static fnd::RefPtr<Texture> create(Image image, float scale = 1, std::string key = {});
  // A texture of a known size whose pixels `decode` makes when they are first needed (or
  // earlier, on the texture cache's worker). Pixels that cannot be made (or of another size) are
  // transparent, logged.
  static fnd::RefPtr<Texture> createDeferred(int width, int height, float scale, std::string key,
                                             std::function<std::optional<Image>()> decode);
  ~Texture() override;
  // Whether the pixels are made yet.
  bool pixelsReady() const;

  int pixelsWide() const { return width_; }
  int pixelsHigh() const { return height_; }
  Size pixelSize() const { return {float(width_), float(height_)}; }
  Size contentSize() const { return {width_ / scale_, height_ / scale_}; }
  float scale() const { return scale_; }
  // A number no other texture of this run has: the pixels of a texture never change, so it names them.
  uint64_t serial() const { return serial_; }
  // The file it came from (the cache's key), and the name it was first asked for ("0.png").
  const std::string& key() const { return key_; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  // 0xAARRGGBB words, rows from the top.
  const uint32_t* pixels() const { return ready().data(); }
  uint32_t argb(int x, int y) const { return ready()[size_t(y) * width_ + x]; }
  Color4B texel(int x, int y) const {
    uint32_t p = argb(x, y);
    return {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
  }

  // Runs of texels of one kind along a row, for a rasterizer that skips or copies a run at once.
  // One byte a texel: kind << 6 | the run's length (1..63) from this texel on, rightwards in
  // right and leftwards in left (a longer run reads as several). A row's runs are made the first
  // time it is asked for (a big sheet only pays for the rows that are drawn).
  enum RunKind : uint8_t { kRunClear = 0, kRunOpaque = 1, kRunPartial = 2 };
  static constexpr uint8_t kRunLengthMask = 0x3f;
  struct RowRuns {
    const uint8_t* right;
    const uint8_t* left;
  };
  RowRuns rowRuns(int y) const;

  // Use of the pixels, counted in drawn frames: a texture is used in a frame that lists it for
  // drawing or reads its pixels. A texture the cache loaded from a file may give its pixels
  // back while unused; they are made again from the file, the same pixels, when next needed.
  static uint64_t useClock() { return useClock_; }
  static void advanceUseClock() { ++useClock_; }
  void markUsed() const { lastUsed_ = useClock_; }
  uint64_t lastUsed() const { return lastUsed_; }
  // Frees the pixels (and their runs) when they can be made again; true when they were freed.
  bool releasePixels();

 private:
  friend class TextureCache;
  Texture(Image&& image, float scale, std::string key);
  Texture(int width, int height, float scale, std::string key);
  void makeRowRuns(int y) const;
  const std::vector<uint32_t>& ready() const {
    markUsed();
    if (pending_) takePixels();
    return argb_;
  }
  void takePixels() const;
  int width_ = 0, height_ = 0;
  uint64_t serial_ = 0;
  mutable std::vector<uint32_t> argb_;
  mutable std::shared_ptr<PendingPixels> pending_;  // until the pixels are taken
  mutable std::unique_ptr<uint8_t[]> runs_;  // per row: width_ bytes rightwards, then width_ leftwards
  mutable std::vector<bool> rowReady_;
  float scale_;
  std::string key_, name_;
  // Makes the pixels again (set by the cache for textures of files); null: they stay.
  std::function<std::optional<Image>()> remake_;
  mutable uint64_t lastUsed_ = useClock_;
  static inline uint64_t useClock_ = 0;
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
  void removeAll();
  size_t count() const { return textures_.size(); }
  // Frees the pixels of every texture of a file left unused for more than `frames` drawn frames
  // (made again when next needed): pictures of a window that closed stop holding memory. The
  // number of textures freed.
  size_t releaseIdlePixels(uint64_t frames);
  // A drawn frame is counted every frame; every kReleaseEvery of them, the pixels unused for that
  // long are freed.
  static constexpr uint64_t kReleaseEvery = 1200;
  void frameDrawn();
  // The game ends: the sheets still queued for the worker are not made ahead (a texture still
  // makes its pixels at its first use). The number of sheets taken off the queue.
  size_t dropQueuedPixels();
  // Files of PVR sheets are read and checked at once, their pixels made on a worker thread in the
  // order they were asked for, from the first drawn frame on (a texture whose pixels are needed
  // first makes them itself). On by default; off, every file is decoded as it is asked for.
  void setDecodeOnWorker(bool on) { decodeOnWorker_ = on; }
  // Reads the named pictures ahead, on a background thread, and decodes those decoded whole
  // (PNG, JPEG) there too: a later addImage of one takes its pixels, or a sheet's file read
  // (waiting while they are made).
  void prefetch(const std::vector<std::string>& names);
  TextureCache();
  ~TextureCache();

 private:
  struct Worker;
  void queue(const std::shared_ptr<PendingPixels>& pending);
  // A file's texture read as it is asked for (from its bytes when they were read ahead): a
  // sheet's pixels queued, another picture decoded.
  fnd::RefPtr<Texture> readTexture(const ResolvedResource& resolved, const std::string& key,
                                   std::optional<std::vector<uint8_t>> bytes = std::nullopt);
  std::unique_ptr<Worker> worker_;
  struct Prefetched;
  std::unique_ptr<Prefetched> prefetched_;
  bool decodeOnWorker_ = true;
  std::map<std::string, fnd::RefPtr<Texture>, std::less<>> textures_;   // by resolved path
  std::map<std::string, std::string, std::less<>> nameToKey_;            // by the name asked for
};

}  // namespace eng
