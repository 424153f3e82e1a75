/*
 * Plugs the mini-game's screens into hooks that other code calls: a window factory for the menu
 * and function links for the three scenes. Unregistering sets the same four hooks back to null.
 */
#include "MiniGame/MiniGameScreens.h"

#include "Farm/FarmWindows.h"
#include "Farm/VLTileBaseClass.h"
#include "MiniGame/FoodAmmoSelection.h"
#include "MiniGame/MiniGameLinks.h"
#include "MiniGame/MiniGameMainMenuLayer.h"
#include "MiniGame/StageSelection.h"

void registerMiniGameScreens() {
  registerFarmWindow(FarmWindow::MiniGameMenu, [](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    // The cast gives null for an opener that is not a farm, and the menu factory is then called
    // with null.
    return MiniGameMainMenuLayer::layerWithLayer(dynamic_cast<VLTileBaseClass*>(r.opener));
  });
  MiniGameLinks::stageSelectionScene = [] { return StageSelection::scene(); };
  MiniGameLinks::eventFoodSelectionScene = [] { return FoodAmmoSelection::eventScene(); };
  MiniGameLinks::paperTossFoodSelectionScene = [] { return FoodAmmoSelection::paperTossSecne(); };
}

void unregisterMiniGameScreens() {
  registerFarmWindow(FarmWindow::MiniGameMenu, nullptr);
  MiniGameLinks::stageSelectionScene = nullptr;
  MiniGameLinks::eventFoodSelectionScene = nullptr;
  MiniGameLinks::paperTossFoodSelectionScene = nullptr;
}
