/*
 * Connects the cross-breeding screen to the farm's window registry in two forms, and hands the
 * limited event's refresh callback to the rules class. The normal form receives the request's
 * tile, the tutorial form only its opener.
 */
#include "UILayers/HybridizationWindows.h"

#include "Farm/FarmWindows.h"
#include "UILayers/CrossBreedingRules.h"
#include "UILayers/VLUIHybridizationLayer.h"

void registerHybridizationWindows(std::function<void()> refreshLimitedEvent) {
  registerFarmWindow(FarmWindow::Hybridization, [](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    return VLUIHybridizationLayer::layerWithLayer(r.opener, r.tile);
  });
  registerFarmWindow(FarmWindow::HybridizationTutorial, [](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    return VLUIHybridizationLayer::layerWithLayerforTutorial(r.opener);
  });
  // The refresher is static state of the rules class, so registering again replaces it, and
  // calling without an argument installs an empty one.
  CrossBreedingRules::setEventRefresher(std::move(refreshLimitedEvent));
}

void unregisterHybridizationWindows() {
  registerFarmWindow(FarmWindow::Hybridization, nullptr);
  registerFarmWindow(FarmWindow::HybridizationTutorial, nullptr);
  CrossBreedingRules::setEventRefresher({});
}
