#pragma once
// A real farm scene with the real store purchase client over the scripted store, the store's
// windows registered, and the offline catalogue's products in the store. The player has seen the
// first-purchase offer today, has taken the newest sale and this version's gift, so the farm opens quietly; tests that
// want either change the record in prepareStore().
#include <string>
#include <vector>

#include "Farm/VLTileBaseClass.h"
#include "InAppPurchase/InAppPurchase.h"
#include "TestGameContext.h"
#include "UILayers/StoreWindows.h"
#include "UILayers/VLUIjewelLayer.h"
#include "support/FarmSceneFixture.h"
#include "services/Store.h"
#include "ui/AlertView.h"
#include "ui/View.h"

class StoreFixture : public FarmSceneFixture {
 protected:
  void prepare(UserData& data) override {
    svc::CatalogueStore catalogue;
    EXPECT_TRUE(catalogue.loadCatalogue(std::string(MIREL_BINARY_DIR) + "/resources/products.json"));
    store->setCatalogue(catalogue.catalogue());
    client.init();
    testsupport::gameContext().inappp = &client;
    registerStoreWindows();
    openQuietly(data);
    prepareStore(data);
  }
  virtual void prepareStore(UserData&) {}
  void TearDown() override {
    ui::EngineHostView::shared().reset();
    client.stopTransactionObserver();
    unregisterStoreWindows();
    FarmSceneFixture::TearDown();
  }

  // The jewel shop the HUD's jewel button opens (null when none shows).
  VLUIjewelLayer* openShop() {
    farm->performCallback("jewelWindowMake:");
    stepFrames(20);
    return shop();
  }
  VLUIjewelLayer* shop() { return dynamic_cast<VLUIjewelLayer*>(farm->getChildByTag(VLTileBaseClass::kJewelShopTag)); }
  // Taps the cell of a row of the shown tab.
  void tapRow(VLUIjewelLayer* s, int index) {
    eng::TableViewCell* cell = s->tableView()->cellAtIndex(unsigned(index));
    ASSERT_NE(cell, nullptr) << "row " << index << " is not shown";
    s->table(*s->tableView(), *cell);
  }
  ui::AlertView* alert() { return ui::EngineHostView::shared().visibleAlert(); }

  InAppPurchase client;
};
