#pragma once
// MyScollableMySpriteArray: a row of food cards that the finger scrolls sideways. The cards stand
// side by side on a content layer the screen adds to itself and moves; the foods the round's guests
// like carry a pulsing heart. The row never moves when all its cards fit the window, and a scroll
// step stops exactly at either end.

#include <vector>

#include "MiniGame/MyInfoWindow.h"
#include "engine/Touch.h"

class MyScollableMySpriteArray {
 public:
  static constexpr int kFoodRow = 1;
  static constexpr int kCardZ = -110;
  static constexpr int kHeartZ = 100;

  // Records the window size, makes the content layer and sets the gap and kind (set gameType first).
  void initParameter(int gap, int windowType);
  // Stores gap and kind; for the food row builds the list of foods that get a heart.
  void setParameter(int gap, int windowType);
  // Lays the cards out on the content layer with their hearts and updates the row's size.
  void updateItemPosition();
  void updateMyRectSize();
  // The first card under the touch, or null.
  MyInfoWindow* getSelectedObjectFromTouch(const eng::Touch& touch) const;
  MyInfoWindow* cardAt(eng::Vec2 layerPoint) const;
  // The content layer's position after a step, kept between the window's right edge less the row's
  // width and 0; unchanged when the row fits the window.
  eng::Vec2 getNewPostionInScreen(eng::Vec2 step) const;
  void setNewPostionInScreen(eng::Vec2 step);
  eng::Node* getSpriteLayer() const { return scrollableLayer_.get(); }
  void setAllChildColorExceptForOne(eng::Color3B color, MyInfoWindow* except);

  void addObject(fnd::RefPtr<MyInfoWindow> card) { cards_.push_back(std::move(card)); }
  const std::vector<fnd::RefPtr<MyInfoWindow>>& cards() const { return cards_; }
  size_t count() const { return cards_.size(); }

  eng::Sprite* scrollableLayer() const { return scrollableLayer_.get(); }
  int gapSize() const { return gapSize_; }
  int gameType() const { return gameType_; }
  void setGameType(int type) { gameType_ = type; }
  eng::Size myRectSize() const { return myRectSize_; }
  const std::vector<int>& highLightArray() const { return highLightArray_; }

  // The foods marked with a heart for a round type (see setParameter).
  static std::vector<int> heartsFor(int gameType);

 private:
  std::vector<fnd::RefPtr<MyInfoWindow>> cards_;
  fnd::RefPtr<eng::Sprite> scrollableLayer_;
  int gapSize_ = 0;
  int winType_ = 0;
  int gameType_ = 0;
  eng::Size myWinSize_;
  eng::Size myRectSize_;
  std::vector<int> highLightArray_;
};
