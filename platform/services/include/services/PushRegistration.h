#pragma once
// Push registration: asks the push service for this device's token. Offline there is no push
// service; a token can be given in the settings ("push_device_token", hexadecimal), otherwise
// registration fails. Tests script the answer.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace svc {

class PushService {
 public:
  using Answer = std::function<void(std::optional<std::vector<uint8_t>> token, std::string error)>;
  virtual ~PushService() = default;
  // Answers once, possibly at once; the application object moves the answer to the main loop.
  virtual void registerDevice(unsigned types, Answer answer) = 0;
};

// The token of the setting "push_device_token", or a failure when it is unset or not hex.
class SettingPushService : public PushService {
 public:
  void registerDevice(unsigned types, Answer answer) override;
};

class RecordingPushService : public PushService {
 public:
  void registerDevice(unsigned types, Answer answer) override {
    requests.push_back(types);
    if (token) answer(token, {});
    else answer(std::nullopt, failure);
  }
  std::optional<std::vector<uint8_t>> token;
  std::string failure = "no push service";
  std::vector<unsigned> requests;
};

}  // namespace svc
