/*
 * Ties the decoration market, the basket shop and the bake sale to the farm's window registry. The
 * market insists on a farm as its opener and otherwise logs an error and opens nothing; the other
 * two accept the opener as it comes.
 */
#include "UILayers/MarketWindows.h"

#include "Farm/FarmWindows.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/VLUIBakeSaleLayer.h"
#include "UILayers/VLUIBasketLayer.h"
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
  registerFarmWindow(FarmWindow::Basket, [](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    fnd::RefPtr<VLUIBasketLayer> basket = VLUIBasketLayer::layerWithLayer(r.opener);
    // Tab 0 in the request leaves the basket on the tab it opened with.
    if (basket && r.tab != 0) basket->setCurrentTab(r.tab);
    return basket;
  });
  registerFarmWindow(FarmWindow::BakeSale, [](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    return VLUIBakeSaleLayer::layerWithLayer(r.opener, r.marketId);
  });
}

void unregisterMarketWindows() {
  // A kind registered above has to be listed here too, or its maker stays behind after removal.
  for (FarmWindow kind : {FarmWindow::Market, FarmWindow::Basket, FarmWindow::BakeSale}) registerFarmWindow(kind, nullptr);
}
