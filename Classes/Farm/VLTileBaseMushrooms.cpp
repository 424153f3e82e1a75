// Mushrooms: the farm scene's operations, carried out by its FarmMushrooms.
#include "Farm/FarmMushrooms.h"
#include "Farm/VLTileBaseClass.h"

// Hands the scene's mushroom calls to mushrooms_, which must be set before the first of them. The
// scene checks nothing and keeps no mushroom state here, so preconditions and the order of calls
// are those of mushrooms_.
void VLTileBaseClass::beginFindingEmptySpace() { mushrooms_->beginFindingEmptySpace(); }
void VLTileBaseClass::scheduleMushroomPopup() { mushrooms_->scheduleMushroomPopup(); }
void VLTileBaseClass::mushroomActivationEvent() { mushrooms_->mushroomActivationEvent(); }
void VLTileBaseClass::harvestMushroom(TileData* mushroom) { mushrooms_->harvestMushroom(mushroom); }
void VLTileBaseClass::checkPoppedMushroomInBackGround() { mushrooms_->checkPoppedMushroomInBackGround(); }
void VLTileBaseClass::handleBackgroundHarvest() { mushrooms_->handleBackgroundHarvest(); }
void VLTileBaseClass::findEmptySpace() { mushrooms_->findEmptySpace(); }
// The result comes back from mushrooms_ as it is; the tile is passed by value, so the caller's
// copy stays unchanged.
bool VLTileBaseClass::addEmptySpace(eng::Vec2 tile) { return mushrooms_->addEmptySpace(tile); }
void VLTileBaseClass::validateEmptySpaces() { mushrooms_->validateEmptySpaces(); }
void VLTileBaseClass::scheduleMushroomPopupN() { mushrooms_->scheduleMushroomPopupN(); }
void VLTileBaseClass::fastMushroomPopup(TileData* bigMushroom) { mushrooms_->fastMushroomPopup(bigMushroom); }
void VLTileBaseClass::harvestMushroomAction(TileData* mushroom) { mushrooms_->harvestMushroomAction(mushroom); }
// The count is not clamped here: zero or a negative number reaches mushrooms_ as given.
void VLTileBaseClass::backgroundHarvest(int count) { mushrooms_->backgroundHarvest(count); }
void VLTileBaseClass::confirmToGoJewelShop() { mushrooms_->confirmToGoJewelShop(); }
void VLTileBaseClass::confirmToGoCoinShop() { mushrooms_->confirmToGoCoinShop(); }
// Asked anew on each call, with no copy held here that could go stale.
int VLTileBaseClass::mushroomCap() const { return mushrooms_->mushroomCap(); }
