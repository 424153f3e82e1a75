// The event record and schedule from the "event" table: the record taken from the newest row with
// its dates 9 h earlier, the progress reset by a new event, the two reminders, and the running test.
#include <algorithm>

#include "EventFixture.h"
#include "crypto/Random.h"

namespace {

class FakeTables : public DataTableSource {
 public:
  fnd::Array rows;
  fnd::Array getPlistArray(std::string_view name) override { return name == "event" ? rows : fnd::Array{}; }
};

fnd::Value eventRow(int id, fnd::Date start, fnd::Date end) {
  return fnd::Value::dict({{"event_id", id},
                           {"start_date", start},
                           {"end_date", end},
                           {"event_title_en", "Row " + std::to_string(id)},
                           {"chara_id", 524},
                           {"max_hp", 400.0},
                           {"favorite_food2", 203}});
}

class LimitedEventScheduleTest : public EventFixture {
 protected:
  void SetUp() override {
    EventFixture::SetUp();
    // A player who has never seen an event.
    data().setLimitedEventInfo({});
    data().setMiniGameEventCurrentId(-1);
    data().setMiniGameSaleDate(fnd::Date::fromUnix(0));
    data().setMiniGameEventPlayDestroyed(2);
    data().setMiniGameEventPlayDamageGiven(300);
    data().setMinigameSaleDecoGave(true);
    data().setLimitedEventWebViewPopupCount(1);
    notifications().cancelAll();
    now = fnd::Date::now();
  }
  std::vector<svc::LocalNotification> reminders() {
    std::vector<svc::LocalNotification> out;
    for (auto& n : notifications().scheduled())
      if (n.userInfo.dict() && n.userInfo.dict()->contains(fnd::Value("event"))) out.push_back(n);
    return out;
  }
  bool refresh() { return LimitedEventSale::isNewSale(&data(), &tables, &notifications()); }
  FakeTables tables;
  fnd::Date now;
};

TEST_F(LimitedEventScheduleTest, ANewEventIsTakenWithItsDatesShiftedAndTheProgressReset) {
  // A two-day event announced for the day after tomorrow (its reminders lie ahead).
  const fnd::Date start = now + 2 * 86400, end = start + 172800;
  tables.rows = {eventRow(5, start, end)};
  EXPECT_FALSE(refresh());
  ASSERT_EQ(data().limitedEventInfo().size(), 1u);
  const fnd::Value& r = record();
  EXPECT_EQ(*r.get("start_date").date(), start - 32400);
  EXPECT_EQ(*r.get("end_date").date(), end - 32400);
  EXPECT_EQ(r.get("event_title_en").stringValue(), "Row 5");
  EXPECT_EQ(r.get("favorite_food2").intValue(), 203);
  EXPECT_FALSE(r.dict()->contains(fnd::Value("story_start_id")));  // nothing filled in
  EXPECT_EQ(data().miniGameEventCurrentId(), 5);
  EXPECT_EQ(*data().miniGameSaleDate(), start - 32400);
  EXPECT_EQ(data().miniGameEventPlayDestroyed(), 0);
  EXPECT_EQ(data().miniGameEventPlayDamageGiven(), 0);
  EXPECT_FALSE(data().minigameSaleDecoGave());
  EXPECT_EQ(data().limitedEventWebViewPopupCount(), 0);

  // Two reminders: 26 to 27 h before the end, and the middle moved up to an hour earlier.
  auto notes = reminders();
  ASSERT_EQ(notes.size(), 2u);
  std::sort(notes.begin(), notes.end(), [](auto& a, auto& b) { return a.fireDate < b.fireDate; });
  const fnd::Date shiftedEnd = end - 32400;
  EXPECT_GE(shiftedEnd - notes[0].fireDate, 93600);
  EXPECT_LE(shiftedEnd - notes[0].fireDate, 93600 + 3600);
  EXPECT_GE(shiftedEnd - notes[1].fireDate, 86400);
  EXPECT_LE(shiftedEnd - notes[1].fireDate, 86400 + 3600);
  EXPECT_EQ(*notes[0].userInfo.get("event").date(), start - 32400);

  // The same call again changes nothing and schedules nothing new.
  data().setMiniGameEventPlayDestroyed(1);
  notifications().cancelAll();
  EXPECT_FALSE(refresh());
  EXPECT_EQ(data().miniGameEventPlayDestroyed(), 1);
  EXPECT_TRUE(reminders().empty());
}

TEST_F(LimitedEventScheduleTest, TheRemindersLeaveTheSharedRandomServiceAlone) {
  tables.rows = {eventRow(5, now - 3600, now + 86400)};
  cry::Random::shared().seed(99);
  const int32_t expected = cry::Random::shared().random();
  cry::Random::shared().seed(99);
  refresh();
  EXPECT_EQ(cry::Random::shared().random(), expected);
}

// The offset is worked out in single precision: the top draws round up to the whole hour.
TEST(LimitedEventReminderOffset, SinglePrecisionReachesTheFullHourAtTheTopDraws) {
  const std::pair<uint32_t, int> cases[] = {
      {0, 0}, {0x40000000, 1800}, {0x7fffffbf, 3599}, {0x7fffffc0, 3600}, {0x7fffffff, 3600}};
  for (auto [draw, seconds] : cases) EXPECT_EQ(LimitedEventSale::reminderOffset(draw), seconds) << std::hex << draw;
}

TEST_F(LimitedEventScheduleTest, NoRemindersWhenThePlayerDeclinedThem) {
  data().setNotificationOthers(false);
  tables.rows = {eventRow(5, now - 3600, now + 86400)};
  refresh();
  EXPECT_EQ(data().limitedEventInfo().size(), 1u);
  EXPECT_TRUE(reminders().empty());
}

TEST_F(LimitedEventScheduleTest, WalkStopsAtTheEventAlreadyHeld) {
  // The older row is the event the player holds; the newer one runs now.
  tables.rows = {eventRow(3, now - 900000, now - 800000), eventRow(4, now - 3600, now + 86400)};
  data().setMiniGameEventCurrentId(3);
  data().setMiniGameSaleDate(now - 900000 - 32400);
  EXPECT_FALSE(refresh());
  EXPECT_EQ(record().get("event_id").intValue(), 4);
  EXPECT_EQ(data().miniGameEventCurrentId(), 4);
}

TEST_F(LimitedEventScheduleTest, DebugModeRebuildsAtEveryCall) {
  tables.rows = {eventRow(5, now + 86400, now + 4 * 86400)};
  refresh();
  data().setDebugMode(true);
  notifications().cancelAll();
  refresh();
  EXPECT_EQ(reminders().size(), 2u);
}

TEST_F(LimitedEventScheduleTest, MissingTableOrDatesChangeNothing) {
  EXPECT_FALSE(refresh());
  EXPECT_TRUE(data().limitedEventInfo().empty());
  tables.rows = {fnd::Value::dict({{"event_id", 9}})};
  EXPECT_FALSE(refresh());
  EXPECT_TRUE(data().limitedEventInfo().empty());
  EXPECT_EQ(data().miniGameEventCurrentId(), -1);
  EXPECT_EQ(data().miniGameEventPlayDestroyed(), 2);
}

TEST_F(LimitedEventScheduleTest, RunsFromItsStartToItsEndBothIncluded) {
  tables.rows = {eventRow(5, now - 3600, now + 86400)};
  // A new event that runs: the walk goes on past it and ends true.
  EXPECT_TRUE(refresh());
  const fnd::Date start = *record().get("start_date").date(), end = *record().get("end_date").date();
  EXPECT_TRUE(LimitedEventSale::isExistSale(&data(), start));
  EXPECT_TRUE(LimitedEventSale::isExistSale(&data(), end));
  EXPECT_FALSE(LimitedEventSale::isExistSale(&data(), end + 1));
  EXPECT_FALSE(LimitedEventSale::isExistSale(&data(), start - 1));
  // The current record carries no "finish": pruning keeps it after its end.
  LimitedEventSale::checkValidation(&data());
  EXPECT_EQ(data().limitedEventInfo().size(), 1u);
}

}  // namespace
