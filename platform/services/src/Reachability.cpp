#include "services/Reachability.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "ServicesSupport.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "foundation/Settings.h"

namespace svc {
namespace {

constexpr const char* kTag = "Reachability";

// One TCP attempt with a time-out; true when the host answered (accepted or refused).
bool tryConnect(const struct addrinfo* ai, int timeoutMs) {
  int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
  if (fd < 0) return false;
  bool answered = false;
  int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
  if (rc == 0) {
    answered = true;
  } else if (errno == ECONNREFUSED) {
    answered = true;
  } else if (errno == EINPROGRESS) {
    struct pollfd p {fd, POLLOUT, 0};
    if (::poll(&p, 1, timeoutMs) == 1) {
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      answered = err == 0 || err == ECONNREFUSED;
    }
  }
  ::close(fd);
  return answered;
}

// "https://host:port/..." → host and port.
bool parseOrigin(const std::string& origin, std::string& host, uint16_t& port) {
  size_t scheme = origin.find("://");
  if (scheme == std::string::npos) return false;
  port = origin.compare(0, scheme, "http") == 0 ? 80 : 443;
  std::string rest = origin.substr(scheme + 3);
  rest = rest.substr(0, rest.find('/'));
  size_t colon = rest.rfind(':');
  if (colon != std::string::npos && rest.find(']') == std::string::npos) {
    int p = std::atoi(rest.c_str() + colon + 1);
    if (p > 0 && p < 65536) port = static_cast<uint16_t>(p);
    rest = rest.substr(0, colon);
  }
  host = rest;
  return !host.empty();
}

}  // namespace

struct Reachability::State {
  mutable std::mutex mutex;
  std::condition_variable wake;
  Probe probe;
  std::optional<uint32_t> flags;
  bool known = false;
  bool notifying = false;
  bool stop = false;
  // Counts the notifier's stops: a reading or a notice of an earlier run is dropped.
  uint64_t run = 0;
  const void* object = nullptr;
};

Reachability::Probe Reachability::hostProbe(std::string host, uint16_t port, double timeoutSeconds) {
  int timeoutMs = static_cast<int>(timeoutSeconds * 1000);
  return [host, port, timeoutMs]() -> std::optional<uint32_t> {
    struct addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* res = nullptr;
    std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &res) != 0 || !res) return 0u;
    bool ok = false;
    int tried = 0;
    for (auto* ai = res; ai && !ok && tried < 4; ai = ai->ai_next, ++tried) ok = tryConnect(ai, timeoutMs);
    ::freeaddrinfo(res);
    return ok ? static_cast<uint32_t>(kReachable) : 0u;
  };
}

Reachability::Probe Reachability::interfaceProbe() {
  return []() -> std::optional<uint32_t> {
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::nullopt;
    bool up = false;
    for (auto* a = list; a && !up; a = a->ifa_next) {
      if (!a->ifa_addr) continue;
      int family = a->ifa_addr->sa_family;
      if (family != AF_INET && family != AF_INET6) continue;
      unsigned f = a->ifa_flags;
      up = (f & IFF_UP) && (f & IFF_RUNNING) && !(f & IFF_LOOPBACK);
    }
    ::freeifaddrs(list);
    return up ? static_cast<uint32_t>(kReachable) : 0u;
  };
}

Reachability::Probe Reachability::linkLocalProbe() {
  return []() -> std::optional<uint32_t> {
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::nullopt;
    bool linkLocal = false;
    for (auto* a = list; a && !linkLocal; a = a->ifa_next) {
      if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
      unsigned f = a->ifa_flags;
      if (!(f & IFF_UP) || !(f & IFF_RUNNING) || (f & IFF_LOOPBACK)) continue;
      uint32_t address = ntohl(reinterpret_cast<const struct sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
      linkLocal = (address & 0xFFFF0000u) == 0xA9FE0000u;
    }
    ::freeifaddrs(list);
    return linkLocal ? static_cast<uint32_t>(kReachable | kIsDirect) : 0u;
  };
}

std::unique_ptr<Reachability> Reachability::forInternetConnection() {
  auto& settings = fnd::Settings::shared();
  std::string configured = settings.string("reachability_host");
  if (!configured.empty()) {
    std::string host = configured;
    uint16_t port = 443;
    size_t colon = configured.rfind(':');
    if (colon != std::string::npos) {
      int p = std::atoi(configured.c_str() + colon + 1);
      if (p > 0 && p < 65536) port = static_cast<uint16_t>(p);
      host = configured.substr(0, colon);
    }
    return withHostName(host, port);
  }
  std::string host;
  uint16_t port = 443;
  if (parseOrigin(settings.host("game_server"), host, port)) return withHostName(host, port);
  return std::make_unique<Reachability>(interfaceProbe());
}

std::unique_ptr<Reachability> Reachability::withHostName(std::string host, uint16_t port) {
  return std::make_unique<Reachability>(hostProbe(std::move(host), port));
}

Reachability::Reachability(Probe probe) : state_(std::make_shared<State>()) {
  state_->probe = std::move(probe);
  state_->object = this;
}

Reachability::~Reachability() { stopNotifier(); }

void Reachability::setNotificationObject(const void* object) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->object = object;
}

bool Reachability::startNotifier(double intervalSeconds) {
  uint64_t run = 0;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->notifying || !state_->probe) return false;
    state_->notifying = true;
    state_->stop = false;
    run = state_->run;
  }
  auto interval = std::chrono::milliseconds(static_cast<int64_t>(std::max(0.05, intervalSeconds) * 1000));
  std::weak_ptr<State> weak = state_;
  try {
    worker_ = std::thread([this, weak, interval, run] {
      for (;;) {
        auto s = weak.lock();
        if (!s) return;
        Probe probe;
        {
          std::lock_guard<std::mutex> lock(s->mutex);
          if (s->stop) return;
          probe = s->probe;
        }
        std::optional<uint32_t> f = probe();
        update(f, false, Source::Worker, run);
        std::unique_lock<std::mutex> lock(s->mutex);
        s->wake.wait_for(lock, interval, [&] { return s->stop; });
        if (s->stop) return;
      }
    });
  } catch (const std::exception& e) {
    fnd::logError(kTag, "cannot start the watcher: ", e.what());
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->notifying = false;
    return false;
  }
  return true;
}

void Reachability::stopNotifier() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stop = true;
    state_->notifying = false;
    ++state_->run;
  }
  state_->wake.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool Reachability::isNotifying() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->notifying;
}

std::optional<uint32_t> Reachability::flags() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->known) return state_->flags;
  }
  refresh();
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->flags;
}

std::optional<uint32_t> Reachability::refresh() {
  Probe probe;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    probe = state_->probe;
  }
  std::optional<uint32_t> flags = probe ? probe() : std::nullopt;
  update(flags, fnd::isMainThread(), Source::Reading);
  return flags;
}

void Reachability::injectFlags(std::optional<uint32_t> flags) { update(flags, fnd::isMainThread(), Source::Injection); }

void Reachability::update(std::optional<uint32_t> flags, bool onMainThread, Source source, uint64_t run) {
  const void* object = nullptr;
  uint64_t now = 0;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // A reading the worker finished after its run was stopped tells nothing any more.
    if (source == Source::Worker && (state_->stop || state_->run != run)) return;
    // A probe's first reading has nothing to change from; an injection is a change a test makes.
    bool changed = state_->known ? state_->flags != flags : source == Source::Injection;
    state_->known = true;
    state_->flags = flags;
    if (!changed) return;
    object = state_->object;
    now = state_->run;
  }
  if (onMainThread) {
    detail::postNotification(kChangedNotification, object);
    return;
  }
  std::weak_ptr<State> weak = state_;
  fnd::dispatch::async_main([weak, object, now] {
    auto s = weak.lock();
    if (!s) return;
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      if (s->run != now) return;  // the notifier was stopped meanwhile
    }
    detail::postNotification(kChangedNotification, object);
  });
}

}  // namespace svc
