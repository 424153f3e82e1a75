/*
 * Defines four status methods with empty bodies: calling them here changes no balance or display.
 */
#include "Farm/VLTileBaseClass.h"

#include "engine/Touch.h"
#include "engine/EngineView.h"

void VLTileBaseClass::statusUp(int, int) { }
void VLTileBaseClass::statusJewel(int, int) { }
void VLTileBaseClass::statusUpMirel(int, int, TileData*) { }
void VLTileBaseClass::statusUp2() { }
