#include "Farm/VLWindowUtility.h"

#include <array>
#include <cmath>

#include "Farm/LimitedEventSale.h"
#include "Farm/FarmSprites.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Menu.h"
#include "foundation/Bundle.h"
#include "foundation/Str.h"
#include "foundation/TimeZone.h"
#include "services/LocalNotifications.h"

VLWindowUtility::VLWindowUtility(User* user, DataTableSource* tables) : user_(user), tables_(tables) {}

const fnd::Value& VLWindowUtility::item(int id) {
  if (!loaded_ && tables_) market_ = tables_->getPlistArray("MarketSdMirel");
  loaded_ = true;
  const fnd::Value* row = fnd::coll::firstWhere(market_, "id", id);
  return row ? *row : fnd::Value::null();
}

bool VLWindowUtility::existCheck(std::string_view name) {
  if (name.empty()) return false;
  if (VLUtil::existCheck(name)) return true;
  // A missing picture is counted.
  ++tagNum_;
  return false;
}

void VLWindowUtility::initMarketArray() {
  UserData* st = user_ ? user_->status() : nullptr;
  if (!st || !tables_) return;
  if (!loaded_) market_ = tables_->getPlistArray("MarketSdMirel");
  loaded_ = true;
  std::array<fnd::Array, 6> tabs;
  // The event crop is on sale only while its event runs.
  const int special = LimitedEventSale::specialFavoriteFood(st);
  for (const fnd::Value& row : market_) {
    const int id = row.get("id").intValue();
    fnd::Dict& unlock = st->marketUnlock();
    if (row.get("default_flag").intValue() != 0) {
      if (!unlock.contains(fnd::Value(id))) unlock.set(fnd::Value(id), fnd::Value(true));
    } else if (st->Lv() >= row.get("required_lv").intValue()) {
      unlock.set(fnd::Value(id), fnd::Value(true));
    }
    const int sd = row.get("sd_type").intValue();
    bool thumb = false, growth = true;
    if (sd == 1) {
      thumb = existCheck(row.get("thmb_file").stringValue());
      for (const char* k : {"anime1_file", "anime2_file", "anime3_file"}) growth = existCheck(row.get(k).stringValue()) && growth;
    } else if (sd == 4 || sd == 5) {
      thumb = existCheck(row.get("thmb_file").stringValue());
    } else {
      thumb = existCheck(row.get("anime3_file").stringValue());
    }
    int v = row.get("sell_flag").intValue();
    if (v == 2 && id != 0 && id == special) v = 1;
    const int stock = st->warehouse().get(fnd::Value(std::to_string(id))).intValue();
    bool listed = sd == 1 ? (v == 1 && thumb && growth) : (thumb && (v == 1 || stock >= 1));
    if (st->sellFlagOff()) listed = true;
    if (!listed) continue;
    // The listed row shares the table's (values copy on write): a change to either unshares it.
    fnd::Value copy = row.isDict() ? row : fnd::Value(fnd::Dict{});
    const int tab = row.get("group_code").intValue();
    if (tab >= 0 && tab < 6) tabs[size_t(tab)].push_back(copy);
    if (row.get("mark_id").intValue() != 0 && tab != 0) tabs[0].push_back(copy);
  }
  for (size_t i = 0; i < 6; ++i) {
    fnd::coll::stableSortByKey(tabs[i], "orders");
    user_->marketArray()[i] = fnd::Value(std::move(tabs[i]));
  }
}

void VLWindowUtility::initJewelMarketArray() {
  if (!user_ || !tables_) return;
  fnd::Array rows = fnd::coll::filter(tables_->getPlistArray("HeartsMirel"),
                                      [](const fnd::Value& r) { return r.get("sell_flag").boolValue(); });
  fnd::coll::stableSortByKey(rows, "orders");
  user_->setJewelMarketArray(fnd::Value(std::move(rows)));
}

void VLWindowUtility::effectCheck(int itemId) {
  UserData* st = user_ ? user_->status() : nullptr;
  if (!st) return;
  const fnd::Value& row = item(itemId);
  const int pct = row.get("whole_effect_percentage").intValue();
  switch (row.get("effect_code").intValue()) {
    case 6: st->setFieldPercentXP(st->fieldPercentXP() + pct); break;
    case 7: st->setFieldPercentCoin(st->fieldPercentCoin() + pct); break;
    case 10: {
      const int table = row.get("unlock_table").intValue();
      for (int i = 1; i <= 6; ++i) {
        const int uid = row.get(fnd::Value("unlock_id" + std::to_string(i))).intValue();
        if (uid == 0) continue;
        if (table == 1) {
          if (!st->marketUnlock().contains(fnd::Value(uid))) st->marketUnlock().set(fnd::Value(uid), fnd::Value(true));
        } else if (table == 2) {
          if (!st->rabbitUnlock().contains(fnd::Value(uid))) st->rabbitUnlock().set(fnd::Value(uid), fnd::Value(true));
        } else if (table == 3) {
          // A quest is unlocked once: placing the item again does not add it a second time.
          bool known = false;
          for (const fnd::Value& q : st->questUnlock())
            if (q.get("id").stringValue() == std::to_string(uid)) known = true;
          if (known) continue;
          fnd::Array quests = tables_ ? tables_->getPlistArray("QuestMirel") : fnd::Array{};
          for (fnd::Value& q : quests) {
            if (q.get("id").stringValue() != std::to_string(uid)) continue;
            fnd::Value copy = q.dict() ? fnd::Value(*q.dict()) : fnd::Value(fnd::Dict{});
            for (const char* k : {"slot1_number_now", "slot2_number_now", "slot3_number_now"})
              copy.mutableDict()->set(fnd::Value(k), fnd::Value(0));
            if (copy.get("sell_flag").boolValue()) {
              st->questUnlock().push_back(copy);
              st->setUnlocked_quest(st->unlocked_quest() + 1);
            }
            break;
          }
        }
      }
      break;
    }
    default: break;
  }
}

void VLWindowUtility::effectDeleteCheck(int itemId) {
  UserData* st = user_ ? user_->status() : nullptr;
  if (!st) return;
  const fnd::Value& row = item(itemId);
  const int pct = row.get("whole_effect_percentage").intValue();
  switch (row.get("effect_code").intValue()) {
    case 7: st->setFieldPercentCoin(std::max(0, st->fieldPercentCoin() - pct)); break;
    case 6: st->setFieldPercentXP(std::max(0, st->fieldPercentXP() - pct)); break;
    default: break;
  }
}

void VLWindowUtility::menuItemImageUpdate(eng::Node* menu, int tag, eng::MenuItem* item) {
  if (!menu || !item) return;
  eng::Node* old = menu->getChildByTag(tag);
  if (!old) return;
  const eng::Vec2 at = old->position();
  menu->removeChildByTag(tag);
  item->setPosition(at);
  menu->addChild(item, 1, tag);
  menu->sortAllChildren();
}

void VLWindowUtility::localNotification(double seconds, std::string_view cropName) {
  UserData* st = user_ ? user_->status() : nullptr;
  if (!st) return;
  st->setTotal_notification_sent(st->total_notification_sent() + 1);
  svc::LocalNotifications& center = notifications_ ? *notifications_ : svc::LocalNotifications::shared();
  const fnd::Date when = fnd::Date::now() + seconds;
  const auto scheduled = center.scheduled();
  const int count = int(scheduled.size());
  for (const auto& n : scheduled) {
    if (std::abs(n.fireDate - when) <= 2700) {
      user_->setNotification_count(count);
      return;
    }
  }
  const fnd::Value name{std::string(cropName)};
  svc::LocalNotification n;
  n.fireDate = when;
  n.timeZone = fnd::TimeZone::defaultZone().name();
  n.hasAction = true;
  n.alertBody = fnd::str::format(fnd::localized("plowed"), {name});
  n.alertAction = fnd::str::format(fnd::localized("view"), {name});
  n.applicationIconBadgeNumber = 1;
  n.userInfo = fnd::Value::dict({{"name", name}});
  n.soundName = svc::LocalNotifications::kDefaultSoundName;
  center.schedule(std::move(n));
  user_->setNotification_count(count + 1);
}

void VLWindowUtility::unlockDeco(eng::Node* node, int id, int index) {
  UserData* st = user_ ? user_->status() : nullptr;
  if (!st) return;
  st->marketUnlock().set(fnd::Value(id), fnd::Value(true));
  if (!node) return;
  const fnd::Value& row = item(id);
  const int sd = row.get("sd_type").intValue();
  const std::string name = row.get(sd == 4 || sd == 5 ? "thmb_file" : "anime3_file").stringValue();
  if (!existCheck(name)) return;
  auto picture = AnimationDeco::animationDecoWithFile(name);
  picture->setPosition(60.0f + 30.0f * float(index), 50.0f);
  if (sd == 5) {
    picture->setScale(0.3f);
  } else {
    const int sizeType = row.get("size_type").intValue();
    picture->setScale(sizeType == 2 ? 0.3f : sizeType == 1 ? 0.425f : 0.25f);
  }
  if (sd == 4 || sd == 5) node->addChild(picture.get());
  else node->addChild(picture.get(), 2, index);
}
