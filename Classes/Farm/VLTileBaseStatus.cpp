/*
 * Defines the scene's window and icon methods with empty bodies, so a call returns at once and
 * leaves child nodes, the input flag and the player's record as they were. Callers elsewhere on
 * the scene still depend on when these run, so code added to a body takes effect at all those call
 * sites.
 */
#include "Farm/VLTileBaseClass.h"

#include "engine/Touch.h"
#include "engine/EngineView.h"

void VLTileBaseClass::statusMake() { }
// Handed to presentFarmWindow as a method pointer for several windows and called directly by
// hybridEnd and jewelCancelCallback.
void VLTileBaseClass::windowMake() { }
void VLTileBaseClass::updateCropText() { }
void VLTileBaseClass::highlightStatusWindow() { }
void VLTileBaseClass::stopHighlightStatusWindow() { }
void VLTileBaseClass::highlightQuestIcon() { }
void VLTileBaseClass::stopHighlightQuestIcon() { }
void VLTileBaseClass::highlightMiniGameIcon() { }
void VLTileBaseClass::stopHighlightMiniGameIcon() { }
void VLTileBaseClass::highlightEventIcon() { }
void VLTileBaseClass::stophighlightEventIcon() { }
void VLTileBaseClass::highlightRouletteIcon() { }
void VLTileBaseClass::stopHighlightRouletteIcon() { }
void VLTileBaseClass::updateEventIconStatus() { }
void VLTileBaseClass::updateEventIconStatusAtStartUp() { }
// Callers such as mailCallback and marketWindowMake run this before they open their own window;
// after it, a removal done here could take the new window too.
void VLTileBaseClass::allWindowDelete() { }
void VLTileBaseClass::allWindowDelete2() { }
void VLTileBaseClass::allWindowDeleteWithoutIcon() { }
void VLTileBaseClass::allWindowDeleteWithoutStatus() { }
void VLTileBaseClass::allWindowDeleteWithoutJewel() { }
void VLTileBaseClass::allWindowDeleteForSellOut() { }
void VLTileBaseClass::allWindowDeleteForPresent() { }
void VLTileBaseClass::allWindowDeleteForRoulette() { }
void VLTileBaseClass::allWindowDeleteForCharaDeco() { }
void VLTileBaseClass::allWindowDeleteForTutorialBuy() { }
void VLTileBaseClass::questWindowMake(eng::Node*) { }
void VLTileBaseClass::pushStatusBar() { }
void VLTileBaseClass::pushFullScreen() { }
void VLTileBaseClass::rouletteWindowMake() { }
void VLTileBaseClass::openInvitation() { }
void VLTileBaseClass::openPictureBook() { }
void VLTileBaseClass::MirelCharacterGallaryMake() { }
void VLTileBaseClass::mushroomWindowMake2() { }
void VLTileBaseClass::mushroomWindowMake() { }
void VLTileBaseClass::basketWindowMake() { }
void VLTileBaseClass::closeStatusMenu() { }
void VLTileBaseClass::closeInvitation() { }
void VLTileBaseClass::closeDecoRoulette() { }
void VLTileBaseClass::closeIconRoulette() { }
void VLTileBaseClass::checkLimitedEvent() { }
