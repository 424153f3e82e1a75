/*
 * Registers builders for the three shop windows, two farm event callbacks and the opener that
 * message windows use to reach the jewel shop. The sale check and the sale display are separate
 * steps joined by the event queue: checkSaleInfo queues "saleEvent", whose callback shows the sale
 * later. Unregistering clears the same entries.
 */
#include "UILayers/StoreWindows.h"

#include "Data/UserData.h"
#include "Farm/FarmWindows.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/VLFirstPaidSaleLayer.h"
#include "UILayers/VLSaleLayer.h"
#include "UILayers/VLUIjewelLayer.h"
#include "UILayers/VLUImessageWindowLayer.h"
#include "Util/VLUtil.h"
#include "User.h"
#include "VLEvent.h"
#include "VLEventManager.h"

namespace {

constexpr int kMessageJewelShopZ = 1000, kJewelShopTag = 48;

// After the tutorial: a newly taken sale that runs is announced through the event queue; without
// one the farm keeps its input.
void checkSaleInfo(VLTileBaseClass& farm) {
  User* user = farm.user();
  if (!user || !user->status() || !user->status()->tutorialFinished()) return;
  // Validation comes first, so that isNewSale answers for the current sale and not for one left
  // from an earlier check.
  VLSaleLayer::checkValidation();
  if (VLSaleLayer::isNewSale())
    VLEventManager::farmEventManager().pushEvent(VLEvent::eventWithValue(0, EventPriority::Normal, "saleEvent"));
  else
    farm.setIsInputEnabled(true);
}

void saleEvent(VLTileBaseClass& farm) {
  // The event waits in a queue, so the sale is validated again here and nothing is shown if it no
  // longer exists.
  VLSaleLayer::checkValidation();
  if (VLSaleLayer::isExistSale()) farm.saleCallback();
}

}  // namespace

void registerStoreWindows() {
  registerFarmWindow(FarmWindow::JewelShop, [](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    return VLUIjewelLayer::layerWithLayer(r.opener);
  });
  registerFarmWindow(FarmWindow::Sale, [](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    return VLSaleLayer::layerWithLayer(r.opener);
  });
  registerFarmWindow(FarmWindow::FirstPaidSale, [](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    return VLFirstPaidSaleLayer::layerWithLayer(r.opener);
  });
  VLTileBaseClass::registerEventCallback("checkSaleInfo", checkSaleInfo);
  VLTileBaseClass::registerEventCallback("saleEvent", saleEvent);
  // A message window's YES with callback id 1: the shop over the window's opener.
  VLUImessageWindowLayer::setJewelShopOpener([](VLUILayer* opener) {
    fnd::RefPtr<VLUIjewelLayer> shop = VLUIjewelLayer::layerWithLayer(opener);
    User* user = VLUtil::sharedUser();
    // Building the shop does not mean it can be shown: the flag is read afterwards, and when it is
    // off the shop is released without being added.
    if (user && user->jewelwindowFlag()) opener->addChild(shop.get(), kMessageJewelShopZ, kJewelShopTag);
  });
}

void unregisterStoreWindows() {
  for (FarmWindow kind : {FarmWindow::JewelShop, FarmWindow::Sale, FarmWindow::FirstPaidSale})
    registerFarmWindow(kind, nullptr);
  // An empty function takes the callback's place under the same name.
  VLTileBaseClass::registerEventCallback("checkSaleInfo", {});
  VLTileBaseClass::registerEventCallback("saleEvent", {});
  VLUImessageWindowLayer::setJewelShopOpener(nullptr);
}
