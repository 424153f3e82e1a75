// The farm's status window and HUD menu on a real farm scene at phone size: what the tutorial
// hides, the buttons' places, no duplicates on a rebuild, full screen and its return, the level
// and XP figures, the quest count, the highlights and the clearing family.
#include <cmath>
#include <map>

#include "Farm/FarmWindows.h"
#include "Farm/PopupSelector.h"
#include "engine/Director.h"
#include "engine/EngineView.h"
#include "engine/Menu.h"
#include "engine/ProgressNode.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "engine/TextLabel.h"
#include "foundation/Bundle.h"
#include "support/FarmSceneFixture.h"
#include "Util/VLUtil.h"

namespace {

// Checks the farm's HUD menu and status window by finding their nodes through tags. A test
// finishes the opening, changes the player's data, calls a method such as windowMake or statusUp2,
// and reads positions, texts and running actions. windowMake keeps nodes that already exist and
// refreshes their highlights, so tests that need freshly made figures call allWindowDelete first.
// Windows that open over the farm are replaced by plain layers registered for their kind, which
// the fixture holds so that it can close them the way a real window closes.
constexpr int kHudButtons[] = {21, 24, 32, 53, 68, 71, 78, 79, 96};

class FarmStatusHud : public FarmSceneFixture {
 protected:
  void TearDown() override {
    // The registered makers capture this fixture and the registry outlives it, so they are emptied
    // before the fixture goes.
    for (int k = 0; k < int(FarmWindow::Count); ++k) registerFarmWindow(FarmWindow(k), {});
    FarmSceneFixture::TearDown();
  }
  // Null means either no menu or no such button; tests that must tell them apart check the menu as
  // well.
  eng::Node* button(int tag) const { return farm->hudMenu() ? farm->hudMenu()->getChildByTag(tag) : nullptr; }
  eng::TextLabel* statusLabel(int tag) const {
    eng::Node* w = farm->statusWindow();
    return w ? dynamic_cast<eng::TextLabel*>(w->getChildByTag(tag)) : nullptr;
  }
  eng::ProgressNode* xpBar() const {
    eng::Node* w = farm->statusWindow();
    return w ? dynamic_cast<eng::ProgressNode*>(w->getChildByTag(26)) : nullptr;
  }
  int countTag(int tag) const {
    int n = 0;
    for (const auto& c : farm->hudMenu()->children()) n += c->tag() == tag;
    return n;
  }
  static bool blinking(eng::Node* item) {
    // A highlight runs as an action on the item's normal picture. Null, or a node that is not an
    // image item, counts as not blinking.
    auto* i = dynamic_cast<eng::ImageMenuItem*>(item);
    return i && i->normalImage() && i->normalImage()->numberOfRunningActions() > 0;
  }
  // A window of a kind that opens over the farm like the real ones do, kept for closing.
  void registerWindow(FarmWindow kind) {
    registerFarmWindow(kind, [this](const FarmWindowRequest& r) {
      auto layer = VLUILayer::create();
      layer->openOver(r.opener);
      // The extra reference keeps the layer alive for closeOpened after the farm lets go of it.
      opened = layer;
      return layer;
    });
  }
  void closeOpened() {
    ASSERT_TRUE(opened);
    // The opener gets its input back while the layer is still attached; then the layer leaves the
    // tree, and the last line drops the fixture's own reference.
    opened->restoreOpenerInput();
    opened->removeFromParent();
    opened = nullptr;
  }
  fnd::RefPtr<VLUILayer> opened;
};

class FarmStatusDuringTutorial : public FarmStatusHud {
  bool tutorialFinished() const override { return false; }
};

// A save whose farm name is the default name's text key, as a record made without the game's
// texts holds it, or empty.
class FarmStatusWithoutAName : public FarmStatusHud, public ::testing::WithParamInterface<const char*> {
  void prepare(UserData& d) override { d.setFarmName(GetParam()); }
};

// The average colour of the opaque pixels a sprite draws from its frame.
eng::Color3B meanColour(eng::Node* node) {
  auto* sprite = dynamic_cast<eng::Sprite*>(node);
  eng::SpriteFrame* frame = sprite ? sprite->displayFrame() : nullptr;
  // Without a frame or texture the result is the default colour, which fails the blue check
  // instead of crashing.
  if (!frame || !frame->texture()) return {};
  const eng::Rect r = frame->rectInPixels();
  const eng::Texture& t = *frame->texture();
  const uint32_t* px = t.pixels();
  double sum[3] = {0, 0, 0}, n = 0;
  // A rotated frame lies on its side in the texture, so width and height change places when its
  // pixels are read.
  const int w = int(frame->rotated() ? r.size.height : r.size.width), h = int(frame->rotated() ? r.size.width : r.size.height);
  for (int y = int(r.origin.y); y < int(r.origin.y) + h && y < t.pixelsHigh(); ++y)
    for (int x = int(r.origin.x); x < int(r.origin.x) + w && x < t.pixelsWide(); ++x) {
      const uint32_t p = px[size_t(y) * size_t(t.pixelsWide()) + size_t(x)];
      // Alpha is the top byte. Pixels less than half opaque are skipped, so soft edges and the
      // empty surround do not shift the average.
      if ((p >> 24) < 128) continue;
      sum[0] += (p >> 16) & 0xff;
      sum[1] += (p >> 8) & 0xff;
      sum[2] += p & 0xff;
      ++n;
    }
  // A fully transparent picture would otherwise divide by zero.
  if (n == 0) return {};
  return {uint8_t(sum[0] / n), uint8_t(sum[1] / n), uint8_t(sum[2] / n)};
}

}  // namespace

TEST_F(FarmStatusDuringTutorial, NoHudAndNoStatusWindowEvenWhenAsked) {
  finishOpening();
  // Asking outright must not get round the tutorial either.
  farm->windowMake();
  EXPECT_EQ(farm->statusWindow(), nullptr);
  for (int tag : kHudButtons) EXPECT_EQ(button(tag), nullptr) << "button " << tag;
}

TEST_F(FarmStatusHud, AfterTheTutorialEveryButtonStandsInItsPlace) {
  finishOpening();
  ASSERT_TRUE(farm->hudMenu());
  EXPECT_EQ(farm->hudMenu()->zOrder(), 3);
  ASSERT_TRUE(farm->statusLayer());
  EXPECT_EQ(farm->statusLayer()->tag(), 80);
  EXPECT_EQ(farm->statusLayer()->zOrder(), 1);
  ASSERT_TRUE(farm->statusWindow());
  // Four below the top edge of a screen 320 high; the tablet test expects the same distance.
  EXPECT_EQ(farm->statusWindow()->position(), eng::Vec2(3, 320 - 4));

  struct Place {
    int tag;
    eng::Vec2 at;
    int z;
    bool visible;
  };
  // 78 and 79 share one place, full screen and its return, and just one of them shows at a time.
  const Place places[] = {{24, {452, 28}, 3, true},  {71, {390, 29}, 1, true},   {32, {452, 296}, 2, true},
                          {68, {36, 160}, 2, true},  {53, {36, 28}, 2, true},    {96, {36, 120}, 2, false},
                          {21, {30, 200}, 3, true},  {78, {240, 304}, 2, true},  {79, {240, 304}, 2, false}};
  for (const Place& p : places) {
    eng::Node* b = button(p.tag);
    ASSERT_TRUE(b) << "button " << p.tag;
    EXPECT_EQ(b->position(), p.at) << "button " << p.tag;
    EXPECT_EQ(b->zOrder(), p.z) << "button " << p.tag;
    EXPECT_EQ(b->isVisible(), p.visible) << "button " << p.tag;  // the event button waits for a version
  }
  EXPECT_EQ(statusLabel(4)->string(), std::to_string(data().Gold()));
  EXPECT_EQ(statusLabel(6)->string(), std::to_string(data().Jewel()));
  // Shown as held over capacity, with a slash between the two numbers.
  EXPECT_EQ(statusLabel(61)->string(), std::to_string(data().mushroomMirel()) + "/" + std::to_string(user->satchelCapacity()));
  EXPECT_EQ(statusLabel(99)->string(), data().farmName());
}

TEST_P(FarmStatusWithoutAName, TheNamePlaqueShowsTheDefaultNameNeverAKey) {
  finishOpening();
  ASSERT_TRUE(statusLabel(99));
  EXPECT_EQ(statusLabel(99)->string(), fnd::localized("fa1_text2"));
  // If the text lookup merely gave its key back, the check above would pass with the key on the
  // plaque; this one would not.
  EXPECT_NE(statusLabel(99)->string(), "fa1_text2");
}
INSTANTIATE_TEST_SUITE_P(KeyOrEmpty, FarmStatusWithoutAName, ::testing::Values("fa1_text2", ""));

// Jewels are drawn as jewels: the status window's jewel icon and the HUD's jewel-shop button are
// the gem's blue, not a heart's pink or red.
TEST_F(FarmStatusHud, TheJewelIconsAreGemsNotHearts) {
  finishOpening();
  eng::Node* icon = nullptr;
  // The icon's frame is called heart_small.png although a gem is expected, so the name finds the
  // icon and only its pixels can tell what it shows.
  for (const auto& c : farm->statusWindow()->children())
    if (auto* s = dynamic_cast<eng::Sprite*>(c.get()); s && s->displayFrame() && s->displayFrame()->name() == "heart_small.png")
      icon = s;
  ASSERT_TRUE(icon) << "the jewel figure's icon";
  auto* shop = dynamic_cast<eng::ImageMenuItem*>(button(32));
  ASSERT_TRUE(shop);
  for (eng::Node* picture : {icon, static_cast<eng::Node*>(shop->normalImage())}) {
    const eng::Color3B c = meanColour(picture);
    // The sum is done in int, so a bright red cannot wrap round. A mean red of 100 needs a blue of
    // at least 121.
    EXPECT_GT(c.b, c.r + 20) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

TEST_F(FarmStatusHud, ASecondWindowMakeAddsNoDuplicatesAndMovesNothing) {
  finishOpening();
  std::map<int, std::pair<eng::Node*, eng::Vec2>> before;
  // Both the node and its place are kept: the same pointer afterwards shows that the button was
  // not replaced by a new one.
  for (int tag : kHudButtons) before[tag] = {button(tag), button(tag)->position()};
  eng::Node* window = farm->statusWindow();
  const size_t labels = window->childrenCount();
  farm->windowMake();
  farm->windowMake();
  for (int tag : kHudButtons) {
    EXPECT_EQ(countTag(tag), 1) << "button " << tag;
    EXPECT_EQ(button(tag), before[tag].first) << "button " << tag;
    EXPECT_EQ(button(tag)->position(), before[tag].second) << "button " << tag;
  }
  EXPECT_EQ(farm->statusWindow(), window);
  // Labels and icons carry no tag check here, so the number of children shows that none was added
  // twice.
  EXPECT_EQ(window->childrenCount(), labels);
}

TEST_F(FarmStatusHud, FullScreenThenAWindowClosingBringsTheHudBack) {
  finishOpening();
  farm->pushFullScreen();
  // Full screen hides the menu and the status layer by moving them far off the screen, not by
  // making them invisible.
  EXPECT_EQ(farm->hudMenu()->position(), eng::Vec2(-10000, -10000));
  EXPECT_EQ(farm->statusLayer()->position(), eng::Vec2(-10000, -10000));
  EXPECT_FALSE(button(78)->isVisible());
  // The return button is a child of the menu that has just moved away, so it has to be shifted the
  // other way: to show at (240, 304) under a menu at (-10000, -10000) it needs the local place
  // (10240, 10304).
  ASSERT_TRUE(button(79)->isVisible());
  // The return button stays where the full-screen button was.
  EXPECT_EQ(button(79)->convertToWorldSpace({0, 0}) + button(79)->anchorPointInPoints(), eng::Vec2(240, 304));
  EXPECT_EQ(audio->playedEffects().back(), "toss.caf");

  registerWindow(FarmWindow::Roulette);
  farm->rouletteWindowMake();
  ASSERT_TRUE(opened);
  EXPECT_EQ(farm->getChildByTag(72), opened.get());
  // The farm must not react to touches below an open window.
  EXPECT_FALSE(farm->isInputEnabled());
  closeOpened();
  EXPECT_TRUE(farm->isInputEnabled());
  // Nobody tapped the return button; closing the window alone ends full screen.
  EXPECT_EQ(farm->hudMenu()->position(), eng::Vec2(0, 0));
  EXPECT_EQ(farm->statusLayer()->position(), eng::Vec2(0, 0));
  ASSERT_TRUE(button(78));
  EXPECT_TRUE(button(78)->isVisible());
  EXPECT_FALSE(button(79)->isVisible());
  // A tap on full screen now turns it on again rather than off.
  farm->pushFullScreen();
  EXPECT_EQ(farm->hudMenu()->position(), eng::Vec2(-10000, -10000));
  // pushFullScreen toggles. Had closing the window left the old state behind, the tap before would
  // have shown the HUD and this one would hide it.
  farm->pushFullScreen();
  EXPECT_EQ(farm->hudMenu()->position(), eng::Vec2(0, 0));
}

TEST_F(FarmStatusHud, LevelLabelShowsTheLevelUpToThirtyAndTheTopTextAbove) {
  finishOpening();
  const std::string top = fnd::localized("fa1_text3");
  // A lookup that just returned its key would make the comparison with the label below
  // meaningless.
  ASSERT_NE(top, "fa1_text3");
  struct Case {
    int level;
    bool debug;
    std::string shown;
  };
  // 30 is the last level shown as a number and 31 the first with the top text, unless debug mode
  // is on, which keeps the number.
  for (const Case& c : {Case{1, false, "Lv 1"}, Case{30, false, "Lv 30"}, Case{31, false, top}, Case{31, true, "Lv 31"}}) {
    data().setLv(c.level);
    data().setDebugMode(c.debug);
    // Rewrites the labels of the window already standing; no rebuild is needed.
    farm->statusUp2();
    EXPECT_EQ(statusLabel(5)->string(), c.shown) << "level " << c.level << " debug " << c.debug;
  }
}

class FarmStatusAtLevel31 : public FarmStatusHud {
  // Set during preparation, so the test reads the text the label was made with, without calling
  // statusUp2 itself.
  void prepare(UserData& d) override { d.setLv(31); }
};

TEST_F(FarmStatusAtLevel31, AFreshStatusWindowShowsTheTopText) {
  EXPECT_EQ(statusLabel(5)->string(), fnd::localized("fa1_text3"));
}

TEST_F(FarmStatusHud, XpBarShowsTheShareOfTheLevelReached) {
  finishOpening();
  ASSERT_TRUE(xpBar());
  struct Case {
    int64_t now, next, xp;
    float percent;
  };
  // The last row is a level whose two marks meet: a full bar, never a division by zero.
  for (const Case& c : {Case{30, 80, 30, 0}, Case{30, 80, 55, 50}, Case{30, 80, 80, 100}, Case{500, 500, 500, 100}}) {
    user->setNow_xp(c.now);
    user->setXp_to_next_level(c.next);
    data().setXP(c.xp);
    farm->statusUp2();
    // Checked apart from the value so that a division by zero is reported as such.
    EXPECT_TRUE(std::isfinite(xpBar()->percentage()));
    EXPECT_FLOAT_EQ(xpBar()->percentage(), c.percent) << "xp " << c.xp << " of " << c.now << ".." << c.next;
  }
  // A fresh bar of a player at the start of a level is empty.
  user->setNow_xp(30);
  user->setXp_to_next_level(80);
  data().setXP(30);
  // The bar from the loop stands at 100 and windowMake would keep it, so it is removed to get a
  // new one.
  farm->allWindowDelete();
  farm->windowMake();
  EXPECT_FLOAT_EQ(xpBar()->percentage(), 0);
}

TEST_F(FarmStatusHud, QuestButtonCountsActiveAndHarvestQuests) {
  finishOpening();
  data().setQuestUnlock({fnd::Value::dict({{"id", 7}}), fnd::Value::dict({{"id", 8}})});
  data().setHarvestQuestUnlock({fnd::Value::dict({{"id", 9}})});
  // The number is read from a newly made button, two quests plus one harvest quest.
  farm->allWindowDelete();
  farm->windowMake();
  auto* count = dynamic_cast<eng::TextLabel*>(button(21)->getChildByTag(333));
  ASSERT_TRUE(count);
  EXPECT_EQ(count->string(), "3");
}

TEST_F(FarmStatusHud, QuestButtonBlinksUntilTheQuestListWasOpened) {
  finishOpening();
  data().setQuest_icon_tap(false);
  farm->allWindowDelete();
  farm->windowMake();
  EXPECT_TRUE(blinking(button(21)));
  registerWindow(FarmWindow::QuestList);
  farm->questWindowMake(nullptr);
  // Opening the list sets the flag by itself; the blinking button picks this up at the next
  // windowMake.
  EXPECT_TRUE(data().quest_icon_tap());
  closeOpened();
  farm->windowMake();  // what the quest list does when it closes
  EXPECT_FALSE(blinking(button(21)));
}

TEST_F(FarmStatusHud, MiniGameAndEventButtonsFollowTheirFlags) {
  finishOpening();
  struct Case {
    bool discovered, played;
    bool blinks;
  };
  // Blinks for a market that was discovered but not yet played. The button stays between rounds,
  // so each round also shows that windowMake can stop a blink begun earlier.
  for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
    data().setFirstMarketDiscover(c.discovered);
    data().setMinigamePlayedOnce(c.played);
    farm->windowMake();
    EXPECT_EQ(blinking(button(53)), c.blinks) << c.discovered << c.played;
  }
  // Without a version the event button is hidden, and its highlight could not be seen.
  data().setAppvermemory(1.5f);
  for (int state = 0; state <= 4; ++state) {
    data().setEventButtonHighlight(state);
    farm->windowMake();
    EXPECT_TRUE(button(96)->isVisible());
    // Just 1 and 3 blink; the loop runs past both to catch a test for a range or for any value but
    // 0.
    EXPECT_EQ(blinking(button(96)), state == 1 || state == 3) << "state " << state;
  }
}

TEST_F(FarmStatusHud, StatusWindowBlinksForNewPlayersUntilTapped) {
  finishOpening();
  // The highlight is for low levels, so a starting save above level 3 would make the rest of this
  // test pointless.
  ASSERT_LE(data().Lv(), 3);
  data().setStatus_tap(false);
  // Makes the window again with the flag now unset.
  farm->statusMake();
  eng::Node* windowButton = nullptr;
  // The button is not a direct child of the window: it sits in a menu inside it.
  for (const auto& c : farm->statusWindow()->children())
    if (auto* m = dynamic_cast<eng::Menu*>(c.get())) windowButton = m->getChildByTag(555);
  ASSERT_TRUE(windowButton);
  EXPECT_TRUE(blinking(windowButton));
  registerWindow(FarmWindow::StatusMenu);
  farm->pushStatusBar();
  EXPECT_TRUE(data().status_tap());
  ASSERT_TRUE(opened);
  closeOpened();
  // Closing the layer rebuilds the status window, so the pointer found earlier belongs to the old
  // one and has to be looked up again.
  for (const auto& c : farm->statusWindow()->children())
    if (auto* m = dynamic_cast<eng::Menu*>(c.get())) windowButton = m->getChildByTag(555);
  // The rebuilt window's button shows its plain picture and blinks no more.
  advance(0.2);
  EXPECT_FALSE(blinking(windowButton));
}

TEST_F(FarmStatusHud, ClearingFamilyRemovesItsButtonsAndSetsTheToolBar) {
  finishOpening();
  using Op = void (VLTileBaseClass::*)();
  struct Case {
    const char* name;
    Op op;
    bool keepsStatus, keepsJewel;
    int toolBarMode;  // -1: not changed
  };
  // The names are the endings after allWindowDelete and appear just in the messages. keepsJewel
  // spares button 32 alone.
  const Case cases[] = {
      {"WithoutStatus", &VLTileBaseClass::allWindowDeleteWithoutStatus, true, false, -1},
      {"WithoutIcon", &VLTileBaseClass::allWindowDeleteWithoutIcon, false, false, -1},
      {"2", &VLTileBaseClass::allWindowDelete2, false, false, -1},
      {"", &VLTileBaseClass::allWindowDelete, false, false, -1},
      {"WithoutJewel", &VLTileBaseClass::allWindowDeleteWithoutJewel, true, true, -1},
      {"ForSellOut", &VLTileBaseClass::allWindowDeleteForSellOut, false, false, 1},
      {"ForPresent", &VLTileBaseClass::allWindowDeleteForPresent, false, false, 2},
      {"ForRoulette", &VLTileBaseClass::allWindowDeleteForRoulette, false, false, 3},
      {"ForCharaDeco", &VLTileBaseClass::allWindowDeleteForCharaDeco, false, false, 4},
      {"ForTutorialBuy", &VLTileBaseClass::allWindowDeleteForTutorialBuy, false, false, 5},
  };
  for (const Case& c : cases) {
    // Brings back what the round before removed, so each operation starts from a full screen.
    farm->windowMake();
    ASSERT_TRUE(farm->popup());
    // Starting from mode 0 makes both outcomes visible: 1 to 5 must be set by the operation, and 0
    // must be left for the rows with -1.
    farm->popup()->setPopupMode(0);
    (farm.get()->*c.op)();
    // One comparison covers both directions: button 32 must be there when it is kept, and every
    // other button must be gone.
    for (int tag : kHudButtons)
      EXPECT_EQ(button(tag) != nullptr, tag == 32 && c.keepsJewel) << "allWindowDelete" << c.name << " button " << tag;
    EXPECT_EQ(farm->statusWindow() != nullptr, c.keepsStatus) << "allWindowDelete" << c.name;
    EXPECT_TRUE(farm->hudMenu()) << "the menu itself stays";
    EXPECT_EQ(farm->popup()->currentPopupMode(), c.toolBarMode < 0 ? 0 : c.toolBarMode) << "allWindowDelete" << c.name;
  }
}

TEST_F(FarmStatusHud, TapsOnTheButtonsReachTheirOperations) {
  finishOpening();
  std::vector<std::string> ran;
  const char* names[] = {"shopCallBack:", "jewelWindowMake:", "mailCallback", "miniGameCallback"};
  std::vector<VLTileBaseClass::Callback> previous;  // the farm's own operations, put back at the end
  for (const char* name : names) {
    // The operations are registered by name for the whole program, and the replacements refer to a
    // local vector, so the old ones must be back before the test ends.
    previous.push_back(VLTileBaseClass::eventCallback(name));
    VLTileBaseClass::registerEventCallback(name, [&ran, name](VLTileBaseClass&) { ran.push_back(name); });
  }
  registerWindow(FarmWindow::QuestList);
  auto tap = [](eng::Node* n) {
    ASSERT_TRUE(n);
    // The centre goes from the node to the world and then to view coordinates, so the touch takes
    // the whole way of a real one. Both phases use one touch id and one point, which makes it a
    // tap and not a drag.
    const eng::Vec2 centre = n->convertToWorldSpace({n->contentSize().width / 2, n->contentSize().height / 2});
    eng::Director& d = eng::Director::shared();
    d.view().handleTouch(eng::TouchPhase::Began, 1, d.engineToView(centre));
    d.view().handleTouch(eng::TouchPhase::Ended, 1, d.engineToView(centre));
  };
  // The tags are in the order of the names above, since the recorded order is compared too.
  for (int tag : {24, 32, 68, 53}) tap(button(tag));
  EXPECT_EQ(ran, (std::vector<std::string>{"shopCallBack:", "jewelWindowMake:", "mailCallback", "miniGameCallback"}));
  // Comes last because it opens a window over the farm, which would take the input from the other
  // buttons.
  tap(button(21));
  EXPECT_TRUE(opened);
  EXPECT_EQ(farm->getChildByTag(35), opened.get());
  for (size_t i = 0; i < std::size(names); ++i) VLTileBaseClass::registerEventCallback(names[i], previous[i]);
}

TEST_F(FarmStatusHud, OnATabletThreeButtonsTakeTheirOwnPlaces) {
  eng::DeviceProfile pad;
  ASSERT_TRUE(eng::DeviceProfile::byName("pad", pad));
  // The fixture built its farm at phone size and places are worked out while building, so the
  // device is changed first and the farm is then made anew.
  eng::Director::shared().configure(pad);
  rebuildFarm();
  finishOpening();
  ASSERT_TRUE(VLUtil::isPad());
  struct Place {
    int tag;
    eng::Vec2 at;
  };
  // 71, 68 and 21 have places of their own here. The others keep their distance from the edges:
  // button 24 is 28 from the right on both, 480 - 28 = 452 on the phone and 1024 - 28 on the
  // tablet.
  for (const Place& p : {Place{71, {1024 - 88, 26}}, Place{68, {36, 600}}, Place{21, {24, 768 - 130}},
                         Place{24, {1024 - 28, 28}}, Place{32, {1024 - 28, 768 - 24}}, Place{78, {512, 752}}}) {
    ASSERT_TRUE(button(p.tag)) << p.tag;
    EXPECT_EQ(button(p.tag)->position(), p.at) << "button " << p.tag;
  }
  EXPECT_EQ(farm->statusWindow()->position(), eng::Vec2(3, 768 - 4));
}

TEST_F(FarmStatusHud, CharacterCountShowsOwnedOverAllCharacters) {
  finishOpening();
  fnd::Dict met;
  met.set(fnd::Value("500"), fnd::Value(3));  // on the farm
  met.set(fnd::Value("501"), fnd::Value(2));  // owned
  met.set(fnd::Value("502"), fnd::Value(1));  // only met
  data().setCharaUnlockStatus(met);
  int all = 0;
  // Adds 1 for each row of type 1; rows of other types stay out of the total.
  for (const fnd::Value& row : plist->getPlistArray("CharaMirel")) all += row.get("chara_type").intValue() == 1;
  // An empty table would otherwise let a label of 2/0 pass.
  ASSERT_GT(all, 0);
  farm->allWindowDelete();
  farm->windowMake();
  std::vector<std::string> shown;
  for (const auto& child : farm->statusWindow()->children())
    for (const auto& grand : child->children())
      if (auto* l = dynamic_cast<eng::TextLabel*>(grand.get())) shown.push_back(l->string());
  // Statuses 2 and 3 count as owned and 1 does not, hence 2 of the three. Comparing the whole list
  // also shows that no other text label stands at this depth of the window.
  EXPECT_EQ(shown, (std::vector<std::string>{"2/" + std::to_string(all)}));
}
