// The full farm of FullFarm.h. Measured per frame: the logic step (timers, actions, the
// farm's schedules) and the software render of the scene as the player sees it, at the zooms the
// farm allows (0.48, the phone's least, to 1.2), and the load of such a farm to its first frame.
// With MIREL_BENCH_PNG_DIR set, each render writes its last frame there (to compare builds).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "FullFarm.h"
#include "UILayers/MarketWindows.h"
#include "engine/Animation.h"
#include "engine/EngineView.h"
#include "engine/Renderer.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "foundation/RunLoop.h"

namespace {

using fullfarm::FullFarm;

void BM_FullFarmLogicStep(benchmark::State& state) {
  FullFarm f;
  if (!f.built(state)) return;
  for (auto _ : state) f.clock->stepFrames(1);
  f.report(state);
}
BENCHMARK(BM_FullFarmLogicStep)->Unit(benchmark::kMillisecond);

// Zooms the map as a pinch does (kept in the map's bounds); `percent` 0 keeps the opening zoom.
void zoomMap(FullFarm& f, int64_t percent) {
  eng::TileMap* m = f.farm->map();
  if (!m || percent <= 0) return;
  m->setScale(float(percent) / 100.0f);
  m->setPosition(f.farm->mapU()->mapFix(m->position()));
}

void writeFrame(const eng::SoftwareRenderer& r, const std::string& name) {
  const char* dir = std::getenv("MIREL_BENCH_PNG_DIR");
  if (dir && *dir) r.capturePNG(std::string(dir) + "/" + name + ".png");
}

// The render of the scene as shown (map_only 0), or of the map alone, without the status window,
// HUD and tool bar (map_only 1): where the time goes. zoom: the map's scale in percent (0: the
// opening zoom, 0.65).
void BM_FullFarmRender(benchmark::State& state) {
  FullFarm f;
  if (!f.built(state)) return;
  if (state.range(0) == 1)
    for (auto& c : f.farm->children())
      if (c->tag() != VLTileBaseClass::kMapTag) c->setVisible(false);
  zoomMap(f, state.range(1));
  eng::Director& d = eng::Director::shared();
  eng::SoftwareRenderer r(d.winSize(), d.contentScaleFactor());
  for (auto _ : state) {
    r.beginFrame({0, 0, 0, 255});
    d.drawScene(r);
    r.endFrame();
    benchmark::DoNotOptimize(r.frameBuffer());
  }
  writeFrame(r, "full_farm_map" + std::to_string(state.range(0)) + "_zoom" + std::to_string(state.range(1)));
  state.counters["pixels_w"] = r.pixelWidth();
  state.counters["pixels_h"] = r.pixelHeight();
  state.counters["quads"] = double(r.stats().quads);
  state.counters["drawn"] = double(r.stats().quads - r.stats().culled);
  f.report(state);
}
BENCHMARK(BM_FullFarmRender)
    ->Unit(benchmark::kMillisecond)
    ->ArgNames({"map_only", "zoom"})
    ->ArgsProduct({{0, 1}, {0, 48, 100, 120}});

// Both in one frame, as the game runs it; "worst_ms" is the slowest frame seen.
void BM_FullFarmFrame(benchmark::State& state) {
  FullFarm f;
  if (!f.built(state)) return;
  zoomMap(f, state.range(0));
  eng::Director& d = eng::Director::shared();
  eng::SoftwareRenderer r(d.winSize(), d.contentScaleFactor());
  double worst = 0;
  for (auto _ : state) {
    worst = std::max(worst, f.frame(r));
  }
  state.counters["worst_ms"] = worst;
  f.report(state);
}
BENCHMARK(BM_FullFarmFrame)->Unit(benchmark::kMillisecond)->ArgName("zoom")->Arg(0)->Arg(48);

// A frame as the window makes it while the farm is left alone: the renderer draws anew only where
// the frame's list differs from the last one's. "redrawn" is the mean share of the frame's pixels
// drawn anew. day_later 1: the farm a day after it was furnished, as a player finds it on coming
// back (every crop ripe and every decoration due, each with its bobbing bubble). With
// MIREL_BENCH_PNG_DIR set, the last frame is written there.
void BM_FullFarmIdleWindowFrame(benchmark::State& state) {
  FullFarm f;
  if (!f.built(state)) return;
  zoomMap(f, state.range(0));
  if (state.range(1)) {
    f.clock->advanceWallClock(24 * 3600);
    f.clock->stepFrames(120);
  }
  eng::Director& d = eng::Director::shared();
  eng::SoftwareRenderer r(d.winSize(), d.contentScaleFactor());
  r.setSkipUnchangedFrames(true);
  double redrawn = 0;
  for (auto _ : state) {
    f.frame(r);
    redrawn += double(r.redrawnPixels());
  }
  writeFrame(r, "full_farm_idle_zoom" + std::to_string(state.range(0)) + (state.range(1) ? "_day_later" : ""));
  state.counters["redrawn"] = redrawn / double(state.iterations()) / (double(r.pixelWidth()) * r.pixelHeight());
  f.report(state);
}
// A fixed count of frames, so the last frame is the same picture from build to build.
BENCHMARK(BM_FullFarmIdleWindowFrame)
    ->Unit(benchmark::kMillisecond)
    ->ArgNames({"zoom", "day_later"})
    ->ArgsProduct({{0, 48, 100}, {0}})
    ->Args({0, 1})
    ->Iterations(300);

// What the renderer's pixel work does to the caches between two frames of the game: the walk and
// the actions find little of the scene's memory left in the core's own caches (level 1), or in any
// cache (level 2: the last-level cache is shared with other programs and evicted too).
void flushCaches(int64_t level) {
  static std::vector<uint64_t> junk(size_t(48) << 17);  // 48 MB, past the last-level cache
  const size_t bytes = level >= 2 ? junk.size() * 8 : size_t(8) << 20;
  for (size_t i = 0; i < bytes / 8; i += 8) junk[i] += i;
  benchmark::DoNotOptimize(junk.data());
}

// A draw target that only counts what it is handed: the time left is the scene walk's own.
class CountingContext : public eng::RenderContext {
 public:
  void drawTexturedQuad(const eng::Texture&, const eng::Vec2 corners[4], const eng::Vec2*, eng::Color4B) override {
    ++quads;
    sum += corners[0].x;
  }
  void fillQuad(const eng::Vec2*, const eng::Color4B*) override { ++quads; }
  void pushClip(const eng::Rect&) override {}
  void popClip() override {}
  size_t quads = 0;
  float sum = 0;
};

// The farm as built or, with day_later 1, a day later: every crop and decoration with its bobbing
// bubble. False (the run skipped) when it cannot be built.
bool builtAsAsked(FullFarm& f, benchmark::State& state) {
  if (!f.built(state)) return false;
  if (state.range(1)) {
    f.clock->advanceWallClock(24 * 3600);
    f.clock->stepFrames(120);
  }
  return true;
}

// With cold 1 or 2, the caches as a frame of the game leaves them, emptied outside the timing.
void leaveCachesCold(benchmark::State& state) {
  if (!state.range(0)) return;
  state.PauseTiming();
  flushCaches(state.range(0));
  state.ResumeTiming();
}

// The scene walk of the idle farm alone (every node visited, every quad handed on, nothing
// drawn), with the caches cold or warm (cold 0).
void BM_FullFarmWalk(benchmark::State& state) {
  FullFarm f;
  if (!builtAsAsked(f, state)) return;
  CountingContext ctx;
  for (auto _ : state) {
    leaveCachesCold(state);
    ctx.quads = 0;
    eng::Director::shared().drawScene(ctx);
    benchmark::DoNotOptimize(ctx.sum);
  }
  state.counters["quads"] = double(ctx.quads);
}
BENCHMARK(BM_FullFarmWalk)->Unit(benchmark::kMicrosecond)->ArgNames({"cold", "day_later"})->ArgsProduct({{0, 1, 2}, {0, 1}});

// One step of every running action of the idle farm (the bubbles' bobs among them), with the
// caches cold or warm (cold 0).
void BM_FullFarmActionStep(benchmark::State& state) {
  FullFarm f;
  if (!builtAsAsked(f, state)) return;
  eng::ActionManager& actions = eng::Director::shared().actionManager();
  for (auto _ : state) {
    leaveCachesCold(state);
    actions.update(1.0f / 30);
  }
  f.report(state);
}
BENCHMARK(BM_FullFarmActionStep)->Unit(benchmark::kMicrosecond)->ArgNames({"cold", "day_later"})->ArgsProduct({{0, 1, 2}, {0, 1}});

// The load of the farm scene (`cold`: with every cache emptied first, its frames drawn as the
// window draws them), its first frame, then `after` frames of which the slowest is reported.
void farmLoad(benchmark::State& state, bool cold, int after) {
  FullFarm f;
  if (!f.built(state)) return;
  eng::Director& d = eng::Director::shared();
  eng::SoftwareRenderer r(d.winSize(), d.contentScaleFactor());
  double worst = 0;
  size_t tiles = 0, textures = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The farm on show goes first (its sprites, timers and observers with it).
    f.scene->removeAllChildren();
    f.farm = nullptr;
    f.clock->stepFrames(1);
    tiles = f.user->Tiles().size();
    if (cold) {
      eng::AnimationCache::shared().removeAll();
      eng::FrameCache::shared().removeAll();
      eng::TextureCache::shared().removeAll();
      r.setSkipUnchangedFrames(true);
    }
    state.ResumeTiming();
    f.farm = VLTileBaseClass::node();
    f.scene->addChild(f.farm.get(), 0);
    f.frame(r);
    state.PauseTiming();
    textures = eng::TextureCache::shared().count();
    for (int i = 0; i < after; ++i) worst = std::max(worst, f.frame(r));
    state.ResumeTiming();
  }
  if (cold) writeFrame(r, "full_farm_cold_start");
  state.counters["tiles"] = double(tiles);
  state.counters["textures"] = double(textures);
  state.counters["worst_frame_ms"] = worst;
}

// A full farm read from the player's tiles: the farm scene made anew (the map, every tile's sprite
// and timer, the HUD) and its first frame stepped and rendered. "worst_frame_ms" is the slowest of
// the first 30 frames after it (work the load leaves for later frames).
void BM_FullFarmLoad(benchmark::State& state) { farmLoad(state, false, 30); }
BENCHMARK(BM_FullFarmLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same from cold: no texture, frame list or animation loaded before (as at the game's start),
// so every sheet the farm uses is read and decoded on the way to the first frame (or after it,
// before its pictures show). "textures" is how many the cache holds after the first frame,
// "worst_frame_ms" the slowest of the second's frames after it.
void BM_FullFarmColdStart(benchmark::State& state) { farmLoad(state, true, 60); }
BENCHMARK(BM_FullFarmColdStart)->Unit(benchmark::kMillisecond)->Iterations(8);

// One frame as the game's loop runs it: the main queue, then the step and the drawing.
double gameFrame(FullFarm& f, eng::SoftwareRenderer& r) {
  const auto t0 = std::chrono::steady_clock::now();
  fnd::RunLoop::main().drain();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() + f.frame(r);
}

// A tap of the player's finger at a point of the screen (engine points): two frames down, two up.
void tap(FullFarm& f, eng::SoftwareRenderer& r, eng::Vec2 at, double* worst = nullptr) {
  static int touchId = 100;
  eng::Director& d = eng::Director::shared();
  const int id = ++touchId;
  for (eng::TouchPhase phase : {eng::TouchPhase::Began, eng::TouchPhase::Ended}) {
    d.view().queueTouch(phase, id, d.engineToView(at));
    for (int i = 0; i < 2; ++i) {
      const double ms = gameFrame(f, r);
      if (worst) *worst = std::max(*worst, ms);
    }
  }
}

// The first window the player opens on the full farm: the shop, as the HUD's shop button opens it.
// The time reported is the longest frame from the tap until the window is in (a second), the
// frames drawn as the window draws them (only where they changed); "first_ms" is that of the
// first opening (nothing of the shop loaded before), the other rounds open it again.
void BM_FullFarmFirstPopup(benchmark::State& state) {
  registerMarketWindows();
  FullFarm f(false);
  if (!f.built(state)) return;
  eng::Director& d = eng::Director::shared();
  eng::SoftwareRenderer r(d.winSize(), d.contentScaleFactor());
  r.setSkipUnchangedFrames(true);
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) gameFrame(f, r);
  };
  double worst = 0, first = 0;
  int round = 0;
  for (auto _ : state) {
    double longest = 0;
    f.farm->shopCallBack(nullptr);  // what the HUD's shop button does
    longest = gameFrame(f, r);
    for (int i = 0; i < 60; ++i) longest = std::max(longest, gameFrame(f, r));
    state.SetIterationTime(longest / 1000);
    worst = std::max(worst, longest);
    state.PauseTiming();
    if (round++ == 0) {
      first = longest;
      writeFrame(r, "full_farm_first_popup");
    }
    tap(f, r, {452, 292});  // the shop's close button, top right
    frames(40);
    state.ResumeTiming();
  }
  state.counters["worst_ms"] = worst;
  state.counters["first_ms"] = first;
  state.counters["textures"] = double(eng::TextureCache::shared().count());
  unregisterMarketWindows();
}
BENCHMARK(BM_FullFarmFirstPopup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

}  // namespace
