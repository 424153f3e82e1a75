// The decoration market's news and ways out, over a real farm with a limited series or a sale
// running around the clock's now: opening the market marks the series as seen (the farm's roulette
// button stops blinking), its banner announces the series or the sale and lets go of either within
// a second of its end, function decorations carry the "special" band, and the market's buttons and
// operations open the help page, the flying-decoration inventory, the picture book and the
// roulette hub.
#include "RouletteFixture.h"

#include "UILayers/MarketWindows.h"
#include "UILayers/VLUIBookSelectionLayer.h"
#include "UILayers/VLUIFlyingDecoInventoryLayer.h"
#include "UILayers/VLUImarketLayer.h"
#include "UILayers/VLWebViewLayer.h"
#include "UILayers/WebNotice.h"
#include "foundation/Bundle.h"

namespace {

using namespace roulette;

// Each test drives one path: a series or sale is put in the farm's data, openMarket opens the
// market through the farm's shop callback, and the test reads back the market, its banner or the
// farm's button. Series and sales set up by a test go in before the market opens, since the
// opening is what marks a series as seen and picks the announcement.
class MarketNews : public RouletteFixture {
 protected:
  void prepareRoulette(UserData& d) override {
    registerMarketWindows();
    d.setGold(5000);
    d.setUnlockAll(true);
  }
  void TearDown() override {
    // The windows registered in prepareRoulette are withdrawn before the base fixture tears down,
    // so the registration doesn't outlast the test.
    unregisterMarketWindows();
    RouletteFixture::TearDown();
  }
  // The market is looked up among the farm's children on each call, so a null result is how the
  // tests see that it has closed.
  VLUImarketLayer* market() { return dynamic_cast<VLUImarketLayer*>(farm->getChildByTag(VLTileBaseClass::kMarketTag)); }
  VLUImarketLayer* openMarket() {
    // The farm's opening is finished once per test. A test that has called finishOpening itself
    // must set opened_ first, or it would run a second time here.
    if (!opened_) finishOpening();
    opened_ = true;
    farm->shopCallBack(nullptr);
    advance(0.5);
    return market();
  }
  // A market sale that ends `secondsLeft` from now.
  void startEndingSale(double secondsLeft) {
    // The old records are cleared so that this sale is the sole one. It was updated an hour ago
    // and finishes secondsLeft from now, so it is already running when the market opens.
    const fnd::Date now = VLSaleLayer::localNow();
    data().saleInfo().clear();
    data().saleInfo().push_back(fnd::Value::dict({{"updated_at", fnd::Value(now - kHour)},
                                                  {"finish", fnd::Value(now + secondsLeft)},
                                                  {"sale_type", 2},
                                                  {"sale_percentage", 200},
                                                  {"sale_id1", 403},
                                                  {"sale_id2", 0},
                                                  {"sale_id3", 0}}));
  }
  // The announcement is there until `end` and gone at most a second after it; the market stays.
  void expectGoneWithinASecondOf(fnd::Date end) {
    // A failed ASSERT here leaves this helper but not the calling test, so callers check the
    // market for null themselves beforehand.
    VLUImarketLayer* m = market();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->announcementBanner()->isVisible());
    // The clock is read again because opening the market has used up part of the time. This stops
    // half a second before the end, and the 1.5 seconds below stop one second after it. With an
    // end 40 seconds away and 0.5 already spent, the steps are 39 and 1.5. The end must be more
    // than half a second off.
    advance(end - localNow() - 0.5);
    EXPECT_NE(m->currentInfoIndex(), AnnouncementBanner::kNone) << "still running";
    advance(1.5);
    EXPECT_EQ(m->currentInfoIndex(), AnnouncementBanner::kNone);
    EXPECT_FALSE(m->announcementBanner()->isVisible());
    EXPECT_EQ(market(), m) << "the market itself stays open";
  }
  eng::ImageMenuItem* rouletteButton() { return dynamic_cast<eng::ImageMenuItem*>(farm->hudMenu()->getChildByTag(71)); }
};

TEST_F(MarketNews, OpeningDuringASeriesMarksItSeenAndTheFarmsRouletteStopsBlinking) {
  startSeries();
  finishOpening();
  // finishOpening has just been called directly, because the blinking button must be checked
  // before the market opens. The flag keeps openMarket from repeating it.
  opened_ = true;
  farm->windowMake();
  ASSERT_NE(rouletteButton(), nullptr);
  // Blinking is measured by the actions running on the button's normal image: more than zero while
  // the series is unseen, exactly zero once it is seen.
  EXPECT_GT(rouletteButton()->normalImage()->numberOfRunningActions(), 0u) << "a new series: the button blinks";
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(data().lastAccessLimitedDecoSeriesID(), 1);
  EXPECT_FALSE(VLUIRouletteLayer::isUpdatedLimitedDecoRoulette());
  EXPECT_EQ(saved()->lastAccessLimitedDecoSeriesID(), 1) << "saved with the opening";
  EXPECT_EQ(m->limitedDecoSeries(), 1);
  EXPECT_EQ(m->currentInfoIndex(), AnnouncementBanner::kSeries);
  ASSERT_NE(m->announcementBanner(), nullptr);
  EXPECT_TRUE(m->announcementBanner()->isVisible());
  EXPECT_NE(m->announcementBanner()->titleLabel()->string().find("The Queen's Garden"), std::string::npos);
  m->marketCancelCallback(nullptr);
  advance(0.5);
  ASSERT_EQ(market(), nullptr);
  // The button is fetched again after the market closes instead of being kept from before, so the
  // check holds even if the farm has rebuilt its menu.
  ASSERT_NE(rouletteButton(), nullptr);
  EXPECT_EQ(rouletteButton()->normalImage()->numberOfRunningActions(), 0u) << "seen: no more blinking";
}

TEST_F(MarketNews, ASeriesThatEndsWhileTheMarketIsOpenLeavesItWithinASecond) {
  const fnd::Date end = localNow() + 40;
  // The series begins 48 hours less 40 seconds ago and lasts 48 hours, which leaves 40 seconds and
  // matches the end computed above.
  startSeries(1, -48 * kHour + 40, 48);
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->currentInfoIndex(), AnnouncementBanner::kSeries);
  expectGoneWithinASecondOf(end);
  EXPECT_EQ(m->limitedDecoSeries(), VLUIRouletteLayer::kNoSeries);
}

TEST_F(MarketNews, ASaleThatEndsWhileTheMarketIsOpenLeavesItWithinASecond) {
  const fnd::Date end = localNow() + 40;
  startEndingSale(40);
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->currentInfoIndex(), AnnouncementBanner::kSale);
  // The price is taken while the sale runs, to be compared with the same sum after the sale's
  // record has gone.
  const int price = VLUImarketLayer::salePrice(100, m->saleRatio());
  expectGoneWithinASecondOf(end);
  EXPECT_TRUE(data().saleInfo().empty()) << "the ended sale's record is pruned";
  EXPECT_EQ(VLUImarketLayer::salePrice(100, m->saleRatio()), price) << "prices shown stay until the market reopens";
}

TEST_F(MarketNews, DecorationsWithAFunctionCarryTheSpecialBand) {
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  int banded = 0;
  for (int tab : {0, 3, 4, 5}) {
    m->reloadTab(tab);
    for (unsigned i = 0; i < unsigned(m->rowCount(tab)); ++i) {
      // Scrolling left by i card widths brings card i to the table's edge before its cell is asked
      // for; card 2 needs an offset of minus two widths.
      m->tableView()->setContentOffset({-float(i) * VLUImarketLayer::kCellSize.width, 0});
      eng::TableViewCell* cell = m->tableView()->cellAtIndex(i);
      ASSERT_TRUE(cell && !cell->children().empty());
      // A band is expected just for a nonzero effect_code on tabs 3 to 5. Tab 0 is the
      // counter-case: its cards must have none, whatever their rows hold.
      const bool function = tab >= 3 && m->row(tab, int(i))->get("effect_code").intValue() != 0;
      eng::Node* band = cell->children().front()->getChildByTag(VLUImarketLayer::kFunctionBandTag);
      EXPECT_EQ(band != nullptr, function) << "tab " << tab << " card " << i;
      banded += band != nullptr;
    }
  }
  // Without this, tables holding no function decoration at all would pass the loop above.
  EXPECT_GT(banded, 0);
}

TEST_F(MarketNews, TheButtonsUnderTheCardsOpenTheHelpPageAndTheFlyingDecorations) {
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->functionButton(), nullptr);
  ASSERT_NE(m->flyingButton(), nullptr);
  // The positions are taken as centres, so half a width is added or subtracted to compare the help
  // button's right edge with the flying button's left edge.
  EXPECT_LT(m->functionButton()->position().x + m->functionButton()->contentSize().width / 2,
            m->flyingButton()->position().x - m->flyingButton()->contentSize().width / 2)
      << "each button has a place of its own";
  m->functionButton()->activate();
  auto* page = dynamic_cast<VLWebViewLayer*>(m->getChildByTag(VLUImarketLayer::kWebPageTag));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->zOrder(), VLUImarketLayer::kWebPageZ);
  for (bool debug : {false, true})
    EXPECT_EQ(VLUImarketLayer::functionPageURL(debug), webnotice::noticeFolder(debug) + "/web_en/others/function_deco.html");
  EXPECT_FALSE(m->isInputEnabled()) << "the page keeps the market still";
  // The page's close button lies over none of the market's buttons (its close among them).
  auto world = [](eng::Node& n) {
    // Both corners are converted, not just the origin, so a scaled parent changes the size as well
    // as the place.
    const eng::Rect b = n.boundingBox();
    const eng::Vec2 low = n.parent()->convertToWorldSpace(b.origin);
    const eng::Vec2 high = n.parent()->convertToWorldSpace({b.origin.x + b.size.width, b.origin.y + b.size.height});
    return eng::Rect{low.x, low.y, high.x - low.x, high.y - low.y};
  };
  ASSERT_TRUE(page->button(VLWebViewLayer::kCloseTag));
  const eng::Rect close = world(*page->button(VLWebViewLayer::kCloseTag));
  int marketButtons = 0;
  std::function<void(eng::Node&)> walk = [&](eng::Node& n) {
    // The page is itself a child of the market. Its subtree is skipped, or its close button would
    // be compared with itself and fail.
    if (&n == page) return;
    if (auto* item = dynamic_cast<eng::MenuItem*>(&n); item && item->isVisible()) {
      ++marketButtons;
      const eng::Rect r = world(*item);
      // Two boxes are apart when one ends at or before the other's start on either axis. Touching
      // edges pass: a close button from 100 to 140 and a market button starting at 140 don't
      // overlap.
      const bool apart = r.origin.x >= close.origin.x + close.size.width || close.origin.x >= r.origin.x + r.size.width ||
                         r.origin.y >= close.origin.y + close.size.height || close.origin.y >= r.origin.y + r.size.height;
      EXPECT_TRUE(apart) << "a market button at " << r.origin.x << ", " << r.origin.y << " under the page's close";
    }
    for (const auto& c : n.children()) walk(*c);
  };
  walk(*m);
  // Guards against a walk that finds no buttons and so proves nothing.
  EXPECT_GT(marketButtons, 3);
  // The page must be gone and the market's input back before the next button is tried.
  page->cancelNotice();
  stepFrames(2);
  EXPECT_TRUE(m->isInputEnabled());
  m->flyingButton()->activate();
  EXPECT_NE(dynamic_cast<VLUIFlyingDecoInventoryLayer*>(m->getChildByTag(VLUImarketLayer::kFlyingInventoryTag)), nullptr);
}

TEST_F(MarketNews, ThePictureBookOpensOverTheMarketAndTheRouletteOnTheFarm) {
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  m->openPictureBook(nullptr);
  auto* book = dynamic_cast<VLUIBookSelectionLayer*>(m->getChildByTag(VLUIBookSelectionLayer::kTag));
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->zOrder(), VLUIBookSelectionLayer::kZ);
  EXPECT_EQ(book->mainFarmScene(), farm.get());
  EXPECT_FALSE(m->isInputEnabled());
  EXPECT_FALSE(farm->isInputEnabled());
  // A second request while the book is open must not stack another one; the count below stays at
  // one.
  m->openPictureBook(nullptr);
  EXPECT_EQ(std::count_if(m->children().begin(), m->children().end(),
                          [](const auto& c) { return c->tag() == VLUIBookSelectionLayer::kTag; }),
            1);
  book->quitLayer();
  stepFrames(2);
  EXPECT_EQ(m->getChildByTag(VLUIBookSelectionLayer::kTag), nullptr);
  EXPECT_TRUE(m->isInputEnabled()) << "the market is back";
  // This starts from the market with the book already closed. The market is replaced by the hub on
  // the farm, not covered by it.
  m->saleWindowMake(nullptr);
  stepFrames(2);
  EXPECT_EQ(market(), nullptr) << "the market makes way";
  EXPECT_NE(hub(), nullptr) << "for the roulette hub on the farm";
}

TEST_F(MarketNews, PicturesOfTheMarketWithTheSeriesAndASpecialCard) {
  startSeries();
  // A series and a sale run together here. The test keeps a picture for the eye and checks nothing
  // about which of them the banner shows.
  startSale();
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  m->reloadTab(3);
  advance(1.6);
  shoot("market_series_banner.png");
}

}  // namespace

namespace {

using namespace roulette;

// The market's banner and buttons on every screen: inside the window, clear of one another.
class MarketNewsScreens : public MarketNews, public ::testing::WithParamInterface<const char*> {
 protected:
  // The parameter picks the device the fixture runs on, so each TEST_P body is repeated per
  // screen. The TEST_F cases of MarketNews are not repeated.
  const char* device() const override { return GetParam(); }
  static bool apart(const eng::Rect& a, const eng::Rect& b) {
    return a.origin.x + a.size.width <= b.origin.x || b.origin.x + b.size.width <= a.origin.x ||
           a.origin.y + a.size.height <= b.origin.y || b.origin.y + b.size.height <= a.origin.y;
  }
};

TEST_P(MarketNewsScreens, TheBannerAndTheButtonsStandClearOfEachOther) {
  startSeries();
  VLUImarketLayer* m = openMarket();
  ASSERT_NE(m, nullptr);
  m->reloadTab(3);
  advance(1.6);
  for (const eng::Node* n : {static_cast<eng::Node*>(m->announcementBanner()), static_cast<eng::Node*>(m->functionButton()),
                             static_cast<eng::Node*>(m->flyingButton())})
    EXPECT_TRUE(onScreen(n));
  // Boxes are compared in world points because the banner and the buttons may have different
  // parents.
  const eng::Rect banner = farmshot::worldBox(m->announcementBanner());
  const eng::Rect help = farmshot::worldBox(m->functionButton()), flying = farmshot::worldBox(m->flyingButton());
  EXPECT_TRUE(apart(help, flying));
  // The banner keeps to the strip above the tabs.
  for (int tab = 0; tab < VLUImarketLayer::kTabs; ++tab) EXPECT_TRUE(apart(banner, farmshot::worldBox(m->tabButton(tab))));
  // The device name is part of the file name, so one screen's picture doesn't overwrite another's.
  shoot((std::string("market_news_") + GetParam() + ".png").c_str());
}

INSTANTIATE_TEST_SUITE_P(Devices, MarketNewsScreens, ::testing::Values("phone", "phone-568", "pad"), deviceTestName);

}  // namespace
