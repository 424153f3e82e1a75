#pragma once
// What the application delegate reaches outside itself during launch and the lifecycle: the
// player object, the game-server client, the data-table store and the outside services. The
// standard ports use the program's own objects; tests replace single calls to record them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Date.h"
#include "foundation/Ref.h"
#include "foundation/Value.h"

class User;
class NetworkClass;
class VLPlistClass;
class InAppPurchaseClient;
namespace svc {
struct UncaughtException;
}

class AppPorts {
 public:
  AppPorts();
  virtual ~AppPorts();

  // --- shared objects ---
  virtual fnd::RefPtr<User> makeUser();
  virtual fnd::RefPtr<NetworkClass> makeNetwork();
  virtual std::unique_ptr<VLPlistClass> makePlist();

  // --- the game-server client ---
  virtual bool startNotifier();
  virtual void dnsCheck();
  virtual std::string newUUID();
  virtual bool updateMyCode();
  virtual bool requestMyCode();
  virtual bool reachable();
  virtual bool checkTimeCheat();
  // The farm snapshot upload; false when nothing was sent (a visit shown, no client).
  virtual bool sendFarmData();
  virtual bool uploadFriendList(const fnd::Value& friends);
  // The event results kept since a failed sending, sent again (EventResultBooking).
  virtual void sendKeptEventResults();
  // The device-token registrations: the signed game-server request and the push service. True
  // when the game server took the token.
  virtual bool registerDeviceToken(const std::string& userCode, const std::string& token);
  virtual void logEvent(const std::string& event);

  // --- the data-table store ---
  virtual void temporaryClear();
  virtual void downloadPlists();
  virtual void resetPlistCashe();
  virtual void animationCashMake();
  virtual void refreshQuestFromPlist();

  // --- outside services ---
  // The uncaught-exception reporter; the hook gives the game's text for the report.
  virtual void installCrashReporter(std::function<std::string(const svc::UncaughtException&)> hook);
  virtual void uninstallCrashReporter();
  virtual void startAnalytics();
  virtual void connectOfferWall();
  virtual void requestOfferWallPoints();
  virtual void spendOfferWallPoints(int points);
  // A plain view controller's view on the engine's view, holding the offer wall's display ad.
  virtual void addOfferWallDisplayAd();
  virtual void showInterstitial();
  // The store purchase client of the run (the process's one), with the shop windows registered.
  virtual InAppPurchaseClient* makeStore();
  virtual void preloadEffect(const std::string& name);
  virtual void registerForRemoteNotifications(unsigned types);
  virtual void reportError(const std::string& identifier, const std::string& message);

  // --- the engine ---
  // The title scene (the first scene of the launch and of every restart); with
  // startPastTheTitle, the launch's first scene is the one Play leads to.
  virtual void showTitleScene();
  // The restart at the title takes away the platform controls a screen left over the engine's
  // view (switches, buttons, web views, spinners) and ends any text editing.
  virtual void closeOpenControls();
  virtual void stopMusic();
  virtual void resumeMusic();
  // The looping part of the title or main music, started when its intro has ended.
  virtual void playMusicLoop(const std::string& name);
  // A deferred farm event (value, priority, callback name); runs when a farm scene takes events.
  virtual void pushFarmEvent(int64_t value, int priority, const std::string& callback);
  virtual void postNotification(const std::string& name);

  // Work of the launch and the foreground that runs off the main thread (tests run it inline).
  virtual void runInBackground(std::function<void()> work);

  // Set by the delegate before launch.
  User* user = nullptr;
  NetworkClass* network = nullptr;
  VLPlistClass* plist = nullptr;
  // `mirel --farm`: the launch skips the title.
  bool startPastTheTitle = false;

 private:
  bool titleShown_ = false;
};
