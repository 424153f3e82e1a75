#pragma once
// VLUIBasketLayer: the basket (satchel) shop. Tab 0 lists the grades of the "Satchel" table by
// their "orders": a grade is switched to for coins, and one the player's level does not allow yet
// can first be unlocked for jewels. Tab 1 offers four refills of 25, 50, 75 or 100 % of the
// capacity for 1 to 4 jewels; a refill that would overflow the satchel is refused.
//
// Every payment checks the balance again when it is made and saves the record at once.
// Shortages lead to the jewel and coin shop over this window. Main thread only.

#include <array>
#include <vector>

#include "UILayers/ScrollHintGuard.h"
#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/TableView.h"
#include "foundation/Value.h"

class VLUIBasketLayer : public VLUILayer, public eng::TableViewDataSource, public eng::TableViewDelegate {
 public:
  static constexpr int kBackgroundTag = 16, kShopTag = 1792, kShopZ = 777, kStatusBarZ = 654, kScrollHintZ = 9;  // the table is at 1
  static constexpr int kGradeDialogZ = 155, kRefillDialogZ = 2999, kUpgradeDoneZ = 165;
  static constexpr int kUpgradeReportBase = 850, kSwitchReportBase = 3500;
  static constexpr eng::Size kCellSize{118, 136};

  static fnd::RefPtr<VLUIBasketLayer> layerWithLayer(VLUILayer* opener);
  bool initWithLayer(VLUILayer* opener) override;
  ~VLUIBasketLayer() override;

  // The mushrooms a refill of `rate` percent adds to a satchel of `capacity`, never more than the
  // capacity itself.
  static int refillAmount(int rate, int capacity);

  void setCurrentTab(int tab) { updateTabMenu(tab); }
  int currentTab() const { return currentTab_; }
  int currentGrade() const { return currentGrade_; }
  VLUILayer* mainFarmScene() const { return sendLayer(); }
  const std::vector<fnd::Value>& basketInfo() const { return basketInfo_; }
  const std::vector<fnd::Value>& mushroomInfo() const { return mushroomInfo_; }

  void pushSatchelTab();
  void pushShroomTab();
  void updateTabMenu(int tab);
  void finishLayer();
  void basketDeleteCallback();
  void deferredInit();
  void statusUpdate();
  void observePosition();

  // The pending row is the row last touched; the confirm operations act on it.
  void touchRow(int index);
  void lackOfHeartPopup();
  void confirmOKToBuy();
  void confirmOKToUpgrade();
  void confirmOKToFillSatchel();
  void gotoCoinShop();
  void gotoJewelShop();
  void backFromShop();

  // --- eng::TableViewDataSource / eng::TableViewDelegate ---
  eng::Size cellSizeForTable(eng::TableView&) override { return kCellSize; }
  fnd::RefPtr<eng::TableViewCell> table(eng::TableView& table, unsigned cellAtIndex) override;
  unsigned numberOfCellsInTableView(eng::TableView& table) override;
  void table(eng::TableView& table, eng::TableViewCell& cellTouched) override;

  bool isUnlocked(const fnd::Value& grade) const;
  eng::TableView* tableView() const { return tableView_.get(); }
  eng::Sprite* arrowRight() const { return arrowR_.get(); }
  void onExit() override;
  const char* kindName() const override { return "VLUIBasketLayer"; }

 private:
  void buildWindow();
  void fillGrade(eng::Node* card, const fnd::Value& row);
  void fillRefill(eng::Node* card, const fnd::Value& row, int index);
  void askYesNo(const std::string& title, const std::string& body, int z, void (VLUIBasketLayer::*yes)());
  void tell(const std::string& title, const std::string& body, int z, std::function<void()> ok = {});
  void openShop(int tab);
  std::string nameOf(const fnd::Value& row) const;

  std::vector<fnd::Value> basketInfo_, mushroomInfo_;
  fnd::Value pending_;
  int currentTab_ = 0, currentGrade_ = 0;
  std::array<fnd::RefPtr<eng::MenuItem>, 2> tabMenu_;
  fnd::RefPtr<eng::TableView> tableView_;
  fnd::RefPtr<eng::Sprite> arrowL_, arrowR_, statusBar_;
  fnd::RefPtr<ScrollHintGuard> hintGuard_;  // keeps taps on the arrows from the cards
  fnd::RefPtr<eng::Node> background_;
  // The shop frame's size and lower-left corner on the layer (the window on a phone).
  eng::Size frame_;
  eng::Vec2 origin_;
};
