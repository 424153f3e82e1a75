// The frame scaled into a window of another size: every window pixel the blend of the four frame
// pixels about its centre, the same whether the whole box is scaled or only parts of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <tuple>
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

// Parts of the window scaled on their own, a few columns wide or many, at the box's edges or
// inside it, by the widest vector lanes and by the narrower ones: every pixel the blend of its
// four frame pixels, and nothing outside the part touched.
TEST(FrameScale, EveryPartOfTheWindowScaledByEitherLanesBlendsItsFourFramePixels) {
  struct Case {
    const char* what;
    int fw, fh;
    PixelBox to;
  } scalings[] = {
      {"the desktop's usual ratio", 96, 64, {2, 1, 148, 98}},
      {"twice as large", 40, 30, {0, 0, 80, 60}},
      {"a little larger, odd sizes", 97, 61, {3, 0, 101, 65}},
      {"far larger", 9, 7, {1, 2, 77, 59}},
      {"smaller", 96, 64, {0, 3, 61, 41}},
      {"a frame narrower than eight pixels", 5, 6, {0, 0, 23, 29}},
  };
  std::mt19937 rng(21);
  for (const Case& c : scalings) {
    const auto frame = noise(c.fw, c.fh, uint32_t(c.fw * 7 + c.to.w));
    const int outW = c.to.x + c.to.w + 2, outH = c.to.y + c.to.h + 1;
    // Parts: each width from 1 to 19 at the left edge, at the right edge and somewhere inside,
    // a few rows high; and the whole box.
    std::vector<PixelBox> parts{c.to};
    for (int w = 1; w < 20 && w <= c.to.w; ++w) {
      const int h = 1 + int(rng() % 4);
      const int y = c.to.y + int(rng() % uint32_t(c.to.h - h + 1));
      parts.push_back({c.to.x, y, w, h});
      parts.push_back({c.to.x + c.to.w - w, y, w, h});
      parts.push_back({c.to.x + int(rng() % uint32_t(c.to.w - w + 1)), y, w, h});
    }
    for (bool wide : {true, false}) {
      FrameScaler scaler(c.fw, c.fh, c.to, wide);
      for (const PixelBox& part : parts) {
        SCOPED_TRACE(std::string(c.what) + (wide ? ", widest lanes" : ", narrower lanes") + ": part at " + std::to_string(part.x) +
                     ", " + std::to_string(part.y) + " of " + std::to_string(part.w) + " x " + std::to_string(part.h));
        const uint32_t untouched = 0x12345678;
        std::vector<uint32_t> out(size_t(outW) * outH, untouched);
        scaler.scale(frame.data(), size_t(c.fw), out.data(), size_t(outW), part);
        int wrong = 0;
        for (int y = 0; y < outH; ++y)
          for (int x = 0; x < outW; ++x) {
            const bool inside = x >= part.x && x < part.x + part.w && y >= part.y && y < part.y + part.h;
            const uint32_t want = inside ? expectedPixel(frame, c.fw, c.fh, c.to, x, y) : untouched;
            if (out[size_t(y) * outW + x] != want && ++wrong <= 3)
              ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << out[size_t(y) * outW + x] << " for " << want;
          }
        ASSERT_EQ(wrong, 0);
      }
    }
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

// Whether every pixel where two pictures differ inside `within` lies in one of `boxes`, and every
// box lies inside `within`.
::testing::AssertionResult coversEveryDifference(const std::vector<uint32_t>& now, const std::vector<uint32_t>& before, int pitch,
                                                  PixelBox within, const std::vector<PixelBox>& boxes) {
  for (const PixelBox& b : boxes)
    if (b.w <= 0 || b.h <= 0 || b.x < within.x || b.y < within.y || b.x + b.w > within.x + within.w || b.y + b.h > within.y + within.h)
      return ::testing::AssertionFailure() << "box " << b.x << ", " << b.y << " of " << b.w << " x " << b.h << " strays";
  for (int y = within.y; y < within.y + within.h; ++y)
    for (int x = within.x; x < within.x + within.w; ++x) {
      if (now[size_t(y) * pitch + x] == before[size_t(y) * pitch + x]) continue;
      bool in = false;
      for (const PixelBox& b : boxes) in = in || (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h);
      if (!in) return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " differs outside every box";
    }
  return ::testing::AssertionSuccess();
}

// The boxes where a picture differs from the one before: each difference inside one, near
// differences sharing a box, far ones apart, none outside the box looked in, and the box itself
// when the differences are strewn too widely to be worth boxing one by one.
TEST(FrameScale, DifferingPixelsAreBoxedTightly) {
  const int w = 70, h = 40;
  using Pixels = std::vector<std::pair<int, int>>;
  struct Case {
    const char* what;
    PixelBox within;
    Pixels changed;
    std::vector<PixelBox> want;
  } cases[] = {
      {"nothing differs", {0, 0, w, h}, {}, {}},
      {"one pixel", {0, 0, w, h}, {{33, 17}}, {{33, 17, 1, 1}}},
      {"the picture's last column and row", {0, 0, w, h}, {{w - 1, h - 1}}, {{w - 1, h - 1, 1, 1}}},
      {"three equal pixels between", {0, 0, w, h}, {{10, 5}, {14, 5}}, {{10, 5, 5, 1}}},
      {"four equal pixels between", {0, 0, w, h}, {{10, 5}, {15, 5}}, {{10, 5, 1, 1}, {15, 5, 1, 1}}},
      {"three equal rows between", {0, 0, w, h}, {{20, 2}, {21, 6}}, {{20, 2, 2, 5}}},
      {"four equal rows between", {0, 0, w, h}, {{20, 2}, {20, 7}}, {{20, 2, 1, 1}, {20, 7, 1, 1}}},
      {"a ring: top, sides and bottom in one box", {0, 0, w, h}, {{30, 10}, {31, 10}, {28, 12}, {33, 12}, {30, 14}}, {{28, 10, 6, 5}}},
      {"only what lies inside the box looked in", {8, 8, 20, 10}, {{7, 9}, {8, 8}, {27, 17}, {28, 17}, {12, 18}}, {{8, 8, 1, 1}, {27, 17, 1, 1}}},
  };
  auto key = [](const PixelBox& b) { return std::tuple(b.y, b.x, b.w, b.h); };
  auto sorted = [&](std::vector<PixelBox> v) {
    std::vector<std::tuple<int, int, int, int>> keys;
    for (const PixelBox& b : v) keys.push_back(key(b));
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = noise(w, h, 11);
    auto now = before;
    for (auto [x, y] : c.changed) now[size_t(y) * w + x] ^= 0x000100;
    std::vector<PixelBox> boxes;
    differingBoxes(now.data(), size_t(w), before.data(), size_t(w), c.within, 16, boxes);
    EXPECT_TRUE(coversEveryDifference(now, before, w, c.within, boxes));
    EXPECT_EQ(sorted(boxes), sorted(c.want));
  }
  {
    // A ring's outline changed and its wide middle not: the middle stays out of every box.
    const auto before = noise(w, h, 13);
    auto now = before;
    for (int x = 20; x < 40; ++x) now[size_t(10) * w + x] ^= 1, now[size_t(30) * w + x] ^= 1;
    for (int y = 11; y < 30; ++y) now[size_t(y) * w + 20] ^= 1, now[size_t(y) * w + 39] ^= 1;
    std::vector<PixelBox> boxes;
    differingBoxes(now.data(), size_t(w), before.data(), size_t(w), {0, 0, w, h}, 16, boxes);
    EXPECT_TRUE(coversEveryDifference(now, before, w, {0, 0, w, h}, boxes));
    int area = 0;
    for (const PixelBox& b : boxes) area += b.w * b.h;
    EXPECT_LT(area, 20 * 2 + 19 * 2 + 20) << boxes.size() << " boxes";
  }
  // Differences strewn over the picture, more boxes' worth than allowed: the box looked in.
  const auto before = noise(w, h, 12);
  auto now = before;
  for (int y = 0; y < h; y += 5)
    for (int x = y % 2; x < w; x += 6) now[size_t(y) * w + x] = ~now[size_t(y) * w + x];
  std::vector<PixelBox> boxes;
  differingBoxes(now.data(), size_t(w), before.data(), size_t(w), {2, 3, 60, 30}, 16, boxes);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(key(boxes[0]), std::tuple(3, 2, 60, 30));
}

// Along one row, each run of differences (those at most three equal pixels apart) is a box of its
// own, whatever the row's width and wherever the runs start and end against its ends and
// against every 32nd pixel.
TEST(FrameScale, EachRunOfDifferencesAlongARowIsOneBox) {
  const int w = 140;
  struct Row {
    int x, width;
  } rows[] = {{0, 1}, {3, 5}, {0, 31}, {1, 32}, {0, 33}, {7, 63}, {0, 64}, {2, 65}, {0, 70}, {5, 97}, {0, 128}, {1, 139}};
  std::mt19937 rng(17);
  for (const Row& r : rows) {
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE(std::to_string(r.width) + " pixels from " + std::to_string(r.x) + ", round " + std::to_string(round));
      const auto before = noise(w, 1, uint32_t(round));
      auto now = before;
      // Differences one by one, then and again three or four equal pixels after the last, now
      // and then on a block's first or last pixel or the row's ends.
      std::vector<int> at;
      for (int x = r.x + int(rng() % 6); x < r.x + r.width;) {
        at.push_back(x);
        const int pick = int(rng() % 6);
        x += pick == 0 ? 1 : pick == 1 ? 4 : pick == 2 ? 5 : pick == 3 ? 32 - x % 32 + int(rng() % 2) * 31 : 1 + int(rng() % 12);
      }
      if (round % 4 == 0) at.push_back(r.x + r.width - 1);
      for (int x : at) now[size_t(x)] ^= 0x010000;
      std::vector<PixelBox> want;
      for (int x = r.x; x < r.x + r.width; ++x) {
        if (now[size_t(x)] == before[size_t(x)]) continue;
        if (!want.empty() && x - (want.back().x + want.back().w) <= 3) want.back().w = x + 1 - want.back().x;
        else want.push_back({x, 0, 1, 1});
      }
      std::vector<PixelBox> boxes;
      differingBoxes(now.data(), size_t(w), before.data(), size_t(w), {r.x, 0, r.width, 1}, 4096, boxes);
      std::sort(boxes.begin(), boxes.end(), [](const PixelBox& a, const PixelBox& b) { return a.x < b.x; });
      ASSERT_EQ(boxes.size(), want.size());
      for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(boxes[i].x, want[i].x) << "box " << i;
        EXPECT_EQ(boxes[i].w, want[i].w) << "box " << i;
        EXPECT_EQ(boxes[i].y, 0);
        EXPECT_EQ(boxes[i].h, 1);
      }
    }
  }
}

// Boxing the differences while keeping the new pixels: the same boxes as boxing them alone, and
// the picture kept is the new one inside the box looked in and the old one outside it, also when
// the differences are too strewn to box and looking stops part way.
TEST(FrameScale, KeepingTheDifferingPixelsMakesThePicturesAlikeInTheBoxLookedIn) {
  const int w = 150, h = 60;
  struct Case {
    const char* what;
    PixelBox within;
    int every;  // one pixel in this many differs (0: none)
    size_t most;
  } cases[] = {
      {"nothing differs", {0, 0, w, h}, 0, 64},
      {"a few pixels, the whole picture", {0, 0, w, h}, 97, 4096},
      {"a few pixels, a box of odd width", {3, 5, 71, 40}, 13, 4096},
      {"many pixels, a narrow box at the right edge", {w - 9, 2, 9, 50}, 3, 4096},
      {"a box 33 pixels wide at the bottom", {40, h - 7, 33, 7}, 5, 4096},
      {"strewn too widely: looking stops part way", {1, 1, w - 2, h - 2}, 7, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = noise(w, h, 31);
    auto now = before;
    if (c.every > 0)
      for (size_t i = 0; i < now.size(); i += size_t(c.every)) now[i] ^= 0x000001;
    std::vector<PixelBox> boxes, kept;
    differingBoxes(now.data(), size_t(w), before.data(), size_t(w), c.within, c.most, boxes);
    auto shown = before;
    keepDifferingBoxes(now.data(), size_t(w), shown.data(), size_t(w), c.within, c.most, kept);
    ASSERT_EQ(kept.size(), boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i)
      EXPECT_EQ(std::tuple(kept[i].x, kept[i].y, kept[i].w, kept[i].h), std::tuple(boxes[i].x, boxes[i].y, boxes[i].w, boxes[i].h));
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool inside = x >= c.within.x && x < c.within.x + c.within.w && y >= c.within.y && y < c.within.y + c.within.h;
        const size_t i = size_t(y) * w + x;
        if (shown[i] != (inside ? now[i] : before[i]) && ++wrong <= 3) ADD_FAILURE() << "pixel " << x << ", " << y;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// A scaler's reach of a changed box of the frame holds every window pixel the change moves, and
// is no larger than the reach worked out from the scale alone.
TEST(FrameScale, TheScalersReachHoldsEveryWindowPixelAChangeMoves) {
  struct Case {
    int fw, fh;
    PixelBox to;
    int outW, outH;
  } cases[] = {
      {120, 80, {4, 0, 185, 123}, 193, 123},  // larger, by a ratio that is not whole
      {96, 64, {0, 5, 61, 41}, 61, 51},       // smaller
      {7, 5, {2, 3, 33, 19}, 37, 25},         // a few pixels, far larger
  };
  std::mt19937 rng(9);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fw) + " x " + std::to_string(c.fh) + " into " + std::to_string(c.to.w) + " x " +
                 std::to_string(c.to.h));
    FrameScaler scaler(c.fw, c.fh, c.to);
    ASSERT_TRUE(scaler.scales(c.fw, c.fh, c.to));
    auto frame = noise(c.fw, c.fh, 4);
    std::vector<uint32_t> before(size_t(c.outW) * c.outH, 0), after(before.size(), 0);
    scaler.scale(frame.data(), size_t(c.fw), before.data(), size_t(c.outW), c.to);
    for (int step = 0; step < 40; ++step) {
      SCOPED_TRACE(step);
      // Now and then a box at an edge of the frame, or a single pixel.
      const int x0 = step % 5 == 0 ? 0 : int(rng() % c.fw), y0 = step % 7 == 0 ? c.fh - 1 : int(rng() % c.fh);
      const int x1 = step % 3 == 0 ? x0 + 1 : std::min(c.fw, x0 + 1 + int(rng() % 9));
      const int y1 = step % 3 == 0 ? y0 + 1 : std::min(c.fh, y0 + 1 + int(rng() % 6));
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) frame[size_t(y) * c.fw + x] ^= 0x808080;
      scaler.scale(frame.data(), size_t(c.fw), after.data(), size_t(c.outW), c.to);
      const PixelBox reach = scaler.reach(x0, y0, x1, y1);
      for (int y = 0; y < c.outH; ++y)
        for (int x = 0; x < c.outW; ++x) {
          const bool inside = x >= reach.x && x < reach.x + reach.w && y >= reach.y && y < reach.y + reach.h;
          if (!inside) ASSERT_EQ(after[size_t(y) * c.outW + x], before[size_t(y) * c.outW + x]) << "window pixel " << x << ", " << y;
        }
      const PixelBox wide = scaledReach(x0, y0, x1, y1, c.fw, c.fh, c.to);
      EXPECT_GE(reach.x, wide.x);
      EXPECT_GE(reach.y, wide.y);
      EXPECT_LE(reach.x + reach.w, wide.x + wide.w);
      EXPECT_LE(reach.y + reach.h, wide.y + wide.h);
      before = after;
    }
  }
}

// A picture moving by a pixel over a still one, scaled only where its pixels differ from the last
// frame's, gives the window the whole scaling gives, in far fewer window pixels than the reach
// of the box it was drawn in.
TEST(FrameScale, ScalingOnlyDifferingPixelsGivesTheWholeScaling) {
  const int fw = 150, fh = 100;
  const PixelBox to{3, 2, 231, 154};
  const int outW = 237, outH = 158;
  const auto ground = noise(fw, fh, 5);
  // A ring with a flat middle and an odd mark in it, as a crop's bubble is drawn.
  auto drawBubble = [&](std::vector<uint32_t>& frame, int cx, int cy) {
    for (int y = cy - 20; y <= cy + 20; ++y)
      for (int x = cx - 20; x <= cx + 20; ++x) {
        const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d2 <= 16 * 16) frame[size_t(y) * fw + x] = 0xf8f8f8;
        else if (d2 <= 19 * 19) frame[size_t(y) * fw + x] = 0x402010;
      }
    for (int y = cy - 3; y <= cy + 3; ++y)
      for (int x = cx - 3; x <= cx + 3; ++x) frame[size_t(y) * fw + x] = 0x20c040 + uint32_t(x * 7 + y);
  };
  auto frameAt = [&](int cy) {
    auto frame = ground;
    drawBubble(frame, 40, cy);
    drawBubble(frame, 110, 100 - cy);
    return frame;
  };
  auto shown = frameAt(40);
  std::vector<uint32_t> window(size_t(outW) * outH, 0), whole(window.size(), 0);
  FrameScaler scaler(fw, fh, to);
  scaler.scale(shown.data(), size_t(fw), window.data(), size_t(outW), to);
  for (int cy : {41, 42, 41, 40, 39}) {
    SCOPED_TRACE(cy);
    const auto frame = frameAt(cy);
    // The box the renderer drew anew: both bubbles where they were and where they are.
    const PixelBox drawn{18, 17, 115, 67};
    std::vector<PixelBox> boxes;
    differingBoxes(frame.data(), size_t(fw), shown.data(), size_t(fw), drawn, 64, boxes);
    uint64_t scaled = 0;
    for (const PixelBox& b : boxes) {
      const PixelBox reach = scaler.reach(b.x, b.y, b.x + b.w, b.y + b.h);
      scaler.scale(frame.data(), size_t(fw), window.data(), size_t(outW), reach);
      scaled += uint64_t(reach.w) * uint64_t(reach.h);
    }
    shown = frame;
    scaleFrameBilinear(frame.data(), size_t(fw), fw, fh, whole.data(), size_t(outW), to, to);
    ASSERT_EQ(window, whole);
    const PixelBox reach = scaledReach(drawn.x, drawn.y, drawn.x + drawn.w, drawn.y + drawn.h, fw, fh, to);
    EXPECT_LT(scaled * 2, uint64_t(reach.w) * uint64_t(reach.h)) << boxes.size() << " boxes";
  }
}

}  // namespace
}  // namespace eng
