#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/TimeZone.h"
#include "services/Application.h"
#include "services/Pasteboard.h"
#include "services/PushRegistration.h"
#include "services/ShareSheet.h"

using svc::Application;
using svc::ApplicationState;
using svc::WindowEvent;

namespace {

void drainMain() {
  for (int i = 0; i < 50 && fnd::RunLoop::main().pending() > 0; ++i) fnd::RunLoop::main().drain();
}

struct Recorder : svc::ApplicationDelegate {
  std::vector<std::string> calls;
  std::vector<uint8_t> token;
  void didFinishLaunching() override { calls.push_back("launch"); }
  void willResignActive() override { calls.push_back("resign"); }
  void didBecomeActive() override { calls.push_back("active"); }
  void didReceiveMemoryWarning() override { calls.push_back("memory"); }
  void didEnterBackground() override { calls.push_back("background"); }
  void willEnterForeground() override { calls.push_back("foreground"); }
  void willTerminate() override { calls.push_back("terminate"); }
  void significantTimeChange() override { calls.push_back("time"); }
  bool openURL(const std::string& url, const std::string&) override {
    calls.push_back("url:" + url);
    return url.rfind("fb", 0) == 0;
  }
  void didRegisterForRemoteNotifications(std::span<const uint8_t> t) override {
    calls.push_back("token");
    token.assign(t.begin(), t.end());
  }
  void didFailToRegisterForRemoteNotifications(const std::string& e) override { calls.push_back("push failed:" + e); }
};

// Installs a manual clock for one test.
struct ClockScope {
  std::shared_ptr<fnd::ManualClock> clock = std::make_shared<fnd::ManualClock>();
  ClockScope() { fnd::Clock::setShared(clock); }
  ~ClockScope() { fnd::Clock::setShared(nullptr); }
};

}  // namespace

TEST(Application, LifecycleOrderFollowsTheWindow) {
  struct Case {
    const char* what;
    std::vector<WindowEvent> events;
    std::vector<std::string> calls;
    ApplicationState end;
  };
  const Case cases[] = {
      {"launch only", {}, {"launch", "active"}, ApplicationState::Active},
      {"minimise and restore",
       {WindowEvent::Minimized, WindowEvent::Restored, WindowEvent::FocusGained},
       {"launch", "active", "resign", "background", "foreground", "active"},
       ApplicationState::Active},
      {"focus lost and regained",
       {WindowEvent::FocusLost, WindowEvent::FocusLost, WindowEvent::FocusGained},
       {"launch", "active", "resign", "active"},
       ApplicationState::Active},
      {"close while active", {WindowEvent::CloseRequested, WindowEvent::FocusGained},
       {"launch", "active", "resign", "terminate"}, ApplicationState::Terminated},
      {"close from the background",
       {WindowEvent::Minimized, WindowEvent::CloseRequested, WindowEvent::LowMemory},
       {"launch", "active", "resign", "background", "terminate"},
       ApplicationState::Terminated},
      {"memory warning", {WindowEvent::LowMemory}, {"launch", "active", "memory"}, ApplicationState::Active},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Application app;
    Recorder r;
    app.setDelegate(&r);
    app.handleWindowEvent(WindowEvent::FocusGained);  // nothing before launch
    app.launch();
    app.launch();  // once only
    for (auto e : c.events) app.handleWindowEvent(e);
    EXPECT_EQ(r.calls, c.calls);
    EXPECT_EQ(app.state(), c.end);
  }
}

TEST(Application, EachStepIsPostedAfterTheDelegateHeardOfIt) {
  Application app;
  Recorder r;
  app.setDelegate(&r);
  std::vector<std::string> seen;
  auto token = fnd::NotificationCenter::defaultCenter().addObserver("", &app, [&](const fnd::Notification& n) {
    seen.push_back(n.name + " after " + r.calls.back());
  });
  app.launch();
  app.enterBackground();
  app.enterForeground();
  app.significantTimeChange();
  app.localeChanged();
  app.terminate();
  fnd::NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      std::string(Application::kDidFinishLaunchingNotification) + " after launch",
                      std::string(Application::kDidBecomeActiveNotification) + " after active",
                      std::string(Application::kWillResignActiveNotification) + " after resign",
                      std::string(Application::kDidEnterBackgroundNotification) + " after background",
                      std::string(Application::kWillEnterForegroundNotification) + " after foreground",
                      std::string(Application::kDidBecomeActiveNotification) + " after active",
                      std::string(Application::kSignificantTimeChangeNotification) + " after time",
                      std::string(Application::kCurrentLocaleDidChangeNotification) + " after time",
                      std::string(Application::kWillResignActiveNotification) + " after resign",
                      std::string(Application::kWillTerminateNotification) + " after terminate",
                  }));
}

TEST(Application, OpenUrlHandsOnlyWebLinksToTheDesktop) {
  struct Case {
    const char* url;
    bool launched;
  };
  const Case cases[] = {
      {"http://example.org/page", true},
      {"https://example.org/a?b=c#d", true},
      {"HTTPS://Example.org", true},
      {"mailto:support@example.org", false},
      {"itms-apps://itunes.apple.com/app/id1", false},
      {"fb://profile/1", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https://exa mple.org", false},
      {"https://example.org/\n--new-window", false},
      {"-https://example.org", false},
      {"", false},
  };
  Application app;
  auto launcher = std::make_shared<svc::RecordingUrlLauncher>();
  app.setUrlLauncher(launcher);
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(app.openURL(c.url), c.launched);
    EXPECT_EQ(app.canOpenURL(c.url), c.launched);
    if (c.launched) expected.push_back(c.url);
  }
  EXPECT_EQ(launcher->launched, expected);
  EXPECT_EQ(app.openURLRequests().size(), std::size(cases)) << "every request is recorded";
  launcher->answer = false;
  EXPECT_FALSE(app.openURL("https://example.org")) << "a launcher that fails is reported";
}

TEST(Application, IncomingLinksGoToTheDelegate) {
  Application app;
  Recorder r;
  app.setDelegate(&r);
  EXPECT_FALSE(app.openURLFromSystem("fb123://authorize")) << "not running yet";
  app.launch();
  EXPECT_TRUE(app.openURLFromSystem("fb123://authorize", "com.example.login"));
  EXPECT_FALSE(app.openURLFromSystem("other://x"));
}

TEST(Application, BackgroundTasksEndOrExpire) {
  ClockScope clock;
  Application app;
  EXPECT_EQ(app.beginBackgroundTask({}), Application::kInvalidBackgroundTask) << "not running";
  app.launch();
  Application::BackgroundTaskId task = Application::kInvalidBackgroundTask;
  int expired = 0;
  task = app.beginBackgroundTask([&] {
    ++expired;
    app.endBackgroundTask(task);
    task = Application::kInvalidBackgroundTask;
  });
  auto lazy = app.beginBackgroundTask([&] { ++expired; });  // never ends itself
  EXPECT_NE(task, Application::kInvalidBackgroundTask);
  EXPECT_NE(lazy, task);
  EXPECT_EQ(app.backgroundTaskCount(), 2u);

  app.enterBackground();
  clock.clock->advance(Application::kBackgroundTimeAllowance - 1);
  app.tick();
  app.tick();
  EXPECT_EQ(expired, 0);
  clock.clock->advance(2);
  app.tick();
  EXPECT_EQ(expired, 2);
  EXPECT_EQ(task, Application::kInvalidBackgroundTask);
  EXPECT_EQ(app.backgroundTaskCount(), 0u);

  auto ended = app.beginBackgroundTask([&] { ++expired; });
  app.endBackgroundTask(ended);
  app.expireBackgroundTasks();
  EXPECT_EQ(expired, 2) << "an ended task does not expire";
}

// A task still open when the application terminates ends with it; its own end, queued behind the
// termination, is no fault. Ending a task that was never begun is one.
TEST(Application, ATaskEndedAfterTerminationIsNotAFault) {
  ClockScope clock;
  Application app;
  app.launch();
  app.enterBackground();
  const Application::BackgroundTaskId task = app.beginBackgroundTask({});
  {
    testsupport::LogCapture log;
    app.endBackgroundTask(task + 7);
    EXPECT_TRUE(log.contains(fnd::LogLevel::Warning, "no open task"));
  }
  testsupport::LogCapture log;
  app.terminate();
  EXPECT_TRUE(log.contains(fnd::LogLevel::Info, "still open at termination"));
  app.endBackgroundTask(task);
  EXPECT_FALSE(log.contains(fnd::LogLevel::Warning, "no open task"));
  EXPECT_EQ(app.backgroundTaskCount(), 0u);
}

TEST(Application, ClockJumpsAndMidnightAreSignificantTimeChanges) {
  ClockScope clock;
  fnd::TimeZone::setDefault(fnd::TimeZone::gmt());
  clock.clock->setNow(fnd::Date::fromUnix(1370077500.0));  // 09:05 UTC
  Application app;
  Recorder r;
  app.setDelegate(&r);
  app.launch();
  r.calls.clear();
  app.tick();
  clock.clock->advance(30);
  app.tick();
  EXPECT_TRUE(r.calls.empty());
  clock.clock->setNow(clock.clock->now() + 3600);  // the user moved the clock
  app.tick();
  EXPECT_EQ(r.calls, std::vector<std::string>{"time"});
  clock.clock->advance(15 * 3600);  // past midnight
  app.tick();
  EXPECT_EQ(r.calls, (std::vector<std::string>{"time", "time"}));
  fnd::TimeZone::resetDefault();
}

TEST(Application, BadgeNeverNegative) {
  Application app;
  app.setIconBadgeNumber(3);
  EXPECT_EQ(app.iconBadgeNumber(), 3);
  app.setIconBadgeNumber(-2);
  EXPECT_EQ(app.iconBadgeNumber(), 0);
}

TEST(Application, PushRegistrationAnswersOnTheMainLoop) {
  Application app;
  Recorder r;
  app.setDelegate(&r);
  auto push = std::make_shared<svc::RecordingPushService>();
  app.setPushService(push);
  app.registerForRemoteNotifications(7);
  EXPECT_TRUE(r.calls.empty());
  drainMain();
  EXPECT_EQ(r.calls, std::vector<std::string>{"push failed:no push service"});
  EXPECT_EQ(app.enabledRemoteNotificationTypes(), 0u);

  push->token = std::vector<uint8_t>{0x0a, 0x1b, 0xff};
  app.registerForRemoteNotifications(7);
  drainMain();
  EXPECT_EQ(r.token, (std::vector<uint8_t>{0x0a, 0x1b, 0xff}));
  EXPECT_EQ(app.enabledRemoteNotificationTypes(), 7u);
  EXPECT_EQ(push->requests, (std::vector<unsigned>{7, 7}));
}

TEST(Pasteboard, RecordsTextsThroughItsBackend) {
  svc::Pasteboard board;
  auto memory = std::make_shared<svc::MemoryPasteboardBackend>();
  board.setBackend(memory);
  EXPECT_FALSE(board.string());
  board.setString("ABCDEF");
  board.setString("GHIJKL");
  EXPECT_EQ(board.string(), "GHIJKL");
  EXPECT_EQ(memory->written, (std::vector<std::string>{"ABCDEF", "GHIJKL"}));
}

TEST(ShareSheets, RecordedSheetsFinishOnTheMainLoop) {
  svc::RecordingShareSheets sheets;
  sheets.available = {svc::ShareService::Microblog};
  EXPECT_TRUE(sheets.isAvailable(svc::ShareService::Microblog));
  EXPECT_FALSE(sheets.isAvailable(svc::ShareService::SocialNetwork));
  std::vector<svc::ShareResult> results;
  sheets.present(svc::ShareService::Microblog, "code ABCDEF", [&](svc::ShareResult r) { results.push_back(r); });
  ASSERT_EQ(sheets.shown.size(), 1u);
  EXPECT_EQ(sheets.shown[0].text, "code ABCDEF");
  sheets.finish(svc::ShareResult::Done);
  EXPECT_TRUE(results.empty());
  drainMain();
  EXPECT_EQ(results, std::vector<svc::ShareResult>{svc::ShareResult::Done});

  svc::OfflineShareSheets offline;
  EXPECT_FALSE(offline.isAvailable(svc::ShareService::SocialNetwork));
  offline.present(svc::ShareService::SocialNetwork, "x", [&](svc::ShareResult r) { results.push_back(r); });
  drainMain();
  EXPECT_EQ(results.back(), svc::ShareResult::Cancelled);
}

// The link reaches the desktop's opener as one argument, never through a shell: characters a
// shell would act on arrive untouched.
TEST(Application, TheDesktopOpenerGetsTheLinkAsOneArgument) {
  testsupport::ScratchDir dir;
  auto bin = dir / "bin";
  std::filesystem::create_directories(bin);
  auto out = dir / "args.txt";
  testsupport::writeFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + out.string() + ".tmp\"\nmv \"" +
                                               out.string() + ".tmp\" \"" + out.string() + "\"\n");
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);

  Application app;
  app.setUrlLauncher(std::make_shared<svc::DesktopUrlLauncher>());
  std::string link = "https://example.org/?q=$(touch%20" + (dir / "pwned").string() + ");x=`id`&y='z'";
  EXPECT_TRUE(app.openURL(link));
  EXPECT_FALSE(app.openURL("mailto:a@example.org"));
  bool written = false;
  for (int i = 0; i < 500 && !written; ++i) {
    written = std::filesystem::exists(out);
    if (!written) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_TRUE(written);
  EXPECT_EQ(testsupport::readFile(out), "1\n" + link + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(Application, AChangedSystemTimeZoneIsNoticed) {
  ClockScope clock;
  const char* oldTz = std::getenv("TZ");
  std::string saved = oldTz ? oldTz : "";
  setenv("TZ", "JST-9", 1);
  fnd::TimeZone::resetSystemZone();
  Application app;
  app.launch();
  int notices = 0;
  auto token = fnd::NotificationCenter::defaultCenter().addObserver(
      Application::kSystemTimeZoneDidChangeNotification, &app, [&](const fnd::Notification&) { ++notices; });
  app.tick();
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  clock.clock->advance(30);
  app.tick();
  EXPECT_EQ(notices, 0) << "looked at once a minute";
  clock.clock->advance(31);
  app.tick();
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(fnd::TimeZone::systemZone().secondsFromGMTAtUnix(1370077500), -4 * 3600);
  clock.clock->advance(61);
  app.tick();
  EXPECT_EQ(notices, 1);
  fnd::NotificationCenter::defaultCenter().removeObserver(token);
  if (oldTz) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  fnd::TimeZone::resetSystemZone();
}
