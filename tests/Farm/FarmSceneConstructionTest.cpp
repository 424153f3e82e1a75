// The farm scene as it is built: the steps in their order, the scene tree, the opening, the player
// state the construction sets, and the character repair.
#include "Farm/FarmWindows.h"
#include "TestGameContext.h"
#include "support/FarmSceneFixture.h"

#include "Farm/PopupSelector.h"
#include "Farm/SelectorAnimations.h"
#include "Farm/VLMirelAnimation.h"
#include "engine/Animation.h"
#include "engine/SpriteFrame.h"
#include "engine/TileMap.h"
#include "HeadlessScene.h"
#include "Util/VLUtil.h"

#include <algorithm>

namespace {

using Steps = std::vector<std::string>;

// The whole log is compared for equality, so a step that is added, dropped or moved fails here.
// The list holds for the fixture's default player, whose map is not laid out yet, hence
// defaultLayout and no updateLayout.
TEST_F(FarmSceneFixture, ConstructionRunsItsStepsInOrder) {
  const Steps expected = {"base",          "entryFade",       "sharedObjects", "character500",   "music",
                          "tableCaches",   "storeObserver",   "spriteSheets",  "flags",          "windowUtility",
                          "satchelCapacity", "animations",    "windowMake",    "popup",          "background",
                          "observers",     "map",             "cursor",        "mapModel",       "ownFarm",
                          "loadTiles",     "defaultLayout",   "mapBoundary",   "repositionSchedule", "rabbit",
                          "eventBinding",  "versionBonus",    "updatePlant",   "friendQuests",   "pinch",
                          "entryFadeRuns", "goCheckTut",      "mushrooms",     "activityUpdate", "miniGameIcon",
                          "characterRepair"};
  EXPECT_EQ(farm->constructionLog(), expected);
}

// Builds the farm for a player still in the tutorial who comes back from an event page. The mark
// has to be set before the farm is constructed, because the test below looks for the eventPages
// step in the construction log.
class NewPlayersFarm : public FarmSceneFixture {
 protected:
  bool tutorialFinished() const override { return false; }
  // Back from an event page the farm opens the event pages again (a stand-in here), which give the
  // input and touches back when they close.
  void prepare(UserData&) override {
    user->setEventMenuBack(true);
    registerFarmWindow(FarmWindow::LimitedEventTop, [](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
      auto pages = VLUILayer::create();
      pages->openOver(r.opener);
      return pages;
    });
  }
  void TearDown() override {
    registerFarmWindow(FarmWindow::LimitedEventTop, {});
    FarmSceneFixture::TearDown();
  }
};

TEST_F(NewPlayersFarm, DuringTheTutorialTheHudStaysAwayAndInputOff) {
  const Steps& log = farm->constructionLog();
  // Gives a step's index in the log. A step that never ran gives log.size(), so it fails wherever
  // it stands on the left of a comparison; eventPages and allWindowDelete each stand there once,
  // which also proves that they ran.
  auto at = [&](const char* step) { return std::find(log.begin(), log.end(), step) - log.begin(); };
  EXPECT_EQ(std::count(log.begin(), log.end(), "mushrooms"), 0);
  EXPECT_LT(at("pinch"), at("eventPages"));
  EXPECT_LT(at("eventPages"), at("entryFadeRuns"));
  EXPECT_LT(at("goCheckTut"), at("allWindowDelete"));
  EXPECT_LT(at("allWindowDelete"), at("activityUpdate"));
  EXPECT_EQ(data().tutorialStatus(), 1);
  EXPECT_TRUE(farm->isScheduled("checkEvent"));  // the tutorial runs the event loop from the start
  // Back from an event page the opening only clears that mark.
  finishOpening();
  EXPECT_FALSE(user->eventMenuBack());
  EXPECT_FALSE(farm->isTouchEnabled());
}

// The first flag decides first: while it is false the default layout is made, whatever the second
// says. With the first set, a false second flag gives updateLayout, and both set give no layout
// step.
TEST_F(FarmSceneFixture, TheMapLayoutStepFollowsTheRecordsFlags) {
  struct Case {
    bool initialized, initialized2;
    const char* layoutStep;  // nullptr: no layout step
  } cases[] = {{false, false, "defaultLayout"}, {false, true, "defaultLayout"}, {true, false, "updateLayout"}, {true, true, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.initialized) + std::to_string(c.initialized2));
    // Both flags are written again for each case and before the rebuild, since construction reads
    // them and also changes the record: it sets isInitializedMap itself.
    data().setIsInitializedMap(c.initialized);
    data().setIsInitializedMap2(c.initialized2);
    rebuildFarm();
    const Steps& log = farm->constructionLog();
    const bool hasDefault = std::find(log.begin(), log.end(), "defaultLayout") != log.end();
    const bool hasUpdate = std::find(log.begin(), log.end(), "updateLayout") != log.end();
    // The null check must come first, as a std::string cannot be built from nullptr. For the case
    // with both flags set, the right side is then false here and in the next check, so neither
    // step may appear.
    EXPECT_EQ(hasDefault, c.layoutStep && std::string(c.layoutStep) == "defaultLayout");
    EXPECT_EQ(hasUpdate, c.layoutStep && std::string(c.layoutStep) == "updateLayout");
  }
}

TEST_F(FarmSceneFixture, SceneTreeOfANewFarm) {
  auto* map = dynamic_cast<eng::TileMap*>(farm->getChildByTag(VLTileBaseClass::kMapTag));
  ASSERT_TRUE(map);
  EXPECT_EQ(map, farm->map());
  EXPECT_EQ(map->zOrder(), 0);
  EXPECT_EQ(map->anchorPoint(), eng::Vec2(0.5f, 0.5f));
  EXPECT_EQ(map->position(), eng::Vec2(290, 175));
  EXPECT_FLOAT_EQ(map->scale(), 0.65f);

  eng::Node* popup = farm->getChildByTag(VLTileBaseClass::kPopupTag);
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup, farm->popup());
  EXPECT_EQ(popup->zOrder(), 2);
  EXPECT_EQ(popup->position(), eng::Vec2(1600, 1600));

  eng::Node* background = farm->getChildByTag(VLTileBaseClass::kBackgroundTag);
  ASSERT_TRUE(background);
  EXPECT_EQ(background->zOrder(), -1);

  ASSERT_TRUE(farm->entryFade());
  EXPECT_EQ(farm->entryFade()->zOrder(), VLTileBaseClass::kEntryFadeZ);

  eng::Node* cursor = map->getChildByTag(VLMapUtility::kCursorTag);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor, farm->waku());
  EXPECT_EQ(cursor->zOrder(), VLTileBaseClass::kCursorZ);
  EXPECT_FALSE(cursor->isVisible());

  ASSERT_TRUE(farm->mirel());
  // The character is a child of the map, found by the tag that the map utility works out for 100,
  // and must be the same node that the farm hands out.
  EXPECT_EQ(map->getChildByTag(farm->mapU()->rabbitTag(100)), farm->mirel());
  EXPECT_EQ(farm->mirel()->position(), farm->mapU()->hatakeLayer()->positionAt({39.8f, 41.8f}));

  EXPECT_EQ(queue().eventReciever(), farm.get());
  EXPECT_EQ(farm->mapU()->mainScene(), farm.get());
  EXPECT_TRUE(farm->isScheduled("repositionSprite"));
  EXPECT_TRUE(eng::AnimationCache::shared().animationByName("quest_blink"));
  EXPECT_TRUE(eng::AnimationCache::shared().animationByName("status_blink_stop"));
}

TEST_F(FarmSceneFixture, ConstructionSetsThePlayersRunningState) {
  EXPECT_EQ(data().charaUnlockStatus().get(fnd::Value("500")).intValue(), 2);
  EXPECT_FALSE(user->friendsMode());
  // Compares addresses, not contents: outside friends mode the user works on the record's own
  // tiles, so a change through one is seen through the other.
  EXPECT_EQ(&user->Tiles(), &data().Tiles());
  EXPECT_EQ(user->expandLevel(), 1);
  EXPECT_TRUE(user->purchasingFlag());
  EXPECT_TRUE(farm->enableMoveTool());
  EXPECT_FALSE(user->charaArrayPlist().isNull());
  ASSERT_TRUE(user->foodArrayPlist().array());
  const fnd::Array& foods = *user->foodArrayPlist().array();
  // Starts at 1 to compare each row with the one before it. Equal orders pass, and a list of one
  // row has nothing to compare.
  for (size_t i = 1; i < foods.size(); ++i)
    EXPECT_LE(foods[i - 1].get("orders").intValue(), foods[i].get("orders").intValue());
  EXPECT_GT(user->satchelCapacity(), 0);
  // Construction leaves this flag set, so a later build from the same record no longer takes the
  // defaultLayout step.
  EXPECT_TRUE(data().isInitializedMap());
}

// Input must still be off at 1.5 seconds and on by 1.7, so the switch falls between the two.
TEST_F(FarmSceneFixture, TheOpeningEnablesInputAfterTheFadeAndWait) {
  EXPECT_FALSE(farm->isInputEnabled());
  advance(1.5);
  EXPECT_FALSE(farm->isInputEnabled());
  advance(0.2);
  EXPECT_TRUE(farm->isInputEnabled());
  EXPECT_TRUE(farm->isTouchEnabled());
  EXPECT_TRUE(farm->isScheduled("checkEvent"));
}

// Without the map resource or without a player there is no farm scene (the caller shows another).
TEST(FarmSceneWithout, TheMapOrThePlayerGivesNoScene) {
  // There is no fixture here, so the test clears the shared director, event manager and game
  // context itself, before and after.
  testsupport::resetPhoneDirector();
  VLEventManager::destroyFarmEventManager();
  testsupport::resetGameContext();
  VLUtil::usePackageFolders({});
  EXPECT_FALSE(VLTileBaseClass::node());  // no player
  // With a player now present, the missing map is what stops the second attempt.
  testsupport::gameContext().user = User::initForRestart();
  EXPECT_FALSE(VLTileBaseClass::node());  // no "square.tmx"
  // Neither failed attempt may leave a receiver behind, or events would go to a farm that does not
  // exist.
  EXPECT_EQ(VLEventManager::farmEventManager().eventReciever(), nullptr);
  testsupport::resetGameContext();
  eng::Director::shared().reset();
}

}  // namespace

#include "engine/Director.h"
#include "engine/Renderer.h"
#include "support/FarmScreenshot.h"

namespace {

// The share of the screen's pixels within a few steps of a colour.
double screenShare(const eng::SoftwareRenderer& r, uint32_t rgb) { return farmshot::screenShare(r, rgb, 6); }

TEST_F(FarmSceneFixture, TheFarmOpensFromWhite) {
  eng::SoftwareRenderer start({480, 320}, 1);
  eng::Director::shared().drawScene(start);
  // A 480 by 320 screen has 153600 pixels, so more than 145920 of them must be within 6 of white.
  EXPECT_GT(screenShare(start, 0xffffff), 0.95);
  finishOpening();
  // The second frame gets its own renderer, so nothing drawn in the first can count towards its
  // shares.
  eng::SoftwareRenderer open({480, 320}, 1);
  eng::Director::shared().drawScene(open);
  // The picture is written before the shares are checked, so it is there to look at when one of
  // them fails.
  ASSERT_TRUE(open.capturePNG(farmshot::screenshotPath("farm_scene_opened.png")));
  // The fade is gone and the map fills the phone's screen.
  EXPECT_LT(screenShare(open, 0xffffff), 0.05);
  EXPECT_LT(screenShare(open, 0xbacd65), 0.05);
}

}  // namespace
