// Scrolling, its deceleration, pinch zoom, and how the farm shares touches with what lies above it.
#include <cmath>
#include <functional>
#include <string>

#include "engine/Node.h"
#include "engine/WheelPinch.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "support/FarmTouchFixture.h"

namespace {

using eng::Vec2;

// A touch handler registered after the farm, as the bubble menu and menus over the map are.
class Watcher : public eng::Layer {
 public:
  Watcher(int priority, bool swallows) : priority_(priority), swallows_(swallows) {}
  void registerWithTouchDispatcher() override { registerTargeted(priority_, swallows_); }
  bool onTouchBegan(eng::Touch&) override {
    seen.push_back('b');
    return true;
  }
  void onTouchMoved(eng::Touch&) override { seen.push_back('m'); }
  void onTouchEnded(eng::Touch&) override { seen.push_back('e'); }
  std::string seen;

 private:
  int priority_;
  bool swallows_;
};

class FarmTouchScroll : public FarmTouchFixture {
 protected:
  // The screen centre, where no button of the HUD lies.
  Vec2 centre() { return {240, 160}; }
};

TEST_F(FarmTouchScroll, ADragMovesTheMapWithTheFinger) {
  const Vec2 before = map().position();
  down(centre());
  stepFrames(1);
  moveTo({centre().x + 10, centre().y - 4});
  moveTo({centre().x + 30, centre().y - 12});
  stepFrames(1);
  // View y grows downward, the map's y upward.
  EXPECT_NEAR(map().position().x, before.x + 30, 1e-3);
  EXPECT_NEAR(map().position().y, before.y + 12, 1e-3);
  EXPECT_EQ(farm->scrollDistance(), (Vec2{20, 8}));
  up({centre().x + 30, centre().y - 12});
  stepFrames(1);
  // The lift starts the deceleration with the last step.
  EXPECT_NEAR(map().position().x, before.x + 50, 1e-3);
}

TEST_F(FarmTouchScroll, AFlingDeceleratesByFivePercentAFrameAndStops) {
  const Vec2 start = centre();
  down(start);
  stepFrames(1);
  moveTo({start.x + 6, start.y});
  stepFrames(1);
  moveTo({start.x + 14, start.y});
  stepFrames(1);
  ASSERT_EQ(farm->scrollDistance().x, 8);
  up({start.x + 14, start.y});
  std::vector<float> xs{map().position().x};
  for (int i = 0; i < 80; ++i) {
    stepFrames(1);
    xs.push_back(map().position().x);
  }
  // Each frame the map moves by the last step, which then shrinks by 5 %.
  float step = 8;
  size_t frames = 0;
  for (size_t i = 1; i < xs.size(); ++i) {
    const float moved = xs[i] - xs[i - 1];
    if (moved == 0) break;
    EXPECT_NEAR(moved, step, 1e-3) << "frame " << i;
    step *= 0.95f;
    ++frames;
  }
  // It stops with the first step of at most one point: 8 x 0.95^n <= 1 for n = 41.
  EXPECT_EQ(frames, 41u);
  EXPECT_FALSE(farm->isScheduled(VLTileBaseClass::kDeaccelerateKey));
  EXPECT_EQ(xs.back(), xs[frames]);
}

TEST_F(FarmTouchScroll, ANewTouchStopsTheDecelerationAtOnce) {
  drag(centre(), {40, 0}, 2);
  ASSERT_TRUE(farm->isScheduled(VLTileBaseClass::kDeaccelerateKey));
  stepFrames(3);
  down(centre());
  stepFrames(1);
  const float x = map().position().x;
  moveTo(centre());  // a move of no length: the map stays, the deceleration ends
  stepFrames(1);
  stepFrames(5);
  EXPECT_FALSE(farm->isScheduled(VLTileBaseClass::kDeaccelerateKey));
  EXPECT_NEAR(map().position().x, x, 1e-3);
  up(centre());
  stepFrames(1);
}

// Two fingers spreading from 100 to `distance` points apart about the screen centre.
void pinch(FarmTouchFixture& f, float distance, std::function<void(Vec2, int)> down,
           std::function<void(Vec2, int)> move, std::function<void(Vec2, int)> up,
           std::function<void(int)> step) {
  const Vec2 c{240, 160};
  down({c.x - 50, c.y}, 1);
  down({c.x + 50, c.y}, 2);
  step(1);
  for (int i = 1; i <= 4; ++i) {
    const float half = 50 + (distance / 2 - 50) * i / 4;
    move({c.x - half, c.y}, 1);
    move({c.x + half, c.y}, 2);
    step(1);
  }
  up({c.x - distance / 2, c.y}, 1);
  up({c.x + distance / 2, c.y}, 2);
  step(1);
}

TEST_F(FarmTouchScroll, PinchZoomsAndStopsAtThePhoneLimits) {
  struct Case {
    float distance;  // final finger distance; the gesture continues from the present zoom
    float limit;     // 0: inside the limits
  };
  const auto d = [this](Vec2 p, int id) { down(p, id); };
  const auto m = [this](Vec2 p, int id) { moveTo(p, id); };
  const auto u = [this](Vec2 p, int id) { up(p, id); };
  const auto s = [this](int n) { stepFrames(n); };
  ASSERT_FLOAT_EQ(map().scale(), 0.65f);
  for (const Case& c : {Case{150, 0}, Case{400, 1.2f}, Case{30, 0.48f}}) {
    SCOPED_TRACE(c.distance);
    const float start = farm->pinchScale();
    pinch(*this, c.distance, d, m, u, s);
    if (c.limit == 0) {
      // The recognizer measures from the fingers' distance at its first change (one finger moved).
      const float first = 100 + (c.distance - 100) / 8;
      EXPECT_NEAR(map().scale(), start * c.distance / first, 1e-3);
    } else {
      EXPECT_FLOAT_EQ(map().scale(), c.limit);
    }
    EXPECT_FLOAT_EQ(farm->pinchScale(), map().scale());
    EXPECT_FALSE(farm->isPinchingNow());
  }
}

class FarmTouchPad : public FarmTouchFixture {
 protected:
  void SetUp() override {
    FarmTouchFixture::SetUp();
    if (HasFatalFailure()) return;
    eng::DeviceProfile pad;
    ASSERT_TRUE(eng::DeviceProfile::byName("pad", pad));
    eng::Director::shared().configure(pad);
    rebuildFarm();
    finishOpening();
  }
};

TEST_F(FarmTouchPad, PinchStopsAtThePadLimits) {
  ASSERT_TRUE(eng::Director::shared().isPad());
  ASSERT_FLOAT_EQ(map().scale(), 1.0f);
  const auto d = [this](Vec2 p, int id) { down(p, id); };
  const auto m = [this](Vec2 p, int id) { moveTo(p, id); };
  const auto u = [this](Vec2 p, int id) { up(p, id); };
  const auto s = [this](int n) { stepFrames(n); };
  pinch(*this, 30, d, m, u, s);
  EXPECT_FLOAT_EQ(map().scale(), 0.6f);
  pinch(*this, 400, d, m, u, s);
  EXPECT_FLOAT_EQ(map().scale(), 1.2f);
}

TEST_F(FarmTouchScroll, TheLastFingerOfAPinchIsNotATap) {
  // Plowed fields all around the second finger: a tap on one would clear it.
  const Vec2 c{240, 160};
  const Vec2 end{c.x + 80, c.y};
  auto tileUnder = [this](Vec2 viewPoint) {
    return mapU().convertNodeSpaceToTilePosition2(map().convertToNodeSpace(eng::Director::shared().viewToEngine(viewPoint)));
  };
  const Vec2 mid = tileUnder(end);
  for (int dx = -6; dx <= 6; ++dx)
    for (int dy = -6; dy <= 6; ++dy) ASSERT_TRUE(place({mid.x + dx, mid.y + dy}, 9, 0));
  down({c.x - 50, c.y}, 1);
  down({c.x + 50, c.y}, 2);
  stepFrames(1);
  moveTo({c.x - 80, c.y}, 1);
  moveTo(end, 2);
  stepFrames(1);
  up({c.x - 80, c.y}, 1);
  stepFrames(1);
  const Vec2 under = tileUnder(end);
  ASSERT_EQ(gidAt(under), 9) << "the field block must lie under the finger";
  up(end, 2);
  stepFrames(1);
  EXPECT_EQ(gidAt(under), 9);
  // A plain tap there afterwards is one.
  tap(under);
  EXPECT_EQ(gidAt(under), 4);
}

TEST_F(FarmTouchScroll, TheWheelZoomsAboutThePointerAndTapsNothing) {
  const Vec2 pointer{250, 150};
  const Vec2 world = eng::Director::shared().viewToEngine(pointer);
  const Vec2 mapPoint = map().convertToNodeSpace(world);
  const Vec2 under = mapU().convertNodeSpaceToTilePosition2(mapPoint);
  ASSERT_TRUE(place(under, 9, 0));
  eng::WheelPinch wheel;
  for (int i = 0; i < 3; ++i) {
    wheel.wheel(view(), pointer, 1, eng::Director::shared().totalTime());
    stepFrames(1);
  }
  wheel.end(view());
  stepFrames(2);
  EXPECT_GT(map().scale(), 0.65f);
  EXPECT_LT(map().scale(), 1.2f);
  // The map point under the pointer stays under it, and nothing was tapped.
  const Vec2 now = map().convertToWorldSpace(mapPoint);
  EXPECT_NEAR(now.x, world.x, 0.1);
  EXPECT_NEAR(now.y, world.y, 0.1);
  EXPECT_EQ(gidAt(under), 9);
  EXPECT_FALSE(farm->isScheduled(VLTileBaseClass::kDeaccelerateKey));
}

TEST_F(FarmTouchScroll, TheFarmDoesNotSwallowTouches) {
  // A handler after the farm in the dispatch order still gets the whole touch.
  auto after = fnd::makeRef<Watcher>(1, false);
  after->setTouchEnabled(true);
  scene->addChild(after.get(), 5);
  stepFrames(1);
  const Vec2 before = map().position();
  drag(centre(), {20, 0}, 2);
  EXPECT_EQ(after->seen, "bmme");
  EXPECT_NE(map().position().x, before.x);  // and the farm scrolled with it
}

TEST_F(FarmTouchScroll, AMenuAboveTheFarmWinsItsTouch) {
  // A swallowing menu at the menus' priority takes the touch: the map does not move.
  auto menu = fnd::makeRef<Watcher>(-128, true);
  menu->setTouchEnabled(true);
  scene->addChild(menu.get(), 5);
  stepFrames(1);
  const Vec2 before = map().position();
  drag(centre(), {20, 0}, 2);
  EXPECT_EQ(menu->seen, "bmme");
  EXPECT_EQ(map().position(), before);
}

TEST_F(FarmTouchScroll, WithInputOffTouchesAreClaimedAndDoNothing) {
  farm->setIsInputEnabled(false);
  eng::Touch touch(9, centre(), 0);
  EXPECT_TRUE(farm->onTouchBegan(touch));
  const Vec2 before = map().position();
  drag(centre(), {30, 10});
  EXPECT_EQ(map().position(), before);
  EXPECT_FALSE(farm->isScheduled(VLTileBaseClass::kDeaccelerateKey));
}

}  // namespace
