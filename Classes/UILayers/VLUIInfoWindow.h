#pragma once
// VLUIInfoWindow: the status panel that slides up from the bottom of the farm when the player taps
// a farm object: a crop field, a big mushroom, a function or character decoration, or a block of
// expansion land. One class serves the five kinds; each has its own factory and initialiser.
//
// The window is modal: it turns the farm's input off, takes every touch (targeted, swallowing) and
// gives control back through the finish callback the farm sets on it. A tap above the panel strip
// closes it: the window slides down (action tag 124, which also blocks every other touch and a
// second close) and removes itself. Windows with a countdown tick every second; when the period
// ends `forceGrowUp` completes the tile's period and closes the window.
//
// Every coin and jewel spent or paid here goes through the farm's status operations and the
// player's record is saved at once.
#include <optional>
#include <string>

#include "UILayers/VLUILayer.h"
#include "engine/Menu.h"
#include "engine/ProgressNode.h"
#include "engine/TextLabel.h"
#include "foundation/Date.h"

class TileData;
class VLMapUtility;
class VLTileBaseClass;

class VLUIInfoWindow : public VLUILayer {
 public:
  static constexpr int kPanelTag = 19, kBigMushroomPanelTag = 88, kConfirmTag = 17, kCloseActionTag = 124;
  static constexpr int kBarTag = 10, kPercentTag = 11, kTimeTag = 12, kLevelTag = 101, kUpgradeTag = 102,
                       kSpeedUpPriceTag = 105, kChargeMenuTag = 105;
  static constexpr int kFarmJewelShopTag = 48, kFarmDialogTag = 17, kFarmDialogZ = 1000;
  static constexpr float kPanelStrip = 80;

  // --- the five kinds ---
  static fnd::RefPtr<VLUIInfoWindow> cropInfoWindow(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile);
  static fnd::RefPtr<VLUIInfoWindow> diaInfoWindow(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile);
  static fnd::RefPtr<VLUIInfoWindow> functionDecoInfoWindow(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile);
  static fnd::RefPtr<VLUIInfoWindow> charaDecoInfoWindow(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile);
  static fnd::RefPtr<VLUIInfoWindow> expandInfoWithLayer(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile);

  bool initCropInfoWindowWithLayer(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile);
  bool initDiaInfoWindowWithLayer(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile);
  bool initFunctionWindowWithLayer(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile);
  bool initCharaWindowWithLayer(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile);
  bool initExpandWindowWithLayer(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile);

  // --- properties ---
  TileData* tile() const { return tile_.get(); }
  void setTile(TileData* tile);
  const std::optional<fnd::Date>& time() const { return time_; }
  void setTime(std::optional<fnd::Date> t) { time_ = t; }
  double timeLeft() const { return timeLeft_; }
  int minHarvest() const { return minHarvest_; }
  int maxHarvest() const { return maxHarvest_; }
  int tileBasicPrice() const { return tileBasicPrice_; }
  VLTileBaseClass* farm() const;
  eng::Node* panel() const;
  bool isClosing() const;

  // --- the shared behaviour ---
  void remainCount(float = 0);
  void forceGrowUp();
  void quitLayer();
  void quitLayer2();
  void closeLayer();
  void coinShopConfirmInSendLayer();
  void jewelShopConfirmInSendLayer();
  // The jewel shop over the window itself (the coin tab with coinWindowMake), when the store takes
  // payments and its prices are known.
  void jewelWindowMake();
  void coinWindowMake();

  // --- the crop field ---
  void growCallback();
  void cropUpGradeCallback();
  void changUpgradeTextCallBack();
  void satchelConfirm();
  // The speed-up price now (jewels), and the upgrade cost of the tile's current level.
  int speedUpPrice() const;
  int upgradeCost();
  // The speed-up price the button shows (0 without a speed-up): the countdown's tick brings it
  // up to date, and a speed-up charges it.
  int shownSpeedUpPrice() const { return shownSpeedUpPrice_; }

  // --- the big mushroom ---
  void remainCountDia(float = 0);
  void createDiaChargeMenuItem();
  void diaChargeCallback();
  void confirmOKToUseJewelForDiaCharge();
  // The current charge price: coins with a free slot, else 3 (jewels); -1 when there is no free slot.
  int chargePrice(int* freeSlot = nullptr) const;

  // --- the expansion block ---
  void confirmExpandArea();
  void expandArea();
  void cancenExpandArea();

  // --- touches ---
  void registerWithTouchDispatcher() override;
  bool onTouchBegan(eng::Touch& touch) override;
  void onExit() override;
  const char* kindName() const override { return "VLUIInfoWindow"; }

 private:
  bool openCommon(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile);
  eng::Sprite* makePanel();
  void finishOpening(eng::Sprite* panel, int tag, bool countdown, bool dia);
  void addCountdown(eng::Node* panel, float timeLabelX, eng::Vec2 barAt = {140, 48});
  void restartCountdown();
  void refreshSpeedUpPrice();
  void tapSameDecoration(eng::Touch& touch, bool& handled);
  void saveGame();
  void report(const char* event, int id, int64_t coin, int64_t jewel);
  void sound(const char* name);
  bool farmShowsDialog() const;
  void shopConfirm(const char* title, const char* content, bool farmInputOff);
  eng::ImageMenuItem* addChargeButton(eng::Menu* menu, bool coins);

  fnd::RefPtr<TileData> tile_;
  std::optional<fnd::Date> time_;
  VLMapUtility* mapU_ = nullptr;
  double timeLeft_ = 0;
  fnd::RefPtr<eng::ProgressNode> remainBar_;
  fnd::RefPtr<eng::TextLabel> labelRemain_, labelTileLeft_, speedUpPriceLabel_;
  int minHarvest_ = 0, maxHarvest_ = 0, cropInfo_ = 0, tileBasicPrice_ = 0, shownSpeedUpPrice_ = 0;
  bool diaWindow_ = false;
};
