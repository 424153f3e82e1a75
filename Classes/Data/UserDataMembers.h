#pragma once
// The one table of the player record's members. Every use of the members (the fields, their
// getters and setters, the defaults of a new record, the archive writer and reader, the JSON dump
// and mirelctl's --set) expands this list, so no member can be forgotten on one side.
//
// M(kind, member, setter, archive key, default of a new record, value when absent on load)
//
// Kinds (see UserDataKinds.h):
//   Int32, Int64           plain integers, archived as 32- and 64-bit integers
//   Int32Clamp, Int64Clamp the setter stores 0 for a negative value
//   Int64Observed          as Int64Clamp, and every change is reported to observers
//   LvInt                  held as a 32-bit integer, archived as a 64-bit one, read back as its low 32 bits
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
// Default and absent tokens of the object kinds: Empty, None, FarmName (the localized "fa1_text2"),
// Now, Epoch, NowMinus10 (ten seconds before now), PackageMajor/Minor/Build (the package's
// "PlistVersion" table).

#define MIREL_USERDATA_MEMBERS(M)                                                                        \
  /* identity and versions */                                                                            \
  M(OptString, UUID, setUUID, "UUID", Empty, None)                                                       \
  M(String, userCode, setUserCode, "userCode", Empty, Empty)                                             \
  M(Int32, major, setMajor, "major", PackageMajor, 0)                                                    \
  M(Int32, minor, setMinor, "minor", PackageMinor, 0)                                                    \
  M(Int32, build, setBuild, "build", PackageBuild, 0)                                                    \
  M(Float, appvermemory, setAppvermemory, "appvermemory", 0.0f, 0.0f)                                    \
  /* currencies and mushrooms */                                                                         \
  M(Int64Observed, Gold, setGold, "Gold", 0, 0)                                                          \
  M(Int64Observed, Jewel, setJewel, "Jewel", 3, 0)                                                       \
  M(Int64Clamp, XP, setXP, "XP", 0, 0)                                                                   \
  M(LvInt, Lv, setLv, "Lv", 1, 0)                                                                        \
  M(Int32Clamp, mushroomMirel, setMushroomMirel, "mushroomMirel", 0, 0)                                  \
  M(Int32Clamp, poppedMushrooms, setPoppedMushrooms, "poppedMushrooms", 0, 0)                            \
  M(Int32, satchel, setSatchel, "satchel", 1, 1)                                                         \
  M(Map, unlockedSatchel, setUnlockedSatchel, "unlockedSatchel", Empty, Empty)                           \
  M(Date, harvestMushroomDate, setHarvestMushroomDate, "harvestMushroomDate", NowMinus10, NowMinus10)    \
  M(Date, bigMushroomActivateDate1, setBigMushroomActivateDate1, "bigMushroomActivateDate1", Epoch, Epoch) \
  M(Date, bigMushroomActivateDate2, setBigMushroomActivateDate2, "bigMushroomActivateDate2", Epoch, Epoch) \
  M(Date, bigMushroomActivateDate3, setBigMushroomActivateDate3, "bigMushroomActivateDate3", Epoch, Epoch) \
  /* lifetime statistics */                                                                              \
  M(Int64, total_coin_gained, setTotal_coin_gained, "total_coin_gained", 400, 0)                         \
  M(Int64, total_jewel_gained, setTotal_jewel_gained, "total_jewel_gained", 0, 0)                        \
  M(Int64, total_coin_spent, setTotal_coin_spent, "total_coin_spent", 0, 0)                              \
  M(Int64, total_jewel_spent, setTotal_jewel_spent, "jewel_spent", 0, 0)                                 \
  M(Int64, total_harvest_sec, setTotal_harvest_sec, "total_harvest_sec ", 0, 0)                          \
  M(Int32, total_plant, setTotal_plant, "total_plant", 0, 0)                                             \
  M(Int32, total_harvest, setTotal_harvest, "total_harvest", 0, 0)                                       \
  M(Int32, total_wither, setTotal_wither, "total_wither", 0, 0)                                          \
  M(Int32, total_grow, setTotal_grow, "total_grow", 0, 0)                                                \
  M(Int32, total_quest_comp, setTotal_quest_comp, "total_quest_comp", 0, 0)                              \
  M(Int32, unlocked_quest, setUnlocked_quest, "unlocked_quest", 0, 0)                                    \
  M(Int32, total_notification_sent, setTotal_notification_sent, "total_notification_sent", 0, 0)         \
  M(Int32, total_deco, setTotal_deco, "total_deco", 0, 0)                                                \
  M(Int32, inapp_num, setInapp_num, "inapp_num", 0, 0)                                                   \
  M(Date, StartTime, setStartTime, "StartTime", Now, Now)                                                \
  M(Date, TutorialEndTime, setTutorialEndTime, "TutorialEndTime", Now, Now)                              \
  M(Date, LastLvUpTime, setLastLvUpTime, "LastLvUpTime", Now, Now)                                       \
  M(Date, LastQuestCompleteTime, setLastQuestCompleteTime, "LastQuestCompleteTime", Now, Now)            \
  M(Bool, one_day, setOne_day, "one_day", false, false)                                                  \
  M(Bool, three_days, setThree_days, "three_days", false, false)                                         \
  M(Bool, one_week, setOne_week, "one_week", false, false)                                               \
  M(Bool, two_weeks, setTwo_weeks, "two_weeks", false, false)                                            \
  M(Bool, four_weeks, setFour_weeks, "four_weeks", false, false)                                         \
  /* farm map and work queue */                                                                          \
  M(TileMap, Tiles, setTiles, "UserTiles", Empty, Empty)                                                 \
  M(List, AnimationDecos, setAnimationDecos, "AnimationDecos", Empty, Empty)                             \
  M(List, plowCue, setPlowCue, "plowCue", Empty, Empty)                                                  \
  M(Int32, hatake_num, setHatake_num, "hatake_num", 3, 3)                                                \
  M(Int32, hatake_num_max, setHatake_num_max, "MaxFarmCount", 4, 4)                                      \
  M(Map, expandInfo, setExpandInfo, "expandInfo", Empty, Empty)                                          \
  M(Int32, expandedByDia, setExpandedByDia, "expandedByDia", 0, 0)                                       \
  M(Int32, expandedByHeart, setExpandedByHeart, "expandedByHeart", 0, 0)                                 \
  M(Map, discoveredMarket, setDiscoveredMarket, "discoveredMarket", Empty, Empty)                        \
  M(Bool, isInitializedMap, setIsInitializedMap, "isInitializedMap", false, false)                       \
  M(Bool, isInitializedMap2, setIsInitializedMap2, "isInitializedMap2", false, false)                    \
  M(Int32, fieldPercentXP, setFieldPercentXP, "fieldPercentXP", 0, 0)                                    \
  M(Int32, fieldPercentCoin, setFieldPercentCoin, "fieldPercentCoin", 0, 0)                              \
  /* stock, items and characters */                                                                      \
  M(Map, marketUnlock, setMarketUnlock, "marketUnlock", Empty, Empty)                                    \
  M(Map, warehouse, setWarehouse, "warehouse", Empty, Empty)                                             \
  M(Map, foodPossession, setFoodPossession, "foodPossession", Empty, Empty)                              \
  M(Map, charaUnlockStatus, setCharaUnlockStatus, "charaUnlockStatus", Empty, Empty)                     \
  M(Map, charaPossession, setCharaPossession, "charaPossession", Empty, Empty)                           \
  M(Bool, secretCharaUnlock, setSecretCharaUnlock, "secretCharaUnlock", false, false)                    \
  M(Bool, secretCharaUnlockNotified, setSecretCharaUnlockNotified, "secretCharaUnlockNotified", false, false) \
  M(Bool, seenQueen, setSeenQueen, "seenQueen", false, false)                                            \
  M(List, lastUnlockedDeco, setLastUnlockedDeco, "lastUnlockedDeco", Empty, Empty)                       \
  M(Map, rabbitUnlock, setRabbitUnlock, "rabbitUnlock", Empty, Empty)                                    \
  M(Map, jewelPurchaseNumber, setJewelPurchaseNumber, "jewelPurchaseNumber", Empty, Empty)               \
  M(Map, priceList, setPriceList, "priceList", Empty, Empty)                                             \
  /* quests, tutorial and one-time hints */                                                              \
  M(List, questUnlock, setQuestUnlock, "questUnlock", Empty, Empty)                                      \
  M(List, harvestQuestUnlock, setHarvestQuestUnlock, "harvestQuestUnlock", Empty, Empty)                 \
  M(Bool, tutorialFinished, setTutorialFinished, "tutorial", false, false)                               \
  M(Int32, tutorialStatus, setTutorialStatus, "tutorialStatus", 1, 0)                                    \
  M(Bool, bakeSaleTutorialFinished, setBakeSaleTutorialFinished, "bakeSaleTutorialFinished", false, false) \
  M(Bool, firstMarketDiscover, setFirstMarketDiscover, "firstMarketDiscover", false, false)              \
  M(Bool, minigamePlayedOnce, setMinigamePlayedOnce, "minigamePlayedOnce", false, false)                 \
  M(Bool, DidMiniTut, setDidMiniTut, "DidMiniTut", false, false)                                         \
  M(Bool, firstEventPlay, setFirstEventPlay, "firstEventPlay", false, false)                             \
  M(Bool, status_tap, setStatus_tap, "status_tap", false, false)                                         \
  M(Bool, quest_icon_tap, setQuest_icon_tap, "quest_icon_tap", false, false)                             \
  M(Bool, map_button_tap, setMap_button_tap, "map_button_tap", false, false)                             \
  M(Bool, roulette_button_tap, setRoulette_button_tap, "roulette_button_tap", false, false)              \
  M(Int32, newIconFlags, setNewIconFlags, "newIconFlags", 0, 0)                                          \
  M(Bool, ratingDone, setRatingDone, "ratingDone", false, false)                                         \
  M(Bool, unlockedArea, setUnlockedArea, "unlockedArea", false, false)                                   \
  /* cross-breeding */                                                                                   \
  M(Int32, crossBreedingCakeFragments, setCrossBreedingCakeFragments, "crossBreedingCakeFragments", 0, 0) \
  M(Int32, crossBreedingSweetsFragments, setCrossBreedingSweetsFragments, "crossBreedingSweetsFragments", 0, 0) \
  M(Int32, crossBreedingPastryFragments, setCrossBreedingPastryFragments, "crossBreedingPastryFragments", 0, 0) \
  M(Int32, crossBreedingSpecialFragments, setCrossBreedingSpecialFragments, "crossBreedingSpecialFragments", 0, 0) \
  M(Bool, alreadyHybrid, setAlreadyHybrid, "alreadyHybrid", false, false)                                \
  M(Int32, hybridizationItem1, setHybridizationItem1, "hybridizationItem1", 0, 0)                        \
  M(Int32, hybridizationItem2, setHybridizationItem2, "hybridizationItem2", 0, 0)                        \
  M(Date, LastFormulaSpent, setLastFormulaSpent, "LastFormulaSpent", Epoch, Epoch)                       \
  /* shops, sales and purchases */                                                                       \
  M(List, saleInfo, setSaleInfo, "saleInfo", Empty, Empty)                                               \
  M(Date, saleDate, setSaleDate, "saleDate", Epoch, Epoch)                                               \
  M(List, beanSaleInfo, setBeanSaleInfo, "beanSaleInfo", Empty, Empty)                                   \
  M(Date, beanSaleDate, setBeanSaleDate, "beanSaleDate", Epoch, Epoch)                                   \
  M(Date, LastPurchaseTime, setLastPurchaseTime, "LastWinTime", None, None)                              \
  M(Date, lastFirstPaidSaleDate, setLastFirstPaidSaleDate, "lastFirstPaidSaleDate", Epoch, Epoch)        \
  M(Int32, transactionCount, setTransactionCount, "transactionCount", 0, 0)                              \
  /* the store transactions already credited (transaction id -> when), so none is credited twice */     \
  M(Map, creditedTransactions, setCreditedTransactions, "creditedTransactions", Empty, Empty)             \
  /* roulettes and farm icons */                                                                         \
  M(Map, decoInfomation, setDecoInfomation, "decoInfomation", Empty, Empty)                              \
  M(Map, flagPurchaseLimitedDecoSeries, setFlagPurchaseLimitedDecoSeries, "flagPurchaseLimitedDecoSeries", Empty, Empty) \
  M(Int32, lastAccessLimitedDecoSeriesID, setLastAccessLimitedDecoSeriesID, "lastAccessLimitedDecoSeriesID", 2147483647, 0) \
  M(Date, lastLimitedDecoNotificationDate, setLastLimitedDecoNotificationDate, "lastLimitedDecoNotificationDate", Epoch, None) \
  M(Int32, decoNotificationCount, setDecoNotificationCount, "decoNotificationCount", 0, 0)               \
  M(Int32, currentIcon, setCurrentIcon, "currentIcon", 1, 1)                                             \
  M(Map, iconInfo, setIconInfo, "iconInfo", Empty, Empty)                                                \
  /* limited events and the mini-game */                                                                 \
  M(List, limitedEventInfo, setLimitedEventInfo, "miniGameSaleInfo", Empty, Empty)                       \
  M(Date, miniGameSaleDate, setMiniGameSaleDate, "miniGameSaleDate", Epoch, Epoch)                       \
  M(Int32, miniGameEventCurrentId, setMiniGameEventCurrentId, "miniGameEventCurrentId", -1, 0)           \
  M(Int32, miniGameEventPlayDamageGiven, setMiniGameEventPlayDamageGiven, "miniGameEventPlayDamageGiven", 0, 0) \
  M(Int32, miniGameEventPlayDestroyed, setMiniGameEventPlayDestroyed, "miniGameEventPlayDestroyed", 0, 0) \
  M(Int32, miniGameEventCurrentHP, setMiniGameEventCurrentHP, "miniGameEventCurrentHP", 0, 0)            \
  M(Bool, minigameSaleDecoGave, setMinigameSaleDecoGave, "minigameSaleDecoGave", false, false)           \
  M(Int32, limitedEventRanking, setLimitedEventRanking, "limitedEventRanking", 0, 0)                     \
  M(Date, limitedEventPreviousDate, setLimitedEventPreviousDate, "limitedEventPreviousDate", Epoch, Epoch) \
  M(Date, limitedEventUpdateRankingDate, setLimitedEventUpdateRankingDate, "limitedEventUpdateRankingDate", Now, Now) \
  M(Int32, limitedEventWebViewPopupCount, setLimitedEventWebViewPopupCount, "limitedEventWebViewPopupCount", 0, 0) \
  M(Map, eventReceivedData, setEventReceivedData, "eventReceivedData", Empty, Empty)                     \
  M(Int32, eventButtonHighlight, setEventButtonHighlight, "eventButtonHighlight", 0, 0)                  \
  M(Int32, musoButtonHighligt, setMusoButtonHighligt, "musoButtonHighligt", 0, 0)                        \
  M(MemoryList, limitedEventHashStorage, setLimitedEventHashStorage, "", None, None)                     \
  /* friends and social */                                                                               \
  M(String, farmName, setFarmName, "farmName", FarmName, FarmName)                                       \
  M(String, farm_comment, setFarm_comment, "farm_comment", Empty, Empty)                                 \
  M(List, friendData, setFriendData, "friendData", Empty, Empty)                                         \
  M(Date, friendPlistUpdateDate, setFriendPlistUpdateDate, "friendPlistUpdateDate", Epoch, Epoch)        \
  M(List, activityData, setActivityData, "activityData", Empty, Empty)                                   \
  M(Date, activityPlistUpdateDate, setActivityPlistUpdateDate, "activityPlistUpdateDate", Epoch, Epoch)  \
  M(Int32, codeInputCount, setCodeInputCount, "codeInputCount", 0, 0)                                    \
  M(Int32, lastInvitationListID, setLastInvitationListID, "lastInvitationListID", 0, 0)                  \
  M(Int32, lastInvitationCount, setLastInvitationCount, "lastInvitationCount", 0, 0)                     \
  M(Int32, lastFirstUserAppliedCount, setLastFirstUserAppliedCount, "lastFirstUserAppliedCount", 0, 0)   \
  M(Int32, invitationNotificationCount, setInvitationNotificationCount, "invitationNotificationCount", 0, 0) \
  M(Date, lastInvitationNotificationDate, setLastInvitationNotificationDate, "lastInvitationNotificationDate", Epoch, None) \
  M(Date, lastUpdatePresentList, setLastUpdatePresentList, "lastUpdatePresentList", Epoch, Epoch)        \
  M(List, Friends, setFriends, "Friends", Empty, Empty)                                                  \
  M(String, fb_id, setFb_id, "fb_id", Empty, Empty)                                                      \
  M(String, fb_name, setFb_name, "fb_name", Empty, Empty)                                                \
  M(Date, LastFarmSend, setLastFarmSend, "LastRabbitPresentTime", Now, Now)                              \
  M(Int32, lastTapPoints, setLastTapPoints, "lastTapPoints", 0, 0)                                       \
  /* settings and device state */                                                                        \
  M(Bool, MusicOFF, setMusicOFF, "MusicOFF", false, false)                                               \
  M(Bool, SoundOFF, setSoundOFF, "SoundOFF", false, false)                                               \
  M(Bool, SwapSongs, setSwapSongs, "SwapSongs", false, false)                                            \
  M(Bool, NotificationCrops, setNotificationCrops, "NotificationCrops", true, false)                     \
  M(Bool, NotificationOthers, setNotificationOthers, "NotificationOthers", true, false)                  \
  M(Date, backgroundTime, setBackgroundTime, "backgroundTime", Now, Now)                                 \
  M(IntAsDouble, lastRebootMilSec, setLastRebootMilSec, "lastRebootMilSec", 0, 0)                        \
  M(Date, checkSalesDate, setCheckSalesDate, "checkSalesDate", Epoch, Epoch)                             \
  M(Bool, LocalPlistDebug, setLocalPlistDebug, "LocalPlistDebug", false, false)                          \
  M(Map, versionUpBonusFlags, setVersionUpBonusFlags, "versionUpBonusFlags", Empty, Empty)               \
  /* debug switches */                                                                                   \
  M(Bool, DebugMode, setDebugMode, "DebugMode", false, false)                                            \
  M(Bool, UnlockAll, setUnlockAll, "UnlockAll", false, false)                                            \
  M(Bool, AnimationSkip, setAnimationSkip, "AnimationSkip", false, false)                                \
  M(Bool, MapDebug, setMapDebug, "MapDebug", false, false)                                               \
  M(Bool, minigameDebug, setMinigameDebug, "minigameDebug", false, false)                                \
  M(Bool, timeCheatOff, setTimeCheatOff, "timeCheatOff", false, false)                                   \
  M(Bool, sellFlagOff, setSellFlagOff, "sellFlagOff", false, false)                                      \
  /* carried and archived, kept for the saved record */                                                  \
  M(Int32, UDID, setUDID, "UDID", 0, 0)                                                                  \
  M(Int32, total_present, setTotal_present, "total_present", 0, 0)                                       \
  M(Int32, total_success, setTotal_success, "total_success", 0, 0)                                       \
  M(Int32, total_failure, setTotal_failure, "total_failure", 0, 0)                                       \
  M(Int32, unlocked_series, setUnlocked_series, "unlocked_series", 0, 0)                                 \
  M(Int32, fieldPercentCatch, setFieldPercentCatch, "fieldPercentCatch", 0, 0)                           \
  M(Int32, dailyEventAreaWentFlag, setDailyEventAreaWentFlag, "dailyEventAreaWentFlag", 0, 0)            \
  M(Int32, iconNotificationCount, setIconNotificationCount, "iconNotificationCount", 0, 0)               \
  M(Int64, total_event, setTotal_event, "total_event", 0, 0)                                             \
  M(Int32, lastAccessLimitedIconSeriesID, setLastAccessLimitedIconSeriesID, "lastAccessLimitedIconSeriesID", 2147483647, 0) \
  M(Int32, miniGameSkateBestScore, setMiniGameSkateBestScore, "miniGameSkateBestScore", -1, -1)          \
  M(Bool, updatingFlag, setUpdatingFlag, "updatingFlag", false, false)                                   \
  M(Bool, cheat_user, setCheat_user, "cheat_user", false, false)                                         \
  M(Bool, BookInEnglish, setBookInEnglish, "BookInEnglish", false, false)                                \
  M(String, fb_picurl, setFb_picurl, "fb_picurl", Empty, Empty)                                          \
  M(String, accessToken, setAccessToken, "accessToken", Empty, Empty)                                    \
  M(Date, expirationDate, setExpirationDate, "expirationDate", Now, Now)                                 \
  M(Date, analizedDate, setAnalizedDate, "analizedDate", Now, Now)                                       \
  M(Date, lastRebootTime, setLastRebootTime, "lastRebootTime", Now, Now)                                 \
  M(Date, noticeReloadDate, setNoticeReloadDate, "noticeReloadDate", Now, Now)                           \
  M(Date, downlaodedStageInfoStartDate, setDownlaodedStageInfoStartDate, "downlaodedStageInfoStartDate", Epoch, Epoch) \
  M(Date, lastLimitedIconNotificationDate, setLastLimitedIconNotificationDate, "lastLimitedIconNotificationDate", Epoch, None) \
  M(Date, eventCheckDate, setEventCheckDate, "eventCheckDate", Epoch, None)                              \
  M(Map, rabbitEquipment, setRabbitEquipment, "rabbitEquipment", Empty, Empty)                           \
  M(Map, downloadCue, setDownloadCue, "downloadCue", Empty, Empty)                                       \
  M(Map, purchaseNumber, setPurchaseNumber, "purchaseNumber", Empty, Empty)                              \
  M(Map, downloadedStageInfo, setDownloadedStageInfo, "downloadedStageInfo", Empty, Empty)               \
  M(Map, iconInfomation, setIconInfomation, "iconInfomation", Empty, Empty)                              \
  M(Map, flagPurchaseLimitedIconSeries, setFlagPurchaseLimitedIconSeries, "flagPurchaseLimitedIconSeries", Empty, Empty) \
  M(List, lastLimitedEventInfo, setLastLimitedEventInfo, "lastLimitedEventInfo", Empty, Empty)           \
  M(List, presentList, setPresentList, "presentList", Empty, Empty)
