// The farm's doors and news over a real farm scene: the mini-game entry (its refusal before any
// market, the menu over the farm, the music fade), the event pages and the way back from them,
// the activity poll against a local game server, the mail button, the web notice's address and
// the limited event the opening takes from the tables.
#include <gtest/gtest.h>

#include <chrono>

#include <memory>
#include <string>
#include <vector>

#include "Data/UserData.h"
#include "Farm/FarmCampaigns.h"
#include "Farm/FarmDoors.h"
#include "Farm/FarmWindows.h"
#include "TestGameContext.h"
#include "support/FarmSceneFixture.h"
#include "Util/VLUtil.h"
#include "engine/AudioEngine.h"
#include "engine/Menu.h"
#include "foundation/RunLoop.h"
#include "foundation/Settings.h"
#include "support/TestGameServer.h"
#include "engine/TextLabel.h"
#include "tessaly/NetworkClass.h"
#include "tessaly/Reachability.h"
#include "tessaly/UserNetworkPlayer.h"

namespace {

class FarmDoors_ : public FarmSceneFixture {
 protected:
  void prepare(UserData& d) override { openQuietly(d); }
  void TearDown() override {
    for (int k = 0; k < int(FarmWindow::Count); ++k) registerFarmWindow(FarmWindow(k), {});
    setFarmDoors({});
    setFarmCampaigns({});
    FarmSceneFixture::TearDown();
  }
  // A stand-in window of a kind that opens over the farm as the real ones do.
  fnd::RefPtr<VLUILayer>& standIn(FarmWindow kind) {
    registerFarmWindow(kind, [this](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
      opened = VLUILayer::create();
      opened->openOver(r.opener);
      return opened;
    });
    return opened;
  }
  fnd::RefPtr<VLUILayer> opened;
};

TEST_F(FarmDoors_, TheMiniGameWaitsForTheFirstMarket) {
  finishOpening();
  standIn(FarmWindow::MiniGameMenu);
  farm->miniGameCallback();
  EXPECT_FALSE(opened);
  ASSERT_TRUE(farm->getChildByTag(VLTileBaseClass::kDialogTag));
  EXPECT_EQ(farm->getChildByTag(VLTileBaseClass::kDialogTag)->zOrder(), VLTileBaseClass::kDialogZ);
  EXPECT_FALSE(farm->isScheduled("BGMSwap"));
}

TEST_F(FarmDoors_, TheMiniGameMenuOpensOverTheFarmWithTheRosterAndTheMusicFadesToTheTitles) {
  finishOpening();
  data().discoveredMarket().set(fnd::Value(0), fnd::Value(fnd::Point{44, 36}));
  std::vector<bool> built;
  FarmDoors doors;
  doors.buildMiniGameRoster = [&built](User*, bool eventRunning) { built.push_back(eventRunning); };
  setFarmDoors(doors);
  standIn(FarmWindow::MiniGameMenu);
  eng::AudioEngine& music = eng::AudioEngine::shared();
  music.setBackgroundMusicVolume(0.5f);
  ASSERT_TRUE(music.isBackgroundMusicPlaying());
  farm->miniGameCallback();
  ASSERT_TRUE(opened);
  EXPECT_EQ(farm->getChildByTag(VLTileBaseClass::kMiniGameMenuTag), opened.get());
  EXPECT_EQ(opened->zOrder(), VLTileBaseClass::kMiniGameMenuZ);
  EXPECT_FALSE(farm->isInputEnabled());
  EXPECT_EQ(built, std::vector<bool>{false});
  // Each 0.05 s the volume drops by 0.025, until it reaches 0 and the title music starts.
  std::vector<float> volumes;
  for (int i = 0; i < 4; ++i) {
    advance(VLTileBaseClass::kMusicFadeInterval);
    volumes.push_back(music.backgroundMusicVolume());
  }
  EXPECT_NEAR(volumes[2] - volumes[1], -0.025f, 1e-4);
  EXPECT_NEAR(volumes[3] - volumes[1], -0.05f, 1e-4);
  EXPECT_LT(volumes[3], 0.5f);
  advance(1.2);
  EXPECT_FALSE(farm->isScheduled("BGMSwap"));
  EXPECT_EQ(audio->currentMusic(), "mirel_title_intro.aifc");
  // Coming back the farm's music fades in again (remoteSwap).
  farm->remoteSwap();
  advance(1.5);
  EXPECT_EQ(audio->currentMusic(), "mirel_main_intro.aifc");
}

TEST_F(FarmDoors_, WithTheSoundOffLeavingForTheMiniGameStopsTheMusicAtOnce) {
  finishOpening();
  data().discoveredMarket().set(fnd::Value(0), fnd::Value(fnd::Point{44, 36}));
  data().setSoundOFF(true);
  standIn(FarmWindow::MiniGameMenu);
  ASSERT_TRUE(eng::AudioEngine::shared().isBackgroundMusicPlaying());
  farm->miniGameCallback();
  advance(0.06);
  EXPECT_FALSE(eng::AudioEngine::shared().isBackgroundMusicPlaying());
  EXPECT_FALSE(farm->isScheduled("BGMSwap"));
  EXPECT_EQ(audio->currentMusic(), "");
}

TEST_F(FarmDoors_, TheEventPagesMarkTheEventSeenAndTheirCloseGivesTheFarmBack) {
  finishOpening();
  const fnd::Date now = fnd::Date::now();
  struct Case {
    double startAgo, endIn;
    int highlight;
  } cases[] = {{3600, 86400, 2}, {86400, 3600, 4}};
  for (const Case& c : cases) {
    data().limitedEventInfo() = {fnd::Value::dict({{"start_date", fnd::Value(now - c.startAgo)},
                                                   {"end_date", fnd::Value(now + c.endIn)}})};
    data().setGold(1234);
    standIn(FarmWindow::LimitedEventTop);
    farm->setIsInputEnabled(true);
    farm->eventPlayFromTileBase();
    ASSERT_TRUE(opened);
    EXPECT_EQ(farm->getChildByTag(VLTileBaseClass::kEventPagesTag), opened.get());
    EXPECT_EQ(user->tempGold(), 1234);
    EXPECT_EQ(data().eventButtonHighlight(), c.highlight);
    EXPECT_FALSE(farm->isInputEnabled());
    farm->setTouchEnabled(false);
    opened->removeFromParentAndCleanup(true);
    opened = nullptr;
    stepFrames(1);
    EXPECT_TRUE(farm->isInputEnabled());
    EXPECT_TRUE(farm->isTouchEnabled());
    EXPECT_TRUE(farm->statusWindow());
  }
  // Without the pages the farm keeps its input and touches.
  registerFarmWindow(FarmWindow::LimitedEventTop, {});
  farm->setTouchEnabled(false);
  farm->eventPlayFromTileBase2();
  EXPECT_TRUE(farm->isInputEnabled());
  EXPECT_TRUE(farm->isTouchEnabled());
}

TEST_F(FarmDoors_, OfflineTheMailButtonShowsTheConnectionError) {
  finishOpening();
  standIn(FarmWindow::ActivityBoard);
  // The fixture has no game-server client: offline.
  farm->mailCallback();
  EXPECT_FALSE(opened);
  EXPECT_TRUE(farm->getChildByTag(VLTileBaseClass::kConnectionErrorTag));
  EXPECT_EQ(audio->playedEffects().back(), "knock.caf");
}

TEST_F(FarmDoors_, TheWebNoticeAddressFollowsThePlayersLanguage) {
  const std::string host = fnd::Settings::shared().host("static_host");
  struct Case {
    const char* preferred;
    bool debug;
    std::string page;
  } cases[] = {{"ja-JP", false, "/notice/mirel/release/web_ja-JP/index.html"},
               {"ko", false, "/notice/mirel/release/web_ko/index.html"},
               {"zh-Hans", false, "/notice/mirel/release/web_zh-Han/index.html"},
               {"en-GB", false, "/notice/mirel/release/web_en/index.html"},
               {"fr", true, "/notice/mirel/debug/web_en/index.html"},
               {"", false, "/notice/mirel/release/web_en/index.html"}};
  for (const Case& c : cases) EXPECT_EQ(VLTileBaseClass::webNoticeURL(c.preferred, c.debug), host + c.page) << c.preferred;
}

TEST_F(FarmDoors_, APendingWebNoticeOpensOverTheFarmOnceItHasOpened) {
  std::vector<std::string> urls;
  FarmDoors doors;
  doors.webNotice = [&urls, this](VLUILayer* opener, const std::string& url) -> fnd::RefPtr<VLUILayer> {
    urls.push_back(url);
    opened = VLUILayer::create();
    opened->openOver(opener);
    return opened;
  };
  setFarmDoors(doors);
  user->setNotificationFlag(true);
  finishOpening();
  advance(0.5);
  EXPECT_FALSE(user->notificationFlag());
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_NE(urls[0].find("/web_"), std::string::npos);
  EXPECT_EQ(farm->getChildByTag(VLTileBaseClass::kWebNoticeTag), opened.get());
  EXPECT_EQ(opened->zOrder(), VLTileBaseClass::kWebNoticeZ);
  // The event entry waits while the notice is open.
  standIn(FarmWindow::LimitedEventTop);
  fnd::RefPtr<VLUILayer> notice = opened;
  farm->setIsInputEnabled(true);
  farm->eventPlayFromTileBase();
  EXPECT_EQ(opened, notice);
}

TEST_F(FarmDoors_, TheOpeningTakesTheTablesEventAndDropsEndedRecords) {
  int refreshed = 0;
  FarmCampaigns campaigns;
  campaigns.refreshLimitedEvent = [&refreshed] { ++refreshed; };
  setFarmCampaigns(campaigns);
  const fnd::Date now = fnd::Date::now();
  data().limitedEventInfo() = {fnd::Value::dict({{"event_id", 7}}),
                               fnd::Value::dict({{"event_id", 6}, {"finish", fnd::Value(now - 7 * 86400.0)}}),
                               fnd::Value::dict({{"event_id", 8}, {"finish", fnd::Value(now + 7 * 86400.0)}})};
  finishOpening();
  EXPECT_GE(refreshed, 1);
  ASSERT_EQ(data().limitedEventInfo().size(), 2u);
  EXPECT_EQ(data().limitedEventInfo()[0].get("event_id").intValue(), 7);
  EXPECT_EQ(data().limitedEventInfo()[1].get("event_id").intValue(), 8);
}

// The activity poll against a local game server.
class FarmActivity : public FarmDoors_ {
 protected:
  static constexpr const char* kSecret = "0123456789abcdefghijklmnopqrstuvwxyz0123456789";
  void prepare(UserData& d) override {
    FarmDoors_::prepare(d);
    d.setUserCode("ABCDEF");
    d.setActivityData({entry("2013-05-01 10:00:00")});
    d.setActivityPlistUpdateDate(fnd::Date::now() - 7200.0);
    d.setStartTime(fnd::Date::now() - 2 * 86400.0);
    NetworkClass::Config config;
    config.serverDomain = "example.org";
    config.gameServer = server.origin();
    config.testGameServer = server.origin() + "/debug";
    config.checksumSecret = fnd::Secret(kSecret);
    config.bundleVersion = "1.5";
    network = fnd::makeRef<NetworkClass>(config, std::make_unique<tessaly::ManualReachability>(0x2));
    auto player = std::make_shared<UserNetworkPlayer>([] { return VLUtil::sharedUser(); }, [] { return std::string(); });
    network->setPlayerSource([player] { return player.get(); });
    network->startNotifier();
    testsupport::gameContext().network = network;
  }
  void TearDown() override {
    fnd::dispatch::waitForBackgroundWork(15);
    fnd::RunLoop::main().drain();
    FarmDoors_::TearDown();
  }
  static fnd::Value entry(const char* create) { return fnd::Value::dict({{"create", create}, {"name", "Hana"}}); }
  static std::string entryXml(const char* create) {
    return std::string("<dict><key>create</key><string>") + create + "</string><key>name</key><string>Hana</string></dict>";
  }
  // Steps the farm while the replies come in.
  void runFor(double seconds) {
    for (int i = 0; i < int(seconds * 60); ++i) {
      fnd::RunLoop::main().drain();
      stepFrames(1);
      if (i % 6 == 0) fnd::RunLoop::main().runUntil([] { return false; }, 0.005);
    }
  }
  // Steps the farm until `done` holds or `seconds` of real time pass: the replies come from a real
  // server on another thread, which a loaded machine runs late.
  template <class Done>
  void runUntil(Done done, double seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < until) runFor(0.1);
  }
  int badgeCount() {
    eng::Node* mail = farm->hudMenu() ? farm->hudMenu()->getChildByTag(68) : nullptr;
    eng::Node* badge = mail ? mail->getChildByTag(VLTileBaseClass::kActivityBadgeTag) : nullptr;
    auto* label = badge ? dynamic_cast<eng::TextLabel*>(badge->getChildByTag(VLTileBaseClass::kActivityBadgeLabelTag)) : nullptr;
    return label ? std::stoi(label->string()) : 0;
  }
  testsupport::TestGameServer server{kSecret, "1.5"};
  fnd::RefPtr<NetworkClass> network;
};

TEST_F(FarmActivity, NewEntriesOfTheDownloadedListAreCountedOnTheMailButton) {
  server.setReply("/list2/activitylist",
                  testsupport::xmlPlist("<array>" + entryXml("2013-05-01 10:00:00") + entryXml("2013-05-31 08:00:00") +
                                        entryXml("2013-06-01 09:00:00") + "</array>"));
  server.setReply("/list2/friendlist", testsupport::xmlPlist("<array></array>"));
  finishOpening();
  runUntil([&] { return badgeCount() == 2; });
  EXPECT_EQ(data().activityData().size(), 3u);
  EXPECT_EQ(farm->newActivityCount(), 2);
  EXPECT_EQ(badgeCount(), 2);
}

TEST_F(FarmActivity, ARefreshThatMustRegisterFirstNeverHoldsTheFarm) {
  server.setReply("/list2/activitylist",
                  testsupport::xmlPlist("<array>" + entryXml("2013-05-01 10:00:00") + entryXml("2013-05-31 08:00:00") + "</array>"));
  server.setReply("/list2/friendlist", testsupport::xmlPlist("<array></array>"));
  finishOpening();
  runUntil([&] { return farm->newActivityCount() == 1; });
  ASSERT_EQ(farm->newActivityCount(), 1);
  // No code any more: the downloads first register the player, and the server takes 2 s to answer.
  data().setUserCode("");
  data().setActivityData({});
  data().setActivityPlistUpdateDate(fnd::Date::distantPast());
  server.setReply("/registration2/uuid", testsupport::TestGameServer::Reply{200, "QWERTY", {}, 2});
  server.clearRequests();
  const auto started = std::chrono::steady_clock::now();
  farm->autoActivityUpdate();
  farm->autoActivityUpdate();  // a poll while the refresh waits adds no second one
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 0.5);
  runUntil([&] { return badgeCount() == 3; });
  EXPECT_EQ(data().userCode(), "QWERTY");
  EXPECT_EQ(farm->newActivityCount(), 3);
  EXPECT_EQ(badgeCount(), 3);
  int registrations = 0;
  for (const auto& r : server.requests()) registrations += r.path == "/registration2/uuid";
  EXPECT_EQ(registrations, 1);
}

TEST_F(FarmActivity, TheMailButtonOpensTheBoardAndClearsTheCount) {
  server.setReply("/list2/activitylist",
                  testsupport::xmlPlist("<array>" + entryXml("2013-05-01 10:00:00") + entryXml("2013-05-31 08:00:00") + "</array>"));
  finishOpening();
  runUntil([&] { return badgeCount() == 1; });
  ASSERT_EQ(badgeCount(), 1);
  standIn(FarmWindow::ActivityBoard);
  farm->mailCallback();
  ASSERT_TRUE(opened);
  EXPECT_EQ(farm->getChildByTag(VLTileBaseClass::kActivityBoardTag), opened.get());
  EXPECT_EQ(opened->zOrder(), VLTileBaseClass::kActivityBoardZ);
  EXPECT_EQ(farm->newActivityCount(), 0);
  // While the board is open the poll asks nothing.
  server.clearRequests();
  data().setActivityPlistUpdateDate(fnd::Date::distantPast());
  farm->autoActivityUpdate();
  runFor(0.5);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(FarmActivity, AFailedDownloadCountsNothing) {
  server.setReply("/list2/activitylist", testsupport::TestGameServer::Reply{500, "", {}, 0});
  finishOpening();
  runFor(2);
  EXPECT_EQ(farm->newActivityCount(), 0);
  EXPECT_EQ(badgeCount(), 0);
  EXPECT_EQ(data().activityData().size(), 1u);
}

TEST_F(FarmActivity, TheListIsAskedForAgainAfterThreeMinutesForANewPlayerAndAnHourForOthers) {
  server.setReply("/list2/activitylist", testsupport::xmlPlist("<array></array>"));
  finishOpening();
  runFor(1);
  struct Case {
    double startedAgo, listAge;
    bool asks;
  } cases[] = {{600, 200, true}, {2 * 86400.0, 200, false}, {2 * 86400.0, 3700, true}, {600, 100, false}};
  for (const Case& c : cases) {
    server.clearRequests();
    data().setStartTime(fnd::Date::now() - c.startedAgo);
    data().setActivityPlistUpdateDate(fnd::Date::now() - c.listAge);
    farm->autoActivityUpdate();
    const auto asked = [&] {
      for (const auto& r : server.requests())
        if (r.path == "/list2/activitylist") return true;
      return false;
    };
    // A loaded machine delivers an ask late: one that is due is waited for, and one that is not
    // is given a second to show up.
    runUntil(asked, c.asks ? 10 : 1);
    EXPECT_EQ(asked(), c.asks) << c.startedAgo << " " << c.listAge;
  }
}

}  // namespace
