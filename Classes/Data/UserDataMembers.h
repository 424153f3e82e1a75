#pragma once
// The one table of the player record's members. Every use of the members (the fields, their
// getters and setters, the defaults of a new record, the archive writer and reader, the JSON dump
// and mirelctl's --set) expands this list, so no member can be forgotten on one side.
//
// M(kind, member, setter, archive key, default of a new record, value when absent on load, limit)
//
// Kinds (see UserDataKinds.h):
//   Int32, Int64           plain integers, archived as 32- and 64-bit integers
//   Int32Clamp, Int64Clamp the setter stores 0 for a negative value
//   Int64Observed          as Int64Clamp, and every change is reported to observers
//   LvInt                  held as a 32-bit integer, archived as a 64-bit one, a wider stored value refused;
//                          every change is reported to observers
//   IntAsDouble            held as a 32-bit integer, archived as a double
//   Bool, Float            archived as a boolean and a 32-bit float
//   String, OptString      archived as string objects; an OptString may be none
//   Date                   archived as a date object; may be none
//   List, Map              archived as array and dictionary objects
//   TileMap                a Map of tile records; other entries are noted on load
//   MemoryList             held in memory only, never archived
//
// For the integer kinds a loaded 0 (stored or absent) becomes the "absent" column; that column is 0
// for every integer member except the five whose stored 0 means "not set".
//
// Limits (what a player's record can need; see Limit in UserDataKinds.h): Text(n) characters of a
// text and Entries(n) of a list or map, beyond which a loaded member is refused as damaged (the
// file is kept aside); NonNegative and Level, the range of a number, outside which a loaded value
// is kept as it is and logged; Any for none.
//
// Default and absent tokens of the object kinds: Empty, None, FarmName (the localized "fa1_text2"),
// Now, Epoch, NowMinus10 (ten seconds before now), PackageMajor/Minor/Build (the package's
// "PlistVersion" table).

#define MIREL_USERDATA_MEMBERS(M)                                                                        \
  /* identity and versions */                                                                            \
  M(OptString, UUID, setUUID, "UUID", Empty, None, Text(64))                                             \
  M(String, userCode, setUserCode, "userCode", Empty, Empty, Text(64))                                   \
  M(Int32, major, setMajor, "major", PackageMajor, 0, Any)                                               \
  M(Int32, minor, setMinor, "minor", PackageMinor, 0, Any)                                               \
  M(Int32, build, setBuild, "build", PackageBuild, 0, Any)                                               \
  M(Float, appvermemory, setAppvermemory, "appvermemory", 0.0f, 0.0f, Any)                               \
  /* currencies and mushrooms */                                                                         \
  M(Int64Observed, Gold, setGold, "Gold", 0, 0, NonNegative)                                             \
  M(Int64Observed, Jewel, setJewel, "Jewel", 3, 0, NonNegative)                                          \
  M(Int64Observed, XP, setXP, "XP", 0, 0, NonNegative)                                                   \
  M(LvInt, Lv, setLv, "Lv", 1, 0, Level)                                                                 \
  M(Int32Clamp, mushroomMirel, setMushroomMirel, "mushroomMirel", 0, 0, NonNegative)                     \
  M(Int32Clamp, poppedMushrooms, setPoppedMushrooms, "poppedMushrooms", 0, 0, NonNegative)               \
  M(Int32, satchel, setSatchel, "satchel", 1, 1, Any)                                                    \
  M(Map, unlockedSatchel, setUnlockedSatchel, "unlockedSatchel", Empty, Empty, Entries(10000))           \
  M(Date, harvestMushroomDate, setHarvestMushroomDate, "harvestMushroomDate", NowMinus10, NowMinus10, Any) \
  M(Date, bigMushroomActivateDate1, setBigMushroomActivateDate1, "bigMushroomActivateDate1", Epoch, Epoch, Any) \
  M(Date, bigMushroomActivateDate2, setBigMushroomActivateDate2, "bigMushroomActivateDate2", Epoch, Epoch, Any) \
  M(Date, bigMushroomActivateDate3, setBigMushroomActivateDate3, "bigMushroomActivateDate3", Epoch, Epoch, Any) \
  /* lifetime statistics */                                                                              \
  M(Int64, total_coin_gained, setTotal_coin_gained, "total_coin_gained", 400, 0, Any)                    \
  M(Int64, total_jewel_gained, setTotal_jewel_gained, "total_jewel_gained", 0, 0, Any)                   \
  M(Int64, total_coin_spent, setTotal_coin_spent, "total_coin_spent", 0, 0, Any)                         \
  M(Int64, total_jewel_spent, setTotal_jewel_spent, "jewel_spent", 0, 0, Any)                            \
  M(Int64, total_harvest_sec, setTotal_harvest_sec, "total_harvest_sec ", 0, 0, Any)                     \
  M(Int32, total_plant, setTotal_plant, "total_plant", 0, 0, Any)                                        \
  M(Int32, total_harvest, setTotal_harvest, "total_harvest", 0, 0, Any)                                  \
  M(Int32, total_wither, setTotal_wither, "total_wither", 0, 0, Any)                                     \
  M(Int32, total_grow, setTotal_grow, "total_grow", 0, 0, Any)                                           \
  M(Int32, total_quest_comp, setTotal_quest_comp, "total_quest_comp", 0, 0, Any)                         \
  M(Int32, unlocked_quest, setUnlocked_quest, "unlocked_quest", 0, 0, Any)                               \
  M(Int32, total_notification_sent, setTotal_notification_sent, "total_notification_sent", 0, 0, Any)    \
  M(Int32, total_deco, setTotal_deco, "total_deco", 0, 0, Any)                                           \
  M(Int32, inapp_num, setInapp_num, "inapp_num", 0, 0, Any)                                              \
  M(Date, StartTime, setStartTime, "StartTime", Now, Now, Any)                                           \
  M(Date, TutorialEndTime, setTutorialEndTime, "TutorialEndTime", Now, Now, Any)                         \
  M(Date, LastLvUpTime, setLastLvUpTime, "LastLvUpTime", Now, Now, Any)                                  \
  M(Date, LastQuestCompleteTime, setLastQuestCompleteTime, "LastQuestCompleteTime", Now, Now, Any)       \
  M(Bool, one_day, setOne_day, "one_day", false, false, Any)                                             \
  M(Bool, three_days, setThree_days, "three_days", false, false, Any)                                    \
  M(Bool, one_week, setOne_week, "one_week", false, false, Any)                                          \
  M(Bool, two_weeks, setTwo_weeks, "two_weeks", false, false, Any)                                       \
  M(Bool, four_weeks, setFour_weeks, "four_weeks", false, false, Any)                                    \
  /* farm map and work queue */                                                                          \
  M(TileMap, Tiles, setTiles, "UserTiles", Empty, Empty, Entries(10000))                                 \
  M(List, AnimationDecos, setAnimationDecos, "AnimationDecos", Empty, Empty, Entries(10000))             \
  M(List, plowCue, setPlowCue, "plowCue", Empty, Empty, Entries(10000))                                  \
  M(Int32, hatake_num, setHatake_num, "hatake_num", 3, 3, Any)                                           \
  M(Int32, hatake_num_max, setHatake_num_max, "MaxFarmCount", 4, 4, Any)                                 \
  M(Map, expandInfo, setExpandInfo, "expandInfo", Empty, Empty, Entries(10000))                          \
  M(Int32, expandedByDia, setExpandedByDia, "expandedByDia", 0, 0, Any)                                  \
  M(Int32, expandedByHeart, setExpandedByHeart, "expandedByHeart", 0, 0, Any)                            \
  M(Map, discoveredMarket, setDiscoveredMarket, "discoveredMarket", Empty, Empty, Entries(10000))        \
  M(Bool, isInitializedMap, setIsInitializedMap, "isInitializedMap", false, false, Any)                  \
  M(Bool, isInitializedMap2, setIsInitializedMap2, "isInitializedMap2", false, false, Any)               \
  M(Int32, fieldPercentXP, setFieldPercentXP, "fieldPercentXP", 0, 0, Any)                               \
  M(Int32, fieldPercentCoin, setFieldPercentCoin, "fieldPercentCoin", 0, 0, Any)                         \
  /* stock, items and characters */                                                                      \
  M(Map, marketUnlock, setMarketUnlock, "marketUnlock", Empty, Empty, Entries(10000))                    \
  M(Map, warehouse, setWarehouse, "warehouse", Empty, Empty, Entries(10000))                             \
  M(Map, foodPossession, setFoodPossession, "foodPossession", Empty, Empty, Entries(10000))              \
  M(Map, charaUnlockStatus, setCharaUnlockStatus, "charaUnlockStatus", Empty, Empty, Entries(10000))     \
  M(Map, charaPossession, setCharaPossession, "charaPossession", Empty, Empty, Entries(10000))           \
  M(Bool, secretCharaUnlock, setSecretCharaUnlock, "secretCharaUnlock", false, false, Any)               \
  M(Bool, secretCharaUnlockNotified, setSecretCharaUnlockNotified, "secretCharaUnlockNotified", false, false, Any) \
  M(Bool, seenQueen, setSeenQueen, "seenQueen", false, false, Any)                                       \
  M(List, lastUnlockedDeco, setLastUnlockedDeco, "lastUnlockedDeco", Empty, Empty, Entries(10000))       \
  M(Map, rabbitUnlock, setRabbitUnlock, "rabbitUnlock", Empty, Empty, Entries(10000))                    \
  M(Map, jewelPurchaseNumber, setJewelPurchaseNumber, "jewelPurchaseNumber", Empty, Empty, Entries(10000)) \
  M(Map, priceList, setPriceList, "priceList", Empty, Empty, Entries(10000))                             \
  /* quests, tutorial and one-time hints */                                                              \
  M(List, questUnlock, setQuestUnlock, "questUnlock", Empty, Empty, Entries(10000))                      \
  M(List, harvestQuestUnlock, setHarvestQuestUnlock, "harvestQuestUnlock", Empty, Empty, Entries(10000)) \
  M(Bool, tutorialFinished, setTutorialFinished, "tutorial", false, false, Any)                          \
  M(Int32, tutorialStatus, setTutorialStatus, "tutorialStatus", 1, 0, Any)                               \
  M(Bool, bakeSaleTutorialFinished, setBakeSaleTutorialFinished, "bakeSaleTutorialFinished", false, false, Any) \
  M(Bool, firstMarketDiscover, setFirstMarketDiscover, "firstMarketDiscover", false, false, Any)         \
  M(Bool, minigamePlayedOnce, setMinigamePlayedOnce, "minigamePlayedOnce", false, false, Any)            \
  M(Bool, DidMiniTut, setDidMiniTut, "DidMiniTut", false, false, Any)                                    \
  M(Bool, firstEventPlay, setFirstEventPlay, "firstEventPlay", false, false, Any)                        \
  M(Bool, status_tap, setStatus_tap, "status_tap", false, false, Any)                                    \
  M(Bool, quest_icon_tap, setQuest_icon_tap, "quest_icon_tap", false, false, Any)                        \
  M(Bool, map_button_tap, setMap_button_tap, "map_button_tap", false, false, Any)                        \
  M(Bool, roulette_button_tap, setRoulette_button_tap, "roulette_button_tap", false, false, Any)         \
  M(Int32, newIconFlags, setNewIconFlags, "newIconFlags", 0, 0, Any)                                     \
  M(Bool, ratingDone, setRatingDone, "ratingDone", false, false, Any)                                    \
  M(Bool, unlockedArea, setUnlockedArea, "unlockedArea", false, false, Any)                              \
  /* cross-breeding */                                                                                   \
  M(Int32, crossBreedingCakeFragments, setCrossBreedingCakeFragments, "crossBreedingCakeFragments", 0, 0, Any) \
  M(Int32, crossBreedingSweetsFragments, setCrossBreedingSweetsFragments, "crossBreedingSweetsFragments", 0, 0, Any) \
  M(Int32, crossBreedingPastryFragments, setCrossBreedingPastryFragments, "crossBreedingPastryFragments", 0, 0, Any) \
  M(Int32, crossBreedingSpecialFragments, setCrossBreedingSpecialFragments, "crossBreedingSpecialFragments", 0, 0, Any) \
  M(Bool, alreadyHybrid, setAlreadyHybrid, "alreadyHybrid", false, false, Any)                           \
  M(Int32, hybridizationItem1, setHybridizationItem1, "hybridizationItem1", 0, 0, Any)                   \
  M(Int32, hybridizationItem2, setHybridizationItem2, "hybridizationItem2", 0, 0, Any)                   \
  M(Date, LastFormulaSpent, setLastFormulaSpent, "LastFormulaSpent", Epoch, Epoch, Any)                  \
  /* shops, sales and purchases */                                                                       \
  M(List, saleInfo, setSaleInfo, "saleInfo", Empty, Empty, Entries(10000))                               \
  M(Date, saleDate, setSaleDate, "saleDate", Epoch, Epoch, Any)                                          \
  M(List, beanSaleInfo, setBeanSaleInfo, "beanSaleInfo", Empty, Empty, Entries(10000))                   \
  M(Date, beanSaleDate, setBeanSaleDate, "beanSaleDate", Epoch, Epoch, Any)                              \
  M(Date, LastPurchaseTime, setLastPurchaseTime, "LastWinTime", None, None, Any)                         \
  M(Date, lastFirstPaidSaleDate, setLastFirstPaidSaleDate, "lastFirstPaidSaleDate", Epoch, Epoch, Any)   \
  M(Int32, transactionCount, setTransactionCount, "transactionCount", 0, 0, Any)                         \
  /* the store transactions already credited (transaction id -> when), so none is credited twice */     \
  M(Map, creditedTransactions, setCreditedTransactions, "creditedTransactions", Empty, Empty, Entries(10000)) \
  /* roulettes and farm icons */                                                                         \
  M(Map, decoInfomation, setDecoInfomation, "decoInfomation", Empty, Empty, Entries(10000))              \
  M(Map, flagPurchaseLimitedDecoSeries, setFlagPurchaseLimitedDecoSeries, "flagPurchaseLimitedDecoSeries", Empty, Empty, Entries(10000)) \
  M(Int32, lastAccessLimitedDecoSeriesID, setLastAccessLimitedDecoSeriesID, "lastAccessLimitedDecoSeriesID", 2147483647, 0, Any) \
  M(Date, lastLimitedDecoNotificationDate, setLastLimitedDecoNotificationDate, "lastLimitedDecoNotificationDate", Epoch, None, Any) \
  M(Int32, decoNotificationCount, setDecoNotificationCount, "decoNotificationCount", 0, 0, Any)          \
  M(Int32, currentIcon, setCurrentIcon, "currentIcon", 1, 1, Any)                                        \
  M(Map, iconInfo, setIconInfo, "iconInfo", Empty, Empty, Entries(10000))                                \
  /* limited events and the mini-game */                                                                 \
  M(List, limitedEventInfo, setLimitedEventInfo, "miniGameSaleInfo", Empty, Empty, Entries(10000))       \
  M(Date, miniGameSaleDate, setMiniGameSaleDate, "miniGameSaleDate", Epoch, Epoch, Any)                  \
  M(Int32, miniGameEventCurrentId, setMiniGameEventCurrentId, "miniGameEventCurrentId", -1, 0, Any)      \
  M(Int32, miniGameEventPlayDamageGiven, setMiniGameEventPlayDamageGiven, "miniGameEventPlayDamageGiven", 0, 0, Any) \
  M(Int32, miniGameEventPlayDestroyed, setMiniGameEventPlayDestroyed, "miniGameEventPlayDestroyed", 0, 0, Any) \
  M(Int32, miniGameEventCurrentHP, setMiniGameEventCurrentHP, "miniGameEventCurrentHP", 0, 0, Any)       \
  M(Bool, minigameSaleDecoGave, setMinigameSaleDecoGave, "minigameSaleDecoGave", false, false, Any)      \
  M(Int32, limitedEventRanking, setLimitedEventRanking, "limitedEventRanking", 0, 0, Any)                \
  M(Date, limitedEventPreviousDate, setLimitedEventPreviousDate, "limitedEventPreviousDate", Epoch, Epoch, Any) \
  M(Date, limitedEventUpdateRankingDate, setLimitedEventUpdateRankingDate, "limitedEventUpdateRankingDate", Now, Now, Any) \
  M(List, pendingEventResults, setPendingEventResults, "pendingEventResults", Empty, Empty, Entries(1000)) \
  M(Int32, limitedEventWebViewPopupCount, setLimitedEventWebViewPopupCount, "limitedEventWebViewPopupCount", 0, 0, Any) \
  M(Map, eventReceivedData, setEventReceivedData, "eventReceivedData", Empty, Empty, Entries(10000))     \
  M(Int32, eventButtonHighlight, setEventButtonHighlight, "eventButtonHighlight", 0, 0, Any)             \
  M(Int32, musoButtonHighligt, setMusoButtonHighligt, "musoButtonHighligt", 0, 0, Any)                   \
  M(MemoryList, limitedEventHashStorage, setLimitedEventHashStorage, "", None, None, Any)                \
  /* friends and social */                                                                               \
  M(String, farmName, setFarmName, "farmName", FarmName, FarmName, Text(256))                            \
  M(String, farm_comment, setFarm_comment, "farm_comment", Empty, Empty, Text(1024))                     \
  M(List, friendData, setFriendData, "friendData", Empty, Empty, Entries(10000))                         \
  M(Date, friendPlistUpdateDate, setFriendPlistUpdateDate, "friendPlistUpdateDate", Epoch, Epoch, Any)   \
  M(List, activityData, setActivityData, "activityData", Empty, Empty, Entries(10000))                   \
  M(Date, activityPlistUpdateDate, setActivityPlistUpdateDate, "activityPlistUpdateDate", Epoch, Epoch, Any) \
  M(Int32, codeInputCount, setCodeInputCount, "codeInputCount", 0, 0, Any)                               \
  M(Int32, lastInvitationListID, setLastInvitationListID, "lastInvitationListID", 0, 0, Any)             \
  M(Int32, lastInvitationCount, setLastInvitationCount, "lastInvitationCount", 0, 0, Any)                \
  M(Int32, lastFirstUserAppliedCount, setLastFirstUserAppliedCount, "lastFirstUserAppliedCount", 0, 0, Any) \
  M(Int32, invitationNotificationCount, setInvitationNotificationCount, "invitationNotificationCount", 0, 0, Any) \
  M(Date, lastInvitationNotificationDate, setLastInvitationNotificationDate, "lastInvitationNotificationDate", Epoch, None, Any) \
  M(Date, lastUpdatePresentList, setLastUpdatePresentList, "lastUpdatePresentList", Epoch, Epoch, Any)   \
  M(List, Friends, setFriends, "Friends", Empty, Empty, Entries(10000))                                  \
  M(String, fb_id, setFb_id, "fb_id", Empty, Empty, Text(256))                                           \
  M(String, fb_name, setFb_name, "fb_name", Empty, Empty, Text(256))                                     \
  M(Date, LastFarmSend, setLastFarmSend, "LastRabbitPresentTime", Now, Now, Any)                         \
  M(Int32, lastTapPoints, setLastTapPoints, "lastTapPoints", 0, 0, Any)                                  \
  /* settings and device state */                                                                        \
  M(Bool, MusicOFF, setMusicOFF, "MusicOFF", false, false, Any)                                          \
  M(Bool, SoundOFF, setSoundOFF, "SoundOFF", false, false, Any)                                          \
  M(Bool, SwapSongs, setSwapSongs, "SwapSongs", false, false, Any)                                       \
  M(Bool, NotificationCrops, setNotificationCrops, "NotificationCrops", true, false, Any)                \
  M(Bool, NotificationOthers, setNotificationOthers, "NotificationOthers", true, false, Any)             \
  M(Date, backgroundTime, setBackgroundTime, "backgroundTime", Now, Now, Any)                            \
  M(IntAsDouble, lastRebootMilSec, setLastRebootMilSec, "lastRebootMilSec", 0, 0, Any)                   \
  M(Date, checkSalesDate, setCheckSalesDate, "checkSalesDate", Epoch, Epoch, Any)                        \
  M(Bool, LocalPlistDebug, setLocalPlistDebug, "LocalPlistDebug", false, false, Any)                     \
  M(Map, versionUpBonusFlags, setVersionUpBonusFlags, "versionUpBonusFlags", Empty, Empty, Entries(10000)) \
  /* debug switches */                                                                                   \
  M(Bool, DebugMode, setDebugMode, "DebugMode", false, false, Any)                                       \
  M(Bool, UnlockAll, setUnlockAll, "UnlockAll", false, false, Any)                                       \
  M(Bool, AnimationSkip, setAnimationSkip, "AnimationSkip", false, false, Any)                           \
  M(Bool, MapDebug, setMapDebug, "MapDebug", false, false, Any)                                          \
  M(Bool, minigameDebug, setMinigameDebug, "minigameDebug", false, false, Any)                           \
  M(Bool, timeCheatOff, setTimeCheatOff, "timeCheatOff", false, false, Any)                              \
  M(Bool, sellFlagOff, setSellFlagOff, "sellFlagOff", false, false, Any)                                 \
  /* carried and archived, kept for the saved record */                                                  \
  M(Int32, UDID, setUDID, "UDID", 0, 0, Any)                                                             \
  M(Int32, total_present, setTotal_present, "total_present", 0, 0, Any)                                  \
  M(Int32, total_success, setTotal_success, "total_success", 0, 0, Any)                                  \
  M(Int32, total_failure, setTotal_failure, "total_failure", 0, 0, Any)                                  \
  M(Int32, unlocked_series, setUnlocked_series, "unlocked_series", 0, 0, Any)                            \
  M(Int32, fieldPercentCatch, setFieldPercentCatch, "fieldPercentCatch", 0, 0, Any)                      \
  M(Int32, dailyEventAreaWentFlag, setDailyEventAreaWentFlag, "dailyEventAreaWentFlag", 0, 0, Any)       \
  M(Int32, iconNotificationCount, setIconNotificationCount, "iconNotificationCount", 0, 0, Any)          \
  M(Int64, total_event, setTotal_event, "total_event", 0, 0, Any)                                        \
  M(Int32, lastAccessLimitedIconSeriesID, setLastAccessLimitedIconSeriesID, "lastAccessLimitedIconSeriesID", 2147483647, 0, Any) \
  M(Int32, miniGameSkateBestScore, setMiniGameSkateBestScore, "miniGameSkateBestScore", -1, -1, Any)     \
  M(Bool, updatingFlag, setUpdatingFlag, "updatingFlag", false, false, Any)                              \
  M(Bool, cheat_user, setCheat_user, "cheat_user", false, false, Any)                                    \
  M(Bool, BookInEnglish, setBookInEnglish, "BookInEnglish", false, false, Any)                           \
  M(String, fb_picurl, setFb_picurl, "fb_picurl", Empty, Empty, Text(4096))                              \
  M(String, accessToken, setAccessToken, "accessToken", Empty, Empty, Text(4096))                        \
  M(Date, expirationDate, setExpirationDate, "expirationDate", Now, Now, Any)                            \
  M(Date, analizedDate, setAnalizedDate, "analizedDate", Now, Now, Any)                                  \
  M(Date, lastRebootTime, setLastRebootTime, "lastRebootTime", Now, Now, Any)                            \
  M(Date, noticeReloadDate, setNoticeReloadDate, "noticeReloadDate", Now, Now, Any)                      \
  M(Date, downlaodedStageInfoStartDate, setDownlaodedStageInfoStartDate, "downlaodedStageInfoStartDate", Epoch, Epoch, Any) \
  M(Date, lastLimitedIconNotificationDate, setLastLimitedIconNotificationDate, "lastLimitedIconNotificationDate", Epoch, None, Any) \
  M(Date, eventCheckDate, setEventCheckDate, "eventCheckDate", Epoch, None, Any)                         \
  M(Map, rabbitEquipment, setRabbitEquipment, "rabbitEquipment", Empty, Empty, Entries(10000))           \
  M(Map, downloadCue, setDownloadCue, "downloadCue", Empty, Empty, Entries(10000))                       \
  M(Map, purchaseNumber, setPurchaseNumber, "purchaseNumber", Empty, Empty, Entries(10000))              \
  M(Map, downloadedStageInfo, setDownloadedStageInfo, "downloadedStageInfo", Empty, Empty, Entries(10000)) \
  M(Map, iconInfomation, setIconInfomation, "iconInfomation", Empty, Empty, Entries(10000))              \
  M(Map, flagPurchaseLimitedIconSeries, setFlagPurchaseLimitedIconSeries, "flagPurchaseLimitedIconSeries", Empty, Empty, Entries(10000)) \
  M(List, lastLimitedEventInfo, setLastLimitedEventInfo, "lastLimitedEventInfo", Empty, Empty, Entries(10000)) \
  M(List, presentList, setPresentList, "presentList", Empty, Empty, Entries(10000))
