// The bubble menu: taken at the menu priority without swallowing, so the farm layer below still
// sees every touch; the tracking rules of a touch on its items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Farm/VLCustomMenuTest2.h"
#include "HeadlessScene.h"
#include "engine/EngineView.h"
#include "engine/Touch.h"

namespace {

// A layer that takes every touch at a priority and writes down what it saw.
class Recorder : public eng::Layer {
 public:
  Recorder(std::vector<std::string>* log, std::string name, int priority, bool swallows)
      : log_(log), name_(std::move(name)), priority_(priority), swallows_(swallows) {
    setTouchEnabled(true);
  }
  void registerWithTouchDispatcher() override { registerTargeted(priority_, swallows_); }
  bool onTouchBegan(eng::Touch&) override {
    log_->push_back(name_ + " began");
    return true;
  }
  void onTouchEnded(eng::Touch&) override { log_->push_back(name_ + " ended"); }
  void onTouchCancelled(eng::Touch&) override { log_->push_back(name_ + " cancelled"); }

 private:
  std::vector<std::string>* log_;
  std::string name_;
  int priority_;
  bool swallows_;
};

class BubbleMenu : public testsupport::HeadlessSceneTest {
 protected:
  void SetUp() override {
    HeadlessSceneTest::SetUp();
    holder = eng::Node::create();
    scene->addChild(holder.get(), 1);
    menu = VLCustomMenuTest2::create();
    menu->setPosition(0, 0);
    holder->addChild(menu.get());
    a = item("a", {100, 100});
    b = item("b", {200, 100});
    menu->addChild(a.get(), 1, 1);
    menu->addChild(b.get(), 1, 2);
    step();
  }
  fnd::RefPtr<eng::MenuItem> item(std::string name, eng::Vec2 at) {
    auto it = eng::MenuItem::create([this, name](eng::MenuItem*) { log.push_back(name + " tapped"); });
    it->setContentSize({40, 40});
    it->setPosition(at);
    return it;
  }
  void recorder(const std::string& name, int priority, bool swallows) {
    scene->addChild(fnd::makeRef<Recorder>(&log, name, priority, swallows).get());
  }
  void touch(eng::TouchPhase phase, eng::Vec2 p) {
    auto& d = eng::Director::shared();
    d.view().handleTouch(phase, 1, d.engineToView(p));
  }
  void tap(eng::Vec2 p) {
    touch(eng::TouchPhase::Began, p);
    touch(eng::TouchPhase::Ended, p);
  }

 public:
  std::vector<std::string> log;
  fnd::RefPtr<eng::Node> holder;
  fnd::RefPtr<VLCustomMenuTest2> menu;
  fnd::RefPtr<eng::MenuItem> a, b;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(BubbleMenu, AtMenuPriorityAndTheFarmBelowStillSeesTheTouch) {
  EXPECT_EQ(menu->handlerPriority(), -128);
  EXPECT_FALSE(menu->swallowsTouches());
  recorder("farm", 0, false);
  step();
  tap({105, 95});
  EXPECT_EQ(log, (Log{"farm began", "a tapped", "farm ended"}));
}

TEST_F(BubbleMenu, PriorityIsBetweenMinus129AndMinus127) {
  // A swallowing handler after the menu does not keep the tap from it; one before it does.
  recorder("after", -127, true);
  step();
  tap({100, 100});
  EXPECT_EQ(log, (Log{"after began", "a tapped", "after ended"}));
  log.clear();
  recorder("before", -129, true);
  step();
  tap({100, 100});
  EXPECT_EQ(log, (Log{"before began", "before ended"}));
}

TEST_F(BubbleMenu, TouchesTheMenuRefuses) {
  struct Case {
    const char* what;
    void (*prepare)(BubbleMenu&);
    eng::Vec2 at;
  };
  const Case cases[] = {
      {"off every item", [](BubbleMenu&) {}, {150, 200}},
      {"menu hidden", [](BubbleMenu& t) { t.menu->setVisible(false); }, {100, 100}},
      {"an ancestor hidden", [](BubbleMenu& t) { t.holder->setVisible(false); }, {100, 100}},
      {"menu disabled", [](BubbleMenu& t) { t.menu->setEnabled(false); }, {100, 100}},
      {"item disabled", [](BubbleMenu& t) { t.a->setEnabled(false); }, {100, 100}},
  };
  recorder("farm", 0, false);
  step();
  for (const Case& c : cases) {
    log.clear();
    menu->setVisible(true);
    holder->setVisible(true);
    menu->setEnabled(true);
    a->setEnabled(true);
    c.prepare(*this);
    touch(eng::TouchPhase::Began, c.at);
    EXPECT_FALSE(menu->isTracking()) << c.what;
    touch(eng::TouchPhase::Ended, c.at);
    EXPECT_EQ(log, (Log{"farm began", "farm ended"})) << c.what;
  }
}

TEST_F(BubbleMenu, BubbleRemovedUnderTheFingerIsNotActivated) {
  touch(eng::TouchPhase::Began, {100, 100});
  ASSERT_EQ(menu->trackedItem(), a.get());
  EXPECT_TRUE(a->isSelected());
  a->removeFromParent();
  touch(eng::TouchPhase::Ended, {100, 100});
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(menu->isTracking());
  // The menu waits again.
  tap({200, 100});
  EXPECT_EQ(log, (Log{"b tapped"}));
}

TEST_F(BubbleMenu, MovingSwitchesTheTrackedBubbleAndCancelActivatesNothing) {
  touch(eng::TouchPhase::Began, {100, 100});
  touch(eng::TouchPhase::Moved, {200, 100});
  EXPECT_FALSE(a->isSelected());
  EXPECT_TRUE(b->isSelected());
  touch(eng::TouchPhase::Ended, {200, 100});
  EXPECT_EQ(log, (Log{"b tapped"}));
  log.clear();
  touch(eng::TouchPhase::Began, {100, 100});
  touch(eng::TouchPhase::Cancelled, {100, 100});
  EXPECT_FALSE(a->isSelected());
  EXPECT_FALSE(menu->isTracking());
  EXPECT_TRUE(log.empty());
}
