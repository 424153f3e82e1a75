// The sale rules over scripted "Sales" rows, the sale prices, the sale popup and its countdown,
// and the first-purchase offer's schedule and hand-over to the shop.
#include "StoreFixture.h"

#include <functional>

#include "TestGameContext.h"
#include "UILayers/VLFirstPaidSaleLayer.h"
#include "UILayers/VLSaleLayer.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUIRouletteLayer.h"
#include "UILayers/VLUImessageWindowLayer.h"
#include "Util/VLUtil.h"
#include "foundation/Bundle.h"
#include "support/FarmScreenshot.h"
#include "engine/Renderer.h"
#include "engine/TextLabel.h"

namespace {

// A "Sales" table of the test's own over the package's other tables.
class SalesTables : public DataTableSource {
 public:
  explicit SalesTables(DataTableSource* package) : package_(package) {}
  fnd::Array getPlistArray(std::string_view name) override {
    return name == "Sales" ? sales : package_->getPlistArray(name);
  }
  fnd::Array sales;

 private:
  DataTableSource* package_;
};

fnd::Value row(int id, fnd::Date start, int hours, int type, int percentage = 200, int a = 0, int b = 0, int c = 0) {
  return fnd::Value::dict({{"id", id},
                           {"updated_at", fnd::Value(start)},
                           {"sale_hour", hours},
                           {"sale_type", type},
                           {"sale_percentage", percentage},
                           {"sale_id1", a},
                           {"sale_id2", b},
                           {"sale_id3", c}});
}

class SaleRules : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    tables = std::make_unique<SalesTables>(plist.get());
    testsupport::gameContext().plist = tables.get();
    data().setSaleDate(fnd::Date::fromUnix(0));
    data().saleInfo().clear();
    now = VLSaleLayer::localNow();
  }
  void TearDown() override {
    testsupport::gameContext().plist = plist.get();
    StoreFixture::TearDown();
  }
  std::unique_ptr<SalesTables> tables;
  fnd::Date now;
  static constexpr double kHour = 3600;
};

TEST_F(SaleRules, ARunningRowIsTakenOnceAndRunsToItsFinishInclusive) {
  tables->sales = {row(1, now - kHour, 2, 2)};
  EXPECT_TRUE(VLSaleLayer::isNewSale(now));
  EXPECT_FALSE(VLSaleLayer::isNewSale(now));  // taken
  EXPECT_TRUE(VLSaleLayer::isExistSale(now));
  const fnd::Date finish = now + kHour;
  EXPECT_TRUE(VLSaleLayer::isExistSale(finish));
  EXPECT_FALSE(VLSaleLayer::isExistSale(finish + 1));
  VLSaleLayer::checkValidation(finish);
  EXPECT_EQ(data().saleInfo().size(), 1u);
  VLSaleLayer::checkValidation(finish + 1);
  EXPECT_TRUE(data().saleInfo().empty());
}

TEST_F(SaleRules, ARowTakenBeforeItsStartIsShownButNeverAnnounced) {
  tables->sales = {row(1, now + kHour, 2, 1)};
  EXPECT_FALSE(VLSaleLayer::isNewSale(now));
  EXPECT_EQ(data().saleInfo().size(), 1u);
  EXPECT_FALSE(VLSaleLayer::checkSaleType(1, now));  // not started
  EXPECT_FALSE(VLSaleLayer::isNewSale(now + 2 * kHour));
  EXPECT_TRUE(VLSaleLayer::isExistSale(now + 2 * kHour));
  EXPECT_TRUE(VLSaleLayer::checkSaleType(1, now + 2 * kHour));
  EXPECT_FALSE(VLSaleLayer::checkSaleType(2, now + 2 * kHour));
}

TEST_F(SaleRules, TheWalkEndsAtTheOlderRowUntilItIsDropped) {
  tables->sales = {row(1, now - 10 * kHour, 2, 2), row(2, now - kHour, 5, 1)};
  EXPECT_FALSE(VLSaleLayer::isNewSale(now));
  ASSERT_EQ(data().saleInfo().size(), 1u);
  EXPECT_EQ(data().saleInfo()[0].get("sale_type").intValue(), 2);  // the older record is held
  VLSaleLayer::checkValidation(now);
  EXPECT_TRUE(data().saleInfo().empty());
  EXPECT_FALSE(VLSaleLayer::isNewSale(now));
  EXPECT_FALSE(VLSaleLayer::isNewSale(now));
  ASSERT_EQ(data().saleInfo().size(), 1u);
  EXPECT_EQ(data().saleInfo()[0].get("sale_type").intValue(), 1);
}

TEST_F(SaleRules, InvalidNewestRowsHideTheOlderOnes) {
  struct Case {
    const char* name;
    fnd::Value newest;
  } cases[] = {{"no hours", row(2, now - kHour, 0, 1)}, {"unknown kind", row(2, now - kHour, 5, 4)}};
  for (const Case& c : cases) {
    data().saleInfo().clear();
    data().setSaleDate(fnd::Date::fromUnix(0));
    tables->sales = {row(1, now - kHour, 5, 2), c.newest};
    EXPECT_FALSE(VLSaleLayer::isNewSale(now)) << c.name;
    EXPECT_TRUE(data().saleInfo().empty()) << c.name;
  }
  tables->sales = {};
  EXPECT_FALSE(VLSaleLayer::isNewSale(now));
}

TEST(SalePrices, SinglePrecisionAndTruncated) {
  struct Case {
    int cost, percentage, price;
  } cases[] = {
      // market items of 100 coins
      {100, 300, 70}, {100, 200, 79}, {100, 400, 59}, {100, 330, 66}, {100, 250, 75}, {100, 500, 50},
      {100, 305, 70}, {100, 5, 100},
      // the sale popup's examples
      {150, 200, 119}, {100, 400, 59}, {1000, 300, 700}, {5, 250, 3},
      // the same rule everywhere: 1250 at 20 % is 999, as 100 at 20 % is 79
      {1250, 200, 999},
      // a percentage past 100 % gives no negative price
      {100, 1010, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(VLSaleLayer::salePrice(c.cost, c.percentage), c.price) << c.cost << " at " << c.percentage;
}

class SalePopup : public SaleRules {
 protected:
  VLSaleLayer* popup() { return dynamic_cast<VLSaleLayer*>(farm->getChildByTag(VLTileBaseClass::kSalePopupTag)); }
  void screenshot(const std::string& file) {
    eng::SoftwareRenderer r({480, 320}, 1);
    farmshot::drawScene(r, {0, 0, 0, 255});
    ASSERT_TRUE(r.capturePNG(farmshot::screenshotPath(file)));
  }
};

TEST_F(SalePopup, TheFarmAnnouncesAMarketSaleWithItsPricesAndCountdown) {
  tables->sales = {row(1, now - kHour, 2, 2, 200, 403, 406, 422)};
  finishOpening();
  advance(1);
  VLSaleLayer* p = popup();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->zOrder(), VLTileBaseClass::kSalePopupZ);
  EXPECT_FALSE(farm->isInputEnabled());
  for (int i = 0; i < 3; ++i) {
    const int id = data().saleInfo()[0].get(fnd::Value("sale_id" + std::to_string(i + 1))).intValue();
    const fnd::Value item = plist->getMarketkeyDictionaryByID(id);
    const int coin = item.get("cost_coin").intValue();
    EXPECT_EQ(p->shownPrice(i), VLSaleLayer::salePrice(coin > 0 ? coin : item.get("cost_jewel").intValue(), 200));
  }
  const int h = p->hours(), m = p->minutes();
  EXPECT_EQ(h, 0);
  EXPECT_GE(m, 57);
  screenshot("sale_popup_market.png");
  p->quitLayer();
  advance(0.2);
  EXPECT_EQ(popup(), nullptr);
  EXPECT_TRUE(farm->isInputEnabled());
  EXPECT_NE(farm->hudMenu(), nullptr);
}

TEST_F(SalePopup, AJewelPackSaleLeadsToTheShopWithTheSaleProducts) {
  tables->sales = {row(1, now - kHour, 2, 1, 200, 2, 3, 4)};
  finishOpening();
  advance(1);
  VLSaleLayer* p = popup();
  ASSERT_NE(p, nullptr);
  screenshot("sale_popup_jewels.png");
  p->gotoJewelShop();
  stepFrames(20);
  EXPECT_EQ(popup(), nullptr);
  VLUIjewelLayer* s = shop();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->zOrder(), 4);
  EXPECT_TRUE(s->existSale());
  EXPECT_TRUE(s->tabHasSale(0));
  EXPECT_FALSE(s->tabHasSale(1));
  EXPECT_EQ(s->productOf(*s->row(0, 1)), "mirel.jewel.55.sale20");
  EXPECT_EQ(s->productOf(*s->row(0, 0)), "mirel.jewel.10");
  if (auto* offer = dynamic_cast<VLFirstPaidSaleLayer*>(s->getChildByTag(VLUIjewelLayer::kFirstPaidSaleTag)))
    offer->quitLayer();
  stepFrames(5);
  screenshot("jewel_shop_sale.png");
  tapRow(s, 1);
  stepFrames(10);
  EXPECT_EQ(store->payments(), std::vector<std::string>{"mirel.jewel.55.sale20"});
  ASSERT_NE(alert(), nullptr);
  alert()->dismissWithClickedButtonIndex(0);
  stepFrames(2);
  // The gift's dialog, then the farm is the farm again.
  if (auto* dialog = dynamic_cast<VLUIConfirmLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag))) dialog->pushOk();
  EXPECT_EQ(shop(), nullptr);
  EXPECT_TRUE(farm->isInputEnabled());
}

TEST_F(SalePopup, TheMarketButtonClosesThePopupAndTheFarmIsTheFarmAgain) {
  tables->sales = {row(1, now - kHour, 2, 2, 200, 403, 406, 422)};
  finishOpening();
  advance(1);
  VLSaleLayer* p = popup();
  ASSERT_NE(p, nullptr);
  p->gotoMarket();
  advance(0.5);
  EXPECT_EQ(popup(), nullptr);
  // No market window is built yet: the farm carries on as if it had opened and closed.
  EXPECT_TRUE(farm->isInputEnabled());
  EXPECT_NE(farm->hudMenu(), nullptr);
}

// The countdown steps down to 0:0:0 and stays there; a popup opened after the end starts at
// 0:0:0 and does not move: a time left is never shown as negative numbers.
TEST_F(SalePopup, TheCountdownStopsAtZeroAndAPopupOpenedAfterTheEndShowsZeroNotNegativeNumbers) {
  tables->sales = {row(1, now - kHour, 1, 3)};
  ASSERT_TRUE(VLSaleLayer::isNewSale());
  const fnd::Value record = data().saleInfo().back();
  // The popup opened a few seconds before the end; the time passes the end.
  clock->advanceWallClock(kHour - 3);
  auto p = VLSaleLayer::layerWithLayer(farm.get());
  farm->addChild(p.get(), VLTileBaseClass::kSalePopupZ, VLTileBaseClass::kSalePopupTag);
  EXPECT_EQ(p->hours(), 0);
  EXPECT_LE(p->seconds(), 3);
  advance(6);
  EXPECT_EQ(p->hours() + p->minutes() + p->seconds(), 0);
  EXPECT_EQ(p->timeLabel()->string().find('-'), std::string::npos);
  // Opened after the end (the record not yet dropped): 0:0:0 and not moving.
  clock->advanceWallClock(90);
  data().saleInfo() = {record};
  auto late = VLSaleLayer::layerWithLayer(farm.get());
  farm->addChild(late.get(), VLTileBaseClass::kSalePopupZ + 1);
  ASSERT_TRUE(late->timeLabel());
  const std::string shown = late->timeLabel()->string();
  EXPECT_EQ(late->hours() + late->minutes() + late->seconds(), 0);
  EXPECT_EQ(shown.find('-'), std::string::npos) << shown;
  advance(3);
  EXPECT_EQ(late->timeLabel()->string(), shown);
}

// The package's own "Sales" and "DecoRoulette" rows, for a new player.
class ShippedSales : public StoreFixture {
 protected:
  void prepareStore(UserData& data) override {
    data.setSaleDate(fnd::Date::fromUnix(0));
    data.saleInfo().clear();
  }
  // Moves the device clock so that the game-local now is `local`.
  void setLocalNow(fnd::Date local) { clock->clock().setNow(fnd::Date::now() + (local - VLSaleLayer::localNow())); }
  static constexpr int kWeeks8 = 8 * 7 * 24;
};

// The rows run days or weeks, and a first session within them announces the market sale; its popup
// counts in hours and the roulette series in days, each in its own format.
TEST_F(ShippedSales, RowsRunForWeeksAndAFirstSessionAnnouncesTheMarketSale) {
  const fnd::Array rows = plist->getPlistArray("Sales");
  ASSERT_GE(rows.size(), 2u);
  for (const fnd::Value& r : rows) {
    EXPECT_GE(r.get("sale_hour").intValue(), 24) << r.get("id").intValue();
    EXPECT_LE(r.get("sale_hour").intValue(), kWeeks8) << r.get("id").intValue();
  }
  const fnd::Date session = *rows.back().get("updated_at").date() + 3600;  // the newest row has begun
  setLocalNow(session);
  EXPECT_TRUE(VLSaleLayer::isNewSale());
  ASSERT_EQ(data().saleInfo().size(), 1u);
  EXPECT_EQ(data().saleInfo()[0].get("sale_type").intValue(), int(SaleType::MarketItems));
  EXPECT_TRUE(VLSaleLayer::checkSaleType(int(SaleType::MarketItems))) << "the market shows its sale prices";

  auto popup = VLSaleLayer::layerWithLayer(farm.get());
  ASSERT_TRUE(popup);
  EXPECT_GT(popup->hours(), 24);
  EXPECT_LT(popup->hours(), kWeeks8);
  EXPECT_NE(popup->timeLabel()->string().find(std::to_string(popup->hours()) + " " + fnd::localized("hr")), std::string::npos);
  data().setLastFirstPaidSaleDate(fnd::Date::now());  // no first-purchase offer over the picture
  finishOpening();
  farm->addChild(popup.get(), VLTileBaseClass::kSalePopupZ + 1);
  stepFrames(2);
  eng::SoftwareRenderer r({480, 320}, 1);
  farmshot::drawScene(r, {0, 0, 0, 255});
  ASSERT_TRUE(r.capturePNG(farmshot::screenshotPath("sale_popup_shipped_market.png")));

  const fnd::Array series = plist->getPlistArray("DecoRoulette");
  ASSERT_FALSE(series.empty());
  const int hours = series.back().get("sale_hour").intValue();
  EXPECT_GE(hours, 24);
  EXPECT_LE(hours, kWeeks8);
  EXPECT_NE(VLUIRouletteLayer::validSeriesOfLimitedDecoRoulette(), VLUIRouletteLayer::kNoSeries) << "the series runs too";
  const std::string left = VLUtil::stringOfRemainingTimeWithStartDate(*series.back().get("updated_at").date(), hours);
  EXPECT_NE(left.find(fnd::localized("day")), std::string::npos) << left;
  EXPECT_EQ(left.find('-'), std::string::npos) << left;

  // The next check holds the jewel-pack sale in turn, without announcing it.
  EXPECT_FALSE(VLSaleLayer::isNewSale());
  EXPECT_TRUE(VLSaleLayer::checkSaleType(int(SaleType::JewelPacks)));
}

// The first-purchase offer: at most once a day in the first eight days, then once a week.
class FirstPurchaseOffer : public StoreFixture {
 protected:
  void prepareStore(UserData& data) override { data.setLastFirstPaidSaleDate(fnd::Date::fromUnix(0)); }
};

TEST_F(FirstPurchaseOffer, TheScheduleAndTheHandOverToTheShop) {
  struct Case {
    double sinceStart, sinceOffer;
    bool paid, queued;
  } cases[] = {{3 * 86400, 25 * 3600, false, true},  {10 * 86400, 3 * 86400, false, false},
               {10 * 86400, 8 * 86400, false, true}, {3 * 86400, 20 * 3600, false, false},
               {3 * 86400, 25 * 3600, true, false}};
  const fnd::Date now = fnd::Date::now();
  for (const Case& c : cases) {
    data().setStartTime(now - c.sinceStart);
    data().setLastFirstPaidSaleDate(now - c.sinceOffer);
    data().setLastPurchaseTime(c.paid ? std::optional<fnd::Date>(now) : std::nullopt);
    user->setPopupFirstPaidSaleflag(false);
    farm->checkFirstPaidSaleInfo();
    EXPECT_EQ(user->popupFirstPaidSaleflag(), c.queued) << c.sinceStart << "/" << c.sinceOffer;
  }
  // A new player: the first check after the tutorial shows the offer over the farm.
  data().setLastPurchaseTime(std::nullopt);
  data().setLastFirstPaidSaleDate(fnd::Date::fromUnix(0));
  queue().removeAllEvents();
  finishOpening();
  advance(1);
  auto* offer = dynamic_cast<VLFirstPaidSaleLayer*>(farm->getChildByTag(VLTileBaseClass::kFirstPaidSaleTag));
  ASSERT_NE(offer, nullptr);
  EXPECT_EQ(offer->zOrder(), VLTileBaseClass::kFirstPaidSaleZ);
  EXPECT_FALSE(offer->isShopVariant());
  // Its words start at the left of their column, beside the gift, line under line.
  std::function<eng::TextLabel*(eng::Node*)> offerText = [&](eng::Node* n) -> eng::TextLabel* {
    for (const auto& c : n->children()) {
      if (auto* l = dynamic_cast<eng::TextLabel*>(c.get()); l && l->string().find("as a gift") != std::string::npos) return l;
      if (auto* found = offerText(c.get())) return found;
    }
    return nullptr;
  };
  eng::TextLabel* words = offerText(offer);
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words->horizontalAlignment(), eng::HAlign::Left);
  ASSERT_NE(words->parent(), nullptr);
  const float board = words->parent()->contentSize().width;
  EXPECT_NEAR(words->boundingBox().minX(), (0.65f - 0.27f) * board, 1.0f);
  eng::SoftwareRenderer r({480, 320}, 1);
  farmshot::drawScene(r, {0, 0, 0, 255});
  ASSERT_TRUE(r.capturePNG(farmshot::screenshotPath("first_purchase_offer.png")));
  // Its shop button opens the shop without a second offer over it, and clears the flag.
  stepFrames(10);
  offer->gotoJewelShop();
  stepFrames(20);
  EXPECT_EQ(farm->getChildByTag(VLTileBaseClass::kFirstPaidSaleTag), nullptr);
  VLUIjewelLayer* s = shop();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getChildByTag(VLUIjewelLayer::kFirstPaidSaleTag), nullptr);
  EXPECT_FALSE(user->popupFirstPaidSaleflag());
  stepFrames(20);
  farmshot::drawScene(r, {0, 0, 0, 255});
  ASSERT_TRUE(r.capturePNG(farmshot::screenshotPath("jewel_shop.png")));
  s->jewelCancelCallback(nullptr);
  advance(0.5);
  EXPECT_TRUE(farm->isInputEnabled());
  EXPECT_NE(farm->hudMenu(), nullptr);
}

}  // namespace

namespace {

// Without prices the offer's shop button shows the "n137" message over the offer, which stays;
// closing both gives the farm its input back.
class FirstPurchaseOfferWithoutPrices : public StoreFixture {
 protected:
  void prepareStore(UserData& data) override {
    data.setLastFirstPaidSaleDate(fnd::Date::fromUnix(0));
    store->scriptRequestFailure("offline");
  }
};

TEST_F(FirstPurchaseOfferWithoutPrices, TheOfferStaysAndTheFarmComesBack) {
  finishOpening();
  advance(1);
  ASSERT_TRUE(data().priceList().empty());
  auto* offer = dynamic_cast<VLFirstPaidSaleLayer*>(farm->getChildByTag(VLTileBaseClass::kFirstPaidSaleTag));
  ASSERT_NE(offer, nullptr);
  stepFrames(10);
  offer->gotoJewelShop();
  stepFrames(20);
  EXPECT_EQ(shop(), nullptr);
  auto* box = dynamic_cast<VLUImessageWindowLayer*>(offer->getChildByTag(VLUImessageWindowLayer::kPanelTag));
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(offer->isInputEnabled());
  box->messageCancelCallback(nullptr);
  advance(0.5);
  EXPECT_TRUE(offer->isInputEnabled());
  offer->quitLayer();
  advance(0.2);
  EXPECT_EQ(farm->getChildByTag(VLTileBaseClass::kFirstPaidSaleTag), nullptr);
  EXPECT_TRUE(farm->isInputEnabled());
  EXPECT_NE(farm->hudMenu(), nullptr);
}

}  // namespace
