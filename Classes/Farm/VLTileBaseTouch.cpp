#include "Farm/VLTileBaseClass.h"

#include "engine/Touch.h"
#include "engine/EngineView.h"

void VLTileBaseClass::registerWithTouchDispatcher() { }
bool VLTileBaseClass::onTouchBegan(eng::Touch&) { return false; }
void VLTileBaseClass::onTouchMoved(eng::Touch&) { }
void VLTileBaseClass::onTouchEnded(eng::Touch&) { }
void VLTileBaseClass::onTouchCancelled(eng::Touch&) { }
void VLTileBaseClass::makepinch(eng::PinchGestureRecognizer&) { }
void VLTileBaseClass::longTouch(float) { }
void VLTileBaseClass::deaccelerateScrolling(float) { }
void VLTileBaseClass::moveSelectorMenu() { }
void VLTileBaseClass::selectedByGID() { }
