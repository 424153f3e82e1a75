#include "InAppPurchase/InAppPurchase.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "Data/UserData.h"
#include "GameContext.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Director.h"
#include "foundation/Log.h"
#include "foundation/NumberFormatter.h"
#include "tessaly/NetworkClass.h"
#include "ui/Controls.h"
#include "ui/View.h"

namespace {

constexpr const char* kLogTag = "store";
// The credited-transaction record keeps this many of the latest entries.
constexpr size_t kCreditedKept = 200;
constexpr eng::Color4B kOverlayColor{0, 0, 0, 128};

bool sameProduct(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

const fnd::Array* jewelRows() {
  User* user = VLUtil::sharedUser();
  return user ? user->JewelMarketArray().array() : nullptr;
}

void setPurchasing(bool idle) {
  if (User* user = VLUtil::sharedUser()) user->setPurchasingFlag(idle);
}

void save() {
  if (User* user = VLUtil::sharedUser()) user->saveSettings();
}

// The key a transaction is credited under: the purchase a restore brings back, else its own.
std::string creditKey(const svc::PaymentTransaction& t) {
  return t.originalTransactionIdentifier.empty() ? t.transactionIdentifier : t.originalTransactionIdentifier;
}

// The record keeps its entries in the order they were credited: the oldest go first.
void forgetOldestCredits(fnd::Dict& credited) {
  while (credited.size() > kCreditedKept) credited.erase(credited.begin()->first);
}

}  // namespace

InAppPurchase::InAppPurchase() = default;

InAppPurchase::~InAppPurchase() {
  svc::Store& store = svc::Store::shared();
  if (observing_) store.removeTransactionObserver(this);
  store.cancelProductRequests(&priceRequest_);
  store.cancelProductRequests(&purchaseRequest_);
  if (GameContext* context = GameContext::running(); context && context->inappp == this) context->inappp = nullptr;
}

void InAppPurchase::init() {
  delegate_ = nullptr;
  buttonPushed_ = false;
  itemIndex_ = 0;
}

bool InAppPurchase::canMakePayments() const { return svc::Store::shared().canMakePayments(); }

void InAppPurchase::startTransactionObserver() {
  svc::Store& store = svc::Store::shared();
  if (!observing_) {
    observing_ = true;
    store.addTransactionObserver(this);
  }
  UserData* data = VLUtil::sharedUserData();
  if (data && data->transactionCount() > 0) store.restoreCompletedTransactions();
}

void InAppPurchase::stopTransactionObserver() {
  if (observing_) {
    observing_ = false;
    svc::Store::shared().removeTransactionObserver(this);
  }
  hideBackgroundView();
}

// ---------------------------------------------------------------------------------------------
// Requests

void InAppPurchase::errorEvent(const std::string& name, const std::string& detail) {
  fnd::logWarning(kLogTag, name, ": ", detail);
  if (NetworkClass* network = VLUtil::sharedNetWork()) network->errorEvent(name, detail);
}

void InAppPurchase::report(InAppPurchaseErrorCode code) {
  if (delegate_) delegate_->inAppPurchaseFailedWithError(int(code));
}

void InAppPurchase::endPurchase() {
  hideBackgroundView();
  setPurchasing(true);
}

bool InAppPurchase::refusedBeforeRequest() {
  InAppPurchaseErrorCode code;
  if (!canMakePayments()) {
    errorEvent("cantMakePayments", "cantMakePayments");
    code = InAppPurchaseErrorCode::PaymentsNotAllowed;
  } else if (NetworkClass* network = VLUtil::sharedNetWork();
             network && network->currentReachabilityStatus() == tessaly::NetworkStatus::None) {
    errorEvent("NotReachablePayments", "NotReachablePayments");
    code = InAppPurchaseErrorCode::NotReachable;
  } else {
    return false;
  }
  endPurchase();
  report(code);
  return true;
}

void InAppPurchase::checkPrices() {
  if (refusedBeforeRequest()) return;
  std::set<std::string> ids;
  if (const fnd::Array* rows = jewelRows()) {
    for (const char* column : {"product_id", "spare4"})
      for (const fnd::Value& row : *rows) {
        std::string id = row.get(column).stringValue();
        if (!id.empty()) ids.insert(std::move(id));
      }
  }
  svc::Store& store = svc::Store::shared();
  store.cancelProductRequests(&priceRequest_);  // the newest request's answer is the one that counts
  store.requestProducts(std::move(ids), &priceRequest_);
}

void InAppPurchase::inAppPurchaseRequest(int rowId, const std::string& productID) {
  if (refusedBeforeRequest()) return;
  itemIndex_ = rowId;
  purchaseProduct_ = productID;
  showBackgroundView();
  svc::Store& store = svc::Store::shared();
  store.cancelProductRequests(&purchaseRequest_);
  store.requestProducts({productID}, &purchaseRequest_);
}

void InAppPurchase::Request::didReceiveResponse(const svc::ProductsResponse* response) {
  if (priceList_) owner_.priceReply(response);
  else owner_.purchaseReply(response);
}

void InAppPurchase::Request::didFail(const std::string& localizedDescription) {
  owner_.requestFailed(priceList_, localizedDescription);
}

// A price reply only ever fills the price list; it says nothing of a purchase under way, so its
// failures leave the overlay and the purchase state alone.
void InAppPurchase::priceReply(const svc::ProductsResponse* response) {
  if (!response) {
    report(InAppPurchaseErrorCode::EmptyResponse);
    return;
  }
  if (!response->invalidIdentifiers.empty()) {
    errorEvent("SKProductsRequestItemIDError", "ItemIDError");
    report(InAppPurchaseErrorCode::InvalidProductId);
    return;
  }
  if (response->products.empty()) {
    report(InAppPurchaseErrorCode::NoProduct);
    return;
  }
  UserData* data = VLUtil::sharedUserData();
  if (!data) return;
  for (const svc::Product& p : response->products)
    data->priceList().set(fnd::Value(p.identifier),
                          fnd::Value(fnd::NumberFormatter::currency(p.price, p.priceLocale, p.currencyCode)));
}

void InAppPurchase::purchaseReply(const svc::ProductsResponse* response) {
  if (!response) {
    endPurchase();
    report(InAppPurchaseErrorCode::EmptyResponse);
    return;
  }
  if (!response->invalidIdentifiers.empty()) {
    errorEvent("SKProductsRequestItemIDError", "ItemIDError");
    endPurchase();
    report(InAppPurchaseErrorCode::InvalidProductId);
    return;
  }
  // One payment, for the product asked for.
  auto it = std::find_if(response->products.begin(), response->products.end(),
                         [&](const svc::Product& p) { return p.identifier == purchaseProduct_; });
  if (it == response->products.end()) {
    endPurchase();
    report(InAppPurchaseErrorCode::NoProduct);
    return;
  }
  if (UserData* data = VLUtil::sharedUserData()) data->setTransactionCount(data->transactionCount() + 1);
  svc::Store::shared().addPayment(it->identifier);
}

void InAppPurchase::requestFailed(bool priceList, const std::string& localizedDescription) {
  errorEvent("SKRequestDidFailWithError", localizedDescription);
  if (!priceList) endPurchase();
  report(InAppPurchaseErrorCode::RequestFailed);
}

// ---------------------------------------------------------------------------------------------
// The payment queue

int InAppPurchase::rowIdOfProduct(const std::string& productIdentifier) const {
  int id = 0;
  if (const fnd::Array* rows = jewelRows()) {
    for (const fnd::Value& row : *rows) {
      for (const char* column : {"product_id", "spare4", "spare5"}) {
        const std::string named = row.get(column).stringValue();
        if (!named.empty() && sameProduct(named, productIdentifier)) {
          id = row.get("id").intValue();
          break;
        }
      }
    }
  }
  return id;
}

void InAppPurchase::credit(const svc::PaymentTransaction& t) {
  svc::Store& store = svc::Store::shared();
  UserData* data = VLUtil::sharedUserData();
  const std::string key = creditKey(t);
  if (data && data->creditedTransactions().contains(fnd::Value(key))) {
    fnd::logInfo(kLogTag, "transaction ", t.transactionIdentifier, " was credited before; finished without a credit");
    store.finishTransaction(t.transactionIdentifier);
    return;
  }
  int row = rowIdOfProduct(t.productIdentifier);
  if (row == 0) {
    // A product no row names is the pack last requested (its row id is kept for this). After a
    // restart nothing was requested yet: the purchase then stays in the queue for a later run.
    if (itemIndex_ == 0) {
      fnd::logError(kLogTag, "a purchase of \"", t.productIdentifier,
                    "\" names no jewel-shop row and none was requested; it stays in the store's queue");
      errorEvent("SKPaymentTransactionUnknownProduct", t.productIdentifier);
      return;
    }
    row = itemIndex_;
    fnd::logError(kLogTag, "a purchase of \"", t.productIdentifier, "\" names no jewel-shop row; credited to row ",
                  row, ", the one last requested");
  }
  if (!delegate_ || !data) {
    fnd::logInfo(kLogTag, "purchase ", t.transactionIdentifier, " waits in the queue for a farm to credit it");
    return;
  }
  data->creditedTransactions().set(fnd::Value(key), fnd::Value(fnd::Date::now()));
  forgetOldestCredits(data->creditedTransactions());
  delegate_->inAppPurchasePaymentSucceedWithItemIndex(row);
  store.finishTransaction(t.transactionIdentifier);
}

void InAppPurchase::updatedTransactions(const std::vector<svc::PaymentTransaction>& transactions) {
  using State = svc::PaymentTransaction::State;
  svc::Store& store = svc::Store::shared();
  bool settled = false;
  for (const svc::PaymentTransaction& t : transactions) {
    switch (t.state) {
      case State::Purchasing:
        continue;
      case State::Restored:
        errorEvent("SKPaymentTransactionStateRestored", t.transactionIdentifier);
        credit(t);
        break;
      case State::Failed: {
        store.finishTransaction(t.transactionIdentifier);
        const int code = t.errorCode.value_or(int(svc::StoreError::Unknown));
        switch (svc::StoreError(code)) {
          case svc::StoreError::Unknown:
            store.restoreCompletedTransactions();
            errorEvent("SKErrorUnknown", t.errorDescription);
            break;
          case svc::StoreError::ClientInvalid: errorEvent("SKErrorClientInvalid", t.errorDescription); break;
          case svc::StoreError::PaymentCancelled: VLUtil::logEvent("j_cancel"); break;
          case svc::StoreError::PaymentInvalid: errorEvent("SKErrorPaymentInvalid", t.errorDescription); break;
          case svc::StoreError::PaymentNotAllowed: errorEvent("SKErrorPaymentNotAllowed", t.errorDescription); break;
          default: errorEvent("j_IAP_error", t.errorDescription); break;
        }
        if (code != int(svc::StoreError::Unknown)) report(InAppPurchaseErrorCode::TransactionFailed);
        break;
      }
      case State::Purchased:
        credit(t);
        break;
    }
    settled = true;
  }
  if (!settled) return;
  // A batch that settled anything lowers the count by one, however many it settled; the count
  // never goes below zero.
  if (UserData* data = VLUtil::sharedUserData()) data->setTransactionCount(std::max(0, data->transactionCount() - 1));
  save();
  endPurchase();
}

void InAppPurchase::restoreFinished() {
  for (const svc::PaymentTransaction& t : svc::Store::shared().pendingTransactions())
    errorEvent("paymentQueueRestoreCompletedTransactionsFinished", t.transactionIdentifier);
}

void InAppPurchase::restoreFailed(const std::string& localizedDescription) {
  errorEvent("restoreCompletedTransactionsFailedWithError", localizedDescription);
  endPurchase();
  report(InAppPurchaseErrorCode::RestoreFailed);
}

// ---------------------------------------------------------------------------------------------
// The overlay

void InAppPurchase::showBackgroundView() {
  ui::EngineHostView& host = ui::EngineHostView::shared();
  if (!backgroundView_) {
    eng::Size size = host.bounds().size;
    if (size.width <= 0 || size.height <= 0) size = eng::Director::shared().winSize();
    backgroundView_ = ui::View::create({{0, 0}, size});
    backgroundView_->setBackgroundColor(kOverlayColor);
  }
  auto spinner = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::WhiteLarge);
  const eng::Size size = backgroundView_->frame().size;
  spinner->setFrame({{size.width / 2 - 18, size.height / 2 - 18}, {37, 37}});
  spinner->startAnimating();
  backgroundView_->addSubview(spinner.get());
  host.addSubview(backgroundView_.get());
  host.bringSubviewToFront(backgroundView_.get());
}

void InAppPurchase::hideBackgroundView() {
  if (!backgroundView_) return;
  const auto spinners = backgroundView_->subviews();
  for (const auto& v : spinners) v->removeFromSuperview();
  backgroundView_->removeFromSuperview();
}

bool InAppPurchase::isBackgroundViewShown() const { return backgroundView_ && backgroundView_->superview(); }
