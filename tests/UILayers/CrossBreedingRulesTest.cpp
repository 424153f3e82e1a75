// The cross-breeding outcome rules on small tables: the weighted draw, the first result, bean-sale
// overrides, fragments, event tries, what the reveal changes, and the refusals where the tables
// cannot answer.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ProgressionFixture.h"
#include "Data/UserData.h"
#include "TestGameContext.h"
#include "UILayers/CrossBreedingRules.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "crypto/Random.h"
#include "foundation/Date.h"

namespace {

using fnd::Value;
using Outcome = CrossBreedingRules::Outcome;

using Tables = progression::StubTables;

// Each test gets fresh tables, a fresh User and a fixed random seed, then changes table rows or
// saved counters through the helpers below and asks a CrossBreedingRules object for its answer.
// The rules are built over that same user data and those same tables, so results can be checked
// through data() afterwards.
class CrossBreedingRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cakes 101..105 in that chain order (listed out of order), a pastry pair, one decoration.
    fnd::Array market;
    // Both rule fields come from the id: 103 gets hybri_orders 3 and crop_type 1, 202 gets 2 and
    // 2. Since the ids are listed out of order, a chain that comes out sorted must have been
    // ordered by hybri_orders, not by row position.
    for (int id : {103, 101, 105, 102, 104, 201, 202})
      market.push_back(Value::dict({{"id", id}, {"sell_flag", 1}, {"hybri_orders", id % 100}, {"crop_type", id / 100},
                                    {"cost_coin", id == 104 ? 95 : 20}}));
    // This row has sell_flag 2 and no crop_type, and the cake chain is expected without it. The
    // event tests use it as their food.
    market.push_back(Value::dict({{"id", 106}, {"sell_flag", 2}, {"hybri_orders", 6}}));
    tables.rows["MarketSdMirel"] = market;
    setPossibility(104, 301);
    fnd::Array fragments;
    for (int k = 1; k <= 5; ++k)
      fragments.push_back(Value::dict({{"id", k}, {"cake_normal", 50}, {"cake_special", 100},
                                       {"pastry_normal", 50}, {"pastry_special", 100}}));
    tables.rows["Fragments"] = fragments;
    testsupport::gameContext().plist = &tables;
    user = User::initForRestart();
    testsupport::gameContext().user = user;
    testsupport::gameContext().plist = &tables;
    // Without this flag decide() would hand out the upper bean every time, as the first-result
    // test shows, and the other outcomes could not be reached.
    data().setAlreadyHybrid(true);
    // Two unlocked cakes make 103 the first locked one and select the fragment row that gives 50
    // points for a normal try and 100 for a special one.
    unlock(101);
    unlock(102);
    cry::Random::shared().seed(2026);
  }
  void TearDown() override {
    testsupport::resetGameContext();
    // The context holds a plain pointer to this fixture's tables member, which is destroyed with
    // the fixture, so the pointer must be cleared here.
    testsupport::gameContext().plist = nullptr;
  }
  UserData& data() { return *user->status(); }
  void unlock(int id) { data().marketUnlock().set(Value(id), Value(true)); }
  // Changes the row in place when the id is already listed, so repeated calls keep one row per id
  // and the latest chance is the one read.
  void setPossibility(int id, int p) {
    fnd::Array& foods = tables.rows["FoodMirel"];
    for (Value& row : foods)
      if (row.get("id").intValue() == id) {
        row.mutableDict()->set("possibility", p);
        return;
      }
    foods.push_back(Value::dict({{"id", id}, {"possibility", p}}));
  }
  CrossBreedingRules rules(int sort = 1) {
    CrossBreedingRules r(data(), tables);
    r.selectedSort = sort;
    return r;
  }
  // The share of `n` seeded draws of 102 x 103 that give `bean`.
  double share(int bean, bool special, int n = 20000) {
    // With 20000 draws a share near 0.3 has a standard deviation of about 0.003, so the tolerance
    // of 0.015 used by the callers is more than four deviations wide.
    CrossBreedingRules r = rules();
    int hits = 0;
    for (int i = 0; i < n; ++i) hits += r.getTheResultOfHybridization(102, 103, special, false) == bean;
    return double(hits) / n;
  }
  void event(int food, int fragmentsNormal, int fragmentsSpecial) {
    data().limitedEventInfo() = fnd::Array{Value::dict({{"special_favorite_food", food},
                                                        {"special_favorite_food_normal", fragmentsNormal},
                                                        {"special_favorite_food_special", fragmentsSpecial}})};
  }
  // The record is dated from an hour ago to ten hours ahead, so the sale is running at the time of
  // the test. It replaces any earlier sale, and these three fields overwrite whatever the caller
  // passed.
  void beanSale(fnd::Dict record) {
    record.set("updated_at", Value(fnd::Date::now() - 3600));
    record.set("finish", Value(fnd::Date::now() + 36000));
    record.set("sale_percentage", Value("0"));
    data().beanSaleInfo() = fnd::Array{Value(std::move(record))};
    data().setBeanSaleDate(fnd::Date::now() - 86400 * 30);
  }

  Tables tables;
  fnd::RefPtr<User> user;
};

TEST_F(CrossBreedingRulesTest, DrawsFallByTheUpperBeansChance) {
  // The upper bean takes its chance out of 1000 and the other two share the rest, the odd one
  // going to the dominant: 301 leaves 699, split into 349 and 350. A chance of 1200 fills the
  // range and no more.
  struct Case {
    int chance, lower, dominant, upper;
  } cases[] = {{0, 500, 500, 0}, {301, 349, 350, 301}, {900, 50, 50, 900}, {1000, 0, 0, 1000}, {1200, 0, 0, 1000}};
  for (const Case& c : cases) {
    std::map<Outcome, int> counts;
    // Every draw from 0 to 999 is tried once, so the counts are exact and need no tolerance.
    for (int p = 0; p < 1000; ++p) ++counts[CrossBreedingRules::outcomeOf(p, c.chance)];
    EXPECT_EQ(counts[Outcome::Lower], c.lower) << c.chance;
    EXPECT_EQ(counts[Outcome::Dominant], c.dominant) << c.chance;
    EXPECT_EQ(counts[Outcome::Upper], c.upper) << c.chance;
  }
  // Past 1000 (a type-2 sale) the draw gives the sale's extra bean.
  EXPECT_EQ(CrossBreedingRules::outcomeOf(1000, 301), Outcome::Extra);
}

TEST_F(CrossBreedingRulesTest, SeededDrawsOfNeighboursAndTheDoubledChance) {
  // 102 x 103: the dominant 103 sits at chain position 2, between 102 and 104.
  CrossBreedingRules r = rules();
  EXPECT_EQ(r.beanChain(1), (std::vector<int>{101, 102, 103, 104, 105}));
  r.getTheResultOfHybridization(102, 103, false, false);
  // The index is left behind by the draw just made, so it must be read after
  // getTheResultOfHybridization.
  EXPECT_EQ(r.indexOfdorminate, 2);
  EXPECT_NEAR(share(104, false), 0.301, 0.015);
  EXPECT_NEAR(share(102, false), 0.349, 0.015);
  EXPECT_NEAR(share(103, false), 0.350, 0.015);
  setPossibility(104, 450);
  EXPECT_NEAR(share(104, true), 0.900, 0.01) << "a special try doubles 450 to 900";
  setPossibility(104, 600);
  EXPECT_EQ(share(104, true, 2000), 1.0) << "600 doubled is held at 1000";
}

TEST_F(CrossBreedingRulesTest, ChainEndsAndAMissingDominant) {
  CrossBreedingRules r = rules();
  // A certain upper result forces the step above 105, the last bean, where the chain has no
  // neighbour to give.
  setPossibility(105, 1000);
  EXPECT_EQ(r.getTheResultOfHybridization(104, 105, false, false), 105) << "at the top the upper bean is the dominant";
  setPossibility(102, 0);
  for (int i = 0; i < 200; ++i) {
    const int bean = r.getTheResultOfHybridization(101, 199, false, false);
    EXPECT_TRUE(bean == 105 || bean == 199) << bean;  // lower = upper = the last bean
  }
  // 199 is not in the chain, so the index is 5, one past the last valid position of 4.
  EXPECT_EQ(r.indexOfdorminate, 5);
  // The larger id is the dominant one, not the higher chain position: 102 x 105 uses 105's.
  r.getTheResultOfHybridization(105, 102, false, false);
  EXPECT_EQ(r.indexOfdorminate, 4);
}

TEST_F(CrossBreedingRulesTest, TheVeryFirstResultIsTheUpperBeanAndAddsNoPoints) {
  data().setAlreadyHybrid(false);
  // With a zero chance an ordinary draw could not give 104, so all fifty results must come from
  // the first-result rule. The flag therefore has to stay unset across decide() calls.
  setPossibility(104, 0);
  data().setCrossBreedingCakeFragments(300);
  CrossBreedingRules r = rules();
  for (int i = 0; i < 50; ++i) EXPECT_EQ(r.decide(102, 103, false), 104);
  EXPECT_EQ(data().crossBreedingCakeFragments(), 300);
}

TEST_F(CrossBreedingRulesTest, BeanSalesRaiseTheChanceOrAddAnExtraBean) {
  setPossibility(104, 0);
  // Zero chances everywhere mean that an upper bean can only come from the sale.
  for (int id : {101, 102, 103, 104, 105, 106, 201, 202}) setPossibility(id, 0);
  beanSale({{"sale_type", 1}, {"sale_id1", "101"}, {"sale_id2", "104"}, {"sale_id3", "105"},
            {"pos_id1", "0"}, {"pos_id2", "1000"}, {"pos_id3", "0"}});
  EXPECT_EQ(share(104, false, 1000), 1.0) << "the upper bean named under sale_id2 takes pos_id2";
  // All three chances are 1000, so using one without matching its bean id to 104 would turn the
  // expected share of 0 into 1.
  beanSale({{"sale_type", 1}, {"sale_id1", "101"}, {"sale_id2", "105"}, {"sale_id3", "201"},
            {"pos_id1", "1000"}, {"pos_id2", "1000"}, {"pos_id3", "1000"}});
  EXPECT_EQ(share(104, false, 1000), 0.0) << "a sale of other beans leaves the chance alone";
  // The extra bean's 250 is added on top of the usual 1000, so the draw runs over 1250 and 201
  // gets a fifth of it. 201 is a pastry, outside the cake chain, so no ordinary outcome adds to
  // its count.
  beanSale({{"sale_type", 2}, {"sale_idx", "201"}, {"pos_idx", "250"}});
  EXPECT_NEAR(share(201, false), 250.0 / 1250, 0.015);
}

TEST_F(CrossBreedingRulesTest, AFullCounterGivesTheFirstLockedBean) {
  // A normal try with two unlocked cakes adds 50, and 950 + 50 = 1000 fills the counter. The sure
  // bean is then given and the counter starts again from 0.
  data().setCrossBreedingCakeFragments(950);
  CrossBreedingRules r = rules();
  EXPECT_EQ(r.decide(101, 102, false), 103);
  EXPECT_EQ(data().crossBreedingCakeFragments(), 0);
  // isFullBeen tells that every bean of the chain is unlocked, not that the counter is full, so it
  // stays false here.
  EXPECT_FALSE(r.isFullBeen);
  // Below the top: the points of the row for two unlocked beans, no sure result.
  data().setCrossBreedingCakeFragments(100);
  EXPECT_FALSE(rules().plusFragment(true));
  EXPECT_EQ(data().crossBreedingCakeFragments(), 200);
}

TEST_F(CrossBreedingRulesTest, EveryBeanUnlockedDrawsWithoutPoints) {
  for (int id : {103, 104, 105}) unlock(id);
  data().setCrossBreedingCakeFragments(700);
  CrossBreedingRules r = rules();
  EXPECT_EQ(r.getNewBeanID(), -1);
  // A special try would normally add points, so the unchanged 700 shows that a finished chain
  // skips the counter.
  r.decide(101, 102, true);
  EXPECT_TRUE(r.isFullBeen);
  EXPECT_EQ(data().crossBreedingCakeFragments(), 700);
}

TEST_F(CrossBreedingRulesTest, EventTries) {
  event(106, 10, 20);
  setPossibility(106, 0);
  // The normal try adds 10, and 990 + 10 = 1000 makes the event food sure although its chance is
  // 0. The next, special try starts from 0, adds 20 and falls back to the consolation result.
  data().setCrossBreedingSpecialFragments(990);
  CrossBreedingRules r = rules();
  EXPECT_EQ(r.eventResult(false), 106);
  EXPECT_TRUE(r.isEventSelected);
  EXPECT_EQ(data().crossBreedingSpecialFragments(), 0);
  EXPECT_EQ(r.eventResult(true), CrossBreedingRules::kEventConsolation);
  EXPECT_EQ(data().crossBreedingSpecialFragments(), 20);
  unlock(106);
  EXPECT_EQ(r.eventResult(true), CrossBreedingRules::kEventConsolation);
  EXPECT_EQ(data().crossBreedingSpecialFragments(), 20) << "an unlocked food adds no points";
}

TEST_F(CrossBreedingRulesTest, RefusesWhereTheTablesCannotAnswer) {
  // No market row has crop_type 7, so there is no chain to take a neighbour from.
  CrossBreedingRules r = rules(7);
  EXPECT_EQ(r.getTheResultOfHybridization(701, 702, false, false), CrossBreedingRules::kNoResult) << "empty chain";
  // No bean of the pastries is unlocked: there is no "Fragments" row -1 to read.
  data().setCrossBreedingPastryFragments(40);
  EXPECT_FALSE(rules(2).plusFragment(false));
  EXPECT_EQ(data().crossBreedingPastryFragments(), 40);
  // More unlocked beans than "Fragments" rows.
  tables.rows["Fragments"].resize(1);
  data().setCrossBreedingCakeFragments(40);
  EXPECT_FALSE(rules(1).plusFragment(false));
  EXPECT_EQ(data().crossBreedingCakeFragments(), 40);
  // No event record: no event food to aim at.
  data().limitedEventInfo().clear();
  EXPECT_EQ(rules().eventResult(true), CrossBreedingRules::kNoResult);
}

TEST_F(CrossBreedingRulesTest, WhatTheRevealChanges) {
  data().setCrossBreedingPastryFragments(400);
  CrossBreedingRules r = rules(2);
  // Unlocking a bean also clears the counter of the selected sort, here the 400 pastry points.
  r.unlockBean(202);
  EXPECT_TRUE(r.isUnlocked(202));
  EXPECT_EQ(data().crossBreedingPastryFragments(), 0);
  // The division drops the remainder: 95 / 10 gives 9, not 10.
  EXPECT_EQ(r.saleCoins(104), 9) << "95 coins / 10";
  event(106, 10, 20);
  data().setCrossBreedingSpecialFragments(457);
  // While an event is selected, the counter and title shown are the event's, whatever selectedSort
  // says. Clearing the flag below brings back the title of the sort.
  r.isEventSelected = true;
  std::string title;
  EXPECT_EQ(r.shownCounter(&title), 457);
  EXPECT_EQ(title, "hybrid19");
  r.isEventSelected = false;
  r.selectedSort = 3;
  r.shownCounter(&title);
  EXPECT_EQ(title, "hybrid17");
  // Stars are tens rounded half up: 34 gives 3, 35 gives 4, and 4 gives none.
  EXPECT_EQ(CrossBreedingRules::starCount(34), 3);
  EXPECT_EQ(CrossBreedingRules::starCount(35), 4);
  EXPECT_EQ(CrossBreedingRules::starCount(4), 0);
}

}  // namespace
