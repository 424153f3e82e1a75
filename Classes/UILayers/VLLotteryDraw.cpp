/*
 * Spreads a weight table into a flat list of item ids and draws from it by a random index.
 * initWithData fills _itemSeeds before _itemBox, because the weights of a series are matched to
 * the seeds by position. Both draws follow one order: read the price, ask canSell, pick, update
 * the counters and the warehouse, and call settle last, so that its save takes in what the draw
 * changed. A series box is changed through _data, in the caller's own record.
 */
#include "UILayers/VLLotteryDraw.h"

#include <algorithm>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "Farm/VLWindowUtility.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "crypto/Random.h"
#include "foundation/Log.h"
#include "tessaly/NetworkClass.h"

namespace {

constexpr const char* kLog = "lottery";

struct PremiumSlot {
  int itemId;
  int weight;
};
constexpr PremiumSlot kPremiumBox[] = {{1008, 1}, {1009, 2}, {416, 3}, {813, 3}, {424, 3}};

// An item id of the series box: a number, or its "%04d" text (compared as integers).
int itemIdOf(const fnd::Value& v) { return v.intValue(); }

}  // namespace

fnd::RefPtr<VLLotteryDraw> VLLotteryDraw::lotteryWithData(fnd::Value* data) {
  auto lottery = fnd::makeRef<VLLotteryDraw>();
  lottery->initWithData(data);
  return lottery;
}

bool VLLotteryDraw::initWithData(fnd::Value* data) {
  _data = data && data->isDict() ? data : nullptr;
  if (data && !_data) fnd::logError(kLog, "the series box is not a dictionary; nothing can be drawn from it");
  setupSeeds();
  setupLotteryBox();
  return true;
}

std::vector<int> VLLotteryDraw::isPremiumSeeds() {
  std::vector<int> ids;
  for (const PremiumSlot& s : kPremiumBox) ids.push_back(s.itemId);
  return ids;
}

// The price of 10 holds until "purchase" is true in the box; drawOneItem sets it, and later single
// draws cost 30. A five-draw neither reads nor sets it.
int VLLotteryDraw::singlePrice(const fnd::Value* data) {
  if (!data) return kPremiumSinglePrice;
  return data->get("purchase").boolValue() ? kSeriesSinglePrice : kSeriesFirstPrice;
}

int VLLotteryDraw::fivePrice(const fnd::Value* data) { return data ? kSeriesFivePrice : kPremiumFivePrice; }

void VLLotteryDraw::setupSeeds() {
  _itemSeeds.clear();
  if (!_data) {
    _itemSeeds = isPremiumSeeds();
    return;
  }
  const fnd::Value& items = _data->get("item_list");
  // The smaller of the two sizes wins, so a box_size of 10 over 8 listed items reads 8 and stays
  // inside the list.
  const int size = std::min<int>(_data->get("box_size").intValue(), int(items.count()));
  for (int k = 0; k < size; ++k) _itemSeeds.push_back(itemIdOf(items.at(size_t(k)).get("item_id")));
}

void VLLotteryDraw::setupLotteryBox() {
  _itemBox.clear();
  if (!_data) {
    for (const PremiumSlot& s : kPremiumBox) _itemBox.insert(_itemBox.end(), size_t(std::max(1, s.weight)), s.itemId);
  } else {
    const fnd::Value& weights = _data->get("box_info");
    // Weights {5, 0, 2} over three seeds give 7 slots. A seed with no weight, or one of 0 or less,
    // stays in _itemSeeds but cannot be drawn.
    for (size_t k = 0; k < _itemSeeds.size() && k < weights.count(); ++k) {
      const int w = weights.at(k).intValue();
      if (w > 0) _itemBox.insert(_itemBox.end(), size_t(w), _itemSeeds[k]);
    }
  }
  _itemCount = int(_itemBox.size());
}

int VLLotteryDraw::pickSlot() {
  const int32_t r = cry::Random::shared().random();
  // Rounding to float can reach 1.0: 2147483647 does, which over 12 entries gives slot 12, and the
  // clamp brings it back to 11. The clamp needs _itemCount to be at least 1, which canSell has
  // checked.
  const float u = float(double(r) * (1.0 / 2147483648.0));
  const int slot = int(u * float(_itemCount));
  return std::clamp(slot, 0, _itemCount - 1);
}

bool VLLotteryDraw::isRare(int itemId) const {
  DataTableSource* tables = VLUtil::sharedPlist();
  return tables && tables->getMarketkeyvalueByID(itemId, "rare").intValue() == 1;
}

int VLLotteryDraw::pickRarePrize() {
  // The rarity of each prize, asked once.
  std::vector<int> rareSeeds;
  for (int id : _itemSeeds)
    if (isRare(id)) rareSeeds.push_back(id);
  auto rare = [&](int id) { return std::find(rareSeeds.begin(), rareSeeds.end(), id) != rareSeeds.end(); };
  int prize = _itemBox[size_t(pickSlot())];
  // Repicking from the whole box keeps the rare prizes in proportion to their weights. With 3 rare
  // slots in 100, all 101 picks miss about once in 22 draws, so the pick below is still needed.
  for (int i = 0; i < kMaxRareRepicks && !rare(prize); ++i) prize = _itemBox[size_t(pickSlot())];
  if (rare(prize)) return prize;
  // Chance alone did not find one: the pick is made among the rare slots, with their weights.
  std::vector<int> slots;
  for (int id : _itemBox)
    if (rare(id)) slots.push_back(id);
  if (slots.empty()) {
    fnd::logWarning(kLog, "the series box holds no prize of rarity 1; the first prize is a plain pick");
    return prize;
  }
  const float u = float(double(cry::Random::shared().random()) * (1.0 / 2147483648.0));
  return slots[size_t(std::clamp(int(u * float(slots.size())), 0, int(slots.size()) - 1))];
}

// "completed" counts different prizes, not draws: drawing 7, 7 and 9 from a fresh box adds 2 to it
// and leaves counts of 2 and 1.
void VLLotteryDraw::plusCompleteCount(int itemId) {
  if (!_data) return;
  fnd::Dict* box = _data->mutableDict();
  fnd::Value* items = box ? box->find("item_list") : nullptr;
  fnd::Array* list = items ? items->mutableArray() : nullptr;
  if (!list) return;
  for (fnd::Value& entry : *list) {
    fnd::Dict* e = entry.mutableDict();
    if (!e || itemIdOf(e->get("item_id")) != itemId) continue;
    const int count = e->get("count").intValue();
    if (count == 0) box->set("completed", box->get("completed").intValue() + 1);
    e->set("count", count + 1);
    return;
  }
}

void VLLotteryDraw::wareHouseCallBack(int itemId) {
  UserData* d = VLUtil::sharedUserData();
  if (!d) return;
  const fnd::Value key(std::to_string(itemId));
  d->warehouse().set(key, d->warehouse().get(key).intValue() + 1);
}

bool VLLotteryDraw::canSell(int price, const char* what) const {
  UserData* d = VLUtil::sharedUserData();
  if (!d) return false;
  if (_itemCount < 1) {
    fnd::logError(kLog, "the ", isPremium() ? "premium" : "series", " box is empty; the ", what, " is not sold");
    return false;
  }
  if (d->Jewel() < price) {
    fnd::logWarning(kLog, "the ", what, " costs ", price, " jewels and the player holds ", d->Jewel(), "; not sold");
    return false;
  }
  return true;
}

// Subtracts the price without looking at the balance again, so canSell must have passed for the
// same price.
void VLLotteryDraw::settle(int price, const char* event, int report) {
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  if (!d) return;
  d->setJewel(d->Jewel() - price);
  if (NetworkClass* net = VLUtil::sharedNetWork()) net->purchaseEvent(event, report, "0", 0, price, 0);
  user->saveSettings();
  if (DataTableSource* tables = VLUtil::sharedPlist()) VLWindowUtility(user, tables).initMarketArray();
}

int VLLotteryDraw::drawOneItem() {
  // Read once, before "purchase" is set below; asked again afterwards, singlePrice would answer 30
  // and the first draw would be charged and reported as a later one.
  const int price = singlePrice(_data);
  if (!canSell(price, "single draw")) return 0;
  if (_data && price == kSeriesFirstPrice) {
    // The discounted first draw of the series: kept in the box and per series in the record.
    _data->mutableDict()->set("purchase", true);
    if (UserData* d = VLUtil::sharedUserData())
      d->flagPurchaseLimitedDecoSeries().set(fnd::Value(std::to_string(_data->get("series_id").intValue())), true);
  }
  const int prize = _itemBox[size_t(pickSlot())];
  plusCompleteCount(prize);
  wareHouseCallBack(prize);
  if (isPremium()) settle(price, "premium_gacha", kPremiumSingleReport);
  else settle(price, "purchase_roulette", price == kSeriesFirstPrice ? kSeriesFirstReport : kSeriesSingleReport);
  return prize;
}

std::vector<int> VLLotteryDraw::drawFiveItems() {
  const int price = fivePrice(_data);
  if (!canSell(price, "five-draw")) return {};
  std::vector<int> prizes;
  for (int i = 0; i < 5; ++i) {
    const int prize = !isPremium() && i == 0 ? pickRarePrize() : _itemBox[size_t(pickSlot())];
    prizes.push_back(prize);
    plusCompleteCount(prize);
    wareHouseCallBack(prize);
  }
  if (isPremium()) settle(price, "premium_gacha", kPremiumFiveReport);
  else settle(price, "purchase_roulette", kSeriesFiveReport);
  return prizes;
}
