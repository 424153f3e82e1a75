#include "Farm/VLTileBaseClass.h"

#include "engine/Touch.h"
#include "engine/EngineView.h"

void VLTileBaseClass::beginFindingEmptySpace() { }
void VLTileBaseClass::scheduleMushroomPopup() { }
void VLTileBaseClass::mushroomActivationEvent() { }
void VLTileBaseClass::harvestMushroom(TileData*) { }
void VLTileBaseClass::checkPoppedMushroomInBackGround() { }
void VLTileBaseClass::handleBackgroundHarvest() { }
