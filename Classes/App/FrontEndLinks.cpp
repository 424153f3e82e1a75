#include "App/FrontEndLinks.h"

#include "App/VelloranAppDelegate.h"
#include "Farm/PlayerStartScene.h"
#include "GameContext.h"
#include "Scenes/OpeningScene.h"
#include "Scenes/OptionScene.h"
#include "UILayers/VLUIBookSelectionLayer.h"
#include "UILayers/VLUIReNameLayer.h"
#include "UILayers/VLWebViewLayer.h"
#include "UILayers/WebNotice.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "foundation/Log.h"

fnd::RefPtr<eng::Scene> firstGameScene() {
  // The farm for a player who has finished the tutorial, the farm's tutorial for a new one.
  return playerStartScene(VLUtil::sharedUser());
}

void installFrontEndLinks() {
  OpeningScene::setFarmSceneMaker([] { return firstGameScene(); });
  // The game reset hands the application its new player object.
  OptionScene::setUserReplacer([](fnd::RefPtr<User> user) {
    if (auto* app = dynamic_cast<VelloranAppDelegate*>(VLUtil::sharedAppDelegate())) app->setUser(std::move(user));
    else if (GameContext* game = GameContext::running()) game->user = std::move(user);
  });
  // The status menu's way back leads to a new title.
  VLUIReNameLayer::setTitleSceneMaker([] { return OpeningScene::scene(); });
  installWebNotice();
  // The picture book's credits page is a web view popup too.
  VLUIBookSelectionLayer::setWebPageMaker([](VLUILayer* opener, const std::string& url) -> fnd::RefPtr<VLUILayer> {
    return VLWebViewLayer::layerWithLayer(opener, url);
  });
}
