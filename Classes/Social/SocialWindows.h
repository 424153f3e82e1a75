#pragma once
// Puts the social screens at the disposal of the rooms below: the farm's activity board and
// invitation windows, the status menu's world map, the farm's answer whether an invitation
// campaign runs, and (where the events room has the seam) the visit of a ranked player's farm.
// The application calls it once at launch; tests that reach these screens call it too.
#include "engine/Node.h"
#include "foundation/Ref.h"
#include "foundation/Value.h"

void registerSocialWindows();
// Takes them back (tests).
void unregisterSocialWindows();
// The scene of a visit to a ranked player's farm (the events' ranking rows open it).
fnd::RefPtr<eng::Scene> rankedFarmVisit(const fnd::Value& row, bool all);
