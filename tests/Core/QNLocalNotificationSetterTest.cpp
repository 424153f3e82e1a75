// The downloaded reminder schedule: offset, skip and switch rules on a fixed clock and seed, and
// the whole run against a real local static server.
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "TestGameContext.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "QNLocalNotificationSetter.h"
#include "TestSupport.h"
#include "crypto/Random.h"
#include "foundation/Clock.h"
#include "foundation/DateFormatter.h"
#include "services/LocalNotifications.h"

namespace {

constexpr uint64_t kSeed = 20130601;

struct Delegate : QNLocalNotificationSetterDelegate {
  int told = 0;
  void localNotificationSetSucceed() override { ++told; }
};

class QNLocalNotificationSetterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fnd::Clock::setShared(clock_);
    record_ = fnd::makeRef<UserData>();
    writeSchedule();
    server_.start();
  }
  void TearDown() override {
    fnd::dispatch::waitForBackgroundWork(10);
    fnd::RunLoop::main().clear();
    fnd::Clock::setShared(nullptr);
  }

  std::string at(double fromNow) const { return fnd::DateFormatter("yyyy-MM-dd HH:mm:ss").string(clock_->now() + fromNow); }
  fnd::Array entries() const {
    return {fnd::Value::dict({{"set_localtime", at(10)}, {"name_en", "soon"}, {"name_ja", "jp soon"}}),
            fnd::Value::dict({{"set_localtime", at(-1)}, {"name_en", "passed"}}),
            fnd::Value::dict({{"set_localtime", "2013/06/02 10:00"}, {"name_en", "malformed"}}),
            fnd::Value::dict({{"set_localtime", at(86400)}, {"name_ja", "no english"}})};
  }
  void writeSchedule() {
    coretest::write(served_ / "notice/mirel/release/1.5/notification.dat", coretest::enciphered(entries()));
    coretest::write(served_ / "notice/mirel/release/1.5/plain.dat", coretest::plainXml(entries()));
  }
  fnd::RefPtr<QNLocalNotificationSetter> setter(std::string language = "name_en") {
    QNLocalNotificationSetter::Environment env;
    env.languageName = std::move(language);
    fnd::RefPtr<UserData> record = record_;
    env.record = [record] { return record.get(); };
    env.cipherKey = fnd::Secret(coretest::kKey);
    env.session = &session_;
    env.notifications = &center_;
    env.random = &random_;
    return fnd::makeRef<QNLocalNotificationSetter>(env);
  }
  std::vector<svc::LocalNotification> tagged() {
    std::vector<svc::LocalNotification> out;
    for (auto& n : center_.scheduled())
      if (n.userInfo.get("eventNotification").isString()) out.push_back(n);
    return out;
  }
  void runFrom(QNLocalNotificationSetter& s, const std::string& path) {
    bool ended = false;
    struct Flag : QNLocalNotificationSetterDelegate {
      bool* ended;
      void localNotificationSetSucceed() override { *ended = true; }
    } flag;
    flag.ended = &ended;
    s.setDelegate(&flag);
    s.startWithUrl(server_.origin() + path, 10);
    fnd::RunLoop::main().runUntil([&] { return ended || s.lastError() >= 0; }, 15);
    s.setDelegate(nullptr);
  }

  std::shared_ptr<fnd::ManualClock> clock_ = std::make_shared<fnd::ManualClock>(fnd::Date::fromUnix(1370077500.0));
  testsupport::ScratchDir dir_;
  std::filesystem::path served_ = dir_ / "served";
  coretest::StaticServer server_{served_};
  fnd::URLSession session_{std::make_shared<fnd::CurlTransport>()};
  svc::LocalNotifications center_{dir_ / "LocalNotifications.plist"};
  cry::Random random_{kSeed};
  fnd::RefPtr<UserData> record_;
};

TEST_F(QNLocalNotificationSetterTest, FutureEntriesScheduledWithTheSeededOffset) {
  auto s = setter();
  s->setEventLocalNotification(entries());
  // One 32-bit draw per entry, in list order, skipped ones included.
  cry::Random replay(kSeed);
  std::vector<int64_t> r;
  for (int i = 0; i < 4; ++i) r.push_back(int64_t(replay.arc4random() % 7201) - 3600);
  const fnd::Date now = clock_->now();
  // An entry whose offset puts it in the past is delivered at once: look among the banners too.
  std::vector<svc::LocalNotification> placed = center_.scheduled();
  for (const auto& n : center_.pendingBanners()) placed.push_back(n);
  auto find = [&](const std::string& body) -> const svc::LocalNotification* {
    for (const auto& n : placed)
      if (n.alertBody == body) return &n;
    return nullptr;
  };
  const svc::LocalNotification* soon = find("soon");
  ASSERT_NE(soon, nullptr);
  EXPECT_DOUBLE_EQ(soon->fireDate - now, 10.0 + double(r[0]));
  EXPECT_EQ(find("passed"), nullptr);
  EXPECT_EQ(find("malformed"), nullptr);
  const svc::LocalNotification* later = find("");  // no English text: an empty body
  ASSERT_NE(later, nullptr);
  EXPECT_DOUBLE_EQ(later->fireDate - now, 86400.0 + double(r[3]));
  EXPECT_EQ(later->alertAction, "open");
  EXPECT_FALSE(later->soundName.has_value());
  EXPECT_EQ(later->applicationIconBadgeNumber, 0);
  EXPECT_EQ(later->userInfo, fnd::Value::dict({{"eventNotification", ""}}));
}

TEST_F(QNLocalNotificationSetterTest, OffsetStaysWithinAnHourEitherWay) {
  auto s = setter();
  fnd::Array many;
  for (int i = 0; i < 40; ++i) many.push_back(fnd::Value::dict({{"set_localtime", at(7200)}, {"name_en", "x"}}));
  s->setEventLocalNotification(many);
  auto placed = tagged();
  ASSERT_EQ(placed.size(), 40u);
  double low = 1e9, high = -1e9;
  for (const auto& n : placed) {
    low = std::min(low, n.fireDate - clock_->now());
    high = std::max(high, n.fireDate - clock_->now());
  }
  EXPECT_GE(low, 3600.0);
  EXPECT_LE(high, 10800.0);
  EXPECT_LT(low, high);
}

TEST_F(QNLocalNotificationSetterTest, EachRunReplacesTheLastAndSparesOtherReminders) {
  svc::LocalNotification other;
  other.fireDate = clock_->now() + 3 * 86400;
  other.userInfo = fnd::Value::dict({{"nonaccess", ""}});
  center_.schedule(other);
  auto s = setter();
  fnd::Array future{fnd::Value::dict({{"set_localtime", at(86400)}, {"name_en", "a"}}),
                    fnd::Value::dict({{"set_localtime", at(2 * 86400)}, {"name_en", "b"}})};
  s->setEventLocalNotification(future);
  s->setEventLocalNotification(future);
  EXPECT_EQ(tagged().size(), 2u);
  EXPECT_EQ(center_.count(), 3u);
}

TEST_F(QNLocalNotificationSetterTest, SwitchOffRemovesThePlacedRemindersAndPlacesNone) {
  auto s = setter();
  fnd::Array future{fnd::Value::dict({{"set_localtime", at(86400)}, {"name_en", "a"}})};
  s->setEventLocalNotification(future);
  ASSERT_EQ(tagged().size(), 1u);
  record_->setNotificationOthers(false);
  s->setEventLocalNotification(future);
  EXPECT_TRUE(tagged().empty());
}

TEST_F(QNLocalNotificationSetterTest, DownloadedScheduleInstalledInTheRecordsLanguage) {
  auto s = setter("name_ja");
  Delegate d;
  s->setDelegate(&d);
  s->startWithUrl(server_.origin() + "/notice/mirel/release/1.5/notification.dat", 10);
  ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return d.told > 0; }, 15));
  EXPECT_EQ(s->lastError(), -1);
  bool japanese = false;
  for (const auto& n : tagged()) japanese |= n.alertBody == "no english";
  EXPECT_TRUE(japanese);
  EXPECT_EQ(QNLocalNotificationSetter::scheduleUrl("https://h", "1.5", false),
            "https://h/notice/mirel/release/1.5/notification.dat");
  EXPECT_EQ(QNLocalNotificationSetter::scheduleUrl("https://h", "1.5", true),
            "https://h/notice/mirel/debug/1.5/notification.dat");
}

TEST_F(QNLocalNotificationSetterTest, FailuresLeaveThePreviousReminders) {
  auto s = setter();
  fnd::Array future{fnd::Value::dict({{"set_localtime", at(86400)}, {"name_en", "kept"}})};
  s->setEventLocalNotification(future);
  struct Case {
    const char* path;
    int code;
  };
  for (Case c : {Case{"/notice/mirel/release/1.5/missing.dat", QNLocalNotificationSetter::kDownloadFailed},
                 Case{"/notice/mirel/release/1.5/plain.dat", QNLocalNotificationSetter::kListUnreadable}}) {
    SCOPED_TRACE(c.path);
    auto failing = setter();
    runFrom(*failing, c.path);
    EXPECT_EQ(failing->lastError(), c.code);
    auto left = tagged();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].alertBody, "kept");
  }
}

}  // namespace

TEST_F(QNLocalNotificationSetterTest, TheDefaultsAreThePlayersLanguageAndSwitch) {
  // As the title scene makes it: nothing but the services given, the rest from the player.
  fnd::RefPtr<User> player = User::initForRestart();
  player->setLanguage(fnd::makeRef<UserLanguage>("ja"));
  testsupport::gameContext().user = player;
  QNLocalNotificationSetter::Environment env;
  env.notifications = &center_;
  env.random = &random_;
  auto s = fnd::makeRef<QNLocalNotificationSetter>(env);
  fnd::Array future{fnd::Value::dict({{"set_localtime", at(86400)}, {"name_en", "en"}, {"name_ja", "ja"}})};
  player->status()->setNotificationOthers(false);
  s->setEventLocalNotification(future);
  EXPECT_TRUE(tagged().empty());
  player->status()->setNotificationOthers(true);
  s->setEventLocalNotification(future);
  ASSERT_EQ(tagged().size(), 1u);
  EXPECT_EQ(tagged().front().alertBody, "ja");
  testsupport::resetGameContext();
}
