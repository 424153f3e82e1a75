// A normal snack-toss round at 960 x 640 (480 x 320 points on a retina phone) with its three guests
// and a food flicked every frame from the three plates in turn, aimed at the guests, so that about
// twenty-five foods are in flight or landing at any time. Measured per frame: the logic step (the
// round's frame check, the guests' drain, bars, cravings and eating, every food's flight, scale
// and collision test, actions) and the software render of the scene.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "BuiltPackage.h"
#include "Data/UserData.h"
#include "MiniGame/MiniGameLinks.h"
#include "MiniGame/MiniGameRoster.h"
#include "MiniGame/MySingleTon.h"
#include "MiniGame/VivavIzazid.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "VLPlistClass.h"
#include "crypto/Random.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/HeadlessClock.h"
#include "engine/Renderer.h"
#include "engine/TouchDispatcher.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"

namespace {

struct FullRound {
  std::optional<eng::HeadlessClock> clock;
  std::unique_ptr<VLPlistClass> plist;
  fnd::RefPtr<User> user;
  fnd::RefPtr<eng::Scene> scene;
  VivavIzazid* round = nullptr;
  int next = 0;
  int touchId = 1;
  int frame = 0;

  FullRound() {
    fnd::setLogLevel(fnd::LogLevel::Error);
    testsupport::resetRetinaPhoneDirector();
    clock.emplace();
    cry::Random::shared().seed(30);
    testsupport::useBuiltPackage(false);
    plist = testsupport::installBuiltTables();
    MySingleTon::loadAllTexture();
    user = User::initForRestart();
    testsupport::gameContext().user = user;
    user->setSelectedFood(fnd::Value::array({101, 201, 301}));
    start();
  }

  ~FullRound() {
    scene = nullptr;
    eng::Director::shared().reset();
    testsupport::uninstallTables();
    testsupport::resetGameContext();
    user = nullptr;
    plist = nullptr;
    clock.reset();
  }

  void start() {
    for (const char* id : {"101", "201", "301"}) user->status()->foodPossession().set(fnd::Value(id), fnd::Value(100000));
    MiniGameRoster::build(user.get(), false);
    scene = VivavIzazid::scene();
    eng::Director::shared().runWithScene(scene.get());
    clock->stepFrames(1);
    round = dynamic_cast<VivavIzazid*>(scene->children().front().get());
    if (round && round->startDialog()) round->startDialog()->pushOk();
    // Guests that never fill up or leave, so the round runs on until its clock.
    if (round)
      for (const auto& g : round->charaArray()) {
        g->setMaxHP(1e9f);
        g->setCurrentHP(1e8f);
        g->setDecreaseSpeed(0.5f);
      }
    clock->stepFrames(1);
    for (int i = 0; i < 40; ++i) step();  // the steady state: a full sky
  }

  // One frame: every `every` frames a food flicked (down, an aimed drag, up in the same frame),
  // then the frame run.
  void step(int every = 1) {
    if (!round || round->gameStoped()) return;
    if (frame++ % every != 0) {
      clock->stepFrames(1);
      return;
    }
    MyTable* table = round->table();
    const size_t plate = size_t(next++ % 3);
    const auto& guests = round->charaArray();
    if (plate < table->foodArray().size() && !guests.empty()) {
      fnd::RefPtr<MyFood> food = table->foodArray()[plate];
      eng::Director& d = eng::Director::shared();
      const eng::Vec2 from = food->position();
      const eng::Vec2 target = guests[plate % guests.size()]->myPosi();
      const eng::Vec2 lifted{from.x, 0.2f * d.winSize().height + 10};
      // A brisk flick: a last step of 19 points up gives the capped speed of 400 points a second.
      const float vy = 400, vx = vy * (target.x - lifted.x) / (target.y - lifted.y);
      const float dx = vx >= 1 ? std::sqrt(vx) - 1 : -std::sqrt(1 - vx);
      auto t = fnd::makeRef<eng::Touch>(touchId++, d.engineToView(from), 0.0);
      d.touchDispatcher().touchesBegan(eng::TouchSet({t.get()}));
      t->moveTo(d.engineToView(lifted), 0.0);
      d.touchDispatcher().touchesMoved(eng::TouchSet({t.get()}));
      t->moveTo(d.engineToView(lifted + eng::Vec2{dx, 19}), 0.0);
      d.touchDispatcher().touchesMoved(eng::TouchSet({t.get()}));
      d.touchDispatcher().touchesEnded(eng::TouchSet({t.get()}));
    }
    clock->stepFrames(1);
  }

  int inFlight() const {
    int n = 0;
    if (round)
      for (const auto& c : round->children())
        if (auto* f = dynamic_cast<MyFood*>(c.get()); f && f->isFlying()) ++n;
    return n;
  }

  void report(benchmark::State& state) const {
    state.counters["guests"] = round ? double(round->charaArray().size()) : 0;
    state.counters["foods_in_flight"] = inFlight();
    state.counters["nodes"] = round ? double(round->childrenCount()) : 0;
    state.counters["actions"] = double(eng::Director::shared().actionManager().totalRunningActions());
  }
};

void BM_MiniGameRoundLogicStep(benchmark::State& state) {
  FullRound f;
  if (!f.round) {
    state.SkipWithError("the round could not be built");
    return;
  }
  double flying = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    if (f.round->gameStoped()) {
      state.PauseTiming();
      f.scene = nullptr;
      f.start();
      state.ResumeTiming();
    }
    f.step(int(state.range(0)));
    flying += f.inFlight();
    ++frames;
  }
  f.report(state);
  state.counters["mean_in_flight"] = frames ? flying / double(frames) : 0;
}
// A flick every frame (argument 1: more than fingers do, the worst case) or every sixth frame.
BENCHMARK(BM_MiniGameRoundLogicStep)->Unit(benchmark::kMillisecond)->ArgName("flick_every")->Arg(1)->Arg(6);

void BM_MiniGameRoundRender(benchmark::State& state) {
  FullRound f;
  if (!f.round) {
    state.SkipWithError("the round could not be built");
    return;
  }
  eng::Director& d = eng::Director::shared();
  eng::SoftwareRenderer r(d.winSize(), d.contentScaleFactor());
  for (auto _ : state) {
    r.beginFrame({0, 0, 0, 255});
    d.drawScene(r);
    r.endFrame();
    benchmark::DoNotOptimize(r.frameBuffer());
  }
  state.counters["pixels_w"] = r.pixelWidth();
  state.counters["pixels_h"] = r.pixelHeight();
  state.counters["quads"] = double(r.stats().quads);
  f.report(state);
}
BENCHMARK(BM_MiniGameRoundRender)->Unit(benchmark::kMillisecond);

}  // namespace
