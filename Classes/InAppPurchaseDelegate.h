#pragma once
// InAppPurchaseDelegate: the one listener of the store purchase client. The farm scene is it while
// a farm scene lives; it credits what was bought and tells the player of failures. The client and
// its listener meet only through this interface (and InAppPurchaseClient), so the farm never needs
// the client's own header.

// What went wrong, as reported to the delegate.
enum class InAppPurchaseErrorCode : int {
  PaymentsNotAllowed = 1,  // the store refuses payments on this device
  NotReachable = 2,        // no network
  RequestFailed = 3,       // the store reported the product request as failed
  EmptyResponse = 4,       // the product request was answered without a response
  InvalidProductId = 5,    // the reply named an invalid product identifier
  NoProduct = 6,           // a purchase's product request held no product
  RestoreFailed = 7,       // restoring completed transactions failed
  TransactionFailed = 9,   // a payment failed, a cancel by the player included
};

class InAppPurchaseDelegate {
 public:
  virtual ~InAppPurchaseDelegate() = default;
  // An InAppPurchaseErrorCode.
  virtual void inAppPurchaseFailedWithError(int errorCode) = 0;
  // The "id" of the "HeartsMirel" row bought. The delegate credits it and saves; the client
  // finishes the transaction in the store after this returns.
  virtual void inAppPurchasePaymentSucceedWithItemIndex(int rowId) = 0;
};
