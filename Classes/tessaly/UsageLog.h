#pragma once
// UsageLog: what the player does, reported two ways. Every event goes to the usage-analytics
// service under its name with a small parameter set; some also go to the log server as one line
// of "!"-separated fields: the level log (start, restart, level-up), the level-2 log (what a
// player at level 2 does after the tutorial) and the purchase log (every spending).
//
// A line is formed on the caller's thread from one reading of the player record, then sent on a
// thread of its own (GET, 10 s time-out, reply ignored); the caller never waits for the network.
// Every field of a line is percent-escaped with the reserved set (";,/?:@&=+$#!" and the blank
// besides what a URL may not hold), so no value can break the line or the URL. A missing value
// is left out of the event record and appears as "(null)" in a line.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/Date.h"
#include "foundation/Url.h"
#include "tessaly/Reachability.h"

class UserData;
namespace svc {
class Analytics;
}

namespace tessaly {

class RunningPlayer;

// The event record: named text values; a missing value has no entry.
using LogRecord = std::map<std::string, std::string>;

// What the device tells about itself, read when an event is logged.
struct LogDevice {
  std::optional<std::string> mac;       // the hashed hardware identifier
  std::optional<std::string> openUDID;  // the identifier shared across applications
  std::optional<std::string> adID;      // the advertising identifier
  std::optional<std::string> model, os, country, language;
  NetworkStatus network = NetworkStatus::None;
};

class UsageLog {
 public:
  struct Config {
    std::string logServer;       // origin of the log host
    std::string debugLogServer;  // used while the record's DebugMode is on
    std::string bundleVersion;
    double timeOut = 10;
    static Config fromSettings();
  };

  explicit UsageLog(Config config);
  // Waits for the lines still in flight (each bounded by the time-out).
  ~UsageLog();
  UsageLog(const UsageLog&) = delete;
  UsageLog& operator=(const UsageLog&) = delete;

  // Collaborators (set at launch; tests give their own).
  void setUserSource(std::function<RunningPlayer*()> user);
  void setDeviceSource(std::function<LogDevice()> device);
  // The English name ("name_en") of a market item, or nothing (default: the "MarketSdMirel" row
  // of the data-table store).
  void setItemNames(std::function<std::optional<std::string>(int32_t id)> names);
  void setAnalytics(svc::Analytics* analytics);  // default: the shared service
  void setSession(fnd::URLSession* session);     // default: the shared session
  void setSessionSource(std::function<fnd::URLSession*()> session);
  // Whether the preference "debugUser" is on (default: the standard preferences).
  void setDebugUserSource(std::function<bool()> debugUser);
  const Config& config() const { return config_; }

  // The five reports. Nothing happens for an empty name.
  void logEvent(std::string_view name);
  void logEventWithID(std::string_view name, int32_t plistId);
  void errorEvent(std::string_view name, std::string_view error);
  void purchaseEvent(std::string_view name, int32_t plistId, std::string_view cash, int64_t coin, int64_t jewel,
                     int32_t tier);
  void tutorialEvent(std::string_view name);

  // Blocks until every line sent so far has finished (tests, shutdown).
  void waitForLines();

  // --- the rules, on their own ---
  // "free" without a purchase; "ip" more than 30 days after it; else "vip".
  static std::string purchasedClass(std::optional<fnd::Date> lastPurchase, fnd::Date now);
  // Sets the retention markers whose window holds totalSec (lower bound in, upper out).
  static void setRetentionMarkers(UserData& data, double totalSec);
  // The purchase log's name for a master id.
  static std::string purchaseName(int32_t masterId, const std::function<std::optional<std::string>(int32_t)>& names);
  // The payment kind and amount of a purchase record: Cash, Coin, Jewel or FreeCoin.
  static std::pair<std::string, std::string> paymentKind(const LogRecord& record);
  // A field of a line: the value escaped, "(null)" when missing.
  static std::string field(const std::optional<std::string>& value);

  // The record of an event (the keys of the standard record; retention markers when asked).
  LogRecord eventRecord(std::string_view name, bool withMarkers) const;
  // The URL of a level ("levellog") or level-2 ("level2") line, and of a purchase line.
  std::string levelLineURL(const char* path, const LogRecord& record) const;
  std::string purchaseLineURL(const LogRecord& record) const;

 private:
  RunningPlayer* user() const;
  UserData* data() const;
  LogDevice device() const;
  std::string logHost() const;
  std::optional<std::string> startDay() const;
  bool debugUser() const;
  void analytics(std::string_view name, const LogRecord& record, std::initializer_list<const char*> keys);
  void send(std::string url);
  void reap(bool all);

  Config config_;
  std::function<RunningPlayer*()> user_;
  std::function<LogDevice()> device_;
  std::function<std::optional<std::string>(int32_t)> names_;
  std::function<bool()> debugUser_;
  svc::Analytics* analytics_ = nullptr;
  std::function<fnd::URLSession*()> session_;

  struct Line {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex linesMutex_;
  std::vector<Line> lines_;
};

}  // namespace tessaly
