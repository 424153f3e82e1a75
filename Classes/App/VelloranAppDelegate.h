#pragma once
// VelloranAppDelegate: the first object of the game's own code to run. It owns the run's game
// context (GameContext: the player object, the game-server client, the data-table store, the store
// purchase client) that every screen reaches, runs the
// launch sequence, reacts to the application's state changes (background upload and save,
// foreground restart rules, termination), registers the push token, turns offer-wall points into
// jewels, keeps the 30-day reminder scheduled, writes the crash report text, and holds the link to
// the social network (login state, friends, friend-list upload).
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "App/AppPorts.h"
#include "GameContext.h"
#include "InAppPurchaseClient.h"
#include "Util/GameHost.h"
#include "foundation/Lifetime.h"
#include "foundation/Ref.h"
#include "foundation/Value.h"
#include "services/Application.h"
#include "services/SocialNetwork.h"

class User;
class NetworkClass;
class VLPlistClass;

class VelloranAppDelegate : public svc::ApplicationDelegate, public GameHost, public GameContextOwner {
 public:
  static constexpr double kTableRefreshInterval = 3600;    // launch refresh
  static constexpr double kRestartTableRefresh = 86400;    // refresh on a restart at the title
  static constexpr double kFarmUploadInterval = 86400;
  static constexpr double kAwayRestart = 7200;
  static constexpr double kReminderDelay = 2592000;        // 30 days
  static constexpr int kActionModeMove = 32;
  static constexpr int kEventPriorityNormal = 57;
  static constexpr unsigned kRemoteNotificationTypes = 7;  // badge, sound and alert
  static const std::vector<std::string>& effectNames();

  explicit VelloranAppDelegate(std::unique_ptr<AppPorts> ports = nullptr);
  ~VelloranAppDelegate() override;

  // --- svc::ApplicationDelegate ---
  void didFinishLaunching() override;
  void willResignActive() override;
  void didBecomeActive() override;
  void didReceiveMemoryWarning() override;
  void didEnterBackground() override;
  void willEnterForeground() override;
  void willTerminate() override;
  void significantTimeChange() override;
  bool openURL(const std::string& url, const std::string& sourceApplication) override;
  void didRegisterForRemoteNotifications(std::span<const uint8_t> deviceToken) override;

  // --- shared objects (the run's context; the launch fills it) ---
  GameContext& gameContext() override { return context_; }
  User* user() const { return context_.user.get(); }
  void setUser(fnd::RefPtr<User> user);
  NetworkClass* network() const { return context_.network.get(); }
  VLPlistClass* plist() const { return plist_.get(); }
  fnd::RefPtr<eng::Scene> titleScene(User* user) override;
  // The store purchase client, made by the launch (null before it).
  InAppPurchaseClient* inappp() const { return context_.inappp; }
  AppPorts& ports() { return *ports_; }

  // --- pieces of the lifecycle ---
  // The launch's data-table refresh decision for the running bundle version.
  void refreshTablesAtLaunch(const std::string& bundleVersion);
  // Registers the token (bytes) or, without one, the cached token again.
  void sendProviderDeviceToken(std::optional<std::vector<uint8_t>> token);
  void requestMyCode();
  void cancelLocalNotifications();
  bool checkConsistenceWithDate();
  // Offer-wall answers: a points report, a spend that succeeded, a spend or award that failed.
  void getUpdatedPoints(int balance);
  void successSpendPoints();
  void spendPointsError();
  // The audio engine's completions of the two intros: the looping part follows.
  void introTitleMusicDidFinished();
  void introMainMusicDidFinished();
  bool requestTapjoyPoint() const { return request_tapjoy_point_; }
  // The crash report text for the current player; symbol lines from the call stack.
  std::string crashReportText(const std::vector<std::string>& symbols, bool retina) const;
  void uncaughtException(const std::string& name, const std::string& reason, const std::vector<std::string>& symbols);
  svc::Application::BackgroundTaskId bgTask() const { return bgTask_; }
  // The save at termination was due and failed (the old save stands).
  bool exitSaveFailed() const { return exitSaveFailed_; }

  // --- the social network ---
  bool FB35OpenSessionWithAllowLoginUI(bool allowLoginUI);
  void FB35SessionStateChanged(svc::SocialNetwork::SessionState state, const std::optional<std::string>& error);
  void FB35RequestForFriends() override;
  bool FB35SaveFriendsDataToUserStatus(const fnd::Array* friends);
  void FB35SendDataToServer();
  void FB35CloseSession();
  bool myFBSession() const override { return session_; }

  // Compares dotted versions part by part ("1.10" is after "1.9"); -1, 0 or 1.
  static int compareVersions(const std::string& a, const std::string& b);
  // The preference holding the exact text of the last launch's bundle version.
  static constexpr const char* kLastBundleVersionKey = "lastBundleVersion";

 private:
  void restartAtTitle(bool reachable);
  std::unique_ptr<AppPorts> ports_;
  GameContext context_;
  std::unique_ptr<VLPlistClass> plist_;
  bool started_ = false;
  bool crashReporterInstalled_ = false;
  bool request_tapjoy_point_ = false;
  int getTapPoints_ = 0;
  // The resign-active path paused the director (it ran until then), and the scene on top then: coming
  // back resumes only a pause of its own, or one whose scene is being replaced.
  bool pausedOnResign_ = false;
  const void* sceneOnResign_ = nullptr;
  svc::Application::BackgroundTaskId bgTask_ = svc::Application::kInvalidBackgroundTask;
  bool session_ = false;
  bool exitSaveFailed_ = false;
  std::vector<std::string> permissions_;
  // Work left with the run loop, the background and the social network is guarded by it.
  fnd::Lifetime lifetime_;
};
