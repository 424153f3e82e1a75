// A scripted launch against a game server on 127.0.0.1: the friends the social network reports
// reach the server as a property list, and the farm snapshot goes out once a day on background.
#include <gtest/gtest.h>


#include "App/AppPorts.h"
#include "App/VelloranAppDelegate.h"
#include "Data/UserData.h"
#include "TestGameContext.h"
#include "TestSupport.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "VLPlistClass.h"
#include "engine/HeadlessClock.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "foundation/Settings.h"
#include "foundation/UserDefaults.h"
#include "services/Application.h"
#include "services/LocalNotifications.h"
#include "services/SocialNetwork.h"
#include "tessaly/NetworkClass.h"
#include "tessaly/Reachability.h"
#include "tessaly/UserNetworkPlayer.h"

// The game-server stand-in of the client's own tests (a raw socket server that keeps every request
// whole), compiled into this program here.
#include "../tessaly/support/TestGameServer.cpp"

namespace {

constexpr const char* kSecret = "0123456789abcdefghijklmnopqrstuvwxyz0123456789";

struct ServerPorts : AppPorts {
  ServerPorts(fnd::RefPtr<User> player, std::string origin) : player(std::move(player)), origin(std::move(origin)) {}
  fnd::RefPtr<User> player;
  std::string origin;
  std::unique_ptr<UserNetworkPlayer> networkPlayer;

  fnd::RefPtr<User> makeUser() override { return player; }
  fnd::RefPtr<NetworkClass> makeNetwork() override {
    NetworkClass::Config config;
    config.gameServer = origin;
    config.checksumSecret = fnd::Secret(kSecret);
    config.bundleVersion = "1.5";
    auto net = fnd::makeRef<NetworkClass>(config, std::make_unique<tessaly::ManualReachability>());
    networkPlayer = std::make_unique<UserNetworkPlayer>([p = player.get()] { return p; }, nullptr);
    net->setPlayerSource([this]() -> NetworkPlayer* { return networkPlayer.get(); });
    net->setDeviceFacts({});
    return net;
  }
  std::unique_ptr<VLPlistClass> makePlist() override { return nullptr; }
  void dnsCheck() override {}
  void startAnalytics() override {}
  void connectOfferWall() override {}
  void requestOfferWallPoints() override {}
  void showInterstitial() override {}
  void preloadEffect(const std::string&) override {}
  void registerForRemoteNotifications(unsigned) override {}
  bool checkTimeCheat() override { return true; }
  void runInBackground(std::function<void()> work) override { work(); }
};

class AppLaunchServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("MIREL_HOME", home.path().c_str(), 1);
    fnd::Settings::shared().reload();
    svc::LocalNotifications::setShared(std::make_shared<svc::LocalNotifications>(home / "notes.plist"));
    server.setReply("/farm2/up", "OK");
  }
  void TearDown() override { testsupport::resetGameContext(); }
  std::vector<std::string> uploadBodies() {
    std::vector<std::string> out;
    for (const auto& r : server.requests())
      if (r.path == "/farm2/up") out.push_back(r.body);
    return out;
  }
  size_t uploadCount() { return uploadBodies().size(); }
  bool waitForUploads(size_t n) {
    return fnd::RunLoop::main().runUntil([&] { return uploadCount() >= n; }, 10);
  }

  testsupport::ScratchDir home;
  eng::HeadlessClock clock;
  testsupport::TestGameServer server{kSecret, "1.5"};
};

TEST_F(AppLaunchServerTest, SocialFriendsAreStoredAndUploaded) {
  fnd::RefPtr<User> player = User::initForRestart();
  UserData& ud = *player->status();
  ud.setTutorialFinished(true);
  ud.setUserCode("ABCDEF");
  ud.setUUID(std::string("U-1"));
  ud.setAppvermemory(1.5f);
  ud.setCheckSalesDate(clock.clock().now());
  ud.setLastFarmSend(clock.clock().now());

  auto social = std::make_shared<svc::FakeSocialNetwork>();
  social->setStoredToken(true);
  social->scriptGraph("/me?fields=id,name", fnd::Value::dict({{"id", "900"}, {"name", "Me"}}));
  social->scriptGraph(
      "/me/friends?fields=name,installed,gender,first_name,middle_name,last_name,timezone,birthday,quotes",
      fnd::Value::dict({{"data", fnd::Value::array({fnd::Value::dict({{"id", 12345}, {"name", "Bob"}, {"installed", 1}}),
                                                    fnd::Value::dict({{"id", "77"}, {"name", "Ann"}, {"installed", 1}})})}}));
  svc::SocialNetwork::setShared(social);

  VelloranAppDelegate delegate(std::make_unique<ServerPorts>(player, server.origin()));
  svc::Application::shared().setDelegate(&delegate);  // the game's context is the delegate's
  delegate.didFinishLaunching();
  ASSERT_TRUE(waitForUploads(1));
  ASSERT_EQ(ud.Friends().size(), 3u);
  std::string body = uploadBodies()[0];
  EXPECT_NE(body.find("name=\"type\";\r\n\r\nfriends"), std::string::npos);
  EXPECT_NE(body.find("filename=\"friends.plist\""), std::string::npos);
  EXPECT_NE(body.find("<string>12345</string>"), std::string::npos);
  EXPECT_NE(body.find("<string>900</string>"), std::string::npos);

  // The farm snapshot: not due at the first background (sent less than a day ago), due a day later.
  delegate.didEnterBackground();
  clock.advanceWallClock(86401);
  delegate.willEnterForeground();
  delegate.didEnterBackground();
  ASSERT_TRUE(waitForUploads(2));
  fnd::RunLoop::main().runUntil([] { return false; }, 0.2);
  EXPECT_EQ(uploadCount(), 2u);
  EXPECT_NE(uploadBodies()[1].find("name=\"type\";\r\n\r\nfarmdata"), std::string::npos);
  EXPECT_EQ(*ud.LastFarmSend(), clock.clock().now());
  fnd::dispatch::waitForBackgroundWork(15);
  fnd::RunLoop::main().drain();
}

}  // namespace
