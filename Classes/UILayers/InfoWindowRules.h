#pragma once
// The sums behind the farm's info windows: what a crop speed-up costs and how it is reported,
// what a field upgrade costs, how a big mushroom is charged (daily coin slots, price, new state),
// which expansion comes next and at what price, and the countdown's time text. Pure functions of
// their arguments, so the windows and their tests share one reading of the rules.
#include <array>
#include <optional>
#include <string>

#include "foundation/Date.h"
#include "foundation/Value.h"

namespace inforules {

constexpr int kMaxFieldLevel = 20;
constexpr int kJewelChargePrice = 3;
constexpr double kSlotDay = 86400;

// Jewels for a speed-up with `secondsLeft` to go: 1 under 6 h, 2 under 15 h, else 3. An event
// price of 1 or more replaces it.
int speedUpPrice(double secondsLeft, int eventPrice = 0);

// The second spending report of a speed-up: by the stage (plant 5-7, crops otherwise) and price.
struct SpeedUpReport {
  const char* event;
  int id;
  int jewel;
};
SpeedUpReport speedUpReport(int gid, int price);

// Mushrooms for one field upgrade: floor(sqrt(snack power)) times the level's required mushrooms;
// without a row for the level (requiredShrooms empty) the root alone.
int upgradeCost(int snackPower, std::optional<int> requiredShrooms);

// The first of the three daily charge slots that is free at `now` (more than a day since it was
// used), or -1.
int freeChargeSlot(const std::array<fnd::Date, 3>& slots, fnd::Date now);
// Coins for a charge in state `gid` (x1.2 in BigMushroomActive3, x1.44 in BigMushroomActive2, x1
// otherwise, truncated).
int chargeCoinPrice(int basicPrice, int gid);
// The state and remaining seconds after one charge of a mushroom with `remaining` seconds left of
// a full `seconds`: a third more, full (BigMushroomActive1) from two thirds on, else BigMushroomActive2.
struct ChargeResult {
  int gid;
  double secondsFromNow;
};
ChargeResult chargeRule(double remaining, int seconds);

// The next expansion: by coins while fewer coin expansions than the level were bought, by jewels
// otherwise; `number` is its entry in the price table, `price` empty when the table has none.
struct NextExpansion {
  bool coins;
  int number;
  std::optional<int> price;
};
NextExpansion nextExpansion(int level, int byCoins, int byJewels, const fnd::Dict& coinPrices,
                            const fnd::Dict& jewelPrices);

// The countdown's time text for `a` seconds left: "%dd:%dh:%dm", "%dh:%dm:%ds", "%dm:%ds",
// "%ds", or "" once nothing is left.
std::string countdownText(double a);

}  // namespace inforules
