/*
 * Computes prices, mushroom charges, expansion steps and countdown text for the info windows.
 * Nothing is stored between calls: each result depends on the arguments alone, so the caller has
 * to supply the current time and apply the outcome itself.
 */
#include "UILayers/InfoWindowRules.h"

#include <algorithm>
#include <cmath>

#include "Farm/TileState.h"
#include "foundation/Str.h"

namespace inforules {

// The bounds are exclusive: exactly 6 h already costs 2 and exactly 15 h costs 3. A negative time
// falls into the cheapest band.
int speedUpPrice(double secondsLeft, int eventPrice) {
  if (eventPrice >= 1) return eventPrice;
  const float hours = float(secondsLeft / 3600.0);
  if (hours < 6) return 1;
  if (hours < 15) return 2;
  return 3;
}

SpeedUpReport speedUpReport(int gid, int price) {
  if (isPlant(gid)) {
    if (price == 1) return {"purchase_growup1", 1900, 1};
    if (price == 2) return {"purchase_growup2", 1901, 2};
    return {"purchase_growup2", 1902, 3};
  }
  if (price == 1) return {"purchase_mature1", 1903, 1};
  if (price == 2) return {"purchase_mature1", 1904, 2};
  return {"purchase_mature1", 1905, 3};
}

// A snack power of 50 has the root 7, so 3 required mushrooms make 21. Zero or negative power
// gives 0 without reaching sqrt.
int upgradeCost(int snackPower, std::optional<int> requiredShrooms) {
  const int root = snackPower > 0 ? int(std::floor(std::sqrt(double(snackPower)))) : 0;
  return requiredShrooms ? root * *requiredShrooms : root;
}

// The comparison is strict, so a slot used exactly 86400 s ago still counts as taken. The lowest
// free index wins.
int freeChargeSlot(const std::array<fnd::Date, 3>& slots, fnd::Date now) {
  for (int i = 0; i < 3; ++i)
    if (now - slots[i] > kSlotDay) return i;
  return -1;
}

int chargeCoinPrice(int basicPrice, int gid) {
  double factor = 1.0;
  if (gid == toInt(TileState::BigMushroomActive3)) factor = 1.2;
  else if (gid == toInt(TileState::BigMushroomActive2)) factor = 1.44;
  // The cast drops the fraction: a basic price of 99 at 1.2 is 118.8 and costs 118.
  return int(double(basicPrice) * factor);
}

// With 900 full seconds, 200 left becomes about 500, which is under 600 and gives
// BigMushroomActive2. 400 left becomes about 700 and gives BigMushroomActive1; 800 left would pass
// the full time and is capped at 900. A negative remainder counts as 0.
ChargeResult chargeRule(double remaining, int seconds) {
  const float r = float(std::max(remaining, 0.0));
  const float s = float(seconds);
  const float third = s * 0.333333f;
  const float f = r + third;
  if (f < s * 0.666666666f) return {toInt(TileState::BigMushroomActive2), f};
  return {toInt(TileState::BigMushroomActive1), std::min(s, f)};
}

NextExpansion nextExpansion(int level, int byCoins, int byJewels, const fnd::Dict& coinPrices,
                            const fnd::Dict& jewelPrices) {
  NextExpansion next{byCoins < level, 0, std::nullopt};
  // At level 5 with 3 coin expansions the next is coin entry 4; with 5 coin and 2 jewel expansions
  // it is jewel entry 3.
  next.number = next.coins ? byCoins + 1 : byJewels + 1;
  const fnd::Dict& table = next.coins ? coinPrices : jewelPrices;
  if (const fnd::Value* v = table.find(fnd::Value::int32(next.number)); v && !v->isNull())
    next.price = v->intValue();
  return next;
}

// Larger units are taken off first, so 3725 s reads "1 h 2 m 5 s". From one day on the seconds are
// left out: 90061 s reads "1 d 1 h 1 m".
std::string countdownText(double a) {
  const int days = int(a / 86400);
  double rest = a - days * 86400.0;
  const int hours = int(rest / 3600);
  rest -= hours * 3600.0;
  const int minutes = int(rest / 60);
  const int seconds = int(rest - minutes * 60.0);
  // Written as the shops write a growing time ("30 s", "5 m"): each number with its unit after a
  // space, the units apart by a space.
  if (days >= 1) return fnd::str::format("%d d %d h %d m", {days, hours, minutes});
  if (hours >= 1) return fnd::str::format("%d h %d m %d s", {hours, minutes, seconds});
  if (minutes >= 1) return fnd::str::format("%d m %d s", {minutes, seconds});
  // Tests the unrounded time, so a last fraction of a second still shows "0 s" rather than an
  // empty text.
  if (a > 0) return fnd::str::format("%d s", {seconds});
  return "";
}

}  // namespace inforules
