#pragma once
// The offer-wall service: connect with an application identifier and a secret key, ask for the
// points balance, spend points. Every answer is a notification posted on the main run loop with
// the balance (when there is one) under "points" in its user info.
//
// Offline (LocalOfferWall) the connection succeeds at once, nothing can earn points and the
// balance stays at what it holds (0); spending more than the balance is a spend error.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Lifetime.h"
#include "foundation/Value.h"

namespace svc {

class OfferWall {
 public:
  static constexpr const char* kConnectSucceededNotification = "OfferWallConnectSucceeded";
  static constexpr const char* kConnectFailedNotification = "OfferWallConnectFailed";
  static constexpr const char* kPointsUpdatedNotification = "OfferWallPointsUpdated";  // "points": balance
  static constexpr const char* kPointsErrorNotification = "OfferWallPointsError";
  static constexpr const char* kSpendSucceededNotification = "OfferWallSpendSucceeded";  // "points": balance left
  static constexpr const char* kSpendErrorNotification = "OfferWallSpendError";
  static constexpr const char* kAwardErrorNotification = "OfferWallAwardError";

  virtual ~OfferWall() = default;
  static OfferWall& shared();
  static void setShared(std::shared_ptr<OfferWall> wall);

  // options: a dictionary ("transition_effect", "logging" ...); kept, not interpreted offline.
  virtual void connect(const std::string& appId, const std::string& secretKey, const fnd::Value& options) = 0;
  virtual void requestPoints() = 0;
  virtual void spendPoints(int points) = 0;
  virtual void awardPoints(int points) = 0;
  // An offline wall has no display ad to show.
  virtual bool hasDisplayAd() const { return false; }
};

// Play and tests: a local balance. Tests set the balance and script failures.
class LocalOfferWall : public OfferWall {
 public:
  void connect(const std::string& appId, const std::string& secretKey, const fnd::Value& options) override;
  void requestPoints() override;
  void spendPoints(int points) override;
  void awardPoints(int points) override;

  int balance() const { return balance_; }
  void setBalance(int points) { balance_ = points < 0 ? 0 : points; }
  bool isConnected() const { return connected_; }
  // The next request of each kind fails.
  void failNextConnect() { failConnect_ = true; }
  void failNextPointsRequest() { failPoints_ = true; }
  void failNextSpend() { failSpend_ = true; }
  void failNextAward() { failAward_ = true; }

  std::vector<std::string> calls;  // "connect", "points", "spend:5", "award:3"

 private:
  void post(const char* name, std::optional<int> points);
  bool connected_ = false;
  int balance_ = 0;
  bool failConnect_ = false, failPoints_ = false, failSpend_ = false, failAward_ = false;
  fnd::Lifetime lifetime_;  // guards the answers queued for the main thread
};

}  // namespace svc
