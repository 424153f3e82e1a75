#include "QNLocalNotificationSetter.h"

#include <optional>
#include <utility>

#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "GameContext.h"
#include "User.h"
#include "crypto/Cipher.h"
#include "crypto/Random.h"
#include "foundation/Clock.h"
#include "foundation/DateFormatter.h"
#include "foundation/Log.h"
#include "foundation/Plist.h"
#include "foundation/TimeZone.h"
#include "services/LocalNotifications.h"

QNLocalNotificationSetter::QNLocalNotificationSetter() : QNLocalNotificationSetter(Environment{}) {}

QNLocalNotificationSetter::QNLocalNotificationSetter(Environment environment) : env_(std::move(environment)) {}

std::string QNLocalNotificationSetter::scheduleUrl(const std::string& staticHost, const std::string& bundleVersion,
                                                   bool debugMode) {
  return staticHost + (debugMode ? "/notice/mirel/debug" : "/notice/mirel/release") + "/" + bundleVersion +
         "/notification.dat";
}

void QNLocalNotificationSetter::startWithUrl(const std::string& url, int Timeout) {
  fnd::URLRequest request(url, Timeout);
  request.cache = fnd::CachePolicy::IgnoreLocalCache;
  fnd::URLSession& session = env_.session ? *env_.session : fnd::URLSession::shared();
  fnd::RefPtr<QNLocalNotificationSetter> self(this);
  session.sendAsync(request, [self](fnd::URLResult result) { self->notificationScheduleDidLoad(result); });
}

void QNLocalNotificationSetter::notificationScheduleDidLoad(const fnd::URLResult& result) {
  if (result.error || result.status() != 200 || result.data.empty()) {
    fnd::logWarning("QNLocalNotificationSetter", "notification schedule not loaded: " +
                    (result.error ? result.error->message : "status " + std::to_string(result.status())));
    return failedWithError(kDownloadFailed);
  }
  const std::string key = env_.cipherKey.empty() ? User::cipherKey().reveal() : env_.cipherKey.reveal();
  // The schedule is always enciphered: plain bytes are not accepted.
  auto plain = cry::AES128DecryptWithKey(result.data, key);
  std::optional<fnd::Value> list;
  if (plain) list = fnd::plist::parse(*plain);
  if (!list || !list->isArray()) {
    fnd::logWarning("QNLocalNotificationSetter", "notification schedule unreadable");
    return failedWithError(kListUnreadable);
  }
  setEventLocalNotification(*list->array());
  lastError_ = -1;
  if (delegate_) delegate_->localNotificationSetSucceed();
}

void QNLocalNotificationSetter::failedWithError(int code) { lastError_ = code; }

void QNLocalNotificationSetter::setEventLocalNotification(const fnd::Array& entries) {
  svc::LocalNotifications& center = env_.notifications ? *env_.notifications : svc::LocalNotifications::shared();
  GameContext* game = GameContext::running();
  User* runningPlayer = game ? game->user.get() : nullptr;
  UserData* record = env_.record ? env_.record() : (runningPlayer ? runningPlayer->status() : nullptr);
  // The reminders of the previous run go in either case; with the switch off none replace them,
  // so a player who turned notifications off gets no more of these.
  center.cancelWithUserInfo(kTag, fnd::Value(""));
  if (record && !record->NotificationOthers()) return;

  std::string language = env_.languageName;
  if (language.empty()) {
    User* player = runningPlayer;
    language = player && player->language() ? player->language()->name() : "name_en";
  }
  cry::Random& random = env_.random ? *env_.random : cry::Random::shared();
  const fnd::DateFormatter format("yyyy-MM-dd HH:mm:ss");
  const fnd::Date now = fnd::Clock::shared().now();
  for (const fnd::Value& entry : entries) {
    const fnd::Value& when = entry.get("set_localtime");
    std::optional<fnd::Date> at = when.isString() ? format.parse(*when.string()) : std::nullopt;
    const double s = at ? *at - now : 0;
    const int64_t r = int64_t(random.arc4random() % 7201) - 3600;
    if (s <= 0) continue;  // passed, or not a time at all
    svc::LocalNotification n;
    n.fireDate = now + s + double(r);
    n.timeZone = fnd::TimeZone::defaultZone().name();
    n.hasAction = true;
    n.alertBody = entry.get(language).stringValue();
    n.alertAction = "open";
    n.userInfo = fnd::Value::dict({{kTag, ""}});
    center.schedule(std::move(n));
  }
}
