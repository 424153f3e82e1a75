#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "Farm/FarmTables.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLPathFinder.h"
#include "User.h"
#include "crypto/Random.h"
#include "engine/Director.h"
#include "engine/HeadlessClock.h"
#include "engine/Node.h"
#include "engine/TileMap.h"

namespace {

std::string blankFarmTmx() {
  std::string zeros;
  for (int i = 0; i < 80 * 80; ++i) zeros += i ? ",0" : "0";
  std::string x =
      "<?xml version=\"1.0\"?><map version=\"1.0\" orientation=\"isometric\" width=\"80\" height=\"80\" "
      "tilewidth=\"80\" tileheight=\"40\"><tileset firstgid=\"1\" name=\"hatake\" tilewidth=\"80\" tileheight=\"40\" "
      "tilecount=\"32\"/><tileset firstgid=\"33\" name=\"land\" tilewidth=\"240\" tileheight=\"100\" tilecount=\"1\"/>";
  for (const char* name : {"base", "land", "hatake"})
    x += std::string("<layer name=\"") + name + "\" width=\"80\" height=\"80\"><data encoding=\"csv\">" + zeros + "</data></layer>";
  return x + "</map>";
}


// A farm as players have it: the new-farm layout (blocks and fogged markets blocked, the land
// beyond the expansion area dearest), half of the blocks bought, a road cross through the farm,
// and decorations on every seventh free cell; routes between random free cells of the farm.
void BM_PathFinderFarmRoute(benchmark::State& state);

struct PlantedFarm {
  eng::HeadlessClock clock;
  fnd::RefPtr<User> user = User::initForRestart();
  fnd::RefPtr<eng::TileMap> map = eng::TileMap::createWithXML(blankFarmTmx());
  fnd::RefPtr<eng::Scene> scene = eng::Scene::create();
  fnd::RefPtr<VLMapUtility> mapU;
  explicit PlantedFarm(bool planted = true) {
    eng::Director::shared().reset();
    user->setTiles(&user->status()->Tiles());
    scene->addChild(map.get());
    eng::Director::shared().runWithScene(scene.get());
    clock.stepFrames(1);
    auto tables = std::make_shared<FarmTables>(
        fnd::Array{fnd::Value::dict({{"id", 120}, {"sd_type", 1}, {"size", 11}, {"seconds", 300}, {"mature_time", 600},
                                     {"anime1_file", "a1.png"}, {"anime2_file", "a2.png"}, {"anime3_file", "a3.png"}})},
        fnd::Array{});
    mapU = VLMapUtility::initWithMap(map.get(), user.get(), tables);
    if (!planted) return;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x) {
        auto r = fnd::makeRef<TileData>();
        r->setGID(5);
        r->setID(120);
        r->setX(x);
        r->setY(y);
        r->setTimeLeftCrops(600);
        // Every plant falls due in the same frame, 0.2 s from now.
        r->setTime(fnd::Date::now() + 0.2 + 200);
        user->Tiles().set(TileData::tileKey(x, y), fnd::Value(r));
      }
  }
  ~PlantedFarm() {
    mapU = nullptr;
    eng::Director::shared().reset();
  }
};

double millisecondsOf(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Plants of a stage among those the map shows (the load leaves out row 0 and column 0).
size_t plantsAt(const PlantedFarm& farm, int gid) {
  size_t n = 0;
  for (auto& [key, value] : farm.user->Tiles())
    if (auto* r = value.objectAs<TileData>(); r && r->GID() == gid && r->x() >= 1 && r->y() >= 1) ++n;
  return n;
}

// All 6,400 plants (6,241 shown) fall due in the same frame (each gets its new picture and timer). The time is
// the slowest frame of the pass (the work is spread over frames); "frames" counts the frames until
// every plant has changed stage, "total_ms" their sum.
void BM_TimerPassFullMap(benchmark::State& state) {
  double frames = 0, total = 0;
  for (auto _ : state) {
    auto farm = std::make_unique<PlantedFarm>();
    farm->mapU->loadTiles();  // stage 5 -> first change due 0.2 s from now
    farm->clock.stepFrames(11);
    double worst = 0, sum = 0;
    int n = 0;
    while (plantsAt(*farm, 5) > 0 && n < 120) {
      const double ms = millisecondsOf([&] { farm->clock.stepFrames(1); });
      worst = std::max(worst, ms);
      sum += ms;
      ++n;
    }
    state.SetIterationTime(worst / 1000);
    frames = n;
    total = sum;
    farm.reset();
  }
  state.counters["frames"] = frames;
  state.counters["total_ms"] = total;
  state.SetItemsProcessed(state.iterations() * 6400);
}
void BM_PathFinderFarmRoute(benchmark::State& state) {
  cry::Random::shared().seed(7);
  PlantedFarm farm(false);
  VLMapUtility& u = *farm.mapU;
  u.defaultExpandableTile();
  int n = 0;
  for (int y = 16; y <= 64; y += 6)
    for (int x = 16; x <= 64; x += 6)
      if (TileData* b = u.tileDataByTilePosition({float(x), float(y)}); b && b->GID() == 23 && (n++ % 2 == 0))
        u.removeExpandableBlock({float(x), float(y)});
  VLPathFinder& pf = u.pathFinder();
  std::vector<std::pair<int, int>> free;
  cry::Random rng(11);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) {
      if (pf.nodeCost(x, y) != 500) continue;
      if (x == 40 || y == 40) pf.changeCost(1, x, y);
      else if (rng.random() % 7 == 0) pf.changeCost(9999, x, y);
      else free.emplace_back(x, y);
    }
  std::vector<std::pair<fnd::Point, fnd::Point>> pairs;
  for (int i = 0; i < 500; ++i) {
    auto a = free[rng.random() % free.size()], b = free[rng.random() % free.size()];
    pairs.push_back({{double(a.first), double(a.second)}, {double(b.first), double(b.second)}});
  }
  std::vector<double> times;
  for (auto _ : state)
    for (auto& [s, d] : pairs) {
      fnd::Array route;
      auto t0 = std::chrono::steady_clock::now();
      pf.findPath(s, d, route);
      auto t1 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(route);
      times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
  std::sort(times.begin(), times.end());
  state.counters["median_us"] = times[times.size() / 2];
  state.counters["p99_us"] = times[times.size() * 99 / 100];
  state.counters["worst_us"] = times.back();
  state.counters["free_cells"] = double(free.size());
  state.SetItemsProcessed(int64_t(times.size()));
}
BENCHMARK(BM_PathFinderFarmRoute)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_TimerPassFullMap)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// A frame in which nothing is due: the cost of 6,400 waiting timers.
void BM_IdleFrameFullMap(benchmark::State& state) {
  PlantedFarm farm;
  farm.mapU->loadTiles();
  for (auto _ : state) farm.clock.stepFrames(1);
}
BENCHMARK(BM_IdleFrameFullMap)->Unit(benchmark::kMicrosecond);

// The foreground refresh over the fully planted map: the call, then the frames that finish its
// sprites. The time is the slowest of them; "frames" counts the frames after the call.
void BM_UpdateTilesFullMap(benchmark::State& state) {
  PlantedFarm farm;
  farm.mapU->loadTiles();
  double frames = 0, total = 0, call = 0;
  for (auto _ : state) {
    call = millisecondsOf([&] { farm.mapU->updateTiles(); });
    double worst = call, sum = call;
    int n = 0;
    while (farm.map->isScheduled("refreshTiles") && n < 120) {
      const double ms = millisecondsOf([&] { farm.clock.stepFrames(1); });
      worst = std::max(worst, ms);
      sum += ms;
      ++n;
    }
    state.SetIterationTime(worst / 1000);
    frames = n;
    total = sum;
  }
  state.counters["frames"] = frames;
  state.counters["total_ms"] = total;
  state.counters["call_ms"] = call;
  state.SetItemsProcessed(state.iterations() * 6400);
}
BENCHMARK(BM_UpdateTilesFullMap)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
