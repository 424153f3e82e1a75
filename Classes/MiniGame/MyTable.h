#pragma once
// MyTable: the plates of a mini-game round. It chooses the foods the round serves (the player's
// chosen foods, or three plates of the event's special food in the paid modes), lays each on its
// plate with a badge and a stock number, puts replacements back after every touch, greys out and
// counts plates whose stock is used up, and tells every food which guests take no more food. The
// table is a plain node that is never shown: its pictures are children of the round's layer.

#include <array>
#include <vector>

#include "MiniGame/MyFood.h"
#include "engine/Node.h"
#include "engine/TextLabel.h"

class MyTable : public eng::Node {
 public:
  static constexpr int kFoodZ = -160;
  static constexpr int kLabelZ = -159;
  static constexpr int kPlateZ = -161;
  static constexpr int kMusoStock = 999;

  static fnd::RefPtr<MyTable> init(eng::Node* targetLayer);

  void setGameType(int type) { gameType_ = type; }
  int gameType() const { return gameType_; }
  // Chooses and prepares the foods for the three guests' target points: 0, or -1 when a paid
  // mode's special food is not among the player's foods.
  int adapterForPlist(const eng::Vec2* points);
  // The same with the fixed foods 101, 201 and 301.
  int adapterForPlistForTutorial(const eng::Vec2* points);
  // The plate positions for one, two and three plates (p1; p21, p22; p31, p32, p33); lays the
  // table out for the first time.
  void setParameter(const eng::Vec2* points);
  // Lays the plates out again after a touch and recounts the used-up ones.
  void updateFoodPosition();
  void updateFoodPositionTuto();
  void hideFoodPositionTuto();
  void disableCollisonPoint(int index);

  FoodList& foodArray() { return foodArray_; }
  const FoodList& foodArrayLoaded() const { return foodArrayLoaded_; }
  const std::vector<int>& foodArraySelected() const { return foodArraySelected_; }
  int numOfFoodRunOut() const { return numOfFoodRunOut_; }
  eng::Node* targetLayer() const { return targetLayer_; }
  eng::TextLabel* amountLabel(size_t i) const { return i < 3 ? amountOfFood_[i].get() : nullptr; }
  eng::Vec2 legalPoint(size_t i) const { return i < 3 ? legalPoint_[i] : eng::Vec2{}; }
  float plateDistance() const { return plateDistance_; }
  const char* kindName() const override { return "MyTable"; }

  static bool isPaidType(int type) { return type == 2 || type == 3 || type == 5 || type == 6; }

 private:
  void pickLegalPoints();
  int stockOf(const MyFood& food) const;
  fnd::RefPtr<eng::TextLabel> stockLabel(const MyFood& food, float size) const;
  int prepareChosen(const std::vector<int>& ids, const eng::Vec2* points);
  void initFoodPosition();

  FoodList foodArray_;
  eng::Node* targetLayer_ = nullptr;
  std::array<eng::Vec2, 6> p_{};
  std::array<eng::Vec2, 3> legalPoint_{};
  eng::Size myWinSize_;
  FoodList foodArrayLoaded_;
  std::vector<int> foodArraySelected_;
  float plateDistance_ = 0;
  std::array<fnd::RefPtr<eng::TextLabel>, 3> amountOfFood_{};
  int numOfFoodRunOut_ = 0;
  int gameType_ = 0;
};
