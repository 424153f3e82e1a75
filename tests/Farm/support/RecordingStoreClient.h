/*
 * Each override only reads or writes a public field, so a test sets paymentsAllowed or pushed
 * beforehand and reads observing, priceChecks and requests afterwards. Nothing here calls the
 * delegate back, so a test that wants a reply has to call it itself.
 */
#pragma once
// A store purchase client for farm tests: it records what the farm asks of it and answers as told.
#include <string>
#include <utility>
#include <vector>

#include "InAppPurchaseClient.h"
#include "InAppPurchaseDelegate.h"

class RecordingStoreClient : public InAppPurchaseClient {
 public:
  bool canMakePayments() const override { return paymentsAllowed; }
  void startTransactionObserver() override { observing = true; }
  void stopTransactionObserver() override { observing = false; }
  void checkPrices() override { ++priceChecks; }
  void inAppPurchaseRequest(int rowId, const std::string& productID) override { requests.emplace_back(rowId, productID); }
  void setIAPdelegate(InAppPurchaseDelegate* d) override { delegate = d; }
  InAppPurchaseDelegate* IAPdelegate() const override { return delegate; }
  bool buttonPushed() const override { return pushed; }
  void setButtonPushed(bool on) override { pushed = on; }

  bool paymentsAllowed = true;
  bool observing = false;
  bool pushed = false;
  int priceChecks = 0;
  // Borrowed: this class does not delete it, and it stays null until setIAPdelegate is called.
  InAppPurchaseDelegate* delegate = nullptr;
  std::vector<std::pair<int, std::string>> requests;
};
