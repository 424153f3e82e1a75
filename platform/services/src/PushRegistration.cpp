#include "services/PushRegistration.h"

#include <cctype>

#include "foundation/Settings.h"

namespace svc {

void SettingPushService::registerDevice(unsigned types, Answer answer) {
  std::string hex = fnd::Settings::shared().string("push_device_token");
  if (hex.empty()) {
    answer(std::nullopt, "no push service is configured");
    return;
  }
  if (hex.size() % 2 != 0 || hex.size() > 512) {
    answer(std::nullopt, "the configured push token is not an even number of hexadecimal digits");
    return;
  }
  std::vector<uint8_t> token;
  for (size_t i = 0; i < hex.size(); i += 2) {
    auto digit = [](char c) -> int {
      if (std::isdigit(static_cast<unsigned char>(c))) return c - '0';
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) {
      answer(std::nullopt, "the configured push token is not hexadecimal");
      return;
    }
    token.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  answer(std::move(token), {});
}

}  // namespace svc
