#pragma once
// VLUIjewelLayer: the jewel and coin shop. The "HeartsMirel" rows of User::JewelMarketArray in
// three tabs by their "spare1" (jewels, coins, crops; the crop tab only when an opener asks for
// it), each with its amount and its store price (the sale product's price during a jewel-pack
// sale), per-row purchase limits, and the first-purchase offer for players who never paid. A tap
// on a paid row starts a purchase through the store client; a free row is granted at once.
//
// The opener builds it with layerWithLayer and adds it only while User::jewelwindowFlag is YES:
// without prices nothing is built and the message "n137" says so over the opener. Closing runs
// the disappearing motion, gives the opener its input back and removes the shop.
//
// Main thread only.

#include <array>
#include <vector>

#include "Data/UserData.h"
#include "UILayers/ScrollHintGuard.h"
#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/TableView.h"
#include "foundation/Value.h"

class VLUIjewelLayer : public VLUILayer, public eng::TableViewDataSource, public eng::TableViewDelegate {
 public:
  static constexpr int kTabMenuTag = 1, kCloseMenuTag = 42, kBackgroundTag = 16, kFirstPaidSaleTag = 90;
  static constexpr int kFirstPaidSaleZ = 700, kStatusBarZ = 654, kScrollHintZ = 9;  // the table is at 6
  static constexpr eng::Size kCellSize{118, 136};
  // Children of a cell: its content node, and in it the price label and the sold-out cover.
  static constexpr int kCellContentTag = 1, kCellPriceTag = 2, kCellSoldOutTag = 3, kCellBadgeTag = 4;

  static fnd::RefPtr<VLUIjewelLayer> layerWithLayer(VLUILayer* opener);
  bool initWithLayer(VLUILayer* opener) override;
  ~VLUIjewelLayer() override;

  int selectedTab() const { return selectedTab_; }
  void setSelectedTab(int tab);
  int currentTab() const { return currentTab_; }
  // The opener (held as sendLayer, not owned): disabled while the shop is open.
  VLUILayer* mainFarmScene() const { return sendLayer(); }
  void setMainFarmScene(VLUILayer* layer) { setSendLayer(layer); }
  void updateTabMenu(int tab);
  void pushGemTab();
  void pushCoinTab();
  void pushCropTab();
  void jewelCancelCallback(eng::Node* sender);
  void marketDeleteCallback();
  void statusUpdate();
  // The scroll hints and the currency strip after a change of the jewels, the coins or the list.
  void observeChange();

  // --- eng::TableViewDataSource / eng::TableViewDelegate ---
  eng::Size cellSizeForTable(eng::TableView& table) override { return kCellSize; }
  fnd::RefPtr<eng::TableViewCell> table(eng::TableView& table, unsigned cellAtIndex) override;
  unsigned numberOfCellsInTableView(eng::TableView& table) override;
  void table(eng::TableView& table, eng::TableViewCell& cellTouched) override;

  // For tests and the openers.
  bool existSale() const { return existSale_; }
  int totalItems(int tab) const { return tab >= 0 && tab < 3 ? int(rows_[tab].size()) : 0; }
  const fnd::Value* row(int tab, int index) const;
  // The store product a row is sold through now ("product_id", or "spare4"/"spare5" for a sale row).
  std::string productOf(const fnd::Value& row) const;
  bool isSaleRow(const fnd::Value& row) const;
  bool isSoldOut(const fnd::Value& row) const;
  eng::TableView* tableView() const { return tableView_.get(); }
  eng::Sprite* arrowLeft() const { return arrowL_.get(); }
  eng::Sprite* arrowRight() const { return arrowR_.get(); }
  eng::MenuItem* tabButton(int tab) const { return tab >= 0 && tab < 3 ? tabMenu_[tab].get() : nullptr; }
  eng::Node* background() const { return background_.get(); }
  bool tabHasSale(int tab) const { return tab >= 0 && tab < 3 && tabSale_[tab]; }
  void onExit() override;
  const char* kindName() const override { return "VLUIjewelLayer"; }

 private:
  void buildWindow();
  void fillCell(eng::Node* content, const fnd::Value& row);
  void stopObserving();
  int selectedTab_ = 0, currentTab_ = 0;
  std::array<std::vector<fnd::Value>, 3> rows_;
  std::array<bool, 3> tabSale_{};
  std::array<fnd::RefPtr<eng::MenuItem>, 3> tabMenu_;
  std::vector<int> saleIds_;
  int salePercentage_ = 0;
  bool existSale_ = false;
  bool built_ = false;
  fnd::RefPtr<eng::TableView> tableView_;
  fnd::RefPtr<eng::Sprite> arrowL_, arrowR_, statusBar_;
  fnd::RefPtr<ScrollHintGuard> hintGuard_;  // keeps taps on the arrows from the cards
  fnd::RefPtr<eng::Node> background_;
  std::vector<UserData::ObserverToken> observers_;
  std::array<int64_t, 4> stripFigures_{};  // coins, jewels, mushrooms, capacity on the strip
};
