#pragma once
// A running scene on a fresh director with the platform views attached, and an engine handler
// that counts the touches reaching the engine.
#include <gtest/gtest.h>

#include "engine/Director.h"
#include "engine/EngineView.h"
#include "engine/Node.h"
#include "engine/TouchDispatcher.h"
#include "ui/AlertView.h"
#include "ui/Controls.h"

namespace uitest {

constexpr double kFrame = 1.0 / 60;

struct EngineCounter : eng::TargetedTouchDelegate {
  int began = 0, ended = 0, cancelled = 0;
  bool onTouchBegan(eng::Touch&) override { ++began; return true; }
  void onTouchEnded(eng::Touch&) override { ++ended; }
  void onTouchCancelled(eng::Touch&) override { ++cancelled; }
};

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director& d = eng::Director::shared();
    d.reset();
    eng::DeviceProfile p;
    eng::DeviceProfile::byName("phone", p);
    d.configure(p);
    scene = eng::Scene::create();
    d.runWithScene(scene);
    d.tick(kFrame);
    ui::EngineHostView::shared().reset();
    ui::EngineHostView::shared().attach();
    d.touchDispatcher().addTargetedDelegate(&engine, 0, true);
  }
  void TearDown() override {
    eng::Director::shared().touchDispatcher().removeDelegate(&engine);
    ui::EngineHostView::shared().reset();
    eng::Director::shared().reset();
  }
  ui::EngineHostView& host() { return ui::EngineHostView::shared(); }
  void tap(eng::Vec2 p, int id = 1) {
    auto& v = eng::Director::shared().view();
    v.handleTouch(eng::TouchPhase::Began, id, p);
    v.handleTouch(eng::TouchPhase::Ended, id, p);
  }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) eng::Director::shared().tick(kFrame);
  }

  fnd::RefPtr<eng::Scene> scene;
  EngineCounter engine;
};

}  // namespace uitest
