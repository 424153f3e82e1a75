#include "MiniGame/FarmReturn.h"

#include "Farm/VLTileBaseClass.h"
#include "foundation/Log.h"

namespace FarmReturn {

fnd::RefPtr<eng::Scene> farmScene(fnd::RefPtr<VLTileBaseClass>* farm) {
  fnd::RefPtr<VLTileBaseClass> layer = VLTileBaseClass::node();
  if (!layer) {
    fnd::logError("MiniGame", "the farm scene could not be built");
    return nullptr;
  }
  auto scene = eng::Scene::create();
  scene->addChild(layer.get());
  if (farm) *farm = layer;
  return scene;
}

}  // namespace FarmReturn
