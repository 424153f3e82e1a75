// The basket shop over the farm: refills of the satchel, the refusal of a refill that would
// overflow it, the switch to a better grade (paid when it is made, reported and saved), and the
// farm's refill opener on the refill tab.
#include "TestGameContext.h"
#include "support/FarmSceneFixture.h"
#include "support/FarmScreenshot.h"

#include "Farm/FarmWindows.h"
#include "foundation/Bundle.h"
#include "UILayers/MarketWindows.h"
#include "UILayers/VLUIBasketLayer.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "Util/VLUtil.h"
#include "services/Analytics.h"
#include "tessaly/NetworkClass.h"

namespace {

class BasketShop : public FarmSceneFixture {
 protected:
  void prepare(UserData& d) override {
    registerMarketWindows();
    d.setGold(5000);
    d.setJewel(50);
    openQuietly(d);
    network = fnd::makeRef<NetworkClass>(NetworkClass::Config{}, nullptr);
    network->usageLog().setAnalytics(&analytics);
    network->usageLog().setUserSource([this] { return user.get(); });
    testsupport::gameContext().network = network;
  }
  void TearDown() override {
    unregisterMarketWindows();
    FarmSceneFixture::TearDown();
  }
  VLUIBasketLayer* open(int tab) {
    basket = VLUIBasketLayer::layerWithLayer(farm.get());
    EXPECT_TRUE(basket);
    if (!basket) return nullptr;
    farm->addChild(basket.get(), 100);
    basket->setCurrentTab(tab);
    advance(0.5);
    return basket.get();
  }
  // The dialog the last touch opened, or null.
  VLUIConfirmLayer* dialog() {
    VLUIConfirmLayer* found = nullptr;
    for (eng::Node* child : basket->children())
      if (auto* d = dynamic_cast<VLUIConfirmLayer*>(child)) found = d;
    return found;
  }
  std::string dialogTitle() {
    VLUIConfirmLayer* d = dialog();
    return d && d->titleLabel() ? d->titleLabel()->string() : "";
  }
  std::vector<std::string> reportIds(const std::string& name) const {
    std::vector<std::string> ids;
    for (const auto& e : analytics.events())
      if (e.name == name) ids.push_back(e.parameters.at("master_id"));
    return ids;
  }
  fnd::RefPtr<UserData> saved() { return user->loadSettingsFromFile(User::savePathForSlot(user->saveSlot())); }

  svc::RecordingAnalytics analytics;
  fnd::RefPtr<NetworkClass> network;
  fnd::RefPtr<VLUIBasketLayer> basket;
};

TEST(BasketRefill, AmountsOfTheFourOffers) {
  struct {
    int rate, capacity, amount;
  } cases[] = {{100, 10, 10}, {25, 10, 2}, {75, 10, 7}, {25, 30, 7}, {100, 1001, 1001}, {100, 5000, 5000}};
  for (const auto& c : cases) EXPECT_EQ(VLUIBasketLayer::refillAmount(c.rate, c.capacity), c.amount) << c.rate << " " << c.capacity;
}

TEST_F(BasketShop, RefillsAreAskedPaidAndSaved) {
  finishOpening();
  user->setSatchelCapacity(10);
  data().setMushroomMirel(0);
  ASSERT_NE(open(1), nullptr);
  basket->touchRow(3);  // 100 % for 4 jewels
  EXPECT_EQ(dialogTitle(), fnd::localized("shroom10"));
  basket->confirmOKToFillSatchel();
  EXPECT_EQ(data().mushroomMirel(), 10);
  EXPECT_EQ(data().Jewel(), 46);
  EXPECT_EQ(reportIds("purchase_mushroom4"), std::vector<std::string>{"1909"});
  ASSERT_NE(saved(), nullptr);
  EXPECT_EQ(saved()->mushroomMirel(), 10);
  EXPECT_EQ(saved()->Jewel(), 46);
}

TEST_F(BasketShop, ARefillThatWouldOverflowIsRefused) {
  finishOpening();
  user->setSatchelCapacity(30);
  data().setMushroomMirel(25);
  ASSERT_NE(open(1), nullptr);
  for (int offer : {0, 3}) {
    basket->touchRow(offer);
    EXPECT_EQ(dialogTitle(), fnd::localized("shroom18")) << offer;
    dialog()->removeFromParentAndCleanup(true);
    basket->setIsInputEnabled(true);
  }
  EXPECT_EQ(data().mushroomMirel(), 25);
  EXPECT_EQ(data().Jewel(), 50);
}

TEST_F(BasketShop, SwitchingToGradeFourUnlocksTheLowerGradesAndReportsBoth) {
  finishOpening();
  data().setLv(20);
  ASSERT_NE(open(0), nullptr);
  int index = -1;
  for (size_t i = 0; i < basket->basketInfo().size(); ++i)
    if (basket->basketInfo()[i].get("id").intValue() == 4) index = int(i);
  ASSERT_GE(index, 0);
  basket->touchRow(index);
  EXPECT_EQ(dialogTitle(), fnd::localized("shroom08"));
  basket->confirmOKToUpgrade();
  EXPECT_EQ(data().satchel(), 4);
  EXPECT_EQ(user->satchelCapacity(), 50);
  EXPECT_EQ(data().Gold(), 1000);
  for (int id = 1; id <= 4; ++id) EXPECT_TRUE(data().unlockedSatchel().contains(fnd::Value(id))) << id;
  EXPECT_EQ(reportIds("purchase_basket"), std::vector<std::string>{"854"});
  EXPECT_EQ(reportIds("upgrade_satchel"), std::vector<std::string>{"3504"});
  ASSERT_NE(saved(), nullptr);
  EXPECT_EQ(saved()->satchel(), 4);
  EXPECT_EQ(saved()->Gold(), 1000);
}

TEST_F(BasketShop, TheSwitchChecksTheCoinsAgainWhenItIsPaid) {
  finishOpening();
  data().setLv(20);
  ASSERT_NE(open(0), nullptr);
  int index = -1;
  for (size_t i = 0; i < basket->basketInfo().size(); ++i)
    if (basket->basketInfo()[i].get("id").intValue() == 4) index = int(i);
  ASSERT_GE(index, 0);
  basket->touchRow(index);
  data().setGold(100);  // spent elsewhere while the question was up
  basket->confirmOKToUpgrade();
  EXPECT_EQ(data().satchel(), 1);
  EXPECT_EQ(data().Gold(), 100);
  EXPECT_TRUE(reportIds("purchase_basket").empty());
}

TEST_F(BasketShop, AnEarlyGradeIsUnlockedForJewelsAndStillCostsItsCoins) {
  finishOpening();
  ASSERT_NE(open(0), nullptr);
  basket->touchRow(1);  // grade 2 from level 5, 10 jewels early
  EXPECT_EQ(dialogTitle(), fnd::localized("n44title"));
  basket->confirmOKToBuy();
  EXPECT_EQ(data().Jewel(), 40);
  EXPECT_TRUE(basket->isUnlocked(basket->basketInfo()[1]));
  EXPECT_EQ(data().satchel(), 1);
  EXPECT_EQ(reportIds("unlock_satchel"), std::vector<std::string>{"2"});
  ASSERT_NE(saved(), nullptr);
  EXPECT_EQ(saved()->Jewel(), 40);
}

TEST_F(BasketShop, TheFarmsRefillOfferOpensTheRefillTab) {
  finishOpening();
  FarmWindowRequest r;
  r.kind = FarmWindow::Basket;
  r.opener = farm.get();
  r.tab = 1;
  fnd::RefPtr<VLUILayer> window = openFarmWindow(r);
  auto* b = dynamic_cast<VLUIBasketLayer*>(window.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->currentTab(), 1);
}

// The satchel tab on each phone: the hint that more satchels lie to the right sits at the frame's
// right edge, drawn over the cards, and a tap on it opens no dialog for the card beneath.
class BasketScreens : public BasketShop, public ::testing::WithParamInterface<const char*> {
 protected:
  const char* device() const override { return GetParam(); }
};

TEST_P(BasketScreens, TheScrollHintShowsOverTheCardsAtTheRightEdge) {
  finishOpening();
  ASSERT_NE(open(0), nullptr);
  eng::Sprite* hint = basket->arrowRight();
  ASSERT_NE(hint, nullptr);
  ASSERT_TRUE(hint->isVisible());
  const eng::Rect box = farmshot::worldBox(hint);
  EXPECT_GT(box.origin.x + box.size.width / 2, 0.9f * VLUtil::winSize().width) << "the hint is not at the right edge";
  EXPECT_GT(farmshot::shownShare(hint), 0.3) << "the cards cover the hint";
  tapAt({box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2});
  advance(0.5);
  EXPECT_EQ(dialog(), nullptr) << dialogTitle();
}

INSTANTIATE_TEST_SUITE_P(Phones, BasketScreens, ::testing::Values("phone", "phone-568"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::string(i.param) == "phone" ? std::string("phone") : std::string("phone_568");
                         });

}  // namespace
