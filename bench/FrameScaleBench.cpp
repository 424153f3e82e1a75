// A 960 x 640 frame shown in a window of 1476 x 984 (as on a 1920 x 1080 screen): each frame the
// window pixels that 14 changed boxes of 78 x 80 frame pixels reach are scaled anew, as an idle
// farm's twinkles and bobbing bubbles change them; and the whole frame scaled once, for scale.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "FrameScale.h"

using namespace eng;

namespace {

constexpr int kFrameW = 960, kFrameH = 640, kWindowW = 1476, kWindowH = 984;

std::vector<uint32_t> noiseFrame() {
  std::mt19937 rng(1);
  std::vector<uint32_t> v(size_t(kFrameW) * kFrameH);
  for (uint32_t& p : v) p = rng() & 0xffffff;
  return v;
}

void BM_ScaleChangedBoxes(benchmark::State& state) {
  const auto frame = noiseFrame();
  std::vector<uint32_t> window(size_t(kWindowW) * kWindowH);
  const PixelBox to{0, 0, kWindowW, kWindowH};
  std::vector<PixelBox> reaches;
  for (int i = 0; i < 14; ++i) {
    const int x = 20 + (i % 7) * 130, y = 30 + (i / 7) * 300;
    reaches.push_back(scaledReach(x, y, x + 78, y + 80, kFrameW, kFrameH, to));
  }
  for (auto _ : state) {
    for (const PixelBox& r : reaches) scaleFrameBilinear(frame.data(), kFrameW, kFrameW, kFrameH, window.data(), kWindowW, to, r);
    benchmark::DoNotOptimize(window.data());
  }
}
BENCHMARK(BM_ScaleChangedBoxes)->Unit(benchmark::kMicrosecond);

void BM_ScaleWholeFrame(benchmark::State& state) {
  const auto frame = noiseFrame();
  std::vector<uint32_t> window(size_t(kWindowW) * kWindowH);
  const PixelBox to{0, 0, kWindowW, kWindowH};
  for (auto _ : state) {
    scaleFrameBilinear(frame.data(), kFrameW, kFrameW, kFrameH, window.data(), kWindowW, to, to);
    benchmark::DoNotOptimize(window.data());
  }
}
BENCHMARK(BM_ScaleWholeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
