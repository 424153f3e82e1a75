// The usage and purchase logs: analytics parameter sets, the log-server lines read field by
// field at a test server on 127.0.0.1, the selection rules, purchase names and retention markers.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Data/UserData.h"
#include "User.h"
#include "foundation/Clock.h"
#include "foundation/PercentEscape.h"
#include "foundation/TimeZone.h"
#include "services/Analytics.h"
#include "support/TestGameServer.h"
#include "tessaly/NetworkClass.h"
#include "tessaly/UsageLog.h"

namespace {

using tessaly::LogDevice;
using tessaly::UsageLog;

constexpr double kNow = 1370077500.0;  // 2013-06-01 09:05:00 UTC

struct Line {
  std::string path;
  std::vector<std::string> fields;  // decoded, field 1 first
};

class UsageLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<fnd::ManualClock>(fnd::Date::fromUnix(kNow));
    fnd::Clock::setShared(clock_);
    fnd::TimeZone::setDefault(fnd::TimeZone::forSecondsFromGMT(9 * 3600));
    user_ = User::initForRestart();
    UserData& d = data();
    d.setUserCode("QWERTY");
    d.setLv(5);
    d.setXP(1234);
    d.setGold(560);
    d.setJewel(7);
    d.setStartTime(fnd::Date::fromUnix(kNow - 7200.4));  // 2013-06-01 16:05 in Tokyo
    d.setTutorialEndTime(fnd::Date::fromUnix(kNow - 3000));
    d.setLastLvUpTime(fnd::Date::fromUnix(kNow - 60.6));
    d.setLastQuestCompleteTime(fnd::Date::fromUnix(kNow + 30));  // ahead: negative
    d.setMajor(1);
    d.setMinor(2);
    d.setBuild(3);
    d.setTotal_coin_gained(9000);
    d.setTotal_jewel_gained(11);
    d.setTotal_coin_spent(800);
    d.setTotal_jewel_spent(4);
    d.setTotal_deco(12);
    d.setTotal_plant(13);
    d.setTotal_harvest(14);
    d.setTotal_wither(15);
    d.setUnlocked_quest(16);
    d.setTotal_quest_comp(17);
    d.setHatake_num(6);
    d.setHatake_num_max(8);
    d.setTotal_notification_sent(18);
    d.setInapp_num(2);
    user_->setXp_to_next_level(1500);

    device_.mac = "MACHASH0";
    device_.openUDID = "shared-id";
    device_.adID = "AD-ID";
    device_.model = "x86_64";
    device_.os = "6.1.0";
    device_.country = "JP";
    device_.language = "ja";
    device_.network = tessaly::NetworkStatus::WiFi;

    log_ = std::make_unique<UsageLog>(UsageLog::Config{server_.origin(), server_.origin() + "/debug", "1.5", 10});
    log_->setUserSource([this] { return user_.get(); });
    log_->setDeviceSource([this] { return device_; });
    log_->setAnalytics(&analytics_);
    log_->setDebugUserSource([this] { return debugUser_; });
    log_->setItemNames([](int32_t id) -> std::optional<std::string> {
      if (id == 404) return std::string("Cross Tree");
      if (id == 120) return std::string("Big Tree! & co; 1/2");
      return std::nullopt;
    });
  }
  void TearDown() override {
    log_.reset();
    fnd::TimeZone::resetDefault();
    fnd::Clock::setShared(nullptr);
  }

  UserData& data() { return *user_->status(); }

  std::vector<Line> lines() {
    log_->waitForLines();
    std::vector<Line> out;
    for (const auto& r : server_.requests()) {
      Line l;
      l.path = r.path;
      auto q = r.target.find("?i=");
      if (q != std::string::npos) {
        std::string rest = r.target.substr(q + 3);
        EXPECT_EQ(rest.substr(0, 1), "!");
        size_t start = 1;
        while (true) {
          size_t bang = rest.find('!', start);
          l.fields.push_back(fnd::str::percentUnescape(rest.substr(start, bang - start)));
          if (bang == std::string::npos) break;
          start = bang + 1;
        }
      }
      out.push_back(std::move(l));
    }
    server_.clearRequests();
    return out;
  }

  std::shared_ptr<fnd::ManualClock> clock_;
  testsupport::TestGameServer server_{"unused", "1.5"};
  fnd::RefPtr<User> user_;
  LogDevice device_;
  svc::RecordingAnalytics analytics_;
  bool debugUser_ = false;
  std::unique_ptr<UsageLog> log_;
};

TEST_F(UsageLogTest, LevelLineFieldByField) {
  log_->logEvent("start");
  auto sent = lines();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].path, "/mirel/levellog");
  const std::vector<std::string>& f = sent[0].fields;
  ASSERT_EQ(f.size(), 55u);
  const std::map<int, std::string> expected = {
      {1, "QWERTY"},     {2, "2013-06-01"},  {3, "5"},          {4, "1.5"},        {5, "x86_64"},
      {6, "6.1.0"},      {7, "JP"},          {8, "free"},       {9, "ja"},         {10, "wifi"},
      {11, "1"},         {12, "0"},          {13, "0"},         {14, "0"},         {15, "0"},
      {16, "MACHASH0"},  {17, "shared-id"},  {18, "2013-06-01T09:05:00"},          {19, "1.2.3"},
      {20, "1234"},      {21, "560"},        {22, "7"},         {23, "1500"},      {24, "16"},
      {25, "6"},         {26, "8"},          {27, "-30"},       {28, "61"},        {29, "7200"},
      {30, "15"},        {31, "4"},          {32, "800"},       {33, "9000"},      {34, "17"},
      {35, "11"},        {36, "14"},         {37, "12"},        {38, "13"},        {39, "18"},
      {40, "2"},         {55, "start"},
  };
  for (int i = 1; i <= 55; ++i) {
    auto it = expected.find(i);
    EXPECT_EQ(f[size_t(i - 1)], it == expected.end() ? "(null)" : it->second) << "field " << i;
  }
  // The markers were set from total_sec before the record was made.
  EXPECT_TRUE(data().one_day());
}

TEST_F(UsageLogTest, WhichEventsSendWhichLine) {
  struct Case {
    const char* what;
    int lv;
    bool tutorial, debugUser;
    std::function<void(UsageLog&)> call;
    const char* path;  // nullptr: no line
  };
  const Case cases[] = {
      {"start at 5", 5, false, false, [](UsageLog& l) { l.logEvent("start"); }, "/mirel/levellog"},
      {"restart", 9, true, false, [](UsageLog& l) { l.logEvent("restart"); }, "/mirel/levellog"},
      {"exit at 5", 5, true, false, [](UsageLog& l) { l.logEvent("exit"); }, nullptr},
      {"any at 2", 2, true, false, [](UsageLog& l) { l.logEvent("f_shop"); }, "/mirel/level2"},
      {"at 2 in tutorial", 2, false, false, [](UsageLog& l) { l.logEvent("f_shop"); }, nullptr},
      {"f_level at 2", 2, true, false, [](UsageLog& l) { l.logEvent("f_level"); }, "/mirel/levellog"},
      {"debugUser logEvent", 2, true, true, [](UsageLog& l) { l.logEvent("f_shop"); }, "/mirel/level2"},
      {"withID at 2", 2, true, false, [](UsageLog& l) { l.logEventWithID("f_harvest", 101); }, "/mirel/level2"},
      {"withID debugUser", 2, true, true, [](UsageLog& l) { l.logEventWithID("f_harvest", 101); }, nullptr},
      {"error at 2", 2, true, false, [](UsageLog& l) { l.errorEvent("SKErrorUnknown", "e"); }, "/mirel/level2"},
      {"error debugUser", 2, true, true, [](UsageLog& l) { l.errorEvent("SKErrorUnknown", "e"); }, nullptr},
      {"withID start", 5, true, false, [](UsageLog& l) { l.logEventWithID("start", 1); }, nullptr},
      {"tutorial", 2, true, false, [](UsageLog& l) { l.tutorialEvent("tuto_20"); }, nullptr},
      {"purchase", 5, false, true, [](UsageLog& l) { l.purchaseEvent("f_speedup", 800, "", 0, 1, 0); },
       "/mirel/purchase"},
      {"no name", 2, true, false, [](UsageLog& l) { l.logEvent(""); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data().setLv(c.lv);
    data().setTutorialFinished(c.tutorial);
    debugUser_ = c.debugUser;
    c.call(*log_);
    auto sent = lines();
    if (!c.path) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, c.path);
  }
}

TEST_F(UsageLogTest, EventWithIDLineHasNoMarkersAndEveryReportButPurchasesIsRemembered) {
  data().setLv(2);
  data().setTutorialFinished(true);
  log_->logEventWithID("q_complete", 42);
  auto sent = lines();
  ASSERT_EQ(sent.size(), 1u);
  for (int i = 11; i <= 15; ++i) EXPECT_EQ(sent[0].fields[size_t(i - 1)], "(null)") << i;
  EXPECT_EQ(sent[0].fields[54], "q_complete");
  log_->errorEvent("j_IAP_error", "secret reason");
  log_->purchaseEvent("purchase_market", 120, "", 120, 0, 0);
  log_->tutorialEvent("tuto_30");
  EXPECT_EQ(user_->logBuffer(), (std::vector<std::string>{"q_complete", "j_IAP_error"}));
  auto events = analytics_.events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].parameters.count("master_id"), 0u);  // the standard set
  for (const auto& [k, v] : events[1].parameters) EXPECT_NE(v, "secret reason") << k;
  lines();
}

TEST_F(UsageLogTest, AnalyticsParameterSets) {
  data().setUserCode("");  // no user code yet: left out, everything else still there
  log_->logEvent("f_map");
  log_->purchaseEvent("purchase_market", 120, "", 120, 0, 0);
  log_->tutorialEvent("tuto_20");
  auto events = analytics_.events();
  ASSERT_EQ(events.size(), 3u);
  using P = svc::Analytics::Parameters;
  EXPECT_EQ(events[0].name, "f_map");
  EXPECT_EQ(events[0].parameters, (P{{"mac", "MACHASH0"}, {"openUDID", "shared-id"}, {"current_lv", "5"},
                                     {"current_coin", "560"}, {"total_deco", "12"}, {"total_quest_comp", "17"},
                                     {"purchased", "free"}}));
  EXPECT_EQ(events[1].parameters, (P{{"master_id", "120"}, {"cash", ""}, {"coin", "120"}, {"jewel", "0"},
                                     {"tier", "0"}, {"model", "x86_64"}, {"os", "6.1.0"}, {"country", "JP"},
                                     {"language", "ja"}}));
  EXPECT_EQ(events[2].parameters, (P{{"app_ver", "1.5"}, {"model", "x86_64"}, {"os", "6.1.0"}, {"country", "JP"},
                                     {"language", "ja"}, {"utc", "2013-06-01T09:05:00"}, {"total_sec", "7200"}}));
  auto sent = lines();
  ASSERT_EQ(sent.size(), 1u);  // the purchase line
  EXPECT_EQ(sent[0].fields[0], "(null)");
}

TEST_F(UsageLogTest, PurchaseLineFieldByField) {
  data().setLastPurchaseTime(fnd::Date::fromUnix(kNow - 2592001));
  log_->purchaseEvent("purchase_market", 120, "", 120, 0, 0);
  auto sent = lines();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].path, "/mirel/purchase");
  EXPECT_EQ(sent[0].fields,
            (std::vector<std::string>{"QWERTY", "2013-06-01", "5", "1.5", "x86_64", "6.1.0", "JP", "ip", "120", "Coin",
                                      "120", "Big Tree! & co; 1/2", "ip", "MACHASH0", "shared-id", "AD-ID", "(null)",
                                      "2", "(null)", "purchase_market"}));
}

TEST_F(UsageLogTest, PaymentKinds) {
  struct Case {
    const char* cash;
    int64_t coin, jewel;
    int32_t tier;
    const char* kind;
    const char* amount;
  } cases[] = {
      {"", 120, 0, 0, "Coin", "120"},     {"", 0, 5, 0, "Jewel", "5"},     {"85", 0, 0, 3, "Cash", "85"},
      {"", 0, 0, 0, "FreeCoin", "0"},     {"¥ 85", 10, 2, 1, "Cash", "¥ 85"}, {"", 3, 2, 0, "Coin", "3"},
  };
  for (const Case& c : cases) {
    log_->purchaseEvent("purchase_market_jewel", 1801, c.cash, c.coin, c.jewel, c.tier);
    auto sent = lines();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].fields.size(), 20u) << c.cash;  // a blank in the price splits nothing
    EXPECT_EQ(sent[0].fields[9], c.kind);
    EXPECT_EQ(sent[0].fields[10], c.amount);
    EXPECT_EQ(sent[0].fields[11], "InAppPurchase");
  }
}

TEST_F(UsageLogTest, EveryPurchaseEventIdHasItsName) {
  auto names = [](int32_t id) -> std::optional<std::string> {
    if (id == 404) return std::string("Cross Tree");
    if (id == 120) return std::string("Big Tree");
    return std::nullopt;
  };
  const std::pair<int32_t, const char*> cases[] = {
      {120, "Big Tree"},  // purchase_market: the item's id
      {1801, "InAppPurchase"},        {1800, "InAppPurchase"},     {1899, "InAppPurchase"},
      {2404, "Unlock_Cross Tree"},    {2405, "Unlock_(null)"},     {2000, "Unlock_(null)"},
      {3499, "Unlock_(null)"},        {3500, "SatchelUpGrade"},    {3502, "SatchelUpGrade"},
      {3599, "SatchelUpGrade"},       {3600, "(null)"},            {852, "(null)"},
      {1906, "MushroomPurchase1"},    {1907, "MushroomPurchase2"}, {1908, "MushroomPurchase3"},
      {1909, "MushroomPurchase4"},    {800, "(null)"},             {1900, "CropGrow1"},
      {1901, "CropGrow2"},            {1902, "CropGrow3"},         {1903, "CropMature1"},
      {1904, "CropMature2"},          {1905, "CropMature3"},       {1500, "ExpansionCoin"},
      {1501, "ExpansionCoin"},        {1649, "ExpansionCoin"},     {1650, "ExpansionHeart"},
      {1651, "ExpansionHeart"},       {1799, "ExpansionHeart"},    {1910, "LimitedRouletteFirst"},
      {1911, "LimitedRoulette"},      {815, "(null)"},             {1912, "PremiumRoulette"},
      {817, "(null)"},                {1913, "MusoMode"},          {1914, "MusoMode"},
      {1915, "purchase_event_timerecover"}, {1916, "CropGrowandMature"}, {1999, "CropGrowandMature"},
      {404, "Cross Tree"},            {1499, "(null)"},
  };
  for (auto [id, name] : cases) EXPECT_EQ(UsageLog::purchaseName(id, names), name) << id;
}

TEST_F(UsageLogTest, RetentionWindowsOnBothSidesOfEachThreshold) {
  struct Case {
    double totalSec;
    bool d1, d3, w1, w2, w4;
  } cases[] = {
      {3599.9, 0, 0, 0, 0, 0},  {3600, 1, 0, 0, 0, 0},     {86399, 1, 0, 0, 0, 0},   {86400, 0, 0, 0, 0, 0},
      {259199, 0, 0, 0, 0, 0},  {259200, 0, 1, 0, 0, 0},   {345599, 0, 1, 0, 0, 0},  {345600, 0, 0, 0, 0, 0},
      {604799, 0, 0, 0, 0, 0},  {604800, 0, 0, 1, 0, 0},   {691199, 0, 0, 1, 0, 0},  {691200, 0, 0, 0, 0, 0},
      {1209599, 0, 0, 0, 0, 0}, {1209600, 0, 0, 0, 1, 0},  {1295999, 0, 0, 0, 1, 0}, {1296000, 0, 0, 0, 0, 0},
      {2419199, 0, 0, 0, 0, 0}, {2419200, 0, 0, 0, 0, 1},  {2505599, 0, 0, 0, 0, 1}, {2505600, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.totalSec);
    auto fresh = fnd::makeRef<UserData>();
    UsageLog::setRetentionMarkers(*fresh, c.totalSec);
    EXPECT_EQ(fresh->one_day(), c.d1);
    EXPECT_EQ(fresh->three_days(), c.d3);
    EXPECT_EQ(fresh->one_week(), c.w1);
    EXPECT_EQ(fresh->two_weeks(), c.w2);
    EXPECT_EQ(fresh->four_weeks(), c.w4);
  }
  // Through the reports: logEvent and errorEvent set them, never clear them; the others don't.
  data().setStartTime(fnd::Date::fromUnix(kNow - 259200));
  log_->logEventWithID("f_place", 3);
  log_->purchaseEvent("f_speedup", 800, "", 0, 1, 0);
  EXPECT_FALSE(data().three_days());
  log_->errorEvent("cantMakePayments", "");
  EXPECT_TRUE(data().three_days());
  clock_->advance(86400 * 2);
  log_->logEvent("exit");
  EXPECT_TRUE(data().three_days());
  lines();
}

TEST_F(UsageLogTest, FieldsThatHoldReservedCharactersStayOneField) {
  device_.model = "iPhone 5!x";
  device_.country = "J&P=?#";
  log_->logEvent("start");
  auto sent = lines();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].fields.size(), 55u);
  EXPECT_EQ(sent[0].fields[4], "iPhone 5!x");
  EXPECT_EQ(sent[0].fields[6], "J&P=?#");
}

TEST_F(UsageLogTest, DebugModeUsesTheDebugHost) {
  data().setDebugMode(true);
  log_->logEvent("start");
  auto sent = lines();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].path, "/debug/mirel/levellog");
}

TEST_F(UsageLogTest, TheCallerNeverWaitsForTheServer) {
  testsupport::TestGameServer::Reply slow;
  slow.delaySeconds = 2.5;
  server_.setReply("/mirel/levellog", slow);
  auto before = std::chrono::steady_clock::now();
  log_->logEvent("start");
  log_->logEvent("restart");
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1500));
}

TEST(UsageLogHook, NetworkClassReportsWithItsIdentifiers) {
  NetworkClass::Config config;
  config.bundleVersion = "1.5";
  config.hardwareHashSalt = fnd::Secret("testslt");
  auto net = fnd::makeRef<NetworkClass>(config, nullptr);
  tessaly::DeviceFacts facts;
  facts.macAddress = "aa:bb:cc:dd:ee:ff";
  facts.crossAppId = "cross";
  facts.machine = "armv7";
  facts.systemVersion = "6.1";
  facts.countryCode = "FR";
  facts.language = "fr";
  net->setDeviceFacts(facts);
  net->startNotifier();
  auto user = User::initForRestart();
  user->status()->setUserCode("ABCDEF");
  svc::RecordingAnalytics analytics;
  net->usageLog().setAnalytics(&analytics);
  net->usageLog().setUserSource([&] { return user.get(); });
  net->logEvent("f_map");
  net->purchaseEvent("purchase_mushroom1", 1906, "", 0, 3, 0);
  net->tutorialEvent("");
  auto events = analytics.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].parameters.at("mac"), net->hashedMAC());
  EXPECT_EQ(events[0].parameters.at("openUDID"), "cross");
  EXPECT_EQ(events[0].parameters.at("code"), "ABCDEF");
  EXPECT_EQ(events[1].parameters.at("model"), "armv7");
  EXPECT_EQ(events[1].parameters.at("country"), "FR");
  EXPECT_EQ(user->logBuffer(), (std::vector<std::string>{"f_map"}));
}

}  // namespace
