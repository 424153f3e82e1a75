// The quest list over the farm: its rows in order (harvest quests first), the progress in a row's
// title, the detail panel, the arrows for three and four quests, the close button, and the inert
// list of the tutorial until its story ends; with a picture of four quests.
#include "Data/UserData.h"
#include "ProgressionFixture.h"
#include "UILayers/StoryPopup.h"
#include "UILayers/VLUIQuestLayer.h"
#include "engine/Director.h"
#include "engine/EngineView.h"
#include "engine/TextLabel.h"

namespace {

using progression::ProgressionFixture;

fnd::Value quest(int id, const std::string& title, int type, int sd, int required, int now) {
  fnd::Dict d;
  d.set("id", id);
  d.set("quest_type", type);
  d.set("sd_id", sd);
  d.set("required_number", required);
  d.set("slot2_number_now", now);
  d.set("coin", 150);
  d.set("xp", 4);
  d.set("sell_flag", 1);
  for (const char* lang : {"ja", "en", "zh", "ko"}) {
    d.set(std::string("name_") + lang, title);
    d.set(std::string("description_") + lang, "About " + title + "\\nand more");
  }
  return fnd::Value(std::move(d));
}

class QuestList : public ProgressionFixture {
 protected:
  void SetUp() override {
    ProgressionFixture::SetUp();
    finishOpening();
    queue().removeAllEvents();
    farm->setHandlingEvent(nullptr);
    data().questUnlock().clear();
    data().harvestQuestUnlock().clear();
  }
  void give(int count) {
    for (int i = 0; i < count; ++i)
      data().questUnlock().push_back(quest(100 + i, "Quest " + std::to_string(i + 1), 16, 101, i % 2 ? 3 : 1, 1));
  }
  VLUIQuestLayer* open() {
    farm->questWindowMake(nullptr);
    stepFrames(2);
    return dynamic_cast<VLUIQuestLayer*>(farm->getChildByTag(35));
  }
};

TEST_F(QuestList, RowsListHarvestQuestsFirstWithTheirProgress) {
  data().questUnlock().push_back(quest(1, "Plant", 1, 101, 1, 0));
  data().questUnlock().push_back(quest(2, "Pick", 16, 101, 2, 1));
  data().harvestQuestUnlock().push_back(quest(3, "Harvest", 16, 102, 5, 4));
  VLUIQuestLayer* list = open();
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(farm->isInputEnabled());
  ASSERT_EQ(list->orderedArray().size(), 3u);
  EXPECT_EQ(list->orderedArray()[0].get("id").intValue(), 3);
  EXPECT_EQ(list->orderedArray()[1].get("id").intValue(), 1);
  EXPECT_EQ(list->orderedArray()[2].get("id").intValue(), 2);
  EXPECT_EQ(VLUIQuestLayer::rowTitle(list->orderedArray()[1]), "Plant");
  EXPECT_EQ(VLUIQuestLayer::rowTitle(list->orderedArray()[2]), "Pick  1/2");
  EXPECT_EQ(VLUIQuestLayer::rowTitle(list->orderedArray()[0]), "Harvest  4/5");
  auto* title = dynamic_cast<eng::TextLabel*>(list->cell(2)->getChildByTag(VLUIQuestLayer::kTitleTag));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->string(), "Pick  1/2");
}

TEST_F(QuestList, ArrowsForThreeAndFourQuests) {
  give(3);
  VLUIQuestLayer* list = open();
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->arrowU()->isVisible());
  EXPECT_FALSE(list->arrowD()->isVisible());
  list->removeFromParent();
  farm->setIsInputEnabled(true);

  give(1);
  list = open();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->orderedArray().size(), 4u);
  const float h = list->cellSize().height;
  eng::Node* c = list->tableView()->container();
  // At the top: more rows below.
  EXPECT_TRUE(list->arrowD()->isVisible()) << c->position().y;
  EXPECT_FALSE(list->arrowU()->isVisible()) << c->position().y;
  // Scrolled to the end: more rows above.
  c->setPosition({c->position().x, 0});
  EXPECT_FALSE(list->arrowD()->isVisible());
  EXPECT_TRUE(list->arrowU()->isVisible());
  c->setPosition({c->position().x, -0.25f * h});
  EXPECT_TRUE(list->arrowD()->isVisible());
  EXPECT_TRUE(list->arrowU()->isVisible());
  c->setPosition({c->position().x, -0.5f * h});
  EXPECT_TRUE(list->arrowD()->isVisible());
  EXPECT_FALSE(list->arrowU()->isVisible());
}

// However many quests the list holds, it opens at its first row, in view at the top of the table.
TEST_F(QuestList, ALongListOpensAtItsFirstRow) {
  for (int count : {3, 4, 8, 32}) {
    SCOPED_TRACE(count);
    data().questUnlock().clear();
    give(count);
    VLUIQuestLayer* list = open();
    ASSERT_NE(list, nullptr);
    eng::TableViewCell* first = list->tableView()->cellAtIndex(0);
    ASSERT_NE(first, nullptr) << "the first row is not laid out";
    const eng::Rect row = farmshot::worldBox(first), view = farmshot::worldBox(list->tableView());
    EXPECT_GT(row.minY(), view.minY());
    EXPECT_LT(row.minY(), view.maxY());
    EXPECT_LE(row.maxY(), view.maxY() + (count == 3 ? 12.5f : 0.5f));  // a short list sits 12 points high
    EXPECT_FALSE(list->arrowU()->isVisible());
    list->removeFromParent();
    farm->setIsInputEnabled(true);
  }
}

TEST_F(QuestList, NoQuestsAnEmptyListThatCloses) {
  VLUIQuestLayer* list = open();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->numberOfCellsInTableView(*list->tableView()), 0u);
  EXPECT_FALSE(list->arrowU()->isVisible());
  EXPECT_FALSE(list->arrowD()->isVisible());
  list->questCancelCallBack();
  stepFrames(1);
  EXPECT_EQ(farm->getChildByTag(35), nullptr);
  EXPECT_TRUE(farm->isInputEnabled());
}

TEST_F(QuestList, ARowTapOpensItsDetailsAndATapWhileOpenOnlyCloses) {
  give(2);
  VLUIQuestLayer* list = open();
  ASSERT_NE(list, nullptr);
  list->tapRow(1);
  EXPECT_EQ(list->dialogIndex(), 1);
  EXPECT_TRUE(list->dialogNode()->isVisible());
  eng::Node* pic = list->dialogNode()->getChildByTag(VLUIQuestLayer::kPanelPictureTag);
  auto text = [pic](int tag) { return dynamic_cast<eng::TextLabel*>(pic->getChildByTag(tag)); };
  EXPECT_EQ(text(VLUIQuestLayer::kDescriptionTag)->string(), "About Quest 2\nand more");
  EXPECT_EQ(text(VLUIQuestLayer::kCoinTag)->string(), "150");
  EXPECT_EQ(text(VLUIQuestLayer::kXpTag)->string(), "4");
  EXPECT_EQ(text(VLUIQuestLayer::kProgressTag)->string(), "1/3");
  EXPECT_TRUE(text(VLUIQuestLayer::kProgressTag)->isVisible());
  advance(0.3);

  list->tapRow(0);
  EXPECT_EQ(list->dialogIndex(), -1);
  advance(0.3);
  EXPECT_FALSE(list->dialogNode()->isVisible());
  list->tapRow(0);
  EXPECT_EQ(list->dialogIndex(), 0);
  EXPECT_FALSE(text(VLUIQuestLayer::kProgressTag)->isVisible()) << "a one-step quest shows no progress";
}

TEST_F(QuestList, PictureOfFourQuests) {
  data().questUnlock().push_back(quest(1, "Plant cakes", 1, 101, 1, 0));
  data().questUnlock().push_back(quest(2, "Pick the cakes", 16, 101, 3, 1));
  data().questUnlock().push_back(quest(3, "Name your farm", 17, 0, 1, 0));
  data().questUnlock().push_back(quest(4, "Collect mushrooms", 13, 0, 10, 4));
  VLUIQuestLayer* list = open();
  ASSERT_NE(list, nullptr);
  advance(0.5);
  shoot("progression_quest_list.png");
  {
    constexpr uint32_t kFace = 0xfbe3b4, kRim = 0xd9a762, kBand = 0x5a3a28, kWhiteText = 0xffffff;
    ASSERT_EQ(eng::Director::shared().winSize().width, 480);
    // The white title stands on a dark band in the board's upper left corner, not on the cream face.
    const eng::Rect title{44, 254, 70, 28};
    EXPECT_GT(share(title, kBand), 0.3) << "the white title has no dark ground";
    EXPECT_GT(share(title, kWhiteText), 0.05) << "the title is not drawn";
    EXPECT_LT(share(title, kFace), 0.05);
    // The list's soft edges end inside the window: its right rim keeps its colour beside them.
    EXPECT_GT(share({453, 219, 5, 12}, kRim), 0.8) << "the list's top edge runs over the window's rim";
    EXPECT_GT(share({453, 35, 5, 12}, kRim), 0.8) << "the list's bottom edge runs over the window's rim";
    // The window's left part, beside the list, carries a picture rather than bare face.
    EXPECT_LT(share({40, 70, 160, 160}, kFace), 0.8) << "the window's left half is bare";
  }
  list->tapRow(1);
  advance(0.5);
  shoot("progression_quest_details.png");
}

class TutorialQuestList : public QuestList {
 protected:
  bool tutorialFinished() const override { return false; }
};

TEST_F(TutorialQuestList, InertUntilTheQuestListStoryEnds) {
  give(2);
  farm->setIsInputEnabled(true);  // the tutorial's quest-list step
  VLUIQuestLayer* list = open();
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->isInputEnabled());
  EXPECT_FALSE(list->tableView()->isTouchEnabled());
  list->tapRow(0);
  EXPECT_EQ(list->dialogIndex(), -1);
  list->questCancelCallBack();
  stepFrames(1);
  ASSERT_EQ(farm->getChildByTag(35), list);

  list->beginTutorialStory();
  StoryPopup* story = childOf<StoryPopup>(list);
  ASSERT_NE(story, nullptr);
  EXPECT_TRUE(story->hasStory());
  EXPECT_EQ(story->storyID(), 7);
  story->skipStory();
  stepFrames(1);
  EXPECT_EQ(childOf<StoryPopup>(list), nullptr);
  EXPECT_TRUE(list->isInputEnabled());
  EXPECT_TRUE(list->tableView()->isTouchEnabled());
  list->tapRow(0);
  EXPECT_EQ(list->dialogIndex(), 0);
  // The close button still waits for the end of the tutorial.
  list->questCancelCallBack();
  stepFrames(1);
  EXPECT_EQ(farm->getChildByTag(35), list);
}

}  // namespace

namespace {

// Taps through the engine's view, as a finger would.
void fingerTap(eng::Vec2 p) {
  auto& d = eng::Director::shared();
  d.view().handleTouch(eng::TouchPhase::Began, 1, d.engineToView(p));
  d.view().handleTouch(eng::TouchPhase::Ended, 1, d.engineToView(p));
}

TEST_F(QuestList, AFingerOnARowOpensItsPanelAndATouchAboveThePanelClosesIt) {
  give(2);
  VLUIQuestLayer* list = open();
  ASSERT_NE(list, nullptr);
  const eng::Rect row = farmshot::worldBox(list->cell(0));
  const eng::Vec2 middle{row.origin.x + list->cellSize().width / 2, row.origin.y + list->cellSize().height / 2};
  fingerTap(middle);
  stepFrames(1);
  EXPECT_EQ(list->dialogIndex(), 0);
  advance(0.3);
  fingerTap({240, 300});
  stepFrames(1);
  EXPECT_EQ(list->dialogIndex(), -1);
  EXPECT_EQ(farm->getChildByTag(35), list) << "a touch on the list never reaches the farm";
}

}  // namespace

namespace {

// The quest of tapping a quest: its arrow points at the row's title in the list; with the panel
// open (whose text says to tap the list) the panel's larger arrow takes its place on the row.
TEST_F(QuestList, TheTapAQuestArrowPointsAtTheRowAndFromThePanelAtThatRowOneArrowAtATime) {
  data().questUnlock().push_back(quest(6, "Read a quest", 23, 0, 1, 0));
  VLUIQuestLayer* list = open();
  ASSERT_NE(list, nullptr);
  eng::Vec2 rowAt, panelAt;
  auto row = list->questIcon(data().questUnlock()[0], false, &rowAt);
  auto panel = list->questIcon(data().questUnlock()[0], true, &panelAt);
  ASSERT_TRUE(row && panel);
  EXPECT_EQ(row->rotation(), 180);  // the art points left: turned, it points right at the title
  EXPECT_EQ(panel->rotation(), 180);
  list->tapRow(0);
  ASSERT_EQ(list->dialogIndex(), 0);
  // Where the panel comes to rest, the panel's arrow stands on the row just before its words,
  // level with them, pointing at them (the thing to tap); the row's own arrow hides meanwhile.
  eng::Node* arrow = list->dialogNode()->getChildByTag(VLUIQuestLayer::kPanelIconTag);
  auto* title = dynamic_cast<eng::TextLabel*>(list->cell(0)->getChildByTag(VLUIQuestLayer::kTitleTag));
  ASSERT_TRUE(arrow && title);
  stepFrames(30);  // the panel slides up
  const eng::Rect box = arrow->boundingBox();
  const eng::Vec2 tip = list->dialogNode()->convertToWorldSpace({box.maxX(), box.midY()});
  const eng::Rect words = title->inkBounds();
  const eng::Vec2 wordsLow = title->convertToWorldSpace({words.minX(), words.minY()});
  const eng::Vec2 wordsHigh = title->convertToWorldSpace({words.minX(), words.maxY()});
  EXPECT_LT(tip.x, wordsLow.x);
  EXPECT_GT(tip.x, wordsLow.x - 8);
  EXPECT_GT(tip.y, wordsLow.y);
  EXPECT_LT(tip.y, wordsHigh.y);
  EXPECT_FALSE(list->cell(0)->getChildByTag(VLUIQuestLayer::kRowIconTag)->isVisible());
  list->tapRow(0);
  EXPECT_TRUE(list->cell(0)->getChildByTag(VLUIQuestLayer::kRowIconTag)->isVisible());
}

}  // namespace

namespace {

// The "more below" arrow is a hint that reaches over the rows' edge: a finger on it opens no
// quest's panel.
TEST_F(QuestList, AFingerOnTheScrollHintOpensNoQuest) {
  give(4);
  VLUIQuestLayer* list = open();
  ASSERT_NE(list, nullptr);
  eng::Sprite* hint = list->arrowD();
  ASSERT_TRUE(hint->isVisible());
  // Where the hint's picture lies over the rows' table.
  const eng::Rect h = farmshot::worldBox(hint), t = farmshot::worldBox(list->tableView());
  const float x0 = std::max(h.origin.x, t.origin.x), x1 = std::min(h.origin.x + h.size.width, t.origin.x + t.size.width);
  const float y0 = std::max(h.origin.y, t.origin.y), y1 = std::min(h.origin.y + h.size.height, t.origin.y + t.size.height);
  ASSERT_LT(x0, x1);
  ASSERT_LT(y0, y1);
  fingerTap({(x0 + x1) / 2, (y0 + y1) / 2});
  stepFrames(1);
  EXPECT_EQ(list->dialogIndex(), -1);
  EXPECT_FALSE(list->dialogNode()->isVisible());
}

}  // namespace
