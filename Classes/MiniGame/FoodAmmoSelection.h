#pragma once
// FoodAmmoSelection: the last screen before a snack-toss or paper-toss round. Three rows of food
// cards, one per food category behind three tabs; tapping an owned food puts a copy on a plate of
// the table (one plate per category, a second choice of a category replaces the first), plates are
// dragged to swap or off the table. Go hands the three foods to the round, charges the stage price
// the stage selection reserved (normal game), records the stock for the regret pill and starts the
// round of the screen's type; back returns to the stage selection, exit to the farm.

#include <array>
#include <vector>

#include "MiniGame/MyDragableMyspriteArray.h"
#include "MiniGame/MyScollableMySpriteArray.h"
#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"

class User;

class FoodAmmoSelection : public VLUILayer {
 public:
  static constexpr int kCategories = 3;
  static constexpr int kRowZ = -111;
  static constexpr int kTabZ = -150;
  // The reserved price and balance once handed over: unset.
  static constexpr int kUnset = -9999;

  static fnd::RefPtr<eng::Scene> scene();
  static fnd::RefPtr<eng::Scene> eventScene();
  static fnd::RefPtr<eng::Scene> paperTossSecne();
  static fnd::RefPtr<eng::Scene> sceneWithType(int gameType);

  bool initScene(int gameType);
  // Shows the current category's row and tints the tabs.
  void selectLayer();
  // The tab under a point (made current and shown), or -1.
  int setTouchedIndex(eng::Vec2 point);
  void updateButtonState();
  void scrolling(float dt);
  void goNextCallback();
  void goBackCallback();
  void didPressExitButton();
  void confirmToQuitMiniGame();
  void windowCancelCallBack();
  void goToTileBase();
  void messageWindowMake(const std::string& title, const std::string& description1);
  void confirmToGoCancelCallBack();

  void registerWithTouchDispatcher() override;
  bool onTouchBegan(eng::Touch& touch) override;
  void onTouchMoved(eng::Touch& touch) override;
  void onTouchEnded(eng::Touch& touch) override;
  void onTouchCancelled(eng::Touch& touch) override;
  void onExit() override;

  int gameType() const { return gameType_; }
  int currentLayer() const { return currentLayer_; }
  MyScollableMySpriteArray& row(int category) { return rows_[size_t(category)]; }
  eng::Sprite* tab(int category) const { return tabs_[size_t(category)].get(); }
  const MyDragableMyspriteArray& tableStock() const { return tableStock_; }
  bool ifThisTypeOfFoodSelected(int category) const { return selected_[size_t(category)]; }
  eng::MenuItem* goNextMenuItem() const { return goNext_.get(); }
  eng::MenuItem* goBackMenuItem() const { return goBack_.get(); }
  eng::MenuItem* exitMenuItem() const { return exit_.get(); }
  eng::Sprite* arrowLeft() const { return arrowLeft_.get(); }
  eng::Sprite* arrowRight() const { return arrowRight_.get(); }
  float scrollingEffect() const { return scrollingEffect_; }
  const char* kindName() const override { return "FoodAmmoSelection"; }

  // The tab, plate and category of a food id: 0 for 100-199, 2 for 200-299, 1 for the others.
  static const char* tabPicture(int category);
  static const char* platePicture(int category);

 private:
  void chooseFood(MyInfoWindow& card);
  void takeOff(MyFood& plate);
  void updateArrows();
  eng::Vec2 touchStep(const eng::Touch& touch) const;

  int gameType_ = 0;
  User* user_ = nullptr;
  eng::Size myWinSize_;
  std::array<MyScollableMySpriteArray, kCategories> rows_;
  std::array<fnd::RefPtr<eng::Sprite>, kCategories> tabs_;
  MyDragableMyspriteArray tableStock_;
  std::array<bool, kCategories> selected_{};
  std::array<int, kCategories> rowObservers_{};
  int currentLayer_ = 0;
  MySprite* currentSelected_ = nullptr;
  int lastTouch_ = 1;
  bool touchMoved_ = false;
  float scrollingEffect_ = 0;
  fnd::RefPtr<eng::Menu> menu_;
  fnd::RefPtr<eng::MenuItem> goNext_, goBack_, exit_;
  fnd::RefPtr<eng::Sprite> arrowLeft_, arrowRight_;
  bool left_ = false;
};
