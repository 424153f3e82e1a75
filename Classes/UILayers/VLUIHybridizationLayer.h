#pragma once
// VLUIHybridizationLayer: the cross-breeding screen over the farm. The player puts two grown crops
// of one kind (fields at level 10 or more) in slots A and B and mixes them into a bean: free, with
// the result collected 24 hours later when the screen is reopened from the decoration, or special,
// for 10 jewels at once. While a limited event runs and its food is locked, the screen first offers
// an event try aimed at that food. The result is revealed, a new bean unlocked or an owned one sold,
// and the screen closes after a hint, advancing the cross-breeding quests.
//
// Which bean comes out is CrossBreedingRules' (kept as `rules()`). The running cross-breeding lives
// in the player's record (hybridizationItem1/2, LastFormulaSpent). When a free cross-breeding
// starts or is collected, the screen leaves the farm a hidden node (tag kMarkerTag) holding the
// decoration's tile, which the farm reads once the screen has closed to refresh the decoration.
//
// The screen's operations live in three files: VLUIHybridizationLayer.cpp (opening, the list, the
// slots, closing), VLUIHybridizationPayment.cpp (payment, timer, event tries, reopening) and
// VLUIHybridizationReveal.cpp (the reveal and its popups). Main thread only.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Data/TileData.h"
#include "UILayers/CrossBreedingRules.h"
#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/TableView.h"

class VLUIHybridizationLayer : public VLUILayer, public eng::TableViewDataSource, public eng::TableViewDelegate {
 public:
  // Tags and z orders.
  static constexpr int kPanelTag = 1, kSlotATag = 10, kSlotBTag = 11, kCropMenuTag = 11, kNamePlateTag = 7642;
  // The looping glow on a slot prompt.
  static constexpr int kPromptGlowTag = 5;
  static constexpr int kGlowTag = 103, kPopupTag = 17, kDimmerTag = 33, kMarkerTag = 91, kJewelShopTag = 48;
  static constexpr int kPopupZ = 200, kResultPopupZ = 105, kDimmerZ = 99, kDialogZ = 255, kBeanSaleZ = 100;
  static constexpr int kJewelShopZ = 201, kHintZ = 1999, kEffectZ = 7999;
  static constexpr eng::Size kCellSize{118, 136};
  // The screen's words: dark ink bordered in white, which reads on its pale sky and its cream
  // popups alike.
  static constexpr eng::Color3B kInk{84, 48, 24}, kInkBorder{255, 255, 255};
  static constexpr int kSpecialPrice = 10;
  static constexpr double kLockSeconds = 86400;
  static constexpr int kMinLevel = 10, kGoldLevel = 20;

  // The screen for a cross-breeding decoration, and the farm tutorial's screen with crops 101 and
  // 102 (no exit button; the special choice is free).
  static fnd::RefPtr<VLUIHybridizationLayer> layerWithLayer(VLUILayer* opener, const TileData* tile);
  static fnd::RefPtr<VLUIHybridizationLayer> layerWithLayerforTutorial(VLUILayer* opener);
  bool initWithLayer(VLUILayer* opener, const TileData* tile);
  bool initWithLayerforTutorial(VLUILayer* opener);
  ~VLUIHybridizationLayer() override;

  // --- building and the list ---
  void initwindow();
  void deferredInit();
  void noneCallback() {}
  void makeList();
  void listOn();
  void listOff();
  // --- the slots ---
  void inputA();
  void inputB();
  // A list cell i >= 1 touched (cell 0 is blank).
  void cellTouched(unsigned index);
  void selectItem(const TileData& tile, bool sideA);
  void deleteItem(bool sideA);
  void pushItemA();
  void pushItemB();
  fnd::RefPtr<eng::Node> glowSpriteGold();
  fnd::RefPtr<eng::Node> glowSpriteSilver();
  // --- payment, timer and event tries ---
  void hybridButton();
  void cancelHybrid();
  void pushNormal();
  void pushSpecial();
  void confirmToGoJewelShop();
  void jewelWindowMake();
  void jewelWindowCancel();
  void eventHybrid();
  void specialHybridButton();
  void eventNormal();
  void eventSpecial();
  // --- the reveal ---
  void getBeen(int bean);
  void playHeart();
  void getBeanPopup();
  void sellOut();
  void fullPopup();
  void fragmentPopup();
  void popupHint();
  // --- closing ---
  void quitLayer();
  void quitLayer2();
  void deleteLayer();
  void enableLayer();
  void disableLayer();
  void onExit() override;

  // --- eng::TableViewDataSource / eng::TableViewDelegate ---
  eng::Size cellSizeForTable(eng::TableView&) override { return kCellSize; }
  unsigned numberOfCellsInTableView(eng::TableView&) override;
  fnd::RefPtr<eng::TableViewCell> table(eng::TableView& table, unsigned cellAtIndex) override;
  void table(eng::TableView&, eng::TableViewCell& cell) override;

  // --- state, for the farm and tests ---
  int flagnum() const { return flagnum_; }
  int selectedIndexA() const { return selectedIndexA_; }
  int selectedIndexB() const { return selectedIndexB_; }
  int beenid() const { return beenid_; }
  bool needObservation() const { return needObservation_; }
  bool isTutorial() const { return isTutorial_; }
  bool enableHint() const { return enableHint_; }
  CrossBreedingRules& rules() { return *rules_; }
  const std::vector<fnd::RefPtr<TileData>>& treelist() const { return treelist_; }
  const std::vector<fnd::RefPtr<TileData>>& treelistB() const { return treelistB_; }
  eng::Node* panel() const { return panel_.get(); }
  eng::TableView* tableView() const { return tableView_.get(); }
  eng::Node* arrowL() const { return arrowL_.get(); }
  eng::Node* arrowR() const { return arrowR_.get(); }
  eng::MenuItem* inputAItem() const { return inputA_.get(); }
  eng::MenuItem* inputBItem() const { return inputB_.get(); }
  eng::MenuItem* mixButton() const { return hybridButton_.get(); }
  eng::MenuItem* exitButton() const { return exitButton_.get(); }
  // The payment popup's buttons (the free choice, the special choice, exit), while open.
  const std::array<fnd::RefPtr<eng::MenuItem>, 3>& payItems() const { return payItems_; }
  // The text the last fragment popup showed ("46％"), empty when none.
  const std::string& fragmentText() const { return fragmentText_; }
  const char* kindName() const override { return "VLUIHybridizationLayer"; }

 private:
  // A picture stretched to fill a box of the size the layout places its children in (the art's
  // own sizes differ); the box is an empty sprite of that size, the picture behind its children.
  static fnd::RefPtr<eng::Sprite> fitted(const char* picture, eng::Size size);
  // Tints a node and every tintable node below it.
  static void tintTree(eng::Node* node, eng::Color3B color);
  // A crop's picture ("anime5_file") scaled so its longer side is `side` points (0: as it is).
  static fnd::RefPtr<eng::Node> cropPicture(int id, float side);
  // The item's name in the player's language.
  static std::string nameOf(int id);
  // A column of the item's "MarketSdMirel" row (null when none).
  static fnd::Value itemValue(int id, const char* key);
  bool openOn(VLUILayer* opener);
  void candidates();
  void dialog(const std::string& title, const std::string& content, void (VLUIHybridizationLayer::*ok)(),
              void (VLUIHybridizationLayer::*no)(), bool yesNo);
  void updateArrows();
  std::vector<fnd::RefPtr<TileData>> ofCropType(int cropType) const;
  void addStars(eng::Node* plate, int id) const;
  fnd::RefPtr<eng::Node> stars(int id) const;
  void setSlotMenusEnabled(bool on);
  void setMixReady(bool ready);
  void showPromptB(bool ready);
  // The payment popup for ordinary (event NO) or event tries.
  void paymentPopup(bool event);
  bool freeLocked() const;
  void leaveMarker();
  void scheduleReminder();
  // Charges the special price; false (and the shortage question) when the jewels fall short.
  bool chargeSpecial();
  // The result of a try that the rules refused: jewels paid for it back, the running one cleared,
  // and the screen closes.
  void refuse(bool refund);
  // A result popup (tag 17) on the screen: the previous one removed, scaled in.
  fnd::RefPtr<eng::Sprite> resultPopup(const char* picture);
  // A button as large as the window at (w / 2, 38) on a popup.
  void tapAnywhere(eng::Sprite* popup, void (VLUIHybridizationLayer::*action)());
  void okButton(eng::Sprite* popup, void (VLUIHybridizationLayer::*action)());
  void popIn(eng::Node* popup);
  fnd::RefPtr<VLUIHybridizationLayer> self() { return fnd::RefPtr<VLUIHybridizationLayer>(this); }

  std::unique_ptr<CrossBreedingRules> rules_;
  std::vector<fnd::RefPtr<TileData>> treelist_, treelistB_;
  fnd::RefPtr<TileData> decoTile_;
  int flagnum_ = 0, selectedIndexA_ = 0, selectedIndexB_ = 0, beenid_ = 0;
  bool enableHint_ = false, isTutorial_ = false, needObservation_ = false;
  bool charged_ = false, quitting_ = false;
  fnd::RefPtr<eng::Node> panel_, arrows_, listbase_, arrowL_, arrowR_, spriteA_, spriteB_, mixGlow_;
  std::array<fnd::RefPtr<eng::Node>, 2> cropBase_;
  fnd::RefPtr<eng::MenuItem> inputA_, inputB_, hybridButton_, exitButton_;
  fnd::RefPtr<eng::TableView> tableView_;
  std::array<fnd::RefPtr<eng::MenuItem>, 3> payItems_;
  std::string fragmentText_;
};
