#include "services/Application.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <thread>

#include "ServicesSupport.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "foundation/TimeZone.h"
#include "services/PushRegistration.h"

extern char** environ;

namespace svc {
namespace {

constexpr const char* kTag = "Application";
constexpr size_t kMaxUrlLength = 8192;

const char* stateName(ApplicationState s) {
  switch (s) {
    case ApplicationState::NotRunning: return "not running";
    case ApplicationState::Inactive: return "inactive";
    case ApplicationState::Active: return "active";
    case ApplicationState::Background: return "background";
    case ApplicationState::Terminated: return "terminated";
  }
  return "?";
}

int64_t localDay(double unixSeconds) {
  int offset = fnd::TimeZone::defaultZone().secondsFromGMTAtUnix(static_cast<int64_t>(std::floor(unixSeconds)));
  return static_cast<int64_t>(std::floor((unixSeconds + offset) / 86400.0));
}

}  // namespace

struct Application::Life {
  Application* app;
};

Application& Application::shared() {
  static Application* app = new Application();
  return *app;
}

Application::Application() : life_(std::make_shared<Life>(Life{this})) {
  if (detail::isHeadless()) launcher_ = std::make_shared<RecordingUrlLauncher>();
  else launcher_ = std::make_shared<DesktopUrlLauncher>();
  push_ = std::make_shared<SettingPushService>();
}

Application::~Application() { life_->app = nullptr; }

void Application::post(const char* name) { detail::postNotification(name, this); }

bool Application::running() const {
  return state_ != ApplicationState::NotRunning && state_ != ApplicationState::Terminated;
}

void Application::launch() {
  if (state_ != ApplicationState::NotRunning) {
    fnd::logWarning(kTag, "launch ignored: the application is ", stateName(state_));
    return;
  }
  state_ = ApplicationState::Inactive;
  if (delegate_) delegate_->didFinishLaunching();
  post(kDidFinishLaunchingNotification);
  becomeActive();
}

void Application::resignActive() {
  if (state_ != ApplicationState::Active) return;
  state_ = ApplicationState::Inactive;
  if (delegate_) delegate_->willResignActive();
  post(kWillResignActiveNotification);
}

void Application::becomeActive() {
  if (state_ != ApplicationState::Inactive) return;
  state_ = ApplicationState::Active;
  if (delegate_) delegate_->didBecomeActive();
  post(kDidBecomeActiveNotification);
}

void Application::enterBackground() {
  if (state_ == ApplicationState::Active) resignActive();
  if (state_ != ApplicationState::Inactive) return;
  state_ = ApplicationState::Background;
  backgroundSince_ = fnd::Clock::shared().monotonic();
  if (delegate_) delegate_->didEnterBackground();
  post(kDidEnterBackgroundNotification);
}

void Application::enterForeground() {
  if (state_ != ApplicationState::Background) return;
  state_ = ApplicationState::Inactive;
  if (delegate_) delegate_->willEnterForeground();
  post(kWillEnterForegroundNotification);
  becomeActive();
}

void Application::terminate() {
  if (!running()) return;
  if (state_ == ApplicationState::Active) resignActive();
  if (!tasks_.empty()) {
    fnd::logInfo(kTag, tasks_.size(), " background task(s) still open at termination");
    tasks_.clear();
  }
  if (delegate_) delegate_->willTerminate();
  post(kWillTerminateNotification);
  state_ = ApplicationState::Terminated;
}

void Application::memoryWarning() {
  if (!running()) return;
  if (delegate_) delegate_->didReceiveMemoryWarning();
  post(kDidReceiveMemoryWarningNotification);
}

void Application::significantTimeChange() {
  if (!running()) return;
  if (delegate_) delegate_->significantTimeChange();
  post(kSignificantTimeChangeNotification);
}

void Application::localeChanged() {
  if (!running()) return;
  post(kCurrentLocaleDidChangeNotification);
}

void Application::timeZoneChanged() {
  if (!running()) return;
  fnd::TimeZone::resetSystemZone();
  post(kSystemTimeZoneDidChangeNotification);
}

bool Application::openURLFromSystem(const std::string& url, const std::string& sourceApplication) {
  if (!running() || !delegate_) return false;
  return delegate_->openURL(url, sourceApplication);
}

void Application::handleWindowEvent(WindowEvent event) {
  switch (event) {
    case WindowEvent::FocusGained: becomeActive(); break;
    case WindowEvent::FocusLost: resignActive(); break;
    case WindowEvent::Minimized: enterBackground(); break;
    case WindowEvent::Restored:
      if (state_ == ApplicationState::Background) enterForeground();
      else becomeActive();
      break;
    case WindowEvent::CloseRequested: terminate(); break;
    case WindowEvent::LowMemory: memoryWarning(); break;
  }
}

void Application::tick() {
  if (!running()) return;
  const fnd::Clock& clock = fnd::Clock::shared();
  double wall = clock.now().unix();
  double mono = clock.monotonic();
  int64_t day = localDay(wall);
  bool changed = false;
  if (ticked_) {
    double drift = (wall - lastWall_) - (mono - lastMono_);
    changed = std::fabs(drift) > kClockJumpThreshold || day != lastLocalDay_;
  }
  if (!ticked_) lastZoneCheck_ = mono;
  ticked_ = true;
  lastWall_ = wall;
  lastMono_ = mono;
  lastLocalDay_ = day;
  if (changed) significantTimeChange();
  // The desktop does not announce a change of the system's time zone: look once a minute.
  if (mono - lastZoneCheck_ >= kZoneCheckInterval) {
    lastZoneCheck_ = mono;
    std::string before = fnd::TimeZone::systemZone().name();
    fnd::TimeZone::resetSystemZone();
    if (fnd::TimeZone::systemZone().name() != before) {
      fnd::logInfo(kTag, "the system time zone changed to ", fnd::TimeZone::systemZone().name());
      post(kSystemTimeZoneDidChangeNotification);
    }
  }
  if (state_ == ApplicationState::Background && !tasks_.empty() && mono - backgroundSince_ >= kBackgroundTimeAllowance)
    expireBackgroundTasks();
}

Application::BackgroundTaskId Application::beginBackgroundTask(std::function<void()> expirationHandler) {
  if (!running()) return kInvalidBackgroundTask;
  BackgroundTaskId id = nextTask_++;
  if (nextTask_ == kInvalidBackgroundTask) nextTask_ = 1;
  tasks_[id] = std::move(expirationHandler);
  return id;
}

void Application::endBackgroundTask(BackgroundTaskId id) {
  // Termination ended every open task: a task's own end that comes after it (queued behind it)
  // has nothing left to end.
  if (state_ == ApplicationState::Terminated) return;
  if (tasks_.erase(id) == 0 && id != kInvalidBackgroundTask)
    fnd::logWarning(kTag, "endBackgroundTask: no open task ", id);
}

void Application::expireBackgroundTasks() {
  if (expiring_ || tasks_.empty()) return;
  expiring_ = true;
  auto open = tasks_;  // a handler ends its own task (and may begin others)
  for (auto& [id, handler] : open) {
    if (!tasks_.count(id)) continue;
    if (handler) handler();
    if (tasks_.erase(id)) fnd::logWarning(kTag, "background task ", id, " did not end when its time ran out; ended");
  }
  expiring_ = false;
}

void Application::setIconBadgeNumber(int number) { badge_ = number < 0 ? 0 : number; }

bool Application::isWebLink(std::string_view url) {
  if (url.empty() || url.size() > kMaxUrlLength) return false;
  for (char c : url) {
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;  // no blanks or control characters anywhere
  }
  size_t colon = url.find("://");
  if (colon == std::string_view::npos) return false;
  std::string scheme;
  for (char c : url.substr(0, colon)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" && scheme != "https") return false;
  std::string_view rest = url.substr(colon + 3);
  size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  size_t at = authority.rfind('@');
  std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
  return !host.empty() && host.front() != ':';
}

bool Application::openURL(std::string_view url) {
  openRequests_.emplace_back(url);
  if (!isWebLink(url)) {
    fnd::logInfo(kTag, "link not opened: only http and https links are handed to the desktop");
    return false;
  }
  if (!launcher_) return false;
  return launcher_->launch(std::string(url));
}

bool Application::canOpenURL(std::string_view url) const { return launcher_ && isWebLink(url); }

void Application::setUrlLauncher(std::shared_ptr<UrlLauncher> launcher) { launcher_ = std::move(launcher); }

void Application::setPushService(std::shared_ptr<PushService> service) { push_ = std::move(service); }

void Application::registerForRemoteNotifications(unsigned types) {
  if (!push_) return;
  std::weak_ptr<Life> weak = life_;
  push_->registerDevice(types, [weak, types](std::optional<std::vector<uint8_t>> token, std::string error) {
    fnd::dispatch::async_main([weak, types, token = std::move(token), error = std::move(error)] {
      auto life = weak.lock();
      if (!life || !life->app) return;
      Application& app = *life->app;
      if (token) {
        app.enabledTypes_ = types;
        if (app.delegate_) app.delegate_->didRegisterForRemoteNotifications(*token);
      } else {
        fnd::logInfo(kTag, "push registration failed: ", error);
        if (app.delegate_) app.delegate_->didFailToRegisterForRemoteNotifications(error);
      }
    });
  });
}

bool DesktopUrlLauncher::launch(const std::string& url) {
  // The link is one argument of the opener; no shell ever sees it.
  std::string program = "xdg-open";
  std::vector<char*> argv{program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    fnd::logError(kTag, "cannot start xdg-open (error ", rc, ")");
    return false;
  }
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace svc
