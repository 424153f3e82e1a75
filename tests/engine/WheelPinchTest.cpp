// The mouse wheel pinches in window mode: two fingers about the pointer, moved apart or together by
// each wheel step, lifted after a pause; the pinch recognizer sees a pinch and touch handlers that
// scroll with each finger see no net motion.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "HeadlessScene.h"
#include "engine/AppWindow.h"
#include "engine/Director.h"
#include "engine/EngineView.h"
#include "engine/Node.h"
#include "engine/WheelPinch.h"

using namespace eng;

namespace {

// Sums the motion of every finger, as a map that scrolls with each finger's move does.
class ScrollLayer : public Layer {
 public:
  void registerWithTouchDispatcher() override { registerTargeted(0, false); }
  bool onTouchBegan(Touch&) override {
    ++began;
    return true;
  }
  void onTouchMoved(Touch& t) override {
    const Vec2 d = t.location() - t.previousLocation();
    total = total + d;
    last = d;
  }
  void onTouchEnded(Touch&) override { ++ended; }
  int began = 0, ended = 0;
  Vec2 total, last;
};

struct Recorded {
  std::vector<PinchGestureRecognizer::State> states;
  std::vector<float> scales;
};

class WheelPinchTest : public testsupport::PhoneDirectorTest {
 protected:
  void SetUp() override {
    PhoneDirectorTest::SetUp();
    auto scene = Scene::create();
    layer = fnd::makeRef<ScrollLayer>();
    layer->setTouchEnabled(true);
    scene->addChild(layer);
    Director::shared().runWithScene(scene);
    testsupport::stepFrames(1);
    recognizer = fnd::makeRef<PinchGestureRecognizer>([this](PinchGestureRecognizer& r) {
      seen.states.push_back(r.state());
      seen.scales.push_back(r.scale());
    });
    Director::shared().view().addGestureRecognizer(recognizer.get());
  }
  double now() const { return Director::shared().totalTime(); }

  fnd::RefPtr<ScrollLayer> layer;
  fnd::RefPtr<PinchGestureRecognizer> recognizer;
  Recorded seen;
};

TEST_F(WheelPinchTest, StepsSpreadTheFingersAndAPauseLiftsThem) {
  WheelPinch wheel;
  EngineView& view = Director::shared().view();
  for (int i = 0; i < 3; ++i) {
    wheel.wheel(view, {200, 150}, 1, now());
    testsupport::stepFrames(1);
  }
  EXPECT_TRUE(wheel.active());
  EXPECT_EQ(layer->began, 2);
  ASSERT_FALSE(seen.states.empty());
  EXPECT_EQ(seen.states.front(), PinchGestureRecognizer::Began);
  // Three steps of 1.1 spread the fingers to 1.1^3 of their first distance.
  EXPECT_NEAR(seen.scales.back(), std::pow(1.1f, 3.0f), 1e-4);
  wheel.update(view, now() + WheelPinch::kIdleSeconds * 0.5);
  EXPECT_TRUE(wheel.active()) << "a short pause keeps the pinch";
  wheel.update(view, now() + WheelPinch::kIdleSeconds);
  testsupport::stepFrames(1);
  EXPECT_FALSE(wheel.active());
  EXPECT_EQ(layer->ended, 2);
  EXPECT_EQ(seen.states.back(), PinchGestureRecognizer::Ended);
  EXPECT_EQ(view.touchesDown(), 0u);
  // The two fingers' motions cancel, and the last one reported is of no length.
  EXPECT_NEAR(layer->total.x, 0, 1e-4);
  EXPECT_NEAR(layer->total.y, 0, 1e-4);
  EXPECT_EQ(layer->last, (Vec2{0, 0}));
}

TEST_F(WheelPinchTest, StepsDownBringTheFingersTogetherWithinTheirBounds) {
  struct Case {
    float steps;
    float halfSpan;
  } cases[] = {
      {-1, WheelPinch::kStartHalfSpan / 1.1f},
      {-100, WheelPinch::kStartHalfSpan * std::pow(1.1f, -10.0f)},  // one event moves at most ten steps
      {2.5f, WheelPinch::kStartHalfSpan * std::pow(1.1f, 2.5f)},   // a touchpad's fractional steps
      {0, 0},                                                      // nothing happens
      {NAN, 0},
  };
  EngineView& view = Director::shared().view();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    WheelPinch wheel;
    wheel.wheel(view, {240, 160}, c.steps, now());
    if (c.halfSpan == 0) {
      EXPECT_FALSE(wheel.active());
      continue;
    }
    EXPECT_NEAR(wheel.halfSpan(), c.halfSpan, 1e-3);
    wheel.end(view);
    testsupport::stepFrames(1);
  }
  // Many steps never bring the fingers closer than the minimum.
  WheelPinch wheel;
  for (int i = 0; i < 20; ++i) wheel.wheel(view, {240, 160}, -10, now());
  EXPECT_FLOAT_EQ(wheel.halfSpan(), WheelPinch::kMinHalfSpan);
  wheel.end(view);
  testsupport::stepFrames(1);
  EXPECT_EQ(view.touchesDown(), 0u);
}

TEST_F(WheelPinchTest, TheWindowTurnsTheWheelIntoAPinch) {
  AppWindow window;
  ASSERT_TRUE(window.open("mirel test"));
  ASSERT_TRUE(window.runFrame(kFrameSeconds));
  for (int i = 0; i < 2; ++i) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    e.wheel.preciseY = 1;
    e.wheel.mouseX = 100;
    e.wheel.mouseY = 80;
    SDL_PushEvent(&e);
    ASSERT_TRUE(window.runFrame(kFrameSeconds));
  }
  EXPECT_EQ(layer->began, 2);
  ASSERT_FALSE(seen.scales.empty());
  EXPECT_NEAR(seen.scales.back(), 1.1f * 1.1f, 1e-4);
  // After a pause the pinch ends; with natural scrolling a step down spreads the fingers of a new one.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(window.runFrame(kFrameSeconds));
  EXPECT_EQ(seen.states.back(), PinchGestureRecognizer::Ended);
  EXPECT_EQ(layer->ended, 2);
  SDL_Event down{};
  down.type = SDL_MOUSEWHEEL;
  down.wheel.y = -1;
  down.wheel.preciseY = -1;
  down.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  down.wheel.mouseX = 100;
  down.wheel.mouseY = 80;
  SDL_PushEvent(&down);
  ASSERT_TRUE(window.runFrame(kFrameSeconds));
  EXPECT_NEAR(seen.scales.back(), 1.1f, 1e-4);
  // A mouse button lifts the wheel's fingers before its own goes down.
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_LEFT;
  press.button.x = 50;
  press.button.y = 50;
  SDL_PushEvent(&press);
  ASSERT_TRUE(window.runFrame(kFrameSeconds));
  EXPECT_EQ(layer->ended, 4);
  EXPECT_EQ(Director::shared().view().touchesDown(), 1u);
}

}  // namespace
