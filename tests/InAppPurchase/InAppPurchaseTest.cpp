// The store client on its own, with a recording delegate: what each reply, batch and restore does.
#include "StoreFixture.h"

namespace {

// Calls are kept in order, so comparing a whole vector also catches a reply reported twice.
struct RecordingDelegate : InAppPurchaseDelegate {
  void inAppPurchaseFailedWithError(int code) override { codes.push_back(code); }
  void inAppPurchasePaymentSucceedWithItemIndex(int row) override { rows.push_back(row); }
  std::vector<int> codes, rows;
};

class InAppPurchaseClientTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    stepFrames(5);  // the farm's price reply
    // Set only after those frames, so codes and rows hold what the test itself causes.
    client.setIAPdelegate(&delegate);
  }
  // The id stays empty unless given; tests that need the same transaction recognised again pass
  // one. Tests of other states overwrite state afterwards.
  svc::PaymentTransaction purchased(std::string product, std::string id = {}) {
    svc::PaymentTransaction t;
    t.transactionIdentifier = std::move(id);
    t.productIdentifier = std::move(product);
    t.state = svc::PaymentTransaction::State::Purchased;
    return t;
  }
  RecordingDelegate delegate;
};

TEST_F(InAppPurchaseClientTest, APriceReplyWithOneProductStartsNoPayment) {
  // Only one jewel row is on sale: its price request is answered with one product.
  fnd::Array rows;
  for (const fnd::Value& r : *user->JewelMarketArray().array())
    if (r.get("id").intValue() == 1) rows.push_back(r);
  fnd::Value one = rows.front();
  one.mutableDict()->set("spare4", fnd::Value(""));
  user->setJewelMarketArray(fnd::Value(fnd::Array{one}));
  // Drops the prices fetched while the farm opened, so the price checked below can only come from
  // this reply.
  data().priceList().clear();
  client.checkPrices();
  stepFrames(5);
  EXPECT_EQ(data().priceList().get(fnd::Value("mirel.jewel.10")).stringValue(), "$0.99");
  EXPECT_TRUE(store->payments().empty());
  EXPECT_EQ(data().transactionCount(), 0);
  EXPECT_TRUE(delegate.codes.empty());
}

// The cases share one store and run in order. The first replaces the catalogue and nothing puts it
// back, so a later case that needs known products must set them again.
TEST_F(InAppPurchaseClientTest, PriceRepliesThatFail) {
  struct Case {
    const char* name;
    std::function<void()> script;
    int code;
  } cases[] = {
      {"one invalid identifier voids the reply", [&] { store->setCatalogue({}); }, 5},
      {"no response", [&] { store->scriptNoResponse(); }, 4},
      {"request failed", [&] { store->scriptRequestFailure("down"); }, 3},
      {"payments refused", [&] { store->setCanMakePayments(false); }, 1},
  };
  for (const Case& c : cases) {
    const fnd::Dict before = data().priceList();
    delegate.codes.clear();
    c.script();
    client.checkPrices();
    stepFrames(5);
    EXPECT_EQ(delegate.codes, std::vector<int>{c.code}) << c.name;
    EXPECT_EQ(data().priceList(), before) << c.name << ": prices fetched before stay";
    // Undoes the refusal only; without it, a case added after the last one would still find
    // payments refused.
    store->setCanMakePayments(true);
  }
}

TEST_F(InAppPurchaseClientTest, APurchaseIsCreditedToTheLastRowNamingItInAnyCase) {
  // Row 2's sale product named in upper case by a second row: the later row in shop order wins.
  fnd::Array rows = *user->JewelMarketArray().array();
  fnd::Value twin = rows[0];
  // An id of its own shows which row won: stopping at the first match, or comparing case exactly,
  // would credit row 2 instead of 99.
  twin.mutableDict()->set("id", fnd::Value(99));
  twin.mutableDict()->set("product_id", fnd::Value("MIREL.JEWEL.55.SALE20"));
  rows.push_back(twin);
  user->setJewelMarketArray(fnd::Value(rows));
  store->deliverTransactions({purchased("mirel.jewel.55.sale20")});
  stepFrames(3);
  EXPECT_EQ(delegate.rows, std::vector<int>{99});
  EXPECT_EQ(store->finished().size(), 1u);
}

TEST_F(InAppPurchaseClientTest, AnUnmatchedProductIsCreditedToTheRowLastRequested) {
  client.inAppPurchaseRequest(3, "mirel.jewel.120");  // itemIndex 3
  stepFrames(5);
  // The request above may have credited its own row during those frames; clearing leaves only the
  // credit for the unmatched product.
  delegate.rows.clear();
  store->deliverTransactions({purchased("not.a.pack", "T9")});
  stepFrames(3);
  EXPECT_EQ(delegate.rows, std::vector<int>{3});
  EXPECT_TRUE(store->pendingTransactions().empty());
  EXPECT_TRUE(user->purchasingFlag());
}

// The counterpart of the test above: with itemIndex 0 there is no row to fall back on, so nothing
// is credited and the transaction must stay unfinished, or the purchase would be lost.
TEST_F(InAppPurchaseClientTest, AnUnmatchedProductWithNothingRequestedWaitsInTheQueue) {
  ASSERT_EQ(client.itemIndex(), 0);  // a fresh run: no row requested yet
  store->deliverTransactions({purchased("not.a.pack")});
  stepFrames(3);
  EXPECT_TRUE(delegate.rows.empty());
  ASSERT_EQ(store->pendingTransactions().size(), 1u);  // kept for a later run
  EXPECT_EQ(store->pendingTransactions()[0].productIdentifier, "not.a.pack");
  EXPECT_TRUE(user->purchasingFlag());
}

TEST_F(InAppPurchaseClientTest, WithoutADelegateAPurchaseWaitsInTheQueue) {
  client.setIAPdelegate(nullptr);
  store->deliverTransactions({purchased("mirel.jewel.10")});
  stepFrames(3);
  // Finishing takes a transaction off the queue, so it must not happen before a delegate has
  // received the credit.
  EXPECT_TRUE(store->finished().empty());
  // The delegate has to be back before the observer restarts, because the restart is what brings
  // the waiting purchase in again.
  client.setIAPdelegate(&delegate);
  client.stopTransactionObserver();
  client.startTransactionObserver();  // the queue hands it to the new observer
  stepFrames(3);
  EXPECT_EQ(delegate.rows, std::vector<int>{1});
  EXPECT_TRUE(store->pendingTransactions().empty());
}

TEST_F(InAppPurchaseClientTest, ATransactionIsCreditedOnceEvenWhenRestoredOrDeliveredAgain) {
  store->deliverTransactions({purchased("mirel.jewel.10", "T1")});
  stepFrames(3);
  EXPECT_EQ(delegate.rows, std::vector<int>{1});
  // The same transaction delivered again (as after a crash before it was finished) and a restore
  // of it: finished, not credited again. A restore of a purchase never credited is credited.
  store->deliverTransactions({purchased("mirel.jewel.10", "T1")});
  // A count above zero stands for a purchase still open, the state in which starting the observer
  // leads to a restore. The failing restore test below prepares the same.
  data().setTransactionCount(1);
  // The lists pair up by position: T1 is already credited and T2 is new, so rows gains only 2 and
  // ends as {1, 2}.
  store->scriptRestore({"mirel.jewel.10", "mirel.jewel.55"}, {"T1", "T2"});
  client.startTransactionObserver();
  stepFrames(5);
  EXPECT_EQ(delegate.rows, (std::vector<int>{1, 2}));
  EXPECT_TRUE(store->pendingTransactions().empty());
  EXPECT_TRUE(data().creditedTransactions().contains(fnd::Value("T2")));
}

// The drop is per batch, not per transaction: 5 with three settled gives 4, not 2. A batch with
// none settled leaves 2 at 2, and 0 stays 0.
TEST_F(InAppPurchaseClientTest, TheTransactionCountDropsByOnePerSettlingBatchAndNeverBelowZero) {
  struct Case {
    int before, settledInOneBatch, after;
  } cases[] = {{0, 1, 0}, {1, 1, 0}, {3, 3, 2}, {5, 3, 4}, {2, 0, 2}};
  for (const Case& c : cases) {
    data().setTransactionCount(c.before);
    std::vector<svc::PaymentTransaction> batch;
    for (int i = 0; i < c.settledInOneBatch; ++i) batch.push_back(purchased("mirel.jewel.10"));
    svc::PaymentTransaction buying = purchased("mirel.jewel.10");
    // Every batch also carries one transaction still in progress, which must not count as settled;
    // in the last case it is the only one.
    buying.state = svc::PaymentTransaction::State::Purchasing;
    batch.push_back(buying);
    // Called directly rather than through the store's queue, so the count can be checked without
    // stepping frames.
    client.updatedTransactions(batch);
    EXPECT_EQ(data().transactionCount(), c.after) << c.before << " with " << c.settledInOneBatch << " settled";
  }
}

// Only Unknown leads to a restore, and the delegate hears nothing of the failure; the other three
// codes report 9 and request no restore.
TEST_F(InAppPurchaseClientTest, FailedTransactionsByStoreCode) {
  struct Case {
    int storeCode;
    std::vector<int> codes;
    int restores;
  } cases[] = {{int(svc::StoreError::Unknown), {}, 1},
               {int(svc::StoreError::PaymentCancelled), {9}, 0},
               {int(svc::StoreError::ClientInvalid), {9}, 0},
               {17, {9}, 0}};
  for (const Case& c : cases) {
    delegate.codes.clear();
    // The store's counter runs on across the cases, so each one compares against its own starting
    // value.
    const int restores = store->restoreRequests();
    svc::PaymentTransaction t = purchased("mirel.jewel.10");
    t.state = svc::PaymentTransaction::State::Failed;
    t.errorCode = c.storeCode;
    store->deliverTransactions({t});
    stepFrames(3);
    EXPECT_EQ(delegate.codes, c.codes) << c.storeCode;
    EXPECT_EQ(store->restoreRequests() - restores, c.restores) << c.storeCode;
    EXPECT_TRUE(delegate.rows.empty());
  }
}

TEST_F(InAppPurchaseClientTest, ARestoreThatFailsReportsSevenAndEndsThePurchase) {
  // The flag and the overlay start opposite to what is expected at the end, so the checks prove
  // that the failed restore changed them. A true flag means no purchase is under way.
  user->setPurchasingFlag(false);
  client.showBackgroundView();
  data().setTransactionCount(1);
  store->scriptRestoreFailure("no");
  client.startTransactionObserver();
  stepFrames(3);
  EXPECT_EQ(delegate.codes, std::vector<int>{7});
  EXPECT_TRUE(user->purchasingFlag());
  EXPECT_FALSE(client.isBackgroundViewShown());
}

// Shows are not balanced against hides: two shows add two spinners, yet a single hide clears both,
// so a repeated show cannot leave the overlay stuck.
TEST_F(InAppPurchaseClientTest, TheOverlayStacksSpinnersAndOneHideRemovesThem) {
  client.showBackgroundView();
  client.showBackgroundView();
  ASSERT_TRUE(client.isBackgroundViewShown());
  EXPECT_EQ(client.backgroundView()->subviews().size(), 2u);
  client.hideBackgroundView();
  EXPECT_FALSE(client.isBackgroundViewShown());
  EXPECT_TRUE(client.backgroundView()->subviews().empty());
  client.showBackgroundView();
  // Stopping the observer must also take the overlay down, here without any call to
  // hideBackgroundView.
  client.stopTransactionObserver();
  EXPECT_FALSE(client.isBackgroundViewShown());
}

}  // namespace
