#include "App/VelloranAppDelegate.h"

#include <charconv>
#include <cstdio>

#include "Data/BalanceSum.h"
#include "Scenes/OpeningScene.h"
#include "Data/UserData.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/RootNaviViewController.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "TableReadAhead.h"
#include "VLPlistClass.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "foundation/Bundle.h"
#include "foundation/Clock.h"
#include "foundation/Locale.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/Settings.h"
#include "foundation/TimeZone.h"
#include "foundation/UserDefaults.h"
#include "services/CrashReporter.h"
#include "services/LocalNotifications.h"
#include "services/OfferWall.h"
#include "tessaly/NetworkClass.h"

namespace {

fnd::Date now() { return fnd::Clock::shared().now(); }

std::string bundleVersion() {
  std::string v = fnd::Settings::shared().string("bundle_version");
  return v.empty() ? std::string(MIREL_VERSION) : v;
}

// The leading number of a version text ("1.10" → 1.1f): what the saved record keeps.
float versionAsFloat(const std::string& text) {
  float f = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), f);
  return ec == std::errc() ? f : 0.0f;
}

// The remembered float as version text ("1.9"), shortest form.
std::string floatAsVersion(float f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
  return buf;
}

bool hasText(const std::optional<std::string>& s) { return s && !s->empty(); }

}  // namespace

const std::vector<std::string>& VelloranAppDelegate::effectNames() {
  static const std::vector<std::string> names = {
      "ding.caf",        "knock.caf",        "bean_plant.caf",    "button_tap1.caf", "button_tap2.caf",
      "collect_food.caf", "game_start.caf",  "item_unlocked.caf", "level_up.caf",    "pick_up.caf",
      "quest_complete.caf", "sell_object.caf", "set_down.caf",    "shroom_pluck.caf", "shroom_pop.caf",
      "use_heart.caf",   "great_job.caf",    "nomnom1.caf",       "nomnom2.caf",     "nomnom3.caf",
      "too_bad.caf",     "toss.caf"};
  return names;
}

VelloranAppDelegate::VelloranAppDelegate(std::unique_ptr<AppPorts> ports)
    : ports_(ports ? std::move(ports) : std::make_unique<AppPorts>()) {}

VelloranAppDelegate::~VelloranAppDelegate() {
  lifetime_.end();
  if (crashReporterInstalled_) ports_->uninstallCrashReporter();
  // The context goes with the delegate: the application must not hand it out afterwards.
  if (svc::Application::shared().delegate() == this) svc::Application::shared().setDelegate(nullptr);
  context_.plist = nullptr;
  fnd::NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
}

void VelloranAppDelegate::setUser(fnd::RefPtr<User> user) {
  context_.user = std::move(user);
  ports_->user = context_.user.get();
}

// The title screen: a new title scene.
fnd::RefPtr<eng::Scene> VelloranAppDelegate::titleScene(User*) { return OpeningScene::scene(); }

int VelloranAppDelegate::compareVersions(const std::string& a, const std::string& b) {
  auto parts = [](const std::string& s) {
    std::vector<long> out;
    size_t i = 0;
    while (i <= s.size()) {
      size_t j = s.find('.', i);
      if (j == std::string::npos) j = s.size();
      long n = 0;
      std::from_chars(s.data() + i, s.data() + j, n);
      out.push_back(n);
      i = j + 1;
    }
    while (out.size() > 1 && out.back() == 0) out.pop_back();
    return out;
  };
  auto pa = parts(a), pb = parts(b);
  for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    long x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// --- launch ---

namespace {
// The pages' and rounds' close buttons are the items showing the close cross: Escape presses them.
bool showsCloseCross(const eng::MenuItem& item) {
  const auto* image = dynamic_cast<const eng::ImageMenuItem*>(&item);
  const auto* sprite = image ? dynamic_cast<const eng::Sprite*>(image->normalImage()) : nullptr;
  if (!sprite) return false;
  // The picture's name: its frame's in a sheet, else its texture's file.
  std::string name;
  if (const eng::SpriteFrame* frame = sprite->displayFrame(); frame && !frame->name().empty()) name = frame->name();
  else if (const eng::Texture* texture = sprite->texture()) name = texture->name().empty() ? texture->key() : texture->name();
  const std::string file = name.substr(name.find_last_of('/') + 1);
  for (const char* cross : {"exit_button.", "exit_button@2x.", "exit_button_sm.", "exit_button_sm@2x."})
    if (file.rfind(cross, 0) == 0) return true;
  return false;
}
}  // namespace

void VelloranAppDelegate::didFinishLaunching() {
  context_.host = this;
  eng::Director& director = eng::Director::shared();
  eng::MenuItem::setCloseButtonTest(showsCloseCross);
  // An uncaught exception is reported with the state of play before the program ends.
  ports_->installCrashReporter([this](const svc::UncaughtException& e) {
    uncaughtException(e.name, e.reason, e.callStackSymbols);
    return crashReportText(e.callStackSymbols, eng::Director::shared().enableRetina(true));
  });
  crashReporterInstalled_ = true;
  ports_->startAnalytics();
  svc::Application::shared().setNetworkActivityIndicatorVisible(true);

  VLPlistClass::prefetchAnimationSheets();
  VLTileBaseClass::prefetchSheets();
  // The tables the launch reads (the quests), and the farm's when the game opens on it, are read
  // on a background thread while the save is read; they are dropped once the first scene is built.
  std::vector<std::string> tables = {"QuestMirel"};
  if (ports_->startPastTheTitle)
    tables.insert(tables.end(), VLTileBaseClass::tablesReadOnConstruction().begin(),
                  VLTileBaseClass::tablesReadOnConstruction().end());
  VLPlistClass::readAheadForLaunch(tables);
  setUser(ports_->makeUser());
  context_.network = ports_->makeNetwork();
  ports_->network = context_.network.get();
  ports_->connectOfferWall();

  started_ = ports_->startNotifier();
  ports_->dnsCheck();

  UserData* ud = context_.user ? context_.user->status() : nullptr;
  fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
  if (ud) {
    // Player identity: a save without a device UUID gets one, and an existing user code is bound to it.
    if (!hasText(ud->UUID())) {
      ud->setUUID(ports_->newUUID());
      if (!ud->userCode().empty()) defaults.set("updateCodeMissed", !ports_->updateMyCode());
    }
    if (defaults.boolean("updateCodeMissed")) defaults.set("updateCodeMissed", !ports_->updateMyCode());
    if (ud->userCode().empty()) ports_->requestMyCode();
    // A round whose result the server never answered is sent again, as the same request.
    ports_->sendKeptEventResults();
  }

  request_tapjoy_point_ = true;
  auto& center = fnd::NotificationCenter::defaultCenter();
  using Wall = svc::OfferWall;
  center.addObserver(Wall::kPointsUpdatedNotification, nullptr,
                     [this](const fnd::Notification& n) { getUpdatedPoints(n.userInfo.get("points").intValue()); }, this);
  center.addObserver(Wall::kSpendSucceededNotification, nullptr, [this](const fnd::Notification&) { successSpendPoints(); },
                     this);
  for (const char* failed : {Wall::kSpendErrorNotification, Wall::kAwardErrorNotification})
    center.addObserver(failed, nullptr, [this](const fnd::Notification&) { spendPointsError(); }, this);
  ports_->requestOfferWallPoints();
  ports_->addOfferWallDisplayAd();

  plist_ = ports_->makePlist();
  ports_->plist = plist_.get();
  context_.plist = plist_.get();
  ports_->refreshQuestFromPlist();

  director.enableRetina(true);
  ports_->logEvent("start");
  director.setAnimationInterval(1.0 / 60);
  if (ud && ud->DebugMode()) director.setDisplayStats(true);

  context_.inappp = ports_->makeStore();

  const std::string version = bundleVersion();
  if (ud) {
    const float x = versionAsFloat(version);
    if (ud->status_tap() && (ud->appvermemory() == 0 || (ud->appvermemory() != x && version == "1.5")))
      ud->setStatus_tap(false);
    if (started_) refreshTablesAtLaunch(version);
    ud->setAppvermemory(x);
    defaults.set(kLastBundleVersionKey, version);
  }

  if (FB35OpenSessionWithAllowLoginUI(false)) FB35RequestForFriends();

  if (context_.user) context_.user->setValidForAutoCollectMushrooms(false);
  context_.introFinished = lifetime_.guard([this](bool titleIntro) {
    if (titleIntro) introTitleMusicDidFinished();
    else introMainMusicDidFinished();
  });
  ports_->animationCashMake();
  if (!ud || !ud->MusicOFF())
    for (const auto& name : effectNames()) ports_->preloadEffect(name);
  if (ud && ud->DebugMode()) defaults.set("debugUser", true);

  ports_->registerForRemoteNotifications(kRemoteNotificationTypes);
  center.addObserver(svc::Application::kCurrentLocaleDidChangeNotification, nullptr,
                     [this](const fnd::Notification&) { sendProviderDeviceToken(std::nullopt); }, this);
  center.addObserver(svc::Application::kSystemTimeZoneDidChangeNotification, nullptr,
                     [this](const fnd::Notification&) { sendProviderDeviceToken(std::nullopt); }, this);

  ports_->showTitleScene();
  TableReadAhead::shared().finish();

  if (ud && ud->tutorialFinished()) {
    context_.user->setValidForAutoCollectMushrooms(true);
    ports_->pushFarmEvent(0, kEventPriorityNormal, "checkPoppedMushroomInBackGround");
  }
  ports_->showInterstitial();

  ports_->runInBackground(lifetime_.guard([this] { requestMyCode(); }));
  ports_->runInBackground(lifetime_.guard([this] { cancelLocalNotifications(); }));
}

void VelloranAppDelegate::refreshTablesAtLaunch(const std::string& version) {
  UserData* ud = context_.user ? context_.user->status() : nullptr;
  if (!ud) return;
  // The exact text of the last version when it was kept; the float of the record otherwise.
  std::optional<std::string> last = fnd::UserDefaults::standard().string(kLastBundleVersionKey);
  std::string previous = hasText(last) ? *last : floatAsVersion(ud->appvermemory());
  if (!ud->tutorialFinished() || ud->appvermemory() == 0) {
    ports_->temporaryClear();
    ports_->downloadPlists();
  } else if (compareVersions(previous, version) < 0) {
    sendProviderDeviceToken(std::nullopt);
    ud->setLocalPlistDebug(false);
    ports_->temporaryClear();
    ports_->downloadPlists();
  } else if (!ud->checkSalesDate() || now() > *ud->checkSalesDate() + kTableRefreshInterval || ud->DebugMode()) {
    ports_->temporaryClear();
    ports_->downloadPlists();
    ud->setCheckSalesDate(now());
  }
}

void VelloranAppDelegate::requestMyCode() {
  UserData* ud = context_.user ? context_.user->status() : nullptr;
  if (ud && ud->userCode().empty()) ports_->requestMyCode();
}

// --- state changes ---

namespace {
// The scene running after the next frame boundary (null with none).
const void* topScene() {
  const std::vector<eng::Scene*> stack = eng::Director::shared().sceneStack();
  return stack.empty() ? nullptr : stack.back();
}
}  // namespace

void VelloranAppDelegate::willResignActive() {
  eng::Director& director = eng::Director::shared();
  pausedOnResign_ = !director.isPaused();
  sceneOnResign_ = topScene();
  director.pause();
}

// A pause the game made itself (a round waiting on its start, tutorial or quit dialog) is the
// game's to end: coming back keeps it, so nothing plays behind the dialog. It ends with its scene
// (the foreground's restart at the title).
void VelloranAppDelegate::didBecomeActive() {
  if (pausedOnResign_ || topScene() != sceneOnResign_) eng::Director::shared().resume();
  pausedOnResign_ = false;
  sceneOnResign_ = nullptr;
  svc::SocialNetwork::shared().handleDidBecomeActive();
}

void VelloranAppDelegate::didReceiveMemoryWarning() {
  eng::Director::shared().purgeCachedData();
  fnd::logInfo("app", "MemoryWarning");
}

void VelloranAppDelegate::significantTimeChange() { eng::Director::shared().setNextDeltaTimeZero(); }

void VelloranAppDelegate::didEnterBackground() {
  ports_->logEvent("exit");
  eng::Director::shared().stopAnimation();
  ports_->stopMusic();
  UserData* ud = context_.user ? context_.user->status() : nullptr;
  if (ud) {
    const auto last = ud->LastFarmSend();
    if (!last || now() > *last + kFarmUploadInterval || ud->DebugMode()) {
      // Stamped only when an upload went out, so a missed one is tried at the next background.
      if (ports_->sendFarmData()) ud->setLastFarmSend(now());
    }
    ud->setBackgroundTime(now());
    if (context_.user->actionMode() != kActionModeMove && !context_.user->saveSettings())
      fnd::logError("app", "The game could not be saved on entering the background");
  }
  svc::Application& app = svc::Application::shared();
  // The end may come on any thread, after the delegate is gone: the guard is made here.
  auto finish = lifetime_.guard([this] {
    if (bgTask_ != svc::Application::kInvalidBackgroundTask) {
      svc::Application::shared().endBackgroundTask(bgTask_);
      bgTask_ = svc::Application::kInvalidBackgroundTask;
    }
  });
  auto end = [finish] { fnd::RunLoop::main().post(finish); };
  bgTask_ = app.beginBackgroundTask(end);
  fnd::dispatch::async_global(end);
}

void VelloranAppDelegate::willEnterForeground() {
  eng::Director::shared().startAnimation();
  ports_->resumeMusic();
  UserData* ud = context_.user ? context_.user->status() : nullptr;
  const fnd::Date limit = (ud && ud->backgroundTime() ? *ud->backgroundTime() : now()) + kAwayRestart;
  if (context_.user) context_.user->setValidForAutoCollectMushrooms(true);
  ports_->pushFarmEvent(0, kEventPriorityNormal, "checkPoppedMushroomInBackGround");
  ports_->logEvent("restart");
  ports_->sendKeptEventResults();
  svc::Application& app = svc::Application::shared();
  if (app.iconBadgeNumber() >= 1) app.setIconBadgeNumber(0);
  const bool away = now() > limit && ud && ud->tutorialFinished();
  const bool reachable = ports_->reachable();
  const bool clock = ports_->checkTimeCheat();
  request_tapjoy_point_ = true;
  if (!clock || away) restartAtTitle(reachable);
  else ports_->postNotification("updatetiles");
  ports_->runInBackground(lifetime_.guard([this] { cancelLocalNotifications(); }));
}

void VelloranAppDelegate::restartAtTitle(bool reachable) {
  ports_->closeOpenControls();
  ports_->showInterstitial();
  UserData* ud = context_.user ? context_.user->status() : nullptr;
  if (reachable && ud && (!ud->checkSalesDate() || now() > *ud->checkSalesDate() + kRestartTableRefresh || ud->DebugMode())) {
    ports_->temporaryClear();
    ports_->downloadPlists();
    ud->setCheckSalesDate(now());
  }
  ports_->resetPlistCashe();
  ports_->stopMusic();
  // A picture book open in the platform reader closes with the game.
  if (RootNaviViewController* root = RootNaviViewController::ofRunningGame()) root->closeModalViewControllerAnimated(false);
  ports_->showTitleScene();
}

void VelloranAppDelegate::willTerminate() {
  // An object lifted for moving is off the map until it is set down: it goes back to where it was
  // picked up before the save, or the save would lose it.
  if (VLTileBaseClass* farm = VLTileBaseClass::onStage()) farm->putBackLiftedObject();
  // No frame is drawn from here on: the sheets still queued are not made ahead while the game
  // saves and ends.
  eng::TextureCache::shared().dropQueuedPixels();
  UserData* ud = context_.user ? context_.user->status() : nullptr;
  exitSaveFailed_ = ud && ud->tutorialFinished() && !context_.user->saveSettings();
  if (exitSaveFailed_) fnd::logError("app", "The game could not be saved at exit");
  eng::Director::shared().end();
  svc::SocialNetwork::shared().closeAndClearToken();
  session_ = false;
}

bool VelloranAppDelegate::openURL(const std::string& url, const std::string&) {
  return svc::SocialNetwork::shared().handleOpenURL(url);
}

void VelloranAppDelegate::didRegisterForRemoteNotifications(std::span<const uint8_t> deviceToken) {
  sendProviderDeviceToken(std::vector<uint8_t>(deviceToken.begin(), deviceToken.end()));
}

// --- push token ---

void VelloranAppDelegate::sendProviderDeviceToken(std::optional<std::vector<uint8_t>> token) {
  fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
  std::string text;
  if (token) {
    static const char* hex = "0123456789abcdef";
    for (uint8_t b : *token) {
      text += hex[b >> 4];
      text += hex[b & 15];
    }
    if (defaults.string("cachedDeviceToken") == text) return;
  } else {
    auto cached = defaults.string("cachedDeviceToken");
    if (!hasText(cached)) return;
    text = *cached;
  }
  UserData* ud = context_.user ? context_.user->status() : nullptr;
  const bool registered = ports_->registerDeviceToken(ud ? ud->userCode() : std::string(), text);
  // Cached only once registered, so a token that never reached the game server is sent again.
  if (token && registered) {
    defaults.set("cachedDeviceToken", text);
    defaults.synchronize();
  }
}

// --- offer wall ---

void VelloranAppDelegate::getUpdatedPoints(int balance) {
  fnd::logDebug("app", "offer wall: ", balance, " points reported", request_tapjoy_point_ ? "" : " (not asked for; ignored)");
  if (!request_tapjoy_point_) return;
  request_tapjoy_point_ = false;
  getTapPoints_ = balance;
  if (balance != 0) ports_->spendOfferWallPoints(balance);
}

void VelloranAppDelegate::successSpendPoints() {
  UserData* ud = context_.user ? context_.user->status() : nullptr;
  if (!ud) return;
  const int d = getTapPoints_ - ud->lastTapPoints();
  ud->setJewel(balance::sum(ud->Jewel(), d, "the jewel balance"));
  ud->setTotal_jewel_gained(balance::sum(ud->total_jewel_gained(), d, "the jewels gained"));
  ud->setLastTapPoints(0);
  getTapPoints_ = 0;
  context_.user->saveSettings();
  ports_->pushFarmEvent(d, kEventPriorityNormal, "startTapjoyResult");
}

void VelloranAppDelegate::spendPointsError() {
  UserData* ud = context_.user ? context_.user->status() : nullptr;
  if (!ud) return;
  // Points whose spending failed stay on the wall and come back in the next report; only the part
  // not credited before is credited. A second error for the same report credits nothing more.
  const int d = getTapPoints_ - ud->lastTapPoints();
  if (d <= 0) return;
  ud->setJewel(balance::sum(ud->Jewel(), d, "the jewel balance"));
  ud->setTotal_jewel_gained(balance::sum(ud->total_jewel_gained(), d, "the jewels gained"));
  ud->setLastTapPoints(getTapPoints_);
  context_.user->saveSettings();
  ports_->pushFarmEvent(d, kEventPriorityNormal, "startTapjoyResult");
}

void VelloranAppDelegate::introTitleMusicDidFinished() { ports_->playMusicLoop("mirel_title_loop.aifc"); }
void VelloranAppDelegate::introMainMusicDidFinished() { ports_->playMusicLoop("mirel_main_loop.aifc"); }

// --- 30-day reminder ---

void VelloranAppDelegate::cancelLocalNotifications() {
  svc::LocalNotifications& notes = svc::LocalNotifications::shared();
  notes.cancelWithUserInfo("nonaccess", fnd::Value("30day"));
  svc::LocalNotification n;
  n.fireDate = now() + kReminderDelay;
  n.timeZone = fnd::TimeZone::defaultZone().name();
  n.hasAction = true;
  n.alertBody = fnd::localized("ln_text2");
  n.alertAction = fnd::localized("view");
  char day[16];
  std::snprintf(day, sizeof day, "%iday", 30);
  n.userInfo = fnd::Value::dict({{"nonaccess", std::string(day)}});
  n.soundName = svc::LocalNotifications::kDefaultSoundName;
  n.applicationIconBadgeNumber = 1;
  notes.schedule(std::move(n));
  const int count = static_cast<int>(notes.count());
  fnd::RunLoop::main().post(lifetime_.guard([this, count] {
    if (context_.user) context_.user->setNotification_count(count);
  }));
}

bool VelloranAppDelegate::checkConsistenceWithDate() {
  UserData* ud = context_.user ? context_.user->status() : nullptr;
  if (!ud || !ud->backgroundTime()) return true;
  if (*ud->backgroundTime() - now() <= 86340) return true;
  fnd::logWarning("app", "t_time_reverse_popup");
  return false;
}

// --- crash report ---

std::string VelloranAppDelegate::crashReportText(const std::vector<std::string>& symbols, bool retina) const {
  UserData* ud = context_.user ? context_.user->status() : nullptr;
  std::string code = ud && !ud->userCode().empty() ? ud->userCode() : "NoCode";
  std::string text = code + ":Lv:" + std::to_string(ud ? ud->Lv() : 0) + ":SdID(" +
                     std::to_string(context_.user ? context_.user->selectedID() : 0) + "):Mode(" +
                     std::to_string(context_.user ? context_.user->actionMode() : 0) + ")";
  if (!retina) text += "3gs:";
  if (context_.user)
    for (const auto& e : context_.user->logBuffer()) text += ":" + e;
  for (std::string line : symbols) {
    if (line.size() > 51) line = line.substr(51);
    if (line.find("<redacted>") != std::string::npos) continue;
    if (auto p = line.find(" + "); p != std::string::npos) line = line.substr(0, p);
    if (line.find("__exceptionPreprocess") != std::string::npos || line.find("__cxa_throw") != std::string::npos ||
        line.find("objc_exception_throw") != std::string::npos)
      continue;
    text += line;
  }
  return text;
}

void VelloranAppDelegate::uncaughtException(const std::string& name, const std::string& reason,
                                            const std::vector<std::string>& symbols) {
  if (symbols.empty()) ports_->reportError(name, reason);
  else ports_->reportError(name, crashReportText(symbols, eng::Director::shared().enableRetina(true)));
}

// --- social network ---

bool VelloranAppDelegate::FB35OpenSessionWithAllowLoginUI(bool allowLoginUI) {
  permissions_ = {"email", "user_likes"};
  return svc::SocialNetwork::shared().openActiveSession(
      permissions_, allowLoginUI, lifetime_.guard([this](svc::SocialNetwork::SessionState state, std::optional<std::string> error) {
        FB35SessionStateChanged(state, error);
      }));
}

void VelloranAppDelegate::FB35SessionStateChanged(svc::SocialNetwork::SessionState state,
                                                  const std::optional<std::string>& error) {
  using S = svc::SocialNetwork::SessionState;
  if (state == S::Closed || state == S::ClosedLoginFailed) {
    svc::SocialNetwork::shared().closeAndClearToken();
    session_ = false;
  } else if (state == S::Open) {
    if (!error) session_ = true;
  } else {
    session_ = false;
  }
  fnd::NotificationCenter::defaultCenter().post(loginStateNotificationName(), this);
}

void VelloranAppDelegate::FB35RequestForFriends() {
  svc::SocialNetwork::shared().graphRequest(
      "/me?fields=id,name", lifetime_.guard([this](std::optional<fnd::Value> me, std::optional<std::string> error) {
        if (error || !me) return;
        UserData* ud = context_.user ? context_.user->status() : nullptr;
        if (!ud) return;
        ud->setFb_id(me->get("id").stringValue());
        ud->setFb_name(me->get("name").stringValue());
        svc::SocialNetwork::shared().graphRequest(
            "/me/friends?fields=name,installed,gender,first_name,middle_name,last_name,timezone,birthday,quotes",
            lifetime_.guard([this](std::optional<fnd::Value> result, std::optional<std::string> error2) {
              if (error2 || !result) return;
              const fnd::Array* data = result->get("data").array();
              if (!data) return;
              fnd::Array installed;
              for (const auto& f : *data)
                if (f.get("installed").intValue() == 1) installed.push_back(f);
              if (!installed.empty() && FB35SaveFriendsDataToUserStatus(&installed)) FB35SendDataToServer();
            }));
      }));
}

bool VelloranAppDelegate::FB35SaveFriendsDataToUserStatus(const fnd::Array* friends) {
  UserData* ud = context_.user ? context_.user->status() : nullptr;
  if (!ud || !friends || friends->empty()) return false;
  fnd::Array& list = ud->Friends();
  list.clear();
  list.push_back(fnd::Value::dict({{"uid", ud->fb_id()}, {"name", ud->fb_name()}}));
  for (const auto& f : *friends)
    list.push_back(fnd::Value::dict({{"name", f.get("name")}, {"uid", f.get("id").stringValue()}}));
  return true;
}

void VelloranAppDelegate::FB35SendDataToServer() {
  UserData* ud = context_.user ? context_.user->status() : nullptr;
  if (!ud || ud->Friends().empty()) return;
  ports_->uploadFriendList(fnd::Value(ud->Friends()));
}

void VelloranAppDelegate::FB35CloseSession() {
  svc::SocialNetwork::shared().closeAndClearToken();
  session_ = false;
}
