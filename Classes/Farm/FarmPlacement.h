#pragma once
// FarmPlacement: the farm scene's placements. What the tool bar beside the placement cursor does
// (accept, cancel, flip, warehouse, sell), the checks that guard a placement (free area, warehouse
// stock, coins, jewels), the placement of presents and roulette prizes, and the return to normal
// mode. It answers the tool bar's buttons itself (PopupSelectorActions).
//
// Owned by the farm scene, which it reaches through the farm's context; main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "Farm/FarmContext.h"
#include "Farm/PopupSelectorActions.h"
#include "engine/Geometry.h"

class VLTileBaseClass;
namespace fnd {
class Value;
}  // namespace fnd

class FarmPlacement final : public PopupSelectorActions {
 public:
  explicit FarmPlacement(FarmContext& ctx);
  FarmPlacement(const FarmPlacement&) = delete;
  FarmPlacement& operator=(const FarmPlacement&) = delete;

  // PopupSelectorActions
  void btnAcceptCallback(eng::Node* sender) override;
  void superCancelCallback(eng::Node* sender) override;
  void btnFlipCallback(eng::Node* sender) override;
  void btnWareHouseCallback(eng::Node* sender) override;
  void sellCheckWindowMake() override;
  void changeDefaultMode() override;
  // The HUD back (the scene's).
  void windowMake() override;
  User* user() const override { return ctx_.user_; }
  NetworkClass* network() const override { return ctx_.network_; }
  // The scene's: the placement lives as long as its scene.
  const fnd::Lifetime& lifetime() const override;

  void btnCancelCallback(eng::Node* sender);
  void sellOutCallback(eng::Node* sender);
  bool changePresentMode(int itemId);
  bool changeRouletteMode(int itemId);
  bool moneyCheck(int price, int seedId, const std::string& item);
  bool jewelCheck(int price, int seedId, const std::string& item);
  bool areaEmptyCheck(eng::Vec2 point, int tileSize);
  bool stockCheck(int itemId);
  void tileMakeCheck(int itemId);
  void dynaCheck(int itemId);
  void secretPopup();
  void putObject(int itemId);

 private:
  VLTileBaseClass& scene() const { return *ctx_.scene; }
  const fnd::Value& placementItem(int id) const;
  int placementItemInt(int id, std::string_view key) const;
  void placementLog(std::string_view event);
  void placementLogWithID(std::string_view event, int id);
  void placementPurchaseLog(int itemId, int64_t coin, int64_t jewel);
  // The farm's OK message box (tag 17), none while one is open.
  void placementMessage(const std::string& titleKey, const std::string& contentKey);
  void placementJewelShop();
  void placementCountPurchase(int itemId);
  // The decoration, road and sort-15 accept; false when the payment was refused.
  bool acceptDecoration(int id, int mode);
  // A decoration made at the cursor: counted, its quests advanced, its tile made.
  void placeDecoration(int id, int group);
  void acceptMove();
  void takePrizeFromSeries();
  bool enterGiftPlacement(int itemId, bool prize);

  FarmContext& ctx_;
};
