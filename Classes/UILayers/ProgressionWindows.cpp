/*
 * Hands the farm's window registry the makers for level-up, rating, story, quest list and status
 * menu. Most just build their window from the request, but the level-up maker also changes the
 * player's data by granting rewards first. The quest list without a farm, or a story without
 * content, yields no window.
 */
#include "UILayers/ProgressionWindows.h"

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "Farm/FarmWindows.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/RatingPopup.h"
#include "UILayers/StoryPopup.h"
#include "UILayers/VLLevelUpLayer.h"
#include "UILayers/VLUIQuestLayer.h"
#include "UILayers/VLUIReNameLayer.h"
#include "User.h"
#include "Util/VLUtil.h"

namespace {

// Removal walks this list, while registration below names each kind itself, so a new kind belongs
// in both places.
constexpr FarmWindow kKinds[] = {FarmWindow::LevelUp, FarmWindow::Rating, FarmWindow::Story, FarmWindow::QuestList,
                                 FarmWindow::StatusMenu};

DataTableSource* tables() { return VLUtil::sharedPlist(); }

}  // namespace

void registerProgressionWindows() {
  // The farm asks for the level-up window once per level-up: the rewards are paid here, and the
  // farm saves right after.
  registerFarmWindow(FarmWindow::LevelUp, [](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    UserData* d = VLUtil::sharedUserData();
    DataTableSource* t = tables();
    // Rewards are granted before the popup exists, because the popup shows the cards this call
    // returns. Every run of this maker grants again. Without player data or tables nothing is
    // granted and the popup opens with no cards.
    fnd::Array cards = d && t ? VLLevelUpLayer::grantRewards(*d, *t) : fnd::Array{};
    return VLLevelUpLayer::layerWithLayer(r.opener, std::move(cards));
  });
  registerFarmWindow(FarmWindow::Rating, [](const FarmWindowRequest&) -> fnd::RefPtr<VLUILayer> {
    return RatingPopup::create();
  });
  // A story the tables do not hold opens nothing: the farm goes on at once.
  registerFarmWindow(FarmWindow::Story, [](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    fnd::RefPtr<StoryPopup> story = StoryPopup::layerWithLayer(r.opener, r.storyId, r.storyType);
    // The popup has to be built before it can tell whether its story was found; returning nullptr
    // then drops it.
    if (!story->hasStory()) return nullptr;
    return story;
  });
  registerFarmWindow(FarmWindow::QuestList, [](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    auto* farm = dynamic_cast<VLTileBaseClass*>(r.opener);
    if (!farm) return nullptr;
    return VLUIQuestLayer::layerWithMapLayer(farm);
  });
  registerFarmWindow(FarmWindow::StatusMenu, [](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    fnd::RefPtr<VLUIReNameLayer> menu = VLUIReNameLayer::layerWithLayer(r.opener, r.label);
    // The menu gets its callbacks and farm name from the request before it is returned, so they
    // are in place when the caller receives it.
    menu->setOpenBookFuncCallback(r.openBook);
    menu->setCharaPageFuncCallback(r.openCharaPage);
    menu->setFarmName(r.farmName);
    return menu;
  });
}

void unregisterProgressionWindows() {
  for (FarmWindow kind : kKinds) registerFarmWindow(kind, nullptr);
  // The scene makers are static state of the menu class, so clearing the registry alone would
  // leave them installed.
  VLUIReNameLayer::setTitleSceneMaker(nullptr);
  VLUIReNameLayer::setWorldMapSceneMaker(nullptr);
}
