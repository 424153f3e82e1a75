// Cultivation and the rabbit's work queue: the farm scene's operations, carried out by its FarmWork.
#include "Farm/FarmWork.h"
#include "Farm/VLTileBaseClass.h"

// Gives the farm scene its cultivation and work queue operations by passing each call, arguments
// unchanged, to the method of the same name on work_. Nothing is checked or stored on the way, and
// only plowCheck hands a result back. Each method dereferences work_ at once, so work_ has to be
// set before the first touch, timer or action reaches one of them.
void VLTileBaseClass::plantTry(eng::Vec2 point) { work_->plantTry(point); }
void VLTileBaseClass::diaTry(eng::Vec2 point) { work_->diaTry(point); }
bool VLTileBaseClass::plowCheck(eng::Vec2 tilePoint, int sdType) { return work_->plowCheck(tilePoint, sdType); }
void VLTileBaseClass::plowed() { work_->plowed(); }
void VLTileBaseClass::fufuMove(eng::Vec2 point) { work_->fufuMove(point); }
void VLTileBaseClass::updatePlant() { work_->updatePlant(); }
void VLTileBaseClass::repositionSprite(float dt) { work_->repositionSprite(dt); }
void VLTileBaseClass::plowStock(eng::Vec2 point) { work_->plowStock(point); }
void VLTileBaseClass::diaStock(eng::Vec2 point) { work_->diaStock(point); }
void VLTileBaseClass::constructionStock(eng::Vec2 point) { work_->constructionStock(point); }
void VLTileBaseClass::plowMove(eng::Vec2 point) { work_->plowMove(point); }
void VLTileBaseClass::plowAction() { work_->plowAction(); }
void VLTileBaseClass::constructAction() { work_->constructAction(); }
void VLTileBaseClass::waterAction(eng::Node* sender) { work_->waterAction(sender); }
void VLTileBaseClass::fufuMoved() { work_->fufuMoved(); }
