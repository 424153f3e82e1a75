#include "Farm/VLTileBaseClass.h"

#include "engine/Touch.h"
#include "engine/EngineView.h"

void VLTileBaseClass::btnAcceptCallback(eng::Node*) { }
void VLTileBaseClass::superCancelCallback(eng::Node*) { }
void VLTileBaseClass::btnCancelCallback(eng::Node*) { }
void VLTileBaseClass::btnFlipCallback(eng::Node*) { }
void VLTileBaseClass::btnWareHouseCallback(eng::Node*) { }
void VLTileBaseClass::sellCheckWindowMake() { }
void VLTileBaseClass::sellOutCallback(eng::Node*) { }
void VLTileBaseClass::changeDefaultMode() { }
bool VLTileBaseClass::changePresentMode(int) { return false; }
bool VLTileBaseClass::changeRouletteMode(int) { return false; }
bool VLTileBaseClass::moneyCheck(int, int, const std::string&) { return false; }
bool VLTileBaseClass::jewelCheck(int, int, const std::string&) { return false; }
