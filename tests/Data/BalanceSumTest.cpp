// Sums into the player's balances hold at the ends of the 64-bit range instead of wrapping, and a
// record whose balances lie beyond what the game can reach is named in a warning.
#include <gtest/gtest.h>

#include <limits>

#include "Data/BalanceSum.h"
#include "Data/UserData.h"

namespace {

constexpr int64_t kTop = std::numeric_limits<int64_t>::max();
constexpr int64_t kBottom = std::numeric_limits<int64_t>::min();

TEST(BalanceSum, ASumPastTheRangeIsHeldAtItsEnd) {
  const struct {
    int64_t a, b, sum;
  } cases[] = {
      {500, 260, 760}, {kTop - 260, 260, kTop}, {kTop, 260, kTop}, {500, kTop, kTop},
      {kTop, kTop, kTop}, {-5, kBottom, kBottom}, {kBottom, -1, kBottom}, {kTop, -1, kTop - 1},
  };
  for (const auto& c : cases) EXPECT_EQ(balance::sum(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

TEST(BalanceSum, ARecordBeyondReachIsNamedAndKept) {
  UserData r;
  r.setGold(balance::kMostReachable);
  r.setJewel(3);
  EXPECT_TRUE(balance::warnBeyondReach(r));
  r.setJewel(kTop);
  EXPECT_FALSE(balance::warnBeyondReach(r));
  EXPECT_EQ(r.Jewel(), kTop);
  r.setJewel(3);
  r.setTotal_coin_gained(-9223372036854775409);
  EXPECT_FALSE(balance::warnBeyondReach(r));
}

}  // namespace
