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
namespace eng {
class Node;
class MenuItem;
}
namespace svc {
class LocalNotifications;
}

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
  // VLUtil::existCheck, counting each missing picture (tagNum): false for no name or ""; true for a
  // name that is not a ".png"; else whether the frame cache, the downloaded pictures ("pic" in the
  // documents folder) or the package hold it.
  bool existCheck(std::string_view name);
  int tagNum() const { return tagNum_; }

  // Replaces the menu's child of a tag by a new item at z 1 at the old child's place (nothing
  // without a menu, an item or a child of that tag).
  static void menuItemImageUpdate(eng::Node* menu, int tag, eng::MenuItem* newMenuItemImage);
  // A reminder that a crop is ready in `seconds`: none when one is already set within 45 minutes
  // of that time. Counts the request (total_notification_sent) and keeps User.notification_count.
  void localNotification(double seconds, std::string_view cropName);
  // Unlocks an item in the market and shows its picture in the node, the index-th in a row.
  void unlockDeco(eng::Node* node, int unlockId, int positionX);
  // The reminders go here (the program's shared list when not set).
  void setNotifications(svc::LocalNotifications* n) { notifications_ = n; }

 private:
  const fnd::Value& item(int id);
  User* user_;
  DataTableSource* tables_;
  fnd::Array market_;
  bool loaded_ = false;
  int tagNum_ = 100;
  svc::LocalNotifications* notifications_ = nullptr;
};
