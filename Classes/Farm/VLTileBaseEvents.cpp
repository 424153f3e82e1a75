#include "Farm/VLTileBaseClass.h"

#include "engine/Touch.h"
#include "engine/EngineView.h"

void VLTileBaseClass::startEventRoop() { }
void VLTileBaseClass::stopEventRoop() { }
void VLTileBaseClass::checkEvent() { }
void VLTileBaseClass::handleEvent(VLEvent*) { }
void VLTileBaseClass::finishEvent() { }
void VLTileBaseClass::setHandlingEvent(VLEvent*) { }
void VLTileBaseClass::questAdded() { }
void VLTileBaseClass::levelUp() { }
void VLTileBaseClass::levelUpStoryStart() { }
void VLTileBaseClass::levelUpEnd() { }
void VLTileBaseClass::finishRatingPop() { }
void VLTileBaseClass::handleQuestCompleteEvent() { }
void VLTileBaseClass::questCompleteCancel() { }
void VLTileBaseClass::startTapjoyResult() { }
void VLTileBaseClass::handlePresentDecoPop() { }
void VLTileBaseClass::handlePresentDecoEvent() { }
void VLTileBaseClass::cancelPresentDecoEvent() { }
void VLTileBaseClass::handleRouletteDecoEvent() { }
void VLTileBaseClass::handleUpdateStatusEvent() { }
void VLTileBaseClass::handleStstusRefresh() { }
