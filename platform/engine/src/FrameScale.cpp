#include "FrameScale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace eng {
namespace {

// Where window column (or row) i of a box n long samples a frame line m long: the first of the two
// frame pixels and the second's weight out of 256.
struct Tap {
  int at;
  uint32_t weight;
};
Tap tapOf(int i, int n, int m) {
  const double s = (i + 0.5) * double(m) / double(n) - 0.5;
  if (s <= 0) return {0, 0};
  if (s >= m - 1) return {m - 1, 0};
  const int at = int(std::floor(s));
  return {at, uint32_t(std::lround((s - at) * 256))};
}

// a + (b - a) * w / 256 on the red and blue (mask 0xff00ff) or the green (0xff00) channels at once.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t rb = ((a & 0xff00ff) * (256 - w) + (b & 0xff00ff) * w) >> 8;
  const uint32_t g = ((a & 0xff00) * (256 - w) + (b & 0xff00) * w) >> 8;
  return (rb & 0xff00ff) | (g & 0xff00);
}

}  // namespace

void scaleFrameBilinear(const uint32_t* frame, size_t framePitch, int fw, int fh, uint32_t* dst, size_t dstPitch,
                        PixelBox to, PixelBox region) {
  const int x0 = std::max(region.x, to.x), x1 = std::min(region.x + region.w, to.x + to.w);
  const int y0 = std::max(region.y, to.y), y1 = std::min(region.y + region.h, to.y + to.h);
  if (x0 >= x1 || y0 >= y1 || fw <= 0 || fh <= 0) return;
  std::vector<Tap> columns(size_t(x1 - x0));
  for (int x = x0; x < x1; ++x) columns[size_t(x - x0)] = tapOf(x - to.x, to.w, fw);
  for (int y = y0; y < y1; ++y) {
    const Tap row = tapOf(y - to.y, to.h, fh);
    const uint32_t* top = frame + size_t(row.at) * framePitch;
    const uint32_t* bottom = top + (row.at + 1 < fh ? framePitch : 0);
    uint32_t* out = dst + size_t(y) * dstPitch;
    for (int x = x0; x < x1; ++x) {
      const Tap c = columns[size_t(x - x0)];
      const int right = c.at + 1 < fw ? c.at + 1 : c.at;
      const uint32_t upper = mix(top[c.at], top[right], c.weight);
      const uint32_t lower = mix(bottom[c.at], bottom[right], c.weight);
      out[x] = mix(upper, lower, row.weight);
    }
  }
}

PixelBox scaledReach(int x0, int y0, int x1, int y1, int fw, int fh, PixelBox to) {
  // A window pixel blends the frame pixels on either side of its sample: one frame pixel more
  // on each side reaches every window pixel that may have changed.
  const double sx = double(to.w) / fw, sy = double(to.h) / fh;
  const int left = std::max(to.x, to.x + int(std::floor((x0 - 1) * sx))), right = std::min(to.x + to.w, to.x + int(std::ceil((x1 + 1) * sx)));
  const int top = std::max(to.y, to.y + int(std::floor((y0 - 1) * sy))), bottom = std::min(to.y + to.h, to.y + int(std::ceil((y1 + 1) * sy)));
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

}  // namespace eng
