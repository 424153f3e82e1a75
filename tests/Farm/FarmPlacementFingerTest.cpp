// A placed object handled with fingers only on a real farm: lifted by a long press, then put down
// elsewhere with the tool bar's accept, stored with its warehouse box, or sold with its sell button.
#include "UILayers/VLUImessageWindowLayer.h"
#include "engine/Menu.h"
#include "support/FarmTouchFixture.h"

namespace {

using eng::Vec2;

constexpr int kStatue = 428;  // a 2 x 2 decoration (sd_type 2, no effect)

class FarmPlacementFingers : public FarmTouchFixture {
 protected:
  void SetUp() override {
    FarmTouchFixture::SetUp();
    if (HasFatalFailure()) return;
    // The objects of the new farm around the screen centre go away.
    const Vec2 c = spot();
    ASSERT_TRUE(VLMapUtility::isInsideMap(c));
    for (int dx = -5; dx <= 5; ++dx)
      for (int dy = -5; dy <= 5; ++dy)
        if (TileData* r = mapU().tileDataByTilePosition(mapU().centerTilePosition({c.x + dx, c.y + dy}))) {
          fnd::RefPtr<TileData> hold(r);
          mapU().tileDelete(*r);
        }
    ASSERT_TRUE(place(c, toInt(TileState::Decoration), kStatue));
  }
  Vec2 spot() {
    const Vec2 world = eng::Director::shared().viewToEngine({240, 160});
    return mapU().convertNodeSpaceToTilePosition2(map().convertToNodeSpace(world));
  }
  // A long press on a tile lifts what stands there.
  void lift(Vec2 tile) {
    down(viewPointOf(tile));
    advance(0.4);
    up(viewPointOf(tile));
    stepFrames(1);
    ASSERT_EQ(user->actionMode(), toInt(ActionMode::Move));
  }
  // A tap on one of the tool bar's buttons.
  void press(int button) {
    eng::Node* item = farm->popup()->accepts()->getChildByTag(button);
    ASSERT_NE(item, nullptr);
    const Vec2 world = item->convertToWorldSpace({item->contentSize().width / 2, item->contentSize().height / 2});
    const Vec2 p = eng::Director::shared().engineToView(world);
    down(p);
    up(p);
    stepFrames(1);
  }
};

TEST_F(FarmPlacementFingers, LiftedObjectGoesDownWhereTheFingerPutTheCursor) {
  const Vec2 from = spot(), to{from.x - 3, from.y - 3};
  lift(from);
  tap(to);
  EXPECT_EQ(mapU().selectedTilePoint, to);
  EXPECT_TRUE(farm->waku()->placable());
  press(PopupSelector::kAccept);
  EXPECT_EQ(gidAt(from), 0);
  EXPECT_EQ(gidAt(to), toInt(TileState::Decoration));
  ASSERT_NE(mapU().tileDataByTilePosition(to), nullptr);
  EXPECT_EQ(mapU().tileDataByTilePosition(to)->ID(), kStatue);
  EXPECT_EQ(user->actionMode(), 0);
}

TEST_F(FarmPlacementFingers, TheBoxStoresTheLiftedObject) {
  const Vec2 from = spot();
  lift(from);
  ASSERT_EQ(farm->popup()->currentPopupMode(), int(PopupSelectorMode::Warehouse));
  press(PopupSelector::kBox);
  EXPECT_EQ(data().warehouse().get(std::to_string(kStatue)).intValue(), 1);
  EXPECT_EQ(gidAt(from), 0);
  EXPECT_EQ(mapU().tileDataByTilePosition(from), nullptr);
  EXPECT_EQ(user->actionMode(), 0);
}

TEST_F(FarmPlacementFingers, SellAsksThenRefundsHalfTheCoinPrice) {
  const int64_t refund = plist->getMarketkeyvalueByID(kStatue, "cost_coin").intValue() / 2;
  const Vec2 from = spot();
  lift(from);
  press(PopupSelector::kSell);
  auto* box = dynamic_cast<VLUImessageWindowLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag));
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->callbackid(), VLUImessageWindowLayer::kSellConfirmation);
  const int64_t gold = data().Gold();
  box->YESCallback(nullptr);
  advance(0.5);
  EXPECT_EQ(data().Gold(), gold + refund);
  EXPECT_EQ(gidAt(from), 0);
  EXPECT_EQ(user->actionMode(), 0);
  EXPECT_TRUE(farm->isInputEnabled());
}

}  // namespace
