// The sums of the info windows: speed-up prices and reports, upgrade costs, big-mushroom charges,
// the next expansion and the countdown text.
#include <gtest/gtest.h>

#include "UILayers/InfoWindowRules.h"

namespace {

using namespace inforules;

// Pins the info windows' arithmetic at its turning points: plain values go in and results are
// compared, so no scene or player record is set up. The tables of cases run under a trace that
// names the failing input. The tests share no state; only the charge test feeds one result into
// the next call.
TEST(InfoWindowRules, SpeedUpPriceByHoursLeft) {
  struct Case {
    double seconds;
    // A nonzero event price replaces the tier by hours: 40 hours would cost 3, but event 5 makes
    // it 5. Time already past still costs 1.
    int event, price;
  } cases[] = {
      {5 * 3600 + 59 * 60, 0, 1}, {6 * 3600, 0, 2},  {14 * 3600 + 59 * 60, 0, 2}, {15 * 3600, 0, 3},
      {-100, 0, 1},               {40 * 3600, 5, 5}, {3600, 0, 1},               {3600, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(speedUpPrice(c.seconds, c.event), c.price);
  }
}

TEST(InfoWindowRules, SpeedUpReportsByStageAndPrice) {
  struct Case {
    // The report stops at the third tier: price 5 at gid 7 gives id 1902 and jewel 3, just as
    // price 3 does.
    int gid, price;
    std::string event;
    int id, jewel;
  } cases[] = {
      {5, 1, "purchase_growup1", 1900, 1}, {6, 2, "purchase_growup2", 1901, 2}, {7, 3, "purchase_growup2", 1902, 3},
      {7, 5, "purchase_growup2", 1902, 3}, {8, 1, "purchase_mature1", 1903, 1}, {15, 2, "purchase_mature1", 1904, 2},
      {16, 3, "purchase_mature1", 1905, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gid << " " << c.price);
    const SpeedUpReport r = speedUpReport(c.gid, c.price);
    EXPECT_EQ(r.event, c.event);
    EXPECT_EQ(r.id, c.id);
    EXPECT_EQ(r.jewel, c.jewel);
  }
}

TEST(InfoWindowRules, UpgradeCostIsTheRootOfSnackPowerTimesTheLevelsMushrooms) {
  // The root of 50 is about 7.07; times 3 that is 21.2, cut to 21.
  EXPECT_EQ(upgradeCost(50, 3), 21);
  EXPECT_EQ(upgradeCost(49, 3), 21);
  EXPECT_EQ(upgradeCost(0, 3), 0);
  EXPECT_EQ(upgradeCost(50, std::nullopt), 7);  // no row for the level: the root alone
}

TEST(InfoWindowRules, ChargeSlotsAreTakenInOrderAndFreeAfterADay) {
  const fnd::Date now = fnd::Date::fromUnix(2'000'000'000);
  // The epoch plays a slot not used yet, since it lies far more than a day before now.
  const fnd::Date epoch = fnd::Date::fromUnix(0);
  EXPECT_EQ(freeChargeSlot({epoch, epoch, epoch}, now), 0);
  EXPECT_EQ(freeChargeSlot({now, epoch, epoch}, now), 1);
  EXPECT_EQ(freeChargeSlot({now, now, epoch}, now), 2);
  EXPECT_EQ(freeChargeSlot({now, now, now}, now), -1);
  EXPECT_EQ(freeChargeSlot({now - 86400, now, now}, now), -1) << "exactly a day ago is still taken";
  EXPECT_EQ(freeChargeSlot({now - 86401, now, now}, now), 0);
}

TEST(InfoWindowRules, ChargeCoinPriceByState) {
  // From 21 down to 19 each step multiplies the price by 1.2, so 7 at state 19 comes to 10.08.
  EXPECT_EQ(chargeCoinPrice(100, 21), 100);
  EXPECT_EQ(chargeCoinPrice(100, 20), 120);
  EXPECT_EQ(chargeCoinPrice(100, 19), 144);
  EXPECT_EQ(chargeCoinPrice(7, 19), 10);  // truncated
}

TEST(InfoWindowRules, AChargeAddsAThirdAndFillsFromTwoThirds) {
  ChargeResult r = chargeRule(0, 3600);
  EXPECT_EQ(r.gid, 19);
  EXPECT_NEAR(r.secondsFromNow, 1200, 1);
  // The time left carries over: 1200 plus a third of 3600 is 2400, still gid 19. The next call
  // starts from two thirds and turns to 18.
  r = chargeRule(r.secondsFromNow, 3600);
  EXPECT_EQ(r.gid, 19);
  EXPECT_NEAR(r.secondsFromNow, 2400, 1);
  r = chargeRule(r.secondsFromNow, 3600);
  EXPECT_EQ(r.gid, 18);
  EXPECT_LE(r.secondsFromNow, 3600);
  EXPECT_EQ(chargeRule(-500, 3600).secondsFromNow, chargeRule(0, 3600).secondsFromNow) << "an expired charge counts as none";
  r = chargeRule(0, 0);
  EXPECT_EQ(r.gid, 18);
  EXPECT_EQ(r.secondsFromNow, 0);
}

TEST(InfoWindowRules, NextExpansionByLevelAndPrices) {
  fnd::Dict coins, jewels;
  for (int n = 1; n <= 6; ++n) {
    coins.set(fnd::Value::int32(n), fnd::Value(n * 1000));
    jewels.set(fnd::Value::int32(n), fnd::Value(n * 10));
  }
  // Three coin expansions at level 5 leave the fourth to coins; once five are bought, jewels take
  // over with their own count.
  NextExpansion e = nextExpansion(5, 3, 0, coins, jewels);
  EXPECT_TRUE(e.coins);
  EXPECT_EQ(e.number, 4);
  EXPECT_EQ(e.price, 4000);
  e = nextExpansion(5, 5, 2, coins, jewels);
  EXPECT_FALSE(e.coins);
  EXPECT_EQ(e.number, 3);
  EXPECT_EQ(e.price, 30);
  // Six jewel expansions ask for number 7, but the table ends at 6.
  e = nextExpansion(5, 5, 6, coins, jewels);
  EXPECT_FALSE(e.price) << "no entry is no price, never a free expansion";
}

TEST(InfoWindowRules, CountdownText) {
  struct Case {
    // At most three units are shown, so from a day up the seconds drop out. Fractions are cut: 0.5
    // gives "0 s", while 0 itself gives an empty text.
    double a;
    std::string text;
  } cases[] = {
      {2 * 86400 + 3 * 3600 + 4 * 60 + 5, "2 d 3 h 4 m"}, {3 * 3600 + 4 * 60 + 5, "3 h 4 m 5 s"}, {4 * 60 + 5.7, "4 m 5 s"},
      {59.5, "59 s"},                                      {0.5, "0 s"},                          {0, ""},
      {-3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    EXPECT_EQ(countdownText(c.a), c.text);
  }
}

}  // namespace
