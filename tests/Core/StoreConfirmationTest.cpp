// The application's store wiring: the offline store gets the package's catalogue, the game its
// store client and shop windows; a run with a window asks the player before a purchase.
#include <gtest/gtest.h>

#include "App/AppPorts.h"
#include "App/StoreConfirmation.h"
#include "Farm/FarmWindows.h"
#include "HeadlessGame.h"
#include "InAppPurchaseClient.h"
#include "MiniGame/MiniGameLinks.h"
#include "TestGameContext.h"
#include "UILayers/StoreWindows.h"
#include "foundation/Bundle.h"
#include "foundation/RunLoop.h"
#include "services/Store.h"
#include "ui/AlertView.h"
#include "ui/View.h"

namespace {

class StoreWiring : public testsupport::HeadlessSceneTest {
 protected:
  void SetUp() override {
    testsupport::HeadlessSceneTest::SetUp();
    testsupport::useBuiltPackage();
  }
  void TearDown() override {
    ui::EngineHostView::shared().reset();
    unregisterStoreWindows();
    MiniGameLinks::reset();
    svc::Store::setShared(nullptr);
    testsupport::resetGameContext();
    testsupport::HeadlessSceneTest::TearDown();
  }
};

TEST_F(StoreWiring, TheLaunchGivesTheOfflineStoreItsCatalogueAndTheGameItsClient) {
  auto offline = std::make_shared<svc::CatalogueStore>();
  svc::Store::setShared(offline);
  ASSERT_FALSE(offline->canMakePayments());
  AppPorts ports;
  InAppPurchaseClient* client = ports.makeStore();
  EXPECT_TRUE(offline->canMakePayments());
  EXPECT_FALSE(offline->catalogue().empty());
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(client->canMakePayments());
  // The mini-game's result screen reaches the same shop.
  EXPECT_TRUE(MiniGameLinks::jewelShop);
  // Headless (as tests run) nobody is asked: a purchase is declined as a cancel.
  offline->addPayment("mirel.jewel.10");
  fnd::RunLoop::main().drain();
  fnd::RunLoop::main().drain();
  ASSERT_EQ(offline->pendingTransactions().size(), 1u);
  EXPECT_EQ(offline->pendingTransactions()[0].state, svc::PaymentTransaction::State::Failed);
  EXPECT_EQ(offline->pendingTransactions()[0].errorCode, int(svc::StoreError::PaymentCancelled));
}

TEST_F(StoreWiring, ThePlayerIsAskedWithThePackAndItsPrice) {
  svc::Product pack{"mirel.jewel.55", 4.99, fnd::Locale::named("en_US"), "USD", "55 jewels", ""};
  for (int button : {0, 1}) {
    std::optional<bool> answer;
    StoreConfirmation::askThePlayer(pack, [&](bool approved) { answer = approved; });
    ui::AlertView* alert = ui::EngineHostView::shared().visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "55 jewels");
    EXPECT_NE(alert->message().find("$4.99"), std::string::npos) << alert->message();
    EXPECT_EQ(alert->buttonTitle(1), fnd::localized("store02"));
    alert->dismissWithClickedButtonIndex(button);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, button == 1);
  }
}

}  // namespace
