#pragma once
// An in-memory player record for the game-server client's tests.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "tessaly/NetworkPlayer.h"

namespace testsupport {

class FakePlayer : public NetworkPlayer {
 public:
  bool DebugMode = false;
  bool TimeCheatOff = false;
  int32_t LastReboot = 0;
  std::optional<std::string> UserCode = std::string("ABCDEF");
  std::optional<std::string> UUID = std::string("0F8E3C1A-5B2D-4E6F-9A7B-1C2D3E4F5A6B");
  int32_t Lv = 7;
  int32_t Icon = 3;
  std::optional<std::string> FbName;
  std::optional<std::string> FarmName = std::string("Mirel Farm");
  std::optional<std::string> FarmComment = std::string();
  std::optional<double> LastPurchase;
  std::string DefaultFarmName = "Mirel Farm";
  fnd::Value FriendData;
  std::optional<double> FriendDate;
  fnd::Value ActivityData;
  std::optional<double> ActivityDate;
  int friendDictionaryBuilds = 0;
  int32_t EventId = 20;
  int32_t Destroyed = 0;
  fnd::Value LimitedEventInfo;

  bool debugMode() const override { return DebugMode; }
  bool timeCheatOff() const override { return TimeCheatOff; }
  int32_t lastRebootMilSec() const override { return LastReboot; }
  void setLastRebootMilSec(int32_t s) override { LastReboot = s; }
  std::optional<std::string> userCode() const override {
    std::lock_guard<std::mutex> lock(codeMutex);
    return UserCode;
  }
  void setUserCode(const std::string& c) override {
    std::lock_guard<std::mutex> lock(codeMutex);
    UserCode = c;
  }
  mutable std::mutex codeMutex;  // list downloads read the code on their own threads
  std::optional<std::string> uuid() const override { return UUID; }
  int32_t lv() const override { return Lv; }
  int32_t currentIcon() const override { return Icon; }
  std::optional<std::string> fbName() const override { return FbName; }
  std::optional<std::string> farmName() const override { return FarmName; }
  std::optional<std::string> farmComment() const override { return FarmComment; }
  std::optional<double> lastPurchaseTime() const override { return LastPurchase; }
  std::string defaultFarmName() const override { return DefaultFarmName; }
  fnd::Value friendData() const override { return FriendData; }
  void setFriendData(fnd::Value list) override { FriendData = std::move(list); }
  void setFriendPlistUpdateDate(double t) override { FriendDate = t; }
  void setActivityData(fnd::Value list) override { ActivityData = std::move(list); }
  void setActivityPlistUpdateDate(double t) override { ActivityDate = t; }
  void setupFriendDictionary() override { ++friendDictionaryBuilds; }
  int32_t miniGameEventCurrentId() const override { return EventId; }
  int32_t miniGameEventPlayDestroyed() const override { return Destroyed; }
  fnd::Value limitedEventInfo() const override { return LimitedEventInfo; }
};

}  // namespace testsupport
