// The limited decoration series: which series runs (both ends included), its dates, its news
// state, the one "deco_limit" reminder per series start, and the series box built once in the
// player's language and then kept.
#include "RouletteFixture.h"

#include "Data/UserLanguage.h"
#include "foundation/Bundle.h"

namespace {

using namespace roulette;

// Drives the series functions of VLUIRouletteLayer by writing table rows and then asking which
// series runs. That question has a side effect: it also schedules the reminder, so the tests ask
// first and read the notifications afterwards. The box is a separate step, built from the tables
// on the first request and then held in the player's record, where later table changes do not
// reach it. Opening the hub records the series as seen, which ends its news state.
class LimitedDecoSeries : public RouletteFixture {
 protected:
  // Picks out the notifications whose userInfo carries the reminder tag, so others scheduled by
  // the game do not upset the counts.
  std::vector<svc::LocalNotification> reminders() {
    std::vector<svc::LocalNotification> out;
    for (const auto& n : notifications->scheduled())
      if (!n.userInfo.get(VLUIRouletteLayer::kReminderTag).isNull()) out.push_back(n);
    return out;
  }
};

TEST_F(LimitedDecoSeries, ASeriesRunsFromItsStartToItsEndBothIncluded) {
  // One base time serves all the cases, so each row's start and its expected dates come from the
  // same moment.
  const fnd::Date now = localNow();
  struct Case {
    const char* what;
    // Seconds from now to the start. With -48 hours and a length of 48 the end falls exactly on
    // now, which still counts as running; one second earlier does not.
    double startOffset;
    int hours;
    bool runs;
  } cases[] = {
      {"starts now", 0, 48, true},
      {"ends now", -48 * kHour, 48, true},
      {"starts in a second", 1, 48, false},
      {"ended a second ago", -48 * kHour - 1, 48, false},
      {"no hours", -kHour, 0, false},
  };
  for (const Case& c : cases) {
    tables.rows["DecoRoulette"] = {seriesRow(7, now + c.startOffset, c.hours)};
    // The end comes first in the argument list and the start second; both have the same type, so a
    // swap would compile.
    fnd::Date end, start;
    EXPECT_EQ(VLUIRouletteLayer::validSeriesOfLimitedDecoRoulette(&end, &start), c.runs ? 7 : VLUIRouletteLayer::kNoSeries)
        << c.what;
    // The dates are given also for a series that does not run.
    EXPECT_EQ(start, VLUtil::UTCDate(now + c.startOffset)) << c.what;
    // The row holds local time while the dates come back through UTCDate, so the expected values
    // need the same conversion.
    EXPECT_EQ(end, VLUtil::UTCDate(now + c.startOffset + c.hours * kHour)) << c.what;
  }
}

TEST_F(LimitedDecoSeries, MissingTablesAndRowsNameNoSeries) {
  EXPECT_EQ(VLUIRouletteLayer::validSeriesOfLimitedDecoRoulette(), VLUIRouletteLayer::kNoSeries);
  // This row has a length but neither a series id nor a start; the next one adds the id alone, to
  // show that the start is needed too.
  tables.rows["DecoRoulette"] = {fnd::Value::dict({{"id", 1}, {"sale_hour", 48}})};
  EXPECT_EQ(VLUIRouletteLayer::validSeriesOfLimitedDecoRoulette(), VLUIRouletteLayer::kNoSeries);
  tables.rows["DecoRoulette"] = {fnd::Value::dict({{"id", 1}, {"series_id", 1}, {"sale_hour", 48}})};
  EXPECT_EQ(VLUIRouletteLayer::validSeriesOfLimitedDecoRoulette(), VLUIRouletteLayer::kNoSeries)
      << "a row without a start names no series";
  startSeries();
  // The series is running, but with the item table emptied there is nothing to build a box from,
  // and the result is null.
  tables.rows["DecoSeries"] = {};
  EXPECT_EQ(VLUIRouletteLayer::dictionaryWithSeries(1), nullptr);
}

TEST_F(LimitedDecoSeries, OneReminderPerSeriesStartBetween27And26HoursBeforeTheEnd) {
  startSeries(1, -kHour, 48);
  const fnd::Date end = VLUtil::UTCDate(localNow() - kHour + 48 * kHour);
  // Asked twice on purpose: the second call must not add another reminder for the same start.
  VLUIRouletteLayer::validSeriesOfLimitedDecoRoulette();
  VLUIRouletteLayer::validSeriesOfLimitedDecoRoulette();
  std::vector<svc::LocalNotification> list = reminders();
  ASSERT_EQ(list.size(), 1u);
  // The fire time has a random part, so only its one-hour window is checked. The end is 47 hours
  // away here, which puts the reminder 20 to 21 hours from now.
  EXPECT_GE(list[0].fireDate, end - 27 * kHour);
  EXPECT_LE(list[0].fireDate, end - 26 * kHour);
  EXPECT_EQ(list[0].alertBody, fnd::localized("notification_deco"));
  EXPECT_EQ(list[0].applicationIconBadgeNumber, 1);

  // A new start replaces it with one for the new end.
  startSeries(2, -2 * kHour, 72);
  // The new end is 70 hours away, so the window moves to 43 to 44 hours from now and a reminder
  // left from the first series would fall outside it.
  const fnd::Date newEnd = VLUtil::UTCDate(localNow() - 2 * kHour + 72 * kHour);
  EXPECT_EQ(VLUIRouletteLayer::validSeriesOfLimitedDecoRoulette(), 2);
  list = reminders();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_GE(list[0].fireDate, newEnd - 27 * kHour);
  EXPECT_LE(list[0].fireDate, newEnd - 26 * kHour);
}

TEST_F(LimitedDecoSeries, WithNotificationsOffNoReminderIsKeptUntilTheyAreOnAgain) {
  data().setNotificationOthers(false);
  startSeries();
  const auto before = data().lastLimitedDecoNotificationDate();
  EXPECT_EQ(VLUIRouletteLayer::validSeriesOfLimitedDecoRoulette(), 1);
  EXPECT_TRUE(reminders().empty());
  // The date of the last reminder must stay untouched while notifications are off. Were it moved
  // on, this start would look already handled and the call after switching them on would schedule
  // nothing.
  EXPECT_EQ(data().lastLimitedDecoNotificationDate(), before);
  data().setNotificationOthers(true);
  VLUIRouletteLayer::validSeriesOfLimitedDecoRoulette();
  EXPECT_EQ(reminders().size(), 1u);
}

TEST_F(LimitedDecoSeries, TheBoxIsBuiltInThePlayersLanguageOnceAndKept) {
  startSeries();
  struct Case {
    const char* language;
    const char* title;
    const char* firstName;
  } cases[] = {{"ko", "title_ko", "name_ko"}, {"fr", "title_en", "name_en"}, {"ja", "title_ja", "name_ja"}};
  const fnd::Value series = plist->getPlistArray("DecoSeries").front();
  for (const Case& c : cases) {
    // Without clearing the held boxes, the second language would get the box built for the first.
    data().decoInfomation().clear();
    user->setLanguage(fnd::makeRef<UserLanguage>(c.language));
    // French has no texts of its own here and falls back to the English columns.
    const fnd::Value* box = VLUIRouletteLayer::dictionaryWithSeries(1);
    ASSERT_NE(box, nullptr) << c.language;
    EXPECT_EQ(box->get("title").stringValue(), series.get(c.title).stringValue()) << c.language;
    const fnd::Value& first = box->get("item_list").at(0);
    EXPECT_EQ(first.get("title").stringValue(), plist->getMarketkeyvalueByID(435, c.firstName).stringValue());
    // The item id is kept as text padded to four digits, 435 becoming "0435", and the entry's id
    // is its position, also as text.
    EXPECT_EQ(first.get("item_id").stringValue(), "0435");
    EXPECT_EQ(first.get("id").stringValue(), "0");
  }
  const fnd::Value* box = VLUIRouletteLayer::dictionaryWithSeries(1);
  EXPECT_EQ(box->get("box_size").intValue(), 8);
  EXPECT_EQ(box->get("item_list").count(), 8u);
  EXPECT_EQ(box->get("box_info").at(6).intValue(), 15);
  EXPECT_FALSE(box->get("purchase").boolValue());
  // Held boxes are keyed by the series number as a string, so looking up the integer 1 is not the
  // same request.
  EXPECT_EQ(saved()->decoInfomation().get(fnd::Value("1")).get("box_size").intValue(), 8) << "saved when built";

  // New weights in the table do not reach a box once built.
  startSeries(1, -kHour, 48, {9, 9});
  EXPECT_EQ(VLUIRouletteLayer::dictionaryWithSeries(1)->get("box_size").intValue(), 8);
  // The first weight stays 1 although the table now says 9.
  EXPECT_EQ(VLUIRouletteLayer::dictionaryWithSeries(1)->get("box_info").at(0).intValue(), 1);
}

TEST_F(LimitedDecoSeries, TheBoxHoldsOnlyNamedItemsAndASeriesWithoutRowsHasAnEmptyBox) {
  startSeries(1, -kHour, 48, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  const fnd::Value* box = VLUIRouletteLayer::dictionaryWithSeries(1);
  ASSERT_NE(box, nullptr);
  // Ten weights over a series of eight items: the box keeps to the eight.
  EXPECT_EQ(box->get("box_size").intValue(), 8);
  startSeries(5);
  // A series without item rows gives an empty dictionary rather than null, so callers must check
  // for both.
  const fnd::Value* none = VLUIRouletteLayer::dictionaryWithSeries(5);
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->dict()->empty());
  EXPECT_EQ(VLUIRouletteLayer::heldSeriesBox(5), nullptr) << "an empty box counts as not built";
}

TEST_F(LimitedDecoSeries, ASeriesIsNewsUntilTheHubOpensDuringIt) {
  // With no series running there is no news.
  EXPECT_FALSE(VLUIRouletteLayer::isUpdatedLimitedDecoRoulette());
  startSeries();
  EXPECT_TRUE(VLUIRouletteLayer::isUpdatedLimitedDecoRoulette());
  // The farm asks through its campaign seam.
  EXPECT_TRUE(farmIsUpdatedLimitedDecoRoulette());
  fnd::Date end, start;
  EXPECT_EQ(farmValidSeriesOfLimitedDecoRoulette(&end, &start), 1);
  // The hub has to open while the series runs: that is when the series id is stored, and the
  // stored id is what silences the news.
  ASSERT_NE(openHub(), nullptr);
  EXPECT_FALSE(VLUIRouletteLayer::isUpdatedLimitedDecoRoulette());
  EXPECT_EQ(data().lastAccessLimitedDecoSeriesID(), 1);
}

}  // namespace
