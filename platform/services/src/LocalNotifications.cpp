#include "services/LocalNotifications.h"

#include <algorithm>

#include "ServicesSupport.h"
#include "foundation/Log.h"
#include "foundation/Plist.h"
#include "foundation/RunLoop.h"
#include "services/Application.h"

namespace svc {
namespace {

constexpr const char* kTag = "LocalNotifications";
constexpr size_t kMaxFileBytes = 4 << 20;

std::mutex gMutex;
std::shared_ptr<LocalNotifications> gShared;

fnd::Value toValue(const LocalNotification& n) {
  fnd::Dict d;
  d.set("id", n.identifier);
  d.set("fireDate", n.fireDate);
  if (n.timeZone) d.set("timeZone", *n.timeZone);
  d.set("alertBody", n.alertBody);
  d.set("alertAction", n.alertAction);
  d.set("hasAction", n.hasAction);
  if (n.soundName) d.set("soundName", *n.soundName);
  d.set("badge", n.applicationIconBadgeNumber);
  if (n.userInfo.isDict()) d.set("userInfo", n.userInfo);
  return fnd::Value(std::move(d));
}

std::optional<LocalNotification> fromValue(const fnd::Value& v) {
  if (!v.isDict() || !v.get("id").isString() || !v.get("fireDate").isDate()) return std::nullopt;
  LocalNotification n;
  n.identifier = *v.get("id").string();
  n.fireDate = *v.get("fireDate").date();
  if (v.get("timeZone").isString()) n.timeZone = *v.get("timeZone").string();
  n.alertBody = v.get("alertBody").stringValue();
  n.alertAction = v.get("alertAction").stringValue();
  n.hasAction = v.get("hasAction").isNull() ? true : v.get("hasAction").boolValue();
  if (v.get("soundName").isString()) n.soundName = *v.get("soundName").string();
  n.applicationIconBadgeNumber = v.get("badge").intValue();
  if (v.get("userInfo").isDict()) n.userInfo = v.get("userInfo");
  return n;
}

// The user info as it can be kept in the file: entries without a file form (null, the program's
// own objects) are dropped, so that one odd value cannot stop every notification being kept.
fnd::Value keepable(const fnd::Value& v, size_t& dropped, int depth = 0) {
  if (depth > 32) {
    ++dropped;
    return {};
  }
  if (const fnd::Dict* d = v.dict()) {
    fnd::Dict out;
    for (const auto& [k, item] : *d) {
      if (item.isNull() || item.isObject()) {
        ++dropped;
        continue;
      }
      out.set(k, keepable(item, dropped, depth + 1));
    }
    return fnd::Value(std::move(out));
  }
  if (const fnd::Array* a = v.array()) {
    fnd::Array out;
    for (const auto& item : *a) {
      if (item.isNull() || item.isObject()) {
        ++dropped;
        continue;
      }
      out.push_back(keepable(item, dropped, depth + 1));
    }
    return fnd::Value(std::move(out));
  }
  return v;
}

bool soonerFirst(const LocalNotification& a, const LocalNotification& b) { return a.fireDate < b.fireDate; }

}  // namespace

LocalNotifications& LocalNotifications::shared() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gShared)
    gShared = std::make_shared<LocalNotifications>(detail::documentsFolder() / kFileName,
                                                   [](int n) { Application::shared().setIconBadgeNumber(n); });
  return *gShared;
}

void LocalNotifications::setShared(std::shared_ptr<LocalNotifications> notifications) {
  std::lock_guard<std::mutex> lock(gMutex);
  detail::replaceShared(gShared, std::move(notifications));
}

LocalNotifications::LocalNotifications(std::filesystem::path file, BadgeSink badge)
    : file_(std::move(file)), badge_(std::move(badge)) {
  load();
  deliverDue();
}

void LocalNotifications::load() {
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return;
  auto text = detail::readSmallFile(file_, kMaxFileBytes);
  std::string why;
  std::optional<fnd::Value> root;
  if (text) root = fnd::plist::parse(*text, nullptr, &why);
  if (!root || !root->isDict()) {
    fnd::logError(kTag, "the notification file ", file_.string(), " is damaged (", why.empty() ? "unreadable" : why,
                  "); set aside, no notification scheduled");
    detail::setAside(file_);
    return;
  }
  next_ = static_cast<uint64_t>(std::max<int64_t>(1, root->get("next").longLongValue()));
  size_t skipped = 0;
  for (const auto& item : root->get("scheduled").array() ? *root->get("scheduled").array() : fnd::Array{}) {
    if (auto n = fromValue(item)) scheduled_.push_back(std::move(*n));
    else ++skipped;
  }
  for (const auto& item : root->get("banners").array() ? *root->get("banners").array() : fnd::Array{}) {
    if (auto n = fromValue(item)) banners_.push_back(std::move(*n));
    else ++skipped;
  }
  if (skipped) fnd::logError(kTag, skipped, " unreadable notification(s) in ", file_.string(), " skipped");
  std::stable_sort(scheduled_.begin(), scheduled_.end(), soonerFirst);
  trimLocked();
  if (banners_.size() > kMaxBanners) banners_.erase(banners_.begin(), banners_.end() - kMaxBanners);
}

void LocalNotifications::trimLocked() {
  if (scheduled_.size() <= kMaxScheduled) return;
  fnd::logWarning(kTag, scheduled_.size() - kMaxScheduled, " notification(s) beyond the ", kMaxScheduled,
                  " soonest dropped");
  scheduled_.resize(kMaxScheduled);
}

void LocalNotifications::saveLocked() const {
  fnd::Array scheduled, banners;
  for (const auto& n : scheduled_) scheduled.push_back(toValue(n));
  for (const auto& n : banners_) banners.push_back(toValue(n));
  fnd::Dict root;
  root.set("version", 1);
  root.set("next", static_cast<int64_t>(next_));
  root.set("scheduled", fnd::Value(std::move(scheduled)));
  root.set("banners", fnd::Value(std::move(banners)));
  auto bytes = fnd::plist::writeXML(fnd::Value(std::move(root)));
  if (bytes.empty()) {
    fnd::logError(kTag, "the notifications cannot be written (a user info value has no file form)");
    return;
  }
  if (!detail::writeFileAtomically(file_, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                   fnd::files::Access::Private))
    fnd::logError(kTag, "cannot write ", file_.string());
}

std::string LocalNotifications::schedule(LocalNotification notification) {
  std::string id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id = std::to_string(next_++);
    notification.identifier = id;
    if (!notification.userInfo.isNull()) {
      size_t dropped = 0;
      if (notification.userInfo.isDict()) notification.userInfo = keepable(notification.userInfo, dropped);
      else {
        dropped = 1;
        notification.userInfo = {};
      }
      if (dropped) fnd::logWarning(kTag, "notification ", id, ": ", dropped, " user info value(s) that cannot be kept dropped");
    }
    auto at = std::upper_bound(scheduled_.begin(), scheduled_.end(), notification, soonerFirst);
    scheduled_.insert(at, std::move(notification));
    trimLocked();
    saveLocked();
  }
  deliverDue();  // a date already past is delivered at once
  return id;
}

std::vector<LocalNotification> LocalNotifications::scheduled() {
  deliverDue();
  std::lock_guard<std::mutex> lock(mutex_);
  return scheduled_;
}

size_t LocalNotifications::count() {
  deliverDue();
  std::lock_guard<std::mutex> lock(mutex_);
  return scheduled_.size();
}

bool LocalNotifications::cancel(const std::string& identifier) {
  return cancelIf([&](const LocalNotification& n) { return n.identifier == identifier; }) > 0;
}

size_t LocalNotifications::cancelWithUserInfo(std::string_view key, const std::optional<fnd::Value>& equals) {
  fnd::Value k{std::string(key)};
  return cancelIf([&](const LocalNotification& n) {
    const fnd::Dict* info = n.userInfo.dict();
    if (!info) return false;
    const fnd::Value* v = info->find(k);
    if (!v) return false;
    return !equals || *v == *equals;
  });
}

size_t LocalNotifications::cancelIf(const std::function<bool(const LocalNotification&)>& predicate) {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t before = scheduled_.size();
  scheduled_.erase(std::remove_if(scheduled_.begin(), scheduled_.end(), predicate), scheduled_.end());
  size_t removed = before - scheduled_.size();
  if (removed) saveLocked();
  return removed;
}

void LocalNotifications::cancelAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (scheduled_.empty()) return;
  scheduled_.clear();
  saveLocked();
}

size_t LocalNotifications::deliverDue(std::optional<fnd::Date> now) {
  size_t delivered;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    delivered = deliverDueLocked(now.value_or(fnd::Date::now()));
  }
  if (delivered) presentBanners();
  return delivered;
}

size_t LocalNotifications::deliverDueLocked(fnd::Date now) {
  size_t due = 0;
  while (due < scheduled_.size() && scheduled_[due].fireDate <= now) ++due;
  if (!due) return 0;
  int badge = -1;
  for (size_t i = 0; i < due; ++i) {
    if (scheduled_[i].applicationIconBadgeNumber > 0) badge = scheduled_[i].applicationIconBadgeNumber;
    banners_.push_back(std::move(scheduled_[i]));
  }
  scheduled_.erase(scheduled_.begin(), scheduled_.begin() + static_cast<std::ptrdiff_t>(due));
  if (banners_.size() > kMaxBanners) banners_.erase(banners_.begin(), banners_.end() - kMaxBanners);
  saveLocked();
  if (badge >= 0 && badge_) {
    auto sink = badge_;
    fnd::dispatch::async_main([sink, badge] { sink(badge); });
  }
  return due;
}

void LocalNotifications::setBannerHook(BannerHook hook) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(hook);
  }
  presentBanners();
}

std::vector<LocalNotification> LocalNotifications::pendingBanners() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return banners_;
}

void LocalNotifications::presentBanners() {
  if (!fnd::isMainThread()) {
    fnd::dispatch::async_main(lifetime_.guard([this] { presentBanners(); }));
    return;
  }
  BannerHook hook;
  std::vector<LocalNotification> shown;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!hook_ || banners_.empty()) return;
    hook = hook_;
    shown.swap(banners_);
    saveLocked();  // each banner is shown once, even if the run ends while it is on screen
  }
  for (const auto& n : shown) hook(n);
}

}  // namespace svc
