#pragma once
// Sums into the player's balances (coins, jewels) and lifetime totals. Every grant and every price
// that adds to one goes through balance::sum, which holds the result at the ends of the 64-bit
// range instead of wrapping: a credit to a balance near its limit leaves it at the limit, never at
// 0 or below.
#include <cstdint>
#include <string_view>

class UserData;

namespace balance {

// More coins or jewels than decades of play could gather: a save holding more was not made by the
// game, and is loaded with a logged warning.
inline constexpr int64_t kMostReachable = 1000000000000;  // a trillion

// a + b, held at the ends of the 64-bit range; a sum that would pass them is logged with `what`.
int64_t sum(int64_t a, int64_t b, std::string_view what = "a balance");

// Logs a warning for each balance or total of `record` beyond kMostReachable (or below
// -kMostReachable); the record is kept as it is. True when every one lies within.
bool warnBeyondReach(const UserData& record);

}  // namespace balance
