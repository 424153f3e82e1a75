#include "UILayers/MarketWindows.h"

#include "Farm/FarmWindows.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/VLUImarketLayer.h"
#include "foundation/Log.h"

void registerMarketWindows() {
  registerFarmWindow(FarmWindow::Market, [](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    auto* farm = dynamic_cast<VLTileBaseClass*>(r.opener);
    if (!farm) {
      fnd::logError("market", "the market opens over the farm only");
      return nullptr;
    }
    return VLUImarketLayer::layerWithMapLayer(farm);
  });
}

void unregisterMarketWindows() { registerFarmWindow(FarmWindow::Market, nullptr); }
