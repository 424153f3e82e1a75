#pragma once
// Network reachability: the flags of a connectivity probe (or injected by a test), and the notice
// "kNetworkReachabilityChangedNotification" posted on the main thread whenever they change.
// The first reading only says what the flags are: there is nothing yet for it to change from.
// Once the notifier is stopped, nothing it read or queued is reported.
//
// The flags use the platform's bit values; what a caller makes of them (no network, Wi-Fi,
// mobile data) is the caller's business. The probe of the configured host resolves it and opens
// a TCP connection with a short time-out: an answer (even a refusal) means reachable. Without a
// host the probe asks whether any interface other than loopback is up with an address.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace svc {

class Reachability {
 public:
  static constexpr const char* kChangedNotification = "kNetworkReachabilityChangedNotification";

  enum Flag : uint32_t {
    kTransientConnection = 1u << 0,
    kReachable = 1u << 1,
    kConnectionRequired = 1u << 2,
    kConnectionOnTraffic = 1u << 3,
    kInterventionRequired = 1u << 4,
    kConnectionOnDemand = 1u << 5,
    kIsLocalAddress = 1u << 16,
    kIsDirect = 1u << 17,
    kIsWWAN = 1u << 18,
  };

  // The current flags, or nothing when they cannot be read.
  using Probe = std::function<std::optional<uint32_t>()>;

  // The watcher of the game: the setting "reachability_host" ("host" or "host:port"), else the
  // game server's host, else the interface probe.
  static std::unique_ptr<Reachability> forInternetConnection();
  static std::unique_ptr<Reachability> withHostName(std::string host, uint16_t port = 443);

  static Probe hostProbe(std::string host, uint16_t port, double timeoutSeconds = 2.0);
  static Probe interfaceProbe();
  // The local link alone: reachable and direct while an interface other than loopback is up with
  // a link-local IPv4 address (169.254/16), else 0.
  static Probe linkLocalProbe();

  explicit Reachability(Probe probe);
  ~Reachability();
  Reachability(const Reachability&) = delete;
  Reachability& operator=(const Reachability&) = delete;

  // Probes every `intervalSeconds` on a worker thread; changes are posted on the main run loop.
  // False when the watcher is already started or the worker cannot start.
  bool startNotifier(double intervalSeconds = 10.0);
  // Stops the worker; a change it read or posted and not yet delivered is dropped, and so is any
  // notice still waiting on the main run loop.
  void stopNotifier();
  bool isNotifying() const;

  // The last known flags; the first call with none known probes on the calling thread.
  std::optional<uint32_t> flags();
  // Probes now on the calling thread and returns the reading; a change is posted at once when
  // this is the main thread, else on the main run loop.
  std::optional<uint32_t> refresh();
  // Tests: the flags become these, with the notice when they differ from the ones known (or
  // none were known yet).
  void injectFlags(std::optional<uint32_t> flags);

  // The object the notice carries (the game's network client); this watcher by default.
  void setNotificationObject(const void* object);

 private:
  struct State;
  // How the flags came: a probe's reading, the worker's reading of one run of the notifier
  // (dropped once that run is stopped), or an injection.
  enum class Source { Reading, Worker, Injection };
  void update(std::optional<uint32_t> flags, bool onMainThread, Source source, uint64_t run = 0);
  std::shared_ptr<State> state_;
  std::thread worker_;
};

}  // namespace svc
