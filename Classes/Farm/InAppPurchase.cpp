/*
 * Registers with the platform store as transaction observer and product-request delegate, and
 * passes on to the game what the store reports. Prices start as product ids in the "HeartsMirel"
 * table, go out as a store request and come back into the player's price list. Purchases come from
 * the store's queue, are matched to a table row and handed to the delegate, whose answer decides
 * whether the transaction is finished. The flags observing_ and asking_ remember what is open with
 * the store, so it can be withdrawn later. The delegate has to be set before settled transactions
 * arrive, since without one they are passed over.
 */
#include "Farm/InAppPurchase.h"

#include "Data/UserData.h"
#include "Util/VLUtil.h"
#include "foundation/Log.h"
#include "foundation/NumberFormatter.h"

namespace {
constexpr const char* kLogTag = "store";
}

// Made once and kept to the end of the process: scenes may still call it while statics go.
InAppPurchase& InAppPurchase::shared() {
  static InAppPurchase* client = new InAppPurchase;
  return *client;
}

InAppPurchase::InAppPurchase() = default;

InAppPurchase::~InAppPurchase() {
  // The store was handed `this` for both roles, so whatever is still open is withdrawn before the
  // object goes.
  if (observing_) svc::Store::shared().removeTransactionObserver(this);
  if (asking_) svc::Store::shared().cancelProductRequests(this);
}

void InAppPurchase::init(DataTableSource* plist) {
  plist_ = plist;
  buttonPushed_ = false;
}

void InAppPurchase::startTransactionObserver() {
  if (observing_) return;
  observing_ = true;
  svc::Store& store = svc::Store::shared();
  // Registered before the restore is asked for, so that what the restore brings back finds this
  // observer.
  store.addTransactionObserver(this);
  store.restoreCompletedTransactions();
}

void InAppPurchase::stopTransactionObserver() {
  if (!observing_) return;
  observing_ = false;
  svc::Store::shared().removeTransactionObserver(this);
}

void InAppPurchase::checkPrices() {
  // Falls back to the shared tables while init has supplied none.
  DataTableSource* tables = plist_ ? plist_ : VLUtil::sharedPlist();
  if (!tables) {
    fnd::logWarning(kLogTag, "prices asked for before the data tables are loaded");
    return;
  }
  // A set, so rows sharing a product id ask for it once.
  std::set<std::string> ids;
  for (const fnd::Value& row : tables->getPlistArray("HeartsMirel")) {
    std::string id = row.get("product_id").stringValue();
    if (!id.empty()) ids.insert(std::move(id));
  }
  if (ids.empty()) return;
  // An open request is cancelled first, so asking_ never stands for more than one.
  if (asking_) svc::Store::shared().cancelProductRequests(this);
  asking_ = true;
  svc::Store::shared().requestProducts(std::move(ids), this);
}

bool InAppPurchase::canMakePayments() const { return svc::Store::shared().canMakePayments(); }

void InAppPurchase::didReceiveResponse(const svc::ProductsResponse* response) {
  // Cleared ahead of the null checks: an empty answer ends the request too.
  asking_ = false;
  UserData* data = VLUtil::sharedUserData();
  if (!response || !data) return;
  for (const svc::Product& p : response->products)
    data->priceList().set(fnd::Value(p.identifier),
                          fnd::Value(fnd::NumberFormatter::currency(p.price, p.priceLocale, p.currencyCode)));
}

void InAppPurchase::didFail(const std::string& localizedDescription) {
  asking_ = false;
  fnd::logWarning(kLogTag, "the store gave no prices: ", localizedDescription);
}

int InAppPurchase::rowIdOfProduct(const std::string& productId) const {
  DataTableSource* tables = plist_ ? plist_ : VLUtil::sharedPlist();
  if (!tables) return 0;
  for (const fnd::Value& row : tables->getPlistArray("HeartsMirel")) {
    // A row matches by its main product id or by either alternate in spare4 and spare5, and the
    // first match in table order wins.
    if (row.get("product_id").stringValue() == productId || row.get("spare4").stringValue() == productId ||
        row.get("spare5").stringValue() == productId)
      return row.get("id").intValue();
  }
  return 0;
}

// A settled purchase is finished only once a delegate credited it: otherwise it stays in the
// store's queue and comes back with the next observer, so no purchase is lost.
void InAppPurchase::updatedTransactions(const std::vector<svc::PaymentTransaction>& transactions) {
  for (const svc::PaymentTransaction& t : transactions) {
    using State = svc::PaymentTransaction::State;
    if (t.state == State::Purchasing) continue;
    // Without a delegate even a failed transaction stays unfinished, as nobody could be told of
    // it.
    if (!delegate_) continue;
    svc::Store& store = svc::Store::shared();
    if (t.state == State::Failed) {
      // A failure has nothing to credit, so it is finished whatever the delegate does; code 0
      // covers every failure other than payments not allowed.
      store.finishTransaction(t.transactionIdentifier);
      const bool notAllowed = t.errorCode && *t.errorCode == int(svc::StoreError::PaymentNotAllowed);
      delegate_->inAppPurchaseFailedWithError(notAllowed ? InAppPurchaseDelegate::kPaymentsNotAllowed : 0);
      continue;
    }
    const int row = rowIdOfProduct(t.productIdentifier);
    if (row == 0) {
      fnd::logError(kLogTag, "a purchase of an unknown product \"", t.productIdentifier, "\" is left in the queue");
      continue;
    }
    if (delegate_->inAppPurchasePaymentSucceedWithItemIndex(row)) store.finishTransaction(t.transactionIdentifier);
  }
}
