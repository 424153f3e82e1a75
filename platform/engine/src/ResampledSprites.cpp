#include "ResampledSprites.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace eng {

size_t ResampledSprites::KeyHash::operator()(const Key& k) const {
  size_t h = std::hash<uint64_t>()(k.serial);
  auto mix = [&h](const void* p, size_t n) {
    uint64_t v = 0;
    std::memcpy(&v, p, n);
    h ^= std::hash<uint64_t>()(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  };
  for (const float* f : {&k.ua, &k.ub, &k.va, &k.vb, &k.spanX, &k.spanY}) mix(f, sizeof *f);
  mix(&k.offsetX, sizeof k.offsetX);
  mix(&k.offsetY, sizeof k.offsetY);
  const int64_t size = int64_t(k.width) << 32 | uint32_t(k.height);
  mix(&size, sizeof size);
  return h;
}

const ResampledSprites::Picture* ResampledSprites::find(const Quad& q, uint64_t frame) {
  const int w = q.x1 - q.x0, h = q.y1 - q.y0;
  if (w <= 0 || h <= 0 || w > kMostSide || h > kMostSide || int64_t(w) * h > kMostPixels) return nullptr;
  // The walk depends on the edges only through the quad's span and where the first covered pixel's
  // centre lies from the edge, so quads moved by whole pixels share a picture.
  const Key key{q.texture->serial(), q.ua, q.ub, q.va, q.vb, q.xb - q.xa, q.yb - q.ya,
                q.x0 + 0.5 - q.xa, q.y0 + 0.5 - q.ya, w, h};
  Entry& e = entries_[key];
  if (e.firstSeen == 0) e.firstSeen = frame;
  e.lastUsed = frame;
  if (!e.picture.texture && e.firstSeen != frame && storedPixels_ + int64_t(w) * h <= kStorePixels) {
    e.picture = resample(q);
    storedPixels_ += int64_t(w) * h;
  }
  return e.picture.texture ? &e.picture : nullptr;
}

void ResampledSprites::sweep(uint64_t frame) {
  if (frame - lastSweep_ < kKeepFrames / 2) return;
  lastSweep_ = frame;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame - it->second.lastUsed <= kKeepFrames) {
      ++it;
      continue;
    }
    if (it->second.picture.texture) storedPixels_ -= int64_t(it->first.width) * it->first.height;
    it = entries_.erase(it);
  }
}

// The texels the rasterizer's walk picks for each covered pixel of the whole quad.
ResampledSprites::Picture ResampledSprites::resample(const Quad& q) {
  const Texture& t = *q.texture;
  const int tw = t.pixelsWide(), th = t.pixelsHigh(), w = q.x1 - q.x0, h = q.y1 - q.y0;
  const ColumnWalk walk = columnWalk(q.xa, q.xb, q.ua, q.ub, q.x0, tw);
  std::vector<int> columns(static_cast<size_t>(w));
  for (int c = 0; c < w; ++c) columns[size_t(c)] = texelAt(walk.t0 + walk.dt * c, tw);
  Image image{w, h, std::vector<uint32_t>(size_t(w) * size_t(h))};
  std::vector<Span> spans(static_cast<size_t>(h), Span{0, 0});
  const uint32_t* texels = t.pixels();
  for (int r = 0; r < h; ++r) {
    const uint32_t* row = texels + size_t(rowTexel(q.ya, q.yb, q.va, q.vb, q.y0 + r, th)) * tw;
    uint32_t* out = &image.pixels[size_t(r) * w];
    // Back to R, G, B, A bytes, which the texture turns into its words again.
    int first = w, last = 0;
    for (int c = 0; c < w; ++c) {
      const uint32_t p = row[columns[size_t(c)]];
      out[c] = (p & 0xff00ff00u) | (p & 0xffu) << 16 | (p >> 16 & 0xffu);
      if (p >> 24) first = std::min(first, c), last = c + 1;
    }
    if (first < last) spans[size_t(r)] = {uint16_t(first), uint16_t(last)};
  }
  return {Texture::create(std::move(image)), std::move(spans)};
}

}  // namespace eng
