// The limited event's sale window: when it runs, and what it changes on the farm map and in the
// market (the event crop's pictures and its listing).
#include "FarmFixture.h"

#include "Farm/LimitedEventSale.h"
#include "Farm/VLWindowUtility.h"

namespace {

fnd::Value eventRecord(fnd::Value start, fnd::Value end, int food) {
  return fnd::Value::dict({{"start_date", std::move(start)}, {"end_date", std::move(end)}, {"special_favorite_food", food}});
}

TEST(Farm2EventSale, RunsInsideItsWindowOnly) {
  const fnd::Date now = fnd::Date::fromUnix(1700000000);
  struct Case {
    const char* name;
    fnd::Array info;
    bool runs;
  } cases[] = {
      {"no event", {}, false},
      {"running", {eventRecord(fnd::Value(now - 10), fnd::Value(now + 10), 130)}, true},
      {"starts at now", {eventRecord(fnd::Value(now), fnd::Value(now + 10), 130)}, true},
      {"ends at now", {eventRecord(fnd::Value(now - 10), fnd::Value(now), 130)}, true},
      {"not started", {eventRecord(fnd::Value(now + 1), fnd::Value(now + 10), 130)}, false},
      {"ended", {eventRecord(fnd::Value(now - 10), fnd::Value(now - 1), 130)}, false},
      {"dates as text", {eventRecord(fnd::Value("2023/11/14"), fnd::Value("2030/01/01"), 130)}, false},
      {"no end date", {fnd::Value::dict({{"start_date", fnd::Value(now - 10)}, {"special_favorite_food", 130}})}, false},
      {"only the first record counts",
       {eventRecord(fnd::Value(now - 10), fnd::Value(now - 1), 130), eventRecord(fnd::Value(now - 10), fnd::Value(now + 10), 131)},
       false},
  };
  auto user = User::initForRestart();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user->status()->setLimitedEventInfo(c.info);
    EXPECT_EQ(LimitedEventSale::isExistSale(user->status(), now), c.runs);
    EXPECT_EQ(LimitedEventSale::specialFavoriteFood(user->status(), now), c.runs ? 130 : 0);
  }
  EXPECT_FALSE(LimitedEventSale::isExistSale(nullptr, now));
}

class Farm2EventCrop : public FarmFixture {
 protected:
  void SetUp() override {
    FarmFixture::SetUp();
    fnd::Dict crop = *itemRow(130, 1, 22, 300, 600).dict();
    crop.set(fnd::Value("sell_flag"), fnd::Value(2));
    *tables = FarmTables(fnd::Array{fnd::Value(crop), itemRow(120, 1, 22, 300, 600)}, fnd::Array{});
  }
  void setEvent(double fromNow, double toNow, int food) {
    const fnd::Date now = fnd::Date::now();
    user->status()->setLimitedEventInfo(fnd::Array{eventRecord(fnd::Value(now + fromNow), fnd::Value(now + toNow), food)});
  }
};

TEST_F(Farm2EventCrop, PicturesFollowTheRunningEvent) {
  // Without its event the event crop shows its ripe plant in every crop stage.
  EXPECT_EQ(mapU->fileNameFromID(130, 15), "crop130_3.png");
  EXPECT_EQ(mapU->fileNameFromID(130, 17), "crop130_3.png");
  setEvent(-60, 60, 130);
  EXPECT_EQ(mapU->fileNameFromID(130, 15), "crop130_4.png");
  EXPECT_EQ(mapU->fileNameFromID(130, 16), "crop130_4.png");
  EXPECT_EQ(mapU->fileNameFromID(130, 17), "crop130_5.png");
  // Another event's special food, or this event once over: back to the ripe plant.
  setEvent(-60, 60, 131);
  EXPECT_EQ(mapU->fileNameFromID(130, 17), "crop130_3.png");
  setEvent(-60, 30, 130);
  advance(31);
  EXPECT_EQ(mapU->fileNameFromID(130, 17), "crop130_3.png");
  // An ordinary crop is not touched by the event.
  EXPECT_EQ(mapU->fileNameFromID(120, 17), "crop120_5.png");
}

class SaleTables : public DataTableSource {
 public:
  fnd::Array getPlistArray(std::string_view name) override { return name == "MarketSdMirel" ? market : fnd::Array{}; }
  fnd::Array market;
};

TEST(Farm2EventSale, EventCropListedOnlyWhileItsEventRuns) {
  SaleTables t;
  // Picture names without ".png" count as present.
  t.market = {fnd::Value::dict({{"id", 130}, {"sd_type", 1}, {"group_code", 1}, {"sell_flag", 2}, {"orders", 1},
                                {"thmb_file", "t"}, {"anime1_file", "a"}, {"anime2_file", "b"}, {"anime3_file", "c"}})};
  auto user = User::initForRestart();
  VLWindowUtility w(user.get(), &t);
  auto listed = [&] {
    w.initMarketArray();
    const fnd::Array* tab = user->marketArray()[1].array();
    return tab && tab->size() == 1;
  };
  const fnd::Date now = fnd::Date::now();
  EXPECT_FALSE(listed());
  user->status()->setLimitedEventInfo(fnd::Array{eventRecord(fnd::Value(now - 60), fnd::Value(now + 3600), 130)});
  EXPECT_TRUE(listed());
  user->status()->setLimitedEventInfo(fnd::Array{eventRecord(fnd::Value(now - 3600), fnd::Value(now - 60), 130)});
  EXPECT_FALSE(listed());
  user->status()->setLimitedEventInfo(fnd::Array{eventRecord(fnd::Value(now + 60), fnd::Value(now + 3600), 130)});
  EXPECT_FALSE(listed());
}

}  // namespace
