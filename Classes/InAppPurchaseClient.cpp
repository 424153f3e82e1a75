#include "InAppPurchaseClient.h"

namespace {
InAppPurchaseClient* gClient = nullptr;
}

InAppPurchaseClient* InAppPurchaseClient::shared() { return gClient; }
void InAppPurchaseClient::setShared(InAppPurchaseClient* client) { gClient = client; }
