#pragma once
// NetworkClass: the one game-server client of the process. It forms the hosts from the server
// domain, builds and signs requests (the time-stamped path and the "X-CSUM" checksum), decides
// what counts as a reply, watches network availability, holds the device identifiers that
// requests carry, checks the device clock, and makes every request of the game server:
// registration, friend and activity lists, friend answers, counters, limited events and the
// two uploads. Replies that fail their checks are refused with one log line and change nothing.

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/Settings.h"
#include "foundation/Url.h"
#include "foundation/Value.h"
#include "tessaly/ClockDialogHost.h"
#include "tessaly/DeviceIdentity.h"
#include "tessaly/NetworkPlayer.h"
#include "tessaly/Reachability.h"
#include "tessaly/UsageLog.h"

// State of a list download.
enum class DownloadFlag : int32_t { Idle = 0, Running = 1, Failed = 2, Done = 3, Empty = 4 };

namespace fnd {
class RunLoop;
}

class NetworkClass : public fnd::Ref {
 public:
  using NetworkStatus = tessaly::NetworkStatus;

  // Hosts and secrets. fromSettings() reads them from the game's settings.
  struct Config {
    std::string serverDomain;
    std::string gameServer;      // origin used when the debug mode is off
    std::string testGameServer;  // origin used in debug mode
    fnd::Secret checksumSecret;
    fnd::Secret hardwareHashSalt;
    fnd::Secret eventHashConstant;
    std::string bundleVersion;
    std::string hardwareInterface = "en0";
    std::string staticHost;      // origin of the server-time file "tm.dat"
    static Config fromSettings();
  };

  // A callback of an event request: the result, or nothing.
  using EventCallback = std::function<void(std::optional<fnd::Value>)>;

  // Construction: each makes an instance with a new watcher (the platform's, for the given target).
  static fnd::RefPtr<NetworkClass> reachabilityForInternetConnection();
  static fnd::RefPtr<NetworkClass> reachabilityWithAddress(const sockaddr_in& address);
  static fnd::RefPtr<NetworkClass> reachabilityWithHostName(const std::string& host);
  static fnd::RefPtr<NetworkClass> reachabilityForLocalWiFi();

  NetworkClass(Config config, std::unique_ptr<tessaly::ReachabilityWatcher> watcher, bool localWiFi = false);
  ~NetworkClass() override;

  // Collaborators (set at launch; tests give their own).
  void setPlayerSource(std::function<NetworkPlayer*()> source);
  void setDeviceFacts(tessaly::DeviceFacts facts);       // before startNotifier; default: this machine
  void setSession(fnd::URLSession* session);             // default: the shared session
  void setRandom(std::function<int32_t()> random31);     // default: the shared 31-bit generator
  // Where the clock rule reads the server date from (default: HEAD of "tm.dat" on the static host).
  void setServerDateSource(std::function<std::optional<double>()> source);
  const Config& config() const { return config_; }

  // Set-up and identity.
  bool startNotifier();
  void stopNotifier();
  void dnsCheck();
  std::string serverURL() const;
  std::string hostname() const { return hostname_; }
  std::optional<std::string> MAChash() const { return MAChash_; }
  std::optional<std::string> crossAppDeviceId() const { return crossAppDeviceId_; }
  std::optional<std::string> AdvertisingIdentifier() const { return AdvertisingIdentifier_; }
  std::string hashedMAC() const;
  std::optional<std::string> getMACAddress() const;
  std::string getAdvertisingIdentifier() const;
  std::optional<std::string> getAdvertisingIdentifier2() const;
  std::optional<std::string> isAdvertisingTrackingEnabled() const;
  static std::string stringWithUUID();
  std::string timeStamp() const;
  std::string utcTimeStamp() const;
  int32_t getBootTimeSecs() const;

  // Signing.
  std::string stringAddTimestamp(const std::string& pathAndQuery) const;
  fnd::URLRequest makeRequest(const std::string& timestampedPathAndQuery, int timeOut) const;
  // makeRequest with the "X-CSUM" header over the timestamped path and query.
  fnd::URLRequest signedRequest(const std::string& pathAndQuery, int timeOut) const;
  static std::string sha256(std::string_view text);

  // Network availability.
  NetworkStatus currentReachabilityStatus();
  static NetworkStatus networkStatusForFlags(uint32_t flags) { return tessaly::networkStatusForFlags(flags); }
  static NetworkStatus localWiFiStatusForFlags(uint32_t flags) { return tessaly::localWiFiStatusForFlags(flags); }
  bool connectionRequired();

  // Device clock: YES when accepted. The layer, when given, shows the refusal dialog.
  bool checkTimeCheat(ClockDialogHost* layer);
  // Whether the device clock is checked at all: only with a static-content host, whose date is
  // the one the clock is held to. Offline (no host) the title's Play and the return to the
  // foreground both let the clock pass.
  bool clockCheckApplies() const { return !config_.staticHost.empty(); }

  // Registration, friends, activity.
  bool requestMyCode();
  bool updateMyCode();
  void beginDownloadFriendList();
  void beginDownloadActivityList();
  bool beginDeleteFriend(const fnd::Value& friendRecord);
  bool beginAcceptFriend(const fnd::Value& friendRecord);
  bool beginDenyFriend(const fnd::Value& friendRecord);
  int32_t beginRequestInvitationCount();
  int32_t beginRequestFirstAppliedCount();
  DownloadFlag downloadFlagFriendList() const { return DownloadFlag(downloadFlagFriendList_.load()); }
  DownloadFlag downloadFlagActivityList() const { return DownloadFlag(downloadFlagActivityList_.load()); }

  // Limited events. Callbacks run on the main thread, once per call.
  void beginAsyncGettingPoint(EventCallback callback, int32_t eventId);
  void beginAsyncLimitedEventRanking(int32_t from, int32_t bottom, EventCallback callback, int32_t eventID);
  void beginAsyncLimitedEventRankingSelf(EventCallback callback, int32_t eventID);
  void sendAsyncLimitedEventResult(int32_t saler, int32_t point, EventCallback callback);
  // A round's result as two steps, so that the very same request (salt and hash included) can be
  // kept and sent again until the server has answered it: the path and query made once (nothing
  // without a player record), then each sending of it.
  std::optional<std::string> limitedEventResultQuery(int32_t saler, int32_t point);
  enum class ResultAnswer { Accepted, Refused, NoAnswer };
  void sendLimitedEventResult(const std::string& pathAndQuery, std::function<void(ResultAnswer)> callback);
  void beginAsyncLimitedEventCurrentID(EventCallback callback);
  void beginAsyncValidateLimitedEvent(int32_t eventId, EventCallback callback);
  std::optional<fnd::Value> beginSyncGettingEventProperty(int32_t eventId);
  void beginAsyncGettingFriendList(int32_t eventId, EventCallback callback);  // answers nothing, by design
  void beginAsyncGettingForceDownload(std::function<void()> callback, int32_t eventId);
  bool limitedEventForceDownload() const { return limitedEventForceDownload_.load(); }

  // Team queries (the same forms as their event twins).
  std::optional<fnd::Value> beginSyncGettingEventTeamProperty(int32_t eventId);
  int32_t beginRequestTeamApply(int32_t eventId);
  int32_t beginRequestTeamMember(int32_t eventId);
  int32_t beginRequestTeam(int32_t eventId);
  void sendAsyncLimitedEventTeamResult(int32_t point, EventCallback callback, int32_t eventId);
  void beginAsyncLimitedEventTeamRanking(int32_t from, int32_t bottom, EventCallback callback, int32_t eventID);
  void beginAsyncLimitedEventTeamRankingSelf(EventCallback callback, int32_t eventID);

  // The POST "/farm2/up": the farm snapshot archive (type "farmdata") or the friend list as an
  // XML property list (type "friends"). Asynchronous; the reply changes nothing.
  void uploadFarmSnapshot(std::span<const uint8_t> archive);
  // The friend list is sent when it holds entries (false otherwise); in debug mode a copy is
  // written to the documents folder as "Friends".
  bool uploadFriendList(const fnd::Value& friends);
  fnd::URLRequest uploadRequest(const std::string& type, const std::string& filename,
                                std::span<const uint8_t> file) const;

  // Usage and purchase logs (UsageLog.h), with this client's device identifiers and network.
  void logEvent(std::string_view event);
  void logEventWithID(std::string_view event, int32_t plistId);
  void errorEvent(std::string_view event, std::string_view error);
  void purchaseEvent(std::string_view event, int32_t plistId, std::string_view cash, int64_t coin, int64_t jewel,
                     int32_t tier);
  void tutorialEvent(std::string_view event);
  void logParameters() {}
  tessaly::UsageLog& usageLog() { return *usageLog_; }
  tessaly::LogDevice logDevice();

  // The notification posted on every change of availability, with this instance as its object.
  static constexpr const char* kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

 private:
  NetworkPlayer* player() const;
  int64_t nowSeconds() const;
  fnd::URLResult sendSync(const fnd::URLRequest& request) const;
  void sendAsync(const fnd::URLRequest& request, std::function<void(fnd::URLResult)> onMain) const;
  fnd::URLRequest eventRequest(const std::string& pathAndQuery) const;
  void eventAsync(const std::string& what, const std::string& pathAndQuery, EventCallback callback,
                  std::function<std::optional<fnd::Value>(const fnd::Value&, std::string*)> check);
  std::optional<fnd::Value> eventSync(const std::string& what, const std::string& pathAndQuery,
                                      std::function<std::optional<fnd::Value>(const fnd::Value&, std::string*)> check);
  bool hasUserCode();
  // Starts a list download: Running, or Failed (and false) when offline or without a user code.
  bool beginListDownload(const char* what, std::atomic<int32_t>& flag);
  std::optional<std::string> signedText(const std::string& what, const std::string& pathAndQuery, int timeOut);
  // Whether no game server is configured (said once the first time).
  bool withoutGameServer();
  // The registration itself, by a caller that saw `endedBefore` registrations ended before it
  // waited for its turn (see requestMyCode).
  bool registerCode(uint64_t endedBefore);
  bool friendAnswer(const char* path, const fnd::Value& friendRecord);
  int32_t teamCount(const char* path, int32_t eventId);
  std::string friendListQuery() const;
  void storeFriendList(const fnd::Value& parsed);
  std::string makeSalt() const;
  void reachabilityChanged();

  Config config_;
  std::unique_ptr<tessaly::ReachabilityWatcher> watcher_;
  bool localWiFiRef_ = false;
  bool scheduled_ = false;
  fnd::RunLoop* notifyLoop_ = nullptr;  // where change notices are posted
  std::function<NetworkPlayer*()> playerSource_;
  std::optional<tessaly::DeviceFacts> facts_;
  fnd::URLSession* session_ = nullptr;
  std::function<int32_t()> random_;
  std::function<std::optional<double>()> serverDate_;
  std::recursive_mutex registrationMutex_;  // one registration at a time
  std::atomic<uint64_t> registrationsEnded_{0};  // tries that ended, answered or not
  std::atomic<bool> offlineNoted_{false};   // "no game server" said once

  std::string hostname_;
  std::optional<std::string> MAChash_;
  std::optional<std::string> crossAppDeviceId_;
  std::optional<std::string> AdvertisingIdentifier_;

  std::atomic<int32_t> downloadFlagFriendList_{0};
  std::atomic<int32_t> downloadFlagActivityList_{0};
  // Set while the list's downloads are refused, so a run of refusals is logged once.
  std::atomic<bool> friendListRefused_{false}, activityListRefused_{false};
  std::atomic<bool> limitedEventForceDownload_{false};
  std::unique_ptr<tessaly::UsageLog> usageLog_ = makeUsageLog();
  std::unique_ptr<tessaly::UsageLog> makeUsageLog();
};

// Server date from an HTTP HEAD request (seconds since 1970).
namespace HttpHead {
std::optional<double> dateFromUrl(const std::string& url, fnd::URLSession* session = nullptr);
std::optional<double> dateFromHttpHeader(const std::optional<std::string>& text);
}  // namespace HttpHead
