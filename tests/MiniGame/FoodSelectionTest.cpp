// The food selection and its card rows on a phone at 60 frames a second, driven by taps and drags:
// the cards (stars, amount, locked foods), the hearts, the row's scroll limits, choosing and
// replacing foods, the plates, both refusals, and what go and back hand on.
#include <cmath>

#include "MiniGame/MyDragableMyspriteArray.h"
#include "MiniGame/MyInfoWindow.h"
#include "MiniGame/MyScollableMySpriteArray.h"
#include "MiniGameScreensSupport.h"

namespace {

// Drives the food selection with taps, drags and frames, then reads back the plates, card tints,
// balances and the scene that follows. open builds the screen for a round type, card finds a food
// in one row, and plates reads the chosen ids in plate order. Rows are numbered 0 to 2 but hold
// the 100s, the 300s and the 200s in that order, so 301 is looked up in row 1 and 201 in row 2.
// Tests that change locks, money or the event do so before open.
class FoodSelectionTest : public ScreensFixture {
 protected:
  // The type picks what go leads to: 0 is a normal round, 1 the event's, 4 the paper toss.
  FoodAmmoSelection* open(int type = 0) { return runScreen<FoodAmmoSelection>(FoodAmmoSelection::sceneWithType(type)); }
  // Cards whose child is not a MyFood are passed over by the cast. The result is null when the row
  // lacks the food, and the row keeps ownership of the card.
  MyInfoWindow* card(FoodAmmoSelection* s, int category, int foodId) {
    for (const auto& c : s->row(category).cards())
      if (auto* f = dynamic_cast<MyFood*>(c->childItem()); f && f->foodId() == foodId) return c.get();
    return nullptr;
  }
  std::vector<int> plates(FoodAmmoSelection* s) const {
    std::vector<int> ids;
    for (const auto& f : s->tableStock().foods()) ids.push_back(f->foodId());
    return ids;
  }
  // Taps one owned food of each row in turn.
  void chooseThree(FoodAmmoSelection* s) {
    // Each choice moves the screen on to the next row, so the taps have to follow the row order.
    // That order also fixes the plates as 101, 301, 201.
    tap(card(s, 0, 101));
    tap(card(s, 1, 301));
    tap(card(s, 2, 201));
  }
};

TEST_F(FoodSelectionTest, StarsFollowTheAttackPower) {
  // 9.9 and 10 lie on either side of the step to two stars, and 80 shows that the rating stays at
  // five.
  const std::pair<float, const char*> cases[] = {{0, "stars_x1.png"},  {9.9f, "stars_x1.png"}, {10, "stars_x2.png"},
                                                 {25, "stars_x3.png"}, {35, "stars_x4.png"},   {50, "stars_x5.png"},
                                                 {80, "stars_x5.png"}};
  for (const auto& [power, stars] : cases) EXPECT_STREQ(MyInfoWindow::starsFor(power), stars) << power;
}

TEST_F(FoodSelectionTest, CardsShowTheStockInRedAtNoneAndAQuestionMarkWhileLocked) {
  // The lock is written first, then the roster is built again, and only then does the screen open
  // and make its cards.
  st()->marketUnlock().set(fnd::Value(102), fnd::Value(false));
  MiniGameRoster::build(user.get(), false);
  FoodAmmoSelection* s = open();
  ASSERT_TRUE(s);
  MyInfoWindow* owned = card(s, 0, 101);
  MyInfoWindow* none = card(s, 0, 104);
  MyInfoWindow* locked = card(s, 0, 102);
  ASSERT_TRUE(owned && none && locked);
  EXPECT_EQ(owned->amountLabel()->string(), "\u00d720");
  EXPECT_EQ(owned->amountLabel()->color(), (eng::Color3B{0, 0, 0}));
  EXPECT_EQ(none->amountLabel()->string(), "\u00d70");
  EXPECT_EQ(none->amountLabel()->color(), (eng::Color3B{255, 0, 0}));
  // A food with no stock is still an open one: it keeps its stars and shows a red zero, while a
  // locked card has no amount label.
  EXPECT_TRUE(none->stars());
  EXPECT_TRUE(locked->locked());
  EXPECT_FALSE(locked->amountLabel());
  EXPECT_EQ(locked->color(), MyInfoWindow::kLockedTint);
}

TEST_F(FoodSelectionTest, HeartsMarkTheRewardGuestsFavouritesAndTheEventsUnlockedFoods) {
  const fnd::Value& stage = StageSelection::stages().at(0);
  // The lambda runs on the spot and yields the guest whose id is the first stage's
  // reward_character, or an empty Value if no row matches.
  const fnd::Value chara = [&] {
    for (const fnd::Value& row : plist->getPlistArray("CharaMirel"))
      if (row.get("id").intValue() == stage.get("reward_character").intValue()) return row;
    return fnd::Value();
  }();
  std::vector<int> favourites;
  for (const char* k : {"favorite_food1", "favorite_food2", "favorite_food3"}) favourites.push_back(chara.get(k).intValue());
  // Comparing whole vectors checks the order too: the hearts must follow the three favourite
  // columns.
  EXPECT_EQ(MyScollableMySpriteArray::heartsFor(0), favourites);

  // Event: its foods by hundreds, the event guest's favourites where a group has none, locked ones out.
  useEvent();
  fnd::Dict record = *st()->limitedEventInfo().front().dict();
  // The three foods cover three cases: 203 / 100 = 2 gives the 200s their heart, 999 / 100 = 9
  // belongs to none of the rows' hundreds, and 102 claims the 100s but is locked below.
  record.set(fnd::Value("special_favorite_food"), fnd::Value(203));
  record.set(fnd::Value("favorite_food2"), fnd::Value(999));
  record.set(fnd::Value("favorite_food3"), fnd::Value(102));
  record.set(fnd::Value("chara_id"), fnd::Value(501));
  st()->setLimitedEventInfo(fnd::Array{fnd::Value(record)});
  st()->marketUnlock().set(fnd::Value(102), fnd::Value(false));
  std::vector<int> fav501;
  for (const fnd::Value& row : plist->getPlistArray("CharaMirel"))
    if (row.get("id").intValue() == 501)
      for (const char* k : {"favorite_food1", "favorite_food2", "favorite_food3"}) fav501.push_back(row.get(k).intValue());
  std::vector<int> expected;
  // Group 100: the event's 102 is locked, so no heart (a favourite may not fill a taken slot).
  expected.push_back(203);
  // The event names no food of the 300s, so guest 501's first favourite with id / 100 == 3 fills
  // that group. The break keeps it to one heart.
  for (int id : fav501)
    if (id / 100 == 3) {
      expected.push_back(id);
      break;
    }
  EXPECT_EQ(MyScollableMySpriteArray::heartsFor(1), expected);
}

TEST_F(FoodSelectionTest, TheRowStopsExactlyAtEitherEndAndAShortRowNeverMoves) {
  FoodAmmoSelection* s = open();
  // Every row of the packaged foods fits the phone: none moves, and no arrow shows.
  for (int c = 0; c < FoodAmmoSelection::kCategories; ++c) {
    MyScollableMySpriteArray& row = s->row(c);
    const eng::Vec2 before = row.scrollableLayer()->position();
    row.setNewPostionInScreen({-50, 0});
    EXPECT_EQ(row.scrollableLayer()->position(), before) << c;
  }
  EXPECT_FALSE(s->arrowLeft()->isVisible());
  EXPECT_FALSE(s->arrowRight()->isVisible());
  // A row of every card is wider than the window: each step stops exactly at its limit.
  MyScollableMySpriteArray wide;
  wide.initParameter(-2, MyScollableMySpriteArray::kFoodRow);
  for (int c = 0; c < FoodAmmoSelection::kCategories; ++c)
    for (const auto& card : s->row(c).cards()) wide.addObject(card);
  // Lays out the added cards; the row's width is read only after this.
  wide.updateItemPosition();
  const float W = s->contentSize().width, R = wide.myRectSize().width;
  // The steps need W - R to be negative. The step of 30 back from the far end also needs the row
  // to be at least 30 wider than the window.
  ASSERT_GT(R, W);
  struct Step {
    float dx;
    float expectX;
  };
  // Steps add up on the same row, with x held between W - R and 0. With W 480 and R 600, x would
  // run 0, -20, -120, -120, -90, 0.
  const Step steps[] = {{10, 0}, {-20, -20}, {-10000, W - R}, {-5, W - R}, {30, W - R + 30}, {10000, 0}};
  for (const Step& step : steps) {
    wide.setNewPostionInScreen({step.dx, 0});
    EXPECT_FLOAT_EQ(wide.scrollableLayer()->position().x, step.expectX) << step.dx;
  }
}

TEST_F(FoodSelectionTest, AtMostThreePlates) {
  MyDragableMyspriteArray a;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(a.addObject(MyFood::create()));
  // The refusal has to leave the array as it was, so the count is read afterwards.
  EXPECT_FALSE(a.addObject(MyFood::create()));
  EXPECT_EQ(a.count(), 3u);
}

TEST_F(FoodSelectionTest, ThreeTapsFillThePlatesAndAReplacementMovesToTheLastPlate) {
  FoodAmmoSelection* s = open();
  EXPECT_EQ(s->currentLayer(), 0);
  EXPECT_FALSE(s->goNextMenuItem()->isEnabled());
  tap(card(s, 0, 101));
  // The tap alone moves on to row 1, without a tab being touched, and only that row's layer stays
  // visible.
  EXPECT_EQ(s->currentLayer(), 1);
  EXPECT_TRUE(s->row(1).scrollableLayer()->isVisible());
  EXPECT_FALSE(s->row(0).scrollableLayer()->isVisible());
  tap(card(s, 1, 301));
  tap(card(s, 2, 201));
  EXPECT_EQ(plates(s), (std::vector<int>{101, 301, 201}));
  EXPECT_TRUE(s->goNextMenuItem()->isEnabled());
  EXPECT_EQ(card(s, 0, 101)->color(), (eng::Color3B{180, 180, 180}));
  // Another cake from the red tab replaces the first and goes to the last plate.
  tap(s->tab(0));
  EXPECT_EQ(s->currentLayer(), 0);
  // One food per row: 101 leaves plate 0, 301 and 201 move up, and 103 joins at the end. A plate's
  // index therefore does not tell which row its food came from.
  tap(card(s, 0, 103));
  EXPECT_EQ(plates(s), (std::vector<int>{301, 201, 103}));
  EXPECT_EQ(card(s, 0, 101)->color(), (eng::Color3B{255, 255, 255}));
  EXPECT_TRUE(played("knock.caf"));
  // The plates stand on their places, left to right.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(s->tableStock().foods()[i]->position(), s->tableStock().placeHolder(i));
}

// The three chosen foods stand whole on the screen, each on its whole plate.
TEST_F(FoodSelectionTest, TheChosenPlatesStandWholeAboveTheBottomEdge) {
  FoodAmmoSelection* s = open();
  chooseThree(s);
  ASSERT_EQ(s->tableStock().count(), 3u);
  const eng::Size win = eng::Director::shared().winSize();
  for (const auto& food : s->tableStock().foods()) {
    SCOPED_TRACE(food->foodId());
    ASSERT_TRUE(food->plate());
    // Both casts are needed because the elements of a braced list in a range for must share one
    // type.
    for (const eng::Node* picture : {static_cast<const eng::Node*>(food.get()), static_cast<const eng::Node*>(food->plate())}) {
      const eng::Size size = picture->contentSize();
      // The corners are taken in the picture's own coordinates and converted, so the offsets and
      // scales of its parents count towards where it really stands.
      const eng::Vec2 low = picture->convertToWorldSpace({0, 0}), high = picture->convertToWorldSpace({size.width, size.height});
      EXPECT_GE(low.y, 0) << "cut by the bottom edge";
      EXPECT_LE(high.y, win.height);
      EXPECT_GE(low.x, 0);
      EXPECT_LE(high.x, win.width);
    }
  }
}

TEST_F(FoodSelectionTest, LockedAndUnownedFoodsAreRefusedWithTheirMessages) {
  st()->marketUnlock().set(fnd::Value(102), fnd::Value(false));
  MiniGameRoster::build(user.get(), false);
  FoodAmmoSelection* s = open();
  struct Case {
    int food;
    const char* title;
    const char* text;
  };
  // 102 is locked, while 104 is open with none in stock, so each must bring up its own title and
  // text. The message is closed before the next case because input stays off while it shows.
  for (const Case& c : {Case{102, "mini_text23", "mini_text35"}, Case{104, "mini_text33", "mini_text34"}}) {
    tap(card(s, 0, c.food));
    ASSERT_TRUE(message(s)) << c.food;
    EXPECT_TRUE(showsText(message(s), c.title));
    EXPECT_TRUE(showsText(message(s), c.text));
    EXPECT_FALSE(s->isInputEnabled());
    EXPECT_EQ(s->tableStock().count(), 0u);
    closeMessage(s);
    EXPECT_TRUE(s->isInputEnabled());
  }
}

TEST_F(FoodSelectionTest, PlatesSwapWhenDroppedOnEachOtherAndComeOffWhenTappedOrLiftedHigh) {
  FoodAmmoSelection* s = open();
  chooseThree(s);
  const float H = s->contentSize().height;
  auto at = [&](size_t i) { return s->tableStock().placeHolder(i); };
  // Dropping the first plate on the third swaps just those two: 101, 301, 201 becomes 201, 301,
  // 101.
  drag(at(0), at(2));
  EXPECT_EQ(plates(s), (std::vector<int>{201, 301, 101}));
  // Dropped low on no plate: back to its place.
  drag(at(1), at(1) + eng::Vec2{0, 0.1f * H - at(1).y + 5} + eng::Vec2{40, 0});
  EXPECT_EQ(plates(s), (std::vector<int>{201, 301, 101}));
  // Lifted above a fifth of the window: off, its row's flag cleared.
  drag(at(1), {at(1).x, 0.5f * H});
  EXPECT_EQ(plates(s), (std::vector<int>{201, 101}));
  EXPECT_FALSE(s->ifThisTypeOfFoodSelected(1));
  EXPECT_FALSE(s->goNextMenuItem()->isEnabled());
  // With 301 gone the others have closed up, so the first place now holds 201 and the tap takes
  // that one off.
  tapAt(at(0));
  EXPECT_EQ(plates(s), (std::vector<int>{101}));
  EXPECT_EQ(card(s, 2, 201)->color(), (eng::Color3B{255, 255, 255}));
}

TEST_F(FoodSelectionTest, GoChargesTheReservedPriceFromTheBalanceAndHandsTheFoodsToTheRound) {
  // 2 to the power of 40 does not fit in 32 bits, so a balance narrowed on the way would show.
  const int64_t big = int64_t(1) << 40;
  st()->setGold(big);
  st()->setJewel(7);
  user->setSelectedStage(1);
  // 123 has no relation to the expected balance, which is the real gold less stagePrice(1). Go
  // must not write the reserved figure back.
  user->setTempGold(123);  // a reservation was made
  user->setTempJewel(7);
  FoodAmmoSelection* s = open(0);
  chooseThree(s);
  tap(s->goNextMenuItem());
  frames(2);
  EXPECT_EQ(st()->Gold(), big - StageSelection::stagePrice(1));
  EXPECT_EQ(st()->Jewel(), 7);
  // Both reservations are cleared on go, so the same one cannot be charged again.
  EXPECT_EQ(user->tempGold(), FoodAmmoSelection::kUnset);
  EXPECT_EQ(user->tempJewel(), FoodAmmoSelection::kUnset);
  EXPECT_EQ(user->selectedFood(), fnd::Value::array({101, 301, 201}));
  // The stock held at go is noted for each chosen food, keyed by its id as text. The regret pill
  // on the result card gives these amounts back.
  EXPECT_EQ(user->regretDrug().get(fnd::Value("301")).intValue(), 20);
  EXPECT_EQ(user->regretDrug().count(), 3u);
  EXPECT_TRUE(screen<VivavIzazid>());
}

TEST_F(FoodSelectionTest, WithoutAReservationGoChargesNothing) {
  st()->setGold(500);
  // With both values at kUnset there is no reservation, so the round opens and the 500 coins stay.
  user->setTempGold(FoodAmmoSelection::kUnset);
  user->setTempJewel(FoodAmmoSelection::kUnset);
  FoodAmmoSelection* s = open(0);
  chooseThree(s);
  tap(s->goNextMenuItem());
  frames(2);
  EXPECT_TRUE(screen<VivavIzazid>());
  EXPECT_EQ(st()->Gold(), 500);
}

TEST_F(FoodSelectionTest, EventGoLeavesTheCoinsAndBackChargesNothing) {
  useEvent();
  st()->setGold(500);
  // 480 against a balance of 500 looks like a reservation of 20. An event go drops it without
  // touching the coins.
  user->setTempGold(480);
  FoodAmmoSelection* s = open(1);
  chooseThree(s);
  tap(s->goNextMenuItem());
  frames(2);
  EXPECT_EQ(st()->Gold(), 500);
  EXPECT_EQ(user->tempGold(), FoodAmmoSelection::kUnset);
  VivavIzazid* round = screen<VivavIzazid>();
  ASSERT_TRUE(round);
  EXPECT_EQ(round->gameType(), 1);

  // The first go cleared the reservation, so it is made again to check the way back under the same
  // conditions.
  user->setTempGold(480);
  s = open(1);
  tap(s->goBackMenuItem());
  frames(2);
  EXPECT_TRUE(screen<StageSelection>());
  EXPECT_EQ(st()->Gold(), 500);
}

TEST_F(FoodSelectionTest, PaperTossGoWaitsForItsRound) {
  FoodAmmoSelection* s = open(4);
  chooseThree(s);
  tap(s->goNextMenuItem());
  EXPECT_EQ(screen<FoodAmmoSelection>(), s) << "no paper toss installed: the screen stays";
  int made = 0;
  // The lambda holds made by reference, so the link must not be called once this test has
  // returned.
  MiniGameLinks::paperTossScene = [&made] {
    ++made;
    return eng::Scene::create();
  };
  // The refused tap left the screen and its three plates in place, so the same button works once
  // the link is set.
  tap(s->goNextMenuItem());
  frames(2);
  EXPECT_EQ(made, 1);
  EXPECT_FALSE(screen<FoodAmmoSelection>());
}

}  // namespace
