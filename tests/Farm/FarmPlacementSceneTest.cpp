// Placement on a real farm scene built from the game's own tables and pictures: a market purchase
// accepted by a finger on the tool bar's accept button, and a present whose cursor starts on the
// tile at the centre of the screen.
#include "TestGameContext.h"
#include "support/FarmSceneFixture.h"

#include "Farm/PopupSelector.h"
#include "Farm/SelectorAnimations.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLWindowUtility.h"
#include "Util/VLUtil.h"
#include "engine/Director.h"
#include "engine/EngineView.h"
#include "engine/Menu.h"
#include "engine/TileMap.h"
#include "engine/Touch.h"
#include "services/Analytics.h"
#include "tessaly/NetworkClass.h"

namespace {

class FarmPlacementScene : public FarmSceneFixture {
 protected:
  void prepare(UserData& d) override {
    d.setGold(5000);
    d.setJewel(50);
    network = fnd::makeRef<NetworkClass>(NetworkClass::Config{}, nullptr);
    network->usageLog().setAnalytics(&analytics);
    network->usageLog().setUserSource([this] { return user.get(); });
    testsupport::gameContext().network = network;
  }
  // The first item of the game's table with that sort, a 2 x 2 footprint and a coin price.
  int coinItem(int sd) {
    for (const fnd::Value& row : plist->getPlistArray("MarketSdMirel"))
      if (row.get("sd_type").intValue() == sd && row.get("size").intValue() == 22 &&
          row.get("cost_coin").intValue() > 0 && row.get("effect_code").intValue() == 0)
        return row.get("id").intValue();
    return 0;
  }
  // The first free 2 x 2 spot of the playable area.
  eng::Vec2 freeSpot() {
    for (int y = 32; y <= 47; ++y)
      for (int x = 32; x <= 47; ++x)
        if (farm->mapU()->AreaEmptyCheck({float(x), float(y)}, 22)) return {float(x), float(y)};
    ADD_FAILURE() << "no free spot";
    return {};
  }
  size_t purchases(const std::string& coin) const {
    size_t n = 0;
    for (const auto& e : analytics.events())
      if (e.name == "purchase_market" && e.parameters.at("coin") == coin) ++n;
    return n;
  }

  // Starts the market's placement of an item with the cursor on a tile.
  void startPurchase(int id, eng::Vec2 spot) {
    VLMapUtility* m = farm->mapU();
    user->setSelectedID(id);
    user->setActionMode(toInt(ActionMode::PlaceDecoration));
    farm->allWindowDeleteForSellOut();
    m->selectedTilePoint = spot;
    m->selectedFixedPoint = m->positionAt(spot);
  }
  // An active quest of a type on a target, far from done.
  void addQuest(int id, QuestType type, int target) {
    data().questUnlock().push_back(VLUtil::makeQuestRecord(fnd::Value::dict(
        {{"id", id}, {"quest_type", int(type)}, {"sd_id", target}, {"required_number", 99}})));
  }
  int64_t progress(int questId) {
    for (const fnd::Value& q : data().questUnlock())
      if (q.get("id").intValue() == questId) return q.get("slot2_number_now").longLongValue();
    return -1;
  }

  svc::RecordingAnalytics analytics;
  fnd::RefPtr<NetworkClass> network;
};

TEST_F(FarmPlacementScene, MarketPurchaseAcceptedOnTheToolBar) {
  finishOpening();
  const int id = coinItem(2);
  ASSERT_NE(id, 0);
  const int price = plist->getMarketkeyvalueByID(id, "cost_coin").intValue();
  // What the market does: the item selected, the decoration mode, the cursor on a free spot and
  // the tool bar beside it.
  VLMapUtility* m = farm->mapU();
  const eng::Vec2 spot = freeSpot();
  user->setSelectedID(id);
  user->setActionMode(toInt(ActionMode::PlaceDecoration));
  farm->waku()->setDecoMode(plist->getMarketkeyvalueByID(id, "anime3_file").stringValue(), 22, 2);
  m->mapTouchPoint = m->positionAt(spot);
  m->selectedTilePoint = spot;
  m->selectedFixedPoint = m->positionAt(spot);
  farm->waku()->setPosition(m->wakuGap(m->selectedFixedPoint, 22));
  farm->allWindowDeleteForSellOut();
  farm->popup()->popupMode(1);
  farm->moveSelectorMenu();
  ASSERT_TRUE(farm->isInputEnabled());

  eng::Node* accept = farm->popup()->accepts()->getChildByTag(PopupSelector::kAccept);
  ASSERT_NE(accept, nullptr);
  tap(accept);
  EXPECT_EQ(m->cell(int(spot.x), int(spot.y)), toInt(TileState::Decoration));
  ASSERT_NE(m->tileDataByTilePosition(spot), nullptr);
  EXPECT_EQ(m->tileDataByTilePosition(spot)->ID(), id);
  EXPECT_EQ(user->actionMode(), 0);
  EXPECT_EQ(purchases(std::to_string(price)), 1u);
  EXPECT_EQ(data().total_deco(), 1);
}

TEST_F(FarmPlacementScene, PresentCursorStartsAtTheScreenCentreOrTheFreePlaceNearest) {
  finishOpening();
  const int id = coinItem(2);
  ASSERT_NE(id, 0);
  ASSERT_EQ(user->actionMode(), 0);
  ASSERT_TRUE(farm->changePresentMode(id));
  VLMapUtility* m = farm->mapU();
  // The tile under the centre of the screen, found through the map node's own transform.
  const eng::Size win = eng::Director::shared().winSize();
  const eng::Vec2 centre = farm->map()->convertToNodeSpace({win.width / 2, win.height / 2});
  const eng::Vec2 tile = m->convertNodeSpaceToTilePosition2(centre);
  EXPECT_EQ(user->actionMode(), toInt(ActionMode::PlaceDecoration));
  EXPECT_EQ(farm->popup()->selectorFlag(), 5u);
  EXPECT_EQ(m->selectedTilePoint, m->tilePoint);
  EXPECT_EQ(m->selectedFixedPoint, m->positionAt(m->tilePoint));
  // The new farm's tree stands at the centre: the cursor starts beside it, free.
  EXPECT_FALSE(m->AreaEmptyCheck(tile, 22));
  EXPECT_NE(m->tilePoint, tile);
  EXPECT_TRUE(m->AreaEmptyCheck(m->tilePoint, 22));
  EXPECT_TRUE(farm->waku()->placable());
}

TEST_F(FarmPlacementScene, PlacementsAdvanceTheirQuests) {
  finishOpening();
  const int id = coinItem(2);
  ASSERT_NE(id, 0);
  const int group = plist->getMarketkeyvalueByID(id, "group_code").intValue();
  addQuest(9001, QuestType::PlaceItem, id);
  addQuest(9002, QuestType::PlaceGroupItem, group);
  addQuest(9003, QuestType::MoveOrFlip, 0);
  addQuest(9004, QuestType::SellItem, id);

  const eng::Vec2 spot = freeSpot();
  startPurchase(id, spot);
  farm->btnAcceptCallback(nullptr);
  ASSERT_EQ(farm->mapU()->cell(int(spot.x), int(spot.y)), toInt(TileState::Decoration));
  EXPECT_EQ(progress(9001), 1);
  EXPECT_EQ(progress(9002), 1);
  EXPECT_EQ(progress(9003), 0);

  // From the warehouse: placed, but no quest moves.
  data().warehouse().set(std::to_string(id), 1);
  const eng::Vec2 second = freeSpot();
  startPurchase(id, second);
  farm->btnAcceptCallback(nullptr);
  ASSERT_EQ(farm->mapU()->cell(int(second.x), int(second.y)), toInt(TileState::Decoration));
  EXPECT_EQ(progress(9001), 1);
  EXPECT_EQ(progress(9002), 1);

  // A flip of a picked-up object counts as a move; selling it counts as a sale of the item.
  user->setActionMode(toInt(ActionMode::Move));
  farm->btnFlipCallback(nullptr);
  EXPECT_EQ(progress(9003), 1);
  farm->sellOutCallback(nullptr);
  EXPECT_EQ(progress(9004), 1);
}

TEST_F(FarmPlacementScene, TheLastStoredPieceOfAnItemOffTheMarketLeavesTheMarketLists) {
  finishOpening();
  // Item 302 is not sold in the market: it is listed only while the warehouse holds some.
  const int id = 302;
  ASSERT_EQ(plist->getMarketkeyvalueByID(id, "sell_flag").intValue(), 0);
  const int tab = plist->getMarketkeyvalueByID(id, "group_code").intValue();
  auto listed = [&] {
    for (const fnd::Value& row : *user->marketArray()[size_t(tab)].array())
      if (row.get("id").intValue() == id) return true;
    return false;
  };
  data().warehouse().set(std::to_string(id), 1);
  farm->winU()->initMarketArray();
  ASSERT_TRUE(listed());

  const eng::Vec2 spot = freeSpot();
  startPurchase(id, spot);
  farm->btnAcceptCallback(nullptr);
  EXPECT_EQ(farm->mapU()->cell(int(spot.x), int(spot.y)), toInt(TileState::Decoration));
  EXPECT_EQ(data().warehouse().get(std::to_string(id)).intValue(), 0);
  EXPECT_FALSE(listed());

  // Stored again, it is back in the lists.
  user->setActionMode(toInt(ActionMode::Move));
  farm->btnWareHouseCallback(nullptr);
  EXPECT_EQ(data().warehouse().get(std::to_string(id)).intValue(), 1);
  EXPECT_TRUE(listed());
}

}  // namespace

TEST_F(FarmPlacementScene, BuyingLandAdvancesTheLandQuest) {
  addQuest(9010, QuestType::ExpandLand, 0);
  addQuest(9011, QuestType::PlaceItem, 0);
  VLMapUtility* m = farm->mapU();
  ASSERT_TRUE(m->tileDataByTilePosition({46, 40}));  // a block next to the start
  m->removeExpandableBlock({46, 40});
  EXPECT_FALSE(m->tileDataByTilePosition({46, 40}));
  EXPECT_EQ(progress(9010), 1);
  EXPECT_EQ(progress(9011), 0);
}
