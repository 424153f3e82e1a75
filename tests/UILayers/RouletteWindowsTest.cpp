// The roulette hub and boards over a real farm: the farm's roulette button and its highlight, the
// hub's cards and dialogs, its banner turning every nine seconds, the boards' prizes and prices, a
// purchase made and saved before the spin, the hit popups and the completion shown once.
#include "RouletteFixture.h"

#include "Farm/FarmCampaigns.h"
#include "UILayers/VLUIjewelLayer.h"
#include "foundation/Bundle.h"

#include <functional>

namespace {

using namespace roulette;

// Plays the roulettes from the farm's button to the prize popup, with time moved on by hand
// through advance(). A test first starts the series or sale it needs, then opens the hub, taps a
// card to put a board in the hub's place, buys through a dialog, and waits out the spin before
// looking for the popup. The user data, the stub tables and the series box held by the hub's class
// outlive the single windows, so a change made there shows in the next window opened.
class RouletteWindows : public RouletteFixture {
 protected:
  // Opens the board of card `index` from the hub.
  VLUIPremiumRouletteBoardLayer* openBoard(int index) {
    VLUIRouletteLayer* h = openHub();
    EXPECT_NE(h, nullptr);
    // A fatal assertion cannot be used in a function that returns a value, so a missing hub is
    // reported and null goes back for the caller to check.
    if (!h) return nullptr;
    tapCard(h, index);
    advance(8);  // the strip scrolls in
    // The board is looked up on the farm, not on the hub, which is gone by now. If the card could
    // not be tapped this gives null.
    return board();
  }
  // Taps a buy button and OK in its dialog; the spin starts.
  void buy(VLUIPremiumRouletteBoardLayer* b, bool five) {
    if (five) b->pushBuyFiveButton();
    else b->pushBuyOneButton();
    VLUIConfirmLayer* dlg = dialogOn(b);
    // This ends only the helper, not the test that called it, so the test's later checks still
    // run.
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(titleOf(dlg), fnd::localized(five ? "n101title" : "n100title"));
    dlg->pushOk();
    stepFrames(1);
  }
  eng::Node* popup(VLUIPremiumRouletteBoardLayer* b) { return b->getChildByTag(VLUIPremiumRouletteBoardLayer::kPopupTag); }
};

TEST_F(RouletteWindows, TheRouletteButtonOpensTheHubAndBlinksWhileANewSeriesIsUnseen) {
  startSeries();
  // The series has just been put into the tables, so the farm's windows are made again before the
  // button is examined.
  farm->windowMake();
  auto* button = dynamic_cast<eng::ImageMenuItem*>(farm->hudMenu()->getChildByTag(71));
  ASSERT_NE(button, nullptr);
  // Blinking is seen as an action running on the button's normal picture.
  EXPECT_GT(button->normalImage()->numberOfRunningActions(), 0u);
  VLUIRouletteLayer* h = openHub();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->mainFarmScene(), farm.get());
  EXPECT_FALSE(farm->isInputEnabled());
  EXPECT_TRUE(data().roulette_button_tap());
  h->quitLayer();
  stepFrames(2);
  EXPECT_EQ(hub(), nullptr);
  EXPECT_TRUE(farm->isInputEnabled());
  // The button is fetched again because the earlier pointer may belong to a menu that has since
  // been replaced.
  auto* rebuilt = dynamic_cast<eng::ImageMenuItem*>(farm->hudMenu()->getChildByTag(71));
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->normalImage()->numberOfRunningActions(), 0u) << "seen: no more blinking";
}

TEST_F(RouletteWindows, TheFarmsCampaignReminderOpensTheHubInTheSeriesFirstHalf) {
  // The fixture sets this count to 1 to keep the reminder quiet; 0 lets it come. The series began
  // an hour ago and lasts 48 hours, so it is well inside its first 24.
  data().setDecoNotificationCount(0);
  startSeries();
  finishOpening();
  advance(0.5);
  EXPECT_NE(hub(), nullptr);
  EXPECT_EQ(data().decoNotificationCount(), 1);
}

TEST_F(RouletteWindows, WithNoSeriesAndNoSaleTheCardsSayNoneAndTheirTapsExplain) {
  VLUIRouletteLayer* h = openHub();
  ASSERT_NE(h, nullptr);
  // The index is 0 for the series, 1 for the sale and -1 when neither runs.
  EXPECT_EQ(h->currentInfoIndex(), -1);
  // The banner says that nothing runs, from the start, rather than stand empty.
  EXPECT_EQ(h->seriesTitleLabel()->string(), fnd::localized("roulette_text6"));
  // Three seconds let the banner update itself, which must not wipe the text.
  advance(3);
  EXPECT_EQ(h->seriesTitleLabel()->string(), fnd::localized("roulette_text6"));
  EXPECT_EQ(h->remainingTimeLabel()->string(), "");
  // Card 1 is left out because the premium board opens without any series or sale.
  struct Case {
    int card;
    const char* title;
  } cases[] = {{0, "n98title"}, {2, "n97title"}};
  for (const Case& c : cases) {
    tapCard(h, c.card);
    VLUIConfirmLayer* dlg = dialogOn(h);
    ASSERT_NE(dlg, nullptr) << c.card;
    EXPECT_EQ(titleOf(dlg), fnd::localized(c.title));
    // Each dialog is closed before the next card, so that the next search cannot find the old one.
    dlg->pushOk();
    stepFrames(2);
    EXPECT_EQ(hub(), h) << "the hub stays open";
  }
}

TEST_F(RouletteWindows, TheBannerShowsTheSeriesTurnsToTheSaleAfterNineSecondsAndBack) {
  startSeries();
  startSale();
  VLUIRouletteLayer* h = openHub();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->currentInfoIndex(), 0);
  EXPECT_TRUE(h->validFlag(1));
  advance(1.5);
  EXPECT_NE(h->seriesTitleLabel()->string().find("The Queen's Garden"), std::string::npos);
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the changing time open.
  EXPECT_EQ(h->remainingTimeLabel()->string().rfind(fnd::localized("roulette_text8"), 0), 0u);
  advance(7);  // 8.5 s
  EXPECT_EQ(h->currentInfoIndex(), 0);
  advance(1);  // 9.5 s: the ninth tick turned it
  EXPECT_EQ(h->currentInfoIndex(), 1);
  // The new text and the banner's resting place are checked half a second after the turn, when its
  // movement is over.
  advance(0.5);
  EXPECT_EQ(h->seriesTitleLabel()->string(), fnd::localized("roulette_text2"));
  EXPECT_EQ(h->remainingTimeLabel()->string().rfind(fnd::localized("sa_text2"), 0), 0u);
  EXPECT_NEAR(h->infoBanner()->position().x, VLUtil::winSize().width / 2, 0.5) << "back in place";
  // 9.5 + 0.5 + 8.5 makes 18.5 s, just past the second turn at 18 s.
  advance(8.5);  // 18.5 s
  EXPECT_EQ(h->currentInfoIndex(), 0);
}

TEST_F(RouletteWindows, WithOnlyASaleTheBannerNeverTurnsAndEndsWithTheSale) {
  startSale(2);  // one hour left
  VLUIRouletteLayer* h = openHub();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->currentInfoIndex(), 1);
  // Thirty seconds pass the marks at 9, 18 and 27 s, yet with no series there is nothing to turn
  // to.
  advance(30);
  EXPECT_EQ(h->currentInfoIndex(), 1);
  // The sale runs out while the hub is open: the banner says that nothing runs.
  advance(60 * 60);
  // 30 s and then 3600 s have passed, which is about 30 s beyond the hour the sale had left.
  EXPECT_EQ(h->currentInfoIndex(), -1);
  EXPECT_EQ(h->seriesTitleLabel()->string(), fnd::localized("roulette_text6"));
  EXPECT_EQ(h->remainingTimeLabel()->string(), "");
}

TEST_F(RouletteWindows, TheSeriesCardShowsItsProgress) {
  startSeries();
  VLUIRouletteLayer* h = openHub();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->validFlag(0));
  bool progress = false;
  // Searches the whole tree under the card, so the check does not depend on how deep the label
  // sits. The text is "0/8" because the series has eight items with a weight above zero and none
  // is held yet.
  std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
    if (auto* l = dynamic_cast<eng::TextLabel*>(n)) progress |= l->string() == "0/8";
    for (const auto& c : n->children()) walk(c.get());
  };
  walk(h->tableView()->cellAtIndex(0));
  EXPECT_TRUE(progress);
}

TEST_F(RouletteWindows, ThePremiumBoardListsItsFivePrizesAtFiftyAndTwoHundred) {
  VLUIPremiumRouletteBoardLayer* b = openBoard(1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(hub(), nullptr) << "the board takes the hub's place";
  // The comparison covers the order of the prizes as well as their ids.
  EXPECT_EQ(b->itemSeeds(), (std::vector<int>{1008, 1009, 416, 813, 424}));
  EXPECT_EQ(b->buyOneCostLabel()->string(), "50");
  EXPECT_EQ(b->buyFiveCostLabel()->string(), "200");
  EXPECT_FALSE(farm->isInputEnabled());
}

TEST_F(RouletteWindows, ASeriesBoardOffersTheFirstDrawAtTenThenThirty) {
  startSeries();
  VLUIPremiumRouletteBoardLayer* b = openBoard(0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->itemSeeds().size(), 8u);
  EXPECT_EQ(b->buyOneCostLabel()->string(), "10");
  EXPECT_EQ(b->buyOneButtonLabel()->string(), fnd::localized("roulette_text27"));
  // Five draws cost 120, less than five single ones at 30, which would be 150.
  EXPECT_EQ(b->buyFiveCostLabel()->string(), "120");
  buy(b, false);
  // The spin takes 2 s, so 2.2 s is enough for the popup to be there.
  advance(2.2);
  ASSERT_NE(popup(b), nullptr);
  b->cancelPopup();
  stepFrames(2);
  // Closing the popup also removed the board, so `b` must not be used any more; the new price is
  // read from a board opened afresh.
  VLUIPremiumRouletteBoardLayer* again = openBoard(0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->buyOneCostLabel()->string(), "30");
  EXPECT_EQ(again->buyOneButtonLabel()->string(), fnd::localized("roulette_text14"));
}

TEST_F(RouletteWindows, APurchaseIsPaidAndSavedBeforeTheSpinAndThePopupClosesTheBoard) {
  VLUIPremiumRouletteBoardLayer* b = openBoard(1);
  ASSERT_NE(b, nullptr);
  data().setJewel(200);  // exactly the price is enough
  // Earlier reports are put behind the mark, so the list below holds just what this purchase
  // sends.
  clearReports();
  buy(b, true);
  // Spinning: the jewels, the prizes and the saved record already hold the purchase.
  EXPECT_FALSE(b->isInputEnabled());
  EXPECT_EQ(data().Jewel(), 0);
  // Reads the save file back from disk, which shows that the purchase would survive the game
  // ending in the middle of the spin.
  EXPECT_EQ(saved()->Jewel(), 0);
  // Five prizes bought together make one report, not five.
  EXPECT_EQ(reports("premium_gacha"), std::vector<std::string>{"817"});
  ASSERT_EQ(b->hitItems().size(), 5u);
  int inWarehouse = 0;
  // Adds up the stock of every premium prize, so the total is 5 even when the draw gives the same
  // prize twice.
  for (int id : VLLotteryDraw::isPremiumSeeds()) inWarehouse += stock(id);
  EXPECT_EQ(inWarehouse, 5);
  EXPECT_EQ(popup(b), nullptr);
  advance(1.9);
  EXPECT_EQ(popup(b), nullptr) << "the wheel turns for 2 s";
  advance(0.3);
  ASSERT_NE(popup(b), nullptr);
  EXPECT_FALSE(b->showsCompletion());
  shoot("roulette_five_draw.png");
  b->cancelPopup();
  stepFrames(2);
  EXPECT_EQ(board(), nullptr);
  EXPECT_TRUE(farm->isInputEnabled());
}

TEST_F(RouletteWindows, AShortBalanceSendsToTheShopAndAnEmptyBoxSellsNothing) {
  startSeries();
  VLUIPremiumRouletteBoardLayer* b = openBoard(0);
  ASSERT_NE(b, nullptr);
  // One jewel short of the price of 120.
  data().setJewel(119);
  b->pushBuyFiveButton();
  EXPECT_EQ(titleOf(dialogOn(b)), fnd::localized("n81title"));
  // The first dialog has to go before the next push, or the title read below could be the old
  // one's.
  dialogOn(b)->pushCancel();
  stepFrames(2);
  // Empties the box while the board is open; the board must notice at the push. The balance is
  // then raised so that only the empty box can stop the sale.
  VLUIRouletteLayer::heldSeriesBox(1)->mutableDict()->set("box_size", 0);
  data().setJewel(1000);
  b->pushBuyOneButton();
  EXPECT_EQ(titleOf(dialogOn(b)), fnd::localized("n98title"));
  EXPECT_EQ(data().Jewel(), 1000);
}

TEST_F(RouletteWindows, TheJewelShopOpensOverTheBoardAndGivesItBackItsButtons) {
  VLUIPremiumRouletteBoardLayer* b = openBoard(1);
  ASSERT_NE(b, nullptr);
  data().priceList().set(fnd::Value("jewel_pack_1"), fnd::Value("$0.99"));
  // Below the 50 that a single draw costs, so the push leads to the shop's dialog.
  data().setJewel(10);
  b->pushBuyOneButton();
  ASSERT_EQ(titleOf(dialogOn(b)), fnd::localized("n81title"));
  dialogOn(b)->pushOk();
  stepFrames(2);
  VLUIjewelLayer* shop = nullptr;
  for (const auto& c : b->children())
    if (auto* j = dynamic_cast<VLUIjewelLayer*>(c.get())) shop = j;
  ASSERT_NE(shop, nullptr);
  // While the shop is open the board's buttons are parked far off the screen; closing the shop
  // brings them back to the origin.
  EXPECT_EQ(b->mainMenu()->position(), eng::Vec2(-1000, -1000));
  EXPECT_FALSE(b->isInputEnabled());
  shop->marketDeleteCallback();
  stepFrames(2);
  EXPECT_EQ(b->mainMenu()->position(), eng::Vec2(0, 0));
  EXPECT_TRUE(b->isInputEnabled());
  EXPECT_EQ(data().Jewel(), 10) << "nothing was charged";
}

TEST_F(RouletteWindows, TheCompletionCloudShowsOnlyWithThePurchaseThatCompletesTheSeries) {
  startSeries();
  // Opening the hub once creates the held box that is changed below.
  ASSERT_NE(openHub(), nullptr);
  fnd::Value* box = VLUIRouletteLayer::heldSeriesBox(1);
  ASSERT_NE(box, nullptr);
  // Seven of eight items held; the box can only give the last one.
  fnd::Array* items = box->mutableDict()->find("item_list")->mutableArray();
  // Writing k + 1 < size leaves out the last item and, unlike size - 1, cannot wrap round on an
  // empty list.
  for (size_t k = 0; k + 1 < items->size(); ++k) (*items)[k].mutableDict()->set("count", 1);
  box->mutableDict()->set("completed", 7);
  // Fifteen weights, all zero but the one at position 7, so each draw must give the eighth item.
  fnd::Array w(15, fnd::Value(0));
  w[7] = 1;
  box->mutableDict()->set("box_info", fnd::Value(std::move(w)));
  // The hub is closed, but the box stays held, and the boards opened below draw from it.
  hub()->quitLayer();
  stepFrames(2);
  // Round 0 draws the missing eighth item and completes the series. Round 1 draws the same item
  // again, with nothing left to complete, so the cloud must stay away.
  for (int round = 0; round < 2; ++round) {
    VLUIPremiumRouletteBoardLayer* b = openBoard(0);
    ASSERT_NE(b, nullptr);
    buy(b, false);
    advance(2.2);
    ASSERT_NE(popup(b), nullptr);
    EXPECT_EQ(b->showsCompletion(), round == 0) << "round " << round;
    if (round == 0) shoot("roulette_completed.png");
    b->cancelPopup();
    stepFrames(2);
  }
  // The count started at 7 and each of the two draws added one, so it goes on past the eight
  // items. The record is kept under the series id as text.
  EXPECT_EQ(saved()->decoInfomation().get(fnd::Value("1")).get("completed").intValue(), 9);
}

TEST_F(RouletteWindows, PicturesOfTheHubAndTheBoard) {
  startSeries();
  startSale();
  VLUIRouletteLayer* h = openHub();
  ASSERT_NE(h, nullptr);
  advance(1.2);
  shoot("roulette_hub.png");
  tapCard(h, 0);
  advance(9);
  ASSERT_NE(board(), nullptr);
  shoot("roulette_series_board.png");
  buy(board(), false);
  advance(2.2);
  shoot("roulette_single_draw.png");
}

}  // namespace

namespace {

using namespace roulette;

// The hub and a series board on the other screens: every card and the exit buttons on screen.
class RouletteScreens : public RouletteFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  // Hands the test's parameter to the fixture as the device profile to run on.
  const char* device() const override { return GetParam(); }
};

TEST_P(RouletteScreens, TheHubShowsItsThreeCardsAndTheBoardItsExit) {
  startSeries();
  startSale();
  VLUIRouletteLayer* h = openHub();
  ASSERT_NE(h, nullptr);
  advance(1.2);
  for (unsigned card = 0; card < 3; ++card) {
    eng::TableViewCell* cell = h->tableView()->cellAtIndex(card);
    ASSERT_NE(cell, nullptr) << card;
    // What is measured is the cell's first child, not the cell itself.
    EXPECT_TRUE(onScreen(cell->children().front().get())) << "card " << card;
  }
  // The joined string lives until the call returns, so the pointer stays valid. The profile in the
  // name keeps one device's picture from overwriting another's.
  shoot((std::string("roulette_hub_") + GetParam() + ".png").c_str());
  tapCard(h, 0);
  advance(9);
  ASSERT_NE(board(), nullptr);
  EXPECT_TRUE(onScreen(board()->exitButton()));
  shoot((std::string("roulette_board_") + GetParam() + ".png").c_str());
}

// Test names allow no dashes, so the name function turns them into underscores; the picture files
// keep the profile's own spelling.
INSTANTIATE_TEST_SUITE_P(Devices, RouletteScreens, ::testing::Values("phone-568", "pad", "phone-retina"), deviceTestName);

}  // namespace
