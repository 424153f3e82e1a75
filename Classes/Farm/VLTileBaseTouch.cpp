// The farm scene's touch operations: the engine's touches and the pinch go to the scene's input
// (Farm/FarmInput.cpp), which does the work.
#include "Farm/FarmInput.h"
#include "Farm/VLTileBaseClass.h"

void VLTileBaseClass::registerWithTouchDispatcher() {
  // Not swallowing: the handlers after the farm in the dispatch order see the same touches.
  registerTargeted(touchPriority(), false);
}

bool VLTileBaseClass::onTouchBegan(eng::Touch& touch) { return input_->onTouchBegan(touch); }
void VLTileBaseClass::onTouchMoved(eng::Touch& touch) { input_->onTouchMoved(touch); }
void VLTileBaseClass::onTouchEnded(eng::Touch& touch) { input_->onTouchEnded(touch); }
void VLTileBaseClass::onTouchCancelled(eng::Touch& touch) { input_->onTouchCancelled(touch); }
void VLTileBaseClass::makepinch(eng::PinchGestureRecognizer& recognizer) { input_->makepinch(recognizer); }
void VLTileBaseClass::longTouch(float dt) { input_->longTouch(dt); }
void VLTileBaseClass::deaccelerateScrolling(float dt) { input_->deaccelerateScrolling(dt); }
void VLTileBaseClass::moveSelectorMenu() { input_->moveSelectorMenu(); }
void VLTileBaseClass::cursorToScreenCentre(int size) { input_->cursorToScreenCentre(size); }
void VLTileBaseClass::selectedByGID() { input_->selectedByGID(); }
bool VLTileBaseClass::isPinchingNow() const { return input_->isPinchingNow(); }
eng::Vec2 VLTileBaseClass::scrollDistance() const { return input_->scrollDistance(); }
void VLTileBaseClass::touchPlaySound(const char* name) { input_->touchPlaySound(name); }
void VLTileBaseClass::touchLog(const char* event) { input_->touchLog(event); }
