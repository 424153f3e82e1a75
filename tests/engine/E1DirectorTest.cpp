// Scene stack, scene switches at the frame boundary, the fade transition, device profiles.
#include <gtest/gtest.h>

#include <cstdlib>

#include "E1Fixture.h"
#include "engine/EngineView.h"
#include "engine/Menu.h"
#include "foundation/RunLoop.h"

using namespace eng;
using e1test::EngineFixture;

namespace {

using Log = std::vector<std::string>;

struct LoggedScene : Scene {
  Log* log;
  std::string name;
  LoggedScene(Log* l, std::string n) : log(l), name(std::move(n)) {}
  void onEnter() override {
    Scene::onEnter();
    log->push_back(name + ".enter");
  }
  void onEnterTransitionDidFinish() override {
    Scene::onEnterTransitionDidFinish();
    log->push_back(name + ".ready");
  }
  void onExit() override {
    Scene::onExit();
    log->push_back(name + ".exit");
  }
  void cleanup() override {
    Scene::cleanup();
    log->push_back(name + ".cleanup");
  }
  ~LoggedScene() override { log->push_back(name + ".gone"); }
};

class DirectorTest : public EngineFixture {
 protected:
  Log log;
  fnd::RefPtr<LoggedScene> make(const char* name) { return fnd::makeRef<LoggedScene>(&log, name); }
};

}  // namespace

TEST_F(DirectorTest, ReplaceSwitchesAtTheFrameBoundary) {
  Director& d = Director::shared();
  auto a = make("a");
  d.replaceScene(a);
  EXPECT_EQ(d.runningScene(), scene.get());  // not yet
  EXPECT_TRUE(log.empty());
  step();
  EXPECT_EQ(d.runningScene(), a.get());
  EXPECT_EQ(log, (Log{"a.enter", "a.ready"}));
  log.clear();
  auto b = make("b");
  d.replaceScene(b);
  step();
  // The old scene leaves (exit, cleanup) before the new one enters.
  EXPECT_EQ(log, (Log{"a.exit", "a.cleanup", "b.enter", "b.ready"}));
  EXPECT_EQ(d.sceneCount(), 1u);
}

TEST_F(DirectorTest, PushPopAndPopThenReplaceInOneHandler) {
  Director& d = Director::shared();
  auto farm = make("farm");
  d.replaceScene(farm);
  step();
  auto tutorial = make("tutorial");
  d.pushScene(tutorial);
  step();
  EXPECT_EQ(d.sceneCount(), 2u);
  EXPECT_FALSE(farm->isRunning());
  log.clear();
  // Pop and replace in the same handler: the scene below the tutorial is the one replaced.
  auto newFarm = make("newFarm");
  d.popScene();
  d.replaceScene(newFarm);
  EXPECT_EQ(d.sceneStack(), (std::vector<Scene*>{newFarm.get()}));
  step();
  EXPECT_EQ(d.runningScene(), newFarm.get());
  EXPECT_EQ(log, (Log{"tutorial.exit", "tutorial.cleanup", "newFarm.enter", "newFarm.ready"}));
  farm.reset();
  tutorial.reset();
  EXPECT_EQ(std::count(log.begin(), log.end(), "farm.gone"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "tutorial.gone"), 1);

  // A plain pop brings back the scene below, which enters again.
  auto over = make("over");
  d.pushScene(over);
  step();
  log.clear();
  d.popScene();
  step();
  EXPECT_EQ(log, (Log{"over.exit", "over.cleanup", "newFarm.enter", "newFarm.ready"}));
}

TEST_F(DirectorTest, FadeTransitionBlocksTouchesAndOrdersEnterExit) {
  Director& d = Director::shared();
  auto from = make("from");
  d.replaceScene(from);
  step();
  struct Tapper : Layer {
    int* taps;
    explicit Tapper(int* t) : taps(t) { setTouchEnabled(true); }
    void registerWithTouchDispatcher() override { registerTargeted(0, true); }
    bool onTouchBegan(Touch&) override {
      ++*taps;
      return true;
    }
  };
  int taps = 0;
  auto to = make("to");
  to->addChild(fnd::makeRef<Tapper>(&taps));
  log.clear();
  auto fade = FadeTransition::create(1.4f, to, {255, 255, 255});
  d.replaceScene(fade);
  step();
  EXPECT_EQ(log, (Log{"to.enter"}));  // the incoming scene enters at the start
  EXPECT_FALSE(d.touchDispatcher().isDispatchEvents());
  EngineView& view = d.view();
  int frames = 1;
  bool sawWhite = false;
  while (d.runningScene() == fade.get() && frames < 200) {
    view.queueTouch(TouchPhase::Began, frames, {100, 100});
    view.queueTouch(TouchPhase::Ended, frames, {100, 100});
    step();
    ++frames;
    if (fade->coverOpacity() == 255) sawWhite = true;
  }
  EXPECT_EQ(taps, 0);
  EXPECT_TRUE(sawWhite);
  // 1.4 s = 84 frames of time after the transition's zero frame.
  EXPECT_EQ(frames, 1 + 85);
  EXPECT_EQ(d.runningScene(), to.get());
  EXPECT_EQ(log, (Log{"to.enter", "from.exit", "to.ready", "from.cleanup"}));
  EXPECT_TRUE(d.touchDispatcher().isDispatchEvents());
  view.queueTouch(TouchPhase::Began, 999, {100, 100});
  step();
  EXPECT_EQ(taps, 1);
}

TEST_F(DirectorTest, PauseKeepsTouchesAndDrawing) {
  Director& d = Director::shared();
  int taps = 0;
  auto menu = Menu::create();
  auto item = MenuItem::create([&](MenuItem*) { ++taps; });
  item->setContentSize({40, 40});
  item->setPosition({100, 100});
  menu->addChild(item);
  scene->addChild(menu);
  d.pause();
  d.view().queueTouch(TouchPhase::Began, 1, d.engineToView({100, 100}));
  d.view().queueTouch(TouchPhase::Ended, 1, d.engineToView({100, 100}));
  step();
  EXPECT_EQ(taps, 1);
  d.resume();
}

TEST(DeviceProfileTest, ProfilesSuffixesAndEnvironment) {
  Director& d = Director::shared();
  d.reset();
  struct Case {
    const char* name;
    Size points;
    Size pixels;  // after enableRetina(true)
    bool pad;
    bool retina;
    std::string suffix;  // with the game's settings
  } cases[] = {
      {"phone", {480, 320}, {480, 320}, false, false, ""},
      {"phone-retina", {480, 320}, {960, 640}, false, true, "@2x"},
      {"phone-568", {568, 320}, {1136, 640}, false, true, "@2x"},
      {"pad", {1024, 768}, {1024, 768}, true, false, ""},
      {"pad-retina", {1024, 768}, {2048, 1536}, true, true, "@2x"},
  };
  for (const Case& c : cases) {
    DeviceProfile p;
    ASSERT_TRUE(DeviceProfile::byName(c.name, p));
    d.configure(p);
    d.setResourceSuffixes({"@2x", "", "@2x"});
    EXPECT_EQ(d.enableRetina(true), c.retina) << c.name;
    EXPECT_EQ(d.winSize(), c.points) << c.name;
    EXPECT_EQ(d.winSizeInPixels(), c.pixels) << c.name;
    EXPECT_EQ(d.isPad(), c.pad);
    EXPECT_EQ(d.resourceSuffix(), c.suffix) << c.name;
  }
  d.setResourceSuffixes({});
  EXPECT_EQ(d.resourceSuffix(), "-ipadhd");
  EXPECT_EQ(applyResourceSuffix("mirel_common.pvr.ccz", "@2x"), "mirel_common@2x.pvr.ccz");
  EXPECT_EQ(applyResourceSuffix("ui/button.png", "-hd"), "ui/button-hd.png");
  EXPECT_EQ(applyResourceSuffix("mirel_butt@2x.plist", "@2x"), "mirel_butt@2x.plist");
  EXPECT_EQ(applyResourceSuffix("noext", "@2x"), "noext@2x");
  d.setResourceSuffixes({"@2x", "", "@2x"});
  EXPECT_EQ(d.resourceCandidates("a.png"), (std::vector<std::string>{"a@2x.png", "a.png"}));

  setenv("MIREL_DEVICE", "pad", 1);
  EXPECT_EQ(DeviceProfile::fromEnvironment("phone").name, "pad");
  setenv("MIREL_DEVICE", "toaster", 1);
  EXPECT_EQ(DeviceProfile::fromEnvironment("phone").name, "phone");
  unsetenv("MIREL_DEVICE");
  EXPECT_EQ(DeviceProfile::fromEnvironment().name, "phone-retina");
  d.reset();
}

TEST_F(DirectorTest, FrameRunsTheMainQueueFirstEvenWithoutAnimation) {
  Director& d = Director::shared();
  struct Probe : Layer {
    Log* log;
    explicit Probe(Log* l) : log(l) { setTouchEnabled(true); }
    void registerWithTouchDispatcher() override { registerTargeted(0, true); }
    bool onTouchBegan(Touch&) override {
      log->push_back("touch");
      return true;
    }
  };
  scene->addChild(fnd::makeRef<Probe>(&log));
  auto n = Node::create();
  scene->addChild(n);
  n->schedule("t", [&](float) { log.push_back("timer"); });
  d.view().queueTouch(TouchPhase::Began, 1, {1, 1});
  fnd::RunLoop::main().post([&] { log.push_back("task"); });
  step();
  EXPECT_EQ(log, (Log{"task", "touch", "timer"}));
  log.clear();
  d.stopAnimation();
  fnd::RunLoop::main().post([&] { log.push_back("task"); });
  step();
  EXPECT_EQ(log, (Log{"task"}));
  d.startAnimation();
}
