#pragma once
// Scaled sprites resampled once. A farm shown at one zoom draws the same sprite frames at the same
// scaled size frame after frame; walking a big sheet's texels at a step for each of them costs
// several times what copying a small picture of the texels it picks does (and that picture's runs
// of clear and opaque texels are skipped and copied whole). So a quad along the axes drawn at one
// scaled size in two frames gets such a picture, and is drawn from it at one texel a pixel: the
// same texels on the same pixels, so the same frame.
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/Texture.h"

namespace eng {

// Where the texels of a quad along the axes come from, as the rasterizer walks it: the texel
// column of pixel column i0 in 16.16 fixed point and the step per pixel, for the quad's left and
// right edges xa < xb at texture coordinates ua and ub of a texture tw texels wide.
struct ColumnWalk {
  int64_t t0, dt;
};
inline ColumnWalk columnWalk(float xa, float xb, float ua, float ub, int i0, int tw) {
  const double du = double(ub - ua) / (xb - xa) * tw;
  const double u0 = (double(ua) + (i0 + 0.5 - xa) * (double(ub - ua) / (xb - xa))) * tw;
  return {int64_t(std::floor(u0 * 65536.0)), int64_t(std::llround(du * 65536.0))};
}
// The texel row of pixel row j, for top and bottom edges ya < yb at va and vb of th texel rows.
inline int rowTexel(float ya, float yb, float va, float vb, int j, int th) {
  const double dv = double(vb - va) / (yb - ya);
  const double v = (double(va) + (j + 0.5 - ya) * dv) * th;
  // Within the texture the floor is the truncation (a floor costs several times as much); before
  // its first row (or not a number) the first row, past its last the last.
  return !(v >= 1) ? 0 : (v >= th ? th - 1 : int(v));
}
inline int texelAt(int64_t t, int tw) {
  const int tx = int(t >> 16);
  return tx < 0 ? 0 : (tx >= tw ? tw - 1 : tx);
}

class ResampledSprites {
 public:
  // A quad of `texture` with edges xa < xb, ya < yb at texture coordinates (ua, va) - (ub, vb),
  // whose covered pixels are columns [x0, x1) and rows [y0, y1).
  struct Quad {
    const Texture* texture;
    float xa, xb, ya, yb, ua, ub, va, vb;
    int x0, x1, y0, y1;
  };
  // The columns [first, last) of a row that hold its texels not clear (first == last: none).
  struct Span {
    uint16_t first, last;
  };
  // The quad's texels at one a pixel (texel (c, r) is pixel (x0 + c, y0 + r)), with each row's
  // span of texels not clear.
  struct Picture {
    fnd::RefPtr<Texture> texture;
    std::vector<Span> spans;
  };
  // The quad's picture, when the quad was asked for in an earlier frame too and the store has
  // room; else nullptr (draw it directly).
  const Picture* find(const Quad& q, uint64_t frame);
  // Forgets what no frame asked for lately.
  void sweep(uint64_t frame);

  // Pictures at most this many pixels (and kMostSide on a side) are kept; at most this many
  // pixels in all.
  static constexpr int64_t kMostPixels = 512 * 512;
  static constexpr int kMostSide = 2048;
  static constexpr int64_t kStorePixels = 4 * 1024 * 1024;
  // Pictures and sightings are kept this many frames after their last use.
  static constexpr uint64_t kKeepFrames = 120;

 private:
  struct Key {
    uint64_t serial;
    float ua, ub, va, vb, spanX, spanY;
    double offsetX, offsetY;
    int width, height;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  struct Entry {
    Picture picture;  // no texture yet: seen once
    uint64_t lastUsed = 0, firstSeen = 0;
  };
  static Picture resample(const Quad& q);

  std::unordered_map<Key, Entry, KeyHash> entries_;
  int64_t storedPixels_ = 0;
  uint64_t lastSweep_ = 0;
};

}  // namespace eng
