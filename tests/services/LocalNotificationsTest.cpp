#include <gtest/gtest.h>

#include "TestSupport.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "services/LocalNotifications.h"

using svc::LocalNotification;
using svc::LocalNotifications;

namespace {

void drainMain() {
  for (int i = 0; i < 50 && fnd::RunLoop::main().pending() > 0; ++i) fnd::RunLoop::main().drain();
}

struct ClockScope {
  std::shared_ptr<fnd::ManualClock> clock = std::make_shared<fnd::ManualClock>(fnd::Date::fromUnix(1370077500.0));
  ClockScope() { fnd::Clock::setShared(clock); }
  ~ClockScope() { fnd::Clock::setShared(nullptr); }
};

LocalNotification reminder(double inSeconds, std::string key, fnd::Value value, int badge = 0) {
  LocalNotification n;
  n.fireDate = fnd::Date::now() + inSeconds;
  n.timeZone = "Asia/Tokyo";
  n.alertBody = "body " + key;
  n.alertAction = "view";
  n.soundName = LocalNotifications::kDefaultSoundName;
  n.applicationIconBadgeNumber = badge;
  n.userInfo = fnd::Value::dict({{fnd::Value(key), std::move(value)}});
  return n;
}

}  // namespace

TEST(LocalNotifications, KeptAcrossARestartWithEveryField) {
  ClockScope clock;
  testsupport::ScratchDir dir;
  auto file = dir / "Documents" / LocalNotifications::kFileName;
  std::string id;
  {
    LocalNotifications store(file);
    id = store.schedule(reminder(2592000, "nonaccess", "30day", 1));
    LocalNotification withDate = reminder(3600, "crossbreed_limit", fnd::Date::now() + 3600);
    withDate.hasAction = false;
    withDate.soundName.reset();
    store.schedule(withDate);
  }
  LocalNotifications again(file);
  auto list = again.scheduled();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].userInfo.get("crossbreed_limit"), fnd::Value(fnd::Date::now() + 3600)) << "soonest first; dates kept";
  EXPECT_FALSE(list[0].hasAction);
  EXPECT_FALSE(list[0].soundName);
  const auto& r = list[1];
  EXPECT_EQ(r.identifier, id);
  EXPECT_EQ(r.fireDate, fnd::Date::now() + 2592000);
  EXPECT_EQ(r.timeZone, "Asia/Tokyo");
  EXPECT_EQ(r.alertBody, "body nonaccess");
  EXPECT_EQ(r.alertAction, "view");
  EXPECT_TRUE(r.hasAction);
  EXPECT_EQ(r.soundName, LocalNotifications::kDefaultSoundName);
  EXPECT_EQ(r.applicationIconBadgeNumber, 1);
  EXPECT_EQ(r.userInfo.get("nonaccess"), fnd::Value("30day"));
  // Identifiers stay unique across runs.
  EXPECT_NE(again.schedule(reminder(10, "event", 1)), id);
}

TEST(LocalNotifications, CancelOneByKeyAndAll) {
  ClockScope clock;
  testsupport::ScratchDir dir;
  LocalNotifications store(dir / "n.plist");
  std::string a = store.schedule(reminder(100, "nonaccess", "30day"));
  store.schedule(reminder(200, "nonaccess", "7day"));
  store.schedule(reminder(300, "eventNotification", ""));
  store.schedule(reminder(400, "eventNotification", ""));
  store.schedule(reminder(500, "deco_limit", 3));
  EXPECT_EQ(store.count(), 5u);
  EXPECT_EQ(store.cancelWithUserInfo("nonaccess", fnd::Value("30day")), 1u);
  EXPECT_FALSE(store.cancel(a)) << "already gone";
  EXPECT_EQ(store.cancelWithUserInfo("eventNotification", fnd::Value("")), 2u);
  EXPECT_EQ(store.cancelWithUserInfo("missing"), 0u);
  EXPECT_EQ(store.count(), 2u);
  EXPECT_EQ(store.cancelWithUserInfo("deco_limit"), 1u) << "any value when none is given";
  store.cancelAll();
  EXPECT_EQ(LocalNotifications(dir / "n.plist").count(), 0u) << "cancelling is kept too";
}

// A notification whose date passed while the game was away is gone from the list, sets the badge
// and is shown once as a banner at the next run, never again.
TEST(LocalNotifications, DueOnesAreDeliveredOnce) {
  ClockScope clock;
  testsupport::ScratchDir dir;
  auto file = dir / "n.plist";
  std::vector<int> badges;
  auto badge = [&](int n) { badges.push_back(n); };
  {
    LocalNotifications store(file, badge);
    store.schedule(reminder(10, "nonaccess", "30day", 1));
    store.schedule(reminder(1000, "event", 2));
  }
  clock.clock->advance(5);
  {
    LocalNotifications store(file, badge);
    EXPECT_EQ(store.count(), 2u);
    EXPECT_TRUE(store.pendingBanners().empty());
  }
  clock.clock->advance(10);  // the first is due while the game is not running
  std::vector<std::string> shown;
  {
    LocalNotifications store(file, badge);
    EXPECT_EQ(store.count(), 1u);
    drainMain();
    EXPECT_EQ(badges, std::vector<int>{1});
    ASSERT_EQ(store.pendingBanners().size(), 1u);
    store.setBannerHook([&](const LocalNotification& n) { shown.push_back(n.alertBody); });
    EXPECT_EQ(shown, std::vector<std::string>{"body nonaccess"});
    EXPECT_TRUE(store.pendingBanners().empty());
  }
  {
    LocalNotifications store(file, badge);
    store.setBannerHook([&](const LocalNotification& n) { shown.push_back(n.alertBody); });
    EXPECT_EQ(shown.size(), 1u) << "shown once only";
    // One coming due while the game runs with a hook is shown then.
    clock.clock->advance(1000);
    EXPECT_EQ(store.deliverDue(), 1u);
    EXPECT_EQ(shown.back(), "body event");
    EXPECT_EQ(store.count(), 0u);
  }
}

TEST(LocalNotifications, APastDateIsDeliveredAtOnce) {
  ClockScope clock;
  testsupport::ScratchDir dir;
  LocalNotifications store(dir / "n.plist");
  store.schedule(reminder(-60, "event", 1));
  EXPECT_EQ(store.count(), 0u);
  EXPECT_EQ(store.pendingBanners().size(), 1u);
}

TEST(LocalNotifications, KeepsTheSoonestSixtyFour) {
  ClockScope clock;
  testsupport::ScratchDir dir;
  LocalNotifications store(dir / "n.plist");
  for (int i = 70; i >= 1; --i) store.schedule(reminder(i * 60.0, "event", i));
  auto list = store.scheduled();
  ASSERT_EQ(list.size(), LocalNotifications::kMaxScheduled);
  EXPECT_EQ(list.front().userInfo.get("event").intValue(), 1);
  EXPECT_EQ(list.back().userInfo.get("event").intValue(), 64);
}

TEST(LocalNotifications, ADamagedFileIsSetAsideAndTheListStartsEmpty) {
  ClockScope clock;
  testsupport::ScratchDir dir;
  testsupport::writeFile(dir / "n.plist", "<plist><dict><key>scheduled</key><array><dict>");
  LocalNotifications store(dir / "n.plist");
  EXPECT_EQ(store.count(), 0u);
  EXPECT_TRUE(std::filesystem::exists(dir / "n.plist.damaged"));
  store.schedule(reminder(10, "event", 1));
  EXPECT_EQ(LocalNotifications(dir / "n.plist").count(), 1u);
}

TEST(LocalNotifications, AUserInfoValueWithoutAFileFormDoesNotStopTheOthersBeingKept) {
  ClockScope clock;
  testsupport::ScratchDir dir;
  {
    LocalNotifications store(dir / "n.plist");
    store.schedule(reminder(100, "event", 1));
    LocalNotification odd = reminder(200, "deco_limit", 2);
    odd.userInfo.mutableDict()->set("nothing", fnd::Value());
    store.schedule(odd);
  }
  auto list = LocalNotifications(dir / "n.plist").scheduled();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].userInfo.get("deco_limit").intValue(), 2);
  EXPECT_FALSE(list[1].userInfo.dict()->contains("nothing"));
}
