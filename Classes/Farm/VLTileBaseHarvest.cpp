#include "Farm/VLTileBaseClass.h"

#include "engine/Touch.h"
#include "engine/EngineView.h"

void VLTileBaseClass::harvestCrop(TileData*) { }
void VLTileBaseClass::harvestCropCallback(eng::MenuItem*) { }
void VLTileBaseClass::harvestDeco(TileData*) { }
void VLTileBaseClass::harvestDecoCallback(eng::MenuItem*) { }
void VLTileBaseClass::placeCharaCallBackTest(const fnd::Dict&) { }
