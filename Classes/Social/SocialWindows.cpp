/*
 * Hands the farm windows, the rename layer and the event links small functions that build or query
 * the social screens, so registration has to come before any of them is used.
 */
#include "Social/SocialWindows.h"

#include "Events/EventLinks.h"
#include "Farm/FarmCampaigns.h"
#include "Farm/FarmWindows.h"
#include "Social/FriendsScene.h"
#include "Social/VLUIActivityLayer.h"
#include "Social/VLUIInviteLayer.h"
#include "Social/WorldMapScene.h"
#include "UILayers/VLUIReNameLayer.h"

void registerSocialWindows() {
  registerFarmWindow(FarmWindow::ActivityBoard, [](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    return VLUIActivityLayer::layerWithLayer(r.opener);
  });
  registerFarmWindow(FarmWindow::Invitation, [](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    return VLUIInviteLayer::layerWithLayer(r.opener);
  });
  setFarmInvitationCampaign([](fnd::Date* end, fnd::Date* start) {
    return VLUIInviteLayer::isValidInvitationCampaign(end, start);
  });
  VLUIReNameLayer::setWorldMapSceneMaker([] { return WorldMapScene::scene(); });
  // A ranked player's farm, visited from the event ranking.
  EventLinks::visitRankedFarm = [](const fnd::Value& row, bool all) -> fnd::RefPtr<eng::Node> {
    // Yields the visit as a layer to be added to a scene; rankedFarmVisit below returns a complete
    // scene instead.
    return FriendsScene::friendFarmWithFriendInfo(row, all);
  };
}

// Clears the same five hooks that registration fills, so a hook added there needs its counterpart
// here.
void unregisterSocialWindows() {
  registerFarmWindow(FarmWindow::ActivityBoard, nullptr);
  registerFarmWindow(FarmWindow::Invitation, nullptr);
  setFarmInvitationCampaign(nullptr);
  VLUIReNameLayer::setWorldMapSceneMaker(nullptr);
  EventLinks::visitRankedFarm = nullptr;
}

fnd::RefPtr<eng::Scene> rankedFarmVisit(const fnd::Value& row, bool all) { return FriendsScene::rankingVisitScene(row, all); }
