// Menu tracking: which item a touch selects, switching while moving, activation on end.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "E1Fixture.h"
#include "engine/ColorLayer.h"
#include "engine/EngineView.h"
#include "engine/Menu.h"

using namespace eng;
using e1test::EngineFixture;

namespace {

class MenuTest : public EngineFixture {
 protected:
  std::vector<std::string> activated;
  fnd::RefPtr<Menu> menu;
  fnd::RefPtr<MenuItem> a, b;

  void SetUp() override {
    EngineFixture::SetUp();
    menu = Menu::create();
    a = item("a", {100, 100});
    b = item("b", {200, 100});
    menu->addChild(a, 1, 1);
    menu->addChild(b, 1, 2);
    scene->addChild(menu);
  }
  fnd::RefPtr<MenuItem> item(std::string name, Vec2 at) {
    auto it = MenuItem::create([this, name](MenuItem*) { activated.push_back(name); });
    it->setContentSize({40, 40});
    it->setPosition(at);  // anchor (0.5, 0.5): covers at ± 20
    return it;
  }
  // Touches in engine coordinates through the view, delivered at once.
  void touch(TouchPhase phase, int id, Vec2 p) { Director::shared().view().handleTouch(phase, id, Director::shared().engineToView(p)); }
};

}  // namespace

TEST_F(MenuTest, TapActivatesTheItemUnderTheTouch) {
  touch(TouchPhase::Began, 1, {110, 90});
  EXPECT_TRUE(a->isSelected());
  EXPECT_EQ(menu->trackedItem(), a.get());
  touch(TouchPhase::Ended, 1, {110, 90});
  EXPECT_FALSE(a->isSelected());
  EXPECT_EQ(activated, (std::vector<std::string>{"a"}));
  EXPECT_FALSE(menu->isTracking());
}

TEST_F(MenuTest, TrackingCases) {
  struct Step {
    TouchPhase phase;
    Vec2 p;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> activated;
  } cases[] = {
      {"moving onto another item switches to it", {{TouchPhase::Began, {100, 100}}, {TouchPhase::Moved, {150, 100}}, {TouchPhase::Moved, {205, 95}}, {TouchPhase::Ended, {205, 95}}}, {"b"}},
      {"moving off every item leaves none", {{TouchPhase::Began, {100, 100}}, {TouchPhase::Moved, {150, 200}}, {TouchPhase::Ended, {150, 200}}}, {}},
      {"moving back onto the item picks it again", {{TouchPhase::Began, {100, 100}}, {TouchPhase::Moved, {150, 200}}, {TouchPhase::Moved, {100, 100}}, {TouchPhase::Ended, {100, 100}}}, {"a"}},
      {"a cancel activates nothing", {{TouchPhase::Began, {100, 100}}, {TouchPhase::Cancelled, {100, 100}}}, {}},
      {"a touch between items is refused", {{TouchPhase::Began, {150, 100}}, {TouchPhase::Moved, {100, 100}}, {TouchPhase::Ended, {100, 100}}}, {}},
      {"edges count as inside", {{TouchPhase::Began, {80, 80}}, {TouchPhase::Ended, {80, 80}}}, {"a"}},
  };
  for (const Case& c : cases) {
    activated.clear();
    for (const Step& s : c.steps) touch(s.phase, 7, s.p);
    EXPECT_EQ(activated, c.activated) << c.what;
    EXPECT_FALSE(a->isSelected()) << c.what;
    EXPECT_FALSE(b->isSelected()) << c.what;
    EXPECT_FALSE(menu->isTracking()) << c.what;
  }
}

TEST_F(MenuTest, RefusedWhenDisabledHiddenOrAlreadyTracking) {
  menu->setEnabled(false);
  touch(TouchPhase::Began, 1, {100, 100});
  EXPECT_FALSE(menu->isTracking());
  touch(TouchPhase::Ended, 1, {100, 100});
  menu->setEnabled(true);

  // An invisible ancestor refuses the touch too.
  auto holder = Node::create();
  scene->addChild(holder);
  menu->removeFromParentAndCleanup(false);
  holder->addChild(menu);
  holder->setVisible(false);
  touch(TouchPhase::Began, 2, {100, 100});
  EXPECT_FALSE(menu->isTracking());
  touch(TouchPhase::Ended, 2, {100, 100});
  holder->setVisible(true);

  // A second finger is refused while the first is tracked.
  touch(TouchPhase::Began, 3, {100, 100});
  touch(TouchPhase::Began, 4, {200, 100});
  EXPECT_EQ(menu->trackedItem(), a.get());
  EXPECT_FALSE(b->isSelected());
  touch(TouchPhase::Ended, 4, {200, 100});
  touch(TouchPhase::Ended, 3, {100, 100});
  EXPECT_EQ(activated, (std::vector<std::string>{"a"}));
}

TEST_F(MenuTest, ItemUnderTouchIsFirstVisibleEnabledInDrawingOrder) {
  auto top = item("top", {100, 100});
  menu->addChild(top, 5);   // drawn after a: a comes first in drawing order
  touch(TouchPhase::Began, 1, {100, 100});
  touch(TouchPhase::Ended, 1, {100, 100});
  a->setEnabled(false);
  touch(TouchPhase::Began, 2, {100, 100});
  touch(TouchPhase::Ended, 2, {100, 100});
  a->setEnabled(true);
  a->setVisible(false);
  menu->reorderChild(top, 0);  // now drawn before a, which is hidden anyway
  touch(TouchPhase::Began, 3, {100, 100});
  touch(TouchPhase::Ended, 3, {100, 100});
  EXPECT_EQ(activated, (std::vector<std::string>{"a", "top", "top"}));
  // Scaled items hit-test in their own space.
  b->setScale(2);
  EXPECT_EQ(menu->itemAt({238, 100}), b.get());
}

TEST_F(MenuTest, ItemThatLeftTheSceneIsNotActivated) {
  touch(TouchPhase::Began, 1, {100, 100});
  a->removeFromParent();
  touch(TouchPhase::Moved, 1, {101, 100});
  touch(TouchPhase::Ended, 1, {101, 100});
  EXPECT_TRUE(activated.empty());
}

TEST_F(MenuTest, SwallowingAndNotSwallowingOverALayer) {
  struct Farm : Layer {
    int began = 0;
    Farm() { setTouchEnabled(true); }
    void registerWithTouchDispatcher() override { registerTargeted(0, false); }
    bool onTouchBegan(Touch&) override {
      ++began;
      return true;
    }
  };
  auto farm = fnd::makeRef<Farm>();
  scene->addChild(farm, -1);
  touch(TouchPhase::Began, 1, {100, 100});
  touch(TouchPhase::Ended, 1, {100, 100});
  EXPECT_EQ(farm->began, 0);  // the menu at -128 swallowed it
  menu->setSwallowsTouches(false);
  touch(TouchPhase::Began, 2, {100, 100});
  touch(TouchPhase::Ended, 2, {100, 100});
  EXPECT_EQ(farm->began, 1);
  EXPECT_EQ(activated, (std::vector<std::string>{"a", "a"}));
  // A menu refusing the touch passes it on whether it swallows or not.
  menu->setSwallowsTouches(true);
  touch(TouchPhase::Began, 3, {150, 250});
  EXPECT_EQ(farm->began, 2);
  touch(TouchPhase::Ended, 3, {150, 250});
}

TEST_F(MenuTest, HandlersCanBeCalledByALayer) {
  Touch t(9, Director::shared().engineToView({200, 100}), 0);
  EXPECT_TRUE(menu->onTouchBegan(t));
  menu->onTouchEnded(t);
  EXPECT_EQ(activated, (std::vector<std::string>{"b"}));
}

TEST_F(MenuTest, ImageItemShowsItsImages) {
  auto normal = ColorLayer::create({255, 255, 255, 255}, {60, 30});
  auto pressed = ColorLayer::create({255, 255, 255, 255}, {60, 30});
  auto disabled = ColorLayer::create({180, 180, 180, 255}, {60, 30});
  // The pressed picture grows about its centre: scale 1.05 and shift by ((w - 1.05 w) / 2, ...).
  pressed->setScale(1.05f);
  int taps = 0;
  auto item = ImageMenuItem::create(normal, pressed, disabled, [&](MenuItem*) { ++taps; });
  pressed->setPosition({(60 - 1.05f * 60) / 2, (30 - 1.05f * 30) / 2});
  EXPECT_EQ(item->contentSize(), Size(60, 30));
  EXPECT_EQ(normal->anchorPoint(), Vec2(0, 0));
  item->setPosition({300, 200});
  menu->addChild(item);
  EXPECT_TRUE(normal->visible());
  EXPECT_FALSE(pressed->visible());
  EXPECT_FALSE(disabled->visible());
  touch(TouchPhase::Began, 1, {300, 200});
  EXPECT_FALSE(normal->visible());
  EXPECT_TRUE(pressed->visible());
  touch(TouchPhase::Ended, 1, {300, 200});
  EXPECT_TRUE(normal->visible());
  EXPECT_EQ(taps, 1);
  item->setEnabled(false);
  EXPECT_TRUE(disabled->visible());
  EXPECT_FALSE(normal->visible());
  touch(TouchPhase::Began, 2, {300, 200});
  touch(TouchPhase::Ended, 2, {300, 200});
  EXPECT_EQ(taps, 1);
  // Opacity set on the menu reaches the item and its pictures; not other nodes.
  menu->setOpacity(100);
  EXPECT_EQ(item->opacity(), 100);
  EXPECT_EQ(normal->opacity(), 100);
  EXPECT_EQ(disabled->opacity(), 100);
  // The pressed picture's centre is the normal one's, in world space.
  Vec2 c1 = normal->convertToWorldSpace({30, 15});
  Vec2 c2 = pressed->convertToWorldSpace({30, 15});
  EXPECT_NEAR(c1.x, c2.x, 1e-4);
  EXPECT_NEAR(c1.y, c2.y, 1e-4);
  auto dump = item->dumpJson();
  EXPECT_EQ(dump["kind"], "ImageMenuItem");
  EXPECT_EQ(dump["enabled"], false);
}

// A dialog removed by its own button: its exit (and the opener's finish callback) runs during the
// removal, before the button's operation, and the dialog lives on to the end of the frame.
TEST_F(MenuTest, DialogRemovedByItsOwnButtonLivesToTheEndOfTheFrame) {
  struct Dialog : Layer {
    std::vector<std::string>* log;
    std::string okText = "ok";
    bool* gone;
    std::function<void()> finish;
    Dialog(std::vector<std::string>* l, bool* g) : log(l), gone(g) {}
    ~Dialog() override { *gone = true; }
    void onExit() override {
      Layer::onExit();
      if (finish) {
        auto f = std::move(finish);
        finish = nullptr;
        f();
      }
    }
    void pushOk() {
      removeFromParentAndCleanup(true);
      log->push_back(okText);  // still a live object
    }
  };
  std::vector<std::string> log;
  bool gone = false;
  {
    auto dialog = fnd::makeRef<Dialog>(&log, &gone);
    dialog->finish = [&] { log.push_back("finish"); };
    auto dmenu = Menu::create();
    auto ok = MenuItem::create([d = dialog.get()](MenuItem*) { d->pushOk(); });
    ok->setContentSize({50, 50});
    ok->setPosition({400, 250});
    dmenu->addChild(ok);
    dialog->addChild(dmenu, 5);
    scene->addChild(dialog, 1999, 17);
  }
  Director::shared().view().queueTouch(TouchPhase::Began, 1, Director::shared().engineToView({400, 250}));
  Director::shared().view().queueTouch(TouchPhase::Ended, 1, Director::shared().engineToView({400, 250}));
  EXPECT_FALSE(gone);
  step();
  EXPECT_EQ(log, (std::vector<std::string>{"finish", "ok"}));
  EXPECT_EQ(scene->getChildByTag(17), nullptr);
  EXPECT_TRUE(gone);  // released at the end of that frame
}
