#include "tessaly/DeviceIdentity.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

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

int64_t systemBootTime() {
  std::ifstream in("/proc/stat");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("btime ", 0) == 0) return std::strtoll(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

std::optional<std::string> languageOfLocale(const std::string& locale) {
  std::string name = locale.substr(0, locale.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
  std::string lang = name.substr(0, name.find('_'));
  if (lang == "zh") {
    auto cc = countryOfLocale(locale);
    return (cc && (*cc == "TW" || *cc == "HK" || *cc == "MO")) ? "zh-Hant" : "zh-Hans";
  }
  return lang;
}

std::optional<std::string> countryOfLocale(const std::string& locale) {
  std::string name = locale.substr(0, locale.find_first_of(".@"));
  auto us = name.find('_');
  if (us == std::string::npos || us + 1 >= name.size()) return std::nullopt;
  return name.substr(us + 1);
}

namespace {

std::string localeName() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  return "";
}

}  // namespace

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
  std::string loc = localeName();
  if (const char* language = std::getenv("LANGUAGE"); language && *language) {
    std::string first(language);
    first = first.substr(0, first.find(':'));
    f.language = languageOfLocale(first);
  }
  if (!f.language) f.language = languageOfLocale(loc);
  f.countryCode = countryOfLocale(loc);
  return f;
}

}  // namespace tessaly
