#pragma once
// Local notifications: reminders the game schedules for a date, kept in a file in the documents
// folder so they outlive the run.
//
// A notification whose date has passed leaves the scheduled list: it is delivered. Delivery sets
// the icon badge to the notification's badge number (when it has one) and queues a banner, which
// the banner hook (drawn by the game) shows once, on the main thread: at once while the game
// runs with a hook set, otherwise the next time the game sets its hook. Like the platform, at
// most 64 notifications stay scheduled (the soonest). Fire dates are absolute; the time zone is
// kept with the notification for the game's own use. Safe to call from any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Date.h"
#include "foundation/Lifetime.h"
#include "foundation/Value.h"

namespace svc {

struct LocalNotification {
  std::string identifier;  // given by schedule()
  fnd::Date fireDate;
  std::optional<std::string> timeZone;
  std::string alertBody;
  std::string alertAction;
  bool hasAction = true;
  std::optional<std::string> soundName;  // kDefaultSoundName for the default sound
  int applicationIconBadgeNumber = 0;
  fnd::Value userInfo;  // a dictionary (texts, numbers, dates ...), or null
};

class LocalNotifications {
 public:
  static constexpr size_t kMaxScheduled = 64;
  static constexpr size_t kMaxBanners = 64;
  static constexpr const char* kDefaultSoundName = "UILocalNotificationDefaultSoundName";
  static constexpr const char* kFileName = "LocalNotifications.plist";

  using BannerHook = std::function<void(const LocalNotification&)>;
  using BadgeSink = std::function<void(int)>;

  // The program's notifications, in the documents folder; the badge goes to the application.
  static LocalNotifications& shared();
  static void setShared(std::shared_ptr<LocalNotifications> notifications);

  // Loads the file (a damaged one is set aside and the list starts empty), then delivers what
  // came due while the game was not running.
  explicit LocalNotifications(std::filesystem::path file, BadgeSink badge = {});

  // Returns the identifier given to the notification.
  std::string schedule(LocalNotification notification);
  // The notifications still to come, soonest first (due ones are delivered first).
  std::vector<LocalNotification> scheduled();
  size_t count();

  bool cancel(const std::string& identifier);
  // Cancels those whose user info holds `key` (with a value equal to `equals`, when given).
  size_t cancelWithUserInfo(std::string_view key, const std::optional<fnd::Value>& equals = std::nullopt);
  size_t cancelIf(const std::function<bool(const LocalNotification&)>& predicate);
  void cancelAll();

  // Delivers every notification due at `now` (the program's clock when omitted). Returns how many.
  size_t deliverDue(std::optional<fnd::Date> now = std::nullopt);

  // The game's banner; banners already waiting are shown right away (on the main thread).
  void setBannerHook(BannerHook hook);
  std::vector<LocalNotification> pendingBanners() const;

  const std::filesystem::path& file() const { return file_; }

 private:
  size_t deliverDueLocked(fnd::Date now);
  void presentBanners();
  void saveLocked() const;
  void load();
  void trimLocked();

  mutable std::mutex mutex_;
  std::filesystem::path file_;
  BadgeSink badge_;
  BannerHook hook_;
  std::vector<LocalNotification> scheduled_;
  std::vector<LocalNotification> banners_;
  uint64_t next_ = 1;
  fnd::Lifetime lifetime_;  // guards the answers queued for the main thread
};

}  // namespace svc
