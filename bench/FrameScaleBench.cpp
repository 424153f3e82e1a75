// A 960 x 640 frame shown in a window of 1476 x 984 (as on a 1920 x 1080 screen): each frame the
// window pixels that 14 changed boxes of 78 x 80 frame pixels reach are scaled anew, as an idle
// farm's twinkles and bobbing bubbles change them; and the whole frame scaled once, for scale.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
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

// The same boxes scaled by one scaler kept from frame to frame, as the window keeps it.
void BM_ScaleChangedBoxesByAKeptScaler(benchmark::State& state) {
  const auto frame = noiseFrame();
  std::vector<uint32_t> window(size_t(kWindowW) * kWindowH);
  const PixelBox to{0, 0, kWindowW, kWindowH};
  FrameScaler scaler(kFrameW, kFrameH, to);
  std::vector<PixelBox> reaches;
  for (int i = 0; i < 14; ++i) {
    const int x = 20 + (i % 7) * 130, y = 30 + (i / 7) * 300;
    reaches.push_back(scaler.reach(x, y, x + 78, y + 80));
  }
  for (auto _ : state) {
    for (const PixelBox& r : reaches) scaler.scale(frame.data(), kFrameW, window.data(), kWindowW, r);
    benchmark::DoNotOptimize(window.data());
  }
}
BENCHMARK(BM_ScaleChangedBoxesByAKeptScaler)->Unit(benchmark::kMicrosecond);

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

// An idle farm's frame drawn whole once its bubbles bobbed: the frame against the one the
// window shows, 110 bubbles of 60 x 60 pixels a point lower, their outlines and marks differing.
struct BobbedFrames {
  std::vector<uint32_t> before = noiseFrame(), now = before;
  BobbedFrames() {
    for (int i = 0; i < 110; ++i) {
      const int cx = 40 + (i % 11) * 85, cy = 40 + (i / 11) * 60;
      for (int y = -30; y < 30; ++y)
        for (int x = -30; x < 30; ++x) {
          const int d2 = x * x + y * y, lower = x * x + (y - 2) * (y - 2);
          const bool ring = d2 >= 24 * 24 && d2 < 28 * 28, ringLower = lower >= 24 * 24 && lower < 28 * 28;
          const bool mark = std::abs(x) < 8 && std::abs(y - 1) < 9;
          if (ring != ringLower || mark) now[size_t(cy + y) * kFrameW + cx + x] ^= 0x404040;
        }
    }
  }
};

void BM_DifferingBoxesOfWholeFrame(benchmark::State& state) {
  const BobbedFrames f;
  std::vector<PixelBox> boxes;
  for (auto _ : state) {
    boxes.clear();
    differingBoxes(f.now.data(), kFrameW, f.before.data(), kFrameW, {0, 0, kFrameW, kFrameH}, 4096, boxes);
    benchmark::DoNotOptimize(boxes.data());
  }
  state.counters["boxes"] = double(boxes.size());
}
BENCHMARK(BM_DifferingBoxesOfWholeFrame)->Unit(benchmark::kMicrosecond);

// The same frame scaled only where it differs: its boxes found and their reaches scaled.
void BM_ScaleDifferingPixelsOfWholeFrame(benchmark::State& state) {
  const BobbedFrames f;
  std::vector<uint32_t> window(size_t(kWindowW) * kWindowH);
  FrameScaler scaler(kFrameW, kFrameH, {0, 0, kWindowW, kWindowH});
  std::vector<PixelBox> boxes;
  uint64_t scaled = 0;
  for (auto _ : state) {
    boxes.clear();
    scaled = 0;
    differingBoxes(f.now.data(), kFrameW, f.before.data(), kFrameW, {0, 0, kFrameW, kFrameH}, 4096, boxes);
    for (const PixelBox& b : boxes) {
      const PixelBox r = scaler.reach(b.x, b.y, b.x + b.w, b.y + b.h);
      scaler.scale(f.now.data(), kFrameW, window.data(), kWindowW, r);
      scaled += uint64_t(r.w) * uint64_t(r.h);
    }
    benchmark::DoNotOptimize(window.data());
  }
  state.counters["scaled"] = double(scaled);
}
BENCHMARK(BM_ScaleDifferingPixelsOfWholeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
