// The frame scaled into a window of another size: every window pixel the blend of the four frame
// pixels about its centre, the same whether the whole box is scaled or only parts of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "FrameScale.h"

namespace eng {
namespace {

// One window pixel worked out on its own: the sample's two frame columns and rows and their
// weights out of 256, each channel blended across, then down, truncating at each step.
uint32_t expectedPixel(const std::vector<uint32_t>& frame, int fw, int fh, PixelBox to, int x, int y) {
  auto tap = [](int i, int n, int m, int& at, int& next, int& w) {
    const double s = (i + 0.5) * double(m) / double(n) - 0.5;
    at = s <= 0 ? 0 : s >= m - 1 ? m - 1 : int(std::floor(s));
    w = s <= 0 || s >= m - 1 ? 0 : int(std::lround((s - at) * 256));
    next = std::min(at + 1, m - 1);
  };
  int cx, cx1, wx, ry, ry1, wy;
  tap(x - to.x, to.w, fw, cx, cx1, wx);
  tap(y - to.y, to.h, fh, ry, ry1, wy);
  uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    auto ch = [&](int c, int r) { return int(frame[size_t(r) * fw + c] >> shift & 0xff); };
    const int upper = (ch(cx, ry) * (256 - wx) + ch(cx1, ry) * wx) >> 8;
    const int lower = (ch(cx, ry1) * (256 - wx) + ch(cx1, ry1) * wx) >> 8;
    out |= uint32_t((upper * (256 - wy) + lower * wy) >> 8) << shift;
  }
  return out;
}

std::vector<uint32_t> noise(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> v(size_t(w) * h);
  // Top bytes set as well: a window's own pixels may hold anything there, and none may show.
  for (uint32_t& p : v) p = rng();
  return v;
}

TEST(FrameScale, EveryWindowPixelBlendsTheFourFramePixelsAboutItsCentre) {
  struct Case {
    int fw, fh;
    PixelBox to;
    int outW, outH;
  } cases[] = {
      {96, 64, {0, 0, 148, 98}, 148, 98},    // larger, by a ratio that is not whole
      {96, 64, {11, 0, 96, 64}, 118, 64},    // the same size, bars beside
      {96, 64, {0, 5, 61, 41}, 61, 51},      // smaller
      {7, 5, {2, 3, 33, 19}, 37, 25},        // a few pixels, far larger
      {1, 1, {0, 0, 9, 9}, 9, 9},            // one pixel
      {95, 63, {3, 1, 143, 97}, 149, 99},    // odd sizes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fw) + " x " + std::to_string(c.fh) + " into " + std::to_string(c.to.w) + " x " +
                 std::to_string(c.to.h));
    const auto frame = noise(c.fw, c.fh, uint32_t(c.fw * 131 + c.to.w));
    const uint32_t untouched = 0x12345678;
    std::vector<uint32_t> out(size_t(c.outW) * c.outH, untouched);
    scaleFrameBilinear(frame.data(), size_t(c.fw), c.fw, c.fh, out.data(), size_t(c.outW), c.to, {0, 0, c.outW, c.outH});
    int wrong = 0;
    for (int y = 0; y < c.outH; ++y)
      for (int x = 0; x < c.outW; ++x) {
        const bool inside = x >= c.to.x && x < c.to.x + c.to.w && y >= c.to.y && y < c.to.y + c.to.h;
        const uint32_t want = inside ? expectedPixel(frame, c.fw, c.fh, c.to, x, y) : untouched;
        if (out[size_t(y) * c.outW + x] != want && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << out[size_t(y) * c.outW + x] << " for " << want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// The window pixels a changed part of the frame reaches, scaled anew over a window scaled from
// the frame before, give the window a whole scaling of the new frame gives.
TEST(FrameScale, ScalingWhereTheFrameChangedGivesTheWholeScaling) {
  const int fw = 120, fh = 80;
  const PixelBox to{4, 0, 185, 123};
  const int outW = 193, outH = 123;
  auto frame = noise(fw, fh, 7);
  std::vector<uint32_t> window(size_t(outW) * outH, 0), whole(window.size(), 0);
  scaleFrameBilinear(frame.data(), size_t(fw), fw, fh, window.data(), size_t(outW), to, to);
  std::mt19937 rng(3);
  for (int step = 0; step < 20; ++step) {
    SCOPED_TRACE(step);
    // A box of the frame changes (at an edge now and then), and only its reach is scaled again.
    const int x0 = step % 5 == 0 ? 0 : int(rng() % fw), y0 = step % 7 == 0 ? fh - 3 : int(rng() % fh);
    const int x1 = std::min(fw, x0 + 1 + int(rng() % 30)), y1 = std::min(fh, y0 + 1 + int(rng() % 20));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) frame[size_t(y) * fw + x] = rng();
    const PixelBox reach = scaledReach(x0, y0, x1, y1, fw, fh, to);
    scaleFrameBilinear(frame.data(), size_t(fw), fw, fh, window.data(), size_t(outW), to, reach);
    scaleFrameBilinear(frame.data(), size_t(fw), fw, fh, whole.data(), size_t(outW), to, to);
    ASSERT_EQ(window, whole);
  }
}

}  // namespace
}  // namespace eng
