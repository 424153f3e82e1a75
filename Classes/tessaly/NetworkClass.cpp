#include "tessaly/NetworkClass.h"

#include <filesystem>

#include "foundation/Files.h"
#include "foundation/Locale.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "services/Device.h"
#include "tessaly/Digest.h"
#include "tessaly/EventReplies.h"
#include "tessaly/PlatformGlue.h"
#include "tessaly/PlistUpload.h"
#include "tessaly/Replies.h"
#include "tessaly/RequestSigning.h"

using tessaly::queryComponent;

namespace {
constexpr const char* kTag = "net";
constexpr int kRegistrationTimeOut = 30;
constexpr int kRequestTimeOut = 5;
constexpr int kEventTimeOut = 5;
constexpr int kHeadTimeOut = 10;
constexpr int kClockTolerance = 360;
// The largest reply the game server sends is a farm snapshot, which a visit takes up to 8 MB; a
// reply that grows past this is cut off as it arrives.
constexpr int64_t kMaxServerReply = 8 << 20;
// An event reply is a few rows.
constexpr int64_t kMaxEventReply = 1 << 20;

std::string text(const std::optional<std::string>& value) { return value ? *value : std::string("(null)"); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and collaborators

NetworkClass::Config NetworkClass::Config::fromSettings() {
  const fnd::Settings& s = fnd::Settings::shared();
  Config c;
  c.serverDomain = s.serverDomain();
  c.gameServer = s.host("game_server");
  c.testGameServer = s.host("test_game_server");
  c.checksumSecret = s.secret("checksum_secret");
  c.hardwareHashSalt = s.secret("hardware_hash_salt");
  c.eventHashConstant = s.secret("event_hash_constant");
  c.bundleVersion = s.string("bundle_version");
  c.hardwareInterface = s.string("hardware_interface");
  c.staticHost = s.host("static_host");
  return c;
}

NetworkClass::NetworkClass(Config config, std::unique_ptr<tessaly::ReachabilityWatcher> watcher, bool localWiFi)
    : config_(std::move(config)), watcher_(std::move(watcher)), localWiFiRef_(localWiFi) {}

NetworkClass::~NetworkClass() { stopNotifier(); }

void NetworkClass::setPlayerSource(std::function<NetworkPlayer*()> source) { playerSource_ = std::move(source); }
void NetworkClass::setDeviceFacts(tessaly::DeviceFacts facts) { facts_ = std::move(facts); }
void NetworkClass::setSession(fnd::URLSession* session) { session_ = session; }
void NetworkClass::setRandom(std::function<int32_t()> random31) { random_ = std::move(random31); }
void NetworkClass::setServerDateSource(std::function<std::optional<double>()> source) {
  serverDate_ = std::move(source);
}

NetworkPlayer* NetworkClass::player() const { return playerSource_ ? playerSource_() : nullptr; }

int64_t NetworkClass::nowSeconds() const { return static_cast<int64_t>(tessaly::glue::nowUnix()); }

// ---------------------------------------------------------------------------------------------
// Set-up and identity

namespace {
std::optional<std::string> hardwareAddressText(const std::string& interfaceName) {
  if (auto address = svc::Device::hardwareAddressOf(interfaceName)) return svc::Device::hardwareAddressText(*address);
  return std::nullopt;
}
}  // namespace

tessaly::DeviceFacts tessaly::DeviceFacts::current(const std::string& macInterface) {
  DeviceFacts f;
  f.macAddress = hardwareAddressText(macInterface);
  if (auto shared = svc::DeviceIdentifierProvider::shared().identifier(); shared && !shared->empty())
    f.crossAppId = sha256Hex("mirel-device:" + *shared).substr(0, 40);
  const svc::Device& device = svc::Device::current();
  if (!device.systemVersion().empty()) f.systemVersion = device.systemVersion();
  if (!device.machine().empty()) f.machine = device.machine();
  auto languages = fnd::Locale::preferredLanguages();
  if (!languages.empty()) f.language = languages.front();
  f.countryCode = fnd::Locale::current().countryCode();
  return f;
}

bool NetworkClass::startNotifier() {
  if (!facts_) facts_ = tessaly::DeviceFacts::current(config_.hardwareInterface);
  MAChash_ = hashedMAC();
  crossAppDeviceId_ = facts_->crossAppId;
  AdvertisingIdentifier_ = getAdvertisingIdentifier();
  if (!watcher_) return false;
  notifyLoop_ = fnd::RunLoop::current();
  scheduled_ = watcher_->schedule([this] { reachabilityChanged(); });
  return scheduled_;
}

void NetworkClass::stopNotifier() {
  if (watcher_ && scheduled_) watcher_->unschedule();
  scheduled_ = false;
}

void NetworkClass::reachabilityChanged() {
  // The notice goes out on the run loop that started the watching, whichever thread noticed
  // the change.
  if (!notifyLoop_ || fnd::RunLoop::current() == notifyLoop_) {
    tessaly::glue::postNotification(kReachabilityChangedNotification, this);
    return;
  }
  fnd::RefPtr<NetworkClass> self(this);
  notifyLoop_->post([self] { tessaly::glue::postNotification(kReachabilityChangedNotification, self.get()); });
}

void NetworkClass::dnsCheck() { hostname_ = config_.serverDomain; }

std::string NetworkClass::serverURL() const {
  NetworkPlayer* p = player();
  std::string origin = (p && p->debugMode()) ? config_.testGameServer : config_.gameServer;
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  return origin;
}

std::optional<std::string> NetworkClass::getMACAddress() const {
  return facts_ ? facts_->macAddress : hardwareAddressText(config_.hardwareInterface);
}

std::string NetworkClass::hashedMAC() const {
  return tessaly::md5HexUpper(text(getMACAddress()) + config_.hardwareHashSalt.reveal());
}

std::optional<std::string> NetworkClass::getAdvertisingIdentifier2() const {
  if (!facts_ || !facts_->advertisingManager || !facts_->trackingEnabled) return std::nullopt;
  return facts_->advertisingId;
}

std::string NetworkClass::getAdvertisingIdentifier() const {
  auto id = getAdvertisingIdentifier2();
  return id ? *id : std::string("00000000-0000-0000-0000-000000000000");
}

std::optional<std::string> NetworkClass::isAdvertisingTrackingEnabled() const {
  if (!facts_ || !facts_->advertisingManager) return std::nullopt;
  return facts_->trackingEnabled ? "true" : "false";
}

std::string NetworkClass::stringWithUUID() { return tessaly::glue::newUUID(); }

std::string NetworkClass::timeStamp() const { return tessaly::glue::localTimeStamp(tessaly::glue::nowUnix()); }

std::string NetworkClass::utcTimeStamp() const { return tessaly::glue::utcTimeStamp(tessaly::glue::nowUnix()); }

int32_t NetworkClass::getBootTimeSecs() const { return static_cast<int32_t>(tessaly::glue::bootTimeUnix()); }

// ---------------------------------------------------------------------------------------------
// Signing and sending

std::string NetworkClass::stringAddTimestamp(const std::string& pathAndQuery) const {
  return tessaly::addTimestamp(pathAndQuery, nowSeconds(), config_.bundleVersion);
}

fnd::URLRequest NetworkClass::makeRequest(const std::string& timestampedPathAndQuery, int timeOut) const {
  fnd::URLRequest request;
  request.url = serverURL() + timestampedPathAndQuery;
  request.method = "GET";
  request.timeout = timeOut;
  request.maxResponseBytes = kMaxServerReply;
  return request;
}

fnd::URLRequest NetworkClass::signedRequest(const std::string& pathAndQuery, int timeOut) const {
  std::string stamped = stringAddTimestamp(pathAndQuery);
  fnd::URLRequest request = makeRequest(stamped, timeOut);
  request.headers.emplace_back(tessaly::kChecksumHeader, tessaly::requestChecksum(stamped, config_.checksumSecret.reveal()));
  return request;
}

std::string NetworkClass::sha256(std::string_view textToHash) { return tessaly::sha256Hex(textToHash); }

fnd::URLResult NetworkClass::sendSync(const fnd::URLRequest& request) const {
  return tessaly::glue::sendSync(session_, request);
}

void NetworkClass::sendAsync(const fnd::URLRequest& request, std::function<void(fnd::URLResult)> onMain) const {
  tessaly::glue::sendAsync(session_, request, std::move(onMain));
}

// Without a game server (the shipped settings) nothing is sent; that is said once, not as a
// transport error at every request.
bool NetworkClass::withoutGameServer() {
  if (!serverURL().empty()) return false;
  if (!offlineNoted_.exchange(true))
    fnd::logInfo(kTag, "no game server is configured (server_domain is empty): registration, friends, uploads and "
                       "other game-server requests stay offline");
  return true;
}

std::optional<std::string> NetworkClass::signedText(const std::string& what, const std::string& pathAndQuery,
                                                    int timeOut) {
  if (withoutGameServer()) return std::nullopt;
  fnd::URLResult result = sendSync(signedRequest(pathAndQuery, timeOut));
  std::string reason;
  auto body = tessaly::receivedText(result, &reason);
  if (!body) fnd::logWarning(kTag, what, ": no reply (", reason, ")");
  return body;
}

// ---------------------------------------------------------------------------------------------
// Network availability

NetworkClass::NetworkStatus NetworkClass::currentReachabilityStatus() {
  if (!watcher_) return NetworkStatus::None;
  auto flags = watcher_->flags();
  if (!flags) return NetworkStatus::None;
  return localWiFiRef_ ? localWiFiStatusForFlags(*flags) : networkStatusForFlags(*flags);
}

bool NetworkClass::connectionRequired() {
  if (!watcher_) return false;
  auto flags = watcher_->flags();
  return flags && (*flags & tessaly::kFlagConnectionRequired);
}

// ---------------------------------------------------------------------------------------------
// Device clock

bool NetworkClass::checkTimeCheat(ClockDialogHost* layer) {
  NetworkPlayer* p = player();
  if (!p) {
    fnd::logError(kTag, "clock check without a player record");
    return false;
  }
  int32_t boot = getBootTimeSecs();
  int32_t stored = p->lastRebootMilSec();
  if (p->timeCheatOff()) return true;
  int64_t drift = int64_t(boot) - int64_t(stored);
  if (drift >= -kClockTolerance && drift <= kClockTolerance) {
    p->setLastRebootMilSec(boot);
    return true;
  }
  std::optional<double> serverDate;
  if (currentReachabilityStatus() != NetworkStatus::None) {
    // Reading the date costs a request of up to 10 s; without a network it cannot succeed, so
    // it is not tried then.
    serverDate = serverDate_ ? serverDate_()
                             : HttpHead::dateFromUrl(config_.staticHost + "/tm.dat", session_);
  } else {
    fnd::logInfo(kTag, "clock check: no network");
    if (layer) {
      if (stored != 0)
        layer->showClockDialog("n7title", "n7content");
      else
        layer->showClockDialog("n34title", "n34content");
    }
    return false;
  }
  if (!serverDate) {
    fnd::logInfo(kTag, "clock check: no server date");
    if (layer) layer->showClockDialog("n7title", "n7content");
    return false;
  }
  double difference = tessaly::glue::nowUnix() - *serverDate;
  if (difference > kClockTolerance || difference < -kClockTolerance) {
    fnd::logInfo(kTag, "clock check: device clock off by ", static_cast<int64_t>(difference), " s");
    if (layer) layer->showClockDialog("n47title", "n47content");
    return false;
  }
  p->setLastRebootMilSec(boot);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Registration

// One registration at a time. A caller that waited while another's try ran takes that try's
// answer: the code it stored, or its failure. Sending again would register a second code for the
// installation, or, with the server silent, hold this caller (the main thread, for the world map)
// for a time-out of its own after the one it waited through.
bool NetworkClass::requestMyCode() { return registerCode(registrationsEnded_.load()); }

bool NetworkClass::registerCode(uint64_t endedBefore) {
  std::lock_guard<std::recursive_mutex> lock(registrationMutex_);
  NetworkPlayer* p = player();
  if (!p) return false;
  if (registrationsEnded_.load() != endedBefore) {
    auto code = p->userCode();
    const bool has = code && !code->empty();
    fnd::logInfo(kTag, "registration: the try this one waited for ", has ? "stored a code" : "failed", "; none sent again");
    return has;
  }
  struct Ended {
    std::atomic<uint64_t>& count;
    ~Ended() { ++count; }
  } ended{registrationsEnded_};
  const tessaly::DeviceFacts facts = facts_ ? *facts_ : tessaly::DeviceFacts{};
  std::string query = "/registration2/uuid?uuid=" + queryComponent(p->uuid()) + "&mac=" + queryComponent(MAChash_) +
                      "&oudid=" + queryComponent(crossAppDeviceId_) + "&os=" + queryComponent(facts.systemVersion) +
                      "&lang=" + queryComponent(facts.language) + "&country=" + queryComponent(facts.countryCode) +
                      "&model=" + queryComponent(facts.machine);
  auto body = signedText("registration", query, kRegistrationTimeOut);
  if (!body) return false;
  if (body->size() > tessaly::kMostUserCodeLetters) {
    fnd::logError(kTag, "registration refused: the reply is ", body->size(), " letters, more than the ",
                  tessaly::kMostUserCodeLetters, " a user code has");
    return false;
  }
  auto code = tessaly::userCodeFromReply(*body);
  if (!code) {
    fnd::logWarning(kTag, "registration refused: the reply is not a user code");
    return false;
  }
  p->setUserCode(*code);
  return true;
}

bool NetworkClass::updateMyCode() {
  NetworkPlayer* p = player();
  if (!p) return false;
  std::string query = "/registration2/code?code=" + queryComponent(p->userCode()) + "&uuid=" +
                      queryComponent(p->uuid()) + "&mac=" + queryComponent(MAChash_) + "&oudid=" +
                      queryComponent(crossAppDeviceId_);
  auto body = signedText("code update", query, kRegistrationTimeOut);
  return body && *body == "SUCCESS";
}

bool NetworkClass::hasUserCode() {
  // One registration at a time: a list download on a background thread and the launch must not
  // register two codes for one installation.
  const uint64_t endedBefore = registrationsEnded_.load();
  std::lock_guard<std::recursive_mutex> lock(registrationMutex_);
  NetworkPlayer* p = player();
  if (!p) return false;
  auto code = p->userCode();
  if (code && !code->empty()) return true;
  return registerCode(endedBefore);
}

// ---------------------------------------------------------------------------------------------
// Friend and activity lists

std::string NetworkClass::friendListQuery() const {
  NetworkPlayer* p = player();
  if (!p) return "/list2/friendlist?";
  std::string q = "/list2/friendlist?code=" + queryComponent(p->userCode());
  q += "&lv=" + std::to_string(p->lv());
  auto name = p->fbName();
  q += "&name=" + queryComponent(name ? *name : std::string());
  q += "&mac=" + queryComponent(MAChash_);
  q += "&oudid=" + queryComponent(crossAppDeviceId_);
  q += "&adid=" + queryComponent(AdvertisingIdentifier_);
  auto farm = p->farmName();
  if (!farm || *farm != p->defaultFarmName()) q += "&farm_name=" + queryComponent(farm);
  q += "&icon_id=" + std::to_string(p->currentIcon());
  q += "&vip=" + tessaly::vipStatus(p->lastPurchaseTime(), tessaly::glue::nowUnix());
  const tessaly::DeviceFacts facts = facts_ ? *facts_ : tessaly::DeviceFacts{};
  q += "&lang=" + queryComponent(facts.language);
  q += "&country=" + queryComponent(facts.countryCode);
  auto comment = p->farmComment();
  if (comment && !comment->empty()) q += "&farm_comment=" + queryComponent(*comment);
  return q;
}

bool NetworkClass::beginListDownload(const char* what, std::atomic<int32_t>& flag) {
  if (currentReachabilityStatus() == NetworkStatus::None) {
    flag = int32_t(DownloadFlag::Failed);
    return false;
  }
  flag = int32_t(DownloadFlag::Running);
  if (!hasUserCode()) {
    fnd::logWarning(kTag, what, ": no user code");
    flag = int32_t(DownloadFlag::Failed);
    return false;
  }
  return true;
}

namespace {

// The list a list download answered, or nothing with `flag` set: Empty when the server answered
// `emptyMarker` (nothing to list), Failed when the reply was refused or is not a list. `refused`
// holds whether the last download of the list was refused: a run of refusals logs its first one,
// and the answer that ends it says so.
std::optional<fnd::Value> receivedList(const fnd::URLResult& result, const char* what, const char* emptyMarker,
                                       std::atomic<int32_t>& flag, std::atomic<bool>& refused) {
  auto refuse = [&](const std::string& reason) {
    if (!refused.exchange(true)) fnd::logWarning(kTag, what, " refused: ", reason, "; the same is not logged again until it is answered");
    else fnd::logDebug(kTag, what, " refused again: ", reason);
    flag = int32_t(DownloadFlag::Failed);
    return std::nullopt;
  };
  std::string reason;
  auto body = tessaly::receivedText(result, &reason);
  if (!body) return refuse(reason);
  if (*body == emptyMarker) {
    if (refused.exchange(false)) fnd::logInfo(kTag, what, " answered again");
    flag = int32_t(DownloadFlag::Empty);
    return std::nullopt;
  }
  auto parsed = tessaly::parseTextPropertyList(*body, &reason);
  if (!parsed || !tessaly::asArray(*parsed)) return refuse(parsed ? std::string("reply is not a list") : reason);
  if (refused.exchange(false)) fnd::logInfo(kTag, what, " answered again");
  return parsed;
}

}  // namespace

void NetworkClass::beginDownloadFriendList() {
  if (!beginListDownload("friend list", downloadFlagFriendList_)) return;
  fnd::RefPtr<NetworkClass> self(this);
  sendAsync(signedRequest(friendListQuery(), kRequestTimeOut), [self](fnd::URLResult result) {
    auto parsed = receivedList(result, "friend list", "error:no_friend", self->downloadFlagFriendList_,
                               self->friendListRefused_);
    if (parsed) self->storeFriendList(*parsed);
  });
}

void NetworkClass::storeFriendList(const fnd::Value& parsed) {
  NetworkPlayer* p = player();
  if (!p) {
    downloadFlagFriendList_ = int32_t(DownloadFlag::Failed);
    return;
  }
  fnd::Value old = p->friendData();
  fnd::Value list = tessaly::glue::starredFriendList(parsed, old);
  p->setFriendData(std::move(list));
  p->setupFriendDictionary();
  downloadFlagFriendList_ = int32_t(DownloadFlag::Done);
  p->setFriendPlistUpdateDate(tessaly::glue::nowUnix());
}

void NetworkClass::beginDownloadActivityList() {
  if (!beginListDownload("activity list", downloadFlagActivityList_)) return;
  NetworkPlayer* p = player();
  std::string query = "/list2/activitylist?code=" + queryComponent(p ? p->userCode() : std::nullopt);
  fnd::RefPtr<NetworkClass> self(this);
  sendAsync(signedRequest(query, kRequestTimeOut), [self](fnd::URLResult result) {
    auto parsed = receivedList(result, "activity list", "error:no_activity", self->downloadFlagActivityList_,
                               self->activityListRefused_);
    if (!parsed) return;
    NetworkPlayer* p = self->player();
    if (!p) {
      self->downloadFlagActivityList_ = int32_t(DownloadFlag::Failed);
      return;
    }
    p->setActivityData(*parsed);
    self->downloadFlagActivityList_ = int32_t(DownloadFlag::Done);
    p->setActivityPlistUpdateDate(tessaly::glue::nowUnix());
  });
}

// ---------------------------------------------------------------------------------------------
// Friend answers and counters

bool NetworkClass::friendAnswer(const char* path, const fnd::Value& friendRecord) {
  NetworkPlayer* p = player();
  if (!p) return false;
  auto friendCode = tessaly::memberText(friendRecord, "code");
  std::string query = std::string(path) + "?code=" + queryComponent(p->userCode()) + "&friend_code=" +
                      queryComponent(friendCode);
  auto body = signedText(path, query, kRequestTimeOut);
  return body && *body == "SUCCESS";
}

bool NetworkClass::beginDeleteFriend(const fnd::Value& friendRecord) {
  return friendAnswer("/friend2/remove", friendRecord);
}
bool NetworkClass::beginAcceptFriend(const fnd::Value& friendRecord) {
  return friendAnswer("/friend2/approve", friendRecord);
}
bool NetworkClass::beginDenyFriend(const fnd::Value& friendRecord) {
  return friendAnswer("/friend2/reject", friendRecord);
}

int32_t NetworkClass::beginRequestInvitationCount() {
  NetworkPlayer* p = player();
  if (!p) return -1;
  fnd::URLResult result =
      sendSync(signedRequest("/list2/get_apply?code=" + queryComponent(p->userCode()) + "&type=code", kRequestTimeOut));
  return tessaly::countFromReply(tessaly::receivedBody(result), true);
}

int32_t NetworkClass::beginRequestFirstAppliedCount() {
  NetworkPlayer* p = player();
  if (!p) return -1;
  fnd::URLResult result = sendSync(
      signedRequest("/list2/get_apply?code=" + queryComponent(p->userCode()) + "&type=normal", kRequestTimeOut));
  return tessaly::countFromReply(tessaly::receivedBody(result), false);
}

// ---------------------------------------------------------------------------------------------
// Limited events

fnd::URLRequest NetworkClass::eventRequest(const std::string& pathAndQuery) const {
  fnd::URLRequest request;
  request.url = serverURL() + pathAndQuery;
  request.method = "GET";
  request.timeout = kEventTimeOut;
  request.maxResponseBytes = kMaxEventReply;
  return request;
}

void NetworkClass::eventAsync(const std::string& what, const std::string& pathAndQuery, EventCallback callback,
                              std::function<std::optional<fnd::Value>(const fnd::Value&, std::string*)> check) {
  fnd::RefPtr<NetworkClass> self(this);
  sendAsync(eventRequest(pathAndQuery), [self, what, callback = std::move(callback),
                                         check = std::move(check)](fnd::URLResult result) {
    std::string reason;
    std::optional<fnd::Value> delivered;
    if (auto body = tessaly::receivedText(result, &reason)) {
      if (auto parsed = tessaly::parseTextPropertyList(*body, &reason)) delivered = check(*parsed, &reason);
    }
    if (!delivered) fnd::logWarning(kTag, what, " refused: ", reason);
    if (callback) callback(std::move(delivered));
  });
}

std::optional<fnd::Value> NetworkClass::eventSync(
    const std::string& what, const std::string& pathAndQuery,
    std::function<std::optional<fnd::Value>(const fnd::Value&, std::string*)> check) {
  fnd::URLResult result = sendSync(eventRequest(pathAndQuery));
  std::string reason;
  std::optional<fnd::Value> delivered;
  if (auto body = tessaly::receivedText(result, &reason)) {
    if (auto parsed = tessaly::parseTextPropertyList(*body, &reason)) delivered = check(*parsed, &reason);
  }
  if (!delivered) fnd::logWarning(kTag, what, " refused: ", reason);
  return delivered;
}

namespace {
// A ranking row: its place, the farm's code, name and icon, and its points.
constexpr const char* kRankingFields[] = {"rank", "code", "name", "icon", "point"};
constexpr const char* kRankingNumbers[] = {"rank", "icon", "point"};
constexpr tessaly::RowFormat kRankingRow{kRankingFields, kRankingNumbers};

using Check = std::function<std::optional<fnd::Value>(const fnd::Value&, std::string*)>;

Check fromEventCheck(std::function<tessaly::EventCheck(const fnd::Value&)> f) {
  return [f = std::move(f)](const fnd::Value& v, std::string* reason) -> std::optional<fnd::Value> {
    tessaly::EventCheck c = f(v);
    if (!c.value) *reason = c.refusal;
    return c.value;
  };
}

// The check of a reply that must hold the player's own entry (`code`), signed with `constant`.
Check ownEntryCheck(std::string code, std::string constant) {
  return fromEventCheck([code = std::move(code), constant = std::move(constant)](const fnd::Value& v) {
    return tessaly::checkOwnEntry(v, code, constant);
  });
}
}  // namespace

void NetworkClass::beginAsyncGettingPoint(EventCallback callback, int32_t eventId) {
  NetworkPlayer* p = player();
  std::string code = text(p ? p->userCode() : std::nullopt);
  std::string q = "/event2/point?code=" + queryComponent(code) + "&event_id=" + std::to_string(eventId) +
                  "&app_ver=" + queryComponent(config_.bundleVersion);
  eventAsync("event points", q, std::move(callback), ownEntryCheck(code, config_.eventHashConstant.reveal()));
}

void NetworkClass::beginAsyncLimitedEventRanking(int32_t from, int32_t bottom, EventCallback callback,
                                                 int32_t eventID) {
  std::string q = "/event2/rank_all?&from=" + std::to_string(from) + "&to=" + std::to_string(bottom) +
                  "&event_id=" + std::to_string(eventID) + "&app_ver=" + queryComponent(config_.bundleVersion);
  eventAsync("event ranking", q, std::move(callback),
             [](const fnd::Value& v, std::string* reason) -> std::optional<fnd::Value> {
               if (const fnd::Array* rows = v.array()) return fnd::Value(tessaly::rowsOfFormat(*rows, kRankingRow, "event ranking"));
               *reason = "reply is not a list";
               return std::nullopt;
             });
}

void NetworkClass::beginAsyncLimitedEventRankingSelf(EventCallback callback, int32_t eventID) {
  NetworkPlayer* p = player();
  std::string code = text(p ? p->userCode() : std::nullopt);
  std::string q = "/event2/rank_my?&event_id=" + std::to_string(eventID) + "&code=" + queryComponent(code);
  eventAsync("own event rank", q, std::move(callback), ownEntryCheck(code, config_.eventHashConstant.reveal()));
}

std::string NetworkClass::makeSalt() const {
  return tessaly::randomSalt(random_ ? random_ : std::function<int32_t()>(tessaly::glue::random31));
}

std::optional<std::string> NetworkClass::limitedEventResultQuery(int32_t saler, int32_t point) {
  NetworkPlayer* p = player();
  if (!p) {
    fnd::logError(kTag, "event result without a player record");
    return std::nullopt;
  }
  std::string code = text(p->userCode());
  int32_t eventId = p->miniGameEventCurrentId();
  std::string salt = makeSalt();
  std::string hash = tessaly::clientHash(code, eventId, point, salt, config_.eventHashConstant.reveal());
  return "/event2/result?event_id=" + std::to_string(eventId) + "&code=" + queryComponent(code) +
         "&icon=" + std::to_string(p->currentIcon()) + "&name=" + queryComponent(p->farmName()) +
         "&saler=" + std::to_string(saler) + "&point=" + std::to_string(point) + "&random_salt=" + salt +
         "&client_hash=" + hash + "&app_ver=" + queryComponent(config_.bundleVersion) +
         "&defeat=" + std::to_string(p->miniGameEventPlayDestroyed());
}

void NetworkClass::sendLimitedEventResult(const std::string& pathAndQuery, std::function<void(ResultAnswer)> callback) {
  fnd::RefPtr<NetworkClass> self(this);
  sendAsync(eventRequest(pathAndQuery), [self, callback = std::move(callback)](fnd::URLResult result) {
    std::string reason;
    ResultAnswer answer = ResultAnswer::NoAnswer;
    if (auto body = tessaly::receivedText(result, &reason)) {
      tessaly::EventCheck c = tessaly::resultReply(*body);
      reason = c.refusal;
      if (c.value) answer = ResultAnswer::Accepted;
      else if (tessaly::isResultAnswer(*body)) answer = ResultAnswer::Refused;
      else reason += "; no answer of the game server's";
    }
    if (answer != ResultAnswer::Accepted) fnd::logWarning(kTag, "event result refused: ", reason);
    if (callback) callback(answer);
  });
}

void NetworkClass::sendAsyncLimitedEventResult(int32_t saler, int32_t point, EventCallback callback) {
  std::optional<std::string> query = limitedEventResultQuery(saler, point);
  if (!query) {
    tessaly::glue::postToMain([callback] {
      if (callback) callback(std::nullopt);
    });
    return;
  }
  sendLimitedEventResult(*query, [callback = std::move(callback)](ResultAnswer answer) {
    if (!callback) return;
    if (answer == ResultAnswer::Accepted) callback(fnd::Value(std::string("SUCCESS")));
    else callback(std::nullopt);
  });
}

void NetworkClass::beginAsyncLimitedEventCurrentID(EventCallback callback) {
  std::string q = "/event2/getCurrentEvent?app_ver=" + queryComponent(config_.bundleVersion);
  std::string constant = config_.eventHashConstant.reveal();
  eventAsync("current event", q, std::move(callback),
             fromEventCheck([constant](const fnd::Value& v) { return tessaly::checkCurrentEvent(v, constant); }));
}

void NetworkClass::beginAsyncValidateLimitedEvent(int32_t eventId, EventCallback callback) {
  std::string q = "/event2/event?event_id=" + std::to_string(eventId) + "&app_ver=" + queryComponent(config_.bundleVersion);
  eventAsync("event record", q, std::move(callback),
             fromEventCheck([](const fnd::Value& v) { return tessaly::firstRecord(v); }));
}

std::optional<fnd::Value> NetworkClass::beginSyncGettingEventProperty(int32_t eventId) {
  std::string q = "/event2/getProperty?event_id=" + std::to_string(eventId) + "&app_ver=" +
                  queryComponent(config_.bundleVersion);
  std::string constant = config_.eventHashConstant.reveal();
  return eventSync("event property", q,
                   fromEventCheck([constant](const fnd::Value& v) { return tessaly::checkEventProperty(v, constant); }));
}

void NetworkClass::beginAsyncGettingFriendList(int32_t, EventCallback) {}

void NetworkClass::beginAsyncGettingForceDownload(std::function<void()> callback, int32_t eventId) {
  limitedEventForceDownload_ = false;
  std::string q = "/event2/getForcedownload?event_id=" + std::to_string(eventId) + "&app_ver=" +
                  queryComponent(config_.bundleVersion);
  fnd::RefPtr<NetworkClass> self(this);
  sendAsync(eventRequest(q), [self, callback = std::move(callback)](fnd::URLResult result) {
    std::string reason;
    auto body = tessaly::receivedText(result, &reason);
    if (!body) return;
    auto parsed = tessaly::parseTextPropertyList(*body, &reason);
    const fnd::Array* list = parsed ? tessaly::asArray(*parsed) : nullptr;
    if (!list) {
      fnd::logWarning(kTag, "forced-download reply refused: ", parsed ? std::string("reply is not a list") : reason);
      return;
    }
    NetworkPlayer* p = self->player();
    if (!p) return;
    // The current event record may be missing: then no record asks for a download.
    fnd::Value info = p->limitedEventInfo();
    const fnd::Array* events = tessaly::asArray(info);
    if (!events || events->empty() || !tessaly::member((*events)[0], "id")) return;
    int64_t currentId = tessaly::member((*events)[0], "id")->longLongValue();
    for (const fnd::Value& record : *list) {
      if (!tessaly::member(record, "force_download")) continue;
      const fnd::Value* wanted = tessaly::member(record, "force_download_id");
      if (wanted && currentId < wanted->longLongValue()) {
        self->limitedEventForceDownload_ = true;
        if (callback) callback();
      }
    }
  });
}

std::optional<fnd::Value> NetworkClass::beginSyncGettingEventTeamProperty(int32_t eventId) {
  std::string q = "/team/getProperty?event_id=" + std::to_string(eventId) + "&app_ver=" +
                  queryComponent(config_.bundleVersion);
  std::string constant = config_.eventHashConstant.reveal();
  return eventSync("team property", q,
                   fromEventCheck([constant](const fnd::Value& v) { return tessaly::checkEventProperty(v, constant); }));
}

int32_t NetworkClass::teamCount(const char* path, int32_t eventId) {
  NetworkPlayer* p = player();
  if (!p) return -1;
  fnd::URLResult result = sendSync(signedRequest(
      std::string(path) + "?code=" + queryComponent(p->userCode()) + "&event_id=" + std::to_string(eventId),
      kEventTimeOut));
  return tessaly::countFromReply(tessaly::receivedBody(result), true);
}

int32_t NetworkClass::beginRequestTeamApply(int32_t eventId) { return teamCount("/team/apply", eventId); }
int32_t NetworkClass::beginRequestTeamMember(int32_t eventId) { return teamCount("/team/member", eventId); }
int32_t NetworkClass::beginRequestTeam(int32_t eventId) { return teamCount("/team/team", eventId); }

void NetworkClass::sendAsyncLimitedEventTeamResult(int32_t point, EventCallback callback, int32_t eventId) {
  NetworkPlayer* p = player();
  if (!p) {
    tessaly::glue::postToMain([callback] {
      if (callback) callback(std::nullopt);
    });
    return;
  }
  std::string code = text(p->userCode());
  std::string salt = makeSalt();
  std::string hash = tessaly::clientHash(code, eventId, point, salt, config_.eventHashConstant.reveal());
  std::string q = "/team/result?event_id=" + std::to_string(eventId) + "&code=" + queryComponent(code) +
                  "&boss_seq=0&name=" + queryComponent(p->farmName()) + "&point=" + std::to_string(point) +
                  "&random_salt=" + salt + "&client_hash=" + hash + "&app_ver=" + queryComponent(config_.bundleVersion) +
                  "&defeat=" + std::to_string(p->miniGameEventPlayDestroyed());
  fnd::RefPtr<NetworkClass> self(this);
  sendAsync(eventRequest(q), [self, callback = std::move(callback)](fnd::URLResult result) {
    std::string reason;
    std::optional<fnd::Value> delivered;
    if (auto body = tessaly::receivedText(result, &reason)) {
      tessaly::EventCheck c = tessaly::resultReply(*body);
      delivered = c.value;
      reason = c.refusal;
    }
    if (!delivered) fnd::logWarning(kTag, "team result refused: ", reason);
    if (callback) callback(std::move(delivered));
  });
}

void NetworkClass::beginAsyncLimitedEventTeamRanking(int32_t from, int32_t bottom, EventCallback callback,
                                                     int32_t eventID) {
  std::string q = "/team/rank_all_team?&from=" + std::to_string(from) + "&to=" + std::to_string(bottom) +
                  "&event_id=" + std::to_string(eventID) + "&app_ver=" + queryComponent(config_.bundleVersion);
  eventAsync("team ranking", q, std::move(callback), [](const fnd::Value& v, std::string*) -> std::optional<fnd::Value> {
    if (const fnd::Array* rows = v.array()) return fnd::Value(tessaly::rowsOfFormat(*rows, kRankingRow, "team ranking"));
    return v;
  });
}

void NetworkClass::beginAsyncLimitedEventTeamRankingSelf(EventCallback callback, int32_t eventID) {
  NetworkPlayer* p = player();
  std::string code = text(p ? p->userCode() : std::nullopt);
  std::string q = "/team/rank_my_team?&event_id=" + std::to_string(eventID) + "&code=" + queryComponent(code);
  eventAsync("own team rank", q, std::move(callback), ownEntryCheck(code, config_.eventHashConstant.reveal()));
}

// ---------------------------------------------------------------------------------------------
// Uploads

fnd::URLRequest NetworkClass::uploadRequest(const std::string& type, const std::string& filename,
                                            std::span<const uint8_t> file) const {
  NetworkPlayer* p = player();
  tessaly::UploadFields fields;
  fields.code = p && p->userCode() ? *p->userCode() : std::string();
  fields.tstamp = nowSeconds();
  fields.appVer = config_.bundleVersion;
  fields.mac = MAChash_.value_or("");
  fields.oudid = crossAppDeviceId_.value_or("");
  fields.type = type;
  fields.filename = filename;
  fnd::URLRequest request = makeRequest(tessaly::kUploadPath, kRequestTimeOut);
  request.method = "POST";
  request.headers.emplace_back(tessaly::kChecksumHeader,
                               tessaly::requestChecksum(tessaly::kUploadPath, config_.checksumSecret.reveal()));
  request.headers.emplace_back("Content-type", tessaly::uploadContentType());
  request.body = tessaly::uploadBody(fields, file);
  return request;
}

namespace {
void logUploadReply(const char* what, const fnd::URLResult& result) {
  std::string reason;
  if (!tessaly::receivedBody(result, &reason)) fnd::logInfo(kTag, what, " upload failed: ", reason);
}
}  // namespace

void NetworkClass::uploadFarmSnapshot(std::span<const uint8_t> archive) {
  if (withoutGameServer()) return;
  sendAsync(uploadRequest("farmdata", "farmdata.plist", archive),
            [](fnd::URLResult result) { logUploadReply("farm", result); });
}

bool NetworkClass::uploadFriendList(const fnd::Value& friends) {
  const fnd::Array* list = tessaly::asArray(friends);
  if (!list || list->empty()) return false;
  std::vector<uint8_t> xml = tessaly::glue::xmlPropertyList(friends);
  if (xml.empty()) {
    fnd::logError(kTag, "friend list upload: the list has no property-list form");
    return false;
  }
  NetworkPlayer* p = player();
  if (p && p->debugMode()) {
    // A copy for the maintainer to look at.
    std::filesystem::path path = fnd::files::documents() / "Friends";
    if (!fnd::files::createDirectories(path.parent_path()) || !fnd::files::writeAtomically(path, xml, fnd::files::Access::Private))
      fnd::logWarning(kTag, "friend list upload: could not write the debug copy ", path.string());
  }
  if (withoutGameServer()) return false;
  sendAsync(uploadRequest("friends", "friends.plist", xml),
            [](fnd::URLResult result) { logUploadReply("friend list", result); });
  return true;
}

// ---------------------------------------------------------------------------------------------
// Server date

namespace HttpHead {

std::optional<double> dateFromUrl(const std::string& url, fnd::URLSession* session) {
  fnd::URLRequest request;
  request.url = url;
  request.method = "HEAD";
  request.timeout = kHeadTimeOut;
  request.cache = fnd::CachePolicy::IgnoreLocalCache;
  fnd::URLResult result = tessaly::glue::sendSync(session, request);
  if (result.error || !result.response || result.response->status != 200) return std::nullopt;
  return dateFromHttpHeader(result.response->header("Date"));
}

std::optional<double> dateFromHttpHeader(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return tessaly::glue::parseHttpDate(*text);
}

}  // namespace HttpHead
