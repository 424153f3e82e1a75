#pragma once
// InAppPurchaseClient: the store purchase client as the rest of the game sees it: the farm scene
// (its delegate) and the shops that start purchases. The application makes the one client at
// launch and keeps it in the game context (GameContext::inappp); before that (and in tests that want
// none) there is none and every caller behaves as if the store refused payments.
//
// Main thread only.

#include <string>

class InAppPurchaseDelegate;

class InAppPurchaseClient {
 public:
  virtual ~InAppPurchaseClient() = default;

  virtual bool canMakePayments() const = 0;
  // Observing the store's payment queue (the farm pairs these with its life and the application's
  // foreground); starting asks for a restore while payments are unsettled.
  virtual void startTransactionObserver() = 0;
  virtual void stopTransactionObserver() = 0;
  // Asks the store for the prices of the jewel packs (into UserData::priceList).
  virtual void checkPrices() = 0;
  // Starts one purchase of the jewel-shop row `rowId` through the store product `productID`.
  virtual void inAppPurchaseRequest(int rowId, const std::string& productID) = 0;

  virtual void setIAPdelegate(InAppPurchaseDelegate* delegate) = 0;
  virtual InAppPurchaseDelegate* IAPdelegate() const = 0;
  // YES while the purchase under way was started from a shop button.
  virtual bool buttonPushed() const = 0;
  virtual void setButtonPushed(bool pushed) = 0;
};
