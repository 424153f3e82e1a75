// The application delegate under a fixed clock, with recording stand-ins for the game server,
// the table store and the outside services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "App/AppPorts.h"
#include "App/VelloranAppDelegate.h"
#include "GameContext.h"
#include "InAppPurchase/InAppPurchase.h"
#include "TestGameContext.h"
#include "UILayers/RootNaviViewController.h"
#include "VLPlistClass.h"
#include "tessaly/NetworkClass.h"
#include "Data/UserData.h"
#include "TestSupport.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Director.h"
#include "engine/HeadlessClock.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/Settings.h"
#include "foundation/UserDefaults.h"
#include "services/Application.h"
#include "ui/View.h"
#include "services/OfferWall.h"
#include "services/CrashReporter.h"
#include "engine/AudioEngine.h"
#include "services/LocalNotifications.h"
#include "services/SocialNetwork.h"

namespace {

using Calls = std::vector<std::string>;

// Stands in for the outside world: an action adds its name, at times with arguments, to the test's
// list, and some return what a flag says. Plain queries such as reachable() and checkTimeCheat()
// leave no entry, so a list can be compared whole. The list is held by reference and belongs to
// the fixture, which lets one list go on across several delegates.
struct RecordingPorts : AppPorts {
  explicit RecordingPorts(Calls& calls, fnd::RefPtr<User> player) : calls(calls), player(std::move(player)) {}
  Calls& calls;
  // makeUser() hands out this same player each time, so a second delegate starts from the record
  // the first one left, as a relaunch does.
  fnd::RefPtr<User> player;
  // Answers for the calls of the same purpose; all succeed until a test turns one off.
  bool notifierStarts = true;
  bool clockOk = true;
  bool online = true;
  bool farmSent = true;
  bool tokenTaken = true;
  std::vector<fnd::Value> friendUploads;
  void rec(std::string s) { calls.push_back(std::move(s)); }

  fnd::RefPtr<User> makeUser() override { rec("makeUser"); return player; }
  fnd::RefPtr<NetworkClass> makeNetwork() override { rec("makeNetwork"); return nullptr; }
  std::unique_ptr<VLPlistClass> makePlist() override { rec("makePlist"); return nullptr; }
  bool startNotifier() override { rec("startNotifier"); return notifierStarts; }
  void dnsCheck() override { rec("dnsCheck"); }
  std::string newUUID() override { rec("newUUID"); return "UUID-1"; }
  bool updateMyCode() override { rec("updateMyCode"); return true; }
  bool requestMyCode() override {
    rec("requestMyCode");
    // Writes the code into the player as part of the call, so it is there before the launch goes
    // on.
    user->status()->setUserCode("CODE1");
    return true;
  }
  bool reachable() override { return online; }
  bool checkTimeCheat() override { return clockOk; }
  bool sendFarmData() override { rec("sendFarmData"); return farmSent; }
  bool uploadFriendList(const fnd::Value& friends) override {
    rec("uploadFriendList");
    friendUploads.push_back(friends);
    return true;
  }
  bool registerDeviceToken(const std::string& code, const std::string& token) override {
    // A player without a code leaves the middle empty: registerDeviceToken::0a1bff.
    rec("registerDeviceToken:" + code + ":" + token);
    return tokenTaken;
  }
  void logEvent(const std::string& e) override { rec("log:" + e); }
  std::function<std::string(const svc::UncaughtException&)> crashHook;
  void installCrashReporter(std::function<std::string(const svc::UncaughtException&)> hook) override {
    rec("installCrashReporter");
    crashHook = std::move(hook);
  }
  void uninstallCrashReporter() override { crashHook = nullptr; }
  void addOfferWallDisplayAd() override { rec("addOfferWallDisplayAd"); }
  void temporaryClear() override { rec("temporaryClear"); }
  void downloadPlists() override { rec("downloadPlists"); }
  void resetPlistCashe() override { rec("resetPlistCashe"); }
  void animationCashMake() override { rec("animationCashMake"); }
  void refreshQuestFromPlist() override { rec("refreshQuestFromPlist"); }
  void startAnalytics() override { rec("startAnalytics"); }
  void connectOfferWall() override { rec("connectOfferWall"); }
  void requestOfferWallPoints() override { rec("requestOfferWallPoints"); }
  void spendOfferWallPoints(int p) override { rec("spend:" + std::to_string(p)); }
  void showInterstitial() override { rec("showInterstitial"); }
  // Not owned; null makes the launch run without a store.
  InAppPurchaseClient* storeClient = nullptr;
  InAppPurchaseClient* makeStore() override { rec("makeStore"); return storeClient; }
  void preloadEffect(const std::string& name) override { rec("preload:" + name); }
  void registerForRemoteNotifications(unsigned t) override { rec("registerRemote:" + std::to_string(t)); }
  void reportError(const std::string& id, const std::string& message) override { rec("error:" + id + ":" + message); }
  void showTitleScene() override { rec("showTitleScene"); }
  void closeOpenControls() override { rec("closeOpenControls"); }
  void stopMusic() override { rec("stopMusic"); }
  void resumeMusic() override { rec("resumeMusic"); }
  void pushFarmEvent(int64_t v, int p, const std::string& cb) override {
    rec("event:" + cb + ":" + std::to_string(v) + ":" + std::to_string(p));
  }
  void postNotification(const std::string& name) override { rec("post:" + name); }
  // Runs the work before returning, so its effects are in the list when the caller goes on.
  void runInBackground(std::function<void()> work) override { work(); }
};

// Builds a delegate over recording ports, a scratch home and a headless clock. Time moves only
// when a test advances it, so dates can be compared for equality.
class AppDelegateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test runs in a process of its own: a home of its own keeps saves and preferences apart.
    setenv("MIREL_HOME", home.path().c_str(), 1);
    // The variable has to be set before this, so that the reload works with the scratch home.
    fnd::Settings::shared().reload();
    fnd::dispatch::setInlineMode(true);
    // Values left under these keys would change what a launch decides.
    for (const char* key : {"cachedDeviceToken", "updateCodeMissed", "debugUser", VelloranAppDelegate::kLastBundleVersionKey})
      fnd::UserDefaults::standard().remove(key);
    svc::LocalNotifications::setShared(std::make_shared<svc::LocalNotifications>(home / "notes.plist"));
    social = std::make_shared<svc::FakeSocialNetwork>();
    svc::SocialNetwork::setShared(social);
    player = User::initForRestart();
    auto p = std::make_unique<RecordingPorts>(calls, player);
    ports = p.get();
    delegate = std::make_unique<VelloranAppDelegate>(std::move(p));
    svc::Application::shared().setDelegate(delegate.get());  // the game's context is the delegate's
  }
  void TearDown() override {
    // The delegate goes first, while the shared context and inline dispatch it ran with are still
    // in place.
    delegate.reset();
    testsupport::resetGameContext();
    fnd::dispatch::setInlineMode(false);
  }
  UserData& ud() { return *player->status(); }
  fnd::Date now() { return fnd::Clock::shared().now(); }
  void drain() { fnd::RunLoop::main().drain(); }
  size_t count(const std::string& call) { return std::count(calls.begin(), calls.end(), call); }
  bool has(const std::string& call) { return count(call) > 0; }
  // A player past the tutorial who last launched this version.
  void veteran() {
    // With a UUID and a code the launch asks for neither, and a sales date of now is too fresh for
    // a table refresh. The version is stored twice, as number and text, because a number cannot
    // tell 1.10 from 1.1.
    ud().setTutorialFinished(true);
    ud().setAppvermemory(1.5f);
    ud().setUUID(std::string("UUID-0"));
    ud().setUserCode("CODE0");
    ud().setCheckSalesDate(now());
    fnd::UserDefaults::standard().set(VelloranAppDelegate::kLastBundleVersionKey, "1.5");
  }
  void launch() {
    delegate->didFinishLaunching();
    // Lets work that the launch put on the main loop finish before a test looks at the list.
    drain();
  }

  testsupport::ScratchDir home;
  eng::HeadlessClock clock;
  Calls calls;
  fnd::RefPtr<User> player;
  // Borrowed from the delegate that owns it; it dangles once a test replaces that delegate.
  RecordingPorts* ports = nullptr;
  std::unique_ptr<VelloranAppDelegate> delegate;
  std::shared_ptr<svc::FakeSocialNetwork> social;
};

// Compares the whole list, so a missing, extra or moved step fails. The new player has no UUID or
// code, hence newUUID and requestMyCode, and an unfinished tutorial, hence the table download.
TEST_F(AppDelegateTest, FirstLaunchRunsTheStartUpInOrder) {
  launch();
  Calls expected = {"installCrashReporter", "startAnalytics", "makeUser", "makeNetwork", "connectOfferWall",
                    "startNotifier", "dnsCheck", "newUUID", "requestMyCode", "requestOfferWallPoints",
                    "addOfferWallDisplayAd", "makePlist", "refreshQuestFromPlist",
                    "log:start", "makeStore", "temporaryClear", "downloadPlists", "animationCashMake"};
  // One preload per effect, in the order of effectNames(), comes between the animation step and
  // the push registration.
  for (const auto& e : VelloranAppDelegate::effectNames()) expected.push_back("preload:" + e);
  for (const char* c : {"registerRemote:7", "showTitleScene", "showInterstitial"}) expected.push_back(c);
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(VelloranAppDelegate::effectNames().size(), 22u);
  EXPECT_EQ(ud().UUID(), std::optional<std::string>("UUID-1"));
  EXPECT_EQ(ud().userCode(), "CODE1");
  EXPECT_FLOAT_EQ(ud().appvermemory(), 1.5f);
  EXPECT_TRUE(delegate->requestTapjoyPoint());
  EXPECT_FALSE(player->validForAutoCollectMushrooms());  // tutorial not finished: no mushroom event
  EXPECT_EQ(VLUtil::sharedUser(), player.get());
}

TEST_F(AppDelegateTest, TheLaunchFillsTheOneContextThatEveryRouteReads) {
  InAppPurchase store;
  // The store lives on this test's stack, so the delegate that points at it is reset before the
  // test ends.
  ports->storeClient = &store;
  EXPECT_EQ(VLUtil::sharedAppDelegate(), nullptr);  // nothing is shared before the launch
  EXPECT_EQ(VLUtil::sharedUser(), nullptr);
  EXPECT_EQ(GameContext::runningStore(), nullptr);
  launch();
  EXPECT_EQ(GameContext::running(), &delegate->gameContext());
  EXPECT_EQ(VLUtil::sharedAppDelegate(), static_cast<GameHost*>(delegate.get()));
  EXPECT_EQ(VLUtil::sharedUser(), delegate->user());
  EXPECT_EQ(VLUtil::sharedUserData(), player->status());
  EXPECT_EQ(delegate->inappp(), &store);
  EXPECT_EQ(GameContext::runningStore(), &store);

  // A game reset hands the delegate a new player: every route sees it at once.
  fnd::RefPtr<User> fresh = User::initForRestart();
  delegate->setUser(fresh);
  // Pointers are compared, not contents: a route that kept its own copy of the old player would
  // fail here.
  EXPECT_EQ(delegate->user(), fresh.get());
  EXPECT_EQ(VLUtil::sharedUser(), fresh.get());
  EXPECT_EQ(VLUtil::sharedUserData(), fresh->status());

  // The context goes with the delegate: nothing points at it afterwards.
  delegate.reset();
  EXPECT_EQ(svc::Application::shared().delegate(), nullptr);
  EXPECT_EQ(GameContext::running(), nullptr);
  EXPECT_EQ(VLUtil::sharedUser(), nullptr);
  EXPECT_EQ(VLUtil::sharedAppDelegate(), nullptr);
}

// Muting drops the effect preloads, of which ding.caf is checked as one example; a finished
// tutorial brings the mushroom event. The stored UUID and code keep the two requests away.
TEST_F(AppDelegateTest, LaunchPastTheTutorialQueuesTheMushroomEventAndSkipsSoundsWhenMuted) {
  veteran();
  ud().setMusicOFF(true);
  launch();
  EXPECT_TRUE(has("event:checkPoppedMushroomInBackGround:0:57"));
  EXPECT_FALSE(has("preload:ding.caf"));
  EXPECT_FALSE(has("newUUID"));
  EXPECT_FALSE(has("requestMyCode"));
  EXPECT_TRUE(player->validForAutoCollectMushrooms());
}

TEST_F(AppDelegateTest, ACodeWithoutUUIDIsReboundAndAFailureIsRetriedNextLaunch) {
  veteran();
  // A code with no UUID is what sends the launch to updateMyCode() rather than requestMyCode().
  ud().setUUID(std::nullopt);
  struct FailingBind : RecordingPorts {
    using RecordingPorts::RecordingPorts;
    bool updateMyCode() override { rec("updateMyCode"); return false; }
  };
  auto p = std::make_unique<FailingBind>(calls, player);
  delegate = std::make_unique<VelloranAppDelegate>(std::move(p));
  launch();
  EXPECT_EQ(count("updateMyCode"), 2u);  // the re-binding, then the retry of a missed one
  EXPECT_TRUE(fnd::UserDefaults::standard().boolean("updateCodeMissed"));
  calls.clear();
  // The same player on ports that succeed: one call is enough, and it clears the flag.
  delegate = std::make_unique<VelloranAppDelegate>(std::make_unique<RecordingPorts>(calls, player));
  launch();
  EXPECT_EQ(count("updateMyCode"), 1u);
  EXPECT_FALSE(fnd::UserDefaults::standard().boolean("updateCodeMissed"));
}

TEST_F(AppDelegateTest, WithoutANetworkWatcherNoRefreshIsDecidedButTheVersionIsKept) {
  // A new player would otherwise get a download, so its absence comes from the failed watcher
  // alone.
  ports->notifierStarts = false;
  launch();
  EXPECT_FALSE(has("downloadPlists"));
  EXPECT_FLOAT_EQ(ud().appvermemory(), 1.5f);
}

// Inputs first, then the expected outcome. sinceRefresh is in seconds; stampsDate tells whether
// the sales date moves to now.
struct RefreshCase {
  const char* name;
  bool tutorial;
  float remembered;
  const char* rememberedText;  // the preference; null: none kept
  const char* version;
  double sinceRefresh;
  bool debug;
  bool downloads;
  bool stampsDate;
  bool resendsToken;
};

TEST_F(AppDelegateTest, TableRefreshDecision) {
  // The limit lies at about an hour: 3599 s downloads nothing, 3601 s does. As numbers, 1.10 is
  // below 1.9, so that row passes only if the kept text is compared by parts. First launches and
  // updates download without moving the sales date; debug mode ignores the age.
  const RefreshCase cases[] = {
      {"first launch", false, 0.0f, nullptr, "1.5", 10, false, true, false, false},
      {"tutorial unfinished", false, 1.5f, "1.5", "1.5", 10, false, true, false, false},
      {"update", true, 1.4f, "1.4", "1.5", 10, false, true, false, true},
      {"update 1.9 to 1.10", true, 1.9f, "1.9", "1.10", 10, false, true, false, true},
      {"update without a kept text", true, 1.4f, nullptr, "1.5", 10, false, true, false, true},
      {"3599 s", true, 1.5f, "1.5", "1.5", 3599, false, false, false, false},
      {"3601 s", true, 1.5f, "1.5", "1.5", 3601, false, true, true, false},
      {"debug mode", true, 1.5f, "1.5", "1.5", 5, true, true, true, false},
  };
  fnd::UserDefaults::standard().set("cachedDeviceToken", "0a1bff");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one player and one list, so each row sets every input again, including
    // removing the kept text.
    calls.clear();
    ud().setTutorialFinished(c.tutorial);
    ud().setAppvermemory(c.remembered);
    ud().setDebugMode(c.debug);
    ud().setLocalPlistDebug(true);
    if (c.rememberedText) fnd::UserDefaults::standard().set(VelloranAppDelegate::kLastBundleVersionKey, c.rememberedText);
    else fnd::UserDefaults::standard().remove(VelloranAppDelegate::kLastBundleVersionKey);
    const fnd::Date salesDate = now() - c.sinceRefresh;
    ud().setCheckSalesDate(salesDate);
    // No launch runs here; the delegate needs its player before the decision is called on its own.
    delegate->setUser(player);
    delegate->refreshTablesAtLaunch(c.version);
    EXPECT_EQ(has("downloadPlists"), c.downloads);
    EXPECT_EQ(has("temporaryClear"), c.downloads);
    EXPECT_EQ(*ud().checkSalesDate() == now(), c.stampsDate);
    if (!c.stampsDate) EXPECT_EQ(*ud().checkSalesDate(), salesDate);
    // The player has no code in this test, so nothing stands between the colons.
    EXPECT_EQ(has("registerDeviceToken::0a1bff"), c.resendsToken);
    if (c.resendsToken) EXPECT_FALSE(ud().LocalPlistDebug());
  }
}

// Parts compare as whole numbers, so 10 is above 9 and 2 beats 1.99. A missing part counts as 0,
// which makes 1.5 equal 1.5.0 and puts 1.2 below 1.2.1.
TEST_F(AppDelegateTest, VersionsCompareByParts) {
  EXPECT_LT(VelloranAppDelegate::compareVersions("1.9", "1.10"), 0);
  EXPECT_GT(VelloranAppDelegate::compareVersions("1.10", "1.9"), 0);
  EXPECT_EQ(VelloranAppDelegate::compareVersions("1.5", "1.5.0"), 0);
  EXPECT_LT(VelloranAppDelegate::compareVersions("1.2", "1.2.1"), 0);
  EXPECT_GT(VelloranAppDelegate::compareVersions("2", "1.99"), 0);
}

TEST_F(AppDelegateTest, StatusTapIsClearedOnAFirstLaunchAndOnTheUpdateTo15Only) {
  ud().setStatus_tap(true);
  launch();  // first launch
  EXPECT_FALSE(ud().status_tap());
  veteran();
  ud().setStatus_tap(true);
  // Only the number goes back to 1.4 while the kept text stays 1.5, so it is the number that
  // decides about the flag.
  ud().setAppvermemory(1.4f);
  delegate = std::make_unique<VelloranAppDelegate>(std::make_unique<RecordingPorts>(calls, player));
  launch();  // 1.4 to 1.5
  EXPECT_FALSE(ud().status_tap());
  // Raised again because the last launch cleared it; now it must survive.
  ud().setStatus_tap(true);
  delegate = std::make_unique<VelloranAppDelegate>(std::make_unique<RecordingPorts>(calls, player));
  launch();  // 1.5 again
  EXPECT_TRUE(ud().status_tap());
}

// The limit is exclusive: exactly 7200 s away resumes and refreshes the tiles, one second more
// restarts at the title. Both ways log a restart, queue the mushroom event and arm the offer wall
// points again.
TEST_F(AppDelegateTest, ForegroundAfter7200SecondsStaysAndAfter7201Restarts) {
  veteran();
  launch();
  for (double away : {7200.0, 7201.0}) {
    SCOPED_TRACE(away);
    delegate->didEnterBackground();
    drain();
    EXPECT_EQ(svc::Application::shared().backgroundTaskCount(), 0u);  // ended once the main queue ran
    EXPECT_EQ(*ud().backgroundTime(), now());
    clock.advanceWallClock(away);
    calls.clear();
    delegate->willEnterForeground();
    drain();
    const bool restarted = away > 7200;
    EXPECT_EQ(has("showTitleScene"), restarted);
    EXPECT_EQ(has("closeOpenControls"), restarted);
    EXPECT_EQ(has("resetPlistCashe"), restarted);
    EXPECT_EQ(has("post:updatetiles"), !restarted);
    EXPECT_TRUE(has("log:restart"));
    EXPECT_TRUE(has("event:checkPoppedMushroomInBackGround:0:57"));
    EXPECT_TRUE(delegate->requestTapjoyPoint());
  }
}

TEST_F(AppDelegateTest, ForegroundRestartRules) {
  // An unfinished tutorial prevents the restart even after 100000 s, while a failed clock check
  // forces it after 10. Each restart here drops the table cache, but stale tables are fetched only
  // when online.
  struct Case {
    const char* name;
    bool tutorial;
    double away;
    bool clockOk;
    bool online;
    double sinceRefresh;
    bool restarts;
    bool downloads;
  } cases[] = {
      {"tutorial unfinished, long away", false, 100000, true, true, 0, false, false},
      {"clock check failed", true, 10, false, true, 0, true, false},
      {"restart offline, tables stale", true, 8000, true, false, 90000, true, false},
      {"restart online, tables stale", true, 8000, true, true, 90000, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    veteran();
    ud().setTutorialFinished(c.tutorial);
    ports->clockOk = c.clockOk;
    ports->online = c.online;
    delegate->setUser(player);
    // Both dates are set before the clock moves, so the absence adds to the tables' age: 90000 +
    // 8000 = 98000 s at the return.
    ud().setBackgroundTime(now());
    ud().setCheckSalesDate(now() - c.sinceRefresh);
    clock.advanceWallClock(c.away);
    calls.clear();
    delegate->willEnterForeground();
    EXPECT_EQ(has("showTitleScene"), c.restarts);
    EXPECT_EQ(has("downloadPlists"), c.downloads);
    if (c.restarts) EXPECT_TRUE(has("resetPlistCashe"));
  }
}

TEST_F(AppDelegateTest, TheFarmUploadGoesOutAtMostOnceADay) {
  veteran();
  launch();
  ud().setLastFarmSend(now() - 100);
  delegate->didEnterBackground();
  EXPECT_FALSE(has("sendFarmData"));

  // One second over a day (86400 s). A successful upload stores now as the date, which blocks the
  // next one.
  ud().setLastFarmSend(now() - 86401);
  delegate->didEnterBackground();
  EXPECT_EQ(count("sendFarmData"), 1u);
  EXPECT_EQ(*ud().LastFarmSend(), now());
  delegate->didEnterBackground();
  EXPECT_EQ(count("sendFarmData"), 1u);

  // An upload that was not sent leaves the date, so the next background tries again.
  const fnd::Date old = now() - 90000;
  ud().setLastFarmSend(old);
  ports->farmSent = false;
  delegate->didEnterBackground();
  EXPECT_EQ(*ud().LastFarmSend(), old);
  delegate->didEnterBackground();
  // One upload from before plus two tries, since a failure leaves the old date in place.
  EXPECT_EQ(count("sendFarmData"), 3u);
  drain();
}

TEST_F(AppDelegateTest, BackgroundSavesExceptWhileAnObjectIsMoved) {
  veteran();
  launch();
  const auto path = User::savePathForSlot(player->saveSlot());
  // While an object is being moved the record is not written, and since the home is new no file
  // exists until the mode is back to 0.
  player->setActionMode(VelloranAppDelegate::kActionModeMove);
  delegate->didEnterBackground();
  EXPECT_FALSE(std::filesystem::exists(path));
  player->setActionMode(0);
  delegate->didEnterBackground();
  EXPECT_TRUE(std::filesystem::exists(path));
  drain();
}

TEST_F(AppDelegateTest, ExactlyOneThirtyDayReminder) {
  veteran();
  auto& notes = svc::LocalNotifications::shared();
  // Belongs to another feature and has no nonaccess entry; replacing the reminder must leave it
  // alone.
  svc::LocalNotification other;
  other.fireDate = now() + 500;
  other.userInfo = fnd::Value::dict({{"eventNotification", ""}});
  notes.schedule(other);
  launch();
  // Each round sets the reminder again, and each must replace the last one instead of adding to
  // it.
  for (int i = 0; i < 3; ++i) {
    delegate->didEnterBackground();
    clock.advanceWallClock(60);
    delegate->willEnterForeground();
    drain();
  }
  delegate = std::make_unique<VelloranAppDelegate>(std::make_unique<RecordingPorts>(calls, player));
  launch();
  auto list = notes.scheduled();
  ASSERT_EQ(list.size(), 2u);  // the reminder and the other feature's notification
  size_t reminders = 0;
  for (const auto& n : list) {
    if (n.userInfo.get("nonaccess").stringValue() != "30day") continue;
    ++reminders;
    // 2592000 s is 30 * 86400, counted from the present moment, which is three minutes after the
    // first launch.
    EXPECT_EQ(n.fireDate, now() + 2592000);
    EXPECT_EQ(n.applicationIconBadgeNumber, 1);
    EXPECT_EQ(n.soundName, std::optional<std::string>(svc::LocalNotifications::kDefaultSoundName));
  }
  EXPECT_EQ(reminders, 1u);
  EXPECT_EQ(player->notification_count(), 2);
}

TEST_F(AppDelegateTest, OfferWallPointsAreCreditedOnce) {
  veteran();
  launch();
  ud().setJewel(10);
  ud().setLastTapPoints(0);
  calls.clear();

  // The launch armed one report; the first one uses it up.
  delegate->getUpdatedPoints(5);
  EXPECT_TRUE(has("spend:5"));
  delegate->getUpdatedPoints(9);  // not armed any more: ignored
  EXPECT_FALSE(has("spend:9"));
  // A failed spend still credits the jewels, 10 + 5 = 15, and lastTapPoints keeps the 5 as already
  // credited.
  delegate->spendPointsError();
  EXPECT_EQ(ud().Jewel(), 15);
  EXPECT_EQ(ud().lastTapPoints(), 5);
  EXPECT_TRUE(has("event:startTapjoyResult:5:57"));
  delegate->spendPointsError();  // an award error after the spend error: nothing more
  EXPECT_EQ(ud().Jewel(), 15);

  delegate->willEnterForeground();  // arms again
  // Of 7 points 5 were credited before, so only 2 are added: 15 + 2 = 17, and 5 + 2 = 7 gained in
  // all. The successful spend then sets the remembered points to 0.
  delegate->getUpdatedPoints(7);
  delegate->successSpendPoints();
  EXPECT_EQ(ud().Jewel(), 17);
  EXPECT_EQ(ud().total_jewel_gained(), 7);
  EXPECT_EQ(ud().lastTapPoints(), 0);
  EXPECT_TRUE(has("event:startTapjoyResult:2:57"));

  calls.clear();
  delegate->willEnterForeground();
  delegate->getUpdatedPoints(0);
  EXPECT_FALSE(has("spend:0"));
  EXPECT_EQ(ud().Jewel(), 17);
  drain();
}

TEST_F(AppDelegateTest, PushTokenIsCachedOnlyOnceRegistered) {
  veteran();
  delegate->setUser(player);
  auto& defaults = fnd::UserDefaults::standard();
  // A refused registration must leave the cache empty; otherwise the next attempt with the same
  // token would be taken for done and skipped.
  ports->tokenTaken = false;
  // Bytes turn into two lower-case hex digits each, leading zero kept: 0a 1b ff becomes 0a1bff.
  delegate->sendProviderDeviceToken(std::vector<uint8_t>{0x0a, 0x1b, 0xff});
  EXPECT_TRUE(has("registerDeviceToken:CODE0:0a1bff"));
  EXPECT_FALSE(defaults.string("cachedDeviceToken"));
  ports->tokenTaken = true;
  delegate->sendProviderDeviceToken(std::vector<uint8_t>{0x0a, 0x1b, 0xff});
  EXPECT_EQ(defaults.string("cachedDeviceToken"), std::optional<std::string>("0a1bff"));
  calls.clear();
  delegate->sendProviderDeviceToken(std::vector<uint8_t>{0x0a, 0x1b, 0xff});  // the cached one: nothing
  EXPECT_TRUE(calls.empty());
  delegate->sendProviderDeviceToken(std::nullopt);  // resend of the cached one
  EXPECT_TRUE(has("registerDeviceToken:CODE0:0a1bff"));
}

TEST_F(AppDelegateTest, ALocaleChangeResendsTheCachedToken) {
  veteran();
  launch();
  fnd::UserDefaults::standard().set("cachedDeviceToken", "beef");
  calls.clear();
  fnd::NotificationCenter::defaultCenter().post(svc::Application::kCurrentLocaleDidChangeNotification);
  fnd::NotificationCenter::defaultCenter().post(svc::Application::kSystemTimeZoneDidChangeNotification);
  // One resend for the locale change and one for the time zone change.
  EXPECT_EQ(count("registerDeviceToken:CODE0:beef"), 2u);
}

TEST_F(AppDelegateTest, CrashReportText) {
  delegate->setUser(player);
  EXPECT_EQ(delegate->crashReportText({}, true), "NoCode:Lv:1:SdID(0):Mode(0)");
  ud().setUserCode("AB12");
  player->setSelectedID(7);
  player->setActionMode(3);
  player->pushLogEvent("f_one");
  player->pushLogEvent("f_two");
  // Pushes a name past the 51 characters the report drops. "short frame" has only 11 and is kept
  // whole, and the kept names are joined without a separator.
  const std::string pad(51, '#');
  std::vector<std::string> symbols = {
      "short frame",                                // 51 characters or fewer: whole
      pad + "gameFunction + 12",                    // first 51 dropped, cut before " + "
      pad + "<redacted> + 4",                       // skipped
      pad + "__exceptionPreprocess + 1",            // skipped
  };
  EXPECT_EQ(delegate->crashReportText(symbols, false), "AB12:Lv:1:SdID(7):Mode(3)3gs::f_one:f_twoshort framegameFunction");
  delegate->uncaughtException("NSRangeException", "index 3 beyond bounds", {});
  EXPECT_TRUE(has("error:NSRangeException:index 3 beyond bounds"));
}

TEST_F(AppDelegateTest, ClockReversalTest) {
  delegate->setUser(player);
  // A background time ahead of now means the clock was set back. Up to 86340 s, a day less one
  // minute, is tolerated; one second more is not.
  ud().setBackgroundTime(now() + 86340);
  EXPECT_TRUE(delegate->checkConsistenceWithDate());
  ud().setBackgroundTime(now() + 86341);
  EXPECT_FALSE(delegate->checkConsistenceWithDate());
}

// --- the social network ---

fnd::Value friend_(fnd::Value id, const char* name, int installed) {
  // The id is passed as a value because the tests use it both as text and as a number.
  return fnd::Value::dict({{"id", std::move(id)}, {"name", name}, {"installed", installed}});
}

TEST_F(AppDelegateTest, AStoredLoginStoresAndUploadsTheFriendsWithTheGame) {
  veteran();
  // Set before the launch, so that the launch finds it and opens the session without further calls
  // from the test.
  social->setStoredToken(true);
  social->scriptGraph("/me?fields=id,name", fnd::Value::dict({{"id", "900"}, {"name", "Me"}}));
  social->scriptGraph(
      "/me/friends?fields=name,installed,gender,first_name,middle_name,last_name,timezone,birthday,quotes",
      fnd::Value::dict({{"data", fnd::Value::array({friend_("11", "Ann", 1), friend_(12345, "Bob", 1),
                                                    friend_("13", "Cy", 0)})}}));
  launch();
  // Several passes, because an answer may queue the next step.
  for (int i = 0; i < 5; ++i) drain();
  ASSERT_EQ(social->permissionsAsked.size(), 1u);
  EXPECT_EQ(social->permissionsAsked[0], (std::vector<std::string>{"email", "user_likes"}));
  EXPECT_EQ(ud().fb_id(), "900");
  EXPECT_EQ(ud().fb_name(), "Me");
  const fnd::Array& list = ud().Friends();
  // The player comes first, then Ann and Bob; Cy has installed 0 and is left out.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].get("uid").stringValue(), "900");
  EXPECT_EQ(list[0].get("name").stringValue(), "Me");
  EXPECT_EQ(list[1].get("uid").stringValue(), "11");
  // The number 12345 is stored as text, like the ids that arrived as text.
  EXPECT_TRUE(list[2].get("uid").isString());
  EXPECT_EQ(list[2].get("uid").stringValue(), "12345");
  ASSERT_EQ(ports->friendUploads.size(), 1u);
  EXPECT_EQ(ports->friendUploads[0].array()->size(), 3u);
  EXPECT_TRUE(delegate->myFBSession());
}

TEST_F(AppDelegateTest, NobodyWithTheGameLeavesTheFriendsAlone) {
  veteran();
  // Must survive: the only friend in the answer lacks the game, so the list is neither replaced
  // nor uploaded.
  ud().Friends().push_back(fnd::Value::dict({{"uid", "1"}, {"name", "Old"}}));
  social->setStoredToken(true);
  social->scriptGraph("/me?fields=id,name", fnd::Value::dict({{"id", "900"}, {"name", "Me"}}));
  social->scriptGraph(
      "/me/friends?fields=name,installed,gender,first_name,middle_name,last_name,timezone,birthday,quotes",
      fnd::Value::dict({{"data", fnd::Value::array({friend_("13", "Cy", 0)})}}));
  launch();
  for (int i = 0; i < 5; ++i) drain();
  ASSERT_EQ(ud().Friends().size(), 1u);
  EXPECT_EQ(ud().Friends()[0].get("name").stringValue(), "Old");
  EXPECT_FALSE(has("uploadFriendList"));
}

// Opens the session and asks for friends directly, with no launch. The profile is stored apart
// from the friends, so an error on the friends' side costs only the list.
TEST_F(AppDelegateTest, AFailedFriendsRequestKeepsTheIdAndName) {
  veteran();
  delegate->setUser(player);
  social->scriptGraph("/me?fields=id,name", fnd::Value::dict({{"id", "900"}, {"name", "Me"}}));
  social->scriptGraphError(
      "/me/friends?fields=name,installed,gender,first_name,middle_name,last_name,timezone,birthday,quotes", "down");
  social->setStoredToken(true);
  ASSERT_TRUE(delegate->FB35OpenSessionWithAllowLoginUI(false));
  delegate->FB35RequestForFriends();
  for (int i = 0; i < 5; ++i) drain();
  EXPECT_EQ(ud().fb_id(), "900");
  EXPECT_TRUE(ud().Friends().empty());
  EXPECT_FALSE(has("uploadFriendList"));
}

TEST_F(AppDelegateTest, LoginStateChangesArePostedEveryTime) {
  delegate->setUser(player);
  int posts = 0;
  auto& center = fnd::NotificationCenter::defaultCenter();
  // The observer writes to a local, so it has to be removed before this test returns, which the
  // last line does under the same owner.
  center.addObserver(VelloranAppDelegate::loginStateNotificationName(), nullptr,
                     [&](const fnd::Notification&) { ++posts; }, this);
  using S = svc::SocialNetwork::SessionState;
  delegate->FB35SessionStateChanged(S::Open, std::nullopt);
  EXPECT_TRUE(delegate->myFBSession());
  delegate->FB35SessionStateChanged(S::Open, std::string("expired"));
  EXPECT_TRUE(delegate->myFBSession());  // an open with an error keeps what was there
  delegate->FB35SessionStateChanged(S::Closed, std::nullopt);
  EXPECT_FALSE(delegate->myFBSession());
  EXPECT_EQ(social->closes, 1);
  delegate->FB35SessionStateChanged(S::Opening, std::nullopt);
  EXPECT_FALSE(delegate->myFBSession());
  // All four changes are posted, also the one that came with an error and the one that closed the
  // session.
  EXPECT_EQ(posts, 4);
  EXPECT_NE(VelloranAppDelegate::loginStateNotificationName().find(':'), std::string::npos);
  center.removeObserversOwnedBy(this);
}

}  // namespace

namespace {

// The launch with the offer wall itself: its answers arrive as notifications on the main queue.
struct WallPorts : RecordingPorts {
  using RecordingPorts::RecordingPorts;
  // The qualified call runs the real port instead of the recorder's override, so no entry is made.
  void connectOfferWall() override { AppPorts::connectOfferWall(); }
  void requestOfferWallPoints() override { AppPorts::requestOfferWallPoints(); }
  void spendOfferWallPoints(int p) override {
    rec("spend:" + std::to_string(p));
    AppPorts::spendOfferWallPoints(p);
  }
};

}  // namespace

TEST_F(AppDelegateTest, TheOfferWallsAnswersAreHeardAtLaunch) {
  struct Case {
    bool spendFails;
    int64_t jewels;
    int lastTapPoints;
  };
  // Both ways end at 10 + 5 = 15 jewels. After a failed spend the wall keeps its 5 points and
  // lastTapPoints is 5, so that the same points can be told from new ones later.
  for (const Case& c : {Case{false, 15, 0}, Case{true, 15, 5}}) {
    SCOPED_TRACE(c.spendFails);
    auto wall = std::make_shared<svc::LocalOfferWall>();
    wall->setBalance(5);
    if (c.spendFails) wall->failNextSpend();
    // Installed before the delegate is made, so the launch connects to this wall.
    svc::OfferWall::setShared(wall);
    delegate.reset();
    calls.clear();
    player = User::initForRestart();
    auto p = std::make_unique<WallPorts>(calls, player);
    delegate = std::make_unique<VelloranAppDelegate>(std::move(p));
    veteran();
    ud().setJewel(10);
    ud().setLastTapPoints(0);
    delegate->didFinishLaunching();
    for (int i = 0; i < 5; ++i) drain();  // connect, points report, spend answer
    EXPECT_TRUE(has("spend:5"));
    EXPECT_EQ(ud().Jewel(), c.jewels);
    EXPECT_EQ(ud().lastTapPoints(), c.lastTapPoints);
    EXPECT_EQ(wall->balance(), c.spendFails ? 5 : 0);
    EXPECT_TRUE(has("event:startTapjoyResult:5:57"));
  }
  svc::OfferWall::setShared(nullptr);
}

TEST_F(AppDelegateTest, TheCrashReporterIsInstalledFirstAndReportsThePlayer) {
  veteran();
  launch();
  // Installed ahead of all else, so an exception in a later launch step can be reported too.
  ASSERT_EQ(calls.front(), "installCrashReporter");
  ASSERT_TRUE(ports->crashHook);
  svc::UncaughtException e{"std::runtime_error", "boom", {}};
  std::string text = ports->crashHook(e);
  EXPECT_EQ(text.rfind("CODE0:Lv:", 0), 0u) << text;
  EXPECT_TRUE(has("error:std::runtime_error:boom"));
}

TEST_F(AppDelegateTest, TheTitleAndMainIntrosGiveWayToTheirLoops) {
  auto backend = std::make_unique<eng::RecordingAudioBackend>();
  eng::RecordingAudioBackend* audio = backend.get();
  eng::AudioEngine::shared().setBackend(std::move(backend));
  veteran();
  launch();
  struct Case {
    bool title;
    const char* intro;
    const char* loop;
  };
  for (const Case& c : {Case{true, "mirel_title_intro.aifc", "mirel_title_loop.aifc"},
                        Case{false, "mirel_main_intro.aifc", "mirel_main_loop.aifc"}}) {
    SCOPED_TRACE(c.intro);
    eng::AudioEngine::shared().stopBackgroundMusic();
    VLUtil::audioMethod(c.title);
    EXPECT_EQ(audio->currentMusic(), c.intro);
    // Plays the part of the intro reaching its end; the loop is started from the main queue, hence
    // the drain.
    ASSERT_TRUE(audio->finishMusic());
    drain();
    EXPECT_EQ(audio->currentMusic(), c.loop);
    EXPECT_TRUE(audio->musicLoops());
    EXPECT_FALSE(audio->finishMusic());  // a loop never ends by itself
  }
  eng::AudioEngine::shared().setBackend(nullptr);
}

// Uses the real ports without the fixture, so it resets the shared director, host view and context
// itself.
TEST(AppPortsTest, TheDisplayAdViewStandsOnTheEnginesViewAndTakesNoTouches) {
  eng::Director::shared().reset();
  ui::EngineHostView& host = ui::EngineHostView::shared();
  host.reset();
  AppPorts ports;
  ports.addOfferWallDisplayAd();
  ASSERT_EQ(host.subviews().size(), 1u);
  ui::View* holder = host.subviews().front().get();
  EXPECT_EQ(holder->kind(), ui::View::Kind::Plain);
  ASSERT_EQ(holder->subviews().size(), 1u);  // the wall's ad: an empty view offline
  EXPECT_EQ(holder->subviews().front()->frame().size, eng::Size(0, 0));
  // False means no view took the touch, so the ad holder does not block the game under it.
  EXPECT_FALSE(host.routeTouch(eng::TouchPhase::Began, 1, {100, 100}));  // the engine keeps the touch
  host.reset();
  testsupport::resetGameContext();
}

// An absence of 7201 s is just past the restart limit, and the restart has to dismiss what the
// root controller presents; a plain controller stands in for the reader.
TEST_F(AppDelegateTest, ARestartAtTheTitleClosesAnOpenPictureBookReader) {
  veteran();
  launch();
  RootNaviViewController* root = RootNaviViewController::ofRunningGame();
  ASSERT_NE(root, nullptr);
  root->presentViewController(fnd::makeRef<ui::ViewController>().get(), false);
  ASSERT_NE(root->presentedViewController(), nullptr);
  delegate->didEnterBackground();
  drain();
  clock.advanceWallClock(7201);
  delegate->willEnterForeground();
  drain();
  EXPECT_TRUE(has("showTitleScene"));
  EXPECT_EQ(root->presentedViewController(), nullptr);
}
