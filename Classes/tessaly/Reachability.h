#pragma once
// Network availability as the game-server client sees it. A watcher reports the platform's
// reachability flags (svc::Reachability's bits, which the game's rules are written against) and
// calls back when they change; NetworkClass maps them to a NetworkStatus.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "services/Reachability.h"

namespace tessaly {

enum class NetworkStatus : int { None = 0, WiFi = 1, Mobile = 2 };

// Flag bits.
inline constexpr uint32_t kFlagReachable = svc::Reachability::kReachable;
inline constexpr uint32_t kFlagConnectionRequired = svc::Reachability::kConnectionRequired;
inline constexpr uint32_t kFlagConnectionOnTraffic = svc::Reachability::kConnectionOnTraffic;
inline constexpr uint32_t kFlagInterventionRequired = svc::Reachability::kInterventionRequired;
inline constexpr uint32_t kFlagConnectionOnDemand = svc::Reachability::kConnectionOnDemand;
inline constexpr uint32_t kFlagIsDirect = svc::Reachability::kIsDirect;
inline constexpr uint32_t kFlagIsWWAN = svc::Reachability::kIsWWAN;

// The status of the internet route: none unless reachable; mobile over WWAN; Wi-Fi when no
// connection is required, or when one is made on traffic or demand without the user.
constexpr NetworkStatus networkStatusForFlags(uint32_t flags) {
  if (!(flags & kFlagReachable)) return NetworkStatus::None;
  if (flags & kFlagIsWWAN) return NetworkStatus::Mobile;
  if (!(flags & kFlagConnectionRequired)) return NetworkStatus::WiFi;
  if ((flags & (kFlagConnectionOnTraffic | kFlagConnectionOnDemand)) && !(flags & kFlagInterventionRequired))
    return NetworkStatus::WiFi;
  return NetworkStatus::None;
}
// The local link: Wi-Fi when reachable directly.
constexpr NetworkStatus localWiFiStatusForFlags(uint32_t flags) {
  return (flags & kFlagReachable) && (flags & kFlagIsDirect) ? NetworkStatus::WiFi : NetworkStatus::None;
}

// One watched address or host.
class ReachabilityWatcher {
 public:
  virtual ~ReachabilityWatcher() = default;
  // The current flags, or nothing when they can't be read.
  virtual std::optional<uint32_t> flags() = 0;
  // Starts calling onChange whenever the flags change (on the thread named by the watcher).
  virtual bool schedule(std::function<void()> onChange) = 0;
  virtual void unschedule() = 0;
};

// The watcher of this machine: the platform's watcher (svc::Reachability) over one of its probes
// (the interface, link-local or host probe). The flags are read afresh at each call; a change is
// reported through the platform's change notice, at once when read on the main thread, else on
// the main run loop. Scheduling reads the flags once before it observes, so what is there then
// is no change; nothing is reported once unscheduled.
class ProbeReachability : public ReachabilityWatcher {
 public:
  explicit ProbeReachability(svc::Reachability::Probe probe);
  ~ProbeReachability() override;
  std::optional<uint32_t> flags() override;
  bool schedule(std::function<void()> onChange) override;
  void unschedule() override;
  void poll();

 private:
  svc::Reachability reachability_;
  std::mutex mutex_;
  uint64_t observer_ = 0;  // the notice's observer while scheduled
};

// A watcher whose flags are set by hand: tests and the headless harness.
class ManualReachability : public ReachabilityWatcher {
 public:
  explicit ManualReachability(std::optional<uint32_t> flags = kFlagReachable) : flags_(flags) {}
  std::optional<uint32_t> flags() override;
  bool schedule(std::function<void()> onChange) override;
  void unschedule() override;
  // Sets the flags; a change calls the scheduled callback on the caller's thread.
  void setFlags(std::optional<uint32_t> flags);

 private:
  std::mutex mutex_;
  std::optional<uint32_t> flags_;
  std::function<void()> onChange_;
};

}  // namespace tessaly
