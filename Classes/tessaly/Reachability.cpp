#include "tessaly/Reachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tessaly {

NetworkStatus networkStatusForFlags(uint32_t flags) {
  if (!(flags & kFlagReachable)) return NetworkStatus::None;
  if (flags & kFlagIsWWAN) return NetworkStatus::Mobile;
  if (!(flags & kFlagConnectionRequired)) return NetworkStatus::WiFi;
  if ((flags & (kFlagConnectionOnTraffic | kFlagConnectionOnDemand)) && !(flags & kFlagInterventionRequired))
    return NetworkStatus::WiFi;
  return NetworkStatus::None;
}

NetworkStatus localWiFiStatusForFlags(uint32_t flags) {
  return (flags & kFlagReachable) && (flags & kFlagIsDirect) ? NetworkStatus::WiFi : NetworkStatus::None;
}

SystemReachability::SystemReachability(Target target, std::string host) : target_(target), host_(std::move(host)) {}

uint32_t SystemReachability::readFlags() const {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  bool up = false, linkLocal = false;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    if (!it->ifa_addr || !(it->ifa_flags & IFF_UP) || !(it->ifa_flags & IFF_RUNNING) || (it->ifa_flags & IFF_LOOPBACK))
      continue;
    int family = it->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    up = true;
    if (family == AF_INET) {
      uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr);
      if ((a & 0xFFFF0000u) == 0xA9FE0000u) linkLocal = true;
    }
  }
  freeifaddrs(list);
  if (!up) return 0;
  switch (target_) {
    case Target::Internet:
      return kFlagReachable;
    case Target::LocalWiFi:
      return linkLocal ? (kFlagReachable | kFlagIsDirect) : 0;
    case Target::Host: {
      addrinfo hints{};
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* res = nullptr;
      if (getaddrinfo(host_.c_str(), nullptr, &hints, &res) != 0) return 0;
      freeaddrinfo(res);
      return kFlagReachable;
    }
  }
  return 0;
}

std::optional<uint32_t> SystemReachability::flags() {
  uint32_t now = readFlags();
  std::function<void()> notify;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (onChange_ && last_ && *last_ != now) notify = onChange_;
    last_ = now;
  }
  if (notify) notify();
  return now;
}

bool SystemReachability::schedule(std::function<void()> onChange) {
  std::lock_guard<std::mutex> lock(mutex_);
  onChange_ = std::move(onChange);
  last_ = readFlags();
  return true;
}

void SystemReachability::unschedule() {
  std::lock_guard<std::mutex> lock(mutex_);
  onChange_ = nullptr;
}

void SystemReachability::poll() { flags(); }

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
