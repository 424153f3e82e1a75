#include "services/Device.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/utsname.h>

#include <cctype>
#include <cstring>
#include <mutex>

#include "ServicesSupport.h"
#include "crypto/Digest.h"
#include "crypto/Uuid.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"

namespace svc {
namespace {

constexpr const char* kTag = "Device";

bool isUuidText(const std::string& s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

std::string trim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return s.substr(i);
}

// A UUID kept in a file: read when the file holds one, otherwise made and written.
std::optional<std::string> keptUuid(const std::filesystem::path& file) {
  if (auto text = detail::readSmallFile(file, 256)) {
    std::string id = trim(*text);
    if (isUuidText(id)) return id;
    fnd::logError(kTag, file.string(), " does not hold an identifier; a new one is made");
  }
  std::string id = cry::newUuidString();
  if (!detail::writeFileAtomically(file, id + "\n", fnd::files::Access::Private)) {
    fnd::logError(kTag, "cannot keep the identifier in ", file.string());
    return std::nullopt;
  }
  return id;
}

}  // namespace

Device& Device::current() {
  static Device* d = new Device();
  return *d;
}

Device::Device() {
  struct utsname u {};
  if (::uname(&u) == 0) {
    facts_.systemName = u.sysname;
    facts_.systemVersion = u.release;
    facts_.machine = u.machine;
  }
  auto& settings = fnd::Settings::shared();
  facts_.model = settings.string("device_model");
  if (facts_.model.empty()) facts_.model = "PC";
  facts_.interfaceName = settings.string("hardware_interface");
  std::string tracking = settings.string("advertising_tracking");
  facts_.advertisingTracking = tracking == "1" || tracking == "true";
}

Device::Device(Facts facts) : facts_(std::move(facts)) {}

std::optional<HardwareAddress> Device::hardwareAddress() const { return hardwareAddressOf(facts_.interfaceName); }

std::optional<HardwareAddress> Device::hardwareAddressOf(const std::string& interfaceName) {
  if (interfaceName.empty()) return std::nullopt;
  struct ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  std::optional<HardwareAddress> found;
  for (auto* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || !a->ifa_name) continue;
    if (interfaceName != a->ifa_name) continue;
    const auto* ll = reinterpret_cast<const struct sockaddr_ll*>(a->ifa_addr);
    if (ll->sll_halen != 6) continue;
    HardwareAddress addr{};
    std::memcpy(addr.data(), ll->sll_addr, 6);
    found = addr;
    break;
  }
  ::freeifaddrs(list);
  return found;
}

std::string Device::hardwareAddressText(const HardwareAddress& address) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < address.size(); ++i) {
    if (i) out += ':';
    out += digits[address[i] >> 4];
    out += digits[address[i] & 15];
  }
  return out;
}

int64_t Device::bootTime() const { return fnd::Clock::shared().bootTimeUnix(); }

std::optional<std::string> Device::advertisingIdentifier(const std::filesystem::path& folder) const {
  if (!facts_.advertisingTracking) return std::nullopt;
  return keptUuid(folder / "AdvertisingIdentifier");
}

std::optional<std::string> Device::advertisingIdentifier() const {
  return advertisingIdentifier(detail::documentsFolder());
}

namespace {
std::mutex gProviderMutex;
std::shared_ptr<DeviceIdentifierProvider> gProvider;
}  // namespace

DeviceIdentifierProvider& DeviceIdentifierProvider::shared() {
  std::lock_guard<std::mutex> lock(gProviderMutex);
  if (!gProvider) gProvider = std::make_shared<MachineDeviceIdentifier>();
  return *gProvider;
}

void DeviceIdentifierProvider::setShared(std::shared_ptr<DeviceIdentifierProvider> provider) {
  std::lock_guard<std::mutex> lock(gProviderMutex);
  detail::replaceShared(gProvider, std::move(provider));
}

MachineDeviceIdentifier::MachineDeviceIdentifier(std::filesystem::path machineIdFile,
                                                 std::optional<std::filesystem::path> fallbackFile)
    : machineIdFile_(std::move(machineIdFile)), fallbackFile_(std::move(fallbackFile)) {}

std::optional<std::string> MachineDeviceIdentifier::identifier() {
  if (cached_) return cached_;
  if (auto text = detail::readSmallFile(machineIdFile_, 256)) {
    std::string machine = trim(*text);
    if (machine.size() >= 16) {
      auto digest = cry::sha256("mirel device identifier:" + machine);
      std::array<uint8_t, 16> bytes{};
      std::memcpy(bytes.data(), digest.data(), bytes.size());
      cached_ = cry::uuidStringFromBytes(bytes);
      return cached_;
    }
  }
  cached_ = keptUuid(fallbackFile_ ? *fallbackFile_ : detail::documentsFolder() / "DeviceIdentifier");
  return cached_;
}

}  // namespace svc
