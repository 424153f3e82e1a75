// The farm scene's placement operations, which the market, the gallery, the roulette and the
// touches call on the scene: the scene's placement (Farm/FarmPlacement.cpp) does the work.
#include "Farm/FarmPlacement.h"
#include "Farm/VLTileBaseClass.h"

// Lets other code drive placement through the scene while placement_ holds the logic. Arguments
// and results pass through unchanged, so a null sender or an unknown item id is for placement_ to
// deal with. Apart from toolBarActions, these methods dereference placement_ and need it set
// first.
void VLTileBaseClass::btnAcceptCallback(eng::Node* sender) { placement_->btnAcceptCallback(sender); }
void VLTileBaseClass::superCancelCallback(eng::Node* sender) { placement_->superCancelCallback(sender); }
void VLTileBaseClass::btnCancelCallback(eng::Node* sender) { placement_->btnCancelCallback(sender); }
void VLTileBaseClass::btnFlipCallback(eng::Node* sender) { placement_->btnFlipCallback(sender); }
void VLTileBaseClass::btnWareHouseCallback(eng::Node* sender) { placement_->btnWareHouseCallback(sender); }
void VLTileBaseClass::sellCheckWindowMake() { placement_->sellCheckWindowMake(); }
void VLTileBaseClass::sellOutCallback(eng::Node* sender) { placement_->sellOutCallback(sender); }
void VLTileBaseClass::changeDefaultMode() { placement_->changeDefaultMode(); }
bool VLTileBaseClass::changePresentMode(int itemId) { return placement_->changePresentMode(itemId); }
bool VLTileBaseClass::changeRouletteMode(int itemId) { return placement_->changeRouletteMode(itemId); }
// Nothing is charged or refused at this level; the caller gets the answer of placement_ and must
// act on it itself.
bool VLTileBaseClass::moneyCheck(int price, int seedId, const std::string& item) {
  return placement_->moneyCheck(price, seedId, item);
}
bool VLTileBaseClass::jewelCheck(int price, int seedId, const std::string& item) {
  return placement_->jewelCheck(price, seedId, item);
}
bool VLTileBaseClass::areaEmptyCheck(eng::Vec2 point, int tileSize) { return placement_->areaEmptyCheck(point, tileSize); }
bool VLTileBaseClass::stockCheck(int itemId) { return placement_->stockCheck(itemId); }
void VLTileBaseClass::tileMakeCheck(int itemId) { placement_->tileMakeCheck(itemId); }
void VLTileBaseClass::dynaCheck(int itemId) { placement_->dynaCheck(itemId); }
void VLTileBaseClass::secretPopup() { placement_->secretPopup(); }
void VLTileBaseClass::putObject(int itemId) { placement_->putObject(itemId); }
// Gives out the placement object under its PopupSelectorActions type. The scene keeps ownership,
// so the pointer must not be deleted or used after placement_ is reset. With placement_ empty this
// returns null, where the forwarding methods would dereference it.
PopupSelectorActions* VLTileBaseClass::toolBarActions() const { return placement_.get(); }
