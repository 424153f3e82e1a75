// The farm's side of cross-breeding: the decoration's tap while a cross-breeding runs offers the
// 6-jewel boost (and gives the farm its input back when the jewels fall short), the boost opens
// the screen, and the decoration's bubble opens it through the event queue for the tile then at
// the tapped place.
#include "HybridizationFixture.h"
#include "UILayers/VLUImessageWindowLayer.h"
#include "engine/Menu.h"

namespace hybrid {
namespace {

class HybridizationFarm : public HybridizationFixture {
 protected:
  void running(double secondsAgo) {
    data().setHybridizationItem1(102);
    data().setHybridizationItem2(103);
    data().setLastFormulaSpent(fnd::Date::now() - secondsAgo);
  }
  VLUIConfirmLayer* boost() {
    return dynamic_cast<VLUIConfirmLayer*>(farm->getChildByTag(VLTileBaseClass::kHybridBoostTag));
  }
  eng::MenuItem* bubble() {
    const int tag = int(TileData::tileTag(int(kDeco.x), int(kDeco.y)));
    return dynamic_cast<eng::MenuItem*>(mapU().bubbleMenu()->getChildByTag(tag));
  }
};

TEST_F(HybridizationFarm, ARunningCrossBreedingOffersTheBoostWithTheTimeLeft) {
  cakes();
  running(60);
  farm->hybridStart(deco());
  ASSERT_TRUE(boost());
  EXPECT_FALSE(screen());
  const std::string text = boost()->contentLabel()->string();
  EXPECT_NE(text.find(fnd::str::format(fnd::localized("n140content"), {fnd::Value(6)})), std::string::npos);
  // 86400 - 60 + 60 seconds: 24 hours and 0 minutes.
  EXPECT_NE(text.find(": 24" + fnd::localized("hr") + ":0" + fnd::localized("min")), std::string::npos) << text;
  EXPECT_TRUE(farm->getChildByTag(VLTileBaseClass::kHybridMarkerTag));
  boost()->pushCancel();
  EXPECT_FALSE(farm->getChildByTag(VLTileBaseClass::kHybridMarkerTag));
  EXPECT_TRUE(farm->isInputEnabled());
}

TEST_F(HybridizationFarm, TheBoostCostsSixJewelsCancelsOnlyTheCrossBreedingReminderAndOpens) {
  cakes();
  running(60);
  data().setJewel(6);
  svc::LocalNotification crossbreed, other;
  crossbreed.fireDate = other.fireDate = fnd::Date::now() + 86000;
  crossbreed.userInfo = fnd::Value::dict({{"crossbreed_limit", fnd::Date::now()}});
  other.userInfo = fnd::Value::dict({{"name", "Gumdrops"}});
  notes->schedule(crossbreed);
  notes->schedule(other);
  farm->hybridStart(deco());
  ASSERT_TRUE(boost());
  boost()->pushOk();
  advance(0.5);
  EXPECT_EQ(data().Jewel(), 0);
  EXPECT_EQ(data().total_jewel_spent(), 6);
  // The other reminder stays (the farm's opening may also have scheduled the event's own).
  size_t others = 0;
  for (const auto& r : notes->scheduled()) others += r.userInfo.get("name").stringValue() == "Gumdrops";
  EXPECT_EQ(others, 1u);
  EXPECT_EQ(reminders(), 0u);
  EXPECT_EQ(*data().LastFormulaSpent(), fnd::Date::fromUnix(0));
  ASSERT_TRUE(screen()) << "the boost opens the screen, which collects";
  EXPECT_NE(screen()->beenid(), 0);
}

TEST_F(HybridizationFarm, TooFewJewelsForTheBoostGiveTheFarmItsInputBack) {
  cakes();
  running(60);
  data().setJewel(5);
  storeClient.paymentsAllowed = false;
  farm->hybridStart(deco());
  boost()->pushOk();
  auto* ask = dynamic_cast<VLUIConfirmLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag));
  ASSERT_TRUE(ask);
  EXPECT_EQ(ask->titleLabel()->string(), fnd::localized("n81title"));
  EXPECT_EQ(data().Jewel(), 5);
  ask->pushOk();
  advance(0.3);
  EXPECT_FALSE(farm->getChildByTag(VLTileBaseClass::kHybridMarkerTag));
  // The store cannot take payments: the farm says so, and its message gives the input back.
  auto* message = dynamic_cast<VLUImessageWindowLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag));
  ASSERT_TRUE(message);
  message->messageCancelCallback(nullptr);
  advance(0.5);
  EXPECT_TRUE(farm->isInputEnabled());
}

TEST_F(HybridizationFarm, TheBubbleOpensTheScreenThroughTheEventQueue) {
  cakes();
  ASSERT_TRUE(bubble());
  bubble()->activate();
  EXPECT_TRUE(farm->isBubbleClicked());
  EXPECT_FALSE(screen()) << "the start waits for the event loop";
  advance(0.5);
  EXPECT_TRUE(screen());
  EXPECT_FALSE(farm->isBubbleClicked());
}

TEST_F(HybridizationFarm, ABubbleWhoseDecorationWentOpensNothing) {
  cakes();
  ASSERT_TRUE(bubble());
  bubble()->activate();
  mapU().tileDelete(*deco());
  advance(0.5);
  EXPECT_FALSE(screen());
  EXPECT_FALSE(farm->isBubbleClicked());
}

}  // namespace
}  // namespace hybrid
