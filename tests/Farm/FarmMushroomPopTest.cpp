// Mushroom pop-ups on the farm: the register of free cells, the pop every 20 s up to the cap
// (2 more than twice the land bought), no pops while an object is moved, a pick making room again.

#include "FarmMushroomFixture.h"
#include "User.h"

namespace {

// Leaves the search for free cells running, unlike the pick tests. Tests that need a known
// register unschedule it first and fill the register by hand, since the search would otherwise add
// cells between two checks.
class FarmMushroomPopTest : public FarmMushroomFixture {};

// Land bought either way counts the same towards the cap: 2 by heart and 1 by dia give 2 + 2 * 3 =
// 8.
struct CapCase {
  int byHeart, byDia, cap;
};

class FarmMushroomCapTest : public FarmMushroomFixture, public ::testing::WithParamInterface<CapCase> {};

TEST_P(FarmMushroomCapTest, OnePopEveryTwentySecondsUntilTheCap) {
  const CapCase c = GetParam();
  data().setExpandedByHeart(c.byHeart);
  data().setExpandedByDia(c.byDia);
  EXPECT_EQ(farm->mushroomCap(), c.cap);
  advance(19.5);
  EXPECT_EQ(regularMushrooms(), 0u) << "nothing pops before the first 20 s";
  // Runs two periods past the cap, to show that the count stays there and does not merely reach
  // it.
  for (int k = 1; k <= c.cap + 2; ++k) {
    // The first step goes from 19.5 s to 20.5 s, so each later check falls half a second after a
    // pop is due and does not depend on the exact frame.
    advance(k == 1 ? 1.0 : 20.0);  // now 20 k + 0.5 s after the farm started
    const size_t expected = size_t(std::min(k, c.cap));
    ASSERT_EQ(regularMushrooms(), expected) << "after " << 20 * k << " s";
    EXPECT_EQ(data().poppedMushrooms(), int(expected));
  }
  for (TileData* m : mushrooms(true)) {
    EXPECT_GE(m->ID(), 0);
    EXPECT_LE(m->ID(), 2);
    EXPECT_EQ(m->size(), 11);
    // Three things must agree for a popped mushroom: its tile record, the value 25 in the cell
    // grid and the sprite found under the cell's tag.
    EXPECT_EQ(mapU().cell(m->x(), m->y()), 25) << "the cell holds the mushroom";
    EXPECT_TRUE(dynamic_cast<VLPoppingMushroom*>(mapU().mapChild(int(mapU().tileTagByTilePosition({float(m->x()), float(m->y())})))))
        << "a mushroom sprite stands on the cell";
  }
}

INSTANTIATE_TEST_SUITE_P(Expansions, FarmMushroomCapTest,
                         ::testing::Values(CapCase{0, 0, 2}, CapCase{1, 0, 4}, CapCase{2, 1, 8}));

TEST_F(FarmMushroomPopTest, AtTheCapAPickLetsTheNextStepPopAgain) {
  // Pops fall due at 20 s and 40 s; the step at 60 s finds the cap reached, and the one at 80 s
  // follows the pick and fills the gap.
  advance(40.5);
  ASSERT_EQ(regularMushrooms(), 2u);
  advance(20);
  EXPECT_EQ(regularMushrooms(), 2u) << "the cap of a farm without land bought is 2";

  TileData* picked = mushrooms(true).front();
  farm->harvestMushroomAction(picked);
  EXPECT_EQ(regularMushrooms(), 1u);
  EXPECT_EQ(data().poppedMushrooms(), 1);
  advance(20);
  EXPECT_EQ(regularMushrooms(), 2u);
  EXPECT_EQ(data().poppedMushrooms(), 2);
}

TEST_F(FarmMushroomPopTest, NoPopsWhileAnObjectIsMoved) {
  // Both modes are tried in one run, so 121 s pass without a pop. The next 20 s reach the step at
  // 140 s, and exactly one mushroom shows that the skipped steps are not made up for.
  for (int mode : {32, 64}) {
    SCOPED_TRACE(mode);
    user->setActionMode(mode);
    advance(60.5);
    EXPECT_EQ(regularMushrooms(), 0u);
  }
  user->setActionMode(0);
  advance(20);
  EXPECT_EQ(regularMushrooms(), 1u) << "the schedule kept running and pops once the move is over";
}

TEST_F(FarmMushroomPopTest, TheRegisterHoldsOnlyFreeCellsAndAtMostTwenty) {
  advance(10);
  const fnd::Dict& spaces = user->emptySpaces1x1();
  EXPECT_GT(spaces.size(), 0u) << "the search every 0.1 s finds the free cells of the starting land";
  EXPECT_LE(spaces.size(), 20u);
  for (const auto& [key, marker] : spaces) {
    // A cell is stored as x + 80 * y: (38, 37) becomes 2998, and 2998 % 80 and 2998 / 80 give 38
    // and 37 back. The values are null, so the dictionary serves as a set.
    const int k = key.intValue();
    const int x = k % 80, y = k / 80;
    EXPECT_TRUE(marker.isNull());
    EXPECT_GE(x, 25);
    EXPECT_LE(x, 55);
    EXPECT_GE(y, 25);
    EXPECT_LE(y, 55);
    EXPECT_TRUE(mapU().AreaEmptyCheck({float(x), float(y)}, 11)) << x << "," << y;
  }
}

TEST_F(FarmMushroomPopTest, AFullRegisterAcceptsNoMore) {
  farm->unschedule("findEmptySpace");
  fnd::Dict& spaces = user->emptySpaces1x1();
  spaces.clear();
  // These keys go straight into the dictionary, past the checks of addEmptySpace; only their
  // number matters here.
  for (int i = 0; i < 19; ++i) spaces.set(fnd::Value(i), fnd::Value());
  EXPECT_TRUE(farm->addEmptySpace({38, 38})) << "the 20th cell is taken";
  EXPECT_EQ(spaces.size(), 20u);
  EXPECT_FALSE(farm->addEmptySpace({38, 37}));
  EXPECT_EQ(spaces.size(), 20u);
  // The register is emptied so that the next two refusals come from the cells themselves and not
  // from a full register.
  spaces.clear();
  EXPECT_FALSE(farm->addEmptySpace({40, 40})) << "the tree stands there";
  EXPECT_FALSE(farm->addEmptySpace({46, 40})) << "land not bought yet";
  EXPECT_TRUE(spaces.empty());
}

TEST_F(FarmMushroomPopTest, OneValidationRemovesOnlyTheFirstCoveredCell) {
  farm->unschedule("findEmptySpace");
  fnd::Dict& spaces = user->emptySpaces1x1();
  spaces.clear();
  for (eng::Vec2 c : {eng::Vec2(37, 37), eng::Vec2(38, 37), eng::Vec2(41, 37), eng::Vec2(42, 42)})
    ASSERT_TRUE(farm->addEmptySpace(c));
  // Covers two cells behind the register's back: the grid changes but the entries stay until a
  // validation looks at them.
  mapU().setCell(38, 37, 10);
  mapU().setCell(42, 42, 10);
  farm->validateEmptySpaces();
  EXPECT_EQ(spaces.size(), 3u);
  EXPECT_FALSE(spaces.contains(fnd::Value(38 + 80 * 37)));
  EXPECT_TRUE(spaces.contains(fnd::Value(42 + 80 * 42))) << "the second covered cell waits for the next validation";
  farm->validateEmptySpaces();
  EXPECT_EQ(spaces.size(), 2u);
  EXPECT_FALSE(spaces.contains(fnd::Value(42 + 80 * 42)));
}

TEST_F(FarmMushroomPopTest, APopTakesTheLastRegisteredCellThatIsStillFree) {
  farm->unschedule("findEmptySpace");
  fnd::Dict& spaces = user->emptySpaces1x1();
  spaces.clear();
  // The order of adding matters, because the pop walks the register from its end.
  for (eng::Vec2 c : {eng::Vec2(37, 37), eng::Vec2(38, 37), eng::Vec2(41, 37)}) ASSERT_TRUE(farm->addEmptySpace(c));
  mapU().setCell(41, 37, 10);  // covered after it was registered
  farm->scheduleMushroomPopupN();
  // The validation dropped (41, 37); the walk from the end takes (38, 37).
  ASSERT_EQ(regularMushrooms(), 1u);
  EXPECT_EQ(mushrooms(true).front()->x(), 38);
  EXPECT_EQ(mushrooms(true).front()->y(), 37);
  // Of three entries the validation removed one and the pop used up another, so a cell that holds
  // a mushroom is no longer offered.
  EXPECT_EQ(spaces.size(), 1u);
  EXPECT_TRUE(spaces.contains(fnd::Value(37 + 80 * 37)));
}

TEST_F(FarmMushroomPopTest, KindsFollowThePopProportions) {
  // Rows of "Shrooms": 60 % kind 0, 30 % kind 1, the rest kind 2.
  int counts[3] = {0, 0, 0};
  farm->unschedule("findEmptySpace");
  for (int i = 0; i < 300; ++i) {
    fnd::Dict& spaces = user->emptySpaces1x1();
    // With a single cell on offer, every round pops at (37, 37) and can be undone by its known
    // position.
    spaces.clear();
    ASSERT_TRUE(farm->addEmptySpace({37, 37}));
    farm->scheduleMushroomPopupN();
    std::vector<TileData*> made = mushrooms(true);
    ASSERT_EQ(made.size(), 1u);
    ++counts[made.front()->ID()];
    // Keeps the record alive while tileDelete takes it off the map.
    fnd::RefPtr<TileData> hold(made.front());
    mapU().tileDelete(*hold);
    mapU().removeMapChild(37 + 80 * 37);
    // Without the reset the count would reach the cap of 2 after two rounds and no further
    // mushroom would pop.
    data().setPoppedMushrooms(0);
  }
  // The margins are a little over three standard deviations of 300 random draws (about 8.5, 7.9
  // and 5.2), so a chance failure is rare.
  EXPECT_NEAR(counts[0], 180, 30);
  EXPECT_NEAR(counts[1], 90, 25);
  EXPECT_NEAR(counts[2], 30, 18);
}

TEST_F(FarmMushroomPopTest, WithoutAFreeCellAMushroomGrowsOnAMarketPath) {
  farm->unschedule("findEmptySpace");
  user->emptySpaces1x1().clear();
  mapU().discoverTheMarket(28, 28);
  farm->scheduleMushroomPopupN();
  ASSERT_EQ(regularMushrooms(), 1u);
  const TileData* m = mushrooms(true).front();
  // The paths next to a market at (28, 28) form a corner: the row y = 30 and the column x = 30.
  // The corner cell (30, 30) belongs to the first condition, so the second stops at y = 29.
  const bool onPath = (m->y() == 30 && m->x() >= 25 && m->x() <= 30) || (m->x() == 30 && m->y() >= 25 && m->y() <= 29);
  EXPECT_TRUE(onPath) << m->x() << "," << m->y();
  EXPECT_EQ(data().poppedMushrooms(), 1);
}

}  // namespace

namespace {

// The count starts at 2 in each case, so poppedAfter is 1 when the crushed mushroom was counted
// and 2 when it was not.
struct CrushCase {
  int id;
  int poppedAfter;
};

class FarmMushroomCrushTest : public FarmMushroomFixture, public ::testing::WithParamInterface<CrushCase> {};

TEST_P(FarmMushroomCrushTest, AMushroomUnderAMovedObjectLeavesTheCountAsItsKindSays) {
  const CrushCase c = GetParam();
  farm->unschedule("findEmptySpace");
  data().setPoppedMushrooms(2);
  ASSERT_TRUE(makeMushroom(38, 38, c.id));
  // The moved object is built by hand on the mushroom's own cell, so tileMove has to clear the
  // mushroom before it puts the object there.
  auto moved = fnd::makeRef<TileData>();
  moved->setGID(10);
  moved->setID(800);
  moved->setX(38);
  moved->setY(38);
  moved->setSize(11);
  mapU().tileMove(moved.get());
  EXPECT_EQ(data().poppedMushrooms(), c.poppedAfter);
  ASSERT_TRUE(mapU().tileDataByTilePosition({38, 38}));
  EXPECT_EQ(mapU().tileDataByTilePosition({38, 38})->GID(), 10);
}

// Regular mushrooms (0-2) count for the cap; those popped around a big mushroom (10-12) never did.
INSTANTIATE_TEST_SUITE_P(Kinds, FarmMushroomCrushTest,
                         ::testing::Values(CrushCase{0, 1}, CrushCase{2, 1}, CrushCase{10, 2}, CrushCase{12, 2}));

}  // namespace
