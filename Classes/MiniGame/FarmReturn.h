#pragma once
// The way back from the mini-game to the farm: a new scene holding a freshly built farm.

#include "engine/Node.h"
#include "foundation/Ref.h"

class VLTileBaseClass;

namespace FarmReturn {

// Builds the farm in a new scene (handing the farm to `farm` when given). When the farm cannot be
// built the failure is logged and the result is null: the caller stays where it is.
fnd::RefPtr<eng::Scene> farmScene(fnd::RefPtr<VLTileBaseClass>* farm = nullptr);

}  // namespace FarmReturn
