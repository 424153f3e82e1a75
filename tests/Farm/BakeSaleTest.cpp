// The bake sale of a discovered market over the farm: sale values at and away from a sweet's home
// market, the rows of the sweet grid, the count buttons (tap and hold), selling (paid and saved),
// and the first visit whose gift is given once.
#include "support/FarmSceneFixture.h"
#include "support/FarmScreenshot.h"

#include <filesystem>

#include "UILayers/MarketWindows.h"
#include "UILayers/VLUIBakeSaleLayer.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "engine/Director.h"
#include "engine/Renderer.h"

namespace {

class BakeSale : public FarmSceneFixture {
 protected:
  void prepare(UserData& d) override {
    registerMarketWindows();
    d.setGold(100);
    openQuietly(d);
    for (int id : {101, 102, 103, 104, 201}) d.marketUnlock().set(fnd::Value(id), fnd::Value(true));
  }
  void TearDown() override {
    window = nullptr;
    unregisterMarketWindows();
    FarmSceneFixture::TearDown();
  }
  VLUIBakeSaleLayer* open(int market) {
    window = VLUIBakeSaleLayer::layerWithLayer(farm.get(), market);
    EXPECT_TRUE(window);
    if (!window) return nullptr;
    farm->addChild(window.get(), 1999, 82);
    advance(0.5);
    return window.get();
  }
  void hold(int id, int count) { data().foodPossession().set(fnd::Value(std::to_string(id)), fnd::Value(count)); }
  int held(int id) { return data().foodPossession().get(fnd::Value(std::to_string(id))).intValue(); }
  const fnd::Value& sweet(int id) {
    for (int t = 0; t < 3; ++t)
      for (const fnd::Value& f : window->list(t))
        if (f.get("id").intValue() == id) return f;
    static const fnd::Value none;
    ADD_FAILURE() << "sweet " << id << " is not listed";
    return none;
  }
  VLUIConfirmLayer* dialog() {
    VLUIConfirmLayer* found = nullptr;
    for (eng::Node* child : window->children())
      if (auto* d = dynamic_cast<VLUIConfirmLayer*>(child)) found = d;
    return found;
  }
  fnd::RefPtr<UserData> saved() { return user->loadSettingsFromFile(User::savePathForSlot(user->saveSlot())); }

  fnd::RefPtr<VLUIBakeSaleLayer> window;
};

TEST(BakeSaleRules, ValuesAtAndAwayFromTheHomeMarket) {
  EXPECT_EQ(VLUIBakeSaleLayer::saleValue(10, 10, true), 115);
  EXPECT_EQ(VLUIBakeSaleLayer::saleValue(10, 10, false), 100);
  EXPECT_EQ(VLUIBakeSaleLayer::saleValue(3, 7, true), 24);
}

TEST(BakeSaleRules, RowsEndInOneEmptyRow) {
  struct {
    int sweets;
    unsigned rows;
  } cases[] = {{0, 1}, {3, 2}, {4, 3}, {6, 3}, {7, 4}};
  for (const auto& c : cases) EXPECT_EQ(VLUIBakeSaleLayer::rowCountFor(c.sweets), c.rows) << c.sweets;
}

TEST_F(BakeSale, FirstVisitGiftIsGivenOnceAndSaved) {
  finishOpening();
  ASSERT_FALSE(data().bakeSaleTutorialFinished());
  ASSERT_NE(open(1), nullptr);
  EXPECT_EQ(held(101), 2);
  ASSERT_NE(saved(), nullptr);
  EXPECT_EQ(saved()->foodPossession().get(fnd::Value("101")).intValue(), 2);
  // Both pieces sold: the first visit ends and the dialog's OK closes the window.
  window->pushSweet(sweet(101));
  EXPECT_EQ(window->currentCount(), 2);
  window->pushSellout();
  EXPECT_TRUE(data().bakeSaleTutorialFinished());
  EXPECT_EQ(held(101), 0);
  EXPECT_EQ(data().Gold(), 100 + VLUIBakeSaleLayer::saleValue(2, 12, true));
  ASSERT_NE(saved(), nullptr);
  EXPECT_TRUE(saved()->bakeSaleTutorialFinished());
  EXPECT_EQ(saved()->Gold(), data().Gold());
  ASSERT_NE(dialog(), nullptr);
  dialog()->pushOk();
  advance(0.5);
  EXPECT_EQ(farm->getChildByTag(82), nullptr);
  // The next opening gives nothing.
  ASSERT_NE(open(1), nullptr);
  EXPECT_EQ(held(101), 0);
}

TEST_F(BakeSale, SellingAwayFromHomePaysThePlainPriceAndKeepsOnePieceChosen) {
  finishOpening();
  data().setBakeSaleTutorialFinished(true);
  hold(102, 10);
  ASSERT_NE(open(1), nullptr);  // sweet 102's home is market 2
  window->pushSweet(sweet(102));
  EXPECT_EQ(window->numberLabel()->string(), "10/10");
  EXPECT_EQ(window->valueLabel()->string(), "180");
  window->pressButton(false);
  window->releaseButtons();  // a tap: 10 -> 9
  EXPECT_EQ(window->currentCount(), 9);
  window->pushSellout();
  EXPECT_EQ(data().Gold(), 100 + 9 * 18);
  EXPECT_EQ(held(102), 1);
  EXPECT_EQ(window->currentCount(), 1);
  EXPECT_EQ(window->maxCount(), 1);
  EXPECT_EQ(saved()->foodPossession().get(fnd::Value("102")).intValue(), 1);
}

TEST_F(BakeSale, TapsWrapAround) {
  finishOpening();
  data().setBakeSaleTutorialFinished(true);
  hold(103, 5);
  ASSERT_NE(open(1), nullptr);
  window->pushSweet(sweet(103));
  window->pressButton(true);
  window->releaseButtons();  // plus at the stock: 1
  EXPECT_EQ(window->currentCount(), 1);
  window->pressButton(false);
  window->releaseButtons();  // minus at 1: the stock
  EXPECT_EQ(window->currentCount(), 5);
}

TEST_F(BakeSale, HoldingPlusRepeatsThenSpeedsUpAfterThreeSeconds) {
  finishOpening();
  data().setBakeSaleTutorialFinished(true);
  hold(104, 25);
  ASSERT_NE(open(1), nullptr);
  window->pushSweet(sweet(104));
  for (int i = 0; i < 24; ++i) {
    window->pressButton(false);
    window->releaseButtons();
  }
  ASSERT_EQ(window->currentCount(), 1);
  window->pressButton(true);
  advance(0.1);
  EXPECT_EQ(window->currentCount(), 1);
  advance(0.15);
  EXPECT_EQ(window->currentCount(), 2);  // the first step 0.2 s after the press
  advance(2.6);
  const int atThree = window->currentCount();
  EXPECT_GE(atThree, 14);
  EXPECT_LE(atThree, 16);
  advance(0.4);  // two steps of 2 once 3 s have passed
  EXPECT_EQ(window->currentCount(), atThree + 4);
  advance(3);
  EXPECT_EQ(window->currentCount(), 25);
  window->releaseButtons();
  EXPECT_EQ(window->currentCount(), 25) << "a release after holding is not a tap";
}

TEST_F(BakeSale, SellingWithNothingChosenSaysSo) {
  finishOpening();
  data().setBakeSaleTutorialFinished(true);
  ASSERT_NE(open(1), nullptr);
  window->pushSellout();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(data().Gold(), 100);
}

TEST_F(BakeSale, PictureOfTheFirstVisit) {
  finishOpening();
  hold(102, 4);
  ASSERT_NE(open(1), nullptr);
  window->pushSweet(sweet(101));
  advance(0.2);
  eng::SoftwareRenderer r(eng::Director::shared().winSize(), 1);
  farmshot::drawScene(r, {0, 0, 0, 255});
  const std::filesystem::path out = farmshot::screenshotPath("bake_sale.png");
  ASSERT_TRUE(r.capturePNG(out));
  EXPECT_GT(std::filesystem::file_size(out), 1000u);

  // The count buttons (red minus, green plus) stand whole on the sale panel, clear of the count between them.
  constexpr uint32_t kMinusRed = 0xee6a5a, kPlusGreen = 0x7cc95a;
  const eng::Node* panel = window->minusButton()->parent()->getChildByTag(1);
  ASSERT_TRUE(panel);
  const eng::Rect p = farmshot::worldBox(panel);
  const eng::Rect minus = farmshot::worldBox(window->minusButton()), plus = farmshot::worldBox(window->plusButton());
  EXPECT_GT(farmshot::share(r, farmshot::inner(minus), kMinusRed, 16), 0.3) << "the minus button is drawn";
  EXPECT_GT(farmshot::share(r, farmshot::inner(plus), kPlusGreen, 16), 0.3) << "the plus button is drawn";
  EXPECT_LT(farmshot::share(r, {p.origin.x - 8, minus.origin.y, 8, minus.size.height}, kMinusRed, 16), 0.02)
      << "the minus button reaches past the panel's left edge";
  EXPECT_LT(farmshot::share(r, {p.origin.x + p.size.width, plus.origin.y, 8, plus.size.height}, kPlusGreen, 16), 0.02)
      << "the plus button reaches past the panel's right edge";
  const eng::Rect count = farmshot::worldBox(window->numberLabel());
  EXPECT_LT(farmshot::share(r, count, kMinusRed, 16) + farmshot::share(r, count, kPlusGreen, 16), 0.02)
      << "a count button covers the count";
}

}  // namespace
