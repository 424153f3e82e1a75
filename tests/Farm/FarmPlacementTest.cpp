// Placing a bought item on the farm: prices with and without a market sale, coins and jewels,
// warehouse stock placed for free, refusals that change nothing, the purchase-limit count, the one
// purchase log line, the modes that stay on for the next piece, and flipping.
#include "FarmPlacementFixture.h"

#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUImessageWindowLayer.h"

namespace {

// Runs purchases, refusals, flips and moves through the accept, flip and cancel handlers and
// checks money, map, log and mode together. select sets the item, the action mode and the cursor
// tile; the accept then places and charges, or refuses and leaves the balance alone. Popup result
// 1 marks a placement made and 2 an occupied spot. Later tests go through the tool bar's own
// accept, which also looks after the sale price and the notification callback.
TEST_F(FarmPlacementTest, PurchasePricesByCurrencyAndSale) {
  struct Case {
    const char* name;
    int id;
    bool sale;
    float rate;
    int stock;  // pieces in the warehouse
    int64_t coinsCharged, jewelsCharged;
  } cases[] = {
      {"coins at full price", kDeco, false, 1.0f, 0, 100, 0},
      {"coins at a 30 % sale", kDeco, true, 0.7f, 0, 70, 0},
      {"jewels at full price", kJewelDeco, false, 1.0f, 0, 0, 3},
      {"jewels at a 30 % sale, truncated", kJewelDeco, true, 0.7f, 0, 0, 2},
      {"from the warehouse: free", kDeco, true, 0.7f, 1, 0, 0},
  };
  int x = 32;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLogs();
    // Gives columns 35, 38, 41, 44 and 47, so each row finds its own free spot.
    const eng::Vec2 tile{float(x += 3), 40};
    // Written for every row, zeros included, because the item repeats and leftover stock would
    // make the next purchase free.
    data().warehouse().set(std::to_string(c.id), c.stock);
    const int decosBefore = data().total_deco();
    const int64_t gold = data().Gold(), jewel = data().Jewel();
    select(c.id, ActionMode::PlaceDecoration, tile);
    popup().setSaleFlag(c.sale);
    popup().setSaleRate(c.rate);
    farm->btnAcceptCallback(nullptr);

    EXPECT_EQ(cell(tile), toInt(TileState::Decoration));
    EXPECT_EQ(popup().resultFlag(), 1u);
    EXPECT_EQ(user->actionMode(), 0);
    // The sale row needs exactly 70. The float 0.7f lies slightly below 0.7, so a product kept in
    // double and cut to an integer would give 69; take care when changing the types in this sum.
    EXPECT_EQ(data().Gold(), gold - c.coinsCharged);
    // 3 jewels at 0.7 make 2.1, cut to 2.
    EXPECT_EQ(data().Jewel(), jewel - c.jewelsCharged);
    auto purchases = events("purchase_market");
    if (c.stock > 0) {
      // Stock is no purchase: no log, no count, the piece leaves the warehouse.
      EXPECT_TRUE(purchases.empty());
      EXPECT_EQ(data().total_deco(), decosBefore);
      EXPECT_EQ(data().warehouse().get(std::to_string(c.id)).intValue(), 0);
      EXPECT_EQ(events("f_warehouse").size(), 1u);
    } else {
      ASSERT_EQ(purchases.size(), 1u);
      EXPECT_EQ(purchases[0].at("master_id"), std::to_string(c.id));
      // The log carries the amounts charged after the sale, with 0 for the currency not used.
      EXPECT_EQ(purchases[0].at("coin"), std::to_string(c.coinsCharged));
      EXPECT_EQ(purchases[0].at("jewel"), std::to_string(c.jewelsCharged));
      EXPECT_EQ(purchases[0].at("cash"), "0");
      EXPECT_EQ(data().total_deco(), decosBefore + 1);
    }
  }
}

// The sale price is what is tested against the balance: 3 jewels at 0.99 make 2.97, cut to 2,
// still one more than the 1 held. Each currency has its own log event and its own dialog.
TEST_F(FarmPlacementTest, NotEnoughMoneyIsRefusedAndNothingChanges) {
  struct Case {
    const char* name;
    int id;
    int64_t gold, jewel;
    const char* log;
    const char* dialog;
  } cases[] = {
      {"coins", kLimited, 48, 10, "s_popupw4_need_coin", "VLUImessageWindowLayer"},
      {"jewels", kJewelDeco, 1000, 1, "s_popupw5_need_jewel", "VLUIConfirmLayer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearLogs();
    farm->removeChildByTag(17);
    // The handlers do nothing while input is off, so the state left by the previous refusal has to
    // be undone or this case would not run at all.
    farm->setIsInputEnabled(true);
    data().setGold(c.gold);
    data().setJewel(c.jewel);
    const eng::Vec2 tile{40, 40};
    select(c.id, ActionMode::PlaceDecoration, tile);
    popup().setSaleFlag(true);
    popup().setSaleRate(0.99f);
    const int decosBefore = data().total_deco();
    farm->btnAcceptCallback(nullptr);

    EXPECT_EQ(cell(tile), 0);
    EXPECT_EQ(mapU->tileDataByTilePosition(tile), nullptr);
    EXPECT_EQ(data().Gold(), c.gold);
    EXPECT_EQ(data().Jewel(), c.jewel);
    EXPECT_EQ(data().total_deco(), decosBefore);
    // Not even a zero entry may appear, since a refused try must not touch the purchase limit.
    EXPECT_FALSE(data().purchaseNumber().contains(c.id));
    EXPECT_TRUE(events("purchase_market").empty());
    EXPECT_EQ(events(c.log).size(), 1u);
    EXPECT_EQ(dialogKind(), c.dialog);
    EXPECT_TRUE(played("knock.caf"));
    // The placement goes on, and the sale price is kept for the next try.
    EXPECT_EQ(user->actionMode(), toInt(ActionMode::PlaceDecoration));
    EXPECT_NE(popup().resultFlag(), 1u);
    EXPECT_TRUE(popup().saleFlag());
    EXPECT_FLOAT_EQ(popup().saleRate(), 0.99f);
  }
}

// Walks the chain of two dialogs that a jewel shortage opens. The farm's input goes off with the
// first and has to be back on after the second, or the farm would stay frozen.
TEST_F(FarmPlacementTest, ShortOfJewelsOffersTheShopAndKeepsTheFarmUsable) {
  data().setJewel(0);
  select(kJewelDeco, ActionMode::PlaceDecoration, {40, 40});
  farm->btnAcceptCallback(nullptr);
  auto* dialog = dynamic_cast<VLUIConfirmLayer*>(farm->getChildByTag(17));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->zOrder(), 1999);
  EXPECT_TRUE(dialog->isYesNoLabel());
  EXPECT_TRUE(dialog->swapOkCancelPosition());
  EXPECT_FALSE(farm->isInputEnabled());
  // No store that takes payments: the OK leads to the message saying so, whose OK gives the farm
  // its touches back.
  dialog->pushOk();
  testsupport::stepFrames(30);
  // Looked up again after the frames have run: tag 17 now holds a different dialog, and the
  // earlier pointer must not be used any more.
  auto* box = dynamic_cast<VLUImessageWindowLayer*>(farm->getChildByTag(17));
  ASSERT_NE(box, nullptr);
  box->messageCancelCallback(nullptr);
  testsupport::stepFrames(30);
  EXPECT_TRUE(farm->isInputEnabled());
  EXPECT_EQ(events("f_jewel_p").size(), 1u);
}

// The limit count rises with a placement that was paid for and stays put on a refusal.
TEST_F(FarmPlacementTest, PurchaseLimitCountsPlacementsMadeOnly) {
  data().setGold(60);
  select(kLimited, ActionMode::PlaceDecoration, {35, 35});
  farm->btnAcceptCallback(nullptr);
  EXPECT_EQ(data().purchaseNumber().get(kLimited).intValue(), 1);
  // 10 coins left: refused, the count stays.
  data().setGold(10);
  farm->removeChildByTag(17);
  select(kLimited, ActionMode::PlaceDecoration, {39, 35});
  farm->btnAcceptCallback(nullptr);
  EXPECT_EQ(data().purchaseNumber().get(kLimited).intValue(), 1);
  EXPECT_EQ(cell({39, 35}), 0);
  // A crop whose payment is refused reserves no plot and uses no slot either.
  data().setGold(0);
  farm->removeChildByTag(17);
  select(kLimitedCrop, ActionMode::Plant, {40, 40});
  farm->btnAcceptCallback(nullptr);
  EXPECT_FALSE(data().purchaseNumber().contains(kLimitedCrop));
  EXPECT_EQ(cell({40, 40}), 0);
  // Paid: the plot is reserved for the rabbit and the slot is used.
  data().setGold(100);
  clearLogs();
  farm->removeChildByTag(17);
  farm->setIsInputEnabled(true);
  select(kLimitedCrop, ActionMode::Plant, {40, 40});
  farm->btnAcceptCallback(nullptr);
  // The paid crop does not stand there yet: the cell is only reserved, but the purchase slot and
  // the log line are already due at this point.
  EXPECT_EQ(cell({40, 40}), toInt(TileState::Reserved));
  EXPECT_EQ(data().purchaseNumber().get(kLimitedCrop).intValue(), 1);
  EXPECT_EQ(events("purchase_market").size(), 1u);
}

// The log is not cleared between the two purchases, so the total goes from 1 to 2. A duplicate
// line for either currency would show up in the sum.
TEST_F(FarmPlacementTest, APurchaseIsLoggedOnce) {
  select(kDeco, ActionMode::PlaceDecoration, {35, 35});
  farm->btnAcceptCallback(nullptr);
  EXPECT_EQ(events("purchase_market").size(), 1u);
  EXPECT_EQ(events("f_done").size(), 1u);
  select(kJewelDeco, ActionMode::PlaceDecoration, {41, 35});
  farm->btnAcceptCallback(nullptr);
  EXPECT_EQ(events("purchase_market").size(), 2u);
}

// The tile state and the mode afterwards are separate results: the sort-15 piece ends as an
// ordinary Decoration cell, yet its mode stays on like the road's.
TEST_F(FarmPlacementTest, ModesAndTileStatesAfterAccept) {
  struct Case {
    int id;
    ActionMode mode;
    TileState state;
    int modeAfter;  // roads and sort-15 pieces stay on for the next piece
  } cases[] = {
      {kDeco, ActionMode::PlaceDecoration, TileState::Decoration, 0},
      {kAnimated, ActionMode::PlaceAnimatedDecoration, TileState::AnimatedDecoration, 0},
      {kRoad, ActionMode::PlaceRoad, TileState::Road, toInt(ActionMode::PlaceRoad)},
      {kSort15, ActionMode::PlaceSdType15, TileState::Decoration, toInt(ActionMode::PlaceSdType15)},
  };
  int x = 32;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const eng::Vec2 tile{float(x += 4), 36};
    select(c.id, c.mode, tile);
    farm->btnAcceptCallback(nullptr);
    EXPECT_EQ(cell(tile), toInt(c.state));
    ASSERT_NE(mapU->tileDataByTilePosition(tile), nullptr);
    // The cell holds just the state, so the item is checked through the tile record.
    EXPECT_EQ(mapU->tileDataByTilePosition(tile)->ID(), c.id);
    EXPECT_EQ(user->actionMode(), c.modeAfter);
  }
}

// select is called once; each further piece needs no more than a cursor move and an accept, and
// each is a purchase of its own, three in all.
TEST_F(FarmPlacementTest, RoadsStayInRoadModeForTheNextPiece) {
  select(kRoad, ActionMode::PlaceRoad, {35, 35});
  for (int x = 35; x < 38; ++x) {
    moveCursor({float(x), 35});
    farm->btnAcceptCallback(nullptr);
    EXPECT_EQ(user->actionMode(), toInt(ActionMode::PlaceRoad));
  }
  // Checked after the loop, so a later piece that disturbed an earlier one would be noticed.
  for (int x = 35; x < 38; ++x) EXPECT_EQ(cell({float(x), 35}), toInt(TileState::Road)) << x;
  EXPECT_EQ(events("purchase_market").size(), 3u);
  // The tool bar was never sent away in between.
  EXPECT_NE(popup().position(), (eng::Vec2{1600, 1600}));
}

// The second purchase fails on space, not on money. It ends the mode and parks the tool bar at
// 1600, 1600, unlike a shortage of money, which leaves the placement open.
TEST_F(FarmPlacementTest, OccupiedAreaIsRefusedAndEndsThePurchase) {
  select(kDeco, ActionMode::PlaceDecoration, {35, 35});
  farm->btnAcceptCallback(nullptr);
  clearLogs();
  select(kDeco, ActionMode::PlaceDecoration, {36, 36});  // overlaps the first
  farm->btnAcceptCallback(nullptr);
  EXPECT_EQ(popup().resultFlag(), 2u);
  EXPECT_FALSE(waku().placable());
  EXPECT_EQ(events("f_popupw1_unplaceable").size(), 1u);
  EXPECT_TRUE(events("purchase_market").empty());
  EXPECT_EQ(dialogKind(), "VLUImessageWindowLayer");
  EXPECT_EQ(user->actionMode(), 0);
  EXPECT_EQ(popup().position(), (eng::Vec2{1600, 1600}));
}

// Before the accept the flip lives in the cursor alone; the accept has to carry it over into the
// tile record.
TEST_F(FarmPlacementTest, FlipInPlacementModeMirrorsThePlacedPiece) {
  select(kDeco, ActionMode::PlaceDecoration, {35, 35});
  farm->btnFlipCallback(nullptr);
  EXPECT_TRUE(waku().flipOn());
  EXPECT_TRUE(played("toss.caf"));
  EXPECT_EQ(events("f_lotate").size(), 1u);
  farm->btnAcceptCallback(nullptr);
  ASSERT_NE(mapU->tileDataByTilePosition({35, 35}), nullptr);
  EXPECT_TRUE(mapU->tileDataByTilePosition({35, 35})->flip());
}

// A move is finished by the same accept as a purchase. The old cell must be empty and the new one
// filled, with the flip made while the object was in the hand.
TEST_F(FarmPlacementTest, MovedObjectGoesDownFlippedAtTheCursor) {
  mapU->tileMake(mapU->positionAt({35, 35}), toInt(TileState::Decoration), kDeco, false);
  pickUp({35, 35});
  // The accept of a move relies on the cursor's OK flag, so the test sets it by hand.
  waku().setOK(true);
  farm->btnFlipCallback(nullptr);
  moveCursor({44, 38});
  farm->btnAcceptCallback(nullptr);
  EXPECT_EQ(cell({35, 35}), 0);
  EXPECT_EQ(cell({44, 38}), toInt(TileState::Decoration));
  TileData* moved = mapU->tileDataByTilePosition({44, 38});
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(moved->flip());
  EXPECT_EQ(user->actionMode(), 0);
  EXPECT_EQ(farm->moving(), nullptr);
  EXPECT_FALSE(farm->moving_flag());
  EXPECT_TRUE(played("set_down.caf"));
}

// The object starts flipped and is flipped again in the hand, so a cancel that kept the carried
// state would put it back unflipped. Both the new direction and the new position must be dropped.
TEST_F(FarmPlacementTest, CancelPutsAMovedObjectBackAsItWas) {
  mapU->tileMake(mapU->positionAt({35, 35}), toInt(TileState::Decoration), kDeco, true);
  pickUp({35, 35});
  farm->btnFlipCallback(nullptr);
  moveCursor({44, 38});
  farm->superCancelCallback(nullptr);
  TileData* back = mapU->tileDataByTilePosition({35, 35});
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->flip());
  EXPECT_EQ(cell({35, 35}), toInt(TileState::Decoration));
  EXPECT_EQ(cell({44, 38}), 0);
  EXPECT_EQ(user->actionMode(), 0);
  EXPECT_TRUE(farm->enableMoveTool());
  EXPECT_EQ(events("f_deco_select_close").size(), 1u);
}

// The target is the same free tile that takes the object in the move test above, so the refusal
// comes from the cursor's flag and not from the map.
TEST_F(FarmPlacementTest, MoveOntoAnUnplaceableCursorIsRefused) {
  mapU->tileMake(mapU->positionAt({35, 35}), toInt(TileState::Decoration), kDeco, false);
  pickUp({35, 35});
  waku().setOK(false);
  moveCursor({44, 38});
  farm->btnAcceptCallback(nullptr);
  EXPECT_EQ(cell({44, 38}), 0);
  EXPECT_EQ(user->actionMode(), toInt(ActionMode::Move));
  // Ending the mode here would lose the object, which is no longer on the map; it has to stay in
  // the hand until it is put down or cancelled.
  EXPECT_NE(farm->moving(), nullptr);
  EXPECT_EQ(events("f_popupw1_unplaceable").size(), 1u);
  EXPECT_TRUE(played("knock.caf"));
}

TEST_F(FarmPlacementTest, HandlersWaitWhileInputIsOff) {
  select(kDeco, ActionMode::PlaceDecoration, {35, 35});
  farm->setIsInputEnabled(false);
  farm->btnAcceptCallback(nullptr);
  farm->btnFlipCallback(nullptr);
  farm->btnCancelCallback(nullptr);
  EXPECT_EQ(cell({35, 35}), 0);
  EXPECT_FALSE(waku().flipOn());
  EXPECT_EQ(user->actionMode(), toInt(ActionMode::PlaceDecoration));
  // An empty log shows that the three handlers return before they record anything.
  EXPECT_TRUE(events().empty());
}

TEST_F(FarmPlacementTest, DefaultModeHidesTheCursorAndSendsTheToolBarAway) {
  select(kDeco, ActionMode::PlaceDecoration, {35, 35}, 4);
  // Moves the tool bar to a known spot first, so that finding it at 1600, 1600 afterwards proves
  // the cancel sent it there.
  popup().setPosition({100, 100});
  farm->btnCancelCallback(nullptr);
  EXPECT_EQ(user->actionMode(), 0);
  EXPECT_EQ(popup().currentPopupMode(), 1);
  EXPECT_EQ(popup().position(), (eng::Vec2{1600, 1600}));
  EXPECT_EQ(events("f_cancel").size(), 1u);
  EXPECT_EQ(cell({35, 35}), 0);
}

}  // namespace

namespace {

// Goes through the tool bar's accept. The sale must survive a refusal and be reset to no flag and
// rate 1 after a success: 100 coins at 0.7 cost 70, so 60 fail and 80 leave 10.
TEST_F(FarmPlacementTest, ToolBarKeepsTheSalePriceUntilAPlacementIsMade) {
  data().setGold(60);
  select(kDeco, ActionMode::PlaceDecoration, {35, 35});
  popup().setSaleFlag(true);
  popup().setSaleRate(0.7f);
  // 60 coins do not pay 70: refused, the sale stays for the next try.
  popup().btnAcceptCallback(nullptr);
  EXPECT_TRUE(popup().saleFlag());
  EXPECT_FLOAT_EQ(popup().saleRate(), 0.7f);
  EXPECT_EQ(cell({35, 35}), 0);
  farm->removeChildByTag(17);
  farm->setIsInputEnabled(true);
  data().setGold(80);
  popup().btnAcceptCallback(nullptr);
  EXPECT_EQ(cell({35, 35}), toInt(TileState::Decoration));
  auto purchases = events("purchase_market");
  ASSERT_EQ(purchases.size(), 1u);
  EXPECT_EQ(purchases[0].at("coin"), "70");
  EXPECT_EQ(data().Gold(), 10);
  // Charged once: the sale is over.
  EXPECT_FALSE(popup().saleFlag());
  EXPECT_FLOAT_EQ(popup().saleRate(), 1.0f);
}

// The callback is tied to a successful placement: the refused try leaves the flag at 1, the
// accepted one calls it once and clears the flag to 0.
TEST_F(FarmPlacementTest, ToolBarNotifiesAPlacedPresentOnce) {
  int calls = 0;
  ASSERT_TRUE(farm->changePresentMode(kJewelDeco));
  popup().setPopupMode(2);
  // Set after changePresentMode, which puts its own value into the selector flag.
  popup().setSelectorFlag(1);
  popup().setCallback([&] { ++calls; });
  mapU->tileMake(mapU->positionAt({40, 40}), toInt(TileState::Decoration), kDeco, false);
  moveCursor({40, 40});  // occupied: refused, the notification stays armed
  popup().btnAcceptCallback(nullptr);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(popup().selectorFlag(), 1u);
  farm->removeChildByTag(17);
  farm->setIsInputEnabled(true);
  // No new changePresentMode is needed, because a refused present stays in placement.
  moveCursor({44, 44});
  popup().btnAcceptCallback(nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(cell({44, 44}), toInt(TileState::Decoration));
  EXPECT_EQ(popup().selectorFlag(), 0u);
}

}  // namespace
