// NetworkClass: the watchers of network availability and the clients made with one. The flags
// come from the platform's probes; the rules that read them are in tessaly/Reachability.h.
#include "tessaly/NetworkClass.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <utility>

#include "foundation/NotificationCenter.h"
#include "tessaly/Reachability.h"

namespace tessaly {

ProbeReachability::ProbeReachability(svc::Reachability::Probe probe) : reachability_(std::move(probe)) {}

ProbeReachability::~ProbeReachability() { unschedule(); }

std::optional<uint32_t> ProbeReachability::flags() { return reachability_.refresh(); }

bool ProbeReachability::schedule(std::function<void()> onChange) {
  unschedule();
  reachability_.refresh();
  auto& center = fnd::NotificationCenter::defaultCenter();
  auto token = center.addObserver(svc::Reachability::kChangedNotification, &reachability_,
                                  [onChange = std::move(onChange)](const fnd::Notification&) {
                                    if (onChange) onChange();
                                  });
  std::lock_guard<std::mutex> lock(mutex_);
  observer_ = token;
  return true;
}

void ProbeReachability::unschedule() {
  uint64_t token = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    token = std::exchange(observer_, 0);
  }
  if (token) fnd::NotificationCenter::defaultCenter().removeObserver(token);
}

void ProbeReachability::poll() { flags(); }

std::optional<uint32_t> ManualReachability::flags() {
  std::lock_guard<std::mutex> lock(mutex_);
  return flags_;
}

bool ManualReachability::schedule(std::function<void()> onChange) {
  std::lock_guard<std::mutex> lock(mutex_);
  onChange_ = std::move(onChange);
  return true;
}

void ManualReachability::unschedule() {
  std::lock_guard<std::mutex> lock(mutex_);
  onChange_ = nullptr;
}

void ManualReachability::setFlags(std::optional<uint32_t> flags) {
  std::function<void()> notify;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (flags_ != flags) notify = onChange_;
    flags_ = flags;
  }
  if (notify) notify();
}

}  // namespace tessaly

fnd::RefPtr<NetworkClass> NetworkClass::reachabilityForInternetConnection() {
  return fnd::makeRef<NetworkClass>(Config::fromSettings(),
                                    std::make_unique<tessaly::ProbeReachability>(svc::Reachability::interfaceProbe()));
}

fnd::RefPtr<NetworkClass> NetworkClass::reachabilityWithAddress(const sockaddr_in& address) {
  // A link-local address is reached only over the local link; any other through the internet.
  uint32_t a = ntohl(address.sin_addr.s_addr);
  svc::Reachability::Probe probe = (a & 0xFFFF0000u) == 0xA9FE0000u ? svc::Reachability::linkLocalProbe()
                                                                     : svc::Reachability::interfaceProbe();
  return fnd::makeRef<NetworkClass>(Config::fromSettings(), std::make_unique<tessaly::ProbeReachability>(std::move(probe)));
}

fnd::RefPtr<NetworkClass> NetworkClass::reachabilityWithHostName(const std::string& host) {
  return fnd::makeRef<NetworkClass>(Config::fromSettings(),
                                    std::make_unique<tessaly::ProbeReachability>(svc::Reachability::hostProbe(host, 443)));
}

fnd::RefPtr<NetworkClass> NetworkClass::reachabilityForLocalWiFi() {
  return fnd::makeRef<NetworkClass>(
      Config::fromSettings(), std::make_unique<tessaly::ProbeReachability>(svc::Reachability::linkLocalProbe()), true);
}
