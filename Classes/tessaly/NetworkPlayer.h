#pragma once
// What the game-server client reads and writes of the player record. NetworkClass sees the
// record only through this interface, so the client can be exercised on a plain in-memory record
// and the player object can be replaced (a game reset) without the client holding on to it.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Value.h"

class NetworkPlayer {
 public:
  virtual ~NetworkPlayer() = default;

  // Switches.
  virtual bool debugMode() const = 0;
  virtual bool timeCheatOff() const = 0;

  // The boot time the clock rule last accepted (seconds since 1970; 0 when never stored).
  virtual int32_t lastRebootMilSec() const = 0;
  virtual void setLastRebootMilSec(int32_t seconds) = 0;

  // Identity.
  virtual std::optional<std::string> userCode() const = 0;
  virtual void setUserCode(const std::string& code) = 0;
  virtual std::optional<std::string> uuid() const = 0;

  // What the friend list request tells about the player.
  virtual int32_t lv() const = 0;
  virtual int32_t currentIcon() const = 0;
  virtual std::optional<std::string> fbName() const = 0;
  virtual std::optional<std::string> farmName() const = 0;
  virtual std::optional<std::string> farmComment() const = 0;
  virtual std::optional<double> lastPurchaseTime() const = 0;  // seconds since 1970
  // The localized default farm name (text key "fa1_text2").
  virtual std::string defaultFarmName() const = 0;

  // Downloaded lists and their dates (seconds since 1970).
  virtual fnd::Value friendData() const = 0;
  virtual void setFriendData(fnd::Value list) = 0;
  virtual void setFriendPlistUpdateDate(double unixSeconds) = 0;
  virtual void setActivityData(fnd::Value list) = 0;
  virtual void setActivityPlistUpdateDate(double unixSeconds) = 0;
  // Rebuilds the player object's index of friends by code.
  virtual void setupFriendDictionary() = 0;

  // Limited events.
  virtual int32_t miniGameEventCurrentId() const = 0;
  virtual int32_t miniGameEventPlayDestroyed() const = 0;
  virtual fnd::Value limitedEventInfo() const = 0;
};
