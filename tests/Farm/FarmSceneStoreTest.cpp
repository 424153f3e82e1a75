// The store client the farm scene drives: offline it does no harm, and a purchase is finished in
// the store only after a delegate was told of it.
#include "support/FarmSceneFixture.h"

#include "Farm/InAppPurchase.h"

namespace {

struct RecordingDelegate : InAppPurchaseDelegate {
  void inAppPurchaseFailedWithError(int code) override { failures.push_back(code); }
  bool inAppPurchasePaymentSucceedWithItemIndex(int row) override {
    rows.push_back(row);
    return true;
  }
  std::vector<int> failures, rows;
};

class FarmStore : public FarmSceneFixture {
 protected:
  void TearDown() override {
    InAppPurchase::shared().setIAPdelegate(nullptr);
    FarmSceneFixture::TearDown();
  }
  RecordingDelegate delegate;
};

TEST_F(FarmStore, OfflineStoreIsHarmless) {
  svc::Store::setShared(std::make_shared<svc::CatalogueStore>());  // no catalogue: no prices, no payments
  InAppPurchase& iap = InAppPurchase::shared();
  iap.stopTransactionObserver();
  iap.startTransactionObserver();
  iap.checkPrices();
  stepFrames(3);
  EXPECT_FALSE(iap.canMakePayments());
  EXPECT_TRUE(data().priceList().empty());
  iap.stopTransactionObserver();
  EXPECT_FALSE(iap.isObserving());
}

TEST_F(FarmStore, APurchaseIsFinishedOnlyAfterADelegateCreditedIt) {
  InAppPurchase& iap = InAppPurchase::shared();
  // Neither without a delegate nor with one that does not credit it (the farm, until purchases
  // are credited there).
  for (InAppPurchaseDelegate* none : {static_cast<InAppPurchaseDelegate*>(nullptr), static_cast<InAppPurchaseDelegate*>(farm.get())}) {
    iap.setIAPdelegate(none);
    iap.stopTransactionObserver();
    iap.startTransactionObserver();
    if (store->pendingTransactions().empty()) store->addPayment("mirel.jewel.10");
    stepFrames(3);
    EXPECT_TRUE(store->finished().empty());
    ASSERT_EQ(store->pendingTransactions().size(), 1u);
  }
  // The next observer with a delegate gets it.
  iap.setIAPdelegate(&delegate);
  iap.stopTransactionObserver();
  iap.startTransactionObserver();
  stepFrames(3);
  EXPECT_EQ(delegate.rows, std::vector<int>{1});
  EXPECT_EQ(store->finished().size(), 1u);
  EXPECT_TRUE(store->pendingTransactions().empty());
}

TEST_F(FarmStore, FailuresAndUnknownProducts) {
  InAppPurchase& iap = InAppPurchase::shared();
  iap.setIAPdelegate(&delegate);
  store->scriptNextPayment(svc::PaymentTransaction::State::Failed, int(svc::StoreError::PaymentNotAllowed));
  store->addPayment("mirel.jewel.10");
  store->scriptNextPayment(svc::PaymentTransaction::State::Failed, int(svc::StoreError::PaymentCancelled));
  store->addPayment("mirel.jewel.10");
  store->addPayment("not.a.pack");
  stepFrames(3);
  EXPECT_EQ(delegate.failures, (std::vector<int>{InAppPurchaseDelegate::kPaymentsNotAllowed, 0}));
  EXPECT_TRUE(delegate.rows.empty());
  // A purchase the game cannot credit stays in the queue.
  ASSERT_EQ(store->pendingTransactions().size(), 1u);
  EXPECT_EQ(store->pendingTransactions()[0].productIdentifier, "not.a.pack");
}

TEST_F(FarmStore, TheButtonFlagIsClearedByInit) {
  InAppPurchase& iap = InAppPurchase::shared();
  iap.setButtonPushed(true);
  EXPECT_TRUE(iap.buttonPushed());
  iap.init(plist.get());
  EXPECT_FALSE(iap.buttonPushed());
}

}  // namespace
