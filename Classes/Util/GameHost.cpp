/*
 * Joins two shared settings with a colon into one login notification name.
 */
#include "Util/GameHost.h"

#include "foundation/Settings.h"

std::string GameHost::loginStateNotificationName() {
  const fnd::Settings& s = fnd::Settings::shared();
  return s.string("bundle_identifier") + ":" + s.string("login_notification_suffix");
}
