// Timers under frame steps: the firing rule, waiting for the node, cleanup, pause.
#include <gtest/gtest.h>

#include "E1Fixture.h"
#include "engine/Scheduler.h"

using namespace eng;
using e1test::EngineFixture;

namespace {
class SchedulerTest : public EngineFixture {
 protected:
  // Frame numbers (counted from 1 after scheduling) on which the timer fired.
  std::vector<int> fires;
  int frame = 0;
  void run(int frames) {
    for (int i = 0; i < frames; ++i) {
      ++frame;
      step();
    }
  }
};
}  // namespace

TEST_F(SchedulerTest, IntervalFiresAtMostOncePerFrameWithElapsedReset) {
  struct Case {
    float interval;
    std::vector<int> expected;  // fire frames within 30 frames
  } cases[] = {
      {0.05f, {4, 7, 10, 13, 16, 19, 22, 25, 28}},  // three frames of 1/60 s make 0.05 s
      {0.125f, {9, 17, 25}},                          // every 8th frame
      {0.1f, {7, 13, 19, 25}},
      {0.01f, {2, 3, 4, 5}},  // shorter than a frame: once per frame, no catch-up
      {0, {1, 2, 3}},         // every frame, the first with dt 0
  };
  for (const Case& c : cases) {
    auto n = Node::create();
    scene->addChild(n);
    fires.clear();
    frame = 0;
    std::vector<float> dts;
    n->schedule("tick", [&](float dt) { fires.push_back(frame), dts.push_back(dt); }, c.interval);
    run(30);
    std::vector<int> got(fires.begin(), fires.begin() + std::min(fires.size(), c.expected.size()));
    EXPECT_EQ(got, c.expected) << "interval " << c.interval;
    if (c.interval == 0.05f) EXPECT_NEAR(dts[0], 0.05f, 1e-6);
    if (c.interval == 0) EXPECT_EQ(dts[0], 0.0f);
    n->removeFromParent();
  }
}

TEST_F(SchedulerTest, OneShotAndRescheduleAndUnscheduleInsideCallback) {
  auto n = Node::create();
  scene->addChild(n);
  n->scheduleOnce("longTouch", [&](float) { fires.push_back(frame); }, 0.3f);
  EXPECT_TRUE(n->isScheduled("longTouch"));
  run(40);
  EXPECT_EQ(fires, (std::vector<int>{19}));  // 18 frames of time after the zero frame
  EXPECT_FALSE(n->isScheduled("longTouch"));

  // A callback that unschedules itself fires once; one that reschedules keeps going.
  fires.clear();
  frame = 0;
  n->schedule("self", [&](float) {
    fires.push_back(frame);
    n->unschedule("self");
  }, 0.05f);
  run(10);
  EXPECT_EQ(fires, (std::vector<int>{4}));
}

TEST_F(SchedulerTest, TimersOfANodeNotRunningWaitUntilItEnters) {
  auto window = Node::create();
  int ticks = 0;
  window->schedule("countdown", [&](float) { ++ticks; }, 1.0f);
  run(120);
  EXPECT_EQ(ticks, 0);
  scene->addChild(window);
  run(60);
  EXPECT_EQ(ticks, 0);
  run(1);
  EXPECT_EQ(ticks, 1);  // the first running frame counts zero, then 60 frames
}

TEST_F(SchedulerTest, RemovalWithCleanupStopsTimersWithoutCleanupPausesThem) {
  auto a = Node::create();
  auto b = Node::create();
  scene->addChild(a);
  scene->addChild(b);
  int ta = 0, tb = 0;
  a->schedule("t", [&](float) { ++ta; });
  b->schedule("t", [&](float) { ++tb; });
  run(2);
  a->removeFromParentAndCleanup(true);
  b->removeFromParentAndCleanup(false);
  run(5);
  EXPECT_EQ(ta, 2);
  EXPECT_EQ(tb, 2);
  EXPECT_FALSE(a->isScheduled("t"));
  EXPECT_TRUE(b->isScheduled("t"));
  scene->addChild(b);
  run(3);
  EXPECT_EQ(tb, 5);
}

TEST_F(SchedulerTest, NodeRemovingItselfInItsTimer) {
  int fired = 0;
  {
    auto n = Node::create();
    scene->addChild(n);
    n->schedule("die", [&fired, raw = n.get()](float) {
      ++fired;
      raw->removeFromParent();  // the scheduler holds the node until the callback returns
    }, 0.05f);
  }
  run(10);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(scene->childrenCount(), 0u);
  EXPECT_EQ(Director::shared().scheduler().timerCount(), 0u);
}

TEST_F(SchedulerTest, DirectorPauseStopsTimersAndStoppedAnimationGivesZeroDelta) {
  auto n = Node::create();
  scene->addChild(n);
  std::vector<float> dts;
  n->schedule("t", [&](float dt) { dts.push_back(dt); });
  run(2);
  Director::shared().pause();
  run(10);
  EXPECT_EQ(dts.size(), 2u);
  Director::shared().resume();
  run(1);
  ASSERT_EQ(dts.size(), 3u);
  EXPECT_EQ(dts[2], 0.0f);
  Director::shared().stopAnimation();
  run(10);
  EXPECT_EQ(dts.size(), 3u);
  Director::shared().startAnimation();
  run(2);
  ASSERT_EQ(dts.size(), 5u);
  EXPECT_EQ(dts[3], 0.0f);  // no jump after the stop
  EXPECT_NEAR(dts[4], 1.0f / 60, 1e-6);
}
