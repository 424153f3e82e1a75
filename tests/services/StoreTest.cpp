#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "foundation/RunLoop.h"
#include "services/Store.h"

using svc::PaymentTransaction;
using State = svc::PaymentTransaction::State;

namespace {

void drainMain() {
  for (int i = 0; i < 50 && fnd::RunLoop::main().pending() > 0; ++i) fnd::RunLoop::main().drain();
}

struct Observer : svc::TransactionObserver {
  std::vector<std::vector<PaymentTransaction>> batches;
  std::vector<std::string> removed;
  std::vector<std::string> events;
  void updatedTransactions(const std::vector<PaymentTransaction>& t) override {
    batches.push_back(t);
    events.push_back("batch");
  }
  void removedTransactions(const std::vector<PaymentTransaction>& t) override {
    for (const auto& x : t) removed.push_back(x.transactionIdentifier);
  }
  void restoreFinished() override { events.push_back("restoreFinished"); }
  void restoreFailed(const std::string& why) override { events.push_back("restoreFailed:" + why); }
};

struct RequestDelegate : svc::ProductsRequestDelegate {
  int calls = 0;
  bool noResponse = false;
  std::optional<svc::ProductsResponse> response;
  std::optional<std::string> failure;
  void didReceiveResponse(const svc::ProductsResponse* r) override {
    ++calls;
    if (r) response = *r;
    else noResponse = true;
  }
  void didFail(const std::string& why) override {
    ++calls;
    failure = why;
  }
};

svc::Product product(std::string id, double price) {
  svc::Product p;
  p.identifier = std::move(id);
  p.price = price;
  p.currencyCode = "USD";
  return p;
}

}  // namespace

// Each scripted outcome of a payment reaches the observer as a purchasing batch, then a batch
// with the settled state and the store's error code.
TEST(Store, PaymentOutcomesReachTheObserverInOrder) {
  struct Case {
    State state;
    std::optional<int> code;
    const char* description;
  };
  const Case cases[] = {
      {State::Purchased, std::nullopt, ""},
      {State::Failed, 0, "unknown"},
      {State::Failed, 1, "client invalid"},
      {State::Failed, 2, "cancelled by the player"},
      {State::Failed, 3, "payment invalid"},
      {State::Failed, 4, "payment not allowed"},
      {State::Failed, 7, "some other error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    svc::FakeStore store;
    Observer obs;
    store.addTransactionObserver(&obs);
    store.scriptNextPayment(c.state, c.code, c.description);
    store.addPayment("jewel10");
    EXPECT_TRUE(obs.batches.empty()) << "answers never arrive inside the call";
    drainMain();
    ASSERT_EQ(obs.batches.size(), 2u);
    ASSERT_EQ(obs.batches[0].size(), 1u);
    EXPECT_EQ(obs.batches[0][0].state, State::Purchasing);
    const auto& t = obs.batches[1].at(0);
    EXPECT_EQ(t.state, c.state);
    EXPECT_EQ(t.productIdentifier, "jewel10");
    EXPECT_EQ(t.transactionIdentifier, obs.batches[0][0].transactionIdentifier);
    EXPECT_EQ(t.errorCode, c.code);
    if (c.state == State::Failed) {
      EXPECT_EQ(t.errorDescription, c.description);
    }
    EXPECT_EQ(store.pendingTransactions().size(), 1u) << "stays queued until finished";
    store.finishTransaction(t.transactionIdentifier);
    drainMain();
    EXPECT_TRUE(store.pendingTransactions().empty());
    EXPECT_EQ(obs.removed, std::vector<std::string>{t.transactionIdentifier});
  }
}

TEST(Store, APaymentStillPurchasingIsNotFinished) {
  svc::FakeStore store;
  Observer obs;
  store.addTransactionObserver(&obs);
  store.scriptNextPayment(State::Purchasing);
  store.addPayment("jewel10");
  drainMain();
  ASSERT_EQ(obs.batches.size(), 1u);
  store.finishTransaction(obs.batches[0][0].transactionIdentifier);
  EXPECT_EQ(store.pendingTransactions().size(), 1u);
}

TEST(Store, ProductRequestAnswers) {
  svc::FakeStore store;
  store.setCatalogue({product("a", 1.99), product("b", 4.99)});

  RequestDelegate listed;
  store.requestProducts({"a", "b", "typo"}, &listed);
  EXPECT_EQ(listed.calls, 0);
  drainMain();
  ASSERT_TRUE(listed.response);
  EXPECT_EQ(listed.response->products.size(), 2u);
  EXPECT_EQ(listed.response->invalidIdentifiers, std::vector<std::string>{"typo"});

  RequestDelegate none, failed, cancelled;
  store.scriptNoResponse();
  store.requestProducts({"a"}, &none);
  store.scriptRequestFailure("Cannot connect to the store");
  store.requestProducts({"a"}, &failed);
  store.requestProducts({"a"}, &cancelled);
  store.cancelProductRequests(&cancelled);
  drainMain();
  EXPECT_TRUE(none.noResponse);
  EXPECT_EQ(failed.failure, "Cannot connect to the store");
  EXPECT_EQ(cancelled.calls, 0);
  EXPECT_EQ(store.productRequests().size(), 4u);
}

TEST(Store, RestoreBringsBackTransactionsThenFinishesOrFails) {
  svc::FakeStore store;
  Observer obs;
  store.addTransactionObserver(&obs);
  store.scriptRestore({"jewel10"});
  store.restoreCompletedTransactions();
  drainMain();
  ASSERT_EQ(obs.events, (std::vector<std::string>{"batch", "restoreFinished"}));
  EXPECT_EQ(obs.batches[0].at(0).state, State::Restored);
  EXPECT_EQ(store.pendingTransactions().size(), 1u);

  obs.events.clear();
  store.scriptRestoreFailure("Restore failed");
  store.restoreCompletedTransactions();
  drainMain();
  EXPECT_EQ(obs.events, std::vector<std::string>{"restoreFailed:Restore failed"});
  EXPECT_EQ(store.restoreRequests(), 2);
}

TEST(Store, AnObserverAddedLaterHearsOfUnfinishedTransactions) {
  svc::FakeStore store;
  Observer first;
  store.addTransactionObserver(&first);
  store.addPayment("jewel10");
  drainMain();
  store.removeTransactionObserver(&first);

  Observer later;
  store.addTransactionObserver(&later);
  drainMain();
  ASSERT_EQ(later.batches.size(), 1u);
  EXPECT_EQ(later.batches[0].at(0).state, State::Purchased);
  EXPECT_EQ(first.batches.size(), 2u) << "a removed observer hears nothing more";
}

TEST(Store, AnswersForAStoreThatIsGoneAreDropped) {
  Observer obs;
  {
    svc::FakeStore store;
    store.addTransactionObserver(&obs);
    store.addPayment("jewel10");
  }
  drainMain();
  EXPECT_TRUE(obs.batches.empty());
}

TEST(CatalogueStore, ReadsTheCatalogueAndAsksThePlayer) {
  testsupport::ScratchDir dir;
  testsupport::writeFile(dir / "products.json",
                         R"({"products": [{"identifier": "jp.mirel.jewel10", "price": 120, "locale": "ja_JP",
                              "currency": "JPY", "title": "10 jewels"},
                             {"identifier": "", "price": 1}, {"price": 3}]})");
  svc::CatalogueStore store;
  ASSERT_TRUE(store.loadCatalogue(dir / "products.json"));
  ASSERT_EQ(store.catalogue().size(), 1u) << "malformed entries are skipped";
  EXPECT_TRUE(store.canMakePayments());
  EXPECT_EQ(store.catalogue()[0].currencyCode, "JPY");
  EXPECT_EQ(store.catalogue()[0].priceLocale.identifier(), "ja_JP");

  RequestDelegate d;
  store.requestProducts({"jp.mirel.jewel10", "jp.mirel.none"}, &d);
  drainMain();
  ASSERT_TRUE(d.response);
  EXPECT_EQ(d.response->products.at(0).price, 120);
  EXPECT_EQ(d.response->invalidIdentifiers, std::vector<std::string>{"jp.mirel.none"});

  struct Case {
    const char* what;
    int hook;  // 0 none, 1 approves, 2 declines
    const char* productId;
    State state;
    std::optional<int> code;
  };
  const Case cases[] = {
      {"default hook declines", 0, "jp.mirel.jewel10", State::Failed, 2},
      {"player approves", 1, "jp.mirel.jewel10", State::Purchased, std::nullopt},
      {"player declines", 2, "jp.mirel.jewel10", State::Failed, 2},
      {"unknown product", 1, "jp.mirel.none", State::Failed, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> asked;
    if (c.hook == 0) store.setConfirmHook(nullptr);
    else
      store.setConfirmHook([&, approve = c.hook == 1](const svc::Product& p, std::function<void(bool)> answer) {
        asked.push_back(p.identifier);
        answer(approve);
      });
    Observer obs;
    store.addTransactionObserver(&obs);
    store.addPayment(c.productId);
    drainMain();
    ASSERT_EQ(obs.batches.size(), 2u);
    EXPECT_EQ(obs.batches[1][0].state, c.state);
    EXPECT_EQ(obs.batches[1][0].errorCode, c.code);
    store.finishTransaction(obs.batches[1][0].transactionIdentifier);
    store.removeTransactionObserver(&obs);
    drainMain();
  }
}

TEST(CatalogueStore, WithoutACatalogueItRefusesPayments) {
  testsupport::ScratchDir dir;
  svc::CatalogueStore store;
  EXPECT_FALSE(store.loadCatalogue(dir / "missing.json"));
  EXPECT_FALSE(store.canMakePayments());
  testsupport::writeFile(dir / "bad.json", "{\"products\": 5}");
  EXPECT_FALSE(store.loadCatalogue(dir / "bad.json"));
  EXPECT_FALSE(store.canMakePayments());
}

// A purchase the game never finished (the run ended first) is handed over again at the next run;
// one the player never answered counts as cancelled.
TEST(CatalogueStore, UnfinishedTransactionsSurviveARestart) {
  testsupport::ScratchDir dir;
  auto queue = dir / "StoreQueue.json";
  std::function<void(bool)> pendingAnswer;
  {
    svc::CatalogueStore store(queue);
    store.setCatalogue({product("a", 1), product("b", 2)});
    store.setConfirmHook([](const svc::Product&, std::function<void(bool)> answer) { answer(true); });
    Observer obs;
    store.addTransactionObserver(&obs);
    store.addPayment("a");
    drainMain();
    store.setConfirmHook([&](const svc::Product&, std::function<void(bool)> answer) { pendingAnswer = answer; });
    store.addPayment("b");
    drainMain();
    ASSERT_EQ(store.pendingTransactions().size(), 2u);
    store.removeTransactionObserver(&obs);
  }
  svc::CatalogueStore again(queue);
  Observer obs;
  again.addTransactionObserver(&obs);
  drainMain();
  ASSERT_EQ(obs.batches.size(), 1u);
  ASSERT_EQ(obs.batches[0].size(), 2u);
  EXPECT_EQ(obs.batches[0][0].productIdentifier, "a");
  EXPECT_EQ(obs.batches[0][0].state, State::Purchased);
  EXPECT_EQ(obs.batches[0][1].state, State::Failed);
  EXPECT_EQ(obs.batches[0][1].errorCode, 2);
  again.finishTransaction(obs.batches[0][0].transactionIdentifier);
  again.finishTransaction(obs.batches[0][1].transactionIdentifier);
  svc::CatalogueStore third(queue);
  EXPECT_TRUE(third.pendingTransactions().empty());
  // Transaction identifiers keep counting across runs.
  third.setCatalogue({product("a", 1)});
  third.setConfirmHook([](const svc::Product&, std::function<void(bool)> answer) { answer(true); });
  Observer o3;
  third.addTransactionObserver(&o3);
  third.addPayment("a");
  drainMain();
  ASSERT_FALSE(o3.batches.empty());
  EXPECT_NE(o3.batches[0][0].transactionIdentifier, obs.batches[0][0].transactionIdentifier);
  EXPECT_NE(o3.batches[0][0].transactionIdentifier, obs.batches[0][1].transactionIdentifier);
}

TEST(Store, ABatchOfSeveralTransactions) {
  svc::FakeStore store;
  Observer obs;
  store.addTransactionObserver(&obs);
  PaymentTransaction a, b, c;
  a.productIdentifier = "a";
  a.state = State::Purchased;
  b.productIdentifier = "b";
  b.state = State::Failed;
  b.errorCode = 2;
  c.productIdentifier = "c";
  c.state = State::Restored;
  store.deliverTransactions({a, b, c});
  drainMain();
  ASSERT_EQ(obs.batches.size(), 1u);
  ASSERT_EQ(obs.batches[0].size(), 3u);
  EXPECT_EQ(store.pendingTransactions().size(), 3u);
  for (const auto& t : obs.batches[0]) EXPECT_FALSE(t.transactionIdentifier.empty());
  EXPECT_NE(obs.batches[0][0].transactionIdentifier, obs.batches[0][1].transactionIdentifier);
}

// A damaged queue file whose "state" is not a text: the transaction is kept (as one still running,
// which a restart answers as not completed) instead of the program stopping on it.
TEST(CatalogueStore, AQueueEntryWithANumberForItsStateIsRead) {
  testsupport::ScratchDir dir;
  auto queue = dir / "StoreQueue.json";
  testsupport::writeFile(queue, R"({"next": 3, "transactions": [{"id": "1", "product": "jewel.100", "state": 700000000.0}]})");
  svc::CatalogueStore store(queue);
  ASSERT_EQ(store.pendingTransactions().size(), 1u);
  EXPECT_EQ(store.pendingTransactions()[0].productIdentifier, "jewel.100");
}
