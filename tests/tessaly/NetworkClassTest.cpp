// NetworkClass against the test game server: request lines, signatures, reply rules, download
// flags, events, uploads, the clock rule and time-outs.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "crypto/Digest.h"
#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Plist.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/TimeZone.h"
#include "LoopbackServer.h"
#include "TestSupport.h"
#include "support/FakePlayer.h"
#include "support/TestGameServer.h"
#include "tessaly/NetworkClass.h"
#include "tessaly/RequestSigning.h"

using fnd::Value;
using testsupport::TestGameServer;
using testsupport::xmlPlist;

namespace {

const std::string kSecret = "0123456789abcdefghijklmnopqrstuvwxyz0123456789";
const std::string kSalt = "saltabc";
const std::string kConst = "eventconst12";
constexpr int64_t kNow = 1370077500;  // 2013-06-01 09:05:00 UTC

std::string H(const std::string& s) { return cry::sha256HexOfText(s); }

struct RecordingDialogs : ClockDialogHost {
  std::vector<std::pair<std::string, std::string>> shown;
  void showClockDialog(std::string_view t, std::string_view c) override { shown.emplace_back(t, c); }
};

class NetworkClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<fnd::ManualClock>(fnd::Date::fromUnix(double(kNow)));
    clock_->setBootTime(kNow - 5000);
    fnd::Clock::setShared(clock_);
    NetworkClass::Config config;
    config.serverDomain = "example.org";
    config.gameServer = server_.origin();
    config.testGameServer = server_.origin() + "/debug";
    config.checksumSecret = fnd::Secret(kSecret);
    config.hardwareHashSalt = fnd::Secret(kSalt);
    config.eventHashConstant = fnd::Secret(kConst);
    config.bundleVersion = "1.5";
    config.staticHost = server_.origin();
    auto watcher = std::make_unique<tessaly::ManualReachability>(0x2);
    reach_ = watcher.get();
    net_ = fnd::makeRef<NetworkClass>(config, std::move(watcher));
    net_->setPlayerSource([this] { return &player_; });
    tessaly::DeviceFacts facts;
    facts.macAddress = "aa:bb:cc:dd:ee:ff";
    facts.crossAppId = "OUDID0123";
    facts.systemVersion = "6.1";
    facts.language = "zh-Hans";
    facts.countryCode = "JP";
    facts.machine = "iPhone5,2";
    net_->setDeviceFacts(facts);
    ASSERT_TRUE(net_->startNotifier());
    net_->dnsCheck();
  }
  void TearDown() override {
    // Let every request of the test finish and deliver, so nothing reaches the next test.
    EXPECT_TRUE(fnd::dispatch::waitForBackgroundWork(15));
    fnd::RunLoop::main().drain();
    fnd::RunLoop::main().clear();
    fnd::Clock::setShared(nullptr);
  }

  // Drains the main queue until pred holds (replies arrive from the transport's threads).
  bool waitFor(const std::function<bool()>& pred, double seconds = 10) {
    return fnd::RunLoop::main().runUntil(pred, seconds);
  }

  std::string stamped(const std::string& pathAndQuery) {
    return pathAndQuery + "&tstamp=" + std::to_string(kNow) + "&platform=ios&app_ver=1.5";
  }

  void expectSigned(const TestGameServer::Request& r, const std::string& pathAndQuery) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, stamped(pathAndQuery));
    EXPECT_EQ(r.header("x-csum"), H(stamped(pathAndQuery) + kSecret));
    EXPECT_TRUE(r.checksumOk);
    EXPECT_TRUE(r.timestampOk);
  }

  TestGameServer server_{kSecret, "1.5"};
  std::shared_ptr<fnd::ManualClock> clock_;
  testsupport::FakePlayer player_;
  tessaly::ManualReachability* reach_ = nullptr;
  fnd::RefPtr<NetworkClass> net_;
  const std::string mac_ = "A45E38D89BF8597D81BA3EF52D3209C9";  // md5("aa:bb:cc:dd:ee:ff" + salt)
};

std::string friendsXml() {
  return xmlPlist(
      "<array><dict><key>code</key><string>BBBBBB</string><key>name</key><string>Hana</string></dict>"
      "<dict><key>code</key><string>CCCCCC</string><key>name</key><string>Ken</string></dict>"
      "<dict><key>name</key><string>no code</string></dict></array>");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Transport and identity

TEST_F(NetworkClassTest, SignedRequestLineAndChecksum) {
  server_.setReply("/list2/activitylist", "( )");
  net_->beginDownloadActivityList();
  ASSERT_TRUE(waitFor([&] { return net_->downloadFlagActivityList() != DownloadFlag::Running; }));
  ASSERT_EQ(server_.requestCount(), 1u);
  TestGameServer::Request r = server_.last();
  EXPECT_EQ(r.target, "/list2/activitylist?code=ABCDEF&tstamp=1370077500&platform=ios&app_ver=1.5");
  // printf %s "/list2/activitylist?code=ABCDEF&tstamp=1370077500&platform=ios&app_ver=1.5<secret>" | sha256sum
  EXPECT_EQ(r.header("x-csum"), "55b345062ca9d8f50274c7ac4bdffb724725dfc1d993c30cc4c89aa47a0f699f");
  EXPECT_TRUE(r.checksumOk);
  EXPECT_EQ(net_->stringAddTimestamp("/list2/activitylist?code=ABCDEF"),
            "/list2/activitylist?code=ABCDEF&tstamp=1370077500&platform=ios&app_ver=1.5");
}

TEST_F(NetworkClassTest, ServerUrlFollowsTheDebugModeAtEachCall) {
  EXPECT_EQ(net_->serverURL(), server_.origin());
  player_.DebugMode = true;
  EXPECT_EQ(net_->serverURL(), server_.origin() + "/debug");
  fnd::URLRequest req = net_->signedRequest("/friend2/remove?code=A&friend_code=B", 5);
  EXPECT_EQ(req.url.rfind(server_.origin() + "/debug/friend2/remove?code=A&friend_code=B&tstamp=", 0), 0u);
  player_.DebugMode = false;
  EXPECT_EQ(net_->makeRequest("/x?y", 5).url, server_.origin() + "/x?y");
}

TEST_F(NetworkClassTest, Identifiers) {
  EXPECT_EQ(net_->MAChash(), mac_);
  EXPECT_EQ(net_->crossAppDeviceId(), "OUDID0123");
  EXPECT_EQ(net_->AdvertisingIdentifier(), "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(net_->isAdvertisingTrackingEnabled(), std::nullopt);
  tessaly::DeviceFacts none;
  auto other = fnd::makeRef<NetworkClass>(net_->config(), std::make_unique<tessaly::ManualReachability>());
  other->setDeviceFacts(none);
  other->startNotifier();
  EXPECT_EQ(other->hashedMAC(), "7EAAE77B8B7FB5F4D77D05E6DA63C5BB");  // md5("(null)" + salt)
  tessaly::DeviceFacts ads;
  ads.advertisingManager = true;
  ads.trackingEnabled = true;
  ads.advertisingId = "1E2D3C4B-0000-4000-8000-123456789ABC";
  other->setDeviceFacts(ads);
  other->startNotifier();
  EXPECT_EQ(other->AdvertisingIdentifier(), "1E2D3C4B-0000-4000-8000-123456789ABC");
  EXPECT_EQ(other->isAdvertisingTrackingEnabled(), "true");
  std::string uuid = NetworkClass::stringWithUUID();
  EXPECT_TRUE(std::regex_match(uuid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
      << uuid;
  EXPECT_EQ(net_->utcTimeStamp(), "2013-06-01T09:05:00");
  fnd::TimeZone::setDefault(fnd::TimeZone::forSecondsFromGMT(9 * 3600));
  EXPECT_EQ(net_->timeStamp(), "2013-06-01T18:05:00+0900");
  fnd::TimeZone::resetDefault();
  EXPECT_EQ(net_->getBootTimeSecs(), kNow - 5000);
  EXPECT_EQ(NetworkClass::sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(NetworkClassTest, AvailabilityAndChangeNotice) {
  std::vector<const void*> notices;
  auto token = fnd::NotificationCenter::defaultCenter().addObserver(
      "kNetworkReachabilityChangedNotification", nullptr,
      [&](const fnd::Notification& n) { notices.push_back(n.object); });
  reach_->setFlags(0x2);  // no change: no notice
  reach_->setFlags(0x0);
  reach_->setFlags(0x2);
  EXPECT_EQ(notices, (std::vector<const void*>{net_.get(), net_.get()}));
  net_->stopNotifier();
  reach_->setFlags(0x0);
  EXPECT_EQ(notices.size(), 2u);
  ASSERT_TRUE(net_->startNotifier());
  // A change noticed on another thread is announced on the main run loop.
  std::thread([&] { reach_->setFlags(0x2); }).join();
  EXPECT_EQ(notices.size(), 2u);
  fnd::RunLoop::main().drain();
  EXPECT_EQ(notices.size(), 3u);
  fnd::NotificationCenter::defaultCenter().removeObserver(token);

  EXPECT_EQ(net_->currentReachabilityStatus(), tessaly::NetworkStatus::WiFi);
  reach_->setFlags(0x40002);
  EXPECT_EQ(net_->currentReachabilityStatus(), tessaly::NetworkStatus::Mobile);
  reach_->setFlags(std::nullopt);
  EXPECT_EQ(net_->currentReachabilityStatus(), tessaly::NetworkStatus::None);
  EXPECT_FALSE(net_->connectionRequired());
  reach_->setFlags(0x6);
  EXPECT_TRUE(net_->connectionRequired());
  EXPECT_EQ(net_->currentReachabilityStatus(), tessaly::NetworkStatus::None);
}

// ---------------------------------------------------------------------------------------------
// Registration

TEST_F(NetworkClassTest, RegistrationRequestAndReplyRule) {
  const std::string longest(64, 'Q');
  struct Case {
    TestGameServer::Reply reply;
    bool accepted;
    const char* logged;  // in an error line, when the reply is refused so
  } cases[] = {
      {{200, "QWERTY", {}, 0}, true, nullptr},   {{200, "qwerty", {}, 0}, false, nullptr},
      {{200, "QWE1TY", {}, 0}, false, nullptr},  {{200, "QW RTY", {}, 0}, false, nullptr},
      {{200, "", {}, 0}, false, nullptr},        {{200, "error", {}, 0}, false, nullptr},
      {{500, "QWERTY", {}, 0}, false, nullptr},  {{200, "\xff\xfe", {}, 0}, false, nullptr},
      {{200, longest, {}, 0}, true, nullptr},
      // Longer than a player's record keeps: every later request would carry it.
      {{200, longest + "Q", {}, 0}, false, "65 letters, more than the 64"},
      {{200, std::string(1000000, 'A'), {}, 0}, false, "1000000 letters, more than the 64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.body.substr(0, 70));
    player_.UserCode = std::nullopt;
    server_.setReply("/registration2/uuid", c.reply);
    testsupport::LogCapture log;
    EXPECT_EQ(net_->requestMyCode(), c.accepted);
    // Compared, not printed: a refused reply may be a megabyte long.
    EXPECT_TRUE(player_.UserCode == (c.accepted ? std::optional<std::string>(c.reply.body) : std::nullopt));
    if (!c.logged) continue;
    EXPECT_TRUE(log.contains(fnd::LogLevel::Error, c.logged));
  }
  server_.setReply("/registration2/uuid", "QWERTY");
  ASSERT_TRUE(net_->requestMyCode());
  expectSigned(server_.last(), "/registration2/uuid?uuid=0F8E3C1A-5B2D-4E6F-9A7B-1C2D3E4F5A6B&mac=" + mac_ +
                                   "&oudid=OUDID0123&os=6.1&lang=zh-Hans&country=JP&model=iPhone5%2C2");
}

// A signed request's reply that redirects: within the game server it is followed; to another
// port or another address (both loopback, so both reachable) it is not, and the other host sees
// no request at all, so neither the signature nor the player's identifiers reach it.
TEST_F(NetworkClassTest, ARedirectIsFollowedOnlyWithinTheGameServer) {
  httplib::Server otherPort, otherAddress;
  std::mutex mutex;
  std::vector<std::string> reached;  // "X-CSUM" values (or "-") the other hosts received
  for (httplib::Server* s : {&otherPort, &otherAddress})
    s->Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mutex);
      reached.push_back(req.has_header("X-CSUM") ? req.get_header_value("X-CSUM") : "-");
      res.set_content("STOLEN", "text/plain");
    });
  testsupport::LoopbackServer portServer(otherPort), addressServer(otherAddress, "127.0.0.2");
  ASSERT_TRUE(portServer.start());
  ASSERT_TRUE(addressServer.start());
  server_.setReply("/event2/moved", "MOVED");  // an unsigned path, so the server answers it
  struct Case {
    std::string location;
    bool followed;
  } cases[] = {
      {"/event2/moved", true},
      {server_.origin() + "/event2/moved", true},
      {portServer.origin() + "/registration2/uuid", false},
      {addressServer.origin() + "/registration2/uuid", false},
      {"//127.0.0.2:" + std::to_string(addressServer.port()) + "/x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    player_.UserCode = std::nullopt;
    server_.setReply("/registration2/uuid", TestGameServer::Reply{302, "", {{"Location", c.location}}, 0});
    testsupport::LogCapture log;
    EXPECT_EQ(net_->requestMyCode(), c.followed);
    EXPECT_EQ(player_.UserCode, c.followed ? std::optional<std::string>("MOVED") : std::nullopt);
    if (!c.followed) EXPECT_TRUE(log.contains(fnd::LogLevel::Info, "redirects to another host"));
  }
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_TRUE(reached.empty()) << reached.front();
}

TEST_F(NetworkClassTest, WithoutAGameServerNothingIsSentAndThatIsSaidOnce) {
  NetworkClass::Config config;
  config.checksumSecret = fnd::Secret(kSecret);
  config.bundleVersion = "1.5";
  auto offline = fnd::makeRef<NetworkClass>(config, std::make_unique<tessaly::ManualReachability>(0x2));
  offline->setPlayerSource([this] { return &player_; });
  std::vector<std::pair<fnd::LogLevel, std::string>> lines;
  auto old = fnd::setLogSink([&](fnd::LogLevel level, std::string_view, std::string_view message) {
    lines.emplace_back(level, std::string(message));
  });
  player_.UserCode = std::nullopt;
  EXPECT_FALSE(offline->requestMyCode());
  EXPECT_FALSE(offline->requestMyCode());
  player_.UserCode = "ABCDEF";
  EXPECT_FALSE(offline->updateMyCode());
  // The uploads send nothing either, and say no transport error when their turn comes.
  offline->uploadFarmSnapshot(std::vector<uint8_t>{'b', 'p', 'l', 'i', 's', 't'});
  player_.DebugMode = false;
  EXPECT_FALSE(offline->uploadFriendList(Value::array({Value::dict({{"uid", "100"}, {"name", "Me"}})})));
  waitFor([&] { return lines.size() > 1; }, 0.5);
  fnd::setLogSink(old);
  ASSERT_EQ(lines.size(), 1u) << lines.back().second;
  EXPECT_EQ(lines[0].first, fnd::LogLevel::Info);
  EXPECT_NE(lines[0].second.find("no game server is configured"), std::string::npos) << lines[0].second;
  EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(NetworkClassTest, CodeUpdate) {
  server_.setReply("/registration2/code", "SUCCESS");
  EXPECT_TRUE(net_->updateMyCode());
  expectSigned(server_.last(), "/registration2/code?code=ABCDEF&uuid=0F8E3C1A-5B2D-4E6F-9A7B-1C2D3E4F5A6B&mac=" +
                                   mac_ + "&oudid=OUDID0123");
  server_.setReply("/registration2/code", "SUCCESS ");
  EXPECT_FALSE(net_->updateMyCode());
  server_.setReply("/registration2/code", TestGameServer::Reply{404, "SUCCESS", {}, 0});
  EXPECT_FALSE(net_->updateMyCode());
  EXPECT_EQ(player_.UserCode, "ABCDEF");
}

// ---------------------------------------------------------------------------------------------
// Friend list

TEST_F(NetworkClassTest, FriendListQuery) {
  server_.setReply("/list2/friendlist", friendsXml());
  player_.FbName = "Hana & Ken";
  player_.FarmName = "A&B";
  player_.FarmComment = "hi there";
  player_.LastPurchase = double(kNow - 100);
  net_->beginDownloadFriendList();
  ASSERT_TRUE(waitFor([&] { return net_->downloadFlagFriendList() != DownloadFlag::Running; }));
  expectSigned(server_.last(), "/list2/friendlist?code=ABCDEF&lv=7&name=Hana%20%26%20Ken&mac=" + mac_ +
                                   "&oudid=OUDID0123&adid=00000000-0000-0000-0000-000000000000&farm_name=A%26B"
                                   "&icon_id=3&vip=vip&lang=zh-Hans&country=JP&farm_comment=hi%20there");

  // Default farm name and empty comment: both parts left out; never bought: "free".
  player_.FbName = std::nullopt;
  player_.FarmName = player_.DefaultFarmName;
  player_.FarmComment = std::string();
  player_.LastPurchase = std::nullopt;
  net_->beginDownloadFriendList();
  ASSERT_TRUE(waitFor([&] { return net_->downloadFlagFriendList() != DownloadFlag::Running; }));
  expectSigned(server_.last(), "/list2/friendlist?code=ABCDEF&lv=7&name=&mac=" + mac_ +
                                   "&oudid=OUDID0123&adid=00000000-0000-0000-0000-000000000000"
                                   "&icon_id=3&vip=free&lang=zh-Hans&country=JP");
}

TEST_F(NetworkClassTest, FriendListStoresAndCarriesStarsOver) {
  player_.FriendData = Value::array({Value::dict({{"code", "BBBBBB"}, {"favorite", true}}),
                                     Value::dict({{"code", "CCCCCC"}, {"favorite", false}}),
                                     Value::dict({{"code", "DDDDDD"}, {"favorite", true}})});
  server_.setReply("/list2/friendlist", friendsXml());
  net_->beginDownloadFriendList();
  EXPECT_EQ(net_->downloadFlagFriendList(), DownloadFlag::Running);
  ASSERT_TRUE(waitFor([&] { return net_->downloadFlagFriendList() != DownloadFlag::Running; }));
  EXPECT_EQ(net_->downloadFlagFriendList(), DownloadFlag::Done);
  ASSERT_EQ(player_.FriendData.count(), 3u);
  EXPECT_EQ(player_.FriendData.at(0).get("code").stringValue(), "BBBBBB");
  EXPECT_TRUE(player_.FriendData.at(0).get("favorite").boolValue());
  EXPECT_EQ(player_.FriendData.at(0).get("name").stringValue(), "Hana");
  EXPECT_FALSE(player_.FriendData.at(1).get("favorite").boolValue());
  EXPECT_TRUE(player_.FriendData.at(1).get("favorite").isBool());
  EXPECT_FALSE(player_.FriendData.at(2).get("favorite").boolValue());
  EXPECT_EQ(player_.friendDictionaryBuilds, 1);
  EXPECT_EQ(player_.FriendDate, double(kNow));

  // A code sent twice: the later record is the one that keeps the star.
  server_.setReply("/list2/friendlist", "( { code = BBBBBB; n = 1; }, { code = BBBBBB; n = 2; } )");
  net_->beginDownloadFriendList();
  ASSERT_TRUE(waitFor([&] { return net_->downloadFlagFriendList() != DownloadFlag::Running; }));
  ASSERT_EQ(player_.FriendData.count(), 2u);
  EXPECT_FALSE(player_.FriendData.at(0).get("favorite").boolValue());
  EXPECT_TRUE(player_.FriendData.at(1).get("favorite").boolValue());
}

TEST_F(NetworkClassTest, FriendListFlags) {
  const Value old = Value::array({Value::dict({{"code", "OLDOLD"}, {"favorite", true}})});
  struct Case {
    const char* name;
    TestGameServer::Reply reply;
    DownloadFlag flag;
  } cases[] = {
      {"no friends", {200, "error:no_friend", {}, 0}, DownloadFlag::Empty},
      {"status 500", {500, friendsXml(), {}, 0}, DownloadFlag::Failed},
      {"empty body", {200, "", {}, 0}, DownloadFlag::Failed},
      {"other error text", {200, "error:no_activity", {}, 0}, DownloadFlag::Failed},
      {"not UTF-8", {200, "\xff\xfe\xfd", {}, 0}, DownloadFlag::Failed},
      {"binary list", {200, testsupport::readFile(testsupport::testData("tessaly/friends-binary.plist")), {}, 0},
       DownloadFlag::Failed},
      {"broken XML", {200, "<?xml version=\"1.0\"?><plist><array><dict><key>code", {}, 0}, DownloadFlag::Failed},
      {"a dictionary", {200, xmlPlist("<dict><key>code</key><string>X</string></dict>"), {}, 0}, DownloadFlag::Failed},
      {"a string", {200, "hello", {}, 0}, DownloadFlag::Failed},
      {"old text format", {200, "( { code = BBBBBB; name = \"Hana\"; } )", {}, 0}, DownloadFlag::Done},
      {"XML by another writer", {200, testsupport::readFile(testsupport::testData("tessaly/friends-xml.plist")), {}, 0},
       DownloadFlag::Done},
      {"empty list", {200, "( )", {}, 0}, DownloadFlag::Done},
  };
  for (const auto& c : cases) {
    player_.FriendData = old;
    player_.FriendDate = std::nullopt;
    server_.setReply("/list2/friendlist", c.reply);
    net_->beginDownloadFriendList();
    ASSERT_TRUE(waitFor([&] { return net_->downloadFlagFriendList() != DownloadFlag::Running; })) << c.name;
    EXPECT_EQ(net_->downloadFlagFriendList(), c.flag) << c.name;
    if (c.flag != DownloadFlag::Done) {
      EXPECT_EQ(player_.FriendData, old) << c.name;
      EXPECT_FALSE(player_.FriendDate) << c.name;
    } else {
      EXPECT_TRUE(player_.FriendDate) << c.name;
    }
  }
}

TEST_F(NetworkClassTest, FriendListOfflineFailsAtOnceWithoutSending) {
  reach_->setFlags(0);
  net_->beginDownloadFriendList();
  EXPECT_EQ(net_->downloadFlagFriendList(), DownloadFlag::Failed);
  net_->beginDownloadActivityList();
  EXPECT_EQ(net_->downloadFlagActivityList(), DownloadFlag::Failed);
  EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(NetworkClassTest, ListDownloadRegistersFirstWithoutACode) {
  player_.UserCode = std::nullopt;
  server_.setReply("/registration2/uuid", "error");
  net_->beginDownloadFriendList();
  EXPECT_EQ(net_->downloadFlagFriendList(), DownloadFlag::Failed);
  ASSERT_EQ(server_.requestCount(), 1u);
  EXPECT_EQ(server_.last().path, "/registration2/uuid");

  server_.setReply("/registration2/uuid", "NEWONE");
  server_.setReply("/list2/activitylist", "( { kind = 1; } )");
  net_->beginDownloadActivityList();
  ASSERT_TRUE(waitFor([&] { return net_->downloadFlagActivityList() != DownloadFlag::Running; }));
  EXPECT_EQ(net_->downloadFlagActivityList(), DownloadFlag::Done);
  EXPECT_EQ(server_.last().target.rfind("/list2/activitylist?code=NEWONE&", 0), 0u);
}

TEST_F(NetworkClassTest, TwoDownloadsWithoutACodeRegisterOnce) {
  player_.UserCode = std::nullopt;
  server_.setReply("/registration2/uuid", TestGameServer::Reply{200, "NEWONE", {}, 0.3});
  server_.setReply("/list2/friendlist", "( )");
  server_.setReply("/list2/activitylist", "( )");
  std::thread a([&] { net_->beginDownloadFriendList(); });
  std::thread b([&] { net_->beginDownloadActivityList(); });
  a.join();
  b.join();
  ASSERT_TRUE(waitFor([&] {
    return net_->downloadFlagFriendList() == DownloadFlag::Done && net_->downloadFlagActivityList() == DownloadFlag::Done;
  }));
  size_t registrations = 0;
  for (const auto& r : server_.requests()) registrations += r.path == "/registration2/uuid";
  EXPECT_EQ(registrations, 1u);
  EXPECT_EQ(player_.userCode(), "NEWONE");
}

// A registration asked for while another is on its way waits for it and takes its answer, a code
// or a failure, whichever way it was asked for: one request reaches the server.
TEST_F(NetworkClassTest, ARegistrationAskedForDuringAnotherTakesItsAnswer) {
  struct Case {
    const char* reply;
    bool stored;
  } cases[] = {{"NEWONE", true}, {"error", false}};
  for (const Case& c : cases) {
    player_.UserCode = std::nullopt;
    server_.clearRequests();
    server_.setReply("/registration2/uuid", TestGameServer::Reply{200, c.reply, {}, 0.3});
    server_.setReply("/list2/friendlist", "( )");
    bool first = false;
    std::thread a([&] { first = net_->requestMyCode(); });
    ASSERT_TRUE(waitFor([&] { return !server_.requests().empty(); }));  // the first try is on its way
    std::thread b([&] { net_->beginDownloadFriendList(); });
    const bool second = net_->requestMyCode();
    a.join();
    b.join();
    EXPECT_EQ(first, c.stored) << c.reply;
    EXPECT_EQ(second, c.stored) << c.reply;
    size_t registrations = 0;
    for (const auto& r : server_.requests()) registrations += r.path == "/registration2/uuid";
    EXPECT_EQ(registrations, 1u) << c.reply;
    EXPECT_EQ(player_.userCode().value_or(""), c.stored ? "NEWONE" : "") << c.reply;
  }
  // A try made after the last one ended is sent.
  server_.setReply("/registration2/uuid", "NEXTONE");
  EXPECT_TRUE(net_->requestMyCode());
  EXPECT_EQ(player_.userCode(), "NEXTONE");
}

TEST_F(NetworkClassTest, ActivityList) {
  const Value old = Value::array({Value("old")});
  struct Case {
    const char* name;
    TestGameServer::Reply reply;
    DownloadFlag flag;
  } cases[] = {
      {"none", {200, "error:no_activity", {}, 0}, DownloadFlag::Empty},
      {"friend error text", {200, "error:no_friend", {}, 0}, DownloadFlag::Failed},
      {"status 404", {404, "( )", {}, 0}, DownloadFlag::Failed},
      {"garbage", {200, "{{{{", {}, 0}, DownloadFlag::Failed},
      {"list", {200, xmlPlist("<array><dict><key>type</key><integer>2</integer></dict></array>"), {}, 0},
       DownloadFlag::Done},
  };
  for (const auto& c : cases) {
    player_.ActivityData = old;
    player_.ActivityDate = std::nullopt;
    server_.setReply("/list2/activitylist", c.reply);
    net_->beginDownloadActivityList();
    ASSERT_TRUE(waitFor([&] { return net_->downloadFlagActivityList() != DownloadFlag::Running; })) << c.name;
    EXPECT_EQ(net_->downloadFlagActivityList(), c.flag) << c.name;
    if (c.flag == DownloadFlag::Done) {
      EXPECT_EQ(player_.ActivityData.at(0).get("type").intValue(), 2);
      EXPECT_EQ(player_.ActivityDate, double(kNow));
    } else {
      EXPECT_EQ(player_.ActivityData, old) << c.name;
      EXPECT_FALSE(player_.ActivityDate) << c.name;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Friend answers and counters

TEST_F(NetworkClassTest, FriendAnswers) {
  Value friendRecord = Value::dict({{"code", "BB&lv=99"}});
  struct Case {
    const char* path;
    std::function<bool()> call;
  } cases[] = {
      {"/friend2/remove", [&] { return net_->beginDeleteFriend(friendRecord); }},
      {"/friend2/approve", [&] { return net_->beginAcceptFriend(friendRecord); }},
      {"/friend2/reject", [&] { return net_->beginDenyFriend(friendRecord); }},
  };
  for (const auto& c : cases) {
    server_.setReply(c.path, "SUCCESS");
    EXPECT_TRUE(c.call()) << c.path;
    expectSigned(server_.last(), std::string(c.path) + "?code=ABCDEF&friend_code=BB%26lv%3D99");
    server_.setReply(c.path, "FAILED");
    EXPECT_FALSE(c.call()) << c.path;
    server_.setReply(c.path, TestGameServer::Reply{503, "SUCCESS", {}, 0});
    EXPECT_FALSE(c.call()) << c.path;
  }
}

TEST_F(NetworkClassTest, Counters) {
  server_.setReply("/list2/get_apply", "12");
  EXPECT_EQ(net_->beginRequestInvitationCount(), 12);
  expectSigned(server_.last(), "/list2/get_apply?code=ABCDEF&type=code");
  EXPECT_EQ(net_->beginRequestFirstAppliedCount(), 12);
  expectSigned(server_.last(), "/list2/get_apply?code=ABCDEF&type=normal");
  server_.setReply("/list2/get_apply", "3 errors");
  EXPECT_EQ(net_->beginRequestInvitationCount(), 0);
  EXPECT_EQ(net_->beginRequestFirstAppliedCount(), 3);
  server_.setReply("/list2/get_apply", "x12");
  EXPECT_EQ(net_->beginRequestFirstAppliedCount(), 0);
  server_.setReply("/list2/get_apply", TestGameServer::Reply{500, "12", {}, 0});
  EXPECT_EQ(net_->beginRequestInvitationCount(), -1);
  EXPECT_EQ(net_->beginRequestFirstAppliedCount(), -1);
}

// ---------------------------------------------------------------------------------------------
// Limited events

namespace {

// Runs an asynchronous event request and returns what its callback got, checking it came once.
struct EventOutcome {
  int calls = 0;
  std::optional<Value> value;
};

}  // namespace

class EventRequestTest : public NetworkClassTest {
 protected:
  EventOutcome run(const std::function<void(NetworkClass::EventCallback)>& start) {
    auto outcome = std::make_shared<EventOutcome>();
    start([outcome](std::optional<Value> v) {
      ++outcome->calls;
      outcome->value = std::move(v);
    });
    EXPECT_TRUE(waitFor([&] { return outcome->calls > 0; }));
    fnd::RunLoop::main().drain();
    EXPECT_EQ(outcome->calls, 1);
    return *outcome;
  }
  void expectUnsigned(const std::string& target) {
    TestGameServer::Request r = server_.last();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, target);
    EXPECT_EQ(r.header("x-csum"), "");
  }
  static std::string ownEntries(const std::string& constant) {
    return "( { code = ZZZZZZ; random = r1; hash = nope; }, { code = ABCDEF; random = r9; point = 120; hash = " +
           H("ABCDEFr9" + constant) + "; } )";
  }
};

TEST_F(EventRequestTest, PointsAndOwnRank) {
  server_.setReply("/event2/point", ownEntries(kConst));
  EventOutcome ok = run([&](auto cb) { net_->beginAsyncGettingPoint(cb, 12); });
  expectUnsigned("/event2/point?code=ABCDEF&event_id=12&app_ver=1.5");
  ASSERT_TRUE(ok.value);
  EXPECT_EQ(ok.value->count(), 2u);

  server_.setReply("/event2/point", ownEntries("otherconst12"));
  EXPECT_FALSE(run([&](auto cb) { net_->beginAsyncGettingPoint(cb, 12); }).value);
  server_.setReply("/event2/point", "( { code = ZZZZZZ; random = r1; hash = nope; } )");
  EXPECT_FALSE(run([&](auto cb) { net_->beginAsyncGettingPoint(cb, 12); }).value);

  // A broken reply on demand, once, before the standing one.
  server_.setReply("/event2/point", ownEntries(kConst));
  server_.queueReply("/event2/point", TestGameServer::Reply{200, "( { code = ABCDEF; random = ", {}, 0});
  EXPECT_FALSE(run([&](auto cb) { net_->beginAsyncGettingPoint(cb, 12); }).value);
  EXPECT_TRUE(run([&](auto cb) { net_->beginAsyncGettingPoint(cb, 12); }).value);

  server_.setReply("/event2/rank_my", ownEntries(kConst));
  EXPECT_TRUE(run([&](auto cb) { net_->beginAsyncLimitedEventRankingSelf(cb, 12); }).value);
  expectUnsigned("/event2/rank_my?&event_id=12&code=ABCDEF");
}

TEST_F(EventRequestTest, WholeRankingIsDeliveredUnchecked) {
  server_.setReply("/event2/rank_all", "( { code = A; }, { code = B; } )");
  EventOutcome ok = run([&](auto cb) { net_->beginAsyncLimitedEventRanking(1, 50, cb, 12); });
  expectUnsigned("/event2/rank_all?&from=1&to=50&event_id=12&app_ver=1.5");
  ASSERT_TRUE(ok.value);
  EXPECT_EQ(ok.value->count(), 2u);
}

TEST_F(EventRequestTest, Result) {
  player_.FarmName = "A B&C";
  player_.Icon = 4;
  player_.Destroyed = 1;
  server_.setReply("/event2/result", "( { result = SUCCESS; } )");
  EventOutcome ok = run([&](auto cb) { net_->sendAsyncLimitedEventResult(505, 150, cb); });
  ASSERT_TRUE(ok.value);
  EXPECT_EQ(ok.value->stringValue(), "SUCCESS");
  std::smatch m;
  std::string target = server_.last().target;
  ASSERT_TRUE(std::regex_match(target, m,
                               std::regex("/event2/result\\?event_id=20&code=ABCDEF&icon=4&name=A%20B%26C&saler=505"
                                          "&point=150&random_salt=([0-9a-zA-Z]{6})&client_hash=([0-9a-f]{64})"
                                          "&app_ver=1\\.5&defeat=1")))
      << target;
  EXPECT_EQ(m[2].str(), H("ABCDEF20150" + m[1].str() + kConst));
  EXPECT_EQ(server_.last().header("x-csum"), "");

  for (const char* refused : {"not match", "( { result = FAILED; } )", "( )", "SUCCESS", ""}) {
    server_.setReply("/event2/result", refused);
    EXPECT_FALSE(run([&](auto cb) { net_->sendAsyncLimitedEventResult(505, 150, cb); }).value) << refused;
  }
}

// A result is made once and may be sent again as it stands; what came back says whether the game
// server answered it (accepted or refused) or it must be sent again.
TEST_F(EventRequestTest, AResultIsSentAgainAsTheSameRequestUntilTheServerAnswersIt) {
  const std::optional<std::string> request = net_->limitedEventResultQuery(505, 150);
  ASSERT_TRUE(request);
  using Answer = NetworkClass::ResultAnswer;
  struct Case {
    const char* what;
    TestGameServer::Reply reply;
    Answer answer;
  };
  const Case cases[] = {
      {"accepted", {200, "( { result = SUCCESS; } )", {}, 0}, Answer::Accepted},
      {"refused with not match", {200, "not match", {}, 0}, Answer::Refused},
      {"refused with another result", {200, "( { result = FAILED; } )", {}, 0}, Answer::Refused},
      {"a server error", {500, "( { result = SUCCESS; } )", {}, 0}, Answer::NoAnswer},
      {"unavailable", {503, "", {}, 0}, Answer::NoAnswer},
      {"a page that is no answer", {200, "<html>gateway</html>", {}, 0}, Answer::NoAnswer},
      {"an empty list", {200, "( )", {}, 0}, Answer::NoAnswer},
      {"too late", {200, "( { result = SUCCESS; } )", {}, 7}, Answer::NoAnswer},
  };
  std::vector<std::string> sent;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server_.setReply("/event2/result", c.reply);
    auto answer = std::make_shared<std::optional<Answer>>();
    net_->sendLimitedEventResult(*request, [answer](Answer a) { *answer = a; });
    ASSERT_TRUE(waitFor([&] { return answer->has_value(); }, 10));
    EXPECT_EQ(**answer, c.answer);
    sent.push_back(server_.last().target);
  }
  for (const std::string& target : sent) EXPECT_EQ(target, *request);
  EXPECT_NE(net_->limitedEventResultQuery(505, 150), request) << "a new round gets a new salt";
}

TEST_F(EventRequestTest, CurrentEvent) {
  std::string hash = H("121113q7" + kConst);
  server_.setReply("/event2/getCurrentEvent",
                   "( { current_event_id = 12; last_event_id = 11; next_event_id = 13; random = q7; "
                   "current_minigame_type = 4; hash = " + hash + "; } )");
  EventOutcome ok = run([&](auto cb) { net_->beginAsyncLimitedEventCurrentID(cb); });
  expectUnsigned("/event2/getCurrentEvent?app_ver=1.5");
  ASSERT_TRUE(ok.value);
  EXPECT_EQ(ok.value->get("current_minigame_type").intValue(), 4);
  server_.setReply("/event2/getCurrentEvent", "( )");
  EXPECT_FALSE(run([&](auto cb) { net_->beginAsyncLimitedEventCurrentID(cb); }).value);
  server_.setReply("/event2/getCurrentEvent",
                   "( { current_event_id = 12; last_event_id = 11; next_event_id = 14; random = q7; hash = " + hash +
                       "; } )");
  EXPECT_FALSE(run([&](auto cb) { net_->beginAsyncLimitedEventCurrentID(cb); }).value);
}

TEST_F(EventRequestTest, EventRecord) {
  server_.setReply("/event2/event", "( { id = 12; title_en = Spring; }, { id = 13; } )");
  EventOutcome ok = run([&](auto cb) { net_->beginAsyncValidateLimitedEvent(12, cb); });
  expectUnsigned("/event2/event?event_id=12&app_ver=1.5");
  ASSERT_TRUE(ok.value);
  EXPECT_EQ(ok.value->get("title_en").stringValue(), "Spring");
  server_.setReply("/event2/event", "( )");
  EXPECT_FALSE(run([&](auto cb) { net_->beginAsyncValidateLimitedEvent(12, cb); }).value);
}

TEST_F(EventRequestTest, PropertyQueryIsSynchronous) {
  server_.setReply("/event2/getProperty",
                   xmlPlist("<array><dict><key>event_id</key><integer>12</integer><key>random</key><string>xy</string>"
                            "<key>jewel</key><integer>5</integer><key>hash</key><string>" +
                            H("12xy" + kConst) + "</string></dict></array>"));
  auto property = net_->beginSyncGettingEventProperty(12);
  expectUnsigned("/event2/getProperty?event_id=12&app_ver=1.5");
  ASSERT_TRUE(property);
  EXPECT_EQ(property->get("jewel").intValue(), 5);
  server_.setReply("/event2/getProperty", "( { event_id = 12; random = xy; hash = 00; } )");
  EXPECT_FALSE(net_->beginSyncGettingEventProperty(12));
}

TEST_F(EventRequestTest, TransportFailureCallsBackOnceWithNothing) {
  for (int status : {404, 500}) {
    server_.setReply("/event2/point", TestGameServer::Reply{status, ownEntries(kConst), {}, 0});
    EXPECT_FALSE(run([&](auto cb) { net_->beginAsyncGettingPoint(cb, 12); }).value);
  }
  // A server that is not there at all.
  NetworkClass::Config config = net_->config();
  config.gameServer = "http://127.0.0.1:1";
  auto away = fnd::makeRef<NetworkClass>(config, std::make_unique<tessaly::ManualReachability>());
  away->setPlayerSource([this] { return &player_; });
  EXPECT_FALSE(run([&](auto cb) { away->beginAsyncLimitedEventCurrentID(cb); }).value);
}

TEST_F(EventRequestTest, FriendListQuerySendsNothing) {
  bool called = false;
  net_->beginAsyncGettingFriendList(12, [&](std::optional<Value>) { called = true; });
  fnd::RunLoop::main().drain();
  EXPECT_FALSE(called);
  EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(EventRequestTest, ForcedDownload) {
  player_.LimitedEventInfo = Value::array({Value::dict({{"id", 12}})});
  server_.setReply("/event2/getForcedownload",
                   "( { force_download = 1; force_download_id = 13; }, { force_download_id = 99; },"
                   " { force_download = 1; force_download_id = 12; } )");
  int calls = 0;
  net_->beginAsyncGettingForceDownload([&] { ++calls; }, 12);
  EXPECT_FALSE(net_->limitedEventForceDownload());
  ASSERT_TRUE(waitFor([&] { return server_.requestCount() == 1 && calls == 1; }));
  EXPECT_TRUE(net_->limitedEventForceDownload());
  expectUnsigned("/event2/getForcedownload?event_id=12&app_ver=1.5");
  // Without a current event record nothing is asked for (and nothing breaks).
  player_.LimitedEventInfo = Value();
  calls = 0;
  net_->beginAsyncGettingForceDownload([&] { ++calls; }, 12);
  ASSERT_TRUE(waitFor([&] { return server_.requestCount() == 2; }));
  fnd::RunLoop::main().runUntil([] { return false; }, 0.3);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(net_->limitedEventForceDownload());
}

TEST_F(EventRequestTest, TeamQueries) {
  server_.setReply("/team/apply", "4");
  EXPECT_EQ(net_->beginRequestTeamApply(12), 4);
  expectSigned(server_.last(), "/team/apply?code=ABCDEF&event_id=12");
  server_.setReply("/team/member", "error");
  EXPECT_EQ(net_->beginRequestTeamMember(12), 0);
  EXPECT_EQ(net_->beginRequestTeam(12), -1);  // no reply set: 404
  server_.setReply("/team/result", "( { result = SUCCESS; } )");
  EventOutcome ok = run([&](auto cb) { net_->sendAsyncLimitedEventTeamResult(77, cb, 30); });
  EXPECT_TRUE(ok.value);
  EXPECT_TRUE(std::regex_match(server_.last().target,
                               std::regex("/team/result\\?event_id=30&code=ABCDEF&boss_seq=0&name=Mirel%20Farm&point=77"
                                          "&random_salt=[0-9a-zA-Z]{6}&client_hash=[0-9a-f]{64}&app_ver=1\\.5&defeat=0")));
}

// ---------------------------------------------------------------------------------------------
// Malformed replies

TEST_F(EventRequestTest, MalformedRepliesAreRefusedWithoutACrash) {
  std::string deep(5000, '(');
  std::vector<std::string> bodies = {
      "",
      "\xff\xfe\x00\x01",
      testsupport::readFile(testsupport::testData("tessaly/friends-binary.plist")),
      "<?xml version=\"1.0\"?><plist><dict><key>hash</key>",
      "( { code = ABCDEF; random = ",
      "{ code = ABCDEF; }",
      "\"just a string\"",
      deep,
      "( " + std::string(100000, 'A') + " )",
      "<plist version=\"1.0\"><array><integer>99999999999999999999999</integer></array></plist>",
  };
  for (const std::string& body : bodies) {
    for (const char* path : {"/event2/point", "/event2/getCurrentEvent", "/event2/event", "/event2/result",
                             "/event2/getProperty"})
      server_.setReply(path, body);
    EXPECT_FALSE(run([&](auto cb) { net_->beginAsyncGettingPoint(cb, 1); }).value);
    EXPECT_FALSE(run([&](auto cb) { net_->beginAsyncLimitedEventCurrentID(cb); }).value);
    EXPECT_FALSE(run([&](auto cb) { net_->beginAsyncValidateLimitedEvent(1, cb); }).value);
    EXPECT_FALSE(run([&](auto cb) { net_->sendAsyncLimitedEventResult(1, 1, cb); }).value);
    EXPECT_FALSE(net_->beginSyncGettingEventProperty(1));
  }
}

// ---------------------------------------------------------------------------------------------
// Uploads

namespace {
std::string uploadPrefix(const std::string& type, const std::string& filename) {
  return "\r\n--FoD45m\r\nContent-Disposition: form-data; name=\"code\";\r\n\r\nABCDEF"
         "\r\n--FoD45m\r\nContent-Disposition: form-data; name=\"tstamp\";\r\n\r\n1370077500"
         "\r\n--FoD45m\r\nContent-Disposition: form-data; name=\"platform\";\r\n\r\nios"
         "\r\n--FoD45m\r\nContent-Disposition: form-data; name=\"app_ver\";\r\n\r\n1.5"
         "\r\n--FoD45m\r\nContent-Disposition: form-data; name=\"mac\";\r\n\r\nA45E38D89BF8597D81BA3EF52D3209C9"
         "\r\n--FoD45m\r\nContent-Disposition: form-data; name=\"oudid\";\r\n\r\nOUDID0123"
         "\r\n--FoD45m\r\nContent-Disposition: form-data; name=\"type\";\r\n\r\n" +
         type + "\r\n--FoD45m\r\nContent-Disposition: form-data; name=\"plist\"; filename=\"" + filename +
         "\";\r\nContent-Type: application/octet-stream;\r\n\r\n";
}
}  // namespace

TEST_F(NetworkClassTest, FarmSnapshotUpload) {
  server_.setReply("/farm2/up", "OK");
  std::vector<uint8_t> archive = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 0x00, 0xd1, 0xff};
  net_->uploadFarmSnapshot(archive);
  ASSERT_TRUE(waitFor([&] { return server_.requestCount() == 1; }));
  TestGameServer::Request r = server_.last();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/farm2/up");
  EXPECT_EQ(r.header("content-type"), "multipart/form-data, boundary=FoD45m");
  EXPECT_EQ(r.header("x-csum"), "317e65d862d6082bddf6c488b3741a77e474ba16f94e813de324a8fdeb555a45");
  EXPECT_TRUE(r.checksumOk);
  EXPECT_EQ(r.body, uploadPrefix("farmdata", "farmdata.plist") + std::string(archive.begin(), archive.end()) +
                        "\r\n--FoD45m\r\n");
}

TEST_F(NetworkClassTest, FriendListUpload) {
  server_.setReply("/farm2/up", "OK");
  Value friends = Value::array({Value::dict({{"uid", "100"}, {"name", "Me"}}),
                                Value::dict({{"name", "Hana"}, {"uid", "12345"}})});
  EXPECT_FALSE(net_->uploadFriendList(Value::array({})));
  EXPECT_FALSE(net_->uploadFriendList(Value()));
  player_.DebugMode = false;
  ASSERT_TRUE(net_->uploadFriendList(friends));
  ASSERT_TRUE(waitFor([&] { return server_.requestCount() == 1; }));
  TestGameServer::Request r = server_.last();
  EXPECT_TRUE(r.checksumOk);
  std::string prefix = uploadPrefix("friends", "friends.plist");
  ASSERT_EQ(r.body.compare(0, prefix.size(), prefix), 0) << r.body;
  std::string tail = "\r\n--FoD45m\r\n";
  ASSERT_GT(r.body.size(), prefix.size() + tail.size());
  EXPECT_EQ(r.body.substr(r.body.size() - tail.size()), tail);
  std::string xml = r.body.substr(prefix.size(), r.body.size() - prefix.size() - tail.size());
  EXPECT_EQ(xml.rfind("<?xml", 0), 0u) << xml;
  EXPECT_NE(xml.find("<string>12345</string>"), std::string::npos) << xml;
}

// ---------------------------------------------------------------------------------------------
// Device clock

TEST_F(NetworkClassTest, ClockRule) {
  struct Case {
    const char* name;
    int32_t stored;
    int64_t bootShift;                 // boot time - stored
    std::optional<double> serverBehind;  // now - server date; nothing: no date
    bool online;
    bool timeCheatOff;
    bool accepted;
    const char* dialog;  // title key, or nullptr
  } cases[] = {
      {"boot time within 360 s", 1000000, 360, std::nullopt, true, false, true, nullptr},
      {"boot time within -360 s", 1000000, -360, std::nullopt, false, false, true, nullptr},
      {"switch off", 1000000, 99999, std::nullopt, false, true, true, nullptr},
      {"server 10 s behind", 1000000, 1000, 10.0, true, false, true, nullptr},
      {"server exactly 360 s behind", 1000000, 1000, 360.0, true, false, true, nullptr},
      {"server 360 s ahead", 1000000, 1000, -360.0, true, false, true, nullptr},
      {"server 361 s behind", 1000000, 1000, 361.0, true, false, false, "n47title"},
      {"server 361 s ahead", 1000000, 1000, -361.0, true, false, false, "n47title"},
      {"no server date", 1000000, 1000, std::nullopt, true, false, false, "n7title"},
      {"offline with a stored boot time", 1000000, 1000, 0.0, false, false, false, "n7title"},
      {"offline, never stored", 0, kNow, 0.0, false, false, false, "n34title"},
  };
  for (const auto& c : cases) {
    for (bool withLayer : {true, false}) {
      int64_t boot = c.stored + c.bootShift;
      clock_->setBootTime(boot);
      player_.LastReboot = c.stored;
      player_.TimeCheatOff = c.timeCheatOff;
      reach_->setFlags(c.online ? 0x2 : 0x0);
      int dateReads = 0;
      net_->setServerDateSource([&]() -> std::optional<double> {
        ++dateReads;
        if (!c.serverBehind) return std::nullopt;
        return double(kNow) - *c.serverBehind;
      });
      RecordingDialogs dialogs;
      EXPECT_EQ(net_->checkTimeCheat(withLayer ? &dialogs : nullptr), c.accepted) << c.name;
      bool storesBoot = c.accepted && !c.timeCheatOff;
      EXPECT_EQ(player_.LastReboot, storesBoot ? int32_t(boot) : c.stored) << c.name;
      if (withLayer && c.dialog) {
        ASSERT_EQ(dialogs.shown.size(), 1u) << c.name;
        EXPECT_EQ(dialogs.shown[0].first, c.dialog) << c.name;
        std::string content = std::string(c.dialog).replace(std::string(c.dialog).find("title"), 5, "content");
        EXPECT_EQ(dialogs.shown[0].second, content) << c.name;
      } else {
        EXPECT_TRUE(dialogs.shown.empty()) << c.name;
      }
      if (!c.online) {
        EXPECT_EQ(dateReads, 0) << c.name;
      }
    }
  }
}

TEST_F(NetworkClassTest, ServerDateFromHeadRequest) {
  server_.setReply("/tm.dat", TestGameServer::Reply{200, "x", {{"Date", "Sat, 01 Jun 2013 09:04:50 GMT"}}, 0});
  EXPECT_EQ(HttpHead::dateFromUrl(server_.origin() + "/tm.dat"), double(kNow - 10));
  EXPECT_EQ(server_.last().method, "HEAD");
  EXPECT_EQ(HttpHead::dateFromHttpHeader(std::string("Sun, 06 Nov 1994 08:49:37 GMT")), 784111777.0);
  EXPECT_FALSE(HttpHead::dateFromHttpHeader(std::string("Sunday, 06-Nov-94 08:49:37 GMT")));
  EXPECT_FALSE(HttpHead::dateFromHttpHeader(std::string("Sun Nov  6 08:49:37 1994")));
  EXPECT_FALSE(HttpHead::dateFromHttpHeader(std::nullopt));
  server_.setReply("/tm.dat", TestGameServer::Reply{404, "", {{"Date", "Sat, 01 Jun 2013 09:04:50 GMT"}}, 0});
  EXPECT_FALSE(HttpHead::dateFromUrl(server_.origin() + "/tm.dat"));

  // Through the clock rule: a header in another form gives the "n7" dialog.
  player_.LastReboot = 1000000;
  clock_->setBootTime(1000000 + 5000);
  server_.setReply("/tm.dat", TestGameServer::Reply{200, "x", {{"Date", "Sunday, 01-Jun-13 09:04:50 GMT"}}, 0});
  RecordingDialogs dialogs;
  EXPECT_FALSE(net_->checkTimeCheat(&dialogs));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].first, "n7title");
  server_.setReply("/tm.dat", TestGameServer::Reply{200, "x", {{"Date", "Sat, 01 Jun 2013 09:04:50 GMT"}}, 0});
  EXPECT_TRUE(net_->checkTimeCheat(&dialogs));
  EXPECT_EQ(player_.LastReboot, 1000000 + 5000);
}

// ---------------------------------------------------------------------------------------------
// Time-outs and logs

TEST_F(NetworkClassTest, SynchronousRequestsEndAtTheirTimeOut) {
  server_.setReply("/friend2/remove", TestGameServer::Reply{200, "SUCCESS", {}, 8.0});
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(net_->beginDeleteFriend(Value::dict({{"code", "BBBBBB"}})));
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(took, 4.5);
  EXPECT_LT(took, 6.5);
}

TEST_F(NetworkClassTest, ATricklingReplyCannotHoldTheCallerPastTheTimeOut) {
  // 40 bytes at one byte every 0.25 s: 10 s in all, though the connection never goes quiet.
  server_.setReply("/list2/get_apply", TestGameServer::Reply{200, std::string(40, '7'), {}, 0, 0.25});
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(net_->beginRequestInvitationCount(), -1);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(took, 4.5);
  EXPECT_LT(took, 6.5);
}

TEST_F(NetworkClassTest, ListDownloadTimeOutFails) {
  server_.setReply("/list2/friendlist", TestGameServer::Reply{200, friendsXml(), {}, 8.0});
  auto start = std::chrono::steady_clock::now();
  net_->beginDownloadFriendList();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
  ASSERT_TRUE(waitFor([&] { return net_->downloadFlagFriendList() != DownloadFlag::Running; }, 7.0));
  EXPECT_EQ(net_->downloadFlagFriendList(), DownloadFlag::Failed);
}

TEST_F(NetworkClassTest, SecretsNeverReachTheLog) {
  std::mutex m;
  std::vector<std::string> lines;
  auto old = fnd::setLogSink([&](fnd::LogLevel, std::string_view tag, std::string_view msg) {
    std::lock_guard<std::mutex> lock(m);
    lines.emplace_back(std::string(tag) + ": " + std::string(msg));
  });
  auto oldLevel = fnd::logLevel();
  fnd::setLogLevel(fnd::LogLevel::Debug);
  server_.setReply("/registration2/uuid", "bad");
  net_->requestMyCode();
  server_.setReply("/list2/friendlist", "garbage{");
  net_->beginDownloadFriendList();
  waitFor([&] { return net_->downloadFlagFriendList() != DownloadFlag::Running; });
  server_.setReply("/event2/point", "( { code = ABCDEF; random = r; hash = x; } )");
  auto out = std::make_shared<int>(0);
  net_->beginAsyncGettingPoint([out](std::optional<Value>) { ++*out; }, 1);
  waitFor([&] { return *out > 0; });
  net_->uploadFarmSnapshot(std::vector<uint8_t>{1, 2, 3});
  waitFor([&] { return server_.requestCount() >= 4; });
  fnd::RunLoop::main().runUntil([] { return false; }, 0.2);
  fnd::setLogLevel(oldLevel);
  fnd::setLogSink(old);
  std::lock_guard<std::mutex> lock(m);
  EXPECT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
    EXPECT_EQ(line.find(kConst), std::string::npos) << line;
    EXPECT_EQ(line.find(kSalt), std::string::npos) << line;
  }
}

TEST_F(NetworkClassTest, FriendListUploadInDebugModeKeepsACopy) {
  NetworkClass::Config config = net_->config();
  config.testGameServer = server_.origin();
  auto debugNet = fnd::makeRef<NetworkClass>(config, std::make_unique<tessaly::ManualReachability>());
  debugNet->setPlayerSource([this] { return &player_; });
  debugNet->setDeviceFacts({});
  debugNet->startNotifier();
  player_.DebugMode = true;
  server_.setReply("/farm2/up", "OK");
  std::filesystem::path copy = fnd::files::documents() / "Friends";
  std::filesystem::remove(copy);
  Value friends = Value::array({Value::dict({{"uid", "100"}, {"name", "Me"}})});
  ASSERT_TRUE(debugNet->uploadFriendList(friends));
  ASSERT_TRUE(waitFor([&] { return server_.requestCount() == 1; }));
  auto bytes = fnd::files::readAll(copy);
  ASSERT_TRUE(bytes);
  auto parsed = fnd::plist::parse(std::span<const uint8_t>(*bytes));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, friends);
}

TEST(NetworkClassSettings, HostsComeFromTheServerDomain) {
  fnd::Settings& settings = fnd::Settings::shared();
  std::string oldDomain = settings.serverDomain();
  ASSERT_TRUE(settings.set("server_domain", "example.org"));
  NetworkClass::Config config = NetworkClass::Config::fromSettings();
  EXPECT_EQ(config.serverDomain, "example.org");
  EXPECT_EQ(config.gameServer.rfind("https://", 0), 0u);
  EXPECT_NE(config.gameServer.find("example.org"), std::string::npos);
  EXPECT_NE(config.testGameServer, config.gameServer);
  EXPECT_NE(config.testGameServer.find("example.org"), std::string::npos);
  EXPECT_FALSE(config.checksumSecret.empty());
  EXPECT_FALSE(config.bundleVersion.empty());
  auto net = NetworkClass::reachabilityForInternetConnection();
  net->dnsCheck();
  EXPECT_EQ(net->hostname(), "example.org");
  EXPECT_EQ(net->serverURL(), config.gameServer);  // no player record: not in debug mode
  settings.set("server_domain", oldDomain);
}
