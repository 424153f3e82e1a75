#pragma once
// The platform store: product prices, the payment queue and its observers.
//
// Every answer (a products reply, a transaction batch, the end of a restore) arrives later on the
// main run loop, never inside the call that caused it, as a real store answers. Two stores:
//  - CatalogueStore, for play: prices come from a product catalogue shipped in the resources,
//    and each purchase is put to the player through a confirm hook; no money moves.
//  - FakeStore, for tests: answers are scripted and every call is recorded.
// Both keep the payment queue of QueueStore: a transaction stays in the queue, and is handed to
// every observer that is added, until the game finishes it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/Date.h"
#include "foundation/Locale.h"

namespace svc {

struct Product {
  std::string identifier;
  double price = 0;
  fnd::Locale priceLocale;
  std::string currencyCode;  // "JPY", "USD"; may be empty
  std::string localizedTitle;
  std::string localizedDescription;
};

struct ProductsResponse {
  std::vector<Product> products;
  std::vector<std::string> invalidIdentifiers;
};

// The store's error codes of a failed transaction.
enum class StoreError : int {
  Unknown = 0,
  ClientInvalid = 1,
  PaymentCancelled = 2,  // the player said no
  PaymentInvalid = 3,
  PaymentNotAllowed = 4,
};

struct PaymentTransaction {
  enum class State { Purchasing, Purchased, Failed, Restored };
  std::string transactionIdentifier;
  std::string productIdentifier;
  State state = State::Purchasing;
  std::optional<int> errorCode;  // Failed only
  std::string errorDescription;  // Failed only
  fnd::Date transactionDate;
  // Restored only: the transaction of the purchase it restores (empty when the store gave none).
  std::string originalTransactionIdentifier;
};

const char* toString(PaymentTransaction::State state);

class ProductsRequestDelegate {
 public:
  virtual ~ProductsRequestDelegate() = default;
  // nullptr: the request was answered without a response.
  virtual void didReceiveResponse(const ProductsResponse* response) = 0;
  virtual void didFail(const std::string& localizedDescription) = 0;
};

class TransactionObserver {
 public:
  virtual ~TransactionObserver() = default;
  virtual void updatedTransactions(const std::vector<PaymentTransaction>& transactions) = 0;
  virtual void removedTransactions(const std::vector<PaymentTransaction>& transactions) {}
  virtual void restoreFinished() = 0;
  virtual void restoreFailed(const std::string& localizedDescription) = 0;
};

class Store {
 public:
  virtual ~Store() = default;

  // The store of the program: a CatalogueStore keeping its queue in the documents folder
  // ("StoreQueue.json"), without products until the game loads its catalogue into it.
  static Store& shared();
  static void setShared(std::shared_ptr<Store> store);

  virtual bool canMakePayments() const = 0;
  // Asks for the products named in `ids`; the delegate hears of it on the main run loop.
  virtual void requestProducts(std::set<std::string> ids, ProductsRequestDelegate* delegate) = 0;
  // Forgets every unanswered request of this delegate (call it before the delegate goes).
  virtual void cancelProductRequests(ProductsRequestDelegate* delegate) = 0;

  virtual void addTransactionObserver(TransactionObserver* observer) = 0;
  virtual void removeTransactionObserver(TransactionObserver* observer) = 0;
  virtual void addPayment(const std::string& productIdentifier) = 0;
  virtual void finishTransaction(const std::string& transactionIdentifier) = 0;
  virtual void restoreCompletedTransactions() = 0;
  // The transactions in the queue (not yet finished), oldest first.
  virtual std::vector<PaymentTransaction> pendingTransactions() const = 0;
};

// The payment queue shared by the stores: observers, transaction identifiers, delivery on the
// main run loop and, when a file is given, the unfinished transactions kept across runs.
class QueueStore : public Store {
 public:
  explicit QueueStore(std::optional<std::filesystem::path> queueFile = std::nullopt);
  ~QueueStore() override;

  void requestProducts(std::set<std::string> ids, ProductsRequestDelegate* delegate) override;
  void cancelProductRequests(ProductsRequestDelegate* delegate) override;
  void addTransactionObserver(TransactionObserver* observer) override;
  void removeTransactionObserver(TransactionObserver* observer) override;
  void addPayment(const std::string& productIdentifier) override;
  void finishTransaction(const std::string& transactionIdentifier) override;
  void restoreCompletedTransactions() override;
  std::vector<PaymentTransaction> pendingTransactions() const override;

 protected:
  struct ProductsAnswer {
    enum class Kind { Response, NoResponse, Failure } kind = Kind::Response;
    ProductsResponse response;
    std::string failure;
  };
  struct Settlement {
    PaymentTransaction::State state = PaymentTransaction::State::Purchased;
    std::optional<int> errorCode;
    std::string errorDescription;
  };
  struct RestoreAnswer {
    std::vector<std::string> productIdentifiers;  // one restored transaction each
    std::vector<std::string> originalTransactionIdentifiers;  // parallel to the products, may be shorter
    std::optional<std::string> failure;
  };

  virtual ProductsAnswer answerProducts(const std::set<std::string>& ids) = 0;
  // Decides a payment; `settle` may be called now or later, once, on the main thread.
  virtual void decidePayment(const PaymentTransaction& transaction, std::function<void(Settlement)> settle) = 0;
  virtual RestoreAnswer answerRestore() = 0;

  // Puts these transactions in the queue (an empty identifier gets a new one; a known identifier
  // replaces its transaction) and delivers them to the observers as one batch.
  void enqueueBatch(std::vector<PaymentTransaction> transactions);

 private:
  struct Shared;
  void settle(const std::string& transactionId, Settlement outcome);
  void deliverBatch(std::vector<PaymentTransaction> batch, TransactionObserver* only = nullptr);
  void save() const;
  void load();
  std::string nextTransactionId();

  std::shared_ptr<Shared> shared_;  // outlives the store while answers are queued
  std::optional<std::filesystem::path> queueFile_;
  std::vector<PaymentTransaction> queue_;
  uint64_t nextTransaction_ = 1;
};

// Play: the offline store over the product catalogue of the resources, a JSON file
//   {"products": [{"identifier": "...", "price": 1.99, "locale": "en_US", "currency": "USD",
//                  "title": "...", "description": "..."}, ...]}
// (a bare array of products is read too). Identifiers not in the catalogue are answered as
// invalid. A purchase is approved only when the confirm hook says yes; the default hook declines
// (nothing can ask the player yet, and a headless run has no player), which the game sees as a
// purchase cancelled by the player.
class CatalogueStore : public QueueStore {
 public:
  using ConfirmHook = std::function<void(const Product&, std::function<void(bool approved)> answer)>;

  // Unfinished transactions are kept in `queueFile` (none kept without one).
  explicit CatalogueStore(std::optional<std::filesystem::path> queueFile = std::nullopt);

  // Reads the catalogue; false (logged) when the file is missing or malformed, which leaves the
  // store with no products and refusing payments.
  bool loadCatalogue(const std::filesystem::path& file);
  void setCatalogue(std::vector<Product> products);
  const std::vector<Product>& catalogue() const { return catalogue_; }

  void setConfirmHook(ConfirmHook hook);

  bool canMakePayments() const override { return !catalogue_.empty(); }

 protected:
  ProductsAnswer answerProducts(const std::set<std::string>& ids) override;
  void decidePayment(const PaymentTransaction& transaction, std::function<void(Settlement)> settle) override;
  RestoreAnswer answerRestore() override { return {}; }  // consumables: nothing to restore

 private:
  const Product* find(const std::string& id) const;
  std::vector<Product> catalogue_;
  ConfirmHook confirm_;
};

// Tests: scripted answers, recorded calls. Unscripted requests are answered from the catalogue
// and unscripted payments are purchased.
class FakeStore : public QueueStore {
 public:
  FakeStore() = default;

  void setCatalogue(std::vector<Product> products) { catalogue_ = std::move(products); }
  void setCanMakePayments(bool allowed) { canPay_ = allowed; }
  // The next products request fails with this description / is answered without a response.
  void scriptRequestFailure(std::string localizedDescription);
  void scriptNoResponse();
  // The outcome of the next payment (in order of addPayment). Failed takes a store error code.
  void scriptNextPayment(PaymentTransaction::State state, std::optional<int> errorCode = std::nullopt,
                         std::string errorDescription = {});
  // The next restore brings back transactions of these products (each restoring the transaction
  // of the same place in `originals`, when given), or fails.
  void scriptRestore(std::vector<std::string> productIdentifiers, std::vector<std::string> originals = {});
  void scriptRestoreFailure(std::string localizedDescription);
  // Delivers a batch of several transactions at once, as the store may after a restart.
  void deliverTransactions(std::vector<PaymentTransaction> transactions) { enqueueBatch(std::move(transactions)); }

  bool canMakePayments() const override { return canPay_; }

  // What the game asked for.
  const std::vector<std::set<std::string>>& productRequests() const { return requests_; }
  const std::vector<std::string>& payments() const { return payments_; }
  const std::vector<std::string>& finished() const { return finished_; }
  int restoreRequests() const { return restores_; }

  void finishTransaction(const std::string& transactionIdentifier) override;
  void restoreCompletedTransactions() override;

 protected:
  ProductsAnswer answerProducts(const std::set<std::string>& ids) override;
  void decidePayment(const PaymentTransaction& transaction, std::function<void(Settlement)> settle) override;
  RestoreAnswer answerRestore() override;

 private:
  std::vector<Product> catalogue_;
  bool canPay_ = true;
  std::vector<ProductsAnswer> scriptedAnswers_;
  std::vector<Settlement> scriptedPayments_;
  std::vector<RestoreAnswer> scriptedRestores_;
  std::vector<std::set<std::string>> requests_;
  std::vector<std::string> payments_;
  std::vector<std::string> finished_;
  int restores_ = 0;
};

}  // namespace svc
