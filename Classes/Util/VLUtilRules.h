#pragma once
// VLUtilRules: the experience, level and quest rules, as class operations (VLUtil inherits them,
// so they read VLUtil::addXP(...) at the call sites).
//
// XP raises the level one step per addXP call up to level 31; a level-up unlocks the quests of
// the new level, grows the number of field plots and queues the level-up event for the farm.
// Every subsystem reports what the player did to the quest checks; a check advances the first
// matching active quest and completes it when its target is reached, paying coins, jewels and
// XP and unlocking its follow-ups. A quest id is never active twice: an unlock of an id that
// either list already holds is skipped, so rewards cannot be collected twice.
//
// Main thread only. The rules read the running User through the host set at launch (tests set
// their own) and the "QuestMirel" and "XpLvMirel" tables through the data-table store.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/Value.h"

class User;
class VLEventManager;

// The codes of the "quest_type" column (6, 11 and 15 are not used).
enum class QuestType : int32_t {
  PlantCrop = 1,
  SpeedUpGrowth = 2,
  BuyItem = 3,
  PlaceItem = 4,
  MoveOrFlip = 5,
  BakeSaleSellOut = 7,
  ExpandLand = 8,
  DiscoverMarket = 9,
  InviteCharacter = 10,
  ChargeBigMushroom = 12,
  HoldMushrooms = 13,
  LevelUpCrop = 14,
  HarvestCrop = 16,
  RenameFarm = 17,
  FriendCount = 18,
  SellItem = 19,
  BoostedBakeSale = 20,
  PlaceGroupItem = 21,
  MiniGameTutorial = 22,
  TapQuest = 23,
  PlaceCharacter = 24,
  GetBean = 25,
  UseCrossBreeding = 26,
  VisitFeaturedFarm = 27,
  UpgradeSatchel = 28,
  ReadPictureBook = 29,
};

class VLUtilRules {
 public:
  // What the rules work on. Unset members fall back to: no player (every rule does nothing),
  // no usage log, the farm event queue.
  struct Host {
    std::function<User*()> user;
    std::function<void(std::string_view event, int32_t id)> logEventWithID;
    VLEventManager* events = nullptr;
  };
  static void setRulesHost(Host host);
  static const Host& rulesHost();

  // --- XP and levels ---
  // "required_xp" of level Lv + 1 (of level 100 above level 100).
  static int64_t nextXP();
  // The XP at which the current level began.
  static int64_t nowXP();
  // Adds XP; raises the level by at most one; nothing at all above level 30.
  static void addXP(int32_t amount);

  // --- quest lists ---
  // Rebuilds both lists from the table (at launch): saved counters carried onto fresh rows.
  static void refreshQuestFromPlist();
  // The "QuestMirel" row with that id (searched from the end); null for 0 or an unknown id.
  static fnd::Value questInfo(int32_t id);
  // Makes the last enabled row with that id active and announces it; false when it is not.
  static bool questUnlock(int32_t id);
  static bool unlockQuestCheck(int32_t id);
  static void removeQuest(int32_t id);
  static fnd::Value unlockedQuestInfo(int32_t id);

  // --- progress checks ---
  static void questCheck(int32_t sd, int32_t type);
  static void questCheck(int32_t sd, QuestType type) { questCheck(sd, static_cast<int32_t>(type)); }
  static void collectSnackQuestCheck(int32_t crop, int32_t count);
  static void levelUpCropQuestCheck(int32_t crop, int32_t level);
  static void collectMushroomQuestCheck(int32_t count);
  static void friendQuestCheck(int32_t count);
  static void miniGameScoreQuestCheck(int32_t ignored, int32_t score);
  static void satchelQuestCheck(int32_t level);
  static void placeCharacterQuestCheck(int32_t id);
  static void inviteCharacterQuestCheck(int32_t id);
  static void sellSnackQuestCheck();
  static void playMinigameTutorialQuestCheck();
  static void playHybridQuestCheck();
  static void questTapQuestCheck();
  static void readPictureBookQuestCheck();
  // These checks count nothing.
  static void incomeQuestCheck(int32_t, int32_t) {}
  static void pictureBookQuest(int32_t, int32_t, int32_t) {}
  static void validatePictureBookQuest() {}
  static void checkPictureBookQuestAndQuestComplete(int32_t) {}

  // Completes the record when its progress has reached "required_number".
  static void questCheck2(const fnd::Value& record);
  // Logs, unlocks the follow-ups, pays, removes the record, announces, then adds its XP.
  static void questComplete(const fnd::Value& record);

  // --- events for the farm ---
  static void generateQuestCompleteEvent(int32_t questId, bool immediate);
  static void generateQuestCompleteEvent(int32_t questId) { generateQuestCompleteEvent(questId, true); }
  static void generateFarmStatusWindowEvent();
  static void generateFarmStatusWindowHideEvent();

  // A quest record: a copy of the row with the three progress counters at 0.
  static fnd::Value makeQuestRecord(const fnd::Value& row);
};
