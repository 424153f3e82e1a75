#pragma once
// InAppPurchase: the game's client of the platform store, reduced to what the farm scene needs:
// it observes the store's payment queue while a farm scene shows (start at construction and on
// return to the foreground, stop on background, termination and tear-down), asks for the prices
// of the jewel packs (they land in UserData.priceList), answers whether payments are possible and
// carries the flag that a running purchase was started from a shop button. Its delegate hears of
// purchase results. Offline (no catalogue, no answer) every call is harmless.
//
// Main thread only; store answers arrive on the main run loop.

#include <set>
#include <string>
#include <vector>

#include "Data/DataTableSource.h"
#include "services/Store.h"

// Told of purchase results, on the main thread.
class InAppPurchaseDelegate {
 public:
  // Error codes: 1 payments not allowed, 2 network not reachable, others other failures.
  enum ErrorCode { kPaymentsNotAllowed = 1, kNetworkNotReachable = 2 };
  virtual ~InAppPurchaseDelegate() = default;
  virtual void inAppPurchaseFailedWithError(int errorCode) {}
  // The id of the bought "HeartsMirel" row. True when the purchase was credited; only then is it
  // finished in the store (one not credited comes back with the next observer).
  virtual bool inAppPurchasePaymentSucceedWithItemIndex(int rowId) { return false; }
};

class InAppPurchase : public svc::TransactionObserver, public svc::ProductsRequestDelegate {
 public:
  // The program's client (made on first use over svc::Store::shared()).
  static InAppPurchase& shared();

  InAppPurchase();
  ~InAppPurchase() override;
  InAppPurchase(const InAppPurchase&) = delete;
  InAppPurchase& operator=(const InAppPurchase&) = delete;

  // The tables it reads the jewel packs from (the data-table store); clears the button flag.
  void init(DataTableSource* plist);

  // Observing the payment queue; start also asks the store to restore unfinished transactions.
  // Starting twice observes once.
  void startTransactionObserver();
  void stopTransactionObserver();
  bool isObserving() const { return observing_; }

  void setIAPdelegate(InAppPurchaseDelegate* delegate) { delegate_ = delegate; }
  InAppPurchaseDelegate* IAPdelegate() const { return delegate_; }

  // Asks the store for the prices of the jewel packs ("product_id" of the "HeartsMirel" rows).
  void checkPrices();
  bool canMakePayments() const;

  bool buttonPushed() const { return buttonPushed_; }
  void setButtonPushed(bool on) { buttonPushed_ = on; }

  // --- svc::TransactionObserver ---
  void updatedTransactions(const std::vector<svc::PaymentTransaction>& transactions) override;
  void restoreFinished() override {}
  void restoreFailed(const std::string&) override {}
  // --- svc::ProductsRequestDelegate ---
  void didReceiveResponse(const svc::ProductsResponse* response) override;
  void didFail(const std::string& localizedDescription) override;

 private:
  int rowIdOfProduct(const std::string& productId) const;
  DataTableSource* plist_ = nullptr;
  InAppPurchaseDelegate* delegate_ = nullptr;
  bool observing_ = false;
  bool buttonPushed_ = false;
  bool asking_ = false;
};
