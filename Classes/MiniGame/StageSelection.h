#pragma once
// StageSelection: the stage grid of the snack-toss game. Each row of "StageMirel" is a stage with
// three guests, a reward character and a coin price; a stage opens once the player has met its
// three guests. A stage's popup shows its guests, the foods they like, the reward and the price;
// its go button checks that the player owns food of every group and enough coins, reserves the
// price and moves on to the food selection, which charges it. A banner opens the limited event's
// pages while one runs; the back button leaves for the farm after a question.

#include <string>

#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"
#include "engine/TableView.h"
#include "engine/TextLabel.h"
#include "foundation/Value.h"

class User;

class StageSelection : public VLUILayer, public eng::TableViewDataSource, public eng::TableViewDelegate {
 public:
  static constexpr int kPopupTag = 520, kPopupDimTag = 521;
  static constexpr int kStatusBarTag = 911;
  static constexpr int kCoinDialogTag = 964, kCoinDialogZ = 2555;
  static constexpr int kJewelShopTag = 61, kJewelShopZ = 10000;
  static constexpr int kEventPageTag = 95, kEventPageZ = 5999;
  static constexpr int kColumns = 6, kRows = 3;

  static fnd::RefPtr<eng::Scene> scene();
  // The same, and the event's entry page opened once, a second later.
  static fnd::RefPtr<eng::Scene> sceneWithSpecialButtonPushed();

  // The "StageMirel" rows (loaded into the player's cache when it is empty).
  static const fnd::Value& stages();
  // The coin price of the stage at an index (0 for none).
  static int stagePrice(int index);
  // Whether each of the stage's three guests has an entry in the player's charaUnlockStatus.
  static bool isStageOpen(const fnd::Value& stage);

  bool init() override;
  void onEnter() override;
  void onExit() override;
  void registerWithTouchDispatcher() override;
  bool onTouchBegan(eng::Touch&) override { return false; }

  // The grid.
  eng::Size cellSizeForTable(eng::TableView& table) override;
  fnd::RefPtr<eng::TableViewCell> table(eng::TableView& table, unsigned cellAtIndex) override;
  unsigned numberOfCellsInTableView(eng::TableView& table) override;
  void table(eng::TableView& table, eng::TableViewCell& cellTouched) override;

  void makePopUp(int index);
  void cancelSelectionCallBack();
  void goNextSceneCallBack();
  void confirmToQuitMiniGameCallBack();
  void confirmToGoCoinShop();
  void confirmToGoJewelShop();
  void jewelWindowMake();
  void messageWindowMake(const std::string& title, const std::string& description1);
  void enableInput();
  void goToTileBase();
  void pushLimitedEventBanner();
  void updateLayer();

  int64_t coinLeft() const { return coinLeft_; }
  int64_t heartLeft() const { return heartLeft_; }
  int selectedStageIndex() const { return selectedStageIndex_; }
  eng::TableView* tableView() const { return tableView_.get(); }
  eng::Menu* menu() const { return menu_.get(); }
  eng::MenuItem* backButton() const { return back_.get(); }
  eng::MenuItem* goNextMenuItem() const { return goNext_.get(); }
  eng::MenuItem* closePopupItem() const { return closePopup_.get(); }
  eng::MenuItem* bannerButton() const { return banner_.get(); }
  eng::Sprite* arrowLeft() const { return arrowLeft_.get(); }
  eng::Sprite* arrowRight() const { return arrowRight_.get(); }
  eng::Size stageIconSize() const { return stageIconSize_; }
  const std::string& eventTile() const { return eventTile_; }
  const char* kindName() const override { return "StageSelection"; }

 private:
  void makeBanner();
  // The shop question (coins tab 1, jewels tab 0) at z 2555 under tag 964, once.
  void askForShop(int tab, const char* titleKey, const char* textKey);
  void addPopupLabel(eng::Node& panel, const std::string& text, float size, eng::Vec2 at, float maxWidth);
  int targetJewelTab_ = 1;
  User* user_ = nullptr;
  int64_t coinLeft_ = 0, heartLeft_ = 0;
  int selectedStageIndex_ = 0;
  eng::Size stageIconSize_;
  eng::Size win_;
  fnd::RefPtr<eng::TableView> tableView_;
  int gridObserver_ = 0;
  fnd::RefPtr<eng::Menu> menu_;
  fnd::RefPtr<eng::MenuItem> back_, goNext_, closePopup_, banner_;
  fnd::RefPtr<eng::Sprite> arrowLeft_, arrowRight_;
  fnd::RefPtr<eng::TextLabel> labelSeriesTitle_, labelRemainingTime_;
  std::string eventTile_;
  bool left_ = false;
};
