// The pop chain around a charged big mushroom: one mushroom every 2 s on a free cell near it
// (within two cells while more than half of its charge is left, within one cell after), never on
// its own cells, not counted for the cap; it ends with the charge, in Move mode, or at once for a
// big mushroom whose charge has no length; picking its mushrooms leaves the cap as it was.
#include <optional>

#include "FarmMushroomFixture.h"
#include "User.h"
#include "VLEvent.h"
#include "engine/Action.h"

namespace {

constexpr int kBigMushroomItem = 422;  // "seconds" 3600
constexpr double kCharge = 3600;

class FarmMushroomBigTest : public FarmMushroomFixture {
 protected:
  void SetUp() override {
    FarmMushroomFixture::SetUp();
    // Buy the four blocks around the starting land so the big mushroom has room around it.
    for (eng::Vec2 c : {eng::Vec2(34, 40), eng::Vec2(46, 40), eng::Vec2(40, 34), eng::Vec2(40, 46)}) mapU().removeExpandableBlock(c);
  }

  // A big mushroom at (40, 44) (cells 39-40 x 43-44) with the charge share left.
  TileData* bigMushroom(std::optional<double> shareLeft, int item = kBigMushroomItem, int gid = 18) {
    auto big = mapU().tileMake(mapU().positionAt({40, 44}), gid, item, false);
    EXPECT_TRUE(big);
    if (!big) return nullptr;
    if (shareLeft) big->setTime(fnd::Date::now() + kCharge * *shareLeft);
    else big->setTime(std::nullopt);
    return big.get();
  }
  void charge(int tag) {
    queue().pushEventAndExecute(VLEvent::eventWithValue(tag, EventPriority::Immediate, "mushroomActivationEvent"));
  }
  void charge() { charge(40 + 80 * 44); }
  bool chainRuns() { return farm->getActionByTag(VLTileBaseClass::kFastPopTag) != nullptr; }
  static bool ownCell(const TileData* m) { return (m->x() == 39 || m->x() == 40) && (m->y() == 43 || m->y() == 44); }
};

struct AreaCase {
  double shareLeft;
  int reach;  // the square x - reach .. x + reach - 1 around (40, 44)
};

class FarmMushroomBigAreaTest : public FarmMushroomBigTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(FarmMushroomBigAreaTest, PopsEveryTwoSecondsWithinItsSquare) {
  const AreaCase c = GetParam();
  ASSERT_TRUE(bigMushroom(c.shareLeft));
  data().setPoppedMushrooms(2);  // the regular schedule is at its cap and stays out of the way
  charge();
  EXPECT_TRUE(chainRuns());
  advance(1.9);
  EXPECT_TRUE(mushrooms(false).empty()) << "the first pop comes 2 s after the charge";
  advance(0.2);
  EXPECT_EQ(mushrooms(false).size(), 1u);
  advance(16);
  const std::vector<TileData*> popped = mushrooms(false);
  EXPECT_EQ(popped.size(), 9u) << "one every 2 s";
  bool outsideInner = false;
  for (const TileData* m : popped) {
    EXPECT_GE(m->x(), 40 - c.reach);
    EXPECT_LE(m->x(), 40 + c.reach - 1);
    EXPECT_GE(m->y(), 44 - c.reach);
    EXPECT_LE(m->y(), 44 + c.reach - 1);
    EXPECT_FALSE(ownCell(m)) << m->x() << "," << m->y();
    EXPECT_GE(m->ID(), 10);
    EXPECT_LE(m->ID(), 12);
    outsideInner |= m->x() < 38 || m->x() > 41 || m->y() < 42 || m->y() > 45;
  }
  EXPECT_EQ(outsideInner, c.reach == 3);
  EXPECT_EQ(data().poppedMushrooms(), 2) << "pops around a big mushroom are not counted";
  EXPECT_TRUE(chainRuns());
}

INSTANTIATE_TEST_SUITE_P(ChargeLeft, FarmMushroomBigAreaTest, ::testing::Values(AreaCase{0.6, 3}, AreaCase{0.4, 2}));

TEST_F(FarmMushroomBigTest, WithoutAFreeCellTheChainGoesOnAndPopsNothing) {
  ASSERT_TRUE(bigMushroom(0.4));
  for (int x = 38; x <= 41; ++x)
    for (int y = 42; y <= 45; ++y)
      if (mapU().AreaEmptyCheck({float(x), float(y)}, 11)) mapU().setCell(x, y, 10);
  charge();
  advance(10.1);
  EXPECT_TRUE(mushrooms(false).empty());
  EXPECT_TRUE(chainRuns());
}

struct EndCase {
  const char* what;
  std::optional<double> shareLeft;
  int item;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.what; }

class FarmMushroomBigEndTest : public FarmMushroomBigTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(FarmMushroomBigEndTest, AChargeThatIsOverPopsNothingAndEndsTheChain) {
  const EndCase c = GetParam();
  SCOPED_TRACE(c.what);
  ASSERT_TRUE(bigMushroom(c.shareLeft, c.item));
  charge();
  advance(30);
  EXPECT_TRUE(mushrooms(false).empty());
  EXPECT_FALSE(chainRuns());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, FarmMushroomBigEndTest,
    ::testing::Values(EndCase{"charge run out", -0.01, kBigMushroomItem}, EndCase{"no charge time", std::nullopt, kBigMushroomItem},
                      EndCase{"time beyond the charge length", 2.0, kBigMushroomItem},
                      EndCase{"no charge length", 0.5, 99999},
                      // Neither a charge length ("seconds") nor a time: the share left is no number.
                      EndCase{"no charge length and no time", std::nullopt, 99999}));

TEST_F(FarmMushroomBigTest, TheChainEndsWhenItsChargeRunsOut) {
  TileData* big = bigMushroom(0.6);
  ASSERT_TRUE(big);
  charge();
  advance(4.1);
  const size_t before = mushrooms(false).size();
  EXPECT_EQ(before, 2u);
  big->setTime(fnd::Date::now() + 1.0);
  advance(10);
  EXPECT_EQ(mushrooms(false).size(), before) << "no pop once the charge has run out";
  EXPECT_FALSE(chainRuns());
}

TEST_F(FarmMushroomBigTest, MovingAnObjectEndsTheChainUntilTheNextCharge) {
  ASSERT_TRUE(bigMushroom(0.6));
  charge();
  advance(2.1);
  ASSERT_EQ(mushrooms(false).size(), 1u);
  user->setActionMode(32);
  advance(2);
  EXPECT_FALSE(chainRuns());
  user->setActionMode(0);
  advance(10);
  EXPECT_EQ(mushrooms(false).size(), 1u);
  charge();
  advance(2.1);
  EXPECT_EQ(mushrooms(false).size(), 2u) << "a new charge starts the chain again";
}

TEST_F(FarmMushroomBigTest, AChargeOfSomethingElseStartsNothing) {
  ASSERT_TRUE(bigMushroom(0.6));
  charge(40 + 80 * 40);  // the tree
  charge(45 + 80 * 45);  // no record
  advance(5);
  EXPECT_FALSE(chainRuns());
  EXPECT_TRUE(mushrooms(false).empty());
}

TEST_F(FarmMushroomBigTest, TheCapHoldsAfterABigMushroomBurst) {
  user->setSatchelCapacity(1000);
  advance(40.5);
  ASSERT_EQ(regularMushrooms(), 2u);
  ASSERT_TRUE(bigMushroom(0.6));
  charge();
  advance(12.1);
  std::vector<TileData*> burst = mushrooms(false);
  ASSERT_EQ(burst.size(), 6u);
  for (TileData* m : burst) farm->harvestMushroomAction(m);
  EXPECT_TRUE(mushrooms(false).empty());
  EXPECT_EQ(data().poppedMushrooms(), 2) << "the picked mushrooms were never counted";
  EXPECT_GT(data().mushroomMirel(), 0);
  advance(60);
  EXPECT_EQ(regularMushrooms(), 2u) << "the two regular mushrooms still fill the cap";
}

}  // namespace
