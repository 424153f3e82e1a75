// The advertising services of play: the interstitial and the offer wall, both offline.
#include <mutex>

#include "ServicesSupport.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "services/Interstitial.h"
#include "services/OfferWall.h"

namespace svc {
namespace {
std::mutex gMutex;
std::shared_ptr<Interstitial> gInterstitial;
std::shared_ptr<OfferWall> gOfferWall;
}  // namespace

Interstitial& Interstitial::shared() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gInterstitial) gInterstitial = std::make_shared<OfflineInterstitial>();
  return *gInterstitial;
}

void Interstitial::setShared(std::shared_ptr<Interstitial> service) {
  std::lock_guard<std::mutex> lock(gMutex);
  detail::replaceShared(gInterstitial, std::move(service));
}

void OfflineInterstitial::configure(const std::string& appId, const std::string& signature) {
  configured_ = !appId.empty() && !signature.empty();
  if (!configured_) fnd::logWarning("Interstitial", "configured without an application identifier or signature");
}

void OfflineInterstitial::start() { started_ = configured_; }

void OfflineInterstitial::show() {
  ++shows_;
  fnd::logDebug("Interstitial", started_ ? "no ad network offline; nothing to show" : "show before start; ignored");
}

OfferWall& OfferWall::shared() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gOfferWall) gOfferWall = std::make_shared<LocalOfferWall>();
  return *gOfferWall;
}

void OfferWall::setShared(std::shared_ptr<OfferWall> wall) {
  std::lock_guard<std::mutex> lock(gMutex);
  detail::replaceShared(gOfferWall, std::move(wall));
}

void LocalOfferWall::post(const char* name, std::optional<int> points) {
  std::string n = name;
  fnd::dispatch::async_main(lifetime_.guard([this, n, points] {
    fnd::Value info = points ? fnd::Value::dict({{"points", *points}}) : fnd::Value::dict({});
    detail::postNotification(n, this, info);
  }));
}

void LocalOfferWall::connect(const std::string& appId, const std::string& secretKey, const fnd::Value&) {
  calls.push_back("connect");
  if (failConnect_ || appId.empty() || secretKey.empty()) {
    failConnect_ = false;
    connected_ = false;
    post(kConnectFailedNotification, std::nullopt);
    return;
  }
  connected_ = true;
  post(kConnectSucceededNotification, std::nullopt);
}

void LocalOfferWall::requestPoints() {
  calls.push_back("points");
  if (failPoints_ || !connected_) {
    failPoints_ = false;
    post(kPointsErrorNotification, std::nullopt);
    return;
  }
  post(kPointsUpdatedNotification, balance_);
}

void LocalOfferWall::spendPoints(int points) {
  calls.push_back("spend:" + std::to_string(points));
  if (failSpend_ || !connected_ || points < 0 || points > balance_) {
    failSpend_ = false;
    post(kSpendErrorNotification, std::nullopt);
    return;
  }
  balance_ -= points;
  post(kSpendSucceededNotification, balance_);
}

void LocalOfferWall::awardPoints(int points) {
  calls.push_back("award:" + std::to_string(points));
  if (failAward_ || !connected_ || points < 0) {
    failAward_ = false;
    post(kAwardErrorNotification, std::nullopt);
    return;
  }
  balance_ += points;
  post(kPointsUpdatedNotification, balance_);
}

}  // namespace svc
