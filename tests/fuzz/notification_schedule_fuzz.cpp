// The event-reminder schedule from the static-content host: an enciphered property list whose
// entries become local notifications. The input is the reply body, enciphered first when its
// first byte is odd so that the list reader and the installer see it.
#include <cstddef>
#include <cstdint>

#include "EncipheredInput.h"
#include "FuzzSupport.h"
#include "QNLocalNotificationSetter.h"
#include "crypto/Random.h"
#include "services/LocalNotifications.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  if (size == 0) return 0;
  const auto& dir = fuzzsupport::scratch();
  fnd::URLResult reply;
  reply.response = fnd::URLResponse{};
  reply.response->status = 200;
  reply.data = fuzzsupport::encipheredWhenOdd(data, size);
  svc::LocalNotifications center(dir / "LocalNotifications.plist");
  cry::Random random(7);
  QNLocalNotificationSetter::Environment env;
  env.cipherKey = fnd::Secret(fuzzsupport::kCipherKey);
  env.notifications = &center;
  env.random = &random;
  auto setter = fnd::makeRef<QNLocalNotificationSetter>(env);
  setter->notificationScheduleDidLoad(reply);
  (void)center.scheduled();
  return 0;
}
