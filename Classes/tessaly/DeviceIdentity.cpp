#include "tessaly/DeviceIdentity.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/utsname.h>

#include <cstdio>
#include <fstream>

#include "foundation/Locale.h"
#include "tessaly/Digest.h"

namespace tessaly {

std::optional<std::string> macAddressOf(const std::string& interfaceName) {
  if (interfaceName.empty()) return std::nullopt;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> out;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || interfaceName != it->ifa_name) continue;
    auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
    if (ll->sll_halen != 6) continue;
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", ll->sll_addr[0], ll->sll_addr[1],
                  ll->sll_addr[2], ll->sll_addr[3], ll->sll_addr[4], ll->sll_addr[5]);
    out = text;
    break;
  }
  freeifaddrs(list);
  return out;
}

DeviceFacts DeviceFacts::current(const std::string& macInterface) {
  DeviceFacts f;
  f.macAddress = macAddressOf(macInterface);
  std::ifstream id("/etc/machine-id");
  std::string machineId;
  if (std::getline(id, machineId) && !machineId.empty())
    f.crossAppId = sha256Hex("mirel-device:" + machineId).substr(0, 40);
  utsname u{};
  if (uname(&u) == 0) {
    f.systemVersion = u.release;
    f.machine = u.machine;
  }
  auto languages = fnd::Locale::preferredLanguages();
  if (!languages.empty()) f.language = languages.front();
  f.countryCode = fnd::Locale::current().countryCode();
  return f;
}

}  // namespace tessaly
