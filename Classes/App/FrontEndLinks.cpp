#include "App/FrontEndLinks.h"

#include "App/VelloranAppDelegate.h"
#include "Farm/VLTileBaseClass.h"
#include "Scenes/OpeningScene.h"
#include "Scenes/OptionScene.h"
#include "UILayers/VLUIReNameLayer.h"
#include "UILayers/WebNotice.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "foundation/Log.h"

fnd::RefPtr<eng::Scene> firstGameScene() {
  // The farm scene for the player; the farm itself starts a new player's tutorial.
  fnd::RefPtr<VLTileBaseClass> farm = VLTileBaseClass::node();
  if (!farm) {
    fnd::logError("app", "the farm scene could not be built");
    return nullptr;
  }
  fnd::RefPtr<eng::Scene> scene = eng::Scene::create();
  scene->addChild(farm.get(), 0, 0);
  return scene;
}

void installFrontEndLinks() {
  OpeningScene::setFarmSceneMaker([] { return firstGameScene(); });
  // The game reset hands the application its new player object.
  OptionScene::setUserReplacer([](fnd::RefPtr<User> user) {
    if (auto* app = dynamic_cast<VelloranAppDelegate*>(VLUtil::sharedAppDelegate())) app->setUser(std::move(user));
    else VLUtil::setSharedUser(std::move(user));
  });
  // The status menu's way back leads to a new title.
  VLUIReNameLayer::setTitleSceneMaker([] { return OpeningScene::scene(); });
  registerWebNotice();
}
