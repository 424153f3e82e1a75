// Harvest: the farm scene's operations, carried out by its FarmHarvest.
#include "Farm/FarmHarvest.h"
#include "Farm/VLTileBaseClass.h"

// Passes each harvest call on the scene straight to harvest_ with its argument unchanged and adds
// no check of its own, so harvest_ must be set before the first of these methods runs.
void VLTileBaseClass::harvestCrop(TileData* field) { harvest_->harvestCrop(field); }
void VLTileBaseClass::harvestCropCallback(eng::MenuItem* item) { harvest_->harvestCropCallback(item); }
void VLTileBaseClass::harvestDeco(TileData* tile) { harvest_->harvestDeco(tile); }
void VLTileBaseClass::harvestDecoCallback(eng::MenuItem* item) { harvest_->harvestDecoCallback(item); }
void VLTileBaseClass::placeCharaCallBackTest(const fnd::Dict& chara) { harvest_->placeCharaCallBackTest(chara); }
void VLTileBaseClass::removeSelf(eng::Node* node) { harvest_->removeSelf(node); }
