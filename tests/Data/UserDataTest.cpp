// The player record: defaults of a new record, the load rules for absent and zero members, the
// setters that refuse negative values, change reports, and a round trip of every member.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Data/SaveFile.h"
#include "Data/TileData.h"
#include "Data/UserData.h"
#include "foundation/KeyedArchive.h"

namespace {

const fnd::Date kNow = fnd::Date::fromUnix(1700000000.25);

// Fixes now and the localized farm name for the records made in a test.
class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldNow_ = fnd::Date::setNowSource([] { return kNow; });
    UserData::setEnvironment({[] { return std::string("Farm of Mirel"); },
                              [] { return std::optional<std::vector<int32_t>>({{2, 5, 9}}); }});
  }
  void TearDown() override {
    fnd::Date::setNowSource(oldNow_);
    UserData::setEnvironment({});
  }
  fnd::Date::NowSource oldNow_;
};

fnd::Value member(const UserData& r, const char* name) {
  const auto* m = UserData::member(name);
  EXPECT_NE(m, nullptr) << name;
  return m ? m->get(r) : fnd::Value();
}

// An archive of a record that holds only what `body` writes under "settings".
class PartialRecord : public fnd::Codable {
 public:
  explicit PartialRecord(std::function<void(fnd::KeyedArchiver&)> body) : body_(std::move(body)) {}
  std::string className() const override { return "UserData"; }
  void encodeWithCoder(fnd::KeyedArchiver& coder) const override { body_(coder); }

 private:
  std::function<void(fnd::KeyedArchiver&)> body_;
};

fnd::RefPtr<UserData> loadPartial(std::function<void(fnd::KeyedArchiver&)> body) {
  fnd::KeyedArchiver archiver;
  archiver.encodeObject("settings", fnd::Value(fnd::RefPtr<fnd::Codable>(new PartialRecord(std::move(body)))));
  const auto bytes = archiver.finish();
  auto result = SaveFile::decode(bytes, "0123456789abcdefghijklmn");
  EXPECT_TRUE(result.record) << result.error;
  return result.record;
}

const fnd::Date kEpoch = fnd::Date::fromUnix(0);

TEST_F(RecordTest, NewRecordDefaults) {
  UserData r;
  const std::vector<std::pair<const char*, fnd::Value>> expected = {
      {"Lv", 1}, {"Jewel", 3}, {"Gold", 0}, {"XP", 0}, {"total_coin_gained", 400},
      {"hatake_num", 3}, {"hatake_num_max", 4}, {"satchel", 1}, {"currentIcon", 1},
      {"tutorialStatus", 1}, {"miniGameSkateBestScore", -1}, {"miniGameEventCurrentId", -1},
      {"lastAccessLimitedDecoSeriesID", 2147483647}, {"lastAccessLimitedIconSeriesID", 2147483647},
      {"NotificationCrops", true}, {"NotificationOthers", true}, {"tutorialFinished", false},
      {"LastPurchaseTime", fnd::Value()}, {"harvestMushroomDate", kNow - 10.0},
      {"UUID", ""}, {"userCode", ""}, {"farmName", "Farm of Mirel"}, {"appvermemory", 0.0f},
      {"major", 2}, {"minor", 5}, {"build", 9},
      {"checkSalesDate", kEpoch}, {"LastFarmSend", kNow}, {"StartTime", kNow}, {"backgroundTime", kNow},
      {"lastLimitedDecoNotificationDate", kEpoch}, {"eventCheckDate", kEpoch}, {"LastFormulaSpent", kEpoch},
      {"limitedEventHashStorage", fnd::Value()}, {"lastRebootMilSec", 0}, {"mushroomMirel", 0},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(member(r, name), value) << name;
  EXPECT_TRUE(r.Tiles().empty());
  EXPECT_TRUE(r.versionUpBonusFlags().empty());
  EXPECT_TRUE(r.plowCue().empty());
}

TEST_F(RecordTest, AbsentMembersTakeTheLoadRules) {
  auto r = loadPartial([](fnd::KeyedArchiver&) {});
  ASSERT_TRUE(r);
  const std::vector<std::pair<const char*, fnd::Value>> expected = {
      // integers: 0, except the five whose 0 means unset
      {"Lv", 0}, {"Jewel", 0}, {"total_coin_gained", 0}, {"tutorialStatus", 0}, {"miniGameEventCurrentId", 0},
      {"lastAccessLimitedDecoSeriesID", 0}, {"lastAccessLimitedIconSeriesID", 0},
      {"hatake_num_max", 4}, {"hatake_num", 3}, {"currentIcon", 1}, {"satchel", 1}, {"miniGameSkateBestScore", -1},
      {"major", 0},
      // switches NO, although a new record has YES for the two notification switches
      {"NotificationCrops", false}, {"NotificationOthers", false},
      // texts
      {"UUID", fnd::Value()}, {"userCode", ""}, {"fb_id", ""}, {"farmName", "Farm of Mirel"},
      // dates
      {"StartTime", kNow}, {"harvestMushroomDate", kNow - 10.0}, {"checkSalesDate", kEpoch},
      {"LastPurchaseTime", fnd::Value()}, {"lastLimitedDecoNotificationDate", fnd::Value()},
      {"lastLimitedIconNotificationDate", fnd::Value()}, {"lastInvitationNotificationDate", fnd::Value()},
      {"eventCheckDate", fnd::Value()}, {"limitedEventHashStorage", fnd::Value()},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(member(*r, name), value) << name;
  EXPECT_TRUE(r->versionUpBonusFlags().empty());
  EXPECT_TRUE(r->Tiles().empty());
  EXPECT_TRUE(r->questUnlock().empty());
}

TEST_F(RecordTest, StoredZeroOnlyReplacedInTheFiveMembers) {
  auto r = loadPartial([](fnd::KeyedArchiver& a) {
    a.encodeInt32("MaxFarmCount", 0);
    a.encodeInt32("hatake_num", 0);
    a.encodeInt32("currentIcon", 0);
    a.encodeInt32("satchel", 0);
    a.encodeInt32("miniGameSkateBestScore", 0);
    a.encodeInt64("Jewel", 0);
    a.encodeInt32("tutorialStatus", 0);
  });
  ASSERT_TRUE(r);
  EXPECT_EQ(r->hatake_num_max(), 4);
  EXPECT_EQ(r->hatake_num(), 3);
  EXPECT_EQ(r->currentIcon(), 1);
  EXPECT_EQ(r->satchel(), 1);
  EXPECT_EQ(r->miniGameSkateBestScore(), -1);
  EXPECT_EQ(r->Jewel(), 0);
  EXPECT_EQ(r->tutorialStatus(), 0);
}

TEST_F(RecordTest, ArchiveKindsReadBack) {
  auto r = loadPartial([](fnd::KeyedArchiver& a) {
    a.encodeInt64("Lv", 7);  // archived as a 64-bit integer (a wider value is refused: DamagedSave)
    a.encodeDouble("lastRebootMilSec", 1699999999.75);
    a.encodeFloat("appvermemory", 1.5f);
    a.encodeInt64("Gold", int64_t{5} << 33);
  });
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Lv(), 7);
  EXPECT_EQ(r->lastRebootMilSec(), 1699999999);
  EXPECT_EQ(r->appvermemory(), 1.5f);
  EXPECT_EQ(r->Gold(), int64_t{5} << 33);
}

TEST_F(RecordTest, SettersRefuseNegativeValues) {
  UserData r;
  r.setGold(-1);
  r.setJewel(-7);
  r.setXP(-3);
  r.setMushroomMirel(-2);
  r.setPoppedMushrooms(-9);
  r.setTotal_coin_spent(-5);  // a plain setter stores what it is given
  EXPECT_EQ(r.Gold(), 0);
  EXPECT_EQ(r.Jewel(), 0);
  EXPECT_EQ(r.XP(), 0);
  EXPECT_EQ(r.mushroomMirel(), 0);
  EXPECT_EQ(r.poppedMushrooms(), 0);
  EXPECT_EQ(r.total_coin_spent(), -5);
  r.setGold(int64_t{3} << 31);
  EXPECT_EQ(r.Gold(), int64_t{3} << 31);
}

TEST_F(RecordTest, GoldJewelLevelAndXpChangesAreReported) {
  UserData r;
  std::vector<std::tuple<std::string, int64_t, int64_t>> seen;
  auto note = [&](std::string_view k, int64_t o, int64_t n) { seen.emplace_back(k, o, n); };
  const auto token = r.observe("Jewel", note);
  r.observe("Gold", note);
  r.setJewel(10);
  r.setGold(-4);       // stores 0: no change from 0
  r.setGold(5000000000);
  r.setXP(99);         // nobody observes XP yet
  r.observe("XP", note);
  r.observe("Lv", note);
  r.setXP(120);
  r.setLv(4);
  r.setLv(4);          // no change
  r.unobserve(token);
  r.setJewel(11);
  const std::vector<std::tuple<std::string, int64_t, int64_t>> expected = {
      {"Jewel", 3, 10}, {"Gold", 0, 5000000000}, {"XP", 99, 120}, {"Lv", 1, 4}};
  EXPECT_EQ(seen, expected);
}

// A value of each member that differs from its default, chosen by kind.
fnd::Value distinctValue(const UserData::MemberInfo& m, int index) {
  const std::string kind = m.kind;
  if (kind == "int" || kind == "int as int64" || kind == "int as double") return fnd::Value::int32(1000 + index);
  if (kind == "int64") return fnd::Value::int64((int64_t{1} << 33) + index);
  if (kind == "bool") return fnd::Value(index % 2 == 0);
  if (kind == "float") return fnd::Value::float32(1.25f + static_cast<float>(index));
  if (kind == "string" || kind == "string or none") return fnd::Value(std::string("text ") + m.name);
  if (kind == "date") return fnd::Value(fnd::Date::fromUnix(1600000000.5 + index));
  if (kind == "list" || kind == "list (not archived)")
    return fnd::Value::array({fnd::Value::int32(index), fnd::Value("a"), fnd::Value(fnd::Date::fromUnix(5)),
                              fnd::Value::dict({{"code", "ABC"}, {"slot2_number_now", 3}})});
  if (kind == "map")
    return fnd::Value::dict({{fnd::Value::int32(index), true}, {"k", fnd::Value(fnd::Point{2.5, -1})}});
  if (kind == "map of tile records") {
    auto tile = fnd::makeRef<TileData>();
    tile->setID(index);
    tile->setFlip(true);
    return fnd::Value::dict({{fnd::Value(std::to_string(index)), fnd::Value(tile)}});
  }
  ADD_FAILURE() << "no value for kind " << kind;
  return {};
}

TEST_F(RecordTest, EveryArchivedMemberSurvivesSaveAndLoad) {
  UserData r;
  int index = 0;
  for (const auto& m : UserData::members()) ASSERT_TRUE(m.set(r, distinctValue(m, ++index))) << m.name;
  r.setGold(-1);
  r.setGold(int64_t{1} << 40);  // above the 32-bit range
  r.setLv(-5);
  auto tile = fnd::makeRef<TileData>();
  tile->setGID(17);
  tile->setID(1007);
  tile->setSize(22);
  tile->setX(12);
  tile->setY(30);
  tile->setTime(fnd::Date::fromUnix(1700000100));
  r.Tiles().set(TileData::tileKey(12, 30), fnd::Value(tile));

  const auto bytes = SaveFile::encode(r, "0123456789abcdefghijklmn");
  ASSERT_TRUE(bytes);
  auto loaded = SaveFile::decode(*bytes, "0123456789abcdefghijklmn");
  ASSERT_TRUE(loaded.record) << loaded.error;
  EXPECT_TRUE(loaded.encrypted);
  for (const auto& m : UserData::members()) {
    if (m.archived) {
      EXPECT_EQ(m.get(*loaded.record), m.get(r)) << m.name;
    }
  }
  EXPECT_EQ(loaded.record->limitedEventHashStorage(), std::nullopt);  // held in memory only
  EXPECT_EQ(loaded.record->Gold(), int64_t{1} << 40);
  EXPECT_EQ(loaded.record->Lv(), -5);
  const auto* t = loaded.record->Tiles().get("2412").objectAs<TileData>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ID(), 1007);
}

}  // namespace
