// NetworkClass's usage and purchase logs: the reports go to its UsageLog, which reads the
// device identifiers and the network state of this client.
#include "tessaly/NetworkClass.h"

std::unique_ptr<tessaly::UsageLog> NetworkClass::makeUsageLog() {
  auto log = std::make_unique<tessaly::UsageLog>(tessaly::UsageLog::Config::fromSettings());
  log->setDeviceSource([this] { return logDevice(); });
  log->setSessionSource([this] { return session_; });
  return log;
}

tessaly::LogDevice NetworkClass::logDevice() {
  tessaly::LogDevice d;
  d.mac = MAChash_;
  d.openUDID = crossAppDeviceId_;
  d.adID = AdvertisingIdentifier_;
  if (facts_) {
    d.model = facts_->machine;
    d.os = facts_->systemVersion;
    d.country = facts_->countryCode;
    d.language = facts_->language;
  }
  d.network = currentReachabilityStatus();
  return d;
}

void NetworkClass::logEvent(std::string_view event) { usageLog_->logEvent(event); }

void NetworkClass::logEventWithID(std::string_view event, int32_t plistId) {
  usageLog_->logEventWithID(event, plistId);
}

void NetworkClass::errorEvent(std::string_view event, std::string_view error) { usageLog_->errorEvent(event, error); }

void NetworkClass::purchaseEvent(std::string_view event, int32_t plistId, std::string_view cash, int64_t coin,
                                 int64_t jewel, int32_t tier) {
  usageLog_->purchaseEvent(event, plistId, cash, coin, jewel, tier);
}

void NetworkClass::tutorialEvent(std::string_view event) { usageLog_->tutorialEvent(event); }
