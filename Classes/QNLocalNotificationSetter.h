#pragma once
// QNLocalNotificationSetter: downloads the event-reminder schedule the static-content host
// publishes per application version ("notification.dat", an AES-128 enciphered property list)
// and installs each future entry as a local notification tagged "eventNotification", moved by a
// random offset of up to an hour either way so the players' devices do not all wake at once.
// Each successful run replaces the reminders of the previous one; with the player's notification
// switch off the reminders are removed and none are placed.

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Ref.h"
#include "foundation/Settings.h"
#include "foundation/Url.h"
#include "foundation/Value.h"

class UserData;
namespace svc {
class LocalNotifications;
}
namespace cry {
class Random;
}

class QNLocalNotificationSetterDelegate {
 public:
  virtual ~QNLocalNotificationSetterDelegate() = default;
  virtual void localNotificationSetSucceed() = 0;
};

class QNLocalNotificationSetter : public fnd::Ref {
 public:
  static constexpr const char* kTag = "eventNotification";
  // Failure codes of failedWithError.
  static constexpr int kDownloadFailed = 0;
  static constexpr int kListUnreadable = 1;

  // What the setter works with; each defaults to the program's own.
  struct Environment {
    std::function<UserData*()> record;        // the notification switch; empty: the player's record
    std::string languageName;                 // the entry key of the alert body; empty: the player's
                                              // language (User.language.name), "name_en" without one
    fnd::Secret cipherKey;                    // empty: the game's cipher key
    fnd::URLSession* session = nullptr;
    svc::LocalNotifications* notifications = nullptr;
    cry::Random* random = nullptr;
  };

  QNLocalNotificationSetter();
  explicit QNLocalNotificationSetter(Environment environment);

  // "<static host>/notice/mirel/release/<version>/notification.dat" ("debug" in debug mode).
  static std::string scheduleUrl(const std::string& staticHost, const std::string& bundleVersion, bool debugMode);

  // Asynchronous GET that ignores cached copies; the completion runs on the main queue.
  void startWithUrl(const std::string& url, int Timeout);
  // The completion: checks, deciphers and installs the list.
  void notificationScheduleDidLoad(const fnd::URLResult& result);
  void setEventLocalNotification(const fnd::Array& entries);
  void failedWithError(int code);

  QNLocalNotificationSetterDelegate* delegate() const { return delegate_; }
  void setDelegate(QNLocalNotificationSetterDelegate* delegate) { delegate_ = delegate; }
  // The last failure code, or -1 when the last run succeeded or none has ended.
  int lastError() const { return lastError_; }

 private:
  Environment env_;
  QNLocalNotificationSetterDelegate* delegate_ = nullptr;
  int lastError_ = -1;
};
