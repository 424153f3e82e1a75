#pragma once
// MyInfoWindow: the card of one food on the food selection: the food itself with its strength in
// stars and the amount the player owns (red when none), or a grey card with a question mark while
// the food's item is still locked.

#include <string>

#include "MiniGame/MySprite.h"
#include "engine/TextLabel.h"

class MyInfoWindow : public MySprite {
 public:
  static constexpr int kFoodCard = 1;
  static constexpr eng::Color3B kLockedTint{180, 180, 180};

  static fnd::RefPtr<MyInfoWindow> create();
  // Builds the card on its picture `spriteFile`; `items` is not used by the food card (kind 1).
  bool initParameter(fnd::RefPtr<MySprite> item, int items, const std::string& spriteFile, int type);

  // The stars picture for a food's attack power.
  static const char* starsFor(float exactMatchBonus);
  // Whether the food's item is unlocked in the player's marketUnlock.
  static bool isUnlocked(int foodId);

  MySprite* childItem() const { return childItem_.get(); }
  void setChildItem(fnd::RefPtr<MySprite> item) { childItem_ = std::move(item); }
  // The owned amount ("×N") and the stars, when the card shows them.
  eng::TextLabel* amountLabel() const { return amount_; }
  eng::Sprite* stars() const { return stars_; }
  bool locked() const { return locked_; }
  const char* kindName() const override { return "MyInfoWindow"; }

 private:
  fnd::RefPtr<MySprite> childItem_;
  eng::TextLabel* amount_ = nullptr;
  eng::Sprite* stars_ = nullptr;
  bool locked_ = false;
};
