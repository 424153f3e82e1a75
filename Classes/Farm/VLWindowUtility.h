#pragma once
// VLWindowUtility: the market's item lists per tab (User.marketArray slots 0-5) with the items'
// unlocking by level, the jewel shop's list (User.JewelMarketArray), the lasting effects of
// decorations applied when they are placed and removed when they leave the map, and the check
// that an item's picture exists.

#include <functional>
#include <memory>
#include <string_view>

#include "Data/DataTableSource.h"
#include "foundation/Value.h"

class User;

// The item table's "effect_code".
enum class EffectCode : int32_t {
  None = 0,
  TimedXP = 1,
  TimedCoin = 2,
  TimedXPAndCoin = 3,
  TimedJewel = 4,
  FieldXPPercent = 6,
  FieldCoinPercent = 7,
  LongPressOnly8 = 8,
  Unlocks = 10,
  HarvestBonus = 12,
  AreaPayout13 = 13,
  AreaPayout14 = 14,
  AreaPayout15 = 15,
  AreaPayout16 = 16,
  InfoWindow30 = 30,
  InfoWindow31 = 31,
  InfoWindow32 = 32,
  CrossBreeding = 33,
  LongPressOnly99 = 99,
};

class VLWindowUtility {
 public:
  VLWindowUtility(User* user, DataTableSource* tables);

  void initMarketArray();
  void initJewelMarketArray();
  void effectCheck(int itemId);
  void effectDeleteCheck(int itemId);
  // False for no name or ""; true for a name that is not a ".png"; else whether the frame cache,
  // the downloaded pictures ("pic" in the documents folder) or the package hold it.
  bool existCheck(std::string_view name);
  int tagNum() const { return tagNum_; }

  // Whether the limited event's special crop is on sale, and its id (0: none).
  std::function<int()> specialFavoriteFood;

 private:
  const fnd::Value& item(int id);
  User* user_;
  DataTableSource* tables_;
  fnd::Array market_;
  bool loaded_ = false;
  int tagNum_ = 100;
};
