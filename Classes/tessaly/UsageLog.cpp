#include "tessaly/UsageLog.h"

#include <cstdio>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "foundation/Clock.h"
#include "foundation/DateFormatter.h"
#include "foundation/Log.h"
#include "foundation/PercentEscape.h"
#include "foundation/Settings.h"
#include "foundation/UserDefaults.h"
#include "services/Analytics.h"
#include "tessaly/PlatformGlue.h"
#include "tessaly/RequestSigning.h"
#include "tessaly/RunningPlayer.h"

namespace tessaly {

namespace {

constexpr const char* kTag = "usage";
constexpr int64_t kMaxLogReply = 64 << 10;

// The 55 fields of the level and level-2 lines after the user code and the start day; the
// keys of 39 to 52 are carried by no record and are always "(null)".
constexpr const char* kLevelLineKeys[] = {
    "current_lv", "app_ver", "model", "os", "country", "purchased", "language", "network", "1day", "3days",
    "7days", "14days", "28days", "mac", "openUDID", "utc", "current_plist_version", "current_xp", "current_coin",
    "current_jewel", "xp_to_next_level", "unlocked_quest", "hatake_num", "hatake_num_max", "last_quest_comp",
    "last_lvup", "total_sec", "total_wither", "total_jewel_spent", "total_coin_spent", "total_coin_gained",
    "total_quest_comp", "total_jewel_gained", "total_harvest", "total_deco", "total_plant",
    "total_notification_sent", "inapp_num", "gacha_icon_num", "gacha_deco_num", "tflg_jewel_icon",
    "tflg_inapp_offer", "tflg_whatis_tapjoy", "tflg_register_tapjoy", "tflg_limited_btn", "tflg_daily_market",
    "tflg_icon_gacha_pv", "tflg_deco_gacha_pv", "tflg_icon_pv", "tflg_icon_receive_btn", "tflg_icon_sent",
    "tflg_icon_received", "eventname"};
static_assert(std::size(kLevelLineKeys) == 53);

struct Window {
  double from, to;
  void (UserData::*set)(bool);
};
const Window kRetention[] = {
    {3600, 86400, &UserData::setOne_day},         {259200, 345600, &UserData::setThree_days},
    {604800, 691200, &UserData::setOne_week},     {1209600, 1296000, &UserData::setTwo_weeks},
    {2419200, 2505600, &UserData::setFour_weeks},
};

std::string seconds(double s) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.f", s);
  return buffer;
}

std::optional<std::string> get(const LogRecord& r, const char* key) {
  auto it = r.find(key);
  if (it == r.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> nonEmpty(const std::string& s) {
  if (s.empty()) return std::nullopt;
  return s;
}

const char* networkName(NetworkStatus status) {
  switch (status) {
    case NetworkStatus::WiFi: return "wifi";
    case NetworkStatus::Mobile: return "3g";
    default: return "notreachable";
  }
}

fnd::Date now() { return fnd::Clock::shared().now(); }

int64_t number(const LogRecord& r, const char* key) {
  auto v = get(r, key);
  return v ? std::strtoll(v->c_str(), nullptr, 10) : 0;
}

}  // namespace

UsageLog::Config UsageLog::Config::fromSettings() {
  const fnd::Settings& s = fnd::Settings::shared();
  Config c;
  c.logServer = s.host("log_server");
  c.debugLogServer = s.host("debug_log_server");
  c.bundleVersion = s.string("bundle_version");
  return c;
}

UsageLog::UsageLog(Config config) : config_(std::move(config)) {
  names_ = [](int32_t id) -> std::optional<std::string> {
    DataTableSource* source = DataTableSource::running();
    fnd::Value name;
    if (source) name = source->getMarketkeyvalueByID(id, "name_en");
    if (!name.isString()) return std::nullopt;
    return *name.string();
  };
}

UsageLog::~UsageLog() { waitForLines(); }

void UsageLog::setUserSource(std::function<RunningPlayer*()> user) { user_ = std::move(user); }
void UsageLog::setDeviceSource(std::function<LogDevice()> device) { device_ = std::move(device); }
void UsageLog::setItemNames(std::function<std::optional<std::string>(int32_t)> names) { names_ = std::move(names); }
void UsageLog::setAnalytics(svc::Analytics* analytics) { analytics_ = analytics; }
void UsageLog::setSession(fnd::URLSession* session) {
  session_ = [session] { return session; };
}
void UsageLog::setSessionSource(std::function<fnd::URLSession*()> session) { session_ = std::move(session); }
void UsageLog::setDebugUserSource(std::function<bool()> debugUser) { debugUser_ = std::move(debugUser); }

RunningPlayer* UsageLog::user() const { return user_ ? user_() : nullptr; }
UserData* UsageLog::data() const {
  RunningPlayer* u = user();
  return u ? u->playerRecord() : nullptr;
}
LogDevice UsageLog::device() const { return device_ ? device_() : LogDevice{}; }

bool UsageLog::debugUser() const {
  return debugUser_ ? debugUser_() : fnd::UserDefaults::standard().boolean("debugUser");
}

std::string UsageLog::logHost() const {
  UserData* d = data();
  std::string host = (d && d->DebugMode()) ? config_.debugLogServer : config_.logServer;
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host;
}

std::optional<std::string> UsageLog::startDay() const {
  UserData* d = data();
  if (!d || !d->StartTime()) return std::nullopt;
  return fnd::DateFormatter("yyyy-MM-dd").string(*d->StartTime());
}

// ---------------------------------------------------------------------------------------------
// Rules

std::string UsageLog::purchasedClass(std::optional<fnd::Date> lastPurchase, fnd::Date at) {
  return vipStatus(lastPurchase ? std::optional<double>(lastPurchase->unix()) : std::nullopt, at.unix());
}

void UsageLog::setRetentionMarkers(UserData& data, double totalSec) {
  for (const Window& w : kRetention)
    if (totalSec >= w.from && totalSec < w.to) (data.*w.set)(true);
}

std::string UsageLog::purchaseName(int32_t id, const std::function<std::optional<std::string>(int32_t)>& names) {
  auto item = [&](int32_t itemId) {
    auto name = names ? names(itemId) : std::nullopt;
    return name ? *name : std::string("(null)");
  };
  if (id >= 1900 && id <= 1902) return "CropGrow" + std::to_string(id - 1899);
  if (id >= 1903 && id <= 1905) return "CropMature" + std::to_string(id - 1902);
  if (id >= 1906 && id <= 1909) return "MushroomPurchase" + std::to_string(id - 1905);
  if (id == 1910) return "LimitedRouletteFirst";
  if (id == 1911) return "LimitedRoulette";
  if (id == 1912) return "PremiumRoulette";
  if (id == 1913 || id == 1914) return "MusoMode";
  if (id == 1915) return "purchase_event_timerecover";
  if (id >= 1500 && id <= 1649) return "ExpansionCoin";
  if (id >= 1650 && id <= 1799) return "ExpansionHeart";
  if (id >= 1800 && id <= 1899) return "InAppPurchase";
  if (id >= 1916 && id <= 1999) return "CropGrowandMature";
  if (id >= 2000 && id <= 3499) return "Unlock_" + item(id - 2000);
  if (id >= 3500 && id <= 3599) return "SatchelUpGrade";
  return item(id);
}

std::pair<std::string, std::string> UsageLog::paymentKind(const LogRecord& r) {
  if (number(r, "tier") > 0) return {"Cash", get(r, "cash").value_or("(null)")};
  if (int64_t coin = number(r, "coin"); coin >= 1) return {"Coin", std::to_string(coin)};
  if (int64_t jewel = number(r, "jewel"); jewel >= 1) return {"Jewel", std::to_string(jewel)};
  return {"FreeCoin", "0"};
}

std::string UsageLog::field(const std::optional<std::string>& value) {
  if (!value) return "(null)";
  return fnd::str::percentEscape(*value, fnd::str::Escape::UrlPlusReserved);
}

// ---------------------------------------------------------------------------------------------
// Records and lines

LogRecord UsageLog::eventRecord(std::string_view name, bool withMarkers) const {
  LogRecord r;
  UserData* d = data();
  RunningPlayer* u = user();
  LogDevice dev = device();
  const fnd::Date at = now();
  auto put = [&](const char* key, const std::optional<std::string>& value) {
    if (value) r[key] = *value;
  };
  auto since = [&](const std::optional<fnd::Date>& date) -> std::optional<std::string> {
    if (!date) return std::nullopt;
    return seconds(at.unix() - date->unix());
  };
  if (d) put("code", nonEmpty(d->userCode()));
  put("mac", dev.mac);
  put("openUDID", dev.openUDID);
  put("adID", dev.adID);
  if (d) put("purchased", purchasedClass(d->LastPurchaseTime(), at));
  put("app_ver", nonEmpty(config_.bundleVersion));
  put("model", dev.model);
  put("os", dev.os);
  put("country", dev.country);
  put("language", dev.language);
  put("network", networkName(dev.network));
  put("utc", glue::utcTimeStamp(at.unix()));
  put("eventname", std::string(name));
  if (d) {
    put("current_plist_version",
        std::to_string(d->major()) + "." + std::to_string(d->minor()) + "." + std::to_string(d->build()));
    if (withMarkers) {
      put("1day", std::to_string(int(d->one_day())));
      put("3days", std::to_string(int(d->three_days())));
      put("7days", std::to_string(int(d->one_week())));
      put("14days", std::to_string(int(d->two_weeks())));
      put("28days", std::to_string(int(d->four_weeks())));
    }
    put("current_lv", std::to_string(d->Lv()));
    put("current_xp", std::to_string(d->XP()));
    put("current_coin", std::to_string(d->Gold()));
    put("current_jewel", std::to_string(d->Jewel()));
    put("last_lvup", since(d->LastLvUpTime()));
    put("last_quest_comp", since(d->LastQuestCompleteTime()));
    put("total_sec", since(d->StartTime()));
    put("sec_after_tutorial_start", since(d->TutorialEndTime()));
    put("total_coin_gained", std::to_string(d->total_coin_gained()));
    put("total_jewel_gained", std::to_string(d->total_jewel_gained()));
    put("total_coin_spent", std::to_string(d->total_coin_spent()));
    put("total_jewel_spent", std::to_string(d->total_jewel_spent()));
    put("total_deco", std::to_string(d->total_deco()));
    put("total_plant", std::to_string(d->total_plant()));
    put("total_harvest", std::to_string(d->total_harvest()));
    put("total_wither", std::to_string(d->total_wither()));
    put("unlocked_quest", std::to_string(d->unlocked_quest()));
    put("total_quest_comp", std::to_string(d->total_quest_comp()));
    put("hatake_num", std::to_string(d->hatake_num()));
    put("hatake_num_max", std::to_string(d->hatake_num_max()));
    put("total_notification_sent", std::to_string(d->total_notification_sent()));
    put("inapp_num", std::to_string(d->inapp_num()));
  }
  if (u) put("xp_to_next_level", std::to_string(u->nextLevelXP()));
  return r;
}

std::string UsageLog::levelLineURL(const char* path, const LogRecord& record) const {
  UserData* d = data();
  std::string url = logHost() + "/mirel/" + path + "?i=";
  url += "!" + field(d ? nonEmpty(d->userCode()) : std::nullopt);
  url += "!" + field(startDay());
  for (const char* key : kLevelLineKeys) url += "!" + field(get(record, key));
  return url;
}

std::string UsageLog::purchaseLineURL(const LogRecord& record) const {
  UserData* d = data();
  LogDevice dev = device();
  auto [kind, amount] = paymentKind(record);
  std::optional<std::string> masterId = get(record, "master_id");
  std::optional<std::string> name;
  if (masterId) name = purchaseName(static_cast<int32_t>(std::strtol(masterId->c_str(), nullptr, 10)), names_);
  const std::optional<std::string> fields[] = {
      d ? nonEmpty(d->userCode()) : std::nullopt,
      startDay(),
      d ? std::optional<std::string>(std::to_string(d->Lv())) : std::nullopt,
      nonEmpty(config_.bundleVersion),
      get(record, "model"),
      dev.os,
      dev.country,
      get(record, "purchased"),
      masterId,
      kind,
      amount,
      name,
      d ? std::optional<std::string>(purchasedClass(d->LastPurchaseTime(), now())) : std::nullopt,
      dev.mac,
      dev.openUDID,
      dev.adID,
      get(record, "gacha_get_id"),
      get(record, "inapp_num"),
      get(record, "gacha_icon_num"),
      get(record, "eventname"),
  };
  std::string url = logHost() + "/mirel/purchase?i=";
  for (const auto& f : fields) url += "!" + field(f);
  return url;
}

// ---------------------------------------------------------------------------------------------
// The reports

void UsageLog::analytics(std::string_view name, const LogRecord& record, std::initializer_list<const char*> keys) {
  std::map<std::string, std::string> parameters;
  for (const char* key : keys)
    if (auto v = get(record, key)) parameters[key] = *v;
  (analytics_ ? *analytics_ : svc::Analytics::shared()).logEvent(std::string(name), parameters);
}

#define MIREL_STANDARD_SET \
  { "code", "mac", "openUDID", "current_lv", "current_coin", "total_deco", "total_quest_comp", "purchased" }

void UsageLog::logEvent(std::string_view name) {
  if (name.empty()) return;
  RunningPlayer* u = user();
  UserData* d = data();
  if (u) u->pushLogEvent(name);
  if (d && d->StartTime()) setRetentionMarkers(*d, now().unix() - d->StartTime()->unix());
  LogRecord record = eventRecord(name, true);
  analytics(name, record, MIREL_STANDARD_SET);
  if (name == "start" || name == "restart" || name == "f_level")
    send(levelLineURL("levellog", record));
  else if (d && d->Lv() == 2 && d->tutorialFinished())
    send(levelLineURL("level2", record));
}

void UsageLog::logEventWithID(std::string_view name, int32_t plistId) {
  if (name.empty()) return;
  RunningPlayer* u = user();
  UserData* d = data();
  if (u) u->pushLogEvent(name);
  LogRecord record = eventRecord(name, false);
  record["master_id"] = std::to_string(plistId);
  analytics(name, record, MIREL_STANDARD_SET);
  if (!debugUser() && d && d->Lv() == 2 && d->tutorialFinished()) send(levelLineURL("level2", record));
}

void UsageLog::errorEvent(std::string_view name, std::string_view) {
  // The error text stays on the device: it is not sent anywhere.
  if (name.empty()) return;
  RunningPlayer* u = user();
  UserData* d = data();
  if (u) u->pushLogEvent(name);
  if (d && d->StartTime()) setRetentionMarkers(*d, now().unix() - d->StartTime()->unix());
  LogRecord record = eventRecord(name, true);
  analytics(name, record, MIREL_STANDARD_SET);
  if (!debugUser() && d && d->Lv() == 2 && d->tutorialFinished()) send(levelLineURL("level2", record));
}

void UsageLog::purchaseEvent(std::string_view name, int32_t plistId, std::string_view cash, int64_t coin,
                             int64_t jewel, int32_t tier) {
  if (name.empty()) return;
  LogRecord record = eventRecord(name, false);
  record["master_id"] = std::to_string(plistId);
  record["cash"] = std::string(cash);
  record["coin"] = std::to_string(coin);
  record["jewel"] = std::to_string(jewel);
  record["tier"] = std::to_string(tier);
  analytics(name, record, {"code", "master_id", "cash", "coin", "jewel", "tier", "model", "os", "country", "language"});
  send(purchaseLineURL(record));
}

void UsageLog::tutorialEvent(std::string_view name) {
  if (name.empty()) return;
  LogRecord record = eventRecord(name, false);
  analytics(name, record, {"code", "app_ver", "model", "os", "country", "language", "utc", "total_sec"});
}

// ---------------------------------------------------------------------------------------------
// Sending

void UsageLog::send(std::string url) {
  if (logHost().empty()) {
    // Without a log host (no server domain set) the game runs offline; nothing to send.
    return;
  }
  fnd::URLRequest request(std::move(url), config_.timeOut);
  request.method = "GET";
  // The reply is never read: a few bytes of it are enough to see the line arrived.
  request.maxResponseBytes = kMaxLogReply;
  fnd::URLSession* session = session_ ? session_() : nullptr;
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(linesMutex_);
  reap(false);
  lines_.push_back(Line{std::thread([request, session, done] {
                          fnd::URLResult result = glue::sendSync(session, request);
                          (void)result;  // the reply and any failure are ignored
                          done->store(true);
                        }),
                        done});
}

void UsageLog::reap(bool all) {
  for (auto it = lines_.begin(); it != lines_.end();) {
    if (all || it->done->load()) {
      if (it->thread.joinable()) it->thread.join();
      it = lines_.erase(it);
    } else {
      ++it;
    }
  }
}

void UsageLog::waitForLines() {
  std::vector<Line> pending;
  {
    std::lock_guard lock(linesMutex_);
    pending.swap(lines_);
  }
  for (Line& line : pending)
    if (line.thread.joinable()) line.thread.join();
}

}  // namespace tessaly
