// The placement tool bar: its five buttons, which of them work in each mode, the mirror offset,
// the one-shot notification after accept and the sale price it clears; and, on a farm that only
// records what it is asked, what each button asks of the farm.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Farm/PopupSelector.h"
#include "Farm/PopupSelectorActions.h"
#include "Farm/TileState.h"
#include "Farm/VLTileBaseClass.h"
#include "HeadlessGame.h"
#include "HeadlessScene.h"
#include "TestGameContext.h"
#include "User.h"
#include "engine/EngineView.h"
#include "engine/SpriteFrame.h"
#include "foundation/Lifetime.h"
#include "services/Analytics.h"
#include "tessaly/NetworkClass.h"

namespace {

// Tests that need no farm: the bar is built with a null farm and placed in a headless scene. They
// drive it in two ways, by touches sent through the view, which respect a button's place and
// enabled state, or by calling a button callback directly, which does not. With no farm to answer,
// a test sets the result flag by hand before an accept: 1 stands for placed, 2 for refused.
class PopupSelectorTest : public testsupport::HeadlessSceneTest {
 protected:
  void SetUp() override {
    HeadlessSceneTest::SetUp();
    // The recording backend returned here is what the tests read to learn which sounds a press
    // played.
    audio = testsupport::useBuiltPackage();
    eng::FrameCache::shared().addSpriteFramesWithFile("mirel_common.plist");
    // The fixture keeps its own reference, so the bar stays valid after a test takes it out of the
    // scene and through TearDown.
    bar = PopupSelector::initWithMapLayer(nullptr);
    bar->setPosition(240, 160);
    scene->addChild(bar.get(), 2, PopupSelector::kMenuTag);
    step();
  }
  void TearDown() override {
    testsupport::resetGameContext();
    HeadlessSceneTest::TearDown();
  }
  // Gives null when no child has the tag or the child is not an image menu item. The build test
  // asserts on that; the later tests dereference the result directly.
  eng::ImageMenuItem* button(int tag) const {
    return dynamic_cast<eng::ImageMenuItem*>(bar->accepts()->getChildByTag(tag));
  }
  // A tap at the centre of a button, through the view.
  void tapButton(int tag) {
    // The centre goes from the button's own space to the world and then to view coordinates, the
    // path a real touch takes in reverse. A disabled or moved button is therefore tapped where it
    // now stands, and the menu decides whether it reacts.
    eng::MenuItem* b = button(tag);
    eng::Size s = b->contentSize();
    eng::Vec2 p = b->convertToWorldSpace({s.width / 2, s.height / 2});
    auto& d = eng::Director::shared();
    d.view().handleTouch(eng::TouchPhase::Began, 1, d.engineToView(p));
    // The end uses the same touch id and point as the start, so that the two make one tap on one
    // button.
    d.view().handleTouch(eng::TouchPhase::Ended, 1, d.engineToView(p));
    step();
  }

  eng::RecordingAudioBackend* audio = nullptr;
  fnd::RefPtr<PopupSelector> bar;
};

// The box starts at x -2024, which is cancel's place, -24, moved 2000 points left and so out of
// reach. Mode 6 swaps the two places.
TEST_F(PopupSelectorTest, BuildsFiveButtonsWithPressedAndDisabledImages) {
  eng::Menu* menu = bar->accepts();
  ASSERT_TRUE(menu);
  EXPECT_EQ(bar->getChildByTag(PopupSelector::kMenuTag), menu);
  EXPECT_EQ(menu->zOrder(), 2);
  EXPECT_EQ(menu->childrenCount(), 5u);
  struct Case {
    int tag;
    const char* picture;
    float x;
    bool disabledImage;
  } cases[] = {{PopupSelector::kAccept, "move_tool_confirm.png", 24, false},
               {PopupSelector::kCancel, "move_tool_cancel.png", -24, true},
               {PopupSelector::kFlip, "move_tool_flip.png", 72, true},
               {PopupSelector::kSell, "move_tool_sell.png", -72, true},
               {PopupSelector::kBox, "move_tool_box.png", -2024, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    eng::ImageMenuItem* b = button(c.tag);
    ASSERT_TRUE(b);
    EXPECT_FLOAT_EQ(b->position().x, c.x);
    EXPECT_FLOAT_EQ(b->position().y, 0);
    eng::SpriteFrame* frame = eng::FrameCache::shared().spriteFrameByName(c.picture);
    auto* normal = dynamic_cast<eng::Sprite*>(b->normalImage());
    auto* pressed = dynamic_cast<eng::Sprite*>(b->selectedImage());
    ASSERT_TRUE(normal && pressed);
    EXPECT_TRUE(normal->showsFrame(frame));
    EXPECT_TRUE(pressed->showsFrame(frame));
    EXPECT_FLOAT_EQ(pressed->scale(), 1.1f);
    EXPECT_FLOAT_EQ(pressed->position().x, -2);
    EXPECT_FLOAT_EQ(pressed->position().y, -2);
    auto* disabled = dynamic_cast<eng::Sprite*>(b->disabledImage());
    // Accept alone has no disabled picture: the mode table below expects it enabled after every
    // mode it tries.
    EXPECT_EQ(disabled != nullptr, c.disabledImage);
    if (disabled) {
      EXPECT_TRUE(disabled->showsFrame(frame));
      EXPECT_EQ(disabled->color().r, 166);
      EXPECT_EQ(disabled->color().g, 166);
      EXPECT_EQ(disabled->color().b, 166);
    }
    EXPECT_TRUE(b->isEnabled());
  }
  EXPECT_EQ(bar->resultFlag(), 0u);
  EXPECT_EQ(bar->selectorFlag(), 0u);
  EXPECT_FALSE(bar->saleFlag());
  EXPECT_FLOAT_EQ(bar->saleRate(), 1.0f);
  EXPECT_FALSE(bar->rabbitHouseFlag());
}

// Each row puts the bar in one mode and then in a second, and checks the state after the second.
// Starting from 5, which turns cancel, flip and sell off, proves that the second mode really turns
// a button on. The pair 5 then 6 ends with cancel and flip still off but sell on, while 0 then 6
// ends with all three on. The modes 9 and -1, which have no row of their own rules, act as mode 0.
TEST_F(PopupSelectorTest, ModeTableSetsButtonsAndPlaces) {
  // Mode 6 leaves cancel and flip as the mode before left them, so each row names the mode before.
  struct Case {
    int before, mode;
    bool cancel, flip, sell;
    float cancelX, boxX;
  } cases[] = {
      {5, 0, true, true, true, -24, -2024},      {0, 1, true, true, false, -24, -2024},
      {0, 2, false, true, true, -24, -2024},     {0, 3, false, true, true, -24, -2024},
      {0, 4, true, true, false, -24, -2024},     {0, 5, false, false, false, -24, -2024},
      {0, 6, true, true, true, -2024, -24},      {5, 6, false, false, true, -2024, -24},
      {2, 6, false, true, true, -2024, -24},     {6, 1, true, true, false, -24, -2024},
      {5, 9, true, true, true, -24, -2024},      {5, -1, true, true, true, -24, -2024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " then " << c.mode);
    bar->popupMode(c.before);
    bar->popupMode(c.mode);
    EXPECT_EQ(bar->currentPopupMode(), c.mode);
    EXPECT_TRUE(button(PopupSelector::kAccept)->isEnabled());
    EXPECT_FLOAT_EQ(button(PopupSelector::kAccept)->position().x, 24);
    EXPECT_EQ(button(PopupSelector::kCancel)->isEnabled(), c.cancel);
    EXPECT_EQ(button(PopupSelector::kFlip)->isEnabled(), c.flip);
    EXPECT_EQ(button(PopupSelector::kSell)->isEnabled(), c.sell);
    // Checking both places in each row also shows that leaving mode 6 brings cancel back to -24
    // and sends the box away again, as in the row 6 then 1.
    EXPECT_FLOAT_EQ(button(PopupSelector::kCancel)->position().x, c.cancelX);
    EXPECT_FLOAT_EQ(button(PopupSelector::kBox)->position().x, c.boxX);
    // A disabled button shows its grey picture.
    EXPECT_EQ(button(PopupSelector::kSell)->disabledImage()->visible(), !c.sell);
  }
}

TEST_F(PopupSelectorTest, WarehouseBoxTakesCancelsPlaceInMode6) {
  bar->popupMode(0);
  eng::MenuItem* cancel = button(PopupSelector::kCancel);
  eng::Size cs = cancel->contentSize();
  // Taken before the mode changes, because mode 6 moves cancel 2000 points away and the point
  // would move with it.
  const eng::Vec2 cancelPlace = cancel->convertToWorldSpace({cs.width / 2, cs.height / 2});
  EXPECT_EQ(bar->accepts()->itemAt(cancelPlace), cancel);
  bar->popupMode(6);
  step();
  // Where cancel sat, the box answers; a tap there plays no cancel sound.
  EXPECT_EQ(bar->accepts()->itemAt(cancelPlace), button(PopupSelector::kBox));
  audio->clearCalls();
  tapButton(PopupSelector::kBox);
  EXPECT_EQ(audio->playedEffects(), std::vector<std::string>{});
  bar->popupMode(0);
  step();
  tapButton(PopupSelector::kCancel);
  EXPECT_EQ(audio->playedEffects(), std::vector<std::string>{"button_tap2.caf"});
}

// The second half taps the same button in mode 1 and hears one sound. Without it, a tap that
// missed the button would also pass as silence.
TEST_F(PopupSelectorTest, DisabledCancelIsInertInMode2) {
  bar->popupMode(2);
  step();
  audio->clearCalls();
  tapButton(PopupSelector::kCancel);
  EXPECT_TRUE(audio->playedEffects().empty());
  bar->popupMode(1);
  step();
  tapButton(PopupSelector::kCancel);
  EXPECT_EQ(audio->playedEffects(), std::vector<std::string>{"button_tap2.caf"});
}

// The flag is set before popupMode, which then leaves sell off although mode 0 normally turns it
// on; cancel is not affected.
TEST_F(PopupSelectorTest, RabbitHouseFlagKeepsSellOffUntilAButton) {
  bar->setRabbitHouseFlag(true);
  bar->popupMode(0);
  EXPECT_FALSE(button(PopupSelector::kSell)->isEnabled());
  EXPECT_TRUE(button(PopupSelector::kCancel)->isEnabled());
  using Press = void (PopupSelector::*)(eng::Node*);
  // The callbacks are called directly because sell is disabled here and a tap would not get
  // through. The flag is raised again for every press, so each callback has to clear it by itself.
  for (Press press : {&PopupSelector::btnAcceptCallback, &PopupSelector::btnCancelCallback,
                      &PopupSelector::btnSellCallback}) {
    bar->setRabbitHouseFlag(true);
    (bar.get()->*press)(nullptr);
    EXPECT_FALSE(bar->rabbitHouseFlag());
  }
  // With the flag cleared by the last press, setting the same mode again gives the usual mode 0
  // buttons, sell included.
  bar->popupMode(0);
  EXPECT_TRUE(button(PopupSelector::kSell)->isEnabled());
}

// The offset is set on the menu inside the bar, not on the bar. On the farm the bar is put 60
// points below the cursor, so with the offset of -7 the buttons stand 67 points below it.
TEST_F(PopupSelectorTest, FlipPutsMenuUnderOrOverTheCursor) {
  bar->flip(true);
  EXPECT_TRUE(bar->flipOn());
  EXPECT_FLOAT_EQ(bar->accepts()->position().x, 0);
  EXPECT_FLOAT_EQ(bar->accepts()->position().y, -7);
  bar->flip(false);
  EXPECT_FALSE(bar->flipOn());
  EXPECT_FLOAT_EQ(bar->accepts()->position().y, 0);
}

TEST_F(PopupSelectorTest, PresentCallbackFiresOnceAfterAcceptAndWaitsAfterRefusal) {
  int calls = 0;
  bar->popupMode(2);
  // Selector flag 5 has the bits 1 and 4. A refusal, result 2, shares no bit with it, while a
  // placement, result 1, shares bit 1 and fires the callback.
  bar->setSelectorFlag(5);
  bar->setCallback([&] { ++calls; });

  // The farm refused the placement: the pair stays armed.
  bar->setResultFlag(2);
  bar->btnAcceptCallback(nullptr);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(bar->selectorFlag(), 5u);

  // The farm placed it: the callback runs once and the pair is used up.
  bar->setResultFlag(1);
  bar->btnAcceptCallback(nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(bar->resultFlag(), 0u);
  EXPECT_EQ(bar->selectorFlag(), 0u);
  // Placed again, but the selector flag is now 0, so neither a second accept nor a direct check
  // may run the callback again.
  bar->setResultFlag(1);
  bar->btnAcceptCallback(nullptr);
  bar->callbackCheck(1);
  EXPECT_EQ(calls, 1);
}

// The callback fires when the bit is set in the result flag and in the selector flag alike. For
// result 3, selector 2 and bit 2 both have it, so it fires; for result 2, selector 5 and bit 2 the
// selector lacks it, so nothing happens. A match clears both flags whole, not just the bit: 3
// becomes 0. Without a match both keep their values.
TEST_F(PopupSelectorTest, CallbackCheckNeedsTheBitInBothFlags) {
  struct Case {
    unsigned result, selector, bit;
    bool fires;
  } cases[] = {{1, 1, 1, true}, {1, 5, 1, true}, {3, 2, 2, true}, {2, 5, 2, false},
               {1, 0, 1, false}, {0, 1, 1, false}, {1, 1, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.result << " " << c.selector << " bit " << c.bit);
    int calls = 0;
    bar->popupMode(0);
    // Must come after popupMode, which drops a callback set earlier along with both flags.
    bar->setCallback([&] { ++calls; });
    bar->setResultFlag(c.result);
    bar->setSelectorFlag(c.selector);
    bar->callbackCheck(c.bit);
    EXPECT_EQ(calls, c.fires ? 1 : 0);
    EXPECT_EQ(bar->resultFlag(), c.fires ? 0u : c.result);
    EXPECT_EQ(bar->selectorFlag(), c.fires ? 0u : c.selector);
  }
  // Both flags set but no callback: the pair is cleared all the same.
  bar->popupMode(0);
  // The mode change just before matters: it drops the callback of the loop's last row, which did
  // not fire and still refers to a counter that ended with the loop.
  bar->setResultFlag(1);
  bar->setSelectorFlag(1);
  bar->callbackCheck(1);
  EXPECT_EQ(bar->selectorFlag(), 0u);
}

TEST_F(PopupSelectorTest, NewModeDropsTheArmedPair) {
  int calls = 0;
  bar->popupMode(2);
  bar->setSelectorFlag(1);
  bar->setResultFlag(2);
  bar->setCallback([&] { ++calls; });
  // Choosing a mode clears the result flag, the selector flag and the callback, so a notification
  // meant for one placement cannot run after another. Callers have to arm the pair after
  // popupMode, not before.
  bar->popupMode(1);
  EXPECT_EQ(bar->resultFlag(), 0u);
  EXPECT_EQ(bar->selectorFlag(), 0u);
  // Both flags are raised again so that the check would match. Only the missing callback can now
  // keep the count at 0.
  bar->setResultFlag(1);
  bar->setSelectorFlag(1);
  bar->callbackCheck(1);
  EXPECT_EQ(calls, 0);
}

TEST_F(PopupSelectorTest, SalePriceClearedOnlyAfterAnAcceptedPlacement) {
  bar->popupMode(1);
  bar->setSaleFlag(true);
  bar->setSaleRate(0.7f);
  // A result of 0, no answer yet, and a result of 2, refused, both keep the sale, so the player
  // can try the same purchase again at the same price.
  for (unsigned refused : {0u, 2u}) {
    bar->setResultFlag(refused);
    bar->btnAcceptCallback(nullptr);
    EXPECT_TRUE(bar->saleFlag());
    EXPECT_FLOAT_EQ(bar->saleRate(), 0.7f);
  }
  bar->setResultFlag(1);
  bar->btnAcceptCallback(nullptr);
  EXPECT_FALSE(bar->saleFlag());
  // A rate of 1 is the full price, where 0.7 made an item of 100 coins cost 70.
  EXPECT_FLOAT_EQ(bar->saleRate(), 1.0f);
}

// Taking the bar out of its parent makes it forget the farm, while the reference held here keeps
// the bar itself alive. The presses that follow have nobody to ask, and the result of 2 set before
// them must still be there at the end.
TEST_F(PopupSelectorTest, LeavingTheSceneDropsTheFarm) {
  auto farm = fnd::makeRef<VLTileBaseClass>();
  auto held = PopupSelector::initWithMapLayer(farm->toolBarActions());
  EXPECT_EQ(held->mainFarmScene(), farm->toolBarActions());
  scene->addChild(held.get());
  step();
  held->removeFromParent();
  EXPECT_FALSE(held->mainFarmScene());
  // A late press with no farm changes nothing and does not fail.
  held->setResultFlag(2);
  held->btnFlipCallback(nullptr);
  held->btnWareHouseCallback(nullptr);
  held->btnSellCallback(nullptr);
  held->btnAcceptCallback(nullptr);
  EXPECT_EQ(held->resultFlag(), 2u);
}

// A farm that only records what the tool bar asks of it, in a list that outlives it.
class RecordingFarm : public PopupSelectorActions {
 public:
  // Owns none of its arguments. The list, the user and the network client belong to the fixture
  // and must outlive this object.
  RecordingFarm(std::vector<std::string>& asked, User* user, NetworkClass* network)
      : asked_(asked), user_(user), network_(network) {}
  void btnAcceptCallback(eng::Node*) override {
    asked_.push_back("btnAcceptCallback");
    // Runs inside the accept call, before control returns to the bar, because the bar reads its
    // result flag as soon as the farm's accept is done.
    if (onAccept) onAccept();
  }
  void superCancelCallback(eng::Node*) override { asked_.push_back("superCancelCallback"); }
  void btnFlipCallback(eng::Node*) override { asked_.push_back("btnFlipCallback"); }
  void btnWareHouseCallback(eng::Node*) override { asked_.push_back("btnWareHouseCallback"); }
  void sellCheckWindowMake() override { asked_.push_back("sellCheckWindowMake"); }
  void changeDefaultMode() override { asked_.push_back("changeDefaultMode"); }
  void windowMake() override { asked_.push_back("windowMake"); }
  User* user() const override { return user_; }
  NetworkClass* network() const override { return network_; }
  // Lets the bar notice that the farm was destroyed: after that its mainFarmScene gives null,
  // though nobody reset the pointer.
  const fnd::Lifetime& lifetime() const override { return lifetime_; }

  std::function<void()> onAccept;  // what the farm's accept leaves on the tool bar

 private:
  std::vector<std::string>& asked_;
  User* user_;
  NetworkClass* network_;
  fnd::Lifetime lifetime_;
};

// The same bar, now wired to a farm that writes down each request, with a real user for the action
// mode and a real network client whose usage log ends in a recording.
class ToolBarOnRecordingFarm : public PopupSelectorTest {
 protected:
  void SetUp() override {
    PopupSelectorTest::SetUp();
    user = User::initForRestart();
    network = fnd::makeRef<NetworkClass>(NetworkClass::Config{}, nullptr);
    network->usageLog().setAnalytics(&analytics);
    network->usageLog().setUserSource([this] { return user.get(); });
    farm = std::make_unique<RecordingFarm>(asked, user.get(), network.get());
    // The bar is made by the base SetUp, which therefore has to run first.
    bar->setMainFarmScene(farm.get());
  }
  void TearDown() override {
    // Lets the usage log finish its pending lines while the user and the analytics it uses still
    // exist and before the game context is reset.
    network->usageLog().waitForLines();
    PopupSelectorTest::TearDown();
  }
  // Counts over the whole recording, which is not cleared between cases, so callers compare the
  // count before and after a press.
  size_t cancelLogs() const {
    size_t n = 0;
    for (const auto& e : analytics.events()) n += e.name == "f_cancel";
    return n;
  }

  // Declaration order matters, since members are destroyed from last to first: the farm goes
  // before the network, user and list it points to, and the network before the analytics it
  // reports to.
  std::vector<std::string> asked;
  fnd::RefPtr<User> user;
  svc::RecordingAnalytics analytics;
  fnd::RefPtr<NetworkClass> network;
  std::unique_ptr<RecordingFarm> farm;
};

TEST_F(ToolBarOnRecordingFarm, EachButtonAsksTheFarm) {
  using V = std::vector<std::string>;
  struct Case {
    int button, toolBarMode;
    ActionMode mode;
    V expected;
  } cases[] = {
      {PopupSelector::kAccept, 1, ActionMode::PlaceDecoration, V{"btnAcceptCallback"}},
      {PopupSelector::kCancel, 1, ActionMode::PlaceDecoration, V{"superCancelCallback"}},
      {PopupSelector::kFlip, 1, ActionMode::PlaceDecoration, V{"btnFlipCallback"}},
      {PopupSelector::kBox, 6, ActionMode::Move, V{"btnWareHouseCallback"}},
      // Sell: a present or a prize is sold, a picked-up object asked about, a new placement dropped.
      {PopupSelector::kSell, 2, ActionMode::PlaceDecoration, V{"sellCheckWindowMake"}},
      {PopupSelector::kSell, 0, ActionMode::Move, V{"sellCheckWindowMake"}},
      {PopupSelector::kSell, 0, ActionMode::PlaceRoad, V{"changeDefaultMode", "windowMake"}},
      {PopupSelector::kSell, 0, ActionMode::Normal, V{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "button " << c.button << ", tool bar " << c.toolBarMode << ", action mode "
                                    << toInt(c.mode));
    // The tool bar mode decides which buttons can be tapped, so it is set first: the box, for one,
    // is within reach only in mode 6. What sell asks depends on this mode and on the user's action
    // mode together.
    bar->popupMode(c.toolBarMode);
    user->setActionMode(toInt(c.mode));
    step();
    asked.clear();
    // In spite of its name, f_cancel is logged by the sell button; a press on cancel adds none.
    // Sell logs it even in the last row, where the farm is asked nothing.
    const size_t logsBefore = cancelLogs();
    tapButton(c.button);
    EXPECT_EQ(asked, c.expected);
    // The sell press is logged through the farm's own game-server client.
    EXPECT_EQ(cancelLogs() - logsBefore, c.button == PopupSelector::kSell ? 1u : 0u);
  }
}

TEST_F(ToolBarOnRecordingFarm, AcceptReadsTheResultTheFarmLeft) {
  int notified = 0;
  // Refusal comes first because the counter runs over both rounds: it has to be 0 after the
  // refusal and 1 after the placement. In the other order the refused round would already find 1.
  for (unsigned result : {2u, 1u}) {
    SCOPED_TRACE(result);
    bar->popupMode(2);
    bar->setSelectorFlag(1);
    bar->setCallback([&] { ++notified; });
    bar->setSaleFlag(true);
    bar->setSaleRate(0.7f);
    farm->onAccept = [this, result] { bar->setResultFlag(result); };
    tapButton(PopupSelector::kAccept);
    // Refused (2): the pair stays armed and the sale stays; placed (1): notified once, sale used.
    EXPECT_EQ(notified, result == 1 ? 1 : 0);
    EXPECT_EQ(bar->saleFlag(), result != 1);
    EXPECT_EQ(bar->selectorFlag(), result == 1 ? 0u : 1u);
  }
}

// The farm is destroyed without a word to the bar, unlike the test where the bar leaves the scene.
// Action mode Move is one in which sell would otherwise ask for the sale question.
TEST_F(ToolBarOnRecordingFarm, AFarmThatIsGoneIsNotAsked) {
  farm.reset();
  EXPECT_FALSE(bar->mainFarmScene());
  bar->popupMode(0);
  user->setActionMode(toInt(ActionMode::Move));
  step();
  for (int button : {PopupSelector::kAccept, PopupSelector::kCancel, PopupSelector::kFlip, PopupSelector::kSell}) {
    tapButton(button);
  }
  // The box can be tapped only in mode 6, so it gets a round of its own after the other four
  // buttons.
  bar->popupMode(6);
  step();
  tapButton(PopupSelector::kBox);
  EXPECT_TRUE(asked.empty());
  // Without a farm the sell press is not logged through the gone farm's client.
  EXPECT_EQ(cancelLogs(), 0u);
}

}  // namespace
