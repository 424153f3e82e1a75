// The event-reminder schedule from the static-content host: an enciphered property list whose
// entries become local notifications. The input is the reply body, enciphered first when its
// first byte is odd so that the list reader and the installer see it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzSupport.h"
#include "QNLocalNotificationSetter.h"
#include "crypto/Cipher.h"
#include "crypto/Random.h"
#include "services/LocalNotifications.h"

namespace {
const char* kKey = "0123456789abcdefghijklmn";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  if (size == 0) return 0;
  const auto& dir = fuzzsupport::scratch();
  std::span<const uint8_t> rest(data + 1, size - 1);
  fnd::URLResult reply;
  reply.response = fnd::URLResponse{};
  reply.response->status = 200;
  reply.data.assign(rest.begin(), rest.end());
  if (data[0] & 1) {
    if (auto sealed = cry::AES128EncryptWithKey(rest, kKey)) reply.data = *sealed;
  }
  svc::LocalNotifications center(dir / "LocalNotifications.plist");
  cry::Random random(7);
  QNLocalNotificationSetter::Environment env;
  env.cipherKey = fnd::Secret(kKey);
  env.notifications = &center;
  env.random = &random;
  auto setter = fnd::makeRef<QNLocalNotificationSetter>(env);
  setter->notificationScheduleDidLoad(reply);
  (void)center.scheduled();
  return 0;
}
