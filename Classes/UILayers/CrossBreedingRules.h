#pragma once
// CrossBreedingRules: which bean a cross-breeding of two crops yields, and what the result changes
// in the player's record. No screen: the cross-breeding screen keeps one and reads its fields.
//
// A sort is an item id / 100 (1 cake, 2 pastry, anything else sweets). The bean chain of a sort is
// its "MarketSdMirel" rows with "sell_flag" 1, ordered by "hybri_orders". A try either draws
// (lower neighbour, the dominant crop, upper neighbour, or a bean sale's extra bean, weighted by
// the upper bean's "possibility") or, once the sort's fragment counter reaches 1000, yields the
// sort's first locked bean. The event tries aim at the limited event's food instead.
//
// Where the tables cannot answer (an empty chain, no "Fragments" row for the number of unlocked
// beans, no event food) the rules refuse: a logged error, no points added, and kNoResult, which
// the screen answers by taking nothing. Every draw goes through the one random service.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Value.h"

class DataTableSource;
class UserData;

class CrossBreedingRules {
 public:
  static constexpr int kNoResult = 0;
  // The event tries' consolation bean, and (twice in the record) the mark of a running event try.
  static constexpr int kEventConsolation = 101;
  static constexpr int kFullCounter = 1000;

  CrossBreedingRules(UserData& data, DataTableSource& tables) : data_(data), tables_(tables) {}

  // What the screen keeps for the rules.
  int selectedSort = 0;         // the sort of the crop put in a slot last
  bool isFullBeen = false;      // every bean of selectedSort was unlocked at the try
  bool isEventSelected = false; // an event try
  int indexOfdorminate = 0;     // the dominant crop's chain position in the last draw

  static int sortOf(int itemId) { return itemId / 100; }
  // The bean ids of a sort's chain, lowest first.
  std::vector<int> beanChain(int sort) const;

  // Where a draw p (0 .. N - 1) falls for an upper chance (thousandths): below floor((1000 - chance)
  // / 2) the lower bean, below 1000 - chance the dominant crop, below 1000 the upper bean, else
  // (only under a type-2 bean sale, N > 1000) the sale's extra bean.
  enum class Outcome { Lower, Dominant, Upper, Extra };
  static Outcome outcomeOf(int64_t p, int chance);
  // The draw of a free or special try (kNoResult for an empty chain).
  int getTheResultOfHybridization(int crop1, int crop2, bool heartBoost, bool firstRun);
  // The first still-locked bean of selectedSort's chain, or -1 when all are unlocked.
  int getNewBeanID() const;
  // Adds one try's points to selectedSort's counter; YES when it reached 1000 (it is then 0).
  bool plusFragment(bool special);
  // The bean of an event try (kNoResult when no event food is known).
  int getTheEventResultOfHybridization(bool special);

  // The free-or-special decision for the crops in the slots.
  int decide(int cropA, int cropB, bool special);
  // An event try collected after its lock (free) or paid at once (special).
  int eventResult(bool special);

  // --- what the reveal changes ---
  // The limited event's food, 0 when there is no event record.
  int eventFood() const;
  bool isUnlocked(int itemId) const;
  // Unlocks a new bean for good and restarts the fragment progress it belongs to (the event's when
  // isEventSelected, else selectedSort's).
  void unlockBean(int bean);
  // The coins an owned bean sells for: its "cost_coin" / 10.
  int saleCoins(int bean) const;
  // The counter the fragment popup shows and its title key.
  int shownCounter(std::string* titleKey) const;

  // A sort's counter (1 cake, 2 pastry, any other sweets) and the event's.
  int fragments(int sort) const;
  void setFragments(int sort, int value);

  // Stars of a "snack_power": (int)(power / 10 + 0.5); none below 1.
  static int starCount(double snackPower);

  // The limited event's record brought up to date before a try's points are added (the mini-game
  // room installs it; nothing while none is installed).
  static void setEventRefresher(std::function<void()> refresh);

 private:
  const fnd::Value& foodRow(int id) const;
  int possibility(int bean) const;
  std::string fragmentColumn(int sort, bool special) const;

  UserData& data_;
  DataTableSource& tables_;
  mutable fnd::Array foods_;
  mutable bool foodsLoaded_ = false;
};
