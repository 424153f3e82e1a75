// The base layer: its start state, the finish callback rules, the weak opener and the image buttons.
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"

using uitest::UIFixture;

namespace {

class Counter : public VLUILayer {
 public:
  int calls = 0;
  bool runningWhenCalled = true;
  eng::Node* watched = nullptr;
  void done() {
    ++calls;
    if (watched) runningWhenCalled = watched->isRunning();
  }
};

class VLUILayerTest : public UIFixture {};

}  // namespace

TEST_F(VLUILayerTest, NewLayerIgnoresInputAndHasADisabledMenuAtZ100) {
  auto layer = VLUILayer::create();
  EXPECT_FALSE(layer->isInputEnabled());
  EXPECT_EQ(layer->touchPriority(), 0);
  ASSERT_NE(layer->defaultMenu(), nullptr);
  EXPECT_EQ(layer->defaultMenu()->parent(), layer.get());
  EXPECT_EQ(layer->defaultMenu()->zOrder(), 100);
  EXPECT_FALSE(layer->defaultMenu()->isEnabled());
  EXPECT_EQ(layer->defaultMenu()->position(), eng::Vec2(0, 0));
  EXPECT_EQ(layer->sendLayer(), nullptr);
  EXPECT_EQ(VLUILayer::layerWithLayer(opener)->sendLayer(), opener.get());
}

TEST_F(VLUILayerTest, FinishCallbackRunsOnceAfterTheLayerLeft) {
  auto target = fnd::makeRef<Counter>();
  auto layer = VLUILayer::create();
  int first = 0;
  layer->setCallback([&] { ++first; });
  layer->setCallback(target.get(), &Counter::done);  // replaces the first
  target->watched = layer.get();
  opener->addChild(layer);
  step();
  layer->removeFromParentAndCleanup(true);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(target->calls, 1);
  EXPECT_FALSE(target->runningWhenCalled);
  EXPECT_FALSE(layer->hasCallback());
  opener->addChild(layer);
  layer->removeFromParentAndCleanup(true);
  EXPECT_EQ(target->calls, 1);
}

TEST_F(VLUILayerTest, TargetWithoutOperationClearsTheCallback) {
  auto target = fnd::makeRef<Counter>();
  auto layer = VLUILayer::create();
  layer->setCallback(target.get(), &Counter::done);
  layer->setCallback<Counter>(target.get(), nullptr);
  EXPECT_FALSE(layer->hasCallback());
  opener->addChild(layer);
  layer->removeFromParentAndCleanup(true);
  EXPECT_EQ(target->calls, 0);
}

TEST_F(VLUILayerTest, CallbackHoldsItsTargetUntilItRan) {
  auto layer = VLUILayer::create();
  auto target = fnd::makeRef<Counter>();
  Counter* raw = target.get();
  layer->setCallback(raw, &Counter::done);
  EXPECT_EQ(raw->refCount(), 2);
  target.reset();
  opener->addChild(layer);
  layer->removeFromParentAndCleanup(true);  // runs on the still-alive target, then lets it go
  SUCCEED();
}

TEST_F(VLUILayerTest, OpenerIsNotOwnedAndReadsAsNoneOnceGone) {
  auto popup = VLUILayer::create();
  {
    auto gone = VLUILayer::create();
    popup->openOver(gone);
    EXPECT_FALSE(gone->isInputEnabled());
    EXPECT_EQ(gone->refCount(), 1);
  }
  EXPECT_EQ(popup->sendLayer(), nullptr);
  popup->restoreOpenerInput();  // nothing to restore, nothing touched
  EXPECT_TRUE(popup->isInputEnabled());
}

TEST_F(VLUILayerTest, ImageButtonHasPressedDisabledAndTextImages) {
  auto layer = VLUILayer::create();
  int taps = 0;
  auto* item = layer->menuItemWithSprite("button_yellow_x.png", [&](eng::MenuItem*) { ++taps; }, std::string("Go"), 42);
  EXPECT_EQ(item->parent(), layer->defaultMenu());
  EXPECT_EQ(item->tag(), 42);
  EXPECT_EQ(item->zOrder(), 1);
  auto* pressed = item->selectedImage();
  eng::Size s = pressed->contentSize();
  EXPECT_FLOAT_EQ(pressed->scale(), 1.05f);
  EXPECT_NEAR(pressed->position().x, (s.width - 1.05f * s.width) / 2, 1e-4);
  EXPECT_NEAR(pressed->position().y, (s.height - 1.05f * s.height) / 2, 1e-4);
  auto* disabled = dynamic_cast<eng::Sprite*>(item->disabledImage());
  ASSERT_NE(disabled, nullptr);
  EXPECT_EQ(disabled->color(), (eng::Color3B{180, 180, 180}));
  auto* label = dynamic_cast<eng::TextLabel*>(item->normalImage()->getChildByTag(255));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->string(), "Go");
  EXPECT_EQ(label->fontSize(), 18);
  EXPECT_EQ(label->color(), (eng::Color3B{0, 0, 0}));
  EXPECT_EQ(label->position(), eng::Vec2(s.width / 2, s.height / 2));
  auto* copy = dynamic_cast<eng::Sprite*>(pressed->getChildByTag(255));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->texture(), label->texture());
  EXPECT_EQ(copy->zOrder(), 5);
  // The untagged form has no disabled picture.
  auto* plain = layer->menuItemWithSprite("button_yellow_x.png", [](eng::MenuItem*) {});
  EXPECT_EQ(plain->disabledImage(), nullptr);
  EXPECT_EQ(plain->tag(), eng::kTagInvalid);
}

TEST_F(VLUILayerTest, ButtonsDoNothingWhileTheirLayerInputIsOff) {
  int taps = 0;
  auto* item = opener->menuItemWithSprite("button_yellow_x.png", [&](eng::MenuItem*) { ++taps; });
  item->setPosition({100, 100});
  opener->defaultMenu()->setEnabled(true);
  step();
  opener->setIsInputEnabled(false);
  tap(centreOf(item));
  EXPECT_EQ(taps, 0);
  opener->setIsInputEnabled(true);
  tap(centreOf(item));
  EXPECT_EQ(taps, 1);
}

TEST_F(VLUILayerTest, ScriptedWindowRunsItsCallbackWhenTheSceneIsReplaced) {
  auto layer = VLUILayer::create();
  int calls = 0;
  layer->setCallback([&] { ++calls; });
  opener->addChild(layer);
  eng::Director::shared().replaceScene(eng::Scene::create());
  step();
  EXPECT_EQ(calls, 1);
}
