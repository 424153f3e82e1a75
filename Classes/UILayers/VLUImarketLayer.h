#pragma once
// VLUImarketLayer: the decoration market over the farm. Six tabs of User::marketArray (three of
// crop seeds, three of decorations) in one horizontally scrolling row of cards, each tab
// remembering its scroll position in User::memoryList. Cards show the price or the stock, the
// growth time or the description, and badges for sales, new items, locks and reached limits.
//
// A card tap hands the item to the farm's placement: the market sets the placing mode of the
// item's kind, the cursor's preview and the tool bar's sale rate, then closes; the farm's accept
// step charges the price (checked again there, at the moment of payment) or takes the item from
// the warehouse. Flying decorations are bought at once here. Locked items are unlocked for jewels;
// shortages lead to the jewel and coin shop through the farm.
//
// Opening the market during a limited decoration series marks the series as seen. Its banner
// announces the series or the running sale, and its once-a-second check lets go of a series or a
// sale that ends while the market is open. Cards of decorations with a function effect carry the
// "special" band; a button under the cards opens the web page that explains them, another the
// flying-decoration inventory. The market also opens the picture book over itself and leads to the
// roulette hub.
//
// Main thread only.

#include <array>
#include <string>
#include <vector>

#include "Farm/FarmCampaigns.h"
#include "UILayers/AnnouncementBanner.h"
#include "UILayers/ScrollHintGuard.h"
#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/TableView.h"
#include "foundation/Value.h"

class VLTileBaseClass;

class VLUImarketLayer : public VLUILayer, public eng::TableViewDataSource, public eng::TableViewDelegate {
 public:
  static constexpr int kTabs = 6;
  static constexpr int kMenuTag = 1, kBackgroundTag = 16, kMessageTag = 17, kBasketTag = 666;
  static constexpr int kFlyingInventoryTag = 120, kFlyingInventoryZ = 10;
  static constexpr int kMessageZ = 1000, kUnlockZ = 1999, kShortageZ = 255, kBasketZ = 666;
  static constexpr int kUnlockReportBase = 2000;
  static constexpr eng::Size kCellSize{118, 136};
  // Children of a card: the sale badge, the "new" badge, the lock veil, the limit tick, the price.
  static constexpr int kSaleBadgeTag = 31, kNewBadgeTag = 32, kLockTag = 33, kLimitTag = 34, kPriceTag = 35,
                       kStockTag = 36, kTutorialArrowTag = 37, kFunctionBandTag = 38,
                       kGrowthTag = 39;
  static constexpr int kFunctionBandZ = 50;
  // The menu of the function-decoration and flying-decoration buttons, and their tags in it.
  static constexpr int kFunctionMenuTag = 1, kFunctionButtonTag = 1, kFlyingButtonTag = 2;
  static constexpr int kAnnouncementZ = 9;
  static constexpr int kWebPageZ = 1010, kWebPageTag = 94;

  static fnd::RefPtr<VLUImarketLayer> layerWithMapLayer(VLTileBaseClass* farm);
  bool initWithMapLayer(VLTileBaseClass* farm);
  ~VLUImarketLayer() override;

  // The sale price of a cost: (100 - ratio) percent in single precision, truncated toward zero.
  static int salePrice(int cost, int ratio);
  // The whole percent a "sale_percentage" takes off (tenths of a percent, truncated), bounded to
  // 0..100 so that no price turns negative.
  static int saleRatioOf(int salePercentage);

  // --- tabs ---
  void reloadTab(int tab);
  void pushCake() { reloadTab(0); }
  void pushSweet() { reloadTab(1); }
  void pushPastry() { reloadTab(2); }
  void pushArtificial() { reloadTab(3); }
  void pushFence() { reloadTab(4); }
  void pushNatural() { reloadTab(5); }
  void memoryList();
  void statusUpdate();
  void observePosition();

  // --- purchase and placement ---
  bool putDeco(const fnd::Value& row, int purchaseLimit, const std::string& fileName);
  void confirmToUnlock(const fnd::Value& row);
  void confirmOKToUnlock();
  void confirmToGoJewelShop();
  void confirmToGoCoinShop();
  void jewelWindowMake(eng::Node* sender);
  void updateLastUnlockedItem(int id);
  void messageWindowMake(const std::string& title, const std::string& description);

  // --- other windows and closing ---
  void satchelWindowMake(eng::Node* sender);
  void finishBasketLayer();
  void flyingDecoLayerMake();
  void backFromFlyingDecoInventory();
  void marketCancelCallback(eng::Node* sender);
  void marketCancelCallback2(eng::Node* sender);
  void marketDeleteCallback2();
  void initialCallback();
  // The function-decoration help page over the market.
  void functionCallback();
  // "<notice folder>/web_<language>/others/function_deco.html" for the device's language.
  static std::string functionPageURL(bool debugMode);
  // The picture book's chapters over the market.
  void openPictureBook(eng::Node* sender);
  // The market closes and the roulette hub opens on the farm.
  void saleWindowMake(eng::Node* sender);
  // The basket shop over the market, the market's actions left running.
  void pushBasketLayer();
  void closeMarketLayer();
  void jewelWindowCancel();

  // --- the announcement ---
  void updateLayer();
  void updateInfoBanner();
  void updateBannerLabel();

  // --- eng::TableViewDataSource / eng::TableViewDelegate ---
  eng::Size cellSizeForTable(eng::TableView&) override { return kCellSize; }
  fnd::RefPtr<eng::TableViewCell> table(eng::TableView& table, unsigned cellAtIndex) override;
  unsigned numberOfCellsInTableView(eng::TableView& table) override;
  void table(eng::TableView& table, eng::TableViewCell& cellTouched) override;

  // For tests and the farm.
  VLTileBaseClass* mainFarmScene() const;
  eng::TableView* tableView() const { return tableView_.get(); }
  const fnd::Value* row(int tab, int index) const;
  int rowCount(int tab) const;
  bool isSaleItem(int id) const;
  bool isAvailable(const fnd::Value& row) const;
  bool isAtLimit(const fnd::Value& row) const;
  bool tabHasSale(int tab) const { return tab >= 0 && tab < kTabs && tabSale_[size_t(tab)]; }
  bool tabHasNew(int tab) const { return tab >= 0 && tab < kTabs && tabNew_[size_t(tab)]; }
  eng::MenuItem* tabButton(int tab) const { return tab >= 0 && tab < kTabs ? tabMenu_[size_t(tab)].get() : nullptr; }
  eng::Sprite* arrowLeft() const { return arrowL_.get(); }
  eng::Sprite* arrowRight() const { return arrowR_.get(); }
  int saleRatio() const { return saleRatio_; }
  int currentInfoIndex() const { return announcement_ ? announcement_->currentInfoIndex() : AnnouncementBanner::kNone; }
  // The running series the market holds, or the id that stands for none.
  int limitedDecoSeries() const { return limitedDecoSeries_; }
  AnnouncementBanner* announcementBanner() const { return announcement_.get(); }
  eng::MenuItem* functionButton() const { return functionButton_.get(); }
  eng::MenuItem* flyingButton() const { return flyingButton_.get(); }
  int unlockDecoID() const { return unlockDecoID_; }
  void onExit() override;
  const char* kindName() const override { return "VLUImarketLayer"; }

 private:
  void buildWindow();
  void fillCell(eng::Node* card, const fnd::Value& row, int index);
  void drawTabs();
  void startAnimatedDeco(const fnd::Value& row, int stock);
  void buyFlyingDeco(const fnd::Value& row, int stock);
  void closeTowardsFarm();
  // Leaves the market for a window the farm opens (the jewel shop, the roulette hub).
  void closeForFarmWindow();
  // The basket shop over the market (its actions stopped when asked).
  void openBasket(bool stopActions);
  void markSeriesSeen();
  void addAnnouncement();
  void addFunctionButtons();
  // The "function" band over a card of a decoration with a function effect; the band, or null.
  const eng::Node* addFunctionBand(eng::Node& card, const fnd::Value& row) const;
  int stockOf(int id) const;
  std::string nameOf(const fnd::Value& row) const;

  std::array<fnd::RefPtr<eng::MenuItem>, kTabs> tabMenu_;
  std::array<bool, kTabs> tabSale_{}, tabNew_{};
  std::array<int, 3> saleID_{-1, -1, -1};
  int saleRatio_ = 0;
  std::vector<int> lastUnlockedItem_;
  int unlockDecoID_ = 0;
  int targetJewelTab_ = 0;
  bool built_ = false;
  int limitedDecoSeries_ = kNoDecoRouletteSeries;
  int bannerTicks_ = 0;
  fnd::RefPtr<AnnouncementBanner> announcement_;
  fnd::RefPtr<eng::MenuItem> functionButton_, flyingButton_;
  fnd::RefPtr<eng::TableView> tableView_;
  fnd::RefPtr<eng::Sprite> arrowR_, arrowL_, statusBar_;
  fnd::RefPtr<ScrollHintGuard> hintGuard_;  // keeps taps on the arrows from the cards
  fnd::RefPtr<eng::Node> background_;
  eng::Vec2 origin_;
  eng::Size frame_;
};
