#pragma once
// MyFood: one snack of the mini-games. It sits on a plate of the play table, is lifted and dragged
// by a finger, and once thrown flies on its own per-frame schedules: a straight step of a fixed
// velocity every frame (velocity / 60, whatever the frame's length), a perspective scale that
// shrinks it as it rises, an optional wind drift, a collision test against up to three guests'
// target points and a fade when it leaves the play area. Its stock is the player's possession of
// the food, or a count carried on the food itself in the paid modes.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "MiniGame/MySprite.h"
#include "engine/Action.h"
#include "engine/Touch.h"

class MyFood;
// The round's list of thrown foods that reached a target; guests take their food from it.
using EatenList = std::vector<fnd::RefPtr<MyFood>>;
// Foods in order (a table's plates, the game's food list).
using FoodList = std::vector<fnd::RefPtr<MyFood>>;

class MyFood : public MySprite {
 public:
  static constexpr float kCollisionRadiusShare = 0.17f;  // of the window height
  static constexpr float kReleaseLineShare = 0.2f;       // of the window height
  static constexpr float kMaxFlickSpeed = 400;
  static constexpr float kHitMoveTime = 0.3f;

  static fnd::RefPtr<MyFood> create();
  static fnd::RefPtr<MyFood> createWithSpriteFrameName(std::string_view name);
  // The category of a food id: 0 for 100-199, 2 for 200-299, 1 for every other id.
  static int categoryForId(int foodId);

  // A fresh food: the sprite part again, every target point enabled, no motion, touch or fade.
  bool init() override;

  void setParameter(int foodId, const std::string& spriteFile, int category, const eng::Vec2* collisonPoints,
                    eng::Size windowsSize, const std::string& description, float matchBonus);
  void setCollisonPoint(eng::Vec2 p1, eng::Vec2 p2, eng::Vec2 p3);
  void disableCollisonDetactionForPoint(int index);
  bool isCollisonPointDisabled(int index) const { return index >= 0 && index < 3 && disabled_[size_t(index)]; }
  // A new food of the same picture, id, category, target points, window size, description, bonus
  // and paid-mode stock; nothing of its plate, touch, flags or motion.
  fnd::RefPtr<MyFood> copyMyself() const;

  // The player's stock: foodPossession["<id>"], 0 when absent.
  int getFoodAmount() const;
  void setFoodAmount(int amount);
  int musoCount() const { return musoCount_; }
  void setMusoCount(int count) { musoCount_ = count; }

  // --- flight ---
  // The flight velocity of a drag step: ((dx + 1)(|dx| + 1), (dy + 1)(|dy| + 1)), its length kept
  // in lastSpeed and capped at 400.
  eng::Vec2 getShift(eng::Vec2 step);
  void startRepeatMoveBy(eng::Vec2 velocity);
  void stopRepeatMoveBy();
  void startRepeatRotate(float seconds);
  void stopRepeatRotate();
  void scheduleScaling();
  void stopScheduleScaling();
  void scheduleWindEffect(std::shared_ptr<const float> windSpeed);
  void stopscheduleWindEffect();
  void scheduleCollisionDetactAndCallMoveTo(std::shared_ptr<EatenList> eatenList);
  void stopScheduleCollisionDetactAndCallMoveTo();
  void myStopAllAndMoveTo(eng::Vec2 point);
  // Stops the collision test, the flight step and the rotation.
  void resetSelf();
  // Stops everything, fades out over 1 s and leaves its parent 3 s later.
  void scheduleFadeOutAndRemoveSelf();

  // --- per-frame steps (public for the rounds' tests) ---
  void moveBy(float dt);
  void scaling(float dt);
  void wind(float dt);
  void checkCollison(float dt);
  // The perspective scale at a height, for a window height H and the director's height.
  static float perspectiveScale(float y, float windowHeight, float directorHeight);

  // --- tests ---
  bool ifCollisonWith(float radius, eng::Vec2 targetPoint) const;
  bool ifCollisonWithAny(float radius);
  bool ifEatenBy(eng::Vec2 point) const;
  bool ifEatenByAny();
  bool ifOutScreen() const;
  bool ifInScreen() const;
  bool ifSelected(eng::Vec2 point) const;

  int foodId() const { return foodId_; }
  int categoryId() const { return categoryId_; }
  float exactMatchBonus() const { return exactMatchBonus_; }
  float lastSpeed() const { return lastSpeed_; }
  eng::Vec2 velocity() const { return velocity_; }
  eng::Touch* myTouch() const { return myTouch_.get(); }
  void setMyTouch(eng::Touch* touch) { myTouch_ = touch; }
  eng::Sprite* plate() const { return plate_.get(); }
  void setPlate(fnd::RefPtr<eng::Sprite> plate) { plate_ = std::move(plate); }
  eng::Vec2 collided() const { return collided_; }
  eng::Vec2 eaten() const { return eaten_; }
  eng::Vec2 collisonP1() const { return points_[0]; }
  eng::Vec2 collisonP2() const { return points_[1]; }
  eng::Vec2 collisonP3() const { return points_[2]; }
  bool isFlying() const { return isScheduled(kMoveKey); }
  bool isFading() const { return fading_; }

  const char* kindName() const override { return "MyFood"; }

 private:
  static constexpr const char* kMoveKey = "moveBy";
  static constexpr const char* kScaleKey = "scaling";
  static constexpr const char* kWindKey = "wind";
  static constexpr const char* kCollisionKey = "checkCollison";
  static constexpr const char* kRemoveKey = "removeSelf";
  static constexpr int kRotateTag = 0x7001;
  static constexpr int kMoveToTag = 0x7002;

  int foodId_ = 0;
  int categoryId_ = 1;
  float exactMatchBonus_ = 0;
  std::array<eng::Vec2, 3> points_{};
  std::array<bool, 3> disabled_{};
  eng::Vec2 collided_, eaten_;
  // Not owned: the list holds the foods that reached a target, so a food holding it would keep
  // both alive for ever.
  std::weak_ptr<EatenList> tempEatenList_;
  float lastSpeed_ = 0;
  eng::Vec2 velocity_;
  std::shared_ptr<const float> windSpeed_;
  fnd::RefPtr<eng::Touch> myTouch_;
  fnd::RefPtr<eng::Sprite> plate_;
  int musoCount_ = 0;
  bool fading_ = false;
};
