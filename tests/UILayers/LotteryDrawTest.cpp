// The weighted lottery over the premium box and a series box: its frequencies from a fixed seed,
// the prices and reports of every kind of draw, the rare first prize of a series five-draw (also
// where chance cannot find one), the completion counters, and the draws that sell nothing.
#include "RouletteFixture.h"

#include <map>

#include "UILayers/VLLotteryDraw.h"

namespace {

using namespace roulette;

class LotteryDraw : public RouletteFixture {
 protected:
  void prepareRoulette(UserData& d) override { d.setJewel(100000); }
  // The shipped series' box, built for series 1.
  fnd::Value* seriesBox() {
    startSeries();
    return VLUIRouletteLayer::dictionaryWithSeries(1);
  }
  // Sets the weights of the series box (positions 0 to 7).
  static void setWeights(fnd::Value* box, const std::vector<int>& weights) {
    fnd::Array w(15, fnd::Value(0));
    for (size_t k = 0; k < weights.size(); ++k) w[k] = weights[k];
    box->mutableDict()->set("box_info", fnd::Value(std::move(w)));
  }
};

TEST_F(LotteryDraw, ThePremiumBoxDrawsOneTwoThreeThreeThreeFromAFixedSeed) {
  auto lottery = VLLotteryDraw::lotteryWithData(nullptr);
  EXPECT_EQ(lottery->itemBox(), (std::vector<int>{1008, 1009, 1009, 416, 416, 416, 813, 813, 813, 424, 424, 424}));
  cry::Random::shared().seed(20250101);
  constexpr int kDraws = 12000;
  std::map<int, int> counts;
  data().setJewel(int64_t(kDraws) * 200);
  // A record whose tutorial is not finished is not written, so the many draws stay quick.
  data().setTutorialFinished(false);
  for (int i = 0; i < kDraws / 5; ++i)
    for (int id : lottery->drawFiveItems()) ++counts[id];
  data().setTutorialFinished(true);
  const std::map<int, double> expected = {{1008, 1 / 12.0}, {1009, 2 / 12.0}, {416, 3 / 12.0}, {813, 3 / 12.0}, {424, 3 / 12.0}};
  for (const auto& [id, share] : expected) {
    EXPECT_NEAR(counts[id] / double(kDraws), share, 0.012) << "item " << id;
    EXPECT_EQ(stock(id), counts[id]) << "each prize is one more in the warehouse";
  }
  EXPECT_EQ(counts.size(), 5u);
}

TEST_F(LotteryDraw, PricesAndReportsOfEveryDraw) {
  fnd::Value* box = seriesBox();
  ASSERT_NE(box, nullptr);
  struct Case {
    const char* what;
    bool series, five;
    int price;
    const char* event;
    const char* report;
  } cases[] = {
      {"premium single", false, false, 50, "premium_gacha", "1912"},
      {"premium five", false, true, 200, "premium_gacha", "817"},
      {"series five before any single", true, true, 120, "purchase_roulette", "815"},
      {"first series single", true, false, 10, "purchase_roulette", "1910"},
      {"next series single", true, false, 30, "purchase_roulette", "1911"},
      {"series five after it", true, true, 120, "purchase_roulette", "815"},
  };
  for (const Case& c : cases) {
    clearReports();
    const int64_t before = data().Jewel();
    auto lottery = VLLotteryDraw::lotteryWithData(c.series ? VLUIRouletteLayer::heldSeriesBox(1) : nullptr);
    if (c.five) EXPECT_EQ(lottery->drawFiveItems().size(), 5u) << c.what;
    else EXPECT_NE(lottery->drawOneItem(), 0) << c.what;
    EXPECT_EQ(before - data().Jewel(), c.price) << c.what;
    EXPECT_EQ(reports(c.event), std::vector<std::string>{c.report}) << c.what;
    EXPECT_EQ(reports(c.event, "jewel"), std::vector<std::string>{std::to_string(c.price)}) << c.what;
    EXPECT_EQ(saved()->Jewel(), data().Jewel()) << c.what << ": saved with the draw";
  }
  EXPECT_TRUE(VLUIRouletteLayer::heldSeriesBox(1)->get("purchase").boolValue());
  EXPECT_TRUE(data().flagPurchaseLimitedDecoSeries().get(fnd::Value("1")).boolValue());
}

TEST_F(LotteryDraw, TheFirstPrizeOfASeriesFiveDrawIsAlwaysRareOne) {
  fnd::Value* box = seriesBox();
  ASSERT_NE(box, nullptr);
  cry::Random::shared().seed(99);
  int repeats = 0;
  for (int i = 0; i < 60; ++i) {
    const std::vector<int> prizes = VLLotteryDraw::lotteryWithData(VLUIRouletteLayer::heldSeriesBox(1))->drawFiveItems();
    ASSERT_EQ(prizes.size(), 5u);
    EXPECT_EQ(plist->getMarketkeyvalueByID(prizes[0], "rare").intValue(), 1) << "prize " << prizes[0];
    for (size_t a = 0; a < 5; ++a)
      for (size_t b = a + 1; b < 5; ++b) repeats += prizes[a] == prizes[b];
  }
  EXPECT_GT(repeats, 0) << "the picks are made with replacement";
}

TEST_F(LotteryDraw, ARareFirstPrizeChanceCannotFindIsTakenAmongTheRareSlotsAndNoneRareEndsToo) {
  fnd::Value* box = seriesBox();
  ASSERT_NE(box, nullptr);
  // 434 (position 1) is the one rare-1 item weighed: one slot among about 7,000.
  setWeights(box, {1000, 1, 1000, 1000, 1000, 1000, 1000, 0});
  cry::Random::shared().seed(5);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(VLLotteryDraw::lotteryWithData(VLUIRouletteLayer::heldSeriesBox(1))->drawFiveItems().at(0), 434);
  // No weighed item of rarity 1: the draw still ends, with a plain first prize.
  setWeights(VLUIRouletteLayer::heldSeriesBox(1), {0, 0, 5, 5});
  const std::vector<int> prizes = VLLotteryDraw::lotteryWithData(VLUIRouletteLayer::heldSeriesBox(1))->drawFiveItems();
  ASSERT_EQ(prizes.size(), 5u);
  EXPECT_TRUE(prizes[0] == 436 || prizes[0] == 437);
}

TEST_F(LotteryDraw, CountsRiseAndCompletionCountsDifferentItems) {
  fnd::Value* box = seriesBox();
  ASSERT_NE(box, nullptr);
  // Weights 4, 0, 6 over a box of two positions: four copies of position 0 alone.
  setWeights(box, {4, 0, 6});
  box->mutableDict()->set("box_size", 2);
  auto lottery = VLLotteryDraw::lotteryWithData(VLUIRouletteLayer::heldSeriesBox(1));
  EXPECT_EQ(lottery->itemBox(), (std::vector<int>{435, 435, 435, 435}));
  EXPECT_EQ(lottery->drawOneItem(), 435);
  EXPECT_EQ(lottery->drawOneItem(), 435);
  const fnd::Value* held = VLUIRouletteLayer::heldSeriesBox(1);
  EXPECT_EQ(held->get("completed").intValue(), 1);
  EXPECT_EQ(held->get("item_list").at(0).get("count").intValue(), 2);
  EXPECT_EQ(held->get("item_list").at(1).get("count").intValue(), 0);
  EXPECT_EQ(stock(435), 2);
}

TEST_F(LotteryDraw, DrawingEveryItemOnceCompletesTheSeries) {
  fnd::Value* box = seriesBox();
  ASSERT_NE(box, nullptr);
  const int size = box->get("box_size").intValue();
  ASSERT_EQ(size, 8);
  for (int k = 0; k < size; ++k) {
    std::vector<int> only(size_t(size), 0);
    only[size_t(k)] = 1;
    setWeights(VLUIRouletteLayer::heldSeriesBox(1), only);
    VLLotteryDraw::lotteryWithData(VLUIRouletteLayer::heldSeriesBox(1))->drawOneItem();
  }
  EXPECT_EQ(VLUIRouletteLayer::heldSeriesBox(1)->get("completed").intValue(), size);
}

TEST_F(LotteryDraw, AnEmptyBoxOrAShortBalanceSellsNothing) {
  fnd::Value* box = seriesBox();
  ASSERT_NE(box, nullptr);
  struct Case {
    const char* what;
    int64_t jewels;
    std::vector<int> weights;
    int boxSize;
    bool sold;
  } cases[] = {
      {"no positions", 1000, {1, 1}, 0, false},
      {"all weights 0", 1000, {0, 0, 0}, 3, false},
      {"short by one", 9, {1, 1}, 2, false},
      {"exactly the price", 10, {1, 1}, 2, true},
  };
  for (const Case& c : cases) {
    fnd::Value* b = VLUIRouletteLayer::heldSeriesBox(1);
    setWeights(b, c.weights);
    b->mutableDict()->set("box_size", c.boxSize);
    b->mutableDict()->set("purchase", false);
    data().setJewel(c.jewels);
    clearReports();
    const int before = stock(435) + stock(434);
    const int prize = VLLotteryDraw::lotteryWithData(b)->drawOneItem();
    EXPECT_EQ(prize != 0, c.sold) << c.what;
    EXPECT_EQ(data().Jewel(), c.sold ? c.jewels - 10 : c.jewels) << c.what;
    EXPECT_EQ(reports("purchase_roulette").size(), c.sold ? 1u : 0u) << c.what;
    EXPECT_EQ(stock(435) + stock(434) - before, c.sold ? 1 : 0) << c.what;
    EXPECT_EQ(VLUIRouletteLayer::heldSeriesBox(1)->get("purchase").boolValue(), c.sold) << c.what;
    if (c.jewels == 1000) {
      EXPECT_TRUE(VLLotteryDraw::lotteryWithData(VLUIRouletteLayer::heldSeriesBox(1))->drawFiveItems().empty()) << c.what;
    }
  }
}

// A downloaded roulette whose every weight is 0 (a table taken, for no weight is beyond its bound)
// builds a box of no positions: neither draw sells, takes a jewel or grants an item, and the log
// says why.
TEST_F(LotteryDraw, ARouletteWhoseWeightsAreAllZeroSellsAndGrantsNothing) {
  startSeries(1, -kHour, 48, std::vector<int>(15, 0));
  fnd::Value* box = VLUIRouletteLayer::dictionaryWithSeries(1);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->get("box_size").intValue(), 0);
  data().setJewel(1000);
  const fnd::Dict warehouse = data().warehouse();
  clearReports();
  testsupport::LogCapture log;
  EXPECT_EQ(VLLotteryDraw::lotteryWithData(box)->drawOneItem(), 0);
  EXPECT_TRUE(VLLotteryDraw::lotteryWithData(box)->drawFiveItems().empty());
  EXPECT_EQ(data().Jewel(), 1000);
  EXPECT_TRUE(data().warehouse() == warehouse);
  EXPECT_TRUE(reports("purchase_roulette").empty());
  EXPECT_TRUE(log.contains(fnd::LogLevel::Error, "the series box is empty; the"));
}

TEST_F(LotteryDraw, OpeningABoardNeitherSeedsNorDrawsFromTheRandomService) {
  startSeries();
  cry::Random::shared().seed(42);
  cry::Random reference(42);
  // Asking for the series schedules its reminder, whose jitter is one draw.
  EXPECT_EQ(VLUIRouletteLayer::validSeriesOfLimitedDecoRoulette(), 1);
  reference.random();
  auto board = VLUIPremiumRouletteBoardLayer::layerWithLayer(farm.get());
  farm->addChild(board.get(), 200);
  stepFrames(2);
  EXPECT_EQ(cry::Random::shared().random(), reference.random());
}

}  // namespace
