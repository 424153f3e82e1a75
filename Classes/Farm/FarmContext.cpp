#include "Farm/FarmContext.h"

#include "Data/TileData.h"
#include "Farm/PopupSelector.h"
#include "Farm/SelectorAnimations.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLWindowUtility.h"
#include "VLEvent.h"

// Out of line, where every tool's type is complete.
FarmContext::FarmContext() = default;
FarmContext::~FarmContext() = default;
