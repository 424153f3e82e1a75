#include "Farm/VLTileBaseClass.h"

#include "engine/Touch.h"
#include "engine/EngineView.h"

void VLTileBaseClass::plantTry(eng::Vec2) { }
void VLTileBaseClass::diaTry(eng::Vec2) { }
bool VLTileBaseClass::plowCheck(eng::Vec2, int) { return false; }
void VLTileBaseClass::plowed() { }
void VLTileBaseClass::fufuMove(eng::Vec2) { }
void VLTileBaseClass::updatePlant() { }
void VLTileBaseClass::repositionSprite(float) { }
