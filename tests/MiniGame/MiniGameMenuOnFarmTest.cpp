// The mini-game menu and its practice round over a real farm scene: the menu as the farm's window
// registry opens it, its four buttons, the practice round's script to its quest step, and the
// pictures of the menu, the stage grid, its popup and the food selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Farm/FarmWindows.h"
#include "FarmSceneFixture.h"
#include "FarmScreenshot.h"
#include "MiniGame/FoodAmmoSelection.h"
#include "MiniGame/GameOver.h"
#include "MiniGame/MiniGameLinks.h"
#include "MiniGame/MiniGameMainMenuLayer.h"
#include "MiniGame/MiniGameRoster.h"
#include "MiniGame/MiniGameScreens.h"
#include "MiniGame/MiniGameTuto.h"
#include "MiniGame/MiniGameTutorialDescriptionLayer.h"
#include "MiniGame/StageSelection.h"
#include "MiniGame/VivavIzazid.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUIHintPopup.h"
#include "Util/VLUtil.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/Renderer.h"
#include "engine/TextLabel.h"
#include "engine/TouchDispatcher.h"
#include "foundation/Bundle.h"

namespace {

// Runs the menu tests on a farm whose opening is over and whose roster is built from the prepared
// player. The helpers open the menu, find it again through its tag, and drive it with touches sent
// through the dispatcher, so a tap test also covers where the buttons stand.
class MenuOnFarm : public FarmSceneFixture {
 protected:
  // Market unlocks are keyed by the id as a number, but food stock and guest status by the id as
  // text, so each setter has to keep the form it uses here.
  void prepare(UserData& data) override {
    openQuietly(data);
    data.setFirstMarketDiscover(true);
    for (const fnd::Value& row : plist->getPlistArray("FoodMirel")) {
      data.marketUnlock().set(fnd::Value(row.get("id").intValue()), fnd::Value(true));
      data.foodPossession().set(fnd::Value(std::to_string(row.get("id").intValue())), fnd::Value(5));
    }
    // Status 1 leaves a guest at the invitation price of its table row; MiniGameRosterTest shows
    // that status 2 turns it into 0 coins and 2 jewels.
    for (int id : {501, 502, 503}) data.charaUnlockStatus().set(fnd::Value(std::to_string(id)), fnd::Value(1));
  }
  // The farm and its user must exist first, the menu's factory must be registered before
  // openMenu() asks for it, and the roster is built from the user's data, so that data has to be
  // filled in by then.
  void SetUp() override {
    FarmSceneFixture::SetUp();
    finishOpening();
    registerMiniGameScreens();
    MiniGameRoster::build(user.get(), false);
  }
  // Window registrations are global and would outlive the test. The gallery factory of one test
  // captures a local variable by reference, so it must be gone before another test can call it.
  void TearDown() override {
    unregisterMiniGameScreens();
    registerFarmWindow(FarmWindow::CharacterGallery, nullptr);
    MiniGameLinks::reset();
    FarmSceneFixture::TearDown();
  }

  // What the farm's mini-game building does: the registered menu at z 4 under tag 86.
  MiniGameMainMenuLayer* openMenu() {
    fnd::RefPtr<VLUILayer> menu = openFarmWindow(FarmWindow::MiniGameMenu, farm.get());
    if (!menu) return nullptr;
    // Any earlier menu is taken off first, so that the tag leads menuOnFarm() to the new one.
    // After the return the farm's child list keeps the menu alive, and the raw pointer is good
    // only while the menu stays there.
    farm->removeChildByTag(MiniGameMainMenuLayer::kMenuTag, true);
    farm->addChild(menu.get(), MiniGameMainMenuLayer::kFarmZ, MiniGameMainMenuLayer::kMenuTag);
    stepFrames(1);
    return dynamic_cast<MiniGameMainMenuLayer*>(menu.get());
  }
  MiniGameMainMenuLayer* menuOnFarm() const {
    return dynamic_cast<MiniGameMainMenuLayer*>(farm->getChildByTag(MiniGameMainMenuLayer::kMenuTag));
  }
  MiniGameTuto* tutorial() const {
    for (const auto& c : farm->children())
      if (auto* t = dynamic_cast<MiniGameTuto*>(c.get())) return t;
    return nullptr;
  }
  int count(const char* kind) const {
    int n = 0;
    for (const auto& c : farm->children()) n += std::string(c->kindName()) == kind;
    return n;
  }
  // Only the first child of the running scene is looked at. The result is null with no scene, an
  // empty scene or a first child of another type, which lets tests use it to ask which screen is
  // up.
  template <class T>
  T* running() const {
    eng::Scene* s = eng::Director::shared().runningScene();
    return s && !s->children().empty() ? dynamic_cast<T*>(s->children().front().get()) : nullptr;
  }
  // Any action running on the button's normal picture counts as blinking; the kind of action is
  // not checked.
  static bool blinking(eng::Node* item) {
    auto* i = dynamic_cast<eng::ImageMenuItem*>(item);
    return i && i->normalImage() && i->normalImage()->numberOfRunningActions() > 0;
  }
  eng::Node* miniGameButton() const { return farm->hudMenu() ? farm->hudMenu()->getChildByTag(53) : nullptr; }
  // Searches the node and everything below it for a label whose whole text equals the localized
  // string. Visibility is not considered, so a hidden label matches too.
  static bool shows(const eng::Node* node, const std::string& key) {
    if (auto* l = dynamic_cast<const eng::TextLabel*>(node); l && l->string() == fnd::localized(key)) return true;
    for (const auto& c : node->children())
      if (shows(c.get(), key)) return true;
    return false;
  }
  // The node's centre goes from its own space to world space and then to view points, which is
  // what a touch takes: a node of 80 by 40 is hit at its local (40, 20). One frame passes between
  // press and release, and one more lets the tap take effect.
  void tap(const eng::Node* node) {
    const eng::Size s = node->contentSize();
    const eng::Vec2 at = eng::Director::shared().engineToView(node->convertToWorldSpace({s.width / 2, s.height / 2}));
    auto t = fnd::makeRef<eng::Touch>(1, at, 0.0);
    eng::Director::shared().touchDispatcher().touchesBegan(eng::TouchSet({t.get()}));
    stepFrames(1);
    eng::Director::shared().touchDispatcher().touchesEnded(eng::TouchSet({t.get()}));
    stepFrames(1);
  }
  // A food the guest craves, landed on it.
  void feed(MiniGameTuto& t, MyCharacter& guest) {
    // A fatal assertion in a helper ends only the helper, so the calling test runs on after a
    // failure here.
    ASSERT_TRUE(guest.cravingFood());
    fnd::RefPtr<MyFood> food = guest.cravingFood()->copyMyself();
    t.addChild(food.get(), -160);
    food->setPosition(guest.myPosi());
    // The copied food goes straight into the list of eaten foods, with no flick or flight. Callers
    // first set the guest to one point below its maximum, so that this single food satisfies it.
    t.eatenList()->push_back(food);
    stepFrames(1);
  }
  // Works only while a description page is the overlay. Game time must still advance for 0.3 s
  // before end() is called, and the extra frame lets the round react to the closed page.
  void closeOverlay(MiniGameTuto& t) {
    auto* page = dynamic_cast<MiniGameTutorialDescriptionLayer*>(t.overlay());
    ASSERT_TRUE(page);
    advance(0.3);
    page->end();
    stepFrames(1);
  }
};

TEST_F(MenuOnFarm, PicturesFollowTheLanguage) {
  struct Case {
    const char* name;
    const char* play;
    const char* help;
    const char* gallery;
  };
  // The Japanese, Chinese and Korean names have pictures of their own; name_fr stands for the
  // remaining languages and must get the same files as name_en.
  for (const Case& c : {Case{"name_ja", "play_jp.png", "help_jp.png", "gallery_button_jp.png"},
                        Case{"name_zh", "play_ch.png", "help_ch.png", "gallery_button_ch.png"},
                        Case{"name_ko", "play_kn.png", "help_kn.png", "gallery_button_kn.png"},
                        Case{"name_en", "play.png", "help.png", "gallery_button.png"},
                        Case{"name_fr", "play.png", "help.png", "gallery_button.png"}}) {
    const auto p = MiniGameMainMenuLayer::picturesFor(c.name);
    EXPECT_STREQ(p.play, c.play);
    EXPECT_STREQ(p.help, c.help);
    EXPECT_STREQ(p.gallery, c.gallery);
  }
}

TEST_F(MenuOnFarm, TheMenuTakesTheFarmsInputAndExitGivesItBackWithTheHighlight) {
  // The title music starts from silence here, so the later check for mirel_main_intro.aifc can
  // only pass if leaving the menu changed the music.
  eng::AudioEngine::shared().stopBackgroundMusic();
  VLUtil::globalAudioMethodForTitleMusic();  // as the farm's building starts it
  MiniGameMainMenuLayer* menu = openMenu();
  ASSERT_TRUE(menu);
  EXPECT_FALSE(farm->isInputEnabled());
  EXPECT_TRUE(menu->menu()->getChildByTag(MiniGameMainMenuLayer::kGlowTag)) << "the tutorial was never opened";
  tap(menu->exitButton());
  advance(0.3);
  EXPECT_FALSE(menuOnFarm());
  EXPECT_TRUE(farm->isInputEnabled());
  EXPECT_TRUE(blinking(miniGameButton())) << "a market found, the mini-game never played";
  // The music gets longer than the menu: the menu must be gone 0.3 s after the tap, the farm's
  // track is expected after about 1.8 s.
  advance(1.5);
  EXPECT_EQ(audio->currentMusic(), "mirel_main_intro.aifc");
  // Once played, the button is plain after the menu.
  data().setMinigamePlayedOnce(true);
  tap(openMenu()->exitButton());
  advance(0.3);
  EXPECT_FALSE(blinking(miniGameButton()));
}

TEST_F(MenuOnFarm, PlayFadesToTheStageSelectionOnceForADoubleTap) {
  MiniGameMainMenuLayer* menu = openMenu();
  // Two calls with no frame between them act as a double tap. A second transition would show up as
  // a wrong screen or as more than one scene on the stack.
  menu->startMiniGameCallback();
  menu->startMiniGameCallback();
  advance(1.6);
  EXPECT_TRUE(running<StageSelection>());
  EXPECT_EQ(eng::Director::shared().sceneCount(), 1u);
}

TEST_F(MenuOnFarm, WithoutAGalleryTheMenuStaysAndWithOneItGoes) {
  MiniGameMainMenuLayer* menu = openMenu();
  tap(menu->galleryButton());
  EXPECT_EQ(menuOnFarm(), menu);
  EXPECT_TRUE(menu->isInputEnabled());
  // Starts as true so that the later check for false also proves that the factory was called and
  // wrote to it.
  bool fromRename = true;
  registerFarmWindow(FarmWindow::CharacterGallery, [&fromRename](const FarmWindowRequest& r) {
    fromRename = r.fromRenameMenu;
    return VLUILayer::create();
  });
  tap(menu->galleryButton());
  EXPECT_FALSE(menuOnFarm());
  EXPECT_TRUE(farm->getChildByTag(MiniGameMainMenuLayer::kGalleryTag));
  EXPECT_FALSE(fromRename);
  EXPECT_FALSE(farm->isInputEnabled()) << "the gallery owns the way back";
}

TEST_F(MenuOnFarm, TheTutorialsExitBringsBackOneMenuAndMarksThePlay) {
  // The first visit opens the menu itself, the second uses the one the tutorial's exit put back.
  // That proves the returned menu works and that repeated visits do not pile up menus.
  for (int visit = 0; visit < 2; ++visit) {
    MiniGameMainMenuLayer* menu = visit == 0 ? openMenu() : menuOnFarm();
    ASSERT_TRUE(menu);
    tap(menu->tutorialButton());
    EXPECT_TRUE(data().DidMiniTut());
    MiniGameTuto* t = tutorial();
    ASSERT_TRUE(t);
    closeOverlay(*t);
    tap(t->myMenu()->children().front().get());
    advance(0.2);
    EXPECT_FALSE(tutorial());
    EXPECT_EQ(count("MiniGameMainMenuLayer"), 1) << "visit " << visit;
    EXPECT_TRUE(data().minigamePlayedOnce());
  }
  EXPECT_FALSE(menuOnFarm()->menu()->getChildByTag(MiniGameMainMenuLayer::kGlowTag));
}

TEST_F(MenuOnFarm, TheTutorialScriptRunsToItsQuestStep) {
  for (const fnd::Value& row : plist->getPlistArray("QuestMirel"))
    if (row.get("quest_type").intValue() == 22) {
      // The table row is copied and given a progress of 0 to become the player's quest. Each match
      // replaces the whole list, so exactly one quest is left whatever the number of matching
      // rows.
      fnd::Dict q = *row.dict();
      q.set(fnd::Value("slot2_number_now"), fnd::Value(0));
      data().setQuestUnlock({fnd::Value(q)});
    }
  ASSERT_EQ(data().questUnlock().size(), 1u);
  const auto stock = data().foodPossession();
  tap(openMenu()->tutorialButton());
  MiniGameTuto* t = tutorial();
  ASSERT_TRUE(t);
  ASSERT_EQ(t->charaArray().size(), 3u);
  ASSERT_TRUE(t->overlay());
  EXPECT_TRUE(shows(t->overlay(), "mini_text40"));
  EXPECT_TRUE(t->fingerSpr());
  closeOverlay(*t);
  // No drain before the first hit.
  const float hp = t->charaArray()[0]->currentHP();
  advance(2);
  EXPECT_EQ(t->charaArray()[0]->currentHP(), hp);

  MyCharacter& g = *t->charaArray()[0];
  // One point below the maximum serves twice: the changed heart counts as the first hit, and the
  // single food fed later is enough to satisfy this guest.
  g.setCurrentHP(g.maxHP() - 1);
  stepFrames(2);
  EXPECT_TRUE(t->ifFirstBlood());
  EXPECT_FALSE(t->fingerSpr());
  ASSERT_TRUE(t->overlay());
  EXPECT_TRUE(shows(t->overlay(), "mini_text54"));
  // Satisfied while the second page shows: no third page yet.
  eng::Director::shared().resume();
  feed(*t, g);
  stepFrames(2);
  EXPECT_TRUE(g.ifUnlockedInThisGame());
  EXPECT_FALSE(t->ifFirstKill());
  closeOverlay(*t);
  EXPECT_TRUE(t->okToShowSecondMessage());
  // The next change of a heart opens the third page and starts the clock.
  MyCharacter& h = *t->charaArray()[1];
  h.setCurrentHP(h.currentHP() + 1);
  stepFrames(2);
  EXPECT_TRUE(t->ifFirstKill());
  ASSERT_TRUE(t->overlay());
  EXPECT_TRUE(shows(t->overlay(), "mini_text56"));
  closeOverlay(*t);
  // With no drain the hearts hold still, which leaves the end of the round to the clock.
  for (const auto& guest : t->charaArray()) guest->setDecreaseSpeed(0);
  EXPECT_GT(t->clock()->numberOfRunningActions(), 0u);
  // The round must still run after 29 s and be over after 30.5 s, so its end is pinned between the
  // two without depending on an exact frame.
  advance(29);
  EXPECT_FALSE(t->gameStoped());
  advance(1.5);
  EXPECT_TRUE(t->gameStoped());
  // An end by the clock leaves -1 here, whereas satisfying all three guests leaves 3.
  EXPECT_EQ(t->unlockedChara(), -1);
  EXPECT_TRUE(t->finalText1()->isVisible());
  EXPECT_TRUE(t->finalText2()->isVisible());
  EXPECT_TRUE(std::none_of(data().questUnlock().begin(), data().questUnlock().end(),
                           [](const fnd::Value& q) { return q.get("quest_type").intValue() == 22; }))
      << "the tutorial quest is done";
  EXPECT_EQ(data().foodPossession(), stock) << "the practice round takes no stock";
}

TEST_F(MenuOnFarm, TheSelectionsLeaveForANewFarmWhileTheTitleMusicFadesIntoTheFarms) {
  struct Case {
    const char* name;
    std::function<VLUILayer*()> open;
    std::function<void(VLUILayer*)> quit;
  };
  // Each case pairs a way to open a screen with a way to ask to leave it. The casts in the quit
  // functions hold because each receives only what its own open function returned.
  const Case cases[] = {
      {"stage selection",
       [this]() -> VLUILayer* {
         eng::Director::shared().replaceScene(StageSelection::scene().get());
         stepFrames(2);
         return running<StageSelection>();
       },
       [](VLUILayer* s) { static_cast<StageSelection*>(s)->confirmToQuitMiniGameCallBack(); }},
      {"food selection",
       [this]() -> VLUILayer* {
         eng::Director::shared().replaceScene(FoodAmmoSelection::scene().get());
         stepFrames(2);
         return running<FoodAmmoSelection>();
       },
       [](VLUILayer* s) { static_cast<FoodAmmoSelection*>(s)->didPressExitButton(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::AudioEngine::shared().stopBackgroundMusic();
    VLUtil::globalAudioMethodForTitleMusic();
    ASSERT_EQ(audio->currentMusic(), "mirel_title_intro.aifc");
    const int64_t gold = data().Gold();
    // With 3 in the temporary gold, a quit that settled it would change Gold() and fail the last
    // check of the loop.
    user->setTempGold(3);
    VLUILayer* screen = c.open();
    ASSERT_TRUE(screen);
    c.quit(screen);
    VLUIConfirmLayer* question = nullptr;
    for (const auto& child : screen->children())
      if (auto* q = dynamic_cast<VLUIConfirmLayer*>(child.get())) question = q;
    ASSERT_TRUE(question);
    EXPECT_TRUE(shows(question, "mini_text21"));
    question->pushOk();
    advance(2.5);
    EXPECT_TRUE(running<VLTileBaseClass>());
    EXPECT_EQ(audio->currentMusic(), "mirel_main_intro.aifc");
    EXPECT_EQ(data().Gold(), gold) << "leaving charges nothing";
  }
}

TEST_F(MenuOnFarm, AllThreeGuestsSatisfiedEndTheTutorialAtOnceAndTheClockChangesNothing) {
  tap(openMenu()->tutorialButton());
  MiniGameTuto* t = tutorial();
  ASSERT_TRUE(t);
  closeOverlay(*t);
  // All three guests are brought one point below full and stop draining, so one food each
  // satisfies them and no heart changes on its own in between.
  for (const auto& guest : t->charaArray()) {
    guest->setDecreaseSpeed(0);
    guest->setCurrentHP(guest->maxHP() - 1);
  }
  stepFrames(2);
  closeOverlay(*t);  // the first change of a heart
  feed(*t, *t->charaArray()[0]);
  stepFrames(2);
  closeOverlay(*t);  // the first satisfied guest starts the clock
  ASSERT_TRUE(t->ifFirstKill());
  feed(*t, *t->charaArray()[1]);
  feed(*t, *t->charaArray()[2]);
  stepFrames(2);
  EXPECT_TRUE(t->gameStoped());
  EXPECT_EQ(t->unlockedChara(), 3);
  // Runs past the 30 s or so of the clock, which was started by the first satisfied guest.
  advance(31);
  EXPECT_EQ(t->unlockedChara(), 3) << "the clock's end changes nothing";
  // The clock's end is seen as -1 in unlockedChara(), so a late stop that still took effect would
  // replace the 3.
  t->stopGame(-1, -1);
  EXPECT_EQ(t->unlockedChara(), 3) << "nor does any later stop";
}

TEST_F(MenuOnFarm, FromTheFarmByTapsThroughTheMenuAndSelectionsIntoARoundAndBackToTheFarm) {
  data().setGold(100);
  tap(openMenu()->playButton());
  advance(1.6);
  StageSelection* stages = running<StageSelection>();
  ASSERT_TRUE(stages);
  const eng::Size cell = stages->stageIconSize();
  // The cell is found by index, not as a node, so tap() cannot be used. Half a cell is added to
  // reach its centre: a cell of 100 by 80 adds (50, 40). Converting through the container takes
  // the table's scroll position into account.
  const eng::Vec2 first = stages->tableView()->offsetFromIndex(0) + eng::Vec2{cell.width / 2, cell.height / 2};
  const eng::Vec2 at = eng::Director::shared().engineToView(stages->tableView()->container()->convertToWorldSpace(first));
  auto t = fnd::makeRef<eng::Touch>(1, at, 0.0);
  eng::Director::shared().touchDispatcher().touchesBegan(eng::TouchSet({t.get()}));
  stepFrames(1);
  eng::Director::shared().touchDispatcher().touchesEnded(eng::TouchSet({t.get()}));
  stepFrames(1);
  ASSERT_TRUE(stages->goNextMenuItem());
  tap(stages->goNextMenuItem());
  stepFrames(1);
  FoodAmmoSelection* foods = running<FoodAmmoSelection>();
  ASSERT_TRUE(foods);
  // Picks the first card in each category row; the next button is expected to be enabled once
  // every row has a choice.
  for (int c = 0; c < FoodAmmoSelection::kCategories; ++c) tap(foods->row(c).cards().front().get());
  ASSERT_TRUE(foods->goNextMenuItem()->isEnabled());
  tap(foods->goNextMenuItem());
  stepFrames(1);
  VivavIzazid* round = running<VivavIzazid>();
  ASSERT_TRUE(round);
  EXPECT_EQ(data().Gold(), 100 - StageSelection::stagePrice(0));
  EXPECT_EQ(round->charaArray().size(), 3u);
  // The round runs out and its result leads back to a new farm.
  round->startDialog()->pushOk();
  advance(31);
  ASSERT_TRUE(round->result());
  // The result's steps are called directly instead of waiting for them to come up in turn.
  round->result()->makePopUp();
  round->result()->makeNextMenu();
  // Fixes the popup's draw at 4 to make the way back repeatable. The override is static, so it has
  // to be cleared below; a fatal assertion placed in between would leave it set for later tests.
  VLUIHintPopup::setDrawForTests([] { return 4; });
  round->result()->defSwap();
  advance(4.6);
  VLUIHintPopup::setDrawForTests(nullptr);
  EXPECT_TRUE(running<VLTileBaseClass>());
}

// The menu's four buttons stand whole inside the window.
void expectButtonsWhole(MiniGameMainMenuLayer& menu) {
  const eng::Size win = eng::Director::shared().winSize();
  for (const eng::MenuItem* item : {menu.playButton(), menu.tutorialButton(), menu.galleryButton(), menu.exitButton()}) {
    ASSERT_TRUE(item);
    const eng::Size size = item->contentSize();
    // Both opposite corners are checked in world space, so a button that is only partly outside
    // the window fails as well.
    const eng::Vec2 low = item->convertToWorldSpace({0, 0}), high = item->convertToWorldSpace({size.width, size.height});
    EXPECT_GE(low.x, 0);
    EXPECT_GE(low.y, 0);
    EXPECT_LE(high.x, win.width) << "cut by the right edge";
    EXPECT_LE(high.y, win.height);
  }
}

// The menu on the retina phones of both widths, as a player's phone draws it.
class MenuOnRetinaFarm : public MenuOnFarm, public ::testing::WithParamInterface<const char*> {
 protected:
  const char* device() const override { return GetParam(); }
  void prepare(UserData& d) override {
    MenuOnFarm::prepare(d);
    eng::Director::shared().enableRetina(true);
  }
};

TEST_P(MenuOnRetinaFarm, TheButtonsStandWhole) {
  MiniGameMainMenuLayer* menu = openMenu();
  ASSERT_TRUE(menu);
  expectButtonsWhole(*menu);
}

// GoogleTest allows only letters, digits and underscores in parameter names, so the device names
// with their hyphens are mapped to "wide" and "narrow".
INSTANTIATE_TEST_SUITE_P(BothWidths, MenuOnRetinaFarm, ::testing::Values("phone-retina", "phone-568"),
                         [](const auto& info) { return std::string(info.param) == "phone-568" ? "wide" : "narrow"; });

// Writes pictures for a person to look at. The tests check that each screen is reached and each
// file is written, but do not compare the images.
class MenuPictures : public MenuOnFarm {
 protected:
  const char* device() const override { return "phone-retina"; }
  void prepare(UserData& d) override {
    MenuOnFarm::prepare(d);
    eng::Director::shared().enableRetina(true);
  }
  void shoot(const std::string& file) {
    eng::Director& d = eng::Director::shared();
    // The window size is in points; the content scale factor gives the picture the pixel density
    // of the retina device.
    eng::SoftwareRenderer r(d.winSize(), d.contentScaleFactor());
    farmshot::drawScene(r, {0, 0, 0, 255});
    ASSERT_TRUE(r.capturePNG(farmshot::screenshotPath(file)));
  }
};

TEST_F(MenuPictures, MenuStageGridPopupAndFoodSelection) {
  data().setGold(500);
  MiniGameMainMenuLayer* menu = openMenu();
  advance(0.5);
  shoot("minigame_menu_over_farm.png");
  menu->startMiniGameCallback();
  advance(1.6);
  StageSelection* stages = running<StageSelection>();
  ASSERT_TRUE(stages);
  shoot("minigame_stage_grid.png");
  // The popup for stage 0 is opened by a direct call, and the next step also skips the touch,
  // since only the look of the screens matters here.
  stages->makePopUp(0);
  advance(0.5);
  shoot("minigame_stage_popup.png");
  stages->goNextSceneCallBack();
  stepFrames(2);
  FoodAmmoSelection* food = running<FoodAmmoSelection>();
  ASSERT_TRUE(food);
  advance(0.5);
  shoot("minigame_food_selection.png");
}

TEST_F(MenuPictures, ThePracticeRound) {
  tap(openMenu()->tutorialButton());
  MiniGameTuto* t = tutorial();
  ASSERT_TRUE(t);
  advance(0.5);
  shoot("minigame_tutorial_intro.png");
  // The opening page has to be closed before the second picture, which is taken 1.2 s into the
  // round.
  closeOverlay(*t);
  advance(1.2);
  shoot("minigame_tutorial_finger.png");
}

}  // namespace
