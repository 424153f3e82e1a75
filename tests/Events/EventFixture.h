#pragma once
// A real farm scene (FarmSceneFixture) whose player talks to a local event server: the game-server
// client points at it with the test's event constant, the player's code is "ABCDEF", the event of
// the packaged "event" table is the player's current event, and the event screens are registered.
#include <functional>
#include <memory>
#include <string>

#include "Data/UserData.h"
#include "Events/EventLinks.h"
#include "Events/EventWindows.h"
#include "Farm/LimitedEventSale.h"
#include "TestGameContext.h"
#include "support/FarmSceneFixture.h"
#include "support/FarmScreenshot.h"
#include "engine/Renderer.h"
#include "TestSupport.h"
#include "services/LocalNotifications.h"
#include "MiniGame/MiniGameLinks.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Director.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "support/LocalEventServer.h"
#include "tessaly/NetworkClass.h"
#include "tessaly/Reachability.h"
#include "tessaly/UserNetworkPlayer.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "foundation/Bundle.h"
#include "foundation/Str.h"

class EventFixture : public FarmSceneFixture {
 protected:
  static constexpr const char* kConst = "evtConst12ab";

  void SetUp() override {
    FarmSceneFixture::SetUp();
    // A day within the packaged event's period.
    clock->clock().setNow(fnd::Date::fromUnix(1767225600));  // 2026-01-01
    NetworkClass::Config config;
    config.serverDomain = "example.org";
    config.gameServer = server.origin();
    config.testGameServer = server.origin() + "/debug";
    config.checksumSecret = fnd::Secret("0123456789abcdefghijklmnopqrstuvwxyz0123456789");
    config.hardwareHashSalt = fnd::Secret("saltabc");
    config.eventHashConstant = fnd::Secret(kConst);
    config.bundleVersion = "1.5";
    config.staticHost = server.origin();
    net = fnd::makeRef<NetworkClass>(config, std::make_unique<tessaly::ManualReachability>(0x2));
    player = std::make_unique<UserNetworkPlayer>([] { return VLUtil::sharedUser(); }, [] { return std::string("Farm"); });
    net->setPlayerSource([this] { return player.get(); });
    ASSERT_TRUE(net->startNotifier());
    testsupport::gameContext().network = net;
    data().setUserCode("ABCDEF");
    data().setFarmName("Hana");
    MiniGameLinks::reset();
    EventLinks::reset();
    registerEventWindows();
    LimitedEventSale::isNewSale(&data(), plist.get(), &notifications());
    ASSERT_FALSE(data().limitedEventInfo().empty());
    server.setRanking(ranking(25, 7));
  }
  void TearDown() override {
    fnd::dispatch::waitForBackgroundWork(15);
    fnd::RunLoop::main().drain();
    MiniGameLinks::reset();
    EventLinks::reset();
    FarmSceneFixture::TearDown();
    net = nullptr;
  }

  svc::LocalNotifications& notifications() {
    if (!notes_) notes_ = std::make_unique<svc::LocalNotifications>(scratch / "event-notes.plist");
    return *notes_;
  }
  // `count` ranked players, the player at `own`.
  static std::vector<eventtest::RankRow> ranking(int count, int own) {
    std::vector<eventtest::RankRow> rows;
    for (int i = 1; i <= count; ++i) {
      std::string code = i == own ? "ABCDEF" : "P" + std::to_string(10000 + i);
      rows.push_back({i, code, i == 3 ? "" : "Farm " + std::to_string(i), i % 5, 1000 - 10 * i});
    }
    return rows;
  }
  const fnd::Value& record() { return data().limitedEventInfo().front(); }
  bool waitFor(const std::function<bool()>& pred, double seconds = 10) {
    return fnd::RunLoop::main().runUntil(pred, seconds);
  }
  // Lets every request in flight answer and its reply run.
  void settle() {
    // A reply may send the next request: a few rounds of waiting and running the main queue.
    for (int i = 0; i < 6; ++i) {
      fnd::dispatch::waitForBackgroundWork(15);
      fnd::RunLoop::main().drain();
      stepFrames(1);
    }
  }
  template <class T>
  static T* find(eng::Node* root) {
    if (!root) return nullptr;
    if (auto* t = dynamic_cast<T*>(root)) return t;
    for (const auto& c : root->children())
      if (T* t = find<T>(c.get())) return t;
    return nullptr;
  }
  // Draws the running scene and keeps it as build/screenshots/<name>.
  void picture(const std::string& name) {
    eng::SoftwareRenderer r({480, 320}, 1);
    eng::Director::shared().drawScene(r);
    EXPECT_TRUE(r.capturePNG(farmshot::screenshotPath(name)));
  }
  // Every text shown under a node.
  static std::vector<std::string> texts(eng::Node* root);
  static bool shows(eng::Node* root, const std::string& text);

  testsupport::ScratchDir scratch;
  eventtest::LocalEventServer server{kConst};
  fnd::RefPtr<NetworkClass> net;
  std::unique_ptr<UserNetworkPlayer> player;

 private:
  std::unique_ptr<svc::LocalNotifications> notes_;
};
