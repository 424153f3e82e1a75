#pragma once
// MyCharacter: a guest of the mini-games. It sits at a seat, shows in a thought bubble the food it
// craves, eats the foods that come to rest exactly on its seat point, and keeps a heart bar. A
// fitting food fills it and builds a combo that pays n(n + 1)/2 coins when it ends; a food of
// another kind shakes its head and costs HP. In the normal game the guest loses HP every frame
// and leaves when its HP has stayed at 0 for 3 s; it is satisfied when its HP reaches its maximum.
// In the event games the guest is the event's character: it never drains, and what it gains is
// the damage the player deals, counted for the event.
//
// The same object is the guest's record in menus (data only, built from "CharaMirel") and, made
// from the guest's card picture, a result card.

#include <memory>
#include <string>
#include <vector>

#include "MiniGame/MyFood.h"
#include "MiniGame/MySprite.h"
#include "engine/Action.h"
#include "engine/ProgressNode.h"
#include "engine/TextLabel.h"

class User;

class MyCharacter : public MySprite {
 public:
  static constexpr float kCravingStep = 8;      // craving units lost per frame
  static constexpr float kLeaveDelay = 3.0f;    // seconds at 0 HP before a guest leaves
  static constexpr int kLabelZ = 100000;

  static fnd::RefPtr<MyCharacter> create();
  // A card or sprite of a picture (frame cache, then file).
  static fnd::RefPtr<MyCharacter> createWithSpriteFrameName(std::string_view name);

  // --- set-up ---
  void setParameterForSelectMenuScene(int charaId, const std::string& spriteFile, float maxHP, float decreaseSpeed,
                                      std::vector<int> FavoriteFood, const std::string& description,
                                      const std::string& cardSpriteFile, int invitationCoin, int invitationHeart,
                                      int shrinking_speed);
  // Initialises the sprite part and plays the idle animation "<name>01.png" ... forever. A
  // missing name gives no animation (and a debug alert); the return is then a placeholder sprite.
  fnd::RefPtr<eng::Sprite> initCharacterAnimationWithFileName(const std::string& name);
  // Prepares the guest for a round. It must already be a child of the round's layer, which holds
  // the background picture under tag -240.
  void setParameterForMainScene(int charaId, const std::string& spriteFile, float maxHP, float decreaseSpeed,
                                std::vector<int> FavoriteFood, eng::Node* tarGetLayer, eng::Vec2 myPostition,
                                const std::string& description, FoodList allFoodArray,
                                const std::string& cardSpriteFile, int index, FoodList nameArrayOfSelectedFood,
                                int invitationCoin, int invitationHeart, int shrinking_speed);
  // A result card's heart bar.
  void setParameterForResultScreen(float maxHp, float currentHp);

  // --- play ---
  void scheduleHPDecreasement();
  void stopScheduleHPDecreasement();
  void scheduleUpdateHPBar();
  void stopScheduleUpdateHPbar();
  void scheduleCheckEaten(std::shared_ptr<EatenList> eatenList);
  void stopScheduleCheckEaten();
  void startCravingForFood(const FoodList& foods, float cravingLevel);
  void stopCravingForFood();
  void pauseCraving();
  void restartCraving();
  void addCravingSprite(int index);
  void deleteCravingSprite();
  // The HP change of one food against the craved one (none counts as another kind).
  float getDamage(MyFood* eaten, MyFood* craved);
  void comboDown();
  void gettingDeath();
  void gameOverMethod();
  void runShakeHeadEffect();
  void effectInit() { setRotation(0); }
  fnd::RefPtr<eng::FiniteTimeAction> getGoesUpAndDisappearAction();
  void deleteComboWord();

  // --- per-frame steps ---
  void updateBarDecreasement(float dt);
  void updateHPBar(float dt);
  void checkEaten(float dt);
  void updateCraving(float dt);
  void onlyRemoveEaten(float dt);
  // The bar's percentage for the present HP.
  float barPercentage() const;

  // --- properties ---
  int charaId() const { return charaId_; }
  float maxHP() const { return maxHP_; }
  void setMaxHP(float v) { maxHP_ = v; }
  float currentHP() const { return currentHP_; }
  void setCurrentHP(float v) { currentHP_ = v; }
  float decreaseSpeed() const { return decreaseSpeed_; }
  void setDecreaseSpeed(float v) { decreaseSpeed_ = v; }
  int shrinking_speed() const { return shrinkingSpeed_; }
  void setShrinking_speed(int v) { shrinkingSpeed_ = v; }
  const std::vector<int>& favoriteFood() const { return favoriteFood_; }
  const std::string& cardSpriteFile() const { return cardSpriteFile_; }
  int invitationCoin() const { return invitationCoin_; }
  int invitationHeart() const { return invitationHeart_; }
  int gameType() const { return gameType_; }
  void setGameType(int t) { gameType_ = t; }
  int charaIndex() const { return charaIndex_; }
  bool ifUnlockedInThisGame() const { return ifUnlockedInThisGame_; }
  bool gameOver() const { return gameOver_; }
  void setGameOver(bool v) { gameOver_ = v; }
  MyFood* cravingFood() const { return cravingFood_.get(); }
  const FoodList& foodArrayLoaded() const { return foodArrayLoaded_; }
  const FoodList& foodArrayOfSelectedFood() const { return foodArrayOfSelectedFood_; }
  const std::vector<int>& tempFavFoodForEvent() const { return tempFavFoodForEvent_; }
  void setTempFavFoodForEvent(std::vector<int> foods) { tempFavFoodForEvent_ = std::move(foods); }
  int highestCombo() const { return highestCombo_; }
  int coinEarned() const { return coinEarned_; }
  int totalRight() const { return totalRight_; }
  int comboTime() const { return comboTime_; }
  bool ifSelected() const { return ifSelected_; }
  void setIfSelected(bool v) { ifSelected_ = v; }
  bool ifCanbeselectedInThisGame() const { return ifCanbeselectedInThisGame_; }
  void setIfCanbeselectedInThisGame(bool v) { ifCanbeselectedInThisGame_ = v; }
  bool gettingDeathBOOL() const { return gettingDeathBOOL_; }
  bool heartBeatingSwitch() const { return heartBeatingSwitch_; }
  float cravingLevel() const { return cravingLevel_; }
  eng::Vec2 myPosi() const { return myPosi_; }
  eng::ProgressNode* hungryBar() const { return hungryBar_.get(); }
  eng::Sprite* fullHeart() const { return fullHeart_.get(); }
  eng::Sprite* cravingSprite() const { return cravingSprite_.get(); }
  eng::Sprite* dummy() const { return dummy_.get(); }

  static bool isEventType(int gameType) { return gameType >= 1 && gameType <= 6; }
  const char* kindName() const override { return "MyCharacter"; }

 private:
  static constexpr const char* kDrainKey = "updateBarDecreasement";
  static constexpr const char* kBarKey = "updateHPBar";
  static constexpr const char* kEatenKey = "checkEaten";
  static constexpr const char* kCravingKey = "updateCraving";
  static constexpr const char* kRemoveEatenKey = "onlyRemoveEaten";
  static constexpr int kDeathTag = 0x7101;
  static constexpr int kHeartBlinkTag = 0x7102;
  static constexpr int kPulseTag = 0x7103;

  eng::Node* parentLayer() const;
  void startPulse(eng::Node* bar);
  void stopPulse();
  void showDamageLabel(float g, int row);
  void playSparkle();
  void satisfied();
  void makeComboWord();

  int charaId_ = 0;
  float maxHP_ = 0, currentHP_ = 0, decreaseSpeed_ = 0;
  int shrinkingSpeed_ = 0;
  std::vector<int> favoriteFood_;
  std::string cardSpriteFile_;
  int invitationCoin_ = 0, invitationHeart_ = 0;
  int gameType_ = 0;
  int charaIndex_ = 0;
  bool ifUnlockedInThisGame_ = false;
  bool gameOver_ = false;
  fnd::RefPtr<MyFood> cravingFood_;
  FoodList foodArrayLoaded_, foodArrayOfSelectedFood_;
  std::vector<int> tempFavFoodForEvent_;
  int highestCombo_ = 0, coinEarned_ = 0, totalRight_ = 0;
  bool ifSelected_ = false, ifCanbeselectedInThisGame_ = false;

  eng::Node* fatherLayer_ = nullptr;
  eng::Vec2 myPosi_;
  std::shared_ptr<EatenList> eatenList_;
  fnd::RefPtr<eng::ProgressNode> hungryBar_;
  fnd::RefPtr<eng::Sprite> fullHeart_;
  fnd::RefPtr<eng::Sprite> dummy_;
  fnd::RefPtr<eng::Sprite> cravingSprite_;
  float cravingLevel_ = 0, maxCravingTime_ = 0;
  int comboTime_ = 0;
  fnd::RefPtr<eng::Node> comboWord_;
  bool heartBeatingSwitch_ = false;
  bool gettingDeathBOOL_ = false;
  float barScale_ = 1;
  int specialFoodId_ = 0;
};
