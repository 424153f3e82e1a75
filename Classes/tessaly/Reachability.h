#pragma once
// Network availability. A watcher reports the platform's reachability flags (the bit layout of
// the reachability flags of the original platform, which the game's rules are written against)
// and calls back when they change; NetworkClass maps them to a NetworkStatus.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tessaly {

enum class NetworkStatus : int { None = 0, WiFi = 1, Mobile = 2 };

// Flag bits.
inline constexpr uint32_t kFlagReachable = 0x2;
inline constexpr uint32_t kFlagConnectionRequired = 0x4;
inline constexpr uint32_t kFlagConnectionOnTraffic = 0x8;
inline constexpr uint32_t kFlagInterventionRequired = 0x10;
inline constexpr uint32_t kFlagConnectionOnDemand = 0x20;
inline constexpr uint32_t kFlagIsDirect = 0x20000;
inline constexpr uint32_t kFlagIsWWAN = 0x40000;

NetworkStatus networkStatusForFlags(uint32_t flags);
NetworkStatus localWiFiStatusForFlags(uint32_t flags);

// One watched address or host.
class ReachabilityWatcher {
 public:
  virtual ~ReachabilityWatcher() = default;
  // The current flags, or nothing when they can't be read.
  virtual std::optional<uint32_t> flags() = 0;
  // Starts calling onChange (on the thread that polls) whenever the flags change.
  virtual bool schedule(std::function<void()> onChange) = 0;
  virtual void unschedule() = 0;
};

// The watcher of this machine: reachable when an interface other than loopback is up and
// running with an address of the watched family (a host name is reachable when it resolves
// through such an interface). Changes are noticed whenever the flags are read or poll() runs.
class SystemReachability : public ReachabilityWatcher {
 public:
  enum class Target { Internet, LocalWiFi, Host };
  explicit SystemReachability(Target target, std::string host = {});
  std::optional<uint32_t> flags() override;
  bool schedule(std::function<void()> onChange) override;
  void unschedule() override;
  void poll();

 private:
  uint32_t readFlags() const;
  Target target_;
  std::string host_;
  std::mutex mutex_;
  std::function<void()> onChange_;
  std::optional<uint32_t> last_;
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
