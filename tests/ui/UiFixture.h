#pragma once
// A running scene on a fresh director with the platform views attached, and an engine handler
// that counts the touches reaching the engine.
#include <gtest/gtest.h>

#include "HeadlessScene.h"
#include "engine/Director.h"
#include "engine/EngineView.h"
#include "engine/Node.h"
#include "engine/TouchDispatcher.h"
#include "ui/AlertView.h"
#include "ui/Controls.h"
#include "ui/ViewController.h"

namespace uitest {

using testsupport::kFrame;

struct EngineCounter : eng::TargetedTouchDelegate {
  int began = 0, ended = 0, cancelled = 0;
  bool onTouchBegan(eng::Touch&) override { ++began; return true; }
  void onTouchEnded(eng::Touch&) override { ++ended; }
  void onTouchCancelled(eng::Touch&) override { ++cancelled; }
};

// A page view controller's data source over a fixed list of page controllers.
struct PageList : ui::PageViewController::DataSource {
  std::vector<fnd::RefPtr<ui::ViewController>> pages;
  int indexOf(ui::ViewController& vc) const {
    for (size_t i = 0; i < pages.size(); ++i)
      if (pages[i].get() == &vc) return int(i);
    return -1;
  }
  ui::ViewController* before(ui::PageViewController&, ui::ViewController& vc) override {
    int i = indexOf(vc);
    return i > 0 ? pages[size_t(i - 1)].get() : nullptr;
  }
  ui::ViewController* after(ui::PageViewController&, ui::ViewController& vc) override {
    int i = indexOf(vc);
    return i >= 0 && size_t(i + 1) < pages.size() ? pages[size_t(i + 1)].get() : nullptr;
  }
};

class UiFixture : public testsupport::HeadlessSceneTest {
 protected:
  void SetUp() override {
    testsupport::HeadlessSceneTest::SetUp();
    eng::Director& d = eng::Director::shared();
    ui::EngineHostView::shared().reset();
    ui::EngineHostView::shared().attach();
    d.touchDispatcher().addTargetedDelegate(&engine, 0, true);
  }
  void TearDown() override {
    eng::Director::shared().touchDispatcher().removeDelegate(&engine);
    ui::EngineHostView::shared().reset();
    testsupport::HeadlessSceneTest::TearDown();
  }
  ui::EngineHostView& host() { return ui::EngineHostView::shared(); }
  void tap(eng::Vec2 p, int id = 1) {
    auto& v = eng::Director::shared().view();
    v.handleTouch(eng::TouchPhase::Began, id, p);
    v.handleTouch(eng::TouchPhase::Ended, id, p);
  }

  EngineCounter engine;
};

}  // namespace uitest
