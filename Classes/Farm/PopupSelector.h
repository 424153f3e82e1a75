#pragma once
// PopupSelector: the tool bar that floats beside the placement cursor while something is placed
// or moved (farm scene child tag 45): accept, cancel, flip, sell and a warehouse box, each
// forwarding to the farm's PopupSelectorActions.

#include <cstdint>
#include <functional>

#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "foundation/Lifetime.h"
#include "foundation/Ref.h"

class PopupSelectorActions;

// Which of the tool bar's buttons work (argument of PopupSelector::popupMode).
enum class PopupSelectorMode : int {
  Standard = 0,     // cancel, flip and sell on
  SellOut = 1,      // a market purchase: cancel and flip
  Present = 2,      // a present or a character: flip and sell
  Roulette = 3,     // a roulette prize: flip and sell
  CharaDeco = 4,    // a character decoration: cancel and flip
  TutorialBuy = 5,  // the tutorial's purchase: accept only
  Warehouse = 6,    // a picked-up object that may be stored: the box where cancel was, sell on
};

class PopupSelector : public eng::Sprite {
 public:
  static constexpr int kMenuTag = 45;
  enum ButtonTag { kAccept = 0, kCancel = 1, kFlip = 2, kSell = 3, kBox = 4 };

  static fnd::RefPtr<PopupSelector> initWithMapLayer(PopupSelectorActions* farm);
  PopupSelector();
  ~PopupSelector() override;

  void popupMode(int mode);
  void flip(bool on);
  // The one-shot notification after accept: performed when resultFlag and selectorFlag share the bit.
  void setCallback(std::function<void()> callback);
  void callbackCheck(unsigned bit);

  void btnAcceptCallback(eng::Node* sender);
  void btnCancelCallback(eng::Node* sender);
  void btnFlipCallback(eng::Node* sender);
  void btnSellCallback(eng::Node* sender);
  void btnWareHouseCallback(eng::Node* sender);
  void onExit() override;

  eng::Menu* accepts() const { return accepts_.get(); }
  PopupSelectorActions* mainFarmScene() const { return mainFarmScene_.get(); }
  void setMainFarmScene(PopupSelectorActions* farm);
  bool flipOn() const { return flipOn_; }
  int tileSize() const { return tileSize_; }
  void setTileSize(int size) { tileSize_ = size; }
  int currentPopupMode() const { return popupMode_; }
  void setPopupMode(int mode) { popupMode_ = mode; }
  unsigned resultFlag() const { return resultFlag_; }
  void setResultFlag(unsigned f) { resultFlag_ = f; }
  unsigned selectorFlag() const { return selectorFlag_; }
  void setSelectorFlag(unsigned f) { selectorFlag_ = f; }
  bool saleFlag() const { return saleFlag_; }
  void setSaleFlag(bool on) { saleFlag_ = on; }
  float saleRate() const { return saleRate_; }
  void setSaleRate(float rate) { saleRate_ = rate; }
  bool rabbitHouseFlag() const { return rabbitHouseFlag_; }
  void setRabbitHouseFlag(bool on) { rabbitHouseFlag_ = on; }
  const char* kindName() const override { return "PopupSelector"; }

 private:
  // The menu's button of a ButtonTag (null before the menu is built).
  eng::MenuItem* button(int tag) const;

  // What the buttons do on the farm that owns the tool bar (as its child): not owned, so a farm
  // that is never shown still goes.
  fnd::WeakRef<PopupSelectorActions> mainFarmScene_;
  fnd::RefPtr<eng::Menu> accepts_;
  std::function<void()> callback_;
  int popupMode_ = 0;
  bool flipOn_ = false;
  int tileSize_ = 22;
  unsigned resultFlag_ = 0, selectorFlag_ = 0;
  bool saleFlag_ = false;
  float saleRate_ = 1.0f;
  bool rabbitHouseFlag_ = false;
};
