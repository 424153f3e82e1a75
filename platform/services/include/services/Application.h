#pragma once
// The application object: the lifecycle of the one running game, as the window loop (or a test)
// reports it, handed to the game's delegate and posted on the notification centre; background
// tasks, the icon badge, opening links, push registration and the network-activity indicator.
//
// Lifecycle order: launch → didFinishLaunching, didBecomeActive. Going to the background from
// the active state first resigns (willResignActive, then didEnterBackground); coming back runs
// willEnterForeground, then didBecomeActive. Termination of an active application resigns first,
// then willTerminate; nothing is delivered after it.
//
// The window loop drives it: launch() once the window exists; handleWindowEvent() for the window
// system's events (SDL: focus gained/lost → FocusGained/FocusLost, minimized or hidden →
// Minimized, restored or shown → Restored, quit → CloseRequested, low memory → LowMemory);
// tick() once per frame; Pasteboard::general().setBackend(SdlPasteboardBackend) after SDL's video
// start. Tests call the same entry points.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

class PushService;

enum class ApplicationState { NotRunning, Inactive, Active, Background, Terminated };

// What the window loop sees, without the window system's own types.
enum class WindowEvent {
  FocusGained,
  FocusLost,
  Minimized,       // also: hidden
  Restored,        // also: shown again
  CloseRequested,  // the player closed the window or the desktop asked the program to quit
  LowMemory,
};

// Remote-notification kinds (a mask).
enum RemoteNotificationType : unsigned { kRemoteNotificationBadge = 1, kRemoteNotificationSound = 2,
                                         kRemoteNotificationAlert = 4 };

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual void didFinishLaunching() {}
  virtual void willResignActive() {}
  virtual void didBecomeActive() {}
  virtual void didReceiveMemoryWarning() {}
  virtual void didEnterBackground() {}
  virtual void willEnterForeground() {}
  virtual void willTerminate() {}
  virtual void significantTimeChange() {}
  // A link handed to the program from outside (a login coming back); true when it was handled.
  virtual bool openURL(const std::string& url, const std::string& sourceApplication) { return false; }
  virtual void didRegisterForRemoteNotifications(std::span<const uint8_t> deviceToken) {}
  virtual void didFailToRegisterForRemoteNotifications(const std::string& error) {}
};

// Hands a link to the desktop. The application object gives it only http and https links.
class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  virtual bool launch(const std::string& url) = 0;
};

// Starts the desktop's opener ("xdg-open <url>", an argument vector, no shell) and reaps it.
class DesktopUrlLauncher : public UrlLauncher {
 public:
  bool launch(const std::string& url) override;
};

// Tests and headless runs: records the links and starts nothing.
class RecordingUrlLauncher : public UrlLauncher {
 public:
  bool launch(const std::string& url) override {
    launched.push_back(url);
    return answer;
  }
  std::vector<std::string> launched;
  bool answer = true;
};

class Application {
 public:
  // Notification names, posted after the delegate was told.
  static constexpr const char* kDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
  static constexpr const char* kWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
  static constexpr const char* kDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
  static constexpr const char* kDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
  static constexpr const char* kWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
  static constexpr const char* kWillTerminateNotification = "UIApplicationWillTerminateNotification";
  static constexpr const char* kDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";
  static constexpr const char* kSignificantTimeChangeNotification = "UIApplicationSignificantTimeChangeNotification";
  static constexpr const char* kCurrentLocaleDidChangeNotification = "NSCurrentLocaleDidChangeNotification";
  static constexpr const char* kSystemTimeZoneDidChangeNotification = "NSSystemTimeZoneDidChangeNotification";

  using BackgroundTaskId = unsigned;
  static constexpr BackgroundTaskId kInvalidBackgroundTask = 0;
  // How long background work may run once the application is in the background.
  static constexpr double kBackgroundTimeAllowance = 600.0;
  // A wall-clock jump larger than this (against the monotonic clock) is a significant time change.
  static constexpr double kClockJumpThreshold = 60.0;

  // The program's application object.
  static Application& shared();

  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }
  ApplicationDelegate* delegate() const { return delegate_; }
  ApplicationState state() const { return state_; }

  // --- entry points of the window loop and of tests ---
  void launch();
  void resignActive();
  void becomeActive();
  void enterBackground();
  void enterForeground();
  void terminate();
  void memoryWarning();
  void significantTimeChange();
  void localeChanged();
  void timeZoneChanged();
  // A link from outside, given to the delegate; its answer.
  bool openURLFromSystem(const std::string& url, const std::string& sourceApplication = {});
  void handleWindowEvent(WindowEvent event);
  // Called once per frame: notices wall-clock jumps and local midnight (significant time
  // changes) and, once a minute, a change of the system's time zone; ends the background time
  // allowance.
  void tick();

  // --- background tasks ---
  BackgroundTaskId beginBackgroundTask(std::function<void()> expirationHandler);
  void endBackgroundTask(BackgroundTaskId id);
  size_t backgroundTaskCount() const { return tasks_.size(); }
  // The background time is over: every open task's expiry handler runs; tasks the handlers did
  // not end are ended here.
  void expireBackgroundTasks();

  // --- icon badge ---
  void setIconBadgeNumber(int number);
  int iconBadgeNumber() const { return badge_; }

  // --- links ---
  // Hands an http or https link to the launcher; any other link is refused (false). Every call is
  // recorded in openURLRequests().
  bool openURL(std::string_view url);
  bool canOpenURL(std::string_view url) const;
  static bool isWebLink(std::string_view url);
  void setUrlLauncher(std::shared_ptr<UrlLauncher> launcher);
  const std::vector<std::string>& openURLRequests() const { return openRequests_; }

  // --- push registration ---
  // The answer reaches the delegate on the main run loop.
  void registerForRemoteNotifications(unsigned types);
  unsigned enabledRemoteNotificationTypes() const { return enabledTypes_; }
  void setPushService(std::shared_ptr<PushService> service);

  void setNetworkActivityIndicatorVisible(bool visible) { activityIndicator_ = visible; }
  bool isNetworkActivityIndicatorVisible() const { return activityIndicator_; }

 private:
  struct Life;
  void post(const char* name);
  bool running() const;

  ApplicationDelegate* delegate_ = nullptr;
  ApplicationState state_ = ApplicationState::NotRunning;
  std::map<BackgroundTaskId, std::function<void()>> tasks_;
  BackgroundTaskId nextTask_ = 1;
  bool expiring_ = false;
  int badge_ = 0;
  std::vector<std::string> openRequests_;
  std::shared_ptr<UrlLauncher> launcher_;
  std::shared_ptr<PushService> push_;
  unsigned enabledTypes_ = 0;
  bool activityIndicator_ = false;
  std::shared_ptr<Life> life_;  // lets queued answers notice that the object is gone
  // tick() state
  static constexpr double kZoneCheckInterval = 60.0;
  double lastZoneCheck_ = 0;
  bool ticked_ = false;
  double lastWall_ = 0;
  double lastMono_ = 0;
  int64_t lastLocalDay_ = 0;
  double backgroundSince_ = 0;
};

}  // namespace svc
