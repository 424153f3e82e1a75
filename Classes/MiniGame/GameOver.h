#pragma once
// GameOver: the result popup a mini-game round lays over itself when it stops. An arrow opens the
// result card (best combo, coins, XP, the foods used); a lost normal round offers the regret pill,
// one jewel that buys back the foods thrown in the round. The next button credits the rewards of
// a round that counts as won and saves, then offers a replay (free in the normal game, paid in the
// event games) or the way back to the farm.

#include <array>
#include <string>
#include <vector>

#include "MiniGame/MyCharacter.h"
#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"

class User;

class GameOver : public VLUILayer {
 public:
  static constexpr int kTouchPriority = 2;
  static constexpr int kMessageTag = 60;
  static constexpr int kJewelShopTag = 61;
  static constexpr int kDialogZ = 255;
  // The card's texts: the dialogs' dark brown, readable on the light card.
  static constexpr eng::Color3B kCardTextColor{64, 46, 32};

  static fnd::RefPtr<GameOver> myLayer();

  // Stores the round's tally and type, enables input and shows the arrow that opens the card. The
  // cards, the next-button picture and the character-selection switch are not used.
  void initBeforeBeingAdded(const std::vector<fnd::RefPtr<MyCharacter>>& cards, eng::Sprite* nextButton,
                            bool needCharaSelection, int heartEarned, int diaEarned, int xpEarned, int bestCombo,
                            int maxChara, int gameType);
  void setFoodUsedMuso(int n) { foodUsedMuso_ = n; }
  void setSelectedUnlockCharacter(MyCharacter* chara) { selectedUnlockCharacter_ = chara; }
  void setButtonEnabled(bool enabled) { buttonEnabled_ = enabled; }

  // Takes every touch no menu takes, so the round below receives none.
  void registerWithTouchDispatcher() override;
  bool onTouchBegan(eng::Touch&) override { return true; }

  void makePopUp();
  void makeNextMenu();
  void restartGame();
  void restartGameWithConfirm();
  void defferedReplay();
  void confirmToUseRegretPill();
  void regretDrugCallBack();
  void regretButtonStatesUpdate();
  void confirmToGoJewelShop();
  void jewelWindowMake();
  void messageWindowMake(const std::string& titleKey, const std::string& descriptionKey);
  void defSwap();
  void BGMSwap(float dt);
  void gotoTileBase();
  void gotoTileBase2();
  void enableInput();
  void enableInputAndregretButtonStatesUpdate();

  // The price of a paid replay: the event's "sweet_price_for_paid_action" (types 1, 4) or the
  // paid mode's cost per play (types 2, 5).
  int replayPrice() const;

  int heartEarned() const { return heartEarned_; }
  int diaEarned() const { return diaEarned_; }
  int xpEarned() const { return xpEarned_; }
  int bestCombo() const { return bestCombo_; }
  int gametype() const { return gametype_; }
  int foodUsedMuso() const { return foodUsedMuso_; }
  bool win() const { return win_; }
  bool rewardsCredited() const { return credited_; }
  const std::array<int, 3>& availableFood() const { return availableFood_; }
  MyCharacter* selectedUnlockCharacter() const { return selectedUnlockCharacter_.get(); }
  eng::Menu* menu() const { return menu_.get(); }
  eng::Menu* arrowMenu() const { return menu2_.get(); }
  eng::MenuItem* arrow() const { return arrow_.get(); }
  eng::MenuItem* recoverButton() const { return recoverButton_.get(); }
  eng::MenuItem* nextButton() const { return nextButton_.get(); }
  eng::MenuItem* replayButton() const { return replayButton_.get(); }
  eng::MenuItem* farmButton() const { return farmButton_.get(); }
  eng::Sprite* cardSprite() const { return card_.get(); }
  const char* kindName() const override { return "GameOver"; }

 private:
  fnd::RefPtr<eng::ImageMenuItem> makeButton(const char* file, float sx, float sy, void (GameOver::*action)());
  eng::TextLabel* addText(eng::Node* on, const std::string& text, float size, eng::Vec2 at, eng::Vec2 anchor,
                          eng::Color3B colour = kCardTextColor);
  void addFoodsUsed();
  void replaceSceneWithFade(fnd::RefPtr<eng::Scene> next);

  int heartEarned_ = 0, diaEarned_ = 0, xpEarned_ = 0, bestCombo_ = 0;
  int maxCharaInThisGame_ = 0;
  int gametype_ = 0;
  int foodUsedMuso_ = 0;
  fnd::RefPtr<MyCharacter> selectedUnlockCharacter_;
  bool win_ = false;
  bool buttonEnabled_ = false;
  bool credited_ = false;
  std::array<int, 3> availableFood_{};
  User* user_ = nullptr;
  eng::Size myWinsize_;
  fnd::RefPtr<eng::Menu> menu_, menu2_;
  fnd::RefPtr<eng::MenuItem> arrow_, recoverButton_, nextButton_, replayButton_, farmButton_;
  eng::TextLabel* pillWords_ = nullptr;  // the regret pill's words, a child of its picture
  fnd::RefPtr<eng::Sprite> card_;
  float tempVolume_ = 0;
  int targetJewelTab_ = 0;
};
