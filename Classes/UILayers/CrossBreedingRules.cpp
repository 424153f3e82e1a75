/*
 * Works out which bean a crossing of two crops yields, and keeps the fragment counters that award
 * a new bean once full. decide takes the next locked bean of selectedSort, adds fragments, and
 * returns that bean if the counter fills; otherwise it draws among the neighbours in the bean
 * chain. eventResult runs the limited event's food through a separate counter and draw.
 * selectedSort has to be set beforehand, since the next locked bean, the fragment row and the
 * counter all depend on it.
 */
#include "UILayers/CrossBreedingRules.h"

#include <algorithm>
#include <cstdint>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "UILayers/VLBeanSaleLayer.h"
#include "crypto/Random.h"
#include "foundation/Log.h"
#include "foundation/Str.h"

namespace {

constexpr const char* kLog = "crossbreeding";

// Built on first use; it stays empty until a refresher is set, so callers test it before calling.
std::function<void()>& eventRefresher() {
  static std::function<void()> refresh;
  return refresh;
}

// A doubled chance, held at 1000.
int doubled(int chance) { return 2 * chance < 1000 ? 2 * chance : 1000; }

uint32_t draw(uint32_t n) { return cry::Random::shared().arc4random() % n; }

const fnd::Value& eventRecord(const UserData& d) {
  return d.limitedEventInfo().empty() ? fnd::Value::null() : d.limitedEventInfo().front();
}

}  // namespace

void CrossBreedingRules::setEventRefresher(std::function<void()> refresh) { eventRefresher() = std::move(refresh); }

// Rounds to one star per ten: 49.2 gives int(5.42) = 5, 4.9 gives int(0.99) = 0. There is no upper
// limit.
int CrossBreedingRules::starCount(double snackPower) {
  const int stars = int(snackPower / 10 + 0.5);
  return stars < 1 ? 0 : stars;
}

// A crossing moves at most one step along this list, so hybri_orders, not the id, decides which
// beans are neighbours.
std::vector<int> CrossBreedingRules::beanChain(int sort) const {
  std::vector<std::pair<int, int>> rows;  // (hybri_orders, id), in the table's order
  for (const fnd::Value& row : tables_.getPlistArray("MarketSdMirel")) {
    const int id = row.get("id").intValue();
    if (sortOf(id) == sort && row.get("sell_flag").intValue() == 1)
      rows.emplace_back(row.get("hybri_orders").intValue(), id);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int> chain;
  chain.reserve(rows.size());
  for (const auto& r : rows) chain.push_back(r.second);
  return chain;
}

// The table is read once and kept, so later changes to it are not seen; the returned reference
// points into the kept rows.
const fnd::Value& CrossBreedingRules::foodRow(int id) const {
  if (!foodsLoaded_) {
    foods_ = tables_.getPlistArray("FoodMirel");
    foodsLoaded_ = true;
  }
  for (const fnd::Value& row : foods_)
    if (row.get("id").intValue() == id) return row;
  return fnd::Value::null();
}

int CrossBreedingRules::possibility(int bean) const { return foodRow(bean).get("possibility").intValue(); }

int CrossBreedingRules::getTheResultOfHybridization(int crop1, int crop2, bool heartBoost, bool firstRun) {
  const std::vector<int> chain = beanChain(sortOf(crop1));
  const int count = int(chain.size());
  if (count == 0) {
    fnd::logError(kLog, "no bean chain for sort ", sortOf(crop1), " (crops ", crop1, ", ", crop2, "): no result");
    return kNoResult;
  }
  const int dominant = std::max(crop1, crop2);
  // At either end of the chain the missing neighbour is the end bean itself. A dominant crop not
  // in the chain gives idx == count, and both neighbours become the last bean.
  int idx = int(std::find(chain.begin(), chain.end(), dominant) - chain.begin());
  indexOfdorminate = idx;
  const int lower = chain[size_t(std::max(idx - 1, 0))];
  const int upper = chain[size_t(std::min(idx + 1, count - 1))];

  int chance = possibility(upper);
  uint32_t n = 1000;
  int extra = 0;
  // This sale replaces the upper bean's chance only if one of its three slots names that bean; the
  // first match wins.
  if (VLBeanSaleLayer::checkSaleType(1)) {
    const fnd::Value& sale = data_.beanSaleInfo().front();
    for (int k = 1; k <= 3; ++k) {
      if (sale.get(fnd::str::format("sale_id%d", {k})).intValue() == upper) {
        chance = sale.get(fnd::str::format("pos_id%d", {k})).intValue();
        break;
      }
    }
  } else if (VLBeanSaleLayer::checkSaleType(2)) {
    const fnd::Value& sale = data_.beanSaleInfo().front();
    // Widening the draw past 1000 makes room for the sale's bean without moving the other
    // thresholds: pos_idx 50 gives p from 0 to 1049, and the 50 values from 1000 up return extra.
    n = 1000 + uint32_t(sale.get("pos_idx").intValue());
    extra = sale.get("sale_idx").intValue();
  }
  if (firstRun) chance = 1000;
  else if (heartBoost) chance = doubled(chance);

  switch (outcomeOf(draw(n), chance)) {
    case Outcome::Lower: return lower;
    case Outcome::Dominant: return dominant;
    case Outcome::Upper: return upper;
    case Outcome::Extra: break;
  }
  return extra;
}

// chance is the upper bean's share of 1000; the rest is split between lower and dominant. With
// chance 300, t is 700 and h 350: p 0 to 349 is lower, 350 to 699 dominant, 700 to 999 upper. At
// chance 1000 both thresholds are 0.
CrossBreedingRules::Outcome CrossBreedingRules::outcomeOf(int64_t p, int chance) {
  const int64_t t = 1000 - int64_t(chance);
  const int64_t h = t / 2;
  if (p < h) return Outcome::Lower;
  if (p < t) return Outcome::Dominant;
  if (p < 1000) return Outcome::Upper;
  return Outcome::Extra;
}

// Returns -1 when no sellable bean of the sort is still locked, which decide treats as a full
// collection.
int CrossBreedingRules::getNewBeanID() const {
  int best = -1, bestOrder = 0;
  for (const fnd::Value& row : tables_.getPlistArray("MarketSdMirel")) {
    const int id = row.get("id").intValue();
    if (sortOf(id) != selectedSort || row.get("sell_flag").intValue() != 1 || isUnlocked(id)) continue;
    const int order = row.get("hybri_orders").intValue();
    if (best < 0 || order < bestOrder) {
      best = id;
      bestOrder = order;
    }
  }
  return best;
}

bool CrossBreedingRules::isUnlocked(int itemId) const {
  return data_.marketUnlock().get(fnd::Value(itemId)).boolValue();
}

std::string CrossBreedingRules::fragmentColumn(int sort, bool special) const {
  const char* kind = sort == 1 ? "cake" : sort == 2 ? "pastry" : "sweets";
  return std::string(kind) + (special ? "_special" : "_normal");
}

int CrossBreedingRules::fragments(int sort) const {
  switch (sort) {
    case 1: return data_.crossBreedingCakeFragments();
    case 2: return data_.crossBreedingPastryFragments();
    default: return data_.crossBreedingSweetsFragments();
  }
}

void CrossBreedingRules::setFragments(int sort, int value) {
  switch (sort) {
    case 1: data_.setCrossBreedingCakeFragments(value); break;
    case 2: data_.setCrossBreedingPastryFragments(value); break;
    default: data_.setCrossBreedingSweetsFragments(value); break;
  }
}

// The row follows the number of unlocked beans, so 3 unlocked reads rows[2]. True means the
// counter filled; it restarts at 0 and points beyond kFullCounter are dropped.
bool CrossBreedingRules::plusFragment(bool special) {
  int unlocked = 0;
  for (const fnd::Value& row : tables_.getPlistArray("MarketSdMirel")) {
    const int id = row.get("id").intValue();
    if (sortOf(id) == selectedSort && row.get("sell_flag").intValue() == 1 && isUnlocked(id)) ++unlocked;
  }
  const fnd::Array rows = tables_.getPlistArray("Fragments");
  if (unlocked < 1 || size_t(unlocked) > rows.size()) {
    fnd::logError(kLog, "no \"Fragments\" row for ", unlocked, " unlocked beans of sort ", selectedSort,
                  " (", rows.size(), " rows): no points added");
    return false;
  }
  const fnd::Value& row = rows[size_t(unlocked - 1)];
  if (eventRefresher()) eventRefresher()();
  setFragments(selectedSort, fragments(selectedSort) + row.get(fragmentColumn(selectedSort, special)).intValue());
  if (fragments(selectedSort) < kFullCounter) return false;
  setFragments(selectedSort, 0);
  return true;
}

int CrossBreedingRules::eventFood() const { return eventRecord(data_).get("special_favorite_food").intValue(); }

int CrossBreedingRules::getTheEventResultOfHybridization(bool special) {
  const fnd::Value& event = eventRecord(data_);
  const int food = eventFood();
  if (food <= 0) {
    fnd::logError(kLog, "the limited event names no food: no event result");
    return kNoResult;
  }
  // An unlocked food gives the consolation at once, with no points added.
  if (isUnlocked(food)) return kEventConsolation;
  const int points = event.get(special ? "special_favorite_food_special" : "special_favorite_food_normal").intValue();
  data_.setCrossBreedingSpecialFragments(data_.crossBreedingSpecialFragments() + points);
  if (data_.crossBreedingSpecialFragments() >= kFullCounter) {
    data_.setCrossBreedingSpecialFragments(0);
    return food;
  }
  int chance = possibility(food);
  if (special) chance = doubled(chance);
  // With possibility 200, a special run has chance 400: p 0 to 599 is the consolation, 600 to 999
  // the food.
  const int64_t p = draw(1000);
  return p < 1000 - chance ? kEventConsolation : food;
}

int CrossBreedingRules::decide(int cropA, int cropB, bool special) {
  isFullBeen = false;
  const int newBean = getNewBeanID();
  // The first crossing ever adds no fragments and draws with chance 1000.
  if (!data_.alreadyHybrid()) return getTheResultOfHybridization(cropA, cropB, false, true);
  if (newBean < 1) {
    isFullBeen = true;
    return getTheResultOfHybridization(cropA, cropB, special, false);
  }
  if (plusFragment(special)) return newBean;
  return getTheResultOfHybridization(cropA, cropB, special, false);
}

int CrossBreedingRules::eventResult(bool special) {
  if (!special) isEventSelected = true;
  isFullBeen = false;
  return getTheEventResultOfHybridization(special);
}

// isEventSelected picks the counter to restart, so it must still match the crossing that gave the
// bean.
void CrossBreedingRules::unlockBean(int bean) {
  if (isEventSelected) data_.setCrossBreedingSpecialFragments(0);
  else setFragments(selectedSort, 0);
  data_.marketUnlock().set(fnd::Value(bean), fnd::Value(true));
}

// A tenth of the price, rounded down: 105 gives 10, and 9 gives 0.
int CrossBreedingRules::saleCoins(int bean) const {
  fnd::Value cost = tables_.getMarketkeyvalueByID(bean, "cost_coin");
  return cost.intValue() / 10;
}

// Once the event's food is unlocked, the selected sort's counter is shown even while the event is
// selected. titleKey may be null.
int CrossBreedingRules::shownCounter(std::string* titleKey) const {
  auto title = [&](const char* key) {
    if (titleKey) *titleKey = key;
  };
  const int food = eventFood();
  if (isEventSelected && food > 0 && !isUnlocked(food)) {
    title("hybrid19");
    return data_.crossBreedingSpecialFragments();
  }
  title(selectedSort == 1 ? "hybrid15" : selectedSort == 2 ? "hybrid16" : "hybrid17");
  return fragments(selectedSort);
}
