/*
 * Fills the user's food and guest lists for the mini-game from the data tables, prices invitations
 * and finds which foods are held. build stores the table rows on the user once but remakes both
 * lists on each call, so sale flags, the event food and prices follow the current state. The
 * held-food checks walk the list that build sets, so build has to run first.
 */
#include "MiniGame/MiniGameRoster.h"

#include <algorithm>

#include "Data/UserData.h"
#include "MiniGame/MyCharacter.h"
#include "MiniGame/MyFood.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "VLPlistClass.h"
#include "foundation/Log.h"

// Returns coins, then hearts. Either condition is enough for the reduced price, which costs no
// coins; the comparison with Unlocked also accepts any higher state.
std::pair<int, int> MiniGameRoster::invitationPrice(const UserData& status, const fnd::Value& row) {
  const fnd::Value key(std::to_string(row.get("id").intValue()));
  const bool unlocked = status.charaUnlockStatus().get(key).intValue() >= int(CharaUnlockState::Unlocked);
  const bool satisfiedOften = status.charaPossession().get(key).intValue() >= kSatisfiedOften;
  if (unlocked || satisfiedOften) return {0, kMetGuestHearts};
  return {row.get("invitation_coin").intValue(), row.get("invitation_heart").intValue()};
}

namespace {

// Ids outside both ranges fall into the last group: 150 gives 0, 299 gives 1, and both 99 and 300
// give 2.
int foodGroupOf(int id) { return id >= 100 && id <= 199 ? 0 : id >= 200 && id <= 299 ? 1 : 2; }

}  // namespace

// Zero marks a group with nothing held. The first held food in list order wins: with 105 (none
// held), 103 and 101 (both held) in that order, slot 0 becomes 103.
std::array<int, 3> MiniGameRoster::firstHeldFoods(const User& user, const UserData& status) {
  std::array<int, 3> first{};
  for (const auto& s : user.allFood()) {
    const auto* food = dynamic_cast<const MyFood*>(s.get());
    if (!food || status.foodPossession().get(fnd::Value(std::to_string(food->foodId()))).intValue() <= 0) continue;
    int& slot = first[size_t(foodGroupOf(food->foodId()))];
    if (slot == 0) slot = food->foodId();
  }
  return first;
}

const char* MiniGameRoster::missingFoodGroup(const User& user, const UserData& status) {
  const std::array<int, 3> held = firstHeldFoods(user, status);
  // Reports only the first empty group, or null when each has a food. The text numbers do not
  // follow slot order: slot 1 uses 47 and slot 2 uses 46.
  return held[0] == 0 ? "mini_text45" : held[1] == 0 ? "mini_text47" : held[2] == 0 ? "mini_text46" : nullptr;
}

void MiniGameRoster::build(User* user, bool eventRunning) {
  if (!user || !user->status()) return;
  DataTableSource* tables = VLUtil::sharedPlist();
  auto* plist = dynamic_cast<VLPlistClass*>(tables);
  if (tables && user->charaArrayPlist().count() == 0) user->setCharaArrayPlist(fnd::Value(tables->getPlistArray("CharaMirel")));
  if (tables && user->foodArrayPlist().count() == 0) {
    fnd::Array rows = tables->getPlistArray("FoodMirel");
    // A stable sort keeps the table's own order for rows with equal "orders".
    std::stable_sort(rows.begin(), rows.end(), [](const fnd::Value& a, const fnd::Value& b) {
      return a.get("orders").intValue() < b.get("orders").intValue();
    });
    user->setFoodArrayPlist(fnd::Value(std::move(rows)));
  }
  UserData* st = user->status();
  const int special = eventRunning && !st->limitedEventInfo().empty()
                          ? st->limitedEventInfo().front().get("special_favorite_food").intValue()
                          : 0;

  MiniGameSprites foods;
  if (const fnd::Array* rows = user->foodArrayPlist().array())
    for (const fnd::Value& row : *rows) {
      const int id = row.get("id").intValue();
      const int sell = plist ? plist->getMarketkeyvalueByID(id, "sell_flag").intValue() : row.get("sell_flag").intValue();
      // Flag 1 is listed at any time, flag 2 only during an event and only for that event's
      // special food; other values are skipped.
      if (!(sell == 1 || (sell == 2 && eventRunning && id == special))) continue;
      const std::string file = row.get("sprite_file").stringValue();
      fnd::RefPtr<MyFood> food = MyFood::createWithSpriteFrameName(file);
      food->setParameter(id, file, MyFood::categoryForId(id), nullptr, VLUtil::winSize(), row.get("description").stringValue(),
                         row.get("attack_power").floatValue());
      foods.push_back(food);
    }
  MiniGameSprites guests;
  if (const fnd::Array* rows = user->charaArrayPlist().array())
    for (const fnd::Value& row : *rows) {
      if (row.get("chara_type").intValue() != 1) continue;
      fnd::RefPtr<MyCharacter> guest = fnd::makeRef<MyCharacter>();
      std::vector<int> favourites;
      for (const char* key : {"favorite_food1", "favorite_food2", "favorite_food3"}) favourites.push_back(row.get(key).intValue());
      // The price is fixed into the guest here, so a later unlock shows only after another build.
      const auto [coin, heart] = invitationPrice(*st, row);
      // The table holds decrease_speed in hundredths: 25 is passed on as 0.25.
      guest->setParameterForSelectMenuScene(row.get("id").intValue(), row.get("chara_sprite_file").stringValue(),
                                            row.get("max_hp").floatValue(), row.get("decrease_speed").floatValue() / 100,
                                            std::move(favourites), row.get("description").stringValue(),
                                            row.get("card_sprite_file").stringValue(), coin, heart,
                                            row.get("shrinking_speed").intValue());
      guests.push_back(guest);
    }
  fnd::logInfo("MiniGame", "mini-game lists: ", foods.size(), " foods, ", guests.size(), " guests");
  // Both lists are replaced only once complete; foods or guests no longer eligible drop out here.
  user->setAllFood(std::move(foods));
  user->setAllChara(std::move(guests));
}
