#pragma once
// User: the player object of the running game. It owns the saved record `status` and the
// language choice `language`, carries the run-time state that is never saved (what the map shows,
// the action mode and selection, shop lists, caches, mini-game temporaries, the last 8 logged
// events), and loads and writes the encrypted save file of the current save slot.
//
// Saving never loses a game: a slot file that cannot be read is copied aside before anything may
// replace it, and a failed write is logged and reported to the caller.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "engine/Sprite.h"
#include "foundation/Ref.h"
#include "foundation/Settings.h"
#include "foundation/Value.h"
#include "tessaly/RunningPlayer.h"

// The mini-game's foods and guests (sprites of the mini-game's own classes), built from the tables
// when the mini-game menu or an event opens; the rounds take these very objects.
using MiniGameSprites = std::vector<fnd::RefPtr<eng::Sprite>>;

class User : public fnd::Ref, public tessaly::RunningPlayer {
 public:
  // At launch: the slot's saved record, or a new one; expandLevel 1.
  static fnd::RefPtr<User> init();
  // After the save slot changed: as init, with expandLevel 0.
  static fnd::RefPtr<User> reinit();
  // A game reset: a new record without reading any file; no friend dictionary; expandLevel 0.
  static fnd::RefPtr<User> initForRestart();

  // Saves status to the slot's file. Nothing is written before the tutorial is finished (that
  // counts as success). False when the save was due and did not reach the disk; the reason is
  // logged.
  bool saveSettings();
  // Archives the record, encrypts it and writes it atomically. False on any failure.
  bool saveSettings(const UserData& record, const std::filesystem::path& path);
  // The record of a save file, or null (missing, empty, undecryptable and not a plain archive,
  // or without a record). A file that exists and cannot be read is kept aside and logged.
  fnd::RefPtr<UserData> loadSettingsFromFile(const std::filesystem::path& path);

  // The path of a slot's file in the documents folder.
  static std::filesystem::path savePathForSlot(int64_t slot);
  // The cipher key string of the save file, the data tables and the notification schedule.
  static fnd::Secret cipherKey();

  void setupFriendDictionary() override;
  void setupDefaultFont() { defaultFontName_ = "Cochin"; }
  // Keeps the last 8 event names, oldest first.
  void pushLogEvent(std::string_view event) override;

  // Table lookups, each built from the data-table store on first read and then kept.
  const fnd::Dict& expansionCostByDiamond();
  const fnd::Dict& expansionCostByHeart();
  const fnd::Dict& mushroomPopFrequency();
  const fnd::Dict& mushroomSatchel();
  // The lookups read the data-table store of the running game's context.

  // Constant touch priorities; the setters store nothing the getters read.
  int touchPriority() const { return 0; }
  int menuPriority() const { return -128; }
  int blockPriority() const { return -1; }
  void setTouchPriority(int) {}
  void setMenuPriority(int) {}
  void setBlockPriority(int) {}

  // The record and the language.
  UserData* status() const { return status_.get(); }
  UserData* playerRecord() const override { return status(); }
  bool showsFriendFarm() const override { return friendsMode(); }
  int64_t nextLevelXP() const override { return xp_to_next_level(); }
  void setStatus(fnd::RefPtr<UserData> record) { status_ = std::move(record); }
  UserLanguage* language() const { return language_.get(); }
  void setLanguage(fnd::RefPtr<UserLanguage> language) { language_ = std::move(language); }

  // The tiles shown on the map: the farm scene points them at status->Tiles(), a farm visit at the
  // friend's snapshot; an empty dictionary of the User's own until then.
  fnd::Dict& Tiles() { return tiles_ ? *tiles_ : ownTiles_; }
  void setTiles(fnd::Dict* tiles) { tiles_ = tiles; }
  // The flying decorations shown: none until set.
  fnd::Array* AnimationDecos() const { return animationDecos_; }
  void setAnimationDecos(fnd::Array* decos) { animationDecos_ = decos; }

  std::array<fnd::Point, 7>& memoryList() { return memoryList_; }
  std::array<fnd::Value, 7>& marketArray() { return marketArray_; }
  const std::vector<std::string>& logBuffer() const { return logBuffer_; }
  const std::string& defaultFontName() const { return defaultFontName_; }
  void setDefaultFontName(std::string name) { defaultFontName_ = std::move(name); }

#define MIREL_USER_FIELDS(F)                                            \
  F(int64_t, saveSlot, setSaveSlot, 0)                                  \
  F(bool, friendsMode, setFriendsMode, false)                           \
  F(int32_t, expandLevel, setExpandLevel, 0)                            \
  F(int32_t, actionMode, setActionMode, 0)                              \
  F(int32_t, selectedID, setSelectedID, 0)                              \
  F(std::optional<std::string>, _selectedID, set_selectedID, {})        \
  F(int32_t, selectedList, setSelectedList, 0)                          \
  F(fnd::Value, purchaseNumber, setPurchaseNumber, {})                  \
  F(fnd::Point, lastMarketPosition, setLastMarketPosition, {})          \
  F(fnd::Dict, emptySpaces1x1, setEmptySpaces1x1, {})                   \
  F(int32_t, satchelCapacity, setSatchelCapacity, 10)                   \
  F(bool, validForAutoCollectMushrooms, setValidForAutoCollectMushrooms, false) \
  F(int64_t, xp_to_next_level, setXp_to_next_level, 0)                  \
  F(int64_t, now_xp, setNow_xp, 0)                                      \
  F(bool, notificationFlag, setNotificationFlag, false)                 \
  F(int32_t, notification_count, setNotification_count, 0)              \
  F(bool, purchasingFlag, setPurchasingFlag, false)                     \
  F(bool, jewelwindowFlag, setJewelwindowFlag, false)                   \
  F(fnd::Value, JewelMarketArray, setJewelMarketArray, {})              \
  F(bool, popupFirstPaidSaleflag, setPopupFirstPaidSaleflag, false)     \
  F(fnd::Value, friendDictionary, setFriendDictionary, {})              \
  F(bool, needFriendPlist, setNeedFriendPlist, false)                   \
  F(std::optional<std::string>, presentUserISU, setPresentUserISU, {})  \
  F(bool, eventMenuBack, setEventMenuBack, false)                       \
  F(int32_t, rankingIndex, setRankingIndex, 0)                          \
  F(fnd::Value, limitedEventRankingAll, setLimitedEventRankingAll, {})  \
  F(fnd::Value, limitedEventRankingSelf, setLimitedEventRankingSelf, {}) \
  F(std::optional<fnd::Date>, addRenshaDate, setAddRenshaDate, {})      \
  F(int32_t, selectedStage, setSelectedStage, 0)                        \
  F(fnd::Value, selectedFood, setSelectedFood, {})                      \
  F(MiniGameSprites, allFood, setAllFood, {})                           \
  F(MiniGameSprites, allChara, setAllChara, {})                         \
  F(fnd::Value, regretDrug, setRegretDrug, {})                          \
  F(int32_t, tempGold, setTempGold, 0)                                  \
  F(int32_t, tempJewel, setTempJewel, 0)                                \
  F(std::optional<fnd::Date>, musoStartDate, setMusoStartDate, {})      \
  F(std::optional<fnd::Date>, musoEndDate, setMusoEndDate, {})          \
  F(int32_t, musoPlayCost, setMusoPlayCost, 0)                          \
  F(int32_t, tempDamageGivenInEventPlay, setTempDamageGivenInEventPlay, 0) \
  F(int32_t, tempCurrentHP, setTempCurrentHP, 0)                        \
  F(bool, tempLastWonInEventPlay, setTempLastWonInEventPlay, false)     \
  F(bool, tempLastPlayedWithCost, setTempLastPlayedWithCost, false)     \
  F(fnd::Value, charaArrayPlist, setCharaArrayPlist, {})                \
  F(fnd::Value, foodArrayPlist, setFoodArrayPlist, {})                  \
  F(fnd::Value, stageArrayPlist, setStageArrayPlist, {})                \
  F(fnd::Value, questArrayPlist, setQuestArrayPlist, {})                \
  F(fnd::Value, cropUpGradeBaseLine, setCropUpGradeBaseLine, {})

#define MIREL_USER_ACCESSORS(T, n, setter, init) \
  const T& n() const { return n##_; }            \
  T& n() { return n##_; }                        \
  void setter(T v) { n##_ = std::move(v); }
  MIREL_USER_FIELDS(MIREL_USER_ACCESSORS)
#undef MIREL_USER_ACCESSORS

  // The file that could not be read and could not be kept aside either: saves to it are refused
  // until it is safe, so the old bytes are never overwritten.
  const std::optional<std::filesystem::path>& protectedSavePath() const { return protectedSavePath_; }

 private:
  User() = default;
  enum class Variant { Launch, SlotChange, Restart };
  void setUp(Variant variant);
  const fnd::Dict& lookup(std::optional<fnd::Dict>& cache, std::string_view table, std::string_view valueKey);

#define MIREL_USER_FIELD(T, n, setter, init) T n##_ = init;
  MIREL_USER_FIELDS(MIREL_USER_FIELD)
#undef MIREL_USER_FIELD

  fnd::RefPtr<UserData> status_;
  fnd::RefPtr<UserLanguage> language_;
  std::vector<std::string> logBuffer_;
  fnd::Dict ownTiles_;
  fnd::Dict* tiles_ = nullptr;
  fnd::Array* animationDecos_ = nullptr;
  std::array<fnd::Point, 7> memoryList_{};
  std::array<fnd::Value, 7> marketArray_{};
  std::string defaultFontName_;
  std::optional<fnd::Dict> expansionCostByDiamond_, expansionCostByHeart_, mushroomPopFrequency_, mushroomSatchel_;
  std::optional<std::filesystem::path> protectedSavePath_;
};
