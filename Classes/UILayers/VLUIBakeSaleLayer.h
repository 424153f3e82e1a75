#pragma once
// VLUIBakeSaleLayer: the bake sale of a discovered market on the farm. The player picks a sweet
// of the stock (UserData::foodPossession) in one of three tabs, sets how many pieces to sell with
// the minus and plus buttons (tap, or hold to repeat) and sells them for coins; a sweet sold at
// its home market ("boost_market") fetches 1.15 times its price.
//
// Before the first sale a guided first visit hands out two pieces of sweet 101 (once: the gift is
// saved at once), points at what to tap, keeps the tabs and the close button locked and closes the
// window after the first sale. Every sale is saved. Main thread only.

#include <array>
#include <optional>
#include <vector>

#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/TableView.h"
#include "engine/TextLabel.h"
#include "foundation/Date.h"
#include "foundation/Value.h"

class VLUIBakeSaleLayer : public VLUILayer, public eng::TableViewDataSource, public eng::TableViewDelegate {
 public:
  static constexpr int kFirstSweet = 101, kFirstVisitGift = 2;
  static constexpr int kDialogZ = 1999, kSellPointerTag = 51825, kPanelPictureTag = 11;
  static constexpr eng::Size kCellSize{240, 80};

  static fnd::RefPtr<VLUIBakeSaleLayer> layerWithLayer(VLUILayer* opener, int marketID);
  bool initWithLayer(VLUILayer* opener, int marketID);
  ~VLUIBakeSaleLayer() override;

  // The coins n pieces at a price fetch; at the sweet's home market the product times 1.150001 in
  // single precision, truncated.
  static int saleValue(int pieces, int price, bool homeMarket);
  // The table's rows for n sweets: three a row and always one empty row at the end.
  static unsigned rowCountFor(int sweets);

  void pushTab(int tab);
  void pushSweet(const fnd::Value& row);
  void pushSellout();
  void quitLayer();
  void deleteLayer();
  void enableLayer();
  void refreshTable();
  void updateNumberLabel();
  void deferredInit();
  // The count buttons: a press, the repetitions while held, the release.
  void pressButton(bool plus);
  void longTouchMinus();
  void longTouchPlus();
  void releaseButtons();

  void registerWithTouchDispatcher() override;
  bool onTouchBegan(eng::Touch& touch) override;
  void onTouchEnded(eng::Touch& touch) override;

  // --- eng::TableViewDataSource / eng::TableViewDelegate ---
  eng::Size cellSizeForTable(eng::TableView&) override { return kCellSize; }
  fnd::RefPtr<eng::TableViewCell> table(eng::TableView& table, unsigned cellAtIndex) override;
  unsigned numberOfCellsInTableView(eng::TableView& table) override;
  void table(eng::TableView&, eng::TableViewCell&) override {}

  int marketID() const { return marketID_; }
  int currentTab() const { return currentTab_; }
  int currentCount() const { return currentCount_; }
  int maxCount() const { return maxCount_; }
  const std::vector<fnd::Value>& list(int tab) const { return dataSource_[size_t(tab < 0 || tab > 2 ? 0 : tab)]; }
  const fnd::Value& selectedItem() const { return selectedItem_; }
  eng::TextLabel* numberLabel() const { return numberLabel_.get(); }
  eng::TextLabel* valueLabel() const { return valueLabel_.get(); }
  eng::TableView* tableView() const { return tableView_.get(); }
  eng::Sprite* minusButton() const { return minusButton_.get(); }
  eng::Sprite* plusButton() const { return plusButton_.get(); }
  void onExit() override;
  const char* kindName() const override { return "VLUIBakeSaleLayer"; }

 private:
  void buildWindow();
  bool isHome(const fnd::Value& food) const;
  int priceOf(int id) const;
  std::string nameOf(int id) const;
  int held(int id) const;
  void dialog(const std::string& title, const std::string& body, bool closeAfter);
  void holdStep(bool plus);

  int marketID_ = 0, currentTab_ = 0, currentCount_ = 0, maxCount_ = 0, baseValue_ = 0;
  std::array<std::vector<fnd::Value>, 3> dataSource_;
  std::vector<fnd::Value> marketRows_;
  fnd::Value selectedItem_;
  std::array<int, 2> pressState_{};  // minus, plus: 0 none, 1 pressed, 2 held
  fnd::Date touchDate_;
  std::array<fnd::RefPtr<eng::Sprite>, 3> tabPictures_;
  fnd::RefPtr<eng::Menu> menu_;
  fnd::RefPtr<eng::Node> root_, infoWindow_;
  fnd::RefPtr<eng::Sprite> panel_, minusButton_, plusButton_, tutorialArrow_;
  fnd::RefPtr<eng::TextLabel> coinLabel_, numberLabel_, valueLabel_;
  std::array<fnd::RefPtr<eng::TextLabel>, 4> boostStroke_;
  fnd::RefPtr<eng::TableView> tableView_;
};
