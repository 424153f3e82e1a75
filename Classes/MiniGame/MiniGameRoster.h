#pragma once
// MiniGameRoster: builds the mini-game's foods and guests of the player object from the tables,
// as the farm does whenever the mini-game menu or an event opens: one food per "FoodMirel" row
// whose item may be sold (or, while an event runs, its special food), and one guest, as data
// only, per "CharaMirel" row of character type 1.

#include <array>
#include <utility>

#include "foundation/Value.h"

class User;
class UserData;

class MiniGameRoster {
 public:
  MiniGameRoster() = delete;
  // Fills User::allFood and User::allChara (loading "CharaMirel" and "FoodMirel", foods in their
  // "orders", when the player's caches are empty). `eventRunning` lets the event's special food in.
  static void build(User* user, bool eventRunning);
  // What inviting a guest costs, coins and jewels: the row's "invitation_coin" and
  // "invitation_heart" while the guest is not unlocked and was satisfied fewer than 4 times, else
  // no coins and 2 jewels.
  static std::pair<int, int> invitationPrice(const UserData& status, const fnd::Value& row);
  // The title key of the group of foods the player holds none of, among the roster's foods (User::
  // allFood): "mini_text45" no cake (ids 100-199), "mini_text47" no pastry (200-299), "mini_text46"
  // no sweet (the others); null when the player holds one of each and a round can be played.
  static const char* missingFoodGroup(const User& user, const UserData& status);
  // Food ids, one a group (cake, pastry, sweet): the first of each group in the roster that the
  // player holds; 0 for a group the player holds none of.
  static std::array<int, 3> firstHeldFoods(const User& user, const UserData& status);
  static constexpr int kSatisfiedOften = 4, kMetGuestHearts = 2;
};
