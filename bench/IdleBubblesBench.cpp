// Frames of an idle farm as the window draws them, skipping what did not change (960 x 640,
// 480 x 320 points at scale 2): a still ground, 400 still pictures on it with 40 bubbles among
// them, 300 bubbles with their icons over them (70 on the frame, the rest off it), a translucent
// full-frame dim and, with the first argument 1, a 300 x 200-point popup over it all. The bubbles
// bob a point at a time, eight points there and back over 0.7 s, each group in step, at 30 frames
// a second; the two groups step on different frames. With the second argument 1 the bubbles and
// icons are cells of one sheet drawn larger than their texels (a bubble's 59 texels on 78 pixels,
// an icon's 30 on 36), as the farm draws its bubbles: from their resampled pictures. Reported:
// the time a frame takes to list and draw. BM_StillFarm lists the same farm with the bubbles at
// rest: every frame's list is the last one's, no pixel is drawn anew, and the time is that of
// listing the ops and comparing the lists.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Renderer.h"
#include "engine/Texture.h"

using namespace eng;

namespace {

constexpr float kW = 480, kH = 320;
const Vec2 kFullUV[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

// The texture coordinates of a w x h cell at (x, y) of a sheet sw x sh texels.
struct Cell {
  Vec2 uv[4];
  Cell(int x, int y, int w, int h, int sw, int sh) {
    const float u0 = float(x) / float(sw), u1 = float(x + w) / float(sw);
    const float v0 = float(y) / float(sh), v1 = float(y + h) / float(sh);
    uv[0] = {u0, v1}; uv[1] = {u1, v1}; uv[2] = {u1, v0}; uv[3] = {u0, v0};
  }
};

// A w x h picture (scale 2) of `inside` within a rounded edge `soft` pixels wide, clear outside.
Image roundedImage(int w, int h, float radius, float soft, uint32_t inside) {
  Image img{w, h, std::vector<uint32_t>(size_t(w) * h, 0)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float dx = std::max(0.0f, std::fabs(x + 0.5f - w / 2.0f) - (w / 2.0f - radius));
      const float dy = std::max(0.0f, std::fabs(y + 0.5f - h / 2.0f) - (h / 2.0f - radius));
      const float d = radius - std::hypot(dx, dy);  // how far inside the edge
      if (d <= 0) continue;
      const uint8_t a = d >= soft ? 255 : uint8_t(d / soft * 255);
      const uint8_t shade = uint8_t(((x * 5 + y * 3) & 15));
      img.pixels[size_t(y) * w + x] =
          packRGBA(uint8_t(((inside >> 16) & 0xff) - shade), uint8_t(((inside >> 8) & 0xff) - shade), uint8_t((inside & 0xff) - shade), a);
    }
  return img;
}

fnd::RefPtr<Texture> roundedPicture(int w, int h, float radius, float soft, uint32_t inside) {
  return Texture::create(roundedImage(w, h, radius, soft, inside), 2);
}

// A 128 x 64 sheet holding a bubble (59 x 59 at the top left) and an icon (30 x 30 beside it).
fnd::RefPtr<Texture> bubbleSheet() {
  const Image bubble = roundedImage(59, 59, 12, 2, 0xf0e8d8), icon = roundedImage(30, 30, 15, 3, 0xe0b030);
  Image img{128, 64, std::vector<uint32_t>(size_t(128) * 64, 0)};
  for (int y = 0; y < 59; ++y) std::copy_n(&bubble.pixels[size_t(y) * 59], 59, &img.pixels[size_t(y) * 128]);
  for (int y = 0; y < 30; ++y) std::copy_n(&icon.pixels[size_t(y) * 30], 30, &img.pixels[size_t(y) * 128 + 64]);
  return Texture::create(std::move(img), 2);
}

void quad(Vec2 out[4], float x, float y, float w, float h) {
  out[0] = {x, y}; out[1] = {x + w, y}; out[2] = {x + w, y + h}; out[3] = {x, y + h};
}

// The bob of a group at frame n (30 a second): whole points, up four and back over 0.7 s.
float bob(int n, int phase) {
  constexpr int kSteps[8] = {0, 1, 2, 3, 4, 3, 2, 1};
  return float(kSteps[((n + phase) * 8 / 21) % 8]);
}

struct IdleFarm {
  fnd::RefPtr<Texture> ground = roundedPicture(80, 80, 1, 1, 0x6a9a40);
  fnd::RefPtr<Texture> thing = roundedPicture(64, 64, 30, 4, 0xb04030);
  fnd::RefPtr<Texture> bubble = roundedPicture(78, 78, 16, 2, 0xf0e8d8);
  fnd::RefPtr<Texture> icon = roundedPicture(36, 36, 18, 3, 0xe0b030);
  fnd::RefPtr<Texture> hud = roundedPicture(64, 64, 32, 3, 0x3060c0);
  fnd::RefPtr<Texture> panel = roundedPicture(600, 400, 24, 3, 0xfff0c8);
  fnd::RefPtr<Texture> button = roundedPicture(220, 80, 36, 3, 0xf8c020);
  fnd::RefPtr<Texture> sheet = bubbleSheet();
  const Cell bubbleCell{0, 0, 59, 59, 128, 64}, iconCell{64, 0, 30, 30, 128, 64};
  bool fromSheet = false;

  // A bubble (or its icon) at (x, y), w points a side.
  void bubbleAt(SoftwareRenderer& r, bool isIcon, float x, float y, float w) const {
    Vec2 c[4];
    quad(c, x, y, w, w);
    const Color4B plain{255, 255, 255, 255};
    if (fromSheet) r.drawTexturedQuad(*sheet, c, isIcon ? iconCell.uv : bubbleCell.uv, plain);
    else r.drawTexturedQuad(isIcon ? *icon : *bubble, c, kFullUV, plain);
  }

  void frame(SoftwareRenderer& r, int n, bool popup) const {
    r.beginFrame({0, 0, 0, 255});
    Vec2 c[4];
    const Color4B plain{255, 255, 255, 255};
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 12; ++x) {
        quad(c, float(x) * 40, float(y) * 40, 40, 40);
        r.drawTexturedQuad(*ground, c, kFullUV, plain);
      }
    // Still pictures over the whole farm, a bubble after every tenth (off the frame past 300).
    for (int i = 0; i < 400; ++i) {
      const float x = float((i * 37) % 500) - 10, y = float((i * 53) % 340) - 10 + (i >= 300 ? 400 : 0);
      quad(c, x, y, 32, 32);
      r.drawTexturedQuad(*thing, c, kFullUV, plain);
      if (i % 10 == 9) bubbleAt(r, false, x - 3, y + 20 + bob(n, 0), 39);
    }
    // The bubbles of the crops, each with its icon; 70 on the frame.
    for (int i = 0; i < 300; ++i) {
      const float x = float((i % 10) * 48) + (i / 10 % 2 ? 24 : 0), y = float(i / 10) * 26 - 20 + (i >= 70 ? 900 : 0);
      const float b = bob(n, 10);
      bubbleAt(r, false, x, y + b, 39);
      bubbleAt(r, true, x + 10.5f, y + b + 13, 18);
    }
    for (int i = 0; i < 12; ++i) {  // the buttons round the edge
      quad(c, i < 6 ? 4.0f : 444.0f, 8 + float(i % 6) * 50, 32, 32);
      r.drawTexturedQuad(*hud, c, kFullUV, plain);
    }
    if (popup) {
      quad(c, 0, 0, kW, kH);
      const Color4B dim{0, 0, 0, 120};
      const Color4B dims[4] = {dim, dim, dim, dim};
      r.fillQuad(c, dims);
      quad(c, 90, 60, 300, 200);
      r.drawTexturedQuad(*panel, c, kFullUV, plain);
      quad(c, 185, 80, 110, 40);
      r.drawTexturedQuad(*button, c, kFullUV, plain);
    }
    r.endFrame();
  }
};

void BM_IdleBubbles(benchmark::State& state) {
  const bool popup = state.range(0) != 0;
  IdleFarm farm;
  farm.fromSheet = state.range(1) != 0;
  SoftwareRenderer r({kW, kH}, 2);
  r.setSkipUnchangedFrames(true);
  int n = 0;
  for (; n < 90; ++n) farm.frame(r, n, popup);  // the kept pictures settle
  uint64_t pixels = 0;
  for (auto _ : state) {
    farm.frame(r, n++, popup);
    pixels += r.redrawnPixels();
    benchmark::DoNotOptimize(r.frameBuffer());
  }
  state.counters["redrawn_px"] = benchmark::Counter(double(pixels) / double(state.iterations()));
}
BENCHMARK(BM_IdleBubbles)->Args({1, 0})->Args({0, 0})->Args({1, 1})->Args({0, 1})->Unit(benchmark::kMicrosecond);

void BM_StillFarm(benchmark::State& state) {
  const bool popup = state.range(0) != 0;
  IdleFarm farm;
  SoftwareRenderer r({kW, kH}, 2);
  r.setSkipUnchangedFrames(true);
  for (int n = 0; n < 3; ++n) farm.frame(r, 0, popup);
  for (auto _ : state) {
    farm.frame(r, 0, popup);
    benchmark::DoNotOptimize(r.frameChanged());
  }
}
BENCHMARK(BM_StillFarm)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
