// The experience, level and quest rules of VLUtilRules.h.
#include <algorithm>
#include <array>

#include "Data/BalanceSum.h"
#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "Util/VLUtilRules.h"
#include "tessaly/NetworkClass.h"
#include "VLEvent.h"
#include "VLEventManager.h"
#include "foundation/Log.h"

namespace {

// Keeps the player's experience, level and active quests in step with the game tables. Active
// quests sit in two lists on the player's record, one for harvest quests and one for the rest, and
// a quest row becomes active as a copy with its counters at zero. The progress checks go through
// step, which changes a single record and passes a copy to questCheck2; once the required number
// is reached, questComplete unlocks follow-up quests, pays the rewards, removes the record and
// adds experience last. That experience can raise the level, which unlocks further quests. Screens
// hear of these changes through the event manager.
constexpr const char* kTag = "quest";
constexpr int32_t kLastLevelGainedByXP = 30;  // above it addXP does nothing
constexpr int32_t kLevelTableTop = 100;
constexpr const char* kCounters[] = {"slot1_number_now", "slot2_number_now", "slot3_number_now"};
constexpr const char* kProgress = "slot2_number_now";
// Decides which list a quest belongs to: this type goes to harvestQuestUnlock, other types to
// questUnlock.
constexpr int32_t kHarvestType = static_cast<int32_t>(QuestType::HarvestCrop);

// Built on first use, so it is ready however early another file's start-up code calls in.
VLUtilRules::Host& host() {
  static VLUtilRules::Host h;
  return h;
}

// Without a host of their own the rules work on the game's shared objects.
User* user() { return host().user ? host().user() : VLUtil::sharedUser(); }

// A host that brings its own player but no logger gets no logging at all, so its events do not
// reach the game's network client.
void logEventWithID(std::string_view event, int32_t id) {
  if (host().logEventWithID) {
    host().logEventWithID(event, id);
  } else if (!host().user) {
    if (NetworkClass* network = VLUtil::sharedNetWork()) network->logEventWithID(event, id);
  }
}

UserData* record() {
  User* u = user();
  return u ? u->status() : nullptr;
}

VLEventManager& events() { return host().events ? *host().events : VLEventManager::farmEventManager(); }

// Rows come from the shared table store even when a host supplies the player; without a store the
// result is empty, which callers treat as a table with no rows.
fnd::Array tableRows(std::string_view name) {
  DataTableSource* source = VLUtil::sharedPlist();
  if (!source) return {};
  return source->getPlistArray(name);
}

// The quest table, loaded on first need and kept on the player object.
const fnd::Array& questTable() {
  static const fnd::Array kEmpty;
  User* u = user();
  if (!u) return kEmpty;
  // A failed load is not remembered: the player keeps no empty table, so the next call tries the
  // store again.
  if (!u->questArrayPlist().isArray() || u->questArrayPlist().count() == 0) {
    fnd::Array rows = tableRows("QuestMirel");
    if (rows.empty()) {
      fnd::logWarning(kTag, "the table QuestMirel has no rows");
      return kEmpty;
    }
    u->setQuestArrayPlist(fnd::Value(std::move(rows)));
  }
  return *u->questArrayPlist().array();
}

// "required_xp" of a level's row of "XpLvMirel"; 0 for a level the table lacks.
int64_t requiredXP(const fnd::Array& levels, int32_t level) {
  const fnd::Value* row = fnd::coll::firstWhere(levels, "id", level);
  return row ? row->get("required_xp").longLongValue() : 0;
}

int32_t intOf(const fnd::Value& v, std::string_view key) { return v.get(fnd::Value(key)).intValue(); }

bool holdsId(const fnd::Array& list, int32_t id) {
  return std::any_of(list.begin(), list.end(), [&](const fnd::Value& r) { return intOf(r, "id") == id; });
}

// Both lists are searched because an id alone does not tell which one holds the quest.
bool isActive(UserData& data, int32_t id) { return holdsId(data.questUnlock(), id) || holdsId(data.harvestQuestUnlock(), id); }

// Adds a quest record of the row to its list unless the row is disabled or the id is already
// active. True when added.
bool activate(UserData& data, const fnd::Value& row) {
  if (!fnd::Value(row.get("sell_flag")).boolValue()) return false;
  int32_t id = intOf(row, "id");
  if (isActive(data, id)) {
    fnd::logInfo(kTag, "quest ", id, " is already active; not unlocked again");
    return false;
  }
  // The new record goes to the end of its list; only a level-up in addXP sorts the lists by
  // "orders".
  fnd::Array& list = intOf(row, "quest_type") == kHarvestType ? data.harvestQuestUnlock() : data.questUnlock();
  list.push_back(VLUtilRules::makeQuestRecord(row));
  return true;
}

// The event is executed at once, so call this after the lists are complete, and once for a whole
// batch of new quests.
void pushQuestsAdded() { events().pushEventAndExecute(VLEvent::eventWithValue(0, EventPriority::Immediate, "questAdded")); }

enum class Order { FirstToLast, LastToFirst };

// Finds the first record (in the given order) that matches, sets its progress, then lets
// questCheck2 complete it. Only that one record changes.
void step(fnd::Array& list, Order order, const std::function<bool(const fnd::Value&)>& matches,
          const std::function<int64_t(int64_t progress)>& progress) {
  const size_t n = list.size();
  for (size_t k = 0; k < n; ++k) {
    // Backwards, a list of three is visited as 2, 1, 0. The order matters when several records
    // match, since only the first one met advances.
    size_t i = order == Order::FirstToLast ? k : n - 1 - k;
    if (!matches(list[i])) continue;
    fnd::Dict* r = list[i].mutableDict();
    if (!r) return;
    int64_t now = r->get(kProgress).longLongValue();
    r->set(kProgress, fnd::Value(progress(now)));
    // A copy is passed on because completing the quest erases its record from this very list and
    // may append others, which would leave a reference or the pointer r dangling. For the same
    // reason the loop ends here instead of reading the list again.
    fnd::Value copy = list[i];
    VLUtilRules::questCheck2(copy);
    return;
  }
}

bool typeIs(const fnd::Value& r, int32_t type) { return intOf(r, "quest_type") == type; }

// Works on the main list only, newest record first, so it cannot advance a record held in the
// harvest list. The progress function receives the old value and returns the new one; most callers
// ignore the old value and set a fixed one.
void typedStep(QuestType type, const std::function<bool(const fnd::Value&)>& also,
               const std::function<int64_t(int64_t)>& progress) {
  UserData* data = record();
  if (!data) return;
  int32_t t = static_cast<int32_t>(type);
  step(data->questUnlock(), Order::LastToFirst, [&](const fnd::Value& r) { return typeIs(r, t) && also(r); }, progress);
}

int64_t plusOne(int64_t p) { return p + 1; }
bool any(const fnd::Value&) { return true; }

}  // namespace

void VLUtilRules::setRulesHost(Host h) { host() = std::move(h); }
const VLUtilRules::Host& VLUtilRules::rulesHost() { return host(); }

fnd::Value VLUtilRules::makeQuestRecord(const fnd::Value& row) {
  fnd::Value copy = row;
  if (fnd::Dict* d = copy.mutableDict())
    for (const char* key : kCounters) d->set(key, fnd::Value(int32_t{0}));
  return copy;
}

// ---------------------------------------------------------------------------------------------
// XP and levels

int64_t VLUtilRules::nextXP() {
  // "required_xp" is the total experience at which a level begins, so the goal of a level 4 player
  // is the figure in row 5.
  UserData* data = record();
  if (!data) return 0;
  int32_t lv = data->Lv();
  return requiredXP(tableRows("XpLvMirel"), lv > kLevelTableTop ? kLevelTableTop : lv + 1);
}

int64_t VLUtilRules::nowXP() {
  UserData* data = record();
  if (!data) return 0;
  fnd::Array levels = tableRows("XpLvMirel");
  int32_t lv = data->Lv();
  if (lv > kLevelTableTop) return requiredXP(levels, kLevelTableTop);
  int64_t xp = data->XP();
  // Walks down from the current level to the nearest one whose starting total the player has
  // reached. With 250 XP at level 4 and starts of 300 for level 4 and 200 for level 3, the result
  // is 200.
  for (int32_t level = lv; level >= 1; --level) {
    int64_t begins = requiredXP(levels, level);
    if (begins <= xp) return begins;
  }
  return requiredXP(levels, 1);
}

void VLUtilRules::addXP(int32_t amount) {
  User* u = user();
  UserData* data = record();
  if (!u || !data) return;
  // The test lets level 30 through, so a player at 30 can still reach 31; from there on experience
  // is no longer added.
  if (data->Lv() > kLastLevelGainedByXP) return;
  data->setXP(data->XP() + amount);
  // Both sides are running totals; experience is not reset at a new level. One call raises the
  // level by one at most: with a goal of 300, going from 280 to 330 gives one level, and any
  // further level already earned waits for the next call.
  if (data->XP() < u->xp_to_next_level()) return;

  const int32_t level = data->Lv() + 1;
  data->setLv(level);
  // Must follow setLv, as nextXP and nowXP read the level from the record: on reaching 5, the new
  // goal comes from row 6.
  u->setXp_to_next_level(nextXP());
  u->setNow_xp(nowXP());

  bool added = false;
  // activate stands before "|| added" so that it runs for every matching row; the other way round,
  // the first success would skip the rest.
  for (const fnd::Value& row : questTable())
    if (intOf(row, "required_lv") == level) added = activate(*data, row) || added;

  const fnd::Array levels = tableRows("XpLvMirel");
  const fnd::Value* next = fnd::coll::firstWhere(levels, "id", level + 1);
  if (next) data->setHatake_num_max(data->hatake_num_max() + next->get("unlock_num_hatake").intValue());

  // Sorted before the events go out, so that whoever handles them finds the new quests in place.
  // Quests with equal "orders" keep their relative position.
  fnd::coll::stableSortByKey(data->questUnlock(), "orders");
  fnd::coll::stableSortByKey(data->harvestQuestUnlock(), "orders");

  // The level-up event is only queued, while "questAdded" is executed straight away.
  events().pushEvent(VLEvent::eventWithValue(level, EventPriority::LevelUp, "levelUp"));
  if (added) pushQuestsAdded();
}

// ---------------------------------------------------------------------------------------------
// Quest lists

void VLUtilRules::refreshQuestFromPlist() {
  UserData* data = record();
  if (!data) return;
  fnd::Array oldActive = data->questUnlock(), oldHarvest = data->harvestQuestUnlock();
  fnd::Array active, harvest;
  auto carry = [](fnd::Array& from, fnd::Array& to, const fnd::Value& row) {
    int32_t id = intOf(row, "id");
    auto it = std::find_if(from.begin(), from.end(), [&](const fnd::Value& r) { return intOf(r, "id") == id; });
    if (it == from.end()) return false;
    fnd::Value fresh = row;
    if (fnd::Dict* d = fresh.mutableDict())
      for (const char* key : kCounters) d->set(key, fnd::Value(it->get(key).longLongValue()));
    to.push_back(std::move(fresh));
    from.erase(it);  // a saved record matches once
    return true;
  };
  for (const fnd::Value& row : questTable()) {
    if (!row.get("sell_flag").boolValue()) continue;
    int32_t id = intOf(row, "id");
    // A row found in both lists is kept once, in the list its type belongs to.
    if (holdsId(active, id) || holdsId(harvest, id)) continue;
    // The harvest list is searched only when the main list has no record of the id, and a record
    // stays in the list it was found in.
    if (!carry(oldActive, active, row)) carry(oldHarvest, harvest, row);
  }
  data->setQuestUnlock(std::move(active));
  data->setHarvestQuestUnlock(std::move(harvest));
}

fnd::Value VLUtilRules::questInfo(int32_t id) {
  if (id == 0) return {};
  const fnd::Array& rows = questTable();
  // Searching from the end makes the last row win when an id occurs twice.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (intOf(*it, "id") == id) return *it;
  return {};
}

bool VLUtilRules::questUnlock(int32_t id) {
  UserData* data = record();
  if (!data) return false;
  const fnd::Array& rows = questTable();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (intOf(*it, "id") != id) continue;
    // Only the last row with the id counts: if it is disabled or the quest is already active,
    // earlier rows are not tried and no event goes out.
    if (!activate(*data, *it)) return false;
    pushQuestsAdded();
    return true;
  }
  return false;
}

// Looks at the main list alone, so an active harvest quest gives false; unlockedQuestInfo searches
// both.
bool VLUtilRules::unlockQuestCheck(int32_t id) {
  UserData* data = record();
  return data && holdsId(data->questUnlock(), id);
}

// Removes at most one record, the last with that id, and leaves the harvest list untouched. No
// reward is paid and no event is sent.
void VLUtilRules::removeQuest(int32_t id) {
  UserData* data = record();
  if (!data || id == 0) return;
  fnd::Array& list = data->questUnlock();
  for (size_t i = list.size(); i-- > 0;)
    if (intOf(list[i], "id") == id) {
      list.erase(list.begin() + static_cast<ptrdiff_t>(i));
      return;
    }
}

fnd::Value VLUtilRules::unlockedQuestInfo(int32_t id) {
  UserData* data = record();
  if (!data) return {};
  for (const fnd::Array* list : {&data->questUnlock(), &data->harvestQuestUnlock()})
    for (auto it = list->rbegin(); it != list->rend(); ++it)
      if (intOf(*it, "id") == id) return *it;
  return {};
}

// ---------------------------------------------------------------------------------------------
// Progress checks

void VLUtilRules::questCheck(int32_t sd, int32_t type) {
  UserData* data = record();
  if (!data) return;
  if (type == kHarvestType) {
    // The type needs no test here, since the harvest list is separate; the item id is enough.
    step(data->harvestQuestUnlock(), Order::LastToFirst, [&](const fnd::Value& r) { return intOf(r, "sd_id") == sd; },
         plusOne);
    return;
  }
  step(data->questUnlock(), Order::FirstToLast,
       [&](const fnd::Value& r) { return typeIs(r, type) && intOf(r, "sd_id") == sd; }, plusOne);
}

// The same search as questCheck's harvest branch, but adding a whole amount: progress 4 and a
// count of 3 give 7.
void VLUtilRules::collectSnackQuestCheck(int32_t crop, int32_t count) {
  UserData* data = record();
  if (!data) return;
  step(data->harvestQuestUnlock(), Order::LastToFirst, [&](const fnd::Value& r) { return intOf(r, "sd_id") == crop; },
       [&](int64_t p) { return p + count; });
}

// Progress becomes the level itself rather than growing by it, so "required_number" is the crop
// level to reach.
void VLUtilRules::levelUpCropQuestCheck(int32_t crop, int32_t level) {
  typedStep(QuestType::LevelUpCrop, [&](const fnd::Value& r) { return intOf(r, "sd_id") == crop; },
            [&](int64_t) { return level; });
}

void VLUtilRules::collectMushroomQuestCheck(int32_t count) {
  // Only a record below the count matches, so progress cannot fall: at 10, a count of 12 raises it
  // to 12, while a count of 8 changes nothing.
  typedStep(QuestType::HoldMushrooms, [&](const fnd::Value& r) { return r.get(kProgress).longLongValue() < count; },
            [&](int64_t) { return count; });
}

void VLUtilRules::friendQuestCheck(int32_t count) {
  // A record matches only once its goal is met, so a match completes the quest at once. With 5
  // friends required, a count of 4 leaves no trace in the progress and a count of 5 finishes it.
  typedStep(QuestType::FriendCount, [&](const fnd::Value& r) { return intOf(r, "required_number") <= count; },
            [&](int64_t) { return count; });
}

void VLUtilRules::miniGameScoreQuestCheck(int32_t, int32_t score) {
  typedStep(QuestType::FriendCount, [&](const fnd::Value& r) { return intOf(r, "required_number") <= score; },
            [&](int64_t) { return score; });
}

void VLUtilRules::satchelQuestCheck(int32_t level) {
  // For this type "sd_id" holds the satchel level to reach, and progress is a plain done mark of
  // 1.
  typedStep(QuestType::UpgradeSatchel, [&](const fnd::Value& r) { return intOf(r, "sd_id") == level; },
            [](int64_t) { return 1; });
}

void VLUtilRules::placeCharacterQuestCheck(int32_t id) {
  typedStep(QuestType::PlaceCharacter, [&](const fnd::Value& r) { return intOf(r, "sd_id") == id; },
            [](int64_t) { return 1; });
}

void VLUtilRules::inviteCharacterQuestCheck(int32_t id) {
  typedStep(QuestType::InviteCharacter, [&](const fnd::Value& r) { return intOf(r, "sd_id") == id; },
            [](int64_t) { return 1; });
}

// The checks that take no argument mark the last active quest of their type as done. Setting 1
// instead of adding makes a repeated call harmless to the count.
void VLUtilRules::sellSnackQuestCheck() { typedStep(QuestType::BakeSaleSellOut, any, [](int64_t) { return 1; }); }
void VLUtilRules::playMinigameTutorialQuestCheck() {
  typedStep(QuestType::MiniGameTutorial, any, [](int64_t) { return 1; });
}
void VLUtilRules::playHybridQuestCheck() { typedStep(QuestType::UseCrossBreeding, any, [](int64_t) { return 1; }); }
void VLUtilRules::questTapQuestCheck() { typedStep(QuestType::TapQuest, any, [](int64_t) { return 1; }); }
void VLUtilRules::readPictureBookQuestCheck() { typedStep(QuestType::ReadPictureBook, any, [](int64_t) { return 1; }); }

// ---------------------------------------------------------------------------------------------
// Completion

void VLUtilRules::questCheck2(const fnd::Value& quest) {
  // Reaching the number exactly is enough, and a required number of 0 is met at the first check.
  if (quest.get(kProgress).longLongValue() >= quest.get("required_number").longLongValue()) questComplete(quest);
}

void VLUtilRules::questComplete(const fnd::Value& quest) {
  UserData* data = record();
  if (!data || !quest.isDict()) return;
  const int32_t id = intOf(quest, "id");
  logEventWithID("q_complete", id);

  std::array<int32_t, 5> unlocks{};
  // Reads "unlock_quest_id_1" to "unlock_quest_id_5"; 0 stands for an unused slot.
  for (int k = 0; k < 5; ++k) unlocks[size_t(k)] = intOf(quest, "unlock_quest_id_" + std::to_string(k + 1));
  bool added = false;
  if (std::any_of(unlocks.begin(), unlocks.end(), [](int32_t u) { return u != 0; })) {
    const fnd::Array& rows = questTable();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      int32_t rowId = intOf(*it, "id");
      // Without the test for 0, a row with id 0 would match the unused slots.
      if (rowId == 0 || std::find(unlocks.begin(), unlocks.end(), rowId) == unlocks.end()) continue;
      // The finished quest is still in its list here, so a quest naming itself as its follow-up
      // counts as active and is not added again.
      added = activate(*data, *it) || added;
    }
  }

  // The lifetime total grows by the same amount as the balance, so the two must be changed
  // together.
  if (int64_t coin = quest.get("coin").longLongValue()) {
    data->setGold(balance::sum(data->Gold(), coin, "the coin balance"));
    data->setTotal_coin_gained(balance::sum(data->total_coin_gained(), coin, "the coins gained"));
  }
  // Despite its name, "cost_jewel" is paid out to the player here.
  if (int64_t jewel = quest.get("cost_jewel").longLongValue()) {
    data->setJewel(balance::sum(data->Jewel(), jewel, "the jewel balance"));
    data->setTotal_jewel_gained(balance::sum(data->total_jewel_gained(), jewel, "the jewels gained"));
  }

  fnd::Array& list = intOf(quest, "quest_type") == kHarvestType ? data->harvestQuestUnlock() : data->questUnlock();
  // The exact record is looked for first, and by id only if the caller's copy differs from the
  // stored one, for example in its counters.
  auto it = std::find(list.begin(), list.end(), quest);
  if (it == list.end())
    it = std::find_if(list.begin(), list.end(), [&](const fnd::Value& r) { return intOf(r, "id") == id; });
  if (it != list.end()) list.erase(it);

  generateQuestCompleteEvent(id);
  if (added) pushQuestsAdded();
  // Experience comes last because it may raise the level, which adds and sorts quests and sends
  // its own events; by then the finished quest is off the list and its completion event is queued.
  if (int32_t xp = intOf(quest, "xp")) addXP(xp);
}

// The event carries the quest's id as its value. Immediate runs the handler within this call;
// otherwise the event waits in the queue at normal priority.
void VLUtilRules::generateQuestCompleteEvent(int32_t questId, bool immediate) {
  if (immediate)
    events().pushEventAndExecute(VLEvent::eventWithValue(questId, EventPriority::Immediate, "handleQuestCompleteEvent"));
  else
    events().pushEvent(VLEvent::eventWithValue(questId, EventPriority::Normal, "handleQuestCompleteEvent"));
}

void VLUtilRules::generateFarmStatusWindowEvent() {
  events().pushEventAndExecute(VLEvent::eventWithValue(0, EventPriority::Immediate, "statusMake"));
}

void VLUtilRules::generateFarmStatusWindowHideEvent() {
  events().pushEventAndExecute(VLEvent::eventWithValue(0, EventPriority::Immediate, "statusHide"));
}
