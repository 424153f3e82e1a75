// The farm's tutorial script over a real farm scene with the built tables: the opening stories and
// the first quest, the steps that the quest banners move on (arrows, tutorial buttons, logs), the
// restart of an unfinished tutorial, its end, and the first-market and cross-breeding episodes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Farm/FarmDoors.h"
#include "Farm/FarmWindows.h"
#include "Farm/PopupSelector.h"
#include "Farm/SelectorAnimations.h"
#include "Farm/VLMirelAnimation.h"
#include "TestGameContext.h"
#include "support/FarmSceneFixture.h"
#include "UILayers/ProgressionWindows.h"
#include "UILayers/StoryPopup.h"
#include "Util/VLUtil.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/TextLabel.h"
#include "foundation/Bundle.h"
#include "engine/TileMap.h"

namespace {

constexpr int kArrowTag = -777;

class FarmTutorial : public FarmSceneFixture {
 protected:
  bool tutorialFinished() const override { return false; }
  void SetUp() override {
    registerProgressionWindows();
    FarmSceneFixture::SetUp();
    testsupport::gameContext().usageSink = [this](std::string_view e) { logs.emplace_back(e); };
  }
  void TearDown() override {
    testsupport::gameContext().usageSink = nullptr;
    for (int k = 0; k < int(FarmWindow::Count); ++k) registerFarmWindow(FarmWindow(k), {});
    FarmSceneFixture::TearDown();
  }
  // The story popup over the farm, or null.
  StoryPopup* story() const {
    for (const auto& child : farm->children())
      if (auto* s = dynamic_cast<StoryPopup*>(child.get())) return s;
    return nullptr;
  }
  // Ends the story over the farm (as its skip does) and lets its close run; its id, or 0.
  int endStory() {
    StoryPopup* s = story();
    if (!s) return 0;
    const int id = s->storyID();
    s->skipStory();
    stepFrames(2);
    return id;
  }
  // An arrow sways by up to 20 points; it was just made, so it is still near where it was put.
  static void expectAt(eng::Node* node, eng::Vec2 at) {
    ASSERT_TRUE(node);
    EXPECT_NEAR(node->position().x, at.x, 2.0f);
    EXPECT_NEAR(node->position().y, at.y, 2.0f);
  }
  std::vector<int> harvestQuestIds() {
    std::vector<int> ids;
    for (const fnd::Value& q : data().harvestQuestUnlock()) ids.push_back(q.get("id").intValue());
    return ids;
  }
  eng::Node* hudItem(int tag) const { return farm->hudMenu() ? farm->hudMenu()->getChildByTag(tag) : nullptr; }
  std::vector<std::string> logs;
};

TEST_F(FarmTutorial, ANewFarmTellsTheOpeningAndWaitsForTheTreeWithQuestOneAlone) {
  EXPECT_EQ(data().tutorialStatus(), 1);
  ASSERT_TRUE(story());
  EXPECT_EQ(story()->storyID(), 1);
  EXPECT_EQ(story()->zOrder(), VLTileBaseClass::kTutorialStoryZ);
  EXPECT_EQ(endStory(), 1);
  // The move mode holds the timers for a moment, then story 2 comes with the first quest.
  EXPECT_EQ(user->actionMode(), 32);
  advance(0.1);
  EXPECT_EQ(user->actionMode(), 0);
  EXPECT_EQ(harvestQuestIds(), std::vector<int>{1});
  EXPECT_TRUE(data().questUnlock().empty());
  for (const char* slot : {"slot1_number_now", "slot2_number_now", "slot3_number_now"})
    EXPECT_EQ(data().harvestQuestUnlock().front().get(slot).intValue(), 0) << slot;
  EXPECT_EQ(endStory(), 2);
  // The tree carries the arrow, at the right of its picture.
  eng::Node* tree = farm->map()->getChildByTag(int(farm->mapU()->tileTagByTilePosition(VLMapUtility::defaultTreePosition())));
  ASSERT_TRUE(tree);
  // The map may draw the tree again (it ripens); the arrow follows it within half a second.
  advance(0.6);
  tree = farm->map()->getChildByTag(int(farm->mapU()->tileTagByTilePosition(VLMapUtility::defaultTreePosition())));
  ASSERT_TRUE(tree);
  eng::Node* arrow = tree->getChildByTag(kArrowTag);
  ASSERT_TRUE(arrow);
  // It sways sideways by up to 20 points.
  EXPECT_NEAR(arrow->position().x, tree->contentSize().width * 0.875f, 20.5f);
  EXPECT_FLOAT_EQ(arrow->position().y, tree->contentSize().height * 0.42f);
}

TEST_F(FarmTutorial, EachStepsBannerLeadsToTheNextStepWithItsStoryAndPointer) {
  endStory();
  advance(0.1);
  endStory();
  const eng::Size win = VLUtil::winSize();

  // 1 -> 4: the expansion story, then the arrow over the default expansion block.
  farm->questCompleteCancel();
  EXPECT_EQ(data().tutorialStatus(), 4);
  EXPECT_EQ(endStory(), 3);
  EXPECT_TRUE(farm->isInputEnabled());
  eng::Node* arrow = farm->map()->getChildByTag(kArrowTag);
  ASSERT_TRUE(arrow);
  {
    // Its tip (the picture points left, turned a quarter: its left end is now its bottom) is on
    // the block that holds the default expansion piece, near the block's middle, not on the corner
    // where four blocks meet.
    VLMapUtility& u = *farm->mapU();
    const eng::Size a = arrow->contentSize();
    const eng::Vec2 tip = farm->map()->convertToNodeSpace(arrow->convertToWorldSpace({0, a.height / 2}));
    TileData* piece = u.tileDataByTilePosition(VLMapUtility::defaultExpandablePosition());
    ASSERT_TRUE(piece);
    TileData* centre = u.centerTileBlock6x6(piece);
    ASSERT_TRUE(centre);
    const eng::Vec2 middle = u.wakuGap(u.positionAt({float(centre->x()), float(centre->y())}), 22);
    // Over the block's middle, above its ground by no more than its sign's height (the corner
    // where four blocks meet is about 140 points higher and 20 to the side).
    EXPECT_NEAR(tip.x, middle.x, 10);
    EXPECT_GE(tip.y, middle.y - 1);
    EXPECT_LE(tip.y, middle.y + 80);
  }
  EXPECT_EQ(arrow->zOrder(), VLMapUtility::calcDepth({800, 800}));
  EXPECT_FLOAT_EQ(arrow->rotation(), 270);

  // 4 -> 5: the planting story, the tutorial's shop button and its arrow; the market opens on tab 1.
  farm->questCompleteCancel();
  EXPECT_FALSE(farm->map()->getChildByTag(kArrowTag));
  EXPECT_EQ(endStory(), 4);
  eng::Node* shop = hudItem(VLTileBaseClass::kTutorialShopButtonTag);
  ASSERT_TRUE(shop);
  EXPECT_EQ(shop->position(), eng::Vec2(win.width - 28, 28));
  EXPECT_EQ(user->selectedList(), 1);
  ASSERT_TRUE(farm->getChildByTag(kArrowTag));
  expectAt(farm->getChildByTag(kArrowTag), {win.width - 100, 30});

  // 5 -> 6: the shop button goes, the speed-up arrow stands where the rabbit stood.
  const eng::Vec2 rabbit = farm->mirel()->position();
  farm->questCompleteCancel();
  EXPECT_FALSE(hudItem(VLTileBaseClass::kTutorialShopButtonTag));
  EXPECT_FALSE(farm->getChildByTag(kArrowTag));
  EXPECT_EQ(endStory(), 5);
  EXPECT_EQ(farm->speedUpSpot(), eng::Vec2(rabbit.x + 14, rabbit.y + 60));
  arrow = farm->map()->getChildByTag(kArrowTag);
  ASSERT_TRUE(arrow);
  expectAt(arrow, farm->speedUpSpot());
  EXPECT_EQ(arrow->zOrder(), VLMapUtility::calcDepth({80, 80}));

  // 6 -> 7: the quest-list story, the tutorial's quest button and its arrow.
  farm->questCompleteCancel();
  EXPECT_EQ(endStory(), 6);
  eng::Node* quest = hudItem(VLTileBaseClass::kTutorialQuestButtonTag);
  ASSERT_TRUE(quest);
  EXPECT_EQ(quest->position(), eng::Vec2(win.width * 0.0625f, win.height * 0.625f));
  ASSERT_TRUE(farm->getChildByTag(kArrowTag));
  expectAt(farm->getChildByTag(kArrowTag), {win.width * 0.15f, win.height * 0.625f});

  // 7 -> 8: the open quest list tells its story; 8 stays 8 and the list and the arrow go.
  std::vector<eng::Node*> told;
  FarmDoors doors = farmDoors();
  FarmDoors standIn = doors;
  standIn.questListTutorialStory = [&told](eng::Node* list) { told.push_back(list); };
  setFarmDoors(standIn);
  auto list = VLUILayer::create();
  farm->addChild(list.get(), 10, 35);
  farm->questCompleteCancel();
  EXPECT_EQ(data().tutorialStatus(), 8);
  EXPECT_EQ(told, std::vector<eng::Node*>{list.get()});
  farm->questCompleteCancel();
  EXPECT_EQ(data().tutorialStatus(), 8);
  EXPECT_FALSE(farm->getChildByTag(35));
  EXPECT_FALSE(farm->getChildByTag(kArrowTag));
  EXPECT_TRUE(farm->isInputEnabled());
  setFarmDoors(doors);
  EXPECT_EQ(logs, (std::vector<std::string>{"tuto_20", "tuto_30", "tuto_40", "tuto_50", "tuto_60", "tuto_70"}));
}

// The planting step's placement says what to do: a line at the top of the screen and an arrow on
// the tool bar's accept button, the only arrow shown; both go once the seeds are planted.
TEST_F(FarmTutorial, ThePlacementOfTheSeedsSaysWhatToDoAndPointsAtAccept) {
  endStory();
  advance(0.1);
  endStory();
  farm->questCompleteCancel();
  endStory();
  farm->questCompleteCancel();
  EXPECT_EQ(endStory(), 4);
  // The market's purchase of the step, as its first card starts it: seeds of the first crop, the
  // cursor on a free place, the tool bar in its tutorial mode; the market closes.
  const int seeds = 101;
  user->setSelectedID(seeds);
  farm->cursorToScreenCentre(22);
  user->setActionMode(toInt(ActionMode::Plant));
  farm->waku()->setDecoMode("crop_birthdaycake_grown.png", 22, 2);
  farm->allWindowDeleteForTutorialBuy();
  farm->moveSelectorMenu();
  farm->removeChildByTag(kArrowTag);  // the shop's arrow goes with the market
  stepFrames(1);

  eng::Node* hint = farm->getChildByTag(VLTileBaseClass::kTutorialHintTag);
  ASSERT_TRUE(hint);
  auto* line = dynamic_cast<eng::TextLabel*>(hint->getChildByTag(VLTileBaseClass::kTutorialHintLineTag));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->string(), fnd::localized("tutorial_place"));
  EXPECT_NE(line->string(), "tutorial_place");
  auto* accept = dynamic_cast<eng::MenuItem*>(farm->popup()->accepts()->getChildByTag(PopupSelector::kAccept));
  ASSERT_TRUE(accept);
  eng::Node* arrow = accept->parent()->getChildByTag(kArrowTag);
  ASSERT_TRUE(arrow);
  // Above the accept button, pointing down at it, clear of the other buttons.
  EXPECT_NEAR(arrow->position().x, accept->position().x, 1);
  EXPECT_GT(arrow->position().y, accept->position().y);
  EXPECT_LT(arrow->position().y - accept->position().y, accept->contentSize().height * 1.5f);
  EXPECT_FLOAT_EQ(arrow->rotation(), 270);
  EXPECT_FALSE(farm->getChildByTag(kArrowTag));
  EXPECT_FALSE(farm->map()->getChildByTag(kArrowTag));

  farm->popup()->btnAcceptCallback(nullptr);
  stepFrames(1);
  EXPECT_EQ(user->actionMode(), 0);
  EXPECT_FALSE(farm->getChildByTag(VLTileBaseClass::kTutorialHintTag));
  EXPECT_FALSE(accept->parent()->getChildByTag(kArrowTag));
}

TEST_F(FarmTutorial, AFarmBuiltAgainMidTutorialStartsOverFromTheUntouchedRecord) {
  endStory();
  advance(0.1);
  endStory();
  const std::string uuid = "TUTORIAL-UUID";
  data().setUUID(uuid);
  data().setUserCode("ABCDEF");
  // Played up to the planting step: the tree harvested away, quests moved on, coins spent.
  const unsigned treeTag = farm->mapU()->tileTagByTilePosition(VLMapUtility::defaultTreePosition());
  data().Tiles().erase(fnd::Value(std::to_string(treeTag)));
  data().setTutorialStatus(5);
  data().harvestQuestUnlock().clear();
  data().questUnlock().push_back(fnd::Value::dict({{"id", 3}}));
  data().setGold(1);
  ASSERT_TRUE(data().isInitializedMap());

  rebuildFarm();
  EXPECT_EQ(data().tutorialStatus(), 1);
  EXPECT_EQ(data().UUID(), uuid);
  EXPECT_EQ(data().userCode(), "ABCDEF");
  EXPECT_NE(data().Gold(), 1);
  ASSERT_TRUE(story());
  EXPECT_EQ(story()->storyID(), 1);
  EXPECT_EQ(story()->currentSentenceIndex(), 1) << "the opening starts at its first sentence";
  endStory();
  advance(0.1);
  EXPECT_EQ(harvestQuestIds(), std::vector<int>{1});
  EXPECT_TRUE(data().questUnlock().empty());
  EXPECT_TRUE(farm->map()->getChildByTag(int(treeTag))) << "the tree stands again";
}

TEST_F(FarmTutorial, TheLevelUpEndsTheTutorialAndHandsTheFarmOver) {
  endStory();
  advance(0.1);
  endStory();
  data().setTutorialStatus(8);
  data().setLv(6);  // a level-up to 6 during the tutorial takes the tutorial's path
  farm->levelUpStoryStart();
  EXPECT_EQ(endStory(), 8);
  EXPECT_TRUE(data().tutorialFinished());
  EXPECT_EQ(data().tutorialStatus(), 9);
  EXPECT_TRUE(farm->isInputEnabled());
  EXPECT_TRUE(farm->statusWindow());
  for (int tag : {21, 24, 32, 53, 68}) EXPECT_TRUE(hudItem(tag)) << "HUD button " << tag;
  EXPECT_FALSE(hudItem(VLTileBaseClass::kTutorialShopButtonTag));
  EXPECT_TRUE(farm->isScheduled("scheduleMushroomPopupN") || farm->isScheduled("findEmptySpace"));
  // Saved at once.
  auto saved = user->loadSettingsFromFile(User::savePathForSlot(user->saveSlot()));
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->tutorialFinished());
  EXPECT_EQ(saved->tutorialStatus(), 9);
}

class FarmEpisodes : public FarmTutorial {
 protected:
  bool tutorialFinished() const override { return true; }
  void prepare(UserData& d) override { openQuietly(d); }
};

TEST_F(FarmEpisodes, TheFirstMarketTellsItsStoryThenPointsAtTheMarketAndIntroducesTheMiniGame) {
  finishOpening();
  data().discoveredMarket().set(fnd::Value(0), fnd::Value(fnd::Point{44, 36}));
  user->setLastMarketPosition({44, 36});
  std::vector<int> stories;
  registerFarmWindow(FarmWindow::Story, [&stories](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    stories.push_back(r.storyId * 10 + r.storyType);
    fnd::RefPtr<StoryPopup> s = StoryPopup::layerWithLayer(r.opener, r.storyId, r.storyType);
    return s->hasStory() ? s : nullptr;
  });
  farm->deferredMarketStory();
  endStory();  // the market's own story (type 1), then the bake-sale story
  EXPECT_EQ(endStory(), 9);
  EXPECT_EQ(stories, (std::vector<int>{11, 90}));
  eng::Node* arrow = farm->map()->getChildByTag(kArrowTag);
  ASSERT_TRUE(arrow);
  const eng::Vec2 market = farm->mapU()->positionAt({44, 36});
  expectAt(arrow, {market.x - 110, market.y + 80});
  EXPECT_EQ(arrow->zOrder(), VLMapUtility::calcDepth({160, 160}));

  farm->miniGameIntroTutorial();
  EXPECT_TRUE(data().firstMarketDiscover());
  EXPECT_FALSE(farm->isInputEnabled());
  EXPECT_EQ(endStory(), 10);
  EXPECT_TRUE(farm->isInputEnabled());
}

TEST_F(FarmEpisodes, TheCrossBreedingIntroductionGivesItem404ThenOpensTheTutorialWindow) {
  finishOpening();
  queue().removeAllEvents();
  farm->tutorialCrossBreedingEnd();
  ASSERT_EQ(queue().eventCount(), 1);
  fnd::RefPtr<VLEvent> gift = queue().popEvent();
  EXPECT_EQ(gift->eventValue, 404);
  EXPECT_EQ(gift->priority, 57);
  EXPECT_EQ(gift->eventCallback, "handlePresentDecoPop");

  // The cross-breeding window, a stand-in here, opens at z 1999 under tag 89.
  fnd::RefPtr<VLUILayer> window;
  registerFarmWindow(FarmWindow::HybridizationTutorial, [&window](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    window = VLUILayer::create();
    window->openOver(r.opener);
    return window;
  });
  farm->tutorialCrossBreedingEnd2();
  ASSERT_TRUE(window);
  EXPECT_EQ(farm->getChildByTag(89), window.get());
  EXPECT_EQ(window->zOrder(), 1999);
  window->removeFromParentAndCleanup(true);
  stepFrames(1);
  EXPECT_EQ(endStory(), 13);
  EXPECT_TRUE(farm->statusWindow()) << "the HUD is back";

  // Without the closing story the HUD comes back all the same.
  registerFarmWindow(FarmWindow::Story, [](const FarmWindowRequest&) -> fnd::RefPtr<VLUILayer> { return nullptr; });
  farm->allWindowDelete();
  farm->tutorialCrossBreedingEnd3();
  EXPECT_TRUE(farm->statusWindow());
}

}  // namespace
