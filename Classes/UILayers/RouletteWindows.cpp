/*
 * Connects the farm to the roulette layer through callbacks: one builds the window over the
 * request's opener, and a pair answers for the limited series. Unregistering sets the same entries
 * to null.
 */
#include "UILayers/RouletteWindows.h"

#include "Farm/FarmCampaigns.h"
#include "Farm/FarmWindows.h"
#include "UILayers/VLUIRouletteLayer.h"

void registerRouletteWindows() {
  registerFarmWindow(FarmWindow::Roulette, [](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    return VLUIRouletteLayer::layerWithLayer(r.opener);
  });
  setFarmDecoRouletteCampaign(
      [](fnd::Date* outEnd, fnd::Date* outStart) {
        return VLUIRouletteLayer::validSeriesOfLimitedDecoRoulette(outEnd, outStart);
      },
      [] { return VLUIRouletteLayer::isUpdatedLimitedDecoRoulette(); });
}

void unregisterRouletteWindows() {
  registerFarmWindow(FarmWindow::Roulette, nullptr);
  setFarmDecoRouletteCampaign(nullptr, nullptr);
}
