// The tool bar's buttons on a wired farm scene: what sell does in each mode, the sale price kept
// over a refused purchase and used once, a present's notification, and cancel's sound.
#include <gtest/gtest.h>

#include "FarmPlacementFixture.h"
#include "UILayers/VLUImessageWindowLayer.h"

namespace {

using ToolBarOnFarm = FarmPlacementTest;

TEST_F(ToolBarOnFarm, SellByToolBarAndActionMode) {
  enum Outcome { SellQuestion, PlacementDropped, Nothing };
  struct Case {
    int toolBarMode;
    ActionMode mode;
    Outcome outcome;
  } cases[] = {
      {2, ActionMode::PlaceDecoration, SellQuestion},     // a present: sell it
      {3, ActionMode::PlaceDecoration, SellQuestion},     // a roulette prize: sell it
      {1, ActionMode::PlaceDecoration, PlacementDropped},
      {1, ActionMode::PlaceAnimatedDecoration, PlacementDropped},
      {1, ActionMode::PlaceRoad, PlacementDropped},
      {1, ActionMode::Plant, PlacementDropped},
      {1, ActionMode::PlantBigMushroom, PlacementDropped},
      {1, ActionMode::PlaceSdType15, PlacementDropped},
      {0, ActionMode::Move, SellQuestion},                // a picked-up object: ask before selling
      {6, ActionMode::Move, SellQuestion},
      {1, ActionMode::PlaceCharacter, Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tool bar " << c.toolBarMode << ", action mode " << toInt(c.mode));
    clearLogs();
    farm->removeChildByTag(17);
    farm->setIsInputEnabled(true);
    select(kDeco, c.mode, {40, 36}, c.toolBarMode);
    popup().setRabbitHouseFlag(true);
    popup().btnSellCallback(nullptr);

    EXPECT_EQ(events("f_cancel").size(), 1u);
    EXPECT_FALSE(popup().rabbitHouseFlag());
    auto* box = dynamic_cast<VLUImessageWindowLayer*>(farm->getChildByTag(17));
    EXPECT_EQ(box != nullptr, c.outcome == SellQuestion);
    if (box) EXPECT_EQ(box->callbackid(), VLUImessageWindowLayer::kSellConfirmation);
    EXPECT_EQ(user->actionMode(), c.outcome == PlacementDropped ? 0 : toInt(c.mode));
  }
}

TEST_F(ToolBarOnFarm, SalePriceSurvivesARefusedPurchaseAndIsUsedOnce) {
  // 100 coins at a 30 % sale cost 70; with 60 coins the purchase is refused and the sale stays.
  data().setGold(60);
  select(kDeco, ActionMode::PlaceDecoration, {36, 40});
  clearLogs();
  popup().setSaleFlag(true);
  popup().setSaleRate(0.7f);
  popup().btnAcceptCallback(nullptr);
  EXPECT_EQ(popup().resultFlag(), 2u);
  EXPECT_TRUE(events("purchase_market").empty());
  EXPECT_EQ(cell({36, 40}), 0);
  EXPECT_TRUE(popup().saleFlag());
  EXPECT_FLOAT_EQ(popup().saleRate(), 0.7f);

  // With enough coins the same placement is bought at the sale price, and the sale is used up.
  data().setGold(1000);
  farm->setIsInputEnabled(true);
  farm->removeChildByTag(17);
  popup().btnAcceptCallback(nullptr);
  EXPECT_EQ(popup().resultFlag(), 1u);
  auto purchases = events("purchase_market");
  ASSERT_FALSE(purchases.empty());
  EXPECT_EQ(purchases.back().at("coin"), "70");
  EXPECT_EQ(cell({36, 40}), toInt(TileState::Decoration));
  EXPECT_FALSE(popup().saleFlag());
  EXPECT_FLOAT_EQ(popup().saleRate(), 1.0f);
}

TEST_F(ToolBarOnFarm, PresentNotificationWaitsForAPlacementThatFits) {
  mapU->tileMake(mapU->positionAt({40, 40}), toInt(TileState::Decoration), kOddPrice, false);
  int calls = 0;
  select(kJewelDeco, ActionMode::PlaceDecoration, {40, 40}, 2);
  popup().setSelectorFlag(5);
  popup().setCallback([&] { ++calls; });

  // Occupied: refused, the present stays in placement and the pair stays armed.
  popup().btnAcceptCallback(nullptr);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(popup().resultFlag(), 2u);
  EXPECT_EQ(popup().selectorFlag(), 5u);
  EXPECT_EQ(user->actionMode(), toInt(ActionMode::PlaceDecoration));

  // A free cell: placed without payment, the notification runs once.
  farm->removeChildByTag(17);
  farm->setIsInputEnabled(true);
  moveCursor({44, 36});
  const int64_t jewels = data().Jewel();
  popup().btnAcceptCallback(nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(popup().selectorFlag(), 0u);
  EXPECT_EQ(cell({44, 36}), toInt(TileState::Decoration));
  EXPECT_EQ(data().Jewel(), jewels);
}

TEST_F(ToolBarOnFarm, CancelSoundsAndLeavesThePlacement) {
  select(kDeco, ActionMode::PlaceDecoration, {40, 36});
  popup().setRabbitHouseFlag(true);
  popup().btnCancelCallback(nullptr);
  EXPECT_TRUE(played("button_tap2.caf"));
  EXPECT_EQ(user->actionMode(), 0);
  EXPECT_FALSE(popup().rabbitHouseFlag());
}

}  // namespace
