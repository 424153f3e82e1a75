#pragma once
// FarmMushrooms: mushrooms on the farm. The register of free cells the pop-ups are drawn from
// (User.emptySpaces1x1, at most 20), the regular pop every 20 s up to the cap, the pop chain
// around a charged big mushroom, picking by the rabbit into the satchel (coins once it is full),
// the mushrooms credited for time away, and the two shop confirmations. The farm scene owns it and
// forwards its operations of the same names.
//
// Main thread only.

#include "engine/Geometry.h"

struct FarmContext;
class TileData;

class FarmMushrooms {
 public:
  explicit FarmMushrooms(FarmContext& ctx);
  FarmMushrooms(const FarmMushrooms&) = delete;
  FarmMushrooms& operator=(const FarmMushrooms&) = delete;

  void beginFindingEmptySpace();
  void scheduleMushroomPopup();
  void mushroomActivationEvent();
  void harvestMushroom(TileData* mushroom);
  void checkPoppedMushroomInBackGround();
  void handleBackgroundHarvest();
  void findEmptySpace();
  bool addEmptySpace(eng::Vec2 tile);
  void validateEmptySpaces();
  void scheduleMushroomPopupN();
  void fastMushroomPopup(TileData* bigMushroom);
  void harvestMushroomAction(TileData* mushroom);
  void backgroundHarvest(int count);
  void confirmToGoJewelShop();
  void confirmToGoCoinShop();
  int mushroomCap() const;

 private:
  int drawMushroomKind();
  int mushroomsGiven(int kind);
  bool popMushroomAt(eng::Vec2 tile, int kind);
  void runFastMushroomPopup(TileData* bigMushroom);
  void showMushroomGain(eng::Vec2 mapPoint, int gain, bool coins);
  void pulseSatchelCounter();
  void confirmToGoShop(const char* titleKey, const char* contentKey, const char* logName);
  void mushroomJewelShop();

  FarmContext& ctx_;
};
