#pragma once
// A full farm staged on the real farm scene at 960 x 640 (480 x 320 points on a retina phone): every
// block bought, every cell of the playable land used by a crop field or a decoration, 50 animated
// decorations, 20 mushrooms and the rabbit walking its rounds. Shared by the farm benchmarks and
// the program that writes such a farm as a save file. Reads the resources the build puts in
// build/resources.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "BuiltPackage.h"
#include "Data/UserData.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLMirelAnimation.h"
#include "Farm/VLTileBaseClass.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "VLEventManager.h"
#include "VLPlistClass.h"
#include "crypto/Random.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/HeadlessClock.h"
#include "engine/Renderer.h"
#include "engine/TileMap.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "services/Store.h"

namespace fullfarm {

// Items of the packaged item table.
constexpr int kCrops[] = {101, 102, 103, 104};  // 2 x 2 fields
constexpr int kSmallDecos[] = {403, 418};       // one-cell decoration, road piece
constexpr int kAnimatedSmall = 441;             // one-cell animated decoration
constexpr int kAnimatedLarge[] = {417, 440};    // 2 x 2 animated decorations
constexpr int kMushroomKinds = 3;
constexpr int kAnimatedDecos = 50;
constexpr int kMushrooms = 20;

struct FullFarm {
  std::optional<eng::HeadlessClock> clock;
  std::shared_ptr<svc::FakeStore> store = std::make_shared<svc::FakeStore>();
  std::unique_ptr<VLPlistClass> plist;
  fnd::RefPtr<User> user;
  fnd::RefPtr<eng::Scene> scene;
  fnd::RefPtr<VLTileBaseClass> farm;
  int fields = 0, decorations = 0, animated = 0, mushrooms = 0, freeCells = 0;

  explicit FullFarm(bool owedVersionGift = true) {
    fnd::setLogLevel(fnd::LogLevel::Error);
    eng::Director& d = testsupport::resetRetinaPhoneDirector();
    clock.emplace();
    cry::Random::shared().seed(20);

    testsupport::useBuiltPackage(false);
    VLEventManager::destroyFarmEventManager();
    svc::Store::setShared(store);
    plist = testsupport::installBuiltTables();

    user = User::initForRestart();
    user->status()->setTutorialFinished(true);
    // Without the version-up gift's window the farm opens bare (as for a player who started on
    // this version).
    if (!owedVersionGift)
      user->status()->versionUpBonusFlags().set(fnd::Value::int32(VLTileBaseClass::versionBonusKey()), fnd::Value(false));
    testsupport::gameContext().user = user;
    farm = VLTileBaseClass::node();
    if (!farm) return;
    scene = eng::Scene::create();
    scene->addChild(farm.get(), 0);
    d.runWithScene(scene.get());
    clock->stepFrames(1);
    clock->stepFrames(int(1.7 * 60));  // the opening fade and wait
    furnish();
    clock->stepFrames(2);
  }

  ~FullFarm() {
    farm = nullptr;
    scene = nullptr;
    eng::Director::shared().reset();
    VLEventManager::destroyFarmEventManager();
    testsupport::uninstallTables();
    testsupport::resetGameContext();
    svc::Store::setShared(nullptr);
    user = nullptr;
    plist = nullptr;
    clock.reset();
  }

  void furnish() {
    VLMapUtility& m = *farm->mapU();
    // Every expansion block bought.
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x)
        if (TileData* b = m.tileDataByTilePosition({float(x), float(y)}); b && b->GID() == 23)
          m.removeExpandableBlock({float(x), float(y)});
    // Room for the mushrooms and the rabbit's round: a road along row 40.
    for (int x = 30; x < 50; ++x)
      if (m.AreaEmptyCheck({float(x), 40}, 11)) m.tileMake(m.positionAt({float(x), 40}), 14, 418, false);
    // The animated decorations first, spread over the farm, then 2 x 2 fields, then single cells.
    int n = 0;
    // (The playable land is the cross of columns 19-60 by rows 31-48 and columns 31-48 by rows 19-60.)
    for (int y = 20; y <= 60 && animated < kAnimatedDecos; y += 3)
      for (int x = 20; x <= 60 && animated < kAnimatedDecos; x += 3) {
        const bool large = (n++ % 3) == 0;
        const eng::Vec2 t{float(x), float(y)};
        if (!m.AreaEmptyCheck(t, large ? 22 : 11)) continue;
        m.tileMake(m.positionAt(t), 13, large ? kAnimatedLarge[n % 2] : kAnimatedSmall, n % 4 == 0);
        ++animated;
      }
    // Twenty cells kept for mushrooms, spread along the road.
    std::vector<eng::Vec2> mushroomCells;
    for (int y = 41; y < 80 && int(mushroomCells.size()) < kMushrooms; y += 2)
      for (int x = 30; x < 50 && int(mushroomCells.size()) < kMushrooms; x += 4)
        if (m.AreaEmptyCheck({float(x), float(y)}, 11)) mushroomCells.push_back({float(x), float(y)});
    auto reserved = [&](eng::Vec2 t) {
      for (eng::Vec2 c : mushroomCells)
        if (c.x == t.x && c.y == t.y) return true;
      return false;
    };
    for (int y = 1; y < 80; y += 2)
      for (int x = 1; x < 80; x += 2) {
        const eng::Vec2 t{float(x), float(y)};
        if (reserved(t) || reserved({t.x - 1, t.y}) || reserved({t.x, t.y - 1}) || reserved({t.x - 1, t.y - 1})) continue;
        if (!m.AreaEmptyCheck(t, 22)) continue;
        m.tileMake(m.positionAt(t), 5, kCrops[(x + y) % 4], false);
        ++fields;
      }
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x) {
        const eng::Vec2 t{float(x), float(y)};
        if (reserved(t) || !m.AreaEmptyCheck(t, 11)) continue;
        m.tileMake(m.positionAt(t), 10, kSmallDecos[0], (x + y) % 2 == 0);
        ++decorations;
      }
    for (eng::Vec2 c : mushroomCells) {
      m.tileMake(m.positionAt(c), 25, 1 + mushrooms % kMushroomKinds, false);
      ++mushrooms;
    }
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x) freeCells += m.AreaEmptyCheck({float(x), float(y)}, 11);
    walk();
  }

  // The rabbit walks the road to and fro for as long as the benchmark runs.
  void walk() {
    VLMirelAnimation* rabbit = farm->mirel();
    VLMapUtility* m = farm->mapU();
    if (!rabbit || !m) return;
    rabbit->stopActionByTag(VLMirelAnimation::kWalkTag);
    rabbit->setPosition(m->positionAt({30, 40}));
    fnd::Array there, back;
    for (int x = 31; x < 50; ++x) there.push_back(fnd::Value(x + 80 * 40));
    for (int x = 48; x >= 30; --x) back.push_back(fnd::Value(x + 80 * 40));
    auto round = eng::Sequence::create(
        {eng::ActionPtr(dynamic_cast<eng::FiniteTimeAction*>(
             rabbit->walkAnimation(there, m->hatakeLayer(), eng::CallFunc::create([] {})).get())),
         eng::ActionPtr(dynamic_cast<eng::FiniteTimeAction*>(
             rabbit->walkAnimation(back, m->hatakeLayer(), eng::CallFunc::create([] {})).get()))});
    auto forever = eng::RepeatForever::create(round);
    forever->setTag(VLMirelAnimation::kWalkTag);
    rabbit->runAction(forever.get());
  }

  // True when the farm was built; else the benchmark is skipped with the reason.
  bool built(benchmark::State& state) const {
    if (!farm) state.SkipWithError("the farm scene could not be built");
    return farm != nullptr;
  }

  // One frame stepped and drawn by `r`; how long it took in milliseconds.
  double frame(eng::SoftwareRenderer& r) {
    const auto t0 = std::chrono::steady_clock::now();
    r.beginFrame({0, 0, 0, 255});
    clock->stepFrames(1, &r);
    r.endFrame();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }

  void report(benchmark::State& state) const {
    // What moves: every running action of the scene, and how far the rabbit is from its start.
    state.counters["actions"] = double(eng::Director::shared().actionManager().totalRunningActions());
    if (farm->mirel() && farm->mapU()) {
      const eng::Vec2 start = farm->mapU()->positionAt({30, 40}), now = farm->mirel()->position();
      state.counters["rabbit_from_start"] = std::hypot(now.x - start.x, now.y - start.y);
    }
    state.counters["fields"] = fields;
    state.counters["decorations"] = decorations;
    state.counters["animated"] = animated;
    state.counters["mushrooms"] = mushrooms;
    state.counters["free_cells"] = freeCells;
  }
};

}  // namespace fullfarm
