// Touch dispatch order: priority, recency, targeted before standard, claim and swallow,
// registration changes during a dispatch; layers registering on enter; the pinch recognizer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "E1Fixture.h"
#include "engine/EngineView.h"
#include "engine/TouchDispatcher.h"

using namespace eng;
using e1test::EngineFixture;

namespace {

using Log = std::vector<std::string>;

struct TargetedProbe : TargetedTouchDelegate {
  std::string name;
  bool claims;
  Log* log;
  std::function<void()> onBegan;
  TargetedProbe(std::string n, bool c, Log* l) : name(std::move(n)), claims(c), log(l) {}
  bool onTouchBegan(Touch&) override {
    log->push_back(name + ".began");
    if (onBegan) onBegan();
    return claims;
  }
  void onTouchMoved(Touch&) override { log->push_back(name + ".moved"); }
  void onTouchEnded(Touch&) override { log->push_back(name + ".ended"); }
  void onTouchCancelled(Touch&) override { log->push_back(name + ".cancelled"); }
};

struct StandardProbe : StandardTouchDelegate {
  std::string name;
  Log* log;
  StandardProbe(std::string n, Log* l) : name(std::move(n)), log(l) {}
  void onTouchesBegan(const TouchSet& s) override { log->push_back(name + ".began" + std::to_string(s.size())); }
  void onTouchesMoved(const TouchSet& s) override { log->push_back(name + ".moved" + std::to_string(s.size())); }
  void onTouchesEnded(const TouchSet& s) override { log->push_back(name + ".ended" + std::to_string(s.size())); }
};

struct Reg {
  std::string name;
  bool standard;
  int priority;
  bool swallows;
  bool claims;
};

struct Case {
  const char* what;
  std::vector<Reg> regs;  // in registration order
  Log expected;           // for one touch: began, then ended
};

class TouchOrderTest : public EngineFixture, public ::testing::WithParamInterface<Case> {};

}  // namespace

TEST_P(TouchOrderTest, DispatchOrder) {
  const Case& c = GetParam();
  Log log;
  TouchDispatcher& d = Director::shared().touchDispatcher();
  std::vector<std::unique_ptr<TargetedProbe>> targeted;
  std::vector<std::unique_ptr<StandardProbe>> standard;
  for (const Reg& r : c.regs) {
    if (r.standard) {
      standard.push_back(std::make_unique<StandardProbe>(r.name, &log));
      d.addStandardDelegate(standard.back().get(), r.priority);
    } else {
      targeted.push_back(std::make_unique<TargetedProbe>(r.name, r.claims, &log));
      d.addTargetedDelegate(targeted.back().get(), r.priority, r.swallows);
    }
  }
  EngineView& view = Director::shared().view();
  view.handleTouch(TouchPhase::Began, 1, {10, 10});
  view.handleTouch(TouchPhase::Ended, 1, {10, 10});
  EXPECT_EQ(log, c.expected) << c.what;
  for (auto& p : targeted) d.removeDelegate(p.get());
  for (auto& p : standard) d.removeDelegate(p.get());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, TouchOrderTest,
    ::testing::Values(
        Case{"lower priority value first",
             {{"A", false, 0, true, false}, {"B", false, -128, true, false}, {"C", false, -138, true, false}},
             {"C.began", "B.began", "A.began"}},
        Case{"equal priority: latest registration first",
             {{"farm", false, 0, false, false}, {"popup", false, 0, true, false}},
             {"popup.began", "farm.began"}},
        Case{"a swallowing claim hides the touch from the rest",
             {{"farm", false, 0, false, true}, {"S", true, 0, false, false}, {"popup", false, 0, true, true}},
             {"popup.began", "popup.ended"}},
        Case{"a claim without swallowing passes the touch on",
             {{"farm", false, 0, false, true}, {"bubbles", false, -128, false, true}, {"S", true, 0, false, false}},
             {"bubbles.began", "farm.began", "S.began1", "bubbles.ended", "farm.ended", "S.ended1"}},
        Case{"targeted before standard, whatever the priority",
             {{"T", false, 0, false, false}, {"S", true, -1000100, false, false}, {"S2", true, 0, false, false}},
             {"T.began", "S.began1", "S2.began1", "S.ended1", "S2.ended1"}},
        Case{"only the claimer sees the later phases",
             {{"A", false, 0, false, false}, {"B", false, -1, false, true}},
             {"B.began", "A.began", "B.ended"}},
        Case{"hint popup ahead of the menus",
             {{"menu", false, -128, true, true}, {"hint", false, -138, true, true}},
             {"hint.began", "hint.ended"}}));

TEST_F(EngineFixture, RegistrationDuringDispatchWaitsForItsEnd) {
  Log log;
  TouchDispatcher& d = Director::shared().touchDispatcher();
  TargetedProbe a("A", false, &log), b("B", false, &log), late("late", false, &log);
  d.addTargetedDelegate(&b, 0, true);
  d.addTargetedDelegate(&a, -10, true);
  a.onBegan = [&] {
    d.addTargetedDelegate(&late, -100, true);  // deferred: not asked for this touch
    d.removeDelegate(&b);                      // deferred: still asked by this walk, then gone
  };
  Director::shared().view().handleTouch(TouchPhase::Began, 1, {0, 0});
  EXPECT_EQ(log, (Log{"A.began", "B.began"}));
  EXPECT_FALSE(d.isRegistered(&b));
  log.clear();
  a.onBegan = nullptr;
  Director::shared().view().handleTouch(TouchPhase::Began, 2, {0, 0});
  EXPECT_EQ(log, (Log{"late.began", "A.began"}));
  d.removeDelegate(&a);
  d.removeDelegate(&late);
}

namespace {
struct TouchLayer : Layer {
  Log* log;
  std::string name;
  bool swallow;
  TouchLayer(Log* l, std::string n, bool s) : log(l), name(std::move(n)), swallow(s) { setTouchEnabled(true); }
  void registerWithTouchDispatcher() override { registerTargeted(0, swallow); }
  bool onTouchBegan(Touch&) override {
    log->push_back(name);
    return true;
  }
};
}  // namespace

TEST_F(EngineFixture, LayersRegisterOnEnterAndLeaveOnExit) {
  Log log;
  auto farm = fnd::makeRef<TouchLayer>(&log, "farm", false);
  scene->addChild(farm);
  auto popup = fnd::makeRef<TouchLayer>(&log, "popup", true);
  EngineView& view = Director::shared().view();
  view.handleTouch(TouchPhase::Began, 1, {0, 0});
  view.handleTouch(TouchPhase::Ended, 1, {0, 0});
  EXPECT_EQ(log, (Log{"farm"}));
  // The popup enters later, so at the same priority it is asked first and swallows.
  farm->addChild(popup, 1999, 17);
  log.clear();
  view.handleTouch(TouchPhase::Began, 2, {0, 0});
  view.handleTouch(TouchPhase::Ended, 2, {0, 0});
  EXPECT_EQ(log, (Log{"popup"}));
  popup->removeFromParent();
  log.clear();
  view.handleTouch(TouchPhase::Began, 3, {0, 0});
  EXPECT_EQ(log, (Log{"farm"}));
  // Switching touches off while running unregisters at once.
  farm->setTouchEnabled(false);
  log.clear();
  view.handleTouch(TouchPhase::Began, 4, {0, 0});
  EXPECT_TRUE(log.empty());
}

TEST_F(EngineFixture, PinchDoesNotCancelTouches) {
  Log log;
  struct Farm : Layer {
    Log* log;
    explicit Farm(Log* l) : log(l) { setTouchEnabled(true); }
    void registerWithTouchDispatcher() override { registerTargeted(0, false); }
    bool onTouchBegan(Touch& t) override {
      log->push_back("began" + std::to_string(t.id()));
      return true;
    }
    void onTouchEnded(Touch& t) override { log->push_back("ended" + std::to_string(t.id())); }
    void onTouchCancelled(Touch& t) override { log->push_back("cancelled" + std::to_string(t.id())); }
  };
  auto farm = fnd::makeRef<Farm>(&log);
  scene->addChild(farm);
  std::vector<std::pair<int, float>> states;
  float zoom = 0.8f;
  auto pinch = fnd::makeRef<PinchGestureRecognizer>([&](PinchGestureRecognizer& r) {
    if (r.state() == PinchGestureRecognizer::Began) r.setScale(zoom);  // continue from the present zoom
    states.emplace_back(r.state(), r.scale());
  });
  EngineView& view = Director::shared().view();
  view.addGestureRecognizer(pinch);
  view.queueTouch(TouchPhase::Began, 1, {200, 160});
  view.queueTouch(TouchPhase::Began, 2, {280, 160});
  step();
  view.queueTouch(TouchPhase::Moved, 2, {360, 160});  // distance 80 → 160
  step();
  view.queueTouch(TouchPhase::Moved, 1, {120, 160});  // 160 → 240
  step();
  view.queueTouch(TouchPhase::Ended, 1, {120, 160});
  view.queueTouch(TouchPhase::Ended, 2, {360, 160});
  step();
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states[0].first, PinchGestureRecognizer::Began);
  EXPECT_FLOAT_EQ(states[0].second, 0.8f);
  EXPECT_EQ(states[1].first, PinchGestureRecognizer::Changed);
  EXPECT_FLOAT_EQ(states[1].second, 0.8f * 240 / 160);
  EXPECT_EQ(states[2].first, PinchGestureRecognizer::Ended);
  EXPECT_EQ(log, (Log{"began1", "began2", "ended1", "ended2"}));
}

TEST_F(EngineFixture, TouchLocationsConvertToEngineCoordinates) {
  Touch t(1, {10, 20}, 0);
  EXPECT_EQ(t.location(), Vec2(10, 300));
  t.moveTo({15, 30}, 0.1);
  EXPECT_EQ(t.previousLocation(), Vec2(10, 300));
  EXPECT_EQ(t.location(), Vec2(15, 290));
}

TEST_F(EngineFixture, PriorityChangeReordersHandlers) {
  Log log;
  TouchDispatcher& d = Director::shared().touchDispatcher();
  TargetedProbe a("A", false, &log), b("B", false, &log);
  d.addTargetedDelegate(&a, 0, true);
  d.addTargetedDelegate(&b, -5, true);
  d.setPriority(-10, &a);
  Director::shared().view().handleTouch(TouchPhase::Began, 1, {0, 0});
  EXPECT_EQ(log, (Log{"A.began", "B.began"}));
  d.removeDelegate(&a);
  d.removeDelegate(&b);
  EXPECT_FALSE(d.isRegistered(&a));
}

TEST_F(EngineFixture, LostTouchEndIsCancelledWhenTheIdBeginsAgain) {
  Log log;
  TargetedProbe a("A", true, &log);
  Director::shared().touchDispatcher().addTargetedDelegate(&a, 0, true);
  EngineView& view = Director::shared().view();
  view.handleTouch(TouchPhase::Began, 1, {0, 0});
  view.handleTouch(TouchPhase::Began, 1, {5, 5});  // no end came for the first
  view.handleTouch(TouchPhase::Moved, 2, {5, 5});  // unknown id: ignored
  view.handleTouch(TouchPhase::Ended, 1, {5, 5});
  EXPECT_EQ(log, (Log{"A.began", "A.cancelled", "A.began", "A.ended"}));
  EXPECT_EQ(view.touchesDown(), 0u);
  Director::shared().touchDispatcher().removeDelegate(&a);
}

TEST_F(EngineFixture, PlatformViewsSeeTouchesFirst) {
  Log log;
  TargetedProbe a("A", true, &log);
  Director::shared().touchDispatcher().addTargetedDelegate(&a, -1000, true);
  EngineView& view = Director::shared().view();
  // An alert over the engine takes the touches that land on it.
  view.setPlatformViewInput([&](TouchPhase phase, int, Vec2 p) {
    bool onAlert = p.x > 100;
    if (onAlert && phase == TouchPhase::Began) log.push_back("alert");
    return onAlert;
  });
  view.handleTouch(TouchPhase::Began, 1, {150, 10});
  view.handleTouch(TouchPhase::Ended, 1, {150, 10});
  view.handleTouch(TouchPhase::Began, 2, {50, 10});
  view.handleTouch(TouchPhase::Ended, 2, {50, 10});
  EXPECT_EQ(log, (Log{"alert", "A.began", "A.ended"}));
  view.setPlatformViewInput(nullptr);
  Director::shared().touchDispatcher().removeDelegate(&a);
}

TEST_F(EngineFixture, AHandlerSwitchedOffDuringADispatchHearsTheEndOfItsTouch) {
  // A non-swallowing handler ahead of another turns the other off while the end of a touch both
  // claimed is handed out, and again while a move is: the other still hears that phase, and
  // nothing after it.
  struct Case {
    TouchPhase switchOffIn;
    Log expected;
  };
  for (const Case& c : {Case{TouchPhase::Ended, {"front.began", "back.began", "front.moved", "back.moved", "front.ended",
                                                 "back.ended"}},
                        Case{TouchPhase::Moved, {"front.began", "back.began", "front.moved", "back.moved",
                                                 "front.ended"}}}) {
    Log log;
    TouchDispatcher& d = Director::shared().touchDispatcher();
    struct Front : TargetedProbe {
      using TargetedProbe::TargetedProbe;
      std::function<void(TouchPhase)> onPhase;
      void onTouchMoved(Touch& t) override {
        TargetedProbe::onTouchMoved(t);
        onPhase(TouchPhase::Moved);
      }
      void onTouchEnded(Touch& t) override {
        TargetedProbe::onTouchEnded(t);
        onPhase(TouchPhase::Ended);
      }
    };
    Front front("front", true, &log);
    TargetedProbe back("back", true, &log);
    d.addTargetedDelegate(&back, 0, true);
    d.addTargetedDelegate(&front, -128, false);
    front.onPhase = [&](TouchPhase p) {
      if (p == c.switchOffIn) d.removeDelegate(&back);
    };
    EngineView& view = Director::shared().view();
    view.handleTouch(TouchPhase::Began, 1, {0, 0});
    view.handleTouch(TouchPhase::Moved, 1, {3, 0});
    view.handleTouch(TouchPhase::Ended, 1, {3, 0});
    EXPECT_EQ(log, c.expected);
    EXPECT_FALSE(d.isRegistered(&back));
    d.removeDelegate(&front);
  }
}

TEST_F(EngineFixture, APriorityChangeDuringADispatchKeepsTheClaim) {
  Log log;
  TouchDispatcher& d = Director::shared().touchDispatcher();
  TargetedProbe a("A", true, &log), b("B", false, &log);
  d.addTargetedDelegate(&a, 0, true);
  d.addTargetedDelegate(&b, -5, false);
  a.onBegan = [&] { d.setPriority(-10, &a); };
  EngineView& view = Director::shared().view();
  view.handleTouch(TouchPhase::Began, 1, {0, 0});
  view.handleTouch(TouchPhase::Ended, 1, {0, 0});  // A, now first, still owns its touch
  a.onBegan = nullptr;
  view.handleTouch(TouchPhase::Began, 2, {0, 0});
  EXPECT_EQ(log, (Log{"B.began", "A.began", "A.ended", "A.began"}));
  d.removeDelegate(&a);
  d.removeDelegate(&b);
}
