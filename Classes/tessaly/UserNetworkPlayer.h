#pragma once
// The player record as the game-server client sees it: the running User's UserData. The User is
// looked up at each call, so a game reset (a new User) is picked up at once.

#include <functional>
#include <string>

#include "tessaly/NetworkPlayer.h"

namespace tessaly {
class RunningPlayer;
}

class UserNetworkPlayer : public NetworkPlayer {
 public:
  // `user` gives the running player object (none while there is none); `defaultFarmName` the
  // localized text of "fa1_text2".
  UserNetworkPlayer(std::function<tessaly::RunningPlayer*()> user, std::function<std::string()> defaultFarmName);

  bool debugMode() const override;
  bool timeCheatOff() const override;
  int32_t lastRebootMilSec() const override;
  void setLastRebootMilSec(int32_t seconds) override;
  std::optional<std::string> userCode() const override;
  void setUserCode(const std::string& code) override;
  std::optional<std::string> uuid() const override;
  int32_t lv() const override;
  int32_t currentIcon() const override;
  std::optional<std::string> fbName() const override;
  std::optional<std::string> farmName() const override;
  std::optional<std::string> farmComment() const override;
  std::optional<double> lastPurchaseTime() const override;
  std::string defaultFarmName() const override;
  fnd::Value friendData() const override;
  void setFriendData(fnd::Value list) override;
  void setFriendPlistUpdateDate(double unixSeconds) override;
  void setActivityData(fnd::Value list) override;
  void setActivityPlistUpdateDate(double unixSeconds) override;
  void setupFriendDictionary() override;
  int32_t miniGameEventCurrentId() const override;
  int32_t miniGameEventPlayDestroyed() const override;
  fnd::Value limitedEventInfo() const override;

 private:
  class UserData* record() const;
  std::function<tessaly::RunningPlayer*()> user_;
  std::function<std::string()> defaultFarmName_;
};
