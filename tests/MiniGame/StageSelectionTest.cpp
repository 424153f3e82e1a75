// The stage grid by taps: the lock rule and its message, the ticks, the popup, the food check
// before the coin check, the coin dialog, the price reserved (not charged) and the way on.
#include "MiniGameScreensSupport.h"
#include "UILayers/VLUIConfirmLayer.h"

namespace {

// The tests change the player's data, open the grid and then tap real screen positions, so a tap
// passes through the same input path as a finger. What follows is read from the screen's tagged
// children (popup, coin dialog, event page) and from the player's state. A screen is opened again
// after the data changes, and the pointer from the earlier open() is replaced with it.
class StageSelectionTest : public ScreensFixture {
 protected:
  StageSelection* open() { return runScreen<StageSelection>(StageSelection::scene()); }
  // The table gives a cell's offset in its scrolling container, so half a cell is added there and
  // the sum is converted to world space for tapAt.
  eng::Vec2 cellCentre(StageSelection* s, unsigned i) {
    const eng::Size c = s->stageIconSize();
    return s->tableView()->container()->convertToWorldSpace(s->tableView()->offsetFromIndex(i) + eng::Vec2{c.width / 2, c.height / 2});
  }
  // The picture is the first child of the node tagged 1 in the cell. A tick is a child of the
  // picture, so the tests count its children: 0 is unticked, 1 is ticked. Gives null when the cell
  // or one of these nodes is absent.
  eng::Node* cellPicture(StageSelection* s, unsigned i) {
    eng::TableViewCell* cell = s->tableView()->cellAtIndex(i);
    return cell && cell->getChildByTag(1) && !cell->getChildByTag(1)->children().empty() ? cell->getChildByTag(1)->children().front().get()
                                                                                         : nullptr;
  }
  // Clears the whole stock first, so a food that is not listed has no entry at all; each listed
  // one gets 3.
  void ownOnly(std::initializer_list<int> ids) {
    st()->foodPossession().clear();
    for (int id : ids) st()->foodPossession().set(fnd::Value(std::to_string(id)), fnd::Value(3));
  }
};

TEST_F(StageSelectionTest, TheGridStacksStagesThreeToAColumnFromTheTopLeft) {
  StageSelection* s = open();
  ASSERT_TRUE(s);
  // Cells 0 and 1 share a column, with 1 below 0. Cell 3 is back at the height of cell 0 but
  // further right, so a column holds three.
  const eng::Vec2 first = cellCentre(s, 0), second = cellCentre(s, 1), fourth = cellCentre(s, 3);
  EXPECT_FLOAT_EQ(first.x, second.x);
  EXPECT_GT(first.y, second.y);
  EXPECT_GT(fourth.x, first.x);
  EXPECT_FLOAT_EQ(fourth.y, first.y);
  EXPECT_FALSE(s->arrowLeft()->isVisible());
  EXPECT_FALSE(s->arrowRight()->isVisible());
}

TEST_F(StageSelectionTest, AStageOpensWhenEveryGuestHasAnEntryAndItsTickFollowsTheRewardGuest) {
  // Stage 1: guests 501-503 met (entry 1), one of them its reward guest, still to be won: open,
  // no tick. Stage 2 (502, 503, 504): 504 unmet, locked.
  StageSelection* s = open();
  EXPECT_TRUE(StageSelection::isStageOpen(StageSelection::stages().at(0)));
  EXPECT_FALSE(StageSelection::isStageOpen(StageSelection::stages().at(1)));
  EXPECT_EQ(cellPicture(s, 0)->children().size(), 0u);
  EXPECT_EQ(cellPicture(s, 1)->children().size(), 0u);
  // The reward guest won (entry 2): ticked; meeting 504 opens stage 2.
  const int reward = StageSelection::stages().at(0).get("reward_character").intValue();
  st()->charaUnlockStatus().set(fnd::Value(std::to_string(reward)), fnd::Value(2));
  st()->charaUnlockStatus().set(fnd::Value("504"), fnd::Value(1));
  // Opened again so that the cells are built from the changed unlock entries.
  s = open();
  EXPECT_TRUE(cellPicture(s, 0)->children().size() == 1) << "ticked";
  EXPECT_TRUE(StageSelection::isStageOpen(StageSelection::stages().at(1)));
}

TEST_F(StageSelectionTest, ALockedStageKnocksAndSaysWhy) {
  StageSelection* s = open();
  tapAt(cellCentre(s, 1));
  EXPECT_TRUE(played("knock.caf"));
  ASSERT_TRUE(message(s));
  EXPECT_TRUE(showsText(message(s), "mini_text23"));
  EXPECT_TRUE(showsText(message(s), "mini_text24"));
  EXPECT_FALSE(s->getChildByTag(StageSelection::kPopupTag));
  // Closing the message has to give back both the layer's input and the menu, or the grid would
  // stay dead.
  closeMessage(s);
  EXPECT_TRUE(s->isInputEnabled());
  EXPECT_TRUE(s->menu()->isEnabled());
}

TEST_F(StageSelectionTest, TheFoodCheckComesBeforeTheCoinCheck) {
  // With no coins the coin check would fail as well, so seeing the food message proves which check
  // runs first.
  st()->setGold(0);
  struct Case {
    std::initializer_list<int> owned;
    const char* title;
  };
  // Each case leaves out one food category, and the title is 45 plus that category's number: no
  // 1xx food is category 0 (45), no 2xx is category 2 (47), no 3xx is category 1 (46).
  for (const Case& c : {Case{{201, 301}, "mini_text45"}, Case{{101, 301}, "mini_text47"}, Case{{101, 201}, "mini_text46"}}) {
    ownOnly(c.owned);
    StageSelection* s = open();
    // The popup opens even without the foods or coins; both checks wait for its go button.
    tapAt(cellCentre(s, 0));
    ASSERT_TRUE(s->getChildByTag(StageSelection::kPopupTag));
    tap(s->goNextMenuItem());
    ASSERT_TRUE(message(s)) << c.title;
    EXPECT_TRUE(showsText(message(s), c.title));
    EXPECT_TRUE(showsText(message(s), "mini_text48"));
    EXPECT_FALSE(s->getChildByTag(StageSelection::kCoinDialogTag));
    closeMessage(s);
    EXPECT_TRUE(s->getChildByTag(StageSelection::kPopupTag)) << "the popup stays";
    EXPECT_TRUE(s->isInputEnabled());
  }
}

TEST_F(StageSelectionTest, ShortOfCoinsOffersTheCoinShop) {
  const int price = StageSelection::stagePrice(0);
  // One coin short, the nearest failing amount. The foods are left as the fixture set them, so the
  // tap gets past the food check to the coin check.
  st()->setGold(price - 1);
  StageSelection* s = open();
  tapAt(cellCentre(s, 0));
  tap(s->goNextMenuItem());
  auto* dialog = dynamic_cast<VLUIConfirmLayer*>(s->getChildByTag(StageSelection::kCoinDialogTag));
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(showsText(dialog, "n80title"));
  EXPECT_TRUE(screen<StageSelection>());
  // Cancelling must leave the coins untouched and hand input back to the grid; the second of
  // waiting lets the dialog finish closing.
  dialog->pushCancel();
  seconds(1);
  EXPECT_TRUE(s->isInputEnabled());
  EXPECT_EQ(st()->Gold(), price - 1);
}

TEST_F(StageSelectionTest, TheExactPriceIsReservedAndOnlyTheFoodSelectionCharges) {
  const int price = StageSelection::stagePrice(0);
  // Exactly the price is enough. After the go button tempGold holds what would be left, price -
  // price = 0, while Gold() still holds the full price.
  st()->setGold(price);
  StageSelection* s = open();
  tapAt(cellCentre(s, 0));
  EXPECT_EQ(s->selectedStageIndex(), 0);
  EXPECT_FALSE(s->isInputEnabled());
  tap(s->goNextMenuItem());
  frames(2);
  EXPECT_EQ(user->tempGold(), 0);
  EXPECT_EQ(user->selectedStage(), 0);
  EXPECT_EQ(st()->Gold(), price) << "reserved, not charged";
  // The running scene is now the food selection, so the screen is looked up afresh and `s` is not
  // used again.
  FoodAmmoSelection* food = screen<FoodAmmoSelection>();
  ASSERT_TRUE(food);
  // Leaving the food selection backwards charges nothing.
  tap(food->goBackMenuItem());
  frames(2);
  EXPECT_EQ(st()->Gold(), price);
  EXPECT_TRUE(screen<StageSelection>());
}

TEST_F(StageSelectionTest, ThePopupShowsTheStageAndClosesBackToTheGrid) {
  StageSelection* s = open();
  tapAt(cellCentre(s, 0));
  eng::Node* popup = s->getChildByTag(StageSelection::kPopupTag);
  ASSERT_TRUE(popup);
  EXPECT_TRUE(showsText(popup, "hybrid07"));
  EXPECT_TRUE(showsText(popup, "mini_text20"));
  std::vector<std::string> texts;
  collectTexts(popup, texts);
  // The name and the price come from the stage's data, not from a text key, so they are compared
  // as plain strings.
  EXPECT_NE(std::find(texts.begin(), texts.end(), StageSelection::stages().at(0).get("name_en").stringValue()), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), std::to_string(StageSelection::stagePrice(0))), texts.end());
  // The go button lies inside the panel, on the screen.
  const eng::Rect panel{popup->convertToWorldSpace({0, 0}), popup->contentSize()};
  EXPECT_TRUE(panel.contains(s->goNextMenuItem()->convertToWorldSpace({0, 0})));
  tap(s->closePopupItem());
  EXPECT_FALSE(s->getChildByTag(StageSelection::kPopupTag));
  // The dimming layer is a separate child with its own tag, so its removal is checked apart from
  // the popup's.
  EXPECT_FALSE(s->getChildByTag(StageSelection::kPopupDimTag));
  EXPECT_TRUE(s->isInputEnabled());
}

TEST_F(StageSelectionTest, TheBannerShowsOnlyWhileAnEventRuns) {
  StageSelection* s = open();
  EXPECT_FALSE(s->bannerButton()->isVisible());
  useEvent();
  fnd::Dict record = *st()->limitedEventInfo().front().dict();
  // An hour either side of now keeps the event running whenever the test is run.
  record.set(fnd::Value("start_date"), fnd::Value(fnd::Date::now() - 3600));
  record.set(fnd::Value("end_date"), fnd::Value(fnd::Date::now() + 3600));
  st()->setLimitedEventInfo(fnd::Array{fnd::Value(record)});
  s = open();
  EXPECT_TRUE(s->bannerButton()->isVisible());
  EXPECT_TRUE(s->bannerButton()->isEnabled());
  const fnd::Value* handed = nullptr;
  // Stands in for the event's entry page: it notes the record it was given and returns an empty
  // node, which the screen must then add under kEventPageTag.
  MiniGameLinks::eventEntryPage = [&handed](VLUILayer*, const fnd::Value* r) {
    handed = r;
    return eng::Node::create();
  };
  tap(s->bannerButton());
  EXPECT_TRUE(handed);
  EXPECT_TRUE(s->getChildByTag(StageSelection::kEventPageTag));
}

// A record whose "finish" date has passed is dropped when the grid opens, and with it the banner;
// one that finishes later stays.
TEST_F(StageSelectionTest, AnEventRecordWhoseFinishHasPassedIsDropped) {
  struct Case {
    double finishFromNow;
    bool kept;
  };
  // Start and end put the event in progress in both cases, so only "finish", two days back or two
  // days ahead, decides the outcome.
  for (Case c : {Case{-2 * 86400.0, false}, Case{2 * 86400.0, true}}) {
    SCOPED_TRACE(c.finishFromNow);
    // Needed in each pass, because the first one ends with the event list empty.
    useEvent();
    fnd::Dict record = *st()->limitedEventInfo().front().dict();
    record.set(fnd::Value("start_date"), fnd::Value(fnd::Date::now() - 3600));
    record.set(fnd::Value("end_date"), fnd::Value(fnd::Date::now() + 3600));
    record.set(fnd::Value("finish"), fnd::Value(fnd::Date::now() + c.finishFromNow));
    st()->setLimitedEventInfo(fnd::Array{fnd::Value(record)});
    StageSelection* s = open();
    // The record must be gone from the player's data, not merely hidden from the banner.
    EXPECT_EQ(st()->limitedEventInfo().size(), c.kept ? 1u : 0u);
    EXPECT_EQ(s->bannerButton()->isVisible(), c.kept);
  }
}

}  // namespace
