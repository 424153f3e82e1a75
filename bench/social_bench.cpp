// A visited farm from the game server's reply to its first frame: the full snapshot (all 6,400
// cells of the map used) decoded with the save's own reader and drawn on the visit's map, then
// the first frame stepped and rendered at 960 x 640 (a retina phone). The decoding alone is
// measured too.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "BuiltPackage.h"
#include "Data/FarmSnapshot.h"
#include "Data/UserData.h"
#include "Social/FriendsScene.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "VLEventManager.h"
#include "VLPlistClass.h"
#include "VisitedFarm.h"
#include "crypto/Random.h"
#include "engine/Director.h"
#include "engine/HeadlessClock.h"
#include "engine/Renderer.h"
#include "foundation/Log.h"

namespace {

struct VisitStage {
  std::optional<eng::HeadlessClock> clock;
  std::unique_ptr<VLPlistClass> plist;
  fnd::RefPtr<User> user;
  fnd::RefPtr<eng::Scene> scene;
  std::vector<uint8_t> reply = testsupport::fullFarmArchive();

  VisitStage() {
    fnd::setLogLevel(fnd::LogLevel::Error);
    testsupport::resetRetinaPhoneDirector();
    clock.emplace();
    cry::Random::shared().seed(20);
    testsupport::useBuiltPackage(false);
    VLEventManager::destroyFarmEventManager();
    plist = testsupport::installBuiltTables();
    plist->animationCashMake();
    user = User::initForRestart();
    user->status()->setTutorialFinished(true);
    testsupport::gameContext().user = user;
    scene = eng::Scene::create();
    eng::Director::shared().runWithScene(scene.get());
    clock->stepFrames(1);
  }
  ~VisitStage() {
    scene = nullptr;
    eng::Director::shared().reset();
    VLEventManager::destroyFarmEventManager();
    testsupport::uninstallTables();
    testsupport::resetGameContext();
    user = nullptr;
    plist = nullptr;
    clock.reset();
  }
};

void BM_VisitFullFarmReplyToFirstFrame(benchmark::State& state) {
  VisitStage s;
  eng::Director& d = eng::Director::shared();
  eng::SoftwareRenderer r(d.winSize(), d.contentScaleFactor());
  const fnd::Value row = fnd::Value::dict({{"code", "FULLFM"}, {"farm_name", "Full"}, {"lv", 30}});
  size_t tiles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.scene->removeAllChildren();
    s.clock->stepFrames(1);
    fnd::RefPtr<FriendsScene> visit = FriendsScene::friendFarm(nullptr, row);
    if (!visit) {
      state.SkipWithError("the visit could not be built");
      return;
    }
    s.scene->addChild(visit.get(), 0);
    state.ResumeTiming();
    if (!visit->decordFarm(s.reply)) {
      state.SkipWithError("the full farm was refused");
      return;
    }
    r.beginFrame({0, 0, 0, 255});
    s.clock->stepFrames(1, &r);
    r.endFrame();
    tiles = visit->tiles().size();
  }
  state.counters["tiles"] = double(tiles);
  state.counters["reply_kB"] = double(s.reply.size()) / 1024.0;
}
BENCHMARK(BM_VisitFullFarmReplyToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_DecodeFullFarmSnapshot(benchmark::State& state) {
  const std::vector<uint8_t> reply = testsupport::fullFarmArchive();
  size_t tiles = 0;
  for (auto _ : state) {
    auto snapshot = FarmSnapshot::read(reply);
    tiles = snapshot ? snapshot->tiles.size() : 0;
    benchmark::DoNotOptimize(tiles);
  }
  state.counters["tiles"] = double(tiles);
}
BENCHMARK(BM_DecodeFullFarmSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace
