// The rabbit's work queue on a running farm: paying for a planting, the jobs' due dates, the
// rabbit's walks and plantings in order, the catch-up after an absence, and the rabbit's depth.
#include <cmath>

#include "FarmCultivationFixture.h"
#include "Farm/PopupSelector.h"
#include "TestSupport.h"
#include "engine/Director.h"

namespace {

using FarmCultivation = CultivationFarm;

constexpr int kCake = 102;    // 300 s to grow, crops 600 s later, 30 coins
constexpr int kQuick = 301;   // 30 s to grow, crops 120 s later, 10 coins
constexpr int kJewelDeco = 406;  // priced 10 jewels, no coins

double dueOf(const fnd::Value& job) { return job.at(2).date()->sinceReference2001(); }

TEST_F(FarmCultivation, ThreeQuickPlantingsAreDueEverySixAndAHalfSecondsAndPlantedInOrder) {
  finishOpening();
  const fnd::Date t0 = fnd::Date::now();
  const int fields[3][2] = {{38, 38}, {42, 38}, {42, 42}};
  const int hatakeBefore = data().hatake_num();
  for (auto& f : fields) reserve(kCake, f[0], f[1]);

  ASSERT_EQ(cue().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(dueOf(cue()[i]) - t0.sinceReference2001(), 6.5 * double(i + 1)) << i;
    EXPECT_EQ(cue()[i].at(1).intValue(), toInt(ActionMode::Plant));
    const fnd::Point p = *cue()[i].at(0).point();
    EXPECT_EQ(p, (fnd::Point{fieldPoint(fields[i][0], fields[i][1]).x, fieldPoint(fields[i][0], fields[i][1]).y}));
    // The reserved plot: state 11 on the anchor, the cover cells around it.
    EXPECT_EQ(mapU().cell(fields[i][0], fields[i][1]), 11);
    EXPECT_EQ(mapU().cell(fields[i][0] - 1, fields[i][1] - 1), 1);
    EXPECT_EQ(mapU().cell(fields[i][0] - 1, fields[i][1]), 2);
    EXPECT_EQ(mapU().cell(fields[i][0], fields[i][1] - 1), 3);
    EXPECT_EQ(at(fields[i][0], fields[i][1])->ID(), kCake);
  }
  EXPECT_EQ(data().hatake_num(), hatakeBefore + 3);
  EXPECT_TRUE(farm->isPlantLocked());

  // The rabbit plants the first field while the other two still wait for it.
  for (int n = 0; n < 60 * 60 && at(38, 38)->GID() != 5; ++n) stepFrames(1);
  ASSERT_EQ(at(38, 38)->GID(), 5);
  EXPECT_EQ(at(42, 38)->GID(), 11);
  EXPECT_EQ(at(42, 42)->GID(), 11);
  EXPECT_EQ(cue().size(), 2u);

  // It walks on to the others without another tap.
  ASSERT_TRUE(runQueue(120));
  double planted[3];
  for (int i = 0; i < 3; ++i) {
    TileData* t = at(fields[i][0], fields[i][1]);
    ASSERT_EQ(t->GID(), 5) << i;
    EXPECT_EQ(t->level(), 1);
    EXPECT_EQ(t->TimeLeft(), 300);
    EXPECT_EQ(t->TimeLeftCrops(), 600);
    EXPECT_DOUBLE_EQ(*t->TimeCrops() - *t->Time(), 600);
    planted[i] = t->Time()->sinceReference2001() - 300;
  }
  EXPECT_LT(planted[0], planted[1]);
  EXPECT_LT(planted[1], planted[2]);
  EXPECT_EQ(eventCount("f_plant"), 3);
}

TEST_F(FarmCultivation, PriceIsCoinsWhenTheItemHasACoinPriceElseJewels) {
  finishOpening();
  struct Case {
    int id;
    int64_t gold, jewel;
    int x, y;
    bool queued;
    int64_t goldAfter, jewelAfter;
  } cases[] = {
      {kCake, 30, 0, 38, 38, true, 0, 0},            // 30 coins
      {kJewelDeco, 0, 10, 42, 38, true, 0, 0},       // no coin price: 10 jewels
      {kCake, 29, 1000, 38, 42, false, 29, 1000},    // short of coins: jewels are not used instead
      {kJewelDeco, 1000, 9, 42, 42, false, 1000, 9}  // short of jewels: coins are not used instead
  };
  for (const Case& c : cases) {
    data().setGold(c.gold);
    data().setJewel(c.jewel);
    const size_t jobs = cue().size();
    const int planted = data().total_plant();
    const int purchases = eventCount("purchase_market");
    user->setSelectedID(c.id);
    farm->plantTry(fieldPoint(c.x, c.y));
    EXPECT_EQ(user->actionMode(), toInt(ActionMode::Plant)) << c.id;
    // The tool bar is out of sight and the cursor goes.
    EXPECT_EQ(farm->popup()->position(), eng::Vec2(1600, 1600));
    stepFrames(1);
    EXPECT_FALSE(farm->waku()->isVisible());
    EXPECT_EQ(cue().size(), jobs + (c.queued ? 1 : 0)) << c.id << " " << c.gold;
    EXPECT_EQ(data().total_plant(), planted + (c.queued ? 1 : 0));
    EXPECT_EQ(data().Gold(), c.goldAfter) << c.id;
    EXPECT_EQ(data().Jewel(), c.jewelAfter) << c.id;
    EXPECT_EQ(mapU().cell(c.x, c.y), c.queued ? 11 : 0);
    // A paid planting is reported as one purchase.
    EXPECT_EQ(eventCount("purchase_market"), purchases + (c.queued ? 1 : 0));
    // Dismiss the refusal's dialog before the next case.
    farm->removeChildByTag(17);
    farm->setIsInputEnabled(true);
  }
}

TEST_F(FarmCultivation, TheRabbitStandsBesideTheFieldOnTheSideItCameFromFacingIt) {
  finishOpening();
  struct Case {
    int x, y;
    float side;  // the stand point's x offset from the field
    int facing;
  } cases[] = {{38, 42, 15, VLMirelAnimation::kFacingLeft},    // from the right
               {42, 38, -15, VLMirelAnimation::kFacingRight}};  // then from the left
  for (const Case& c : cases) {
    const eng::Vec2 p = fieldPoint(c.x, c.y);
    ASSERT_EQ(rabbit().position().x > p.x, c.side > 0);
    reserve(kCake, c.x, c.y);
    ASSERT_TRUE(runQueue(60));
    EXPECT_EQ(at(c.x, c.y)->GID(), 5);
    EXPECT_NEAR(rabbit().position().x, p.x + c.side, 0.5);
    EXPECT_NEAR(rabbit().position().y, p.y - 4, 0.5);
    EXPECT_EQ(rabbit().walkDirection(), c.facing) << c.x << "," << c.y;
  }
}

TEST_F(FarmCultivation, WithAnimationSkipTheRabbitArrivesInATenthOfASecondAndPlantsAtOnce) {
  finishOpening();
  data().setAnimationSkip(true);
  reserve(kQuick, 42, 42);
  const eng::Vec2 p = fieldPoint(42, 42);
  advance(0.05);
  EXPECT_EQ(at(42, 42)->GID(), 11);
  advance(0.1);
  EXPECT_EQ(at(42, 42)->GID(), 5);
  EXPECT_TRUE(cue().empty());
  EXPECT_FALSE(farm->isPlantLocked());
  EXPECT_NEAR(rabbit().position().x, p.x + (rabbit().position().x > p.x ? 15 : -15), 0.5);
  EXPECT_NEAR(rabbit().position().y, p.y - 4, 0.5);
}

// Jobs that fell due while the farm was not shown are planted at their due dates, with the stage
// their remaining time has reached.
TEST_F(FarmCultivation, CatchUpPlantsOverdueJobsAtTheirDueDates) {
  finishOpening();
  struct Case {
    double overdue;
    int stage;
    int x, y;
  } cases[] = {// 30 s crop: more than 20 s left 5, more than 10 s 6, more than 0 s 7, else 8; the
               // time left is counted in whole seconds (10.5 s counts as 10).
               {3, 5, 38, 38},    {10, 6, 40, 38}, {15, 6, 42, 38}, {19.5, 7, 38, 40},
               {29.5, 8, 42, 40}, {20, 7, 38, 42}, {45, 8, 40, 42}};
  const fnd::Date now = fnd::Date::now();
  for (const Case& c : cases) {
    reserve(kQuick, c.x, c.y);
    (*cue().back().mutableArray())[2] = fnd::Value(now - c.overdue);
  }
  // One job not yet due stays queued and the rabbit goes to it.
  reserve(kQuick, 42, 42);
  (*cue().back().mutableArray())[2] = fnd::Value(now + 4);
  farm->updatePlant();
  for (const Case& c : cases) {
    TileData* t = at(c.x, c.y);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GID(), c.stage) << "overdue " << c.overdue;
    EXPECT_DOUBLE_EQ(*t->Time() - now, 30 - c.overdue);
    EXPECT_EQ(t->TimeLeft(), int(30 - c.overdue));
    EXPECT_EQ(t->level(), 1);
    // The crops still take their whole time after the plant is grown.
    EXPECT_DOUBLE_EQ(*t->TimeCrops() - *t->Time(), 120);
    EXPECT_EQ(t->TimeLeftCrops(), 120);
  }
  ASSERT_EQ(cue().size(), 1u);
  EXPECT_TRUE(farm->isPlantLocked());
  EXPECT_EQ(eventCount("f_plant"), 7);
  ASSERT_TRUE(runQueue(60));
  EXPECT_EQ(at(42, 42)->GID(), 5);
}

TEST_F(FarmCultivation, AFieldGrownDuringTheAbsenceStillWaitsItsCropTime) {
  finishOpening();
  reserve(kQuick, 42, 42);
  (*cue().back().mutableArray())[2] = fnd::Value(fnd::Date::now() - 40);
  farm->updatePlant();
  TileData* t = at(42, 42);
  ASSERT_EQ(t->GID(), 8);
  advance(30);
  EXPECT_EQ(at(42, 42)->GID(), 8);
  // A later start of the farm draws it from its record: not ripe either.
  rebuildFarm();
  finishOpening();
  ASSERT_TRUE(at(42, 42));
  EXPECT_NE(at(42, 42)->GID(), 17);
  EXPECT_GT(*at(42, 42)->TimeCrops() - fnd::Date::now(), 0);
}

TEST_F(FarmCultivation, JobsQueuedBeforeTheGameClosedArePlantedWhenItOpensAgain) {
  finishOpening();
  const fnd::Date t0 = fnd::Date::now();
  reserve(kCake, 38, 38);
  reserve(kCake, 42, 38);
  ASSERT_EQ(cue().size(), 2u);
  // The game is saved and closed before the rabbit gets there, and opened 10 s after the second
  // job fell due.
  testsupport::ScratchDir dir;
  ASSERT_TRUE(user->saveSettings(data(), dir / "settings.dat"));
  clock->advanceWallClock(13 + 10);
  auto loaded = user->loadSettingsFromFile(dir / "settings.dat");
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->plowCue().size(), 2u);
  user->setStatus(loaded);
  rebuildFarm();

  EXPECT_TRUE(cue().empty());
  EXPECT_FALSE(farm->isPlantLocked());
  const double dues[2] = {6.5, 13};
  const int xs[2] = {38, 42};
  for (int i = 0; i < 2; ++i) {
    TileData* t = at(xs[i], 38);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GID(), 5);
    EXPECT_DOUBLE_EQ(*t->Time() - t0, dues[i] + 300);
    EXPECT_EQ(t->TimeLeft(), int(dues[i] + 300 - 23));
  }
  // The rabbit stands idle: no walk.
  EXPECT_FALSE(rabbit().getActionByTag(VLMirelAnimation::kWalkTag));
}

TEST_F(FarmCultivation, AWalkToATappedSpotWaitsWhileTheRabbitWorks) {
  finishOpening();
  reserve(kCake, 38, 38);
  reserve(kCake, 42, 38);
  advance(0.5);
  farm->fufuMove(fieldPoint(40, 42));
  EXPECT_FALSE(rabbit().getActionByTag(VLTileBaseClass::kFufuMoveTag));
  ASSERT_TRUE(runQueue(120));
  EXPECT_EQ(at(38, 38)->GID(), 5);
  EXPECT_EQ(at(42, 38)->GID(), 5);

  // With the queue empty the rabbit walks there.
  const eng::Vec2 target = fieldPoint(40, 42);
  farm->fufuMove(target);
  EXPECT_TRUE(rabbit().getActionByTag(VLTileBaseClass::kFufuMoveTag));
  for (int n = 0; n < 60 * 60 && rabbit().getActionByTag(VLTileBaseClass::kFufuMoveTag); ++n) stepFrames(1);
  EXPECT_NEAR(rabbit().position().x, target.x, 0.5);
  EXPECT_NEAR(rabbit().position().y, target.y, 0.5);
}

TEST_F(FarmCultivation, AJobWhoseFieldWasClearedIsDroppedAndTheRabbitGoesOn) {
  finishOpening();
  reserve(kCake, 38, 38);
  reserve(kCake, 42, 38);
  mapU().tileDelete(*at(38, 38));
  ASSERT_TRUE(runQueue(120));
  EXPECT_FALSE(at(38, 38));
  EXPECT_EQ(at(42, 38)->GID(), 5);
}

TEST_F(FarmCultivation, TheRabbitIsDrawnJustBehindTheObjectsOfItsTile) {
  finishOpening();
  for (auto [x, y] : {std::pair{40, 42}, {37, 38}}) {
    rabbit().setPosition(fieldPoint(x, y));
    advance(0.15);
    const eng::Vec2 tile = mapU().convertNodeSpaceToTilePosition2(rabbit().position());
    EXPECT_EQ(rabbit().zOrder(), VLMapUtility::calcDepth(tile) - 1) << x << "," << y;
  }
}

TEST_F(FarmCultivation, ABigMushroomIsPaidAndStandsAtOnceWithoutTheQueue) {
  finishOpening();
  constexpr int kBigMushroom = 422;  // 800 coins, 3600 s
  data().setGold(800);
  user->setSelectedID(kBigMushroom);
  const int beans = played("bean_plant.caf");
  farm->diaTry(fieldPoint(42, 42));
  EXPECT_EQ(user->actionMode(), toInt(ActionMode::PlantBigMushroom));
  EXPECT_EQ(data().Gold(), 0);
  TileData* t = at(42, 42);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GID(), toInt(TileState::BigMushroomIdle));
  EXPECT_EQ(t->ID(), kBigMushroom);
  EXPECT_EQ(mapU().cell(42, 42), toInt(TileState::BigMushroomIdle));
  EXPECT_EQ(mapU().cell(41, 41), 1);
  EXPECT_DOUBLE_EQ(*t->Time() - fnd::Date::now(), 0);
  EXPECT_EQ(t->TimeLeft(), 3600);
  EXPECT_TRUE(cue().empty());
  EXPECT_FALSE(farm->isPlantLocked());
  EXPECT_EQ(played("bean_plant.caf"), beans + 1);
  EXPECT_EQ(eventCount("f_plant"), 1);
  EXPECT_EQ(eventCount("purchase_market"), 1);

  // Short of coins: nothing is made.
  data().setGold(799);
  farm->diaTry(fieldPoint(38, 38));
  EXPECT_FALSE(at(38, 38));
  EXPECT_EQ(mapU().cell(38, 38), 0);
}

TEST_F(FarmCultivation, ThePlowCheckSetsTheCursorsStateFromTheFootprint) {
  finishOpening();
  struct Case {
    int x, y;
    bool fits;
  } cases[] = {{42, 42, true}, {40, 40, false} /* the tree */, {38, 38, true}};
  for (const Case& c : cases) {
    const bool fits = farm->plowCheck({float(c.x), float(c.y)}, 1);
    EXPECT_EQ(fits, c.fits) << c.x << "," << c.y;
    EXPECT_EQ(fits, mapU().AreaEmptyCheck({float(c.x), float(c.y)}, farm->waku()->tileSize()));
    EXPECT_EQ(farm->waku()->placable(), c.fits);
  }
}

TEST_F(FarmCultivation, AConstructionJobKeepsTheItemOfTheRecordThereAndTheFieldCount) {
  finishOpening();
  mapU().tileMake(fieldPoint(42, 42), toInt(TileState::Cleared), 301, false);
  const int fields = data().hatake_num();
  user->setSelectedID(kCake);
  user->setActionMode(toInt(ActionMode::Plant));
  farm->constructionStock(fieldPoint(42, 42));
  EXPECT_EQ(data().hatake_num(), fields);
  EXPECT_EQ(at(42, 42)->ID(), 301);
  EXPECT_EQ(at(42, 42)->GID(), 11);
  ASSERT_TRUE(runQueue(60));
  EXPECT_EQ(at(42, 42)->GID(), 5);
  EXPECT_EQ(at(42, 42)->TimeLeft(), 30);
}

TEST_F(FarmCultivation, WithoutARouteTheRabbitWalksStraightAtOneHundredFiftyPointsASecond) {
  finishOpening();
  // A spot on the rabbit's own tile: the route finder has no route to give.
  const eng::Vec2 target = fieldPoint(40, 43);
  rabbit().setPosition(target + eng::Vec2(30, 0));
  const eng::Vec2 from = rabbit().position();
  const eng::Vec2 tile = mapU().convertNodeSpaceToTilePosition2(from);
  ASSERT_FALSE(mapU().findPath(tile, mapU().convertNodeSpaceToTilePosition2(target)));
  const double seconds = std::hypot(target.x - from.x, target.y - from.y) / 150.0;
  ASSERT_GT(seconds, 0.15);
  farm->fufuMove(target);
  advance(seconds - 0.1);
  EXPECT_GT(std::hypot(rabbit().position().x - target.x, rabbit().position().y - target.y), 1);
  advance(0.2);
  EXPECT_NEAR(rabbit().position().x, target.x, 0.5);
  EXPECT_NEAR(rabbit().position().y, target.y, 0.5);
  EXPECT_FALSE(rabbit().getActionByTag(VLTileBaseClass::kFufuMoveTag));
}

// A pick of a mushroom turns the rabbit and plays its pluck, which stops whatever it was doing;
// a job it was walking to or planting is taken up again.
TEST_F(FarmCultivation, AnInterruptedWalkOrPlantingIsTakenUpAgain) {
  finishOpening();
  reserve(kCake, 38, 38);
  reserve(kCake, 42, 38);
  advance(0.3);
  ASSERT_EQ(at(38, 38)->GID(), 11);
  rabbit().rightWalk();
  rabbit().pluck();
  // Now while it plants the second field.
  bool interrupted = false;
  for (int n = 0; n < 60 * 60 && !cue().empty(); ++n) {
    stepFrames(1);
    const bool planting = cue().size() == 1 && at(42, 38)->GID() == 11 &&
                          !rabbit().getActionByTag(VLMirelAnimation::kWalkTag) &&
                          rabbit().getActionByTag(VLMirelAnimation::kLoopTag);
    if (planting && !interrupted) {
      rabbit().rightWalk();
      rabbit().pluck();
      interrupted = true;
    }
  }
  EXPECT_TRUE(interrupted);
  ASSERT_TRUE(runQueue(60));
  EXPECT_EQ(at(38, 38)->GID(), 5);
  EXPECT_EQ(at(42, 38)->GID(), 5);
}

TEST_F(FarmCultivation, BackInTheForegroundTheFarmPlantsWhatFellDueWhileAway) {
  finishOpening();
  const fnd::Date t0 = fnd::Date::now();
  reserve(kQuick, 38, 38);
  reserve(kQuick, 42, 38);
  reserve(kQuick, 42, 42);
  // Away for 20 s: the first two jobs fell due, the third (due at 19.5 s) too, by half a second.
  clock->advanceWallClock(20);
  farm->updateTiles();
  EXPECT_TRUE(cue().empty());
  EXPECT_FALSE(farm->isPlantLocked());
  const std::pair<int, int> fields[3] = {{38, 38}, {42, 38}, {42, 42}};
  for (int i = 0; i < 3; ++i) {
    TileData* t = at(fields[i].first, fields[i].second);
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(*t->Time() - t0, 6.5 * (i + 1) + 30) << i;
  }
}

}  // namespace
