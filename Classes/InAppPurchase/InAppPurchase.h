#pragma once
// InAppPurchase: the game's one client of the platform store. It fetches the localized prices of
// the jewel packs into UserData::priceList, carries out one real-money purchase at a time behind a
// full-window spinner overlay, observes the store's payment queue, and reports every outcome to its
// delegate (the farm scene): a failure code, or the "HeartsMirel" row id of a purchase, which the
// delegate credits. Every failure is also recorded as an error event of the usage log.
//
// Each product request remembers what it was for, so a reply to a price request never starts a
// payment. A purchase is credited once: the transactions credited are kept in the player record
// (UserData::creditedTransactions), so a transaction delivered again (after a restart before it was
// finished) or restored later is finished without a second credit. A purchase the game cannot
// credit (no delegate, or a product no row names) stays in the store's queue.
//
// Main thread only; the store answers on the main run loop.

#include <memory>
#include <string>
#include <vector>

#include "InAppPurchaseClient.h"
#include "InAppPurchaseDelegate.h"
#include "foundation/Ref.h"
#include "services/Store.h"

namespace ui {
class View;
}

class InAppPurchase : public InAppPurchaseClient, public svc::TransactionObserver {
 public:
  InAppPurchase();
  ~InAppPurchase() override;
  InAppPurchase(const InAppPurchase&) = delete;
  InAppPurchase& operator=(const InAppPurchase&) = delete;

  // Fields as at creation: no delegate, no button push, no row asked for.
  void init();

  // --- InAppPurchaseClient ---
  bool canMakePayments() const override;
  void startTransactionObserver() override;
  void stopTransactionObserver() override;
  void checkPrices() override;
  void inAppPurchaseRequest(int rowId, const std::string& productID) override;
  void setIAPdelegate(InAppPurchaseDelegate* delegate) override { delegate_ = delegate; }
  InAppPurchaseDelegate* IAPdelegate() const override { return delegate_; }
  bool buttonPushed() const override { return buttonPushed_; }
  void setButtonPushed(bool pushed) override { buttonPushed_ = pushed; }

  bool isObserving() const { return observing_; }
  // The row id of the last purchase asked for (0 before any).
  int itemIndex() const { return itemIndex_; }

  // The purchase overlay: black at alpha 0.5 over the engine's view with a spinner per show.
  void showBackgroundView();
  void hideBackgroundView();
  ui::View* backgroundView() const { return backgroundView_.get(); }
  bool isBackgroundViewShown() const;

  // --- svc::TransactionObserver ---
  void updatedTransactions(const std::vector<svc::PaymentTransaction>& transactions) override;
  void restoreFinished() override;
  void restoreFailed(const std::string& localizedDescription) override;

 private:
  // The listener of one kind of product request.
  class Request : public svc::ProductsRequestDelegate {
   public:
    Request(InAppPurchase& owner, bool priceList) : owner_(owner), priceList_(priceList) {}
    void didReceiveResponse(const svc::ProductsResponse* response) override;
    void didFail(const std::string& localizedDescription) override;

   private:
    InAppPurchase& owner_;
    bool priceList_;
  };

  void priceReply(const svc::ProductsResponse* response);
  void purchaseReply(const svc::ProductsResponse* response);
  void requestFailed(bool priceList, const std::string& localizedDescription);
  // Payments refused or no network: the code reported (true), else false.
  bool refusedBeforeRequest();
  // The purchase is over: overlay hidden, the shops usable again.
  void endPurchase();
  void report(InAppPurchaseErrorCode code);
  void errorEvent(const std::string& name, const std::string& detail);
  // The "id" of the last jewel-shop row naming the product ("product_id", "spare4" or "spare5",
  // letter case ignored); 0 when none does.
  int rowIdOfProduct(const std::string& productIdentifier) const;
  // Credits a purchased or restored transaction once and finishes it; one that cannot be credited
  // is left in the queue.
  void credit(const svc::PaymentTransaction& transaction);

  Request priceRequest_{*this, true};
  Request purchaseRequest_{*this, false};
  std::string purchaseProduct_;  // the product of the purchase request under way
  InAppPurchaseDelegate* delegate_ = nullptr;
  fnd::RefPtr<ui::View> backgroundView_;
  int itemIndex_ = 0;
  bool buttonPushed_ = false;
  bool observing_ = false;
};
