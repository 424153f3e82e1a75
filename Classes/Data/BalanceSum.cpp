#include "Data/BalanceSum.h"

#include <limits>
#include <string>

#include "Data/UserData.h"
#include "foundation/Log.h"

namespace balance {

int64_t sum(int64_t a, int64_t b, std::string_view what) {
  int64_t out;
  if (!__builtin_add_overflow(a, b, &out)) return out;
  fnd::logWarning("balance", std::string(what), " would pass the 64-bit range; it is held at its limit");
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

bool warnBeyondReach(const UserData& record) {
  const struct {
    const char* name;
    int64_t value;
  } figures[] = {{"Gold", record.Gold()},
                 {"Jewel", record.Jewel()},
                 {"total_coin_gained", record.total_coin_gained()},
                 {"total_jewel_gained", record.total_jewel_gained()},
                 {"total_coin_spent", record.total_coin_spent()},
                 {"total_jewel_spent", record.total_jewel_spent()}};
  bool within = true;
  for (const auto& f : figures) {
    if (f.value <= kMostReachable && f.value >= -kMostReachable) continue;
    fnd::logWarning("balance", "the save's ", f.name, " is ", f.value, ", beyond what the game can reach (",
                    kMostReachable, "); it is loaded as it stands and further credits are held at the 64-bit limit");
    within = false;
  }
  return within;
}

}  // namespace balance
