#pragma once
// Facts about the machine the game runs on: model and system version, the hardware address of
// one network interface, the boot time, the advertising identifier; and the device identifier
// shared by the programs of this machine.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace svc {

using HardwareAddress = std::array<uint8_t, 6>;

class Device {
 public:
  struct Facts {
    std::string model;          // setting "device_model", else "PC"
    std::string systemName;     // "Linux"
    std::string systemVersion;  // the kernel release
    std::string machine;        // "x86_64"
    std::string interfaceName;  // setting "hardware_interface"
    bool advertisingTracking = false;  // setting "advertising_tracking" ("1"/"true"); off by default
  };

  // The device of the program, read from the system and the settings on first use.
  static Device& current();

  Device();                    // from the system and the settings
  explicit Device(Facts facts);

  const Facts& facts() const { return facts_; }
  const std::string& model() const { return facts_.model; }
  const std::string& systemVersion() const { return facts_.systemVersion; }
  const std::string& machine() const { return facts_.machine; }

  // The hardware address of the configured interface; nothing when it has none or is missing.
  std::optional<HardwareAddress> hardwareAddress() const;
  static std::optional<HardwareAddress> hardwareAddressOf(const std::string& interfaceName);
  // "aa:bb:cc:dd:ee:ff": two lower-case hexadecimal digits per byte.
  static std::string hardwareAddressText(const HardwareAddress& address);

  // Whole seconds since 1970 at which the machine started (the program's clock answers).
  int64_t bootTime() const;

  // The advertising identifier (an upper-case UUID kept in `folder`), only while tracking is
  // allowed; nothing otherwise.
  std::optional<std::string> advertisingIdentifier(const std::filesystem::path& folder) const;
  std::optional<std::string> advertisingIdentifier() const;
  bool isAdvertisingTrackingEnabled() const { return facts_.advertisingTracking; }

 private:
  Facts facts_;
};

// The identifier that the programs of one machine share.
class DeviceIdentifierProvider {
 public:
  virtual ~DeviceIdentifierProvider() = default;
  static DeviceIdentifierProvider& shared();
  static void setShared(std::shared_ptr<DeviceIdentifierProvider> provider);
  virtual std::optional<std::string> identifier() = 0;
};

// Play: derived from the system's machine identifier (/etc/machine-id) by a one-way hash, so the
// machine identifier itself never leaves the program; upper-case UUID form. Without one, a random
// identifier kept in the fallback file.
class MachineDeviceIdentifier : public DeviceIdentifierProvider {
 public:
  explicit MachineDeviceIdentifier(std::filesystem::path machineIdFile = "/etc/machine-id",
                                   std::optional<std::filesystem::path> fallbackFile = std::nullopt);
  std::optional<std::string> identifier() override;

 private:
  std::filesystem::path machineIdFile_;
  std::optional<std::filesystem::path> fallbackFile_;
  std::optional<std::string> cached_;
};

class FixedDeviceIdentifier : public DeviceIdentifierProvider {
 public:
  explicit FixedDeviceIdentifier(std::optional<std::string> id) : id_(std::move(id)) {}
  std::optional<std::string> identifier() override { return id_; }

 private:
  std::optional<std::string> id_;
};

}  // namespace svc
