#pragma once
// The running player as the game-server client and the usage log see it: its record, whether a
// friend's farm is shown, its recent-events list and its friend dictionary. The player object
// implements it, so the client needs nothing of the player's own header.
#include <cstdint>
#include <string_view>

class UserData;

namespace tessaly {

class RunningPlayer {
 public:
  // The player's record; null while there is none.
  virtual UserData* playerRecord() const = 0;
  // True while a friend's farm is shown in place of the player's own.
  virtual bool showsFriendFarm() const = 0;
  // The XP still needed for the next level.
  virtual int64_t nextLevelXP() const = 0;
  // Keeps the event name in the player's recent-events list.
  virtual void pushLogEvent(std::string_view event) = 0;
  // Rebuilds the friend dictionary from the record's friend list.
  virtual void setupFriendDictionary() = 0;

 protected:
  ~RunningPlayer() = default;
};

}  // namespace tessaly
