// The local-notification store: the file the program keeps its scheduled notifications in is read
// back at start (a damaged one is set aside); then the list is used as the game uses it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzSupport.h"
#include "services/LocalNotifications.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::quiet();
  const auto& dir = fuzzsupport::scratch();
  const auto file = dir / "LocalNotifications.plist";
  fuzzsupport::write(file, std::span<const uint8_t>(data, size));
  svc::LocalNotifications center(file);
  (void)center.scheduled();
  (void)center.count();
  center.cancelWithUserInfo("eventNotification", fnd::Value(""));
  (void)center.deliverDue(fnd::Date::fromUnix(4102444800.0));
  (void)center.pendingBanners();
  return 0;
}
