#pragma once
// Where the front end meets the rest of the game: the scene Play leads to, the player object a
// game reset puts in place, the title the farm goes back to, and the farm's web notice board.
#include "engine/Node.h"
#include "foundation/Ref.h"

// The first scene of the game proper, as Play (after the transition) and `mirel --farm` open it;
// null when it cannot be built (logged).
fnd::RefPtr<eng::Scene> firstGameScene();
// Installs the front end's links into the scenes and windows that use them (once is enough; a
// second call installs the same).
void installFrontEndLinks();
