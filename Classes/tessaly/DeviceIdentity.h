#pragma once
// What the game server is told about the device: the hardware address behind the hashed
// identifier, the identifier shared across applications, the advertising identifier, the
// system version, language, country and hardware model. Read once from the platform's device
// (or given by a test) and handed to NetworkClass.

#include <cstdint>
#include <optional>
#include <string>

namespace tessaly {

struct DeviceFacts {
  std::optional<std::string> macAddress;     // "aa:bb:cc:dd:ee:ff", lower case
  std::optional<std::string> crossAppId;     // shared by the applications of this device
  bool advertisingManager = false;           // an advertising-identifier service exists
  bool trackingEnabled = false;              // and the user allows tracking
  std::optional<std::string> advertisingId;  // its identifier when both hold
  std::optional<std::string> systemVersion;
  std::optional<std::string> language;       // first preferred language ("ja", "zh-Hans" ...)
  std::optional<std::string> countryCode;    // of the current locale ("JP")
  std::optional<std::string> machine;        // hardware model

  // This machine as the platform's device tells it: the address of the named interface, the
  // device identifier the programs of the machine share as the cross-application identifier (the
  // first 40 digits of a SHA-256 of it, never sent as it is), no advertising service, the system
  // release and the machine, and the first preferred language and the country of the current
  // locale.
  static DeviceFacts current(const std::string& macInterface);
};

}  // namespace tessaly
