#pragma once
// VLUIPremiumRouletteBoardLayer: the screen on which the player buys draws from one roulette, the
// premium roulette or the limited series in force. The prizes scroll in a strip; a single draw and
// a five-draw are offered at their jewel prices behind a confirmation (or the jewel shop when the
// balance falls short). The purchase is made whole (jewels, prizes, report, save) by a
// VLLotteryDraw before the 2 s wheel spin; a hit popup then shows the prizes with their rarity and,
// once per series, the completion cloud. The popup's OK closes the board (and a hub under it).
//
// The board keeps the series' id and reads its box from the player record at each use.
// Main thread only.
#include <string>
#include <vector>

#include "Farm/FarmCampaigns.h"
#include "UILayers/VLLotteryDraw.h"
#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/TableView.h"
#include "engine/TextLabel.h"

class VLUIPremiumRouletteBoardLayer : public VLUILayer, public eng::TableViewDataSource, public eng::TableViewDelegate {
 public:
  static constexpr eng::Size kCellSize{118, 136};
  static constexpr int kArrowMenuTag = 1, kLeftArrowTag = 10, kRightArrowTag = 11;
  static constexpr int kDialogZ = 555, kSpinZ = 999, kPopupZ = 999, kPopupTag = 555, kShopZ = 999;
  static constexpr float kSpinTurnSeconds = 0.08f;
  static constexpr int kSpinTurns = 25;

  // The premium board over the opener.
  static fnd::RefPtr<VLUIPremiumRouletteBoardLayer> layerWithLayer(VLUILayer* opener);
  // The board of a series (kNoSeries or a series without a box: the premium board).
  static fnd::RefPtr<VLUIPremiumRouletteBoardLayer> layerWithLayer(VLUILayer* opener, int seriesId);
  bool initWithLayer(VLUILayer* opener, int seriesId);
  ~VLUIPremiumRouletteBoardLayer() override;

  void quitLayer();
  void pushBuyOneButton();
  void pushBuyFiveButton();
  void pushBuyButton();
  void leftCallback();
  void rightCallback();
  void startBuyItem();
  // Makes the purchase of `bet` (1 or 5) through the lottery; false when nothing was sold.
  bool drawlottery(int bet);
  void rouletteSpinDidEnd(eng::Node* darkLayer);
  void createHitDecoPopupWithEffect(bool effect, int type);
  void cancelPopup();
  void quitAllLayers();
  void gotoJewelShop();
  void backFromShop();
  void updateLayer();
  void checkArrow();

  // Decorations of the board's popup.
  static fnd::RefPtr<eng::TextLabel> createBlinkLabelWithTitle(const std::string& title, const std::string& fontName,
                                                              float fontSize, float duration);
  static fnd::RefPtr<eng::Sprite> createCompletedSpriteWithAction();

  // --- eng::TableViewDataSource / eng::TableViewDelegate ---
  eng::Size cellSizeForTable(eng::TableView&) override { return kCellSize; }
  fnd::RefPtr<eng::TableViewCell> table(eng::TableView& table, unsigned cellAtIndex) override;
  unsigned numberOfCellsInTableView(eng::TableView&) override { return unsigned(_itemCount); }
  void table(eng::TableView&, eng::TableViewCell&) override {}

  // The series box in the record (null on the premium board).
  fnd::Value* data() const;
  bool isPremium() const { return seriesId_ == kNoSeries; }
  // For tests.
  const std::vector<int>& itemSeeds() const { return _itemSeeds; }
  int betCoin() const { return betCoin_; }
  int hitItemID() const { return _hitItemID; }
  const std::vector<int>& hitItems() const { return _hitItems; }
  eng::TextLabel* buyOneCostLabel() const { return _buyOneCostLabel.get(); }
  eng::TextLabel* buyOneButtonLabel() const { return _buyOneButtonLabel.get(); }
  eng::TextLabel* buyFiveCostLabel() const { return buyFiveCostLabel_.get(); }
  eng::Menu* mainMenu() const { return _mainMenu.get(); }
  eng::MenuItem* exitButton() const { return exitButton_.get(); }
  eng::Node* background() const { return background_.get(); }
  eng::TableView* tableView() const { return tableView_.get(); }
  eng::MenuItem* leftArrow() const { return leftArrow_.get(); }
  eng::MenuItem* rightArrow() const { return rightArrow_.get(); }
  // Whether the completion cloud shows in the open hit popup.
  bool showsCompletion() const { return showsCompletion_; }
  const char* kindName() const override { return "VLUIPremiumRouletteBoardLayer"; }

  static constexpr int kNoSeries = kNoDecoRouletteSeries;

 private:
  void buildWindow();
  // A buy button: picture, price and caption labels on it.
  fnd::RefPtr<eng::ImageMenuItem> buyButton(const char* file, int price, const std::string& caption,
                                           fnd::RefPtr<eng::TextLabel>* priceLabel,
                                           fnd::RefPtr<eng::TextLabel>* captionLabel, void (VLUIPremiumRouletteBoardLayer::*tap)());
  // The question of `key` ("title" and "content" texts), its content formatted with `price`.
  void showDialog(const char* key, void (VLUIPremiumRouletteBoardLayer::*ok)(), bool withCancel, const std::string& extra = "",
                  int price = 0);
  // The prize's rarity text ("" for none).
  static std::string rarityText(int itemId);
  void addPrize(eng::Node& popup, int itemId, eng::Vec2 at, int fit, float labelRise);

  int seriesId_ = kNoSeries;
  std::vector<int> _itemSeeds;
  int _itemCount = 0;
  int betCoin_ = 1;
  fnd::RefPtr<VLLotteryDraw> lottery_;
  int _hitItemID = 0;
  std::vector<int> _hitItems;
  bool showsCompletion_ = false;
  fnd::RefPtr<eng::Node> background_;
  fnd::RefPtr<eng::Menu> _mainMenu, arrowMenu_;
  fnd::RefPtr<eng::MenuItem> exitButton_, leftArrow_, rightArrow_;
  fnd::RefPtr<eng::TextLabel> _buyOneCostLabel, _buyOneButtonLabel, buyFiveCostLabel_;
  fnd::RefPtr<eng::TableView> tableView_;
};
