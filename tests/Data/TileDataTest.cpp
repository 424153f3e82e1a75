// Tile records: keys, what is archived and what is lost, the copy initialiser.
#include <gtest/gtest.h>

#include "Data/TileData.h"
#include "foundation/KeyedArchive.h"

namespace {

fnd::RefPtr<TileData> roundTrip(const fnd::RefPtr<TileData>& t) {
  TileData::registerClass();
  fnd::KeyedArchiver a;
  a.encodeObject("t", fnd::Value(t));
  const auto bytes = a.finish();
  auto u = fnd::KeyedUnarchiver::open(bytes);
  EXPECT_TRUE(u);
  if (!u) return nullptr;
  return fnd::RefPtr<TileData>(u->decodeObject("t").objectAs<TileData>());
}

// A tile record archived with only the given keys.
class PartialTile : public fnd::Codable {
 public:
  std::string className() const override { return "TileData"; }
  void encodeWithCoder(fnd::KeyedArchiver& a) const override {
    a.encodeInt32("gid", 10);
    a.encodeInt32("id", 404);
  }
};

// A record with every member set to a value other than its default.
fnd::RefPtr<TileData> fullRecord() {
  auto t = fnd::makeRef<TileData>();
  t->setGID(17);
  t->setID(1007);
  t->setSize(22);
  t->setX(40);
  t->setY(41);
  t->setLevel(3);
  t->setFlip(true);
  t->setTime(fnd::Date::fromUnix(1700000000.5));
  t->setTimeCrops(fnd::Date::fromUnix(1700000600));
  t->setTimeLeft(600);
  t->setTimeLeftCrops(120);
  t->setTmpPoint({3, 4});
  t->setIfFromGrowBack(true);
  return t;
}

TEST(TileData, KeyIsTheDecimalTileTag) {
  EXPECT_EQ(TileData::tileKey(0, 0), "0");
  EXPECT_EQ(TileData::tileKey(5, 0), "5");
  EXPECT_EQ(TileData::tileKey(3, 2), "163");
  EXPECT_EQ(TileData::tileKey(79, 79), "6399");
}

TEST(TileData, NewRecordDefaults) {
  TileData t;
  EXPECT_EQ(t.size(), static_cast<int32_t>(TileSize::OneByOne));
  EXPECT_EQ(t.GID(), 0);
  EXPECT_EQ(t.ID(), 0);
  EXPECT_FALSE(t.Time());
  EXPECT_FALSE(t.TimeCrops());
  EXPECT_FALSE(t.flip());
}

TEST(TileData, ArchivedMembersSurviveAndRunTimeOnesAreLost) {
  auto t = fullRecord();
  auto back = roundTrip(t);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->isEqual(*t));
  EXPECT_EQ(back->Time(), t->Time());
  EXPECT_EQ(back->TimeCrops(), t->TimeCrops());
  EXPECT_EQ(back->TimeLeft(), 0);
  EXPECT_EQ(back->TimeLeftCrops(), 0);
  EXPECT_EQ(back->tmpPoint(), (fnd::Point{0, 0}));
  EXPECT_FALSE(back->ifFromGrowBack());
}

TEST(TileData, NoDateIsNoKey) {
  auto back = roundTrip(fnd::makeRef<TileData>());
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->Time());
  EXPECT_FALSE(back->TimeCrops());
}

TEST(TileData, MissingSizeLoadsZero) {
  TileData::registerClass();
  fnd::KeyedArchiver a;
  a.encodeObject("t", fnd::Value(fnd::RefPtr<fnd::Codable>(new PartialTile())));
  const auto bytes = a.finish();
  auto u = fnd::KeyedUnarchiver::open(bytes);
  ASSERT_TRUE(u);
  const auto* t = u->decodeObject("t").objectAs<TileData>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->size(), 0);
  EXPECT_EQ(t->GID(), 10);
  EXPECT_EQ(t->ID(), 404);
  EXPECT_FALSE(t->flip());
}

TEST(TileData, CopyStartsWithClearScratch) {
  TileData t;
  t.setGID(8);
  t.setTimeLeft(30);
  t.setTime(fnd::Date::fromUnix(10));
  t.setIfFromGrowBack(true);
  t.setTmpPoint({1, 2});
  auto c = TileData::initWithTileData(t);
  EXPECT_EQ(c->GID(), 8);
  EXPECT_EQ(c->TimeLeft(), 30);
  EXPECT_EQ(c->Time(), t.Time());
  EXPECT_FALSE(c->ifFromGrowBack());
  EXPECT_EQ(c->tmpPoint(), (fnd::Point{0, 0}));
}

TEST(TileData, EachArchivedMemberDecidesEqualityAndTheOthersDoNot) {
  struct Case {
    const char* member;
    void (*change)(TileData&);
    bool stillEqual;
  };
  const Case cases[] = {
      {"gid", [](TileData& t) { t.setGID(8); }, false},
      {"time", [](TileData& t) { t.setTime(std::nullopt); }, false},
      {"x", [](TileData& t) { t.setX(39); }, false},
      {"y", [](TileData& t) { t.setY(39); }, false},
      {"level", [](TileData& t) { t.setLevel(4); }, false},
      {"timecrops", [](TileData& t) { t.setTimeCrops(fnd::Date::fromUnix(1)); }, false},
      {"id", [](TileData& t) { t.setID(1008); }, false},
      {"flip_flag", [](TileData& t) { t.setFlip(false); }, false},
      {"size", [](TileData& t) { t.setSize(11); }, false},
      {"TimeLeft", [](TileData& t) { t.setTimeLeft(1); }, true},
      {"TimeLeftCrops", [](TileData& t) { t.setTimeLeftCrops(1); }, true},
      {"tmpPoint", [](TileData& t) { t.setTmpPoint({9, 9}); }, true},
      {"ifFromGrowBack", [](TileData& t) { t.setIfFromGrowBack(false); }, true},
  };
  const auto base = fullRecord();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    auto changed = fullRecord();
    c.change(*changed);
    EXPECT_EQ(changed->isEqual(*base), c.stillEqual);
    EXPECT_EQ(base->isEqual(*changed), c.stillEqual);
  }
}

TEST(TileData, TheCopyCarriesEveryMemberButTheScratchAndArchivesAlike) {
  const auto t = fullRecord();
  auto c = TileData::initWithTileData(*t);
  EXPECT_TRUE(c->isEqual(*t));
  EXPECT_EQ(c->TimeLeft(), 600);
  EXPECT_EQ(c->TimeLeftCrops(), 120);
  EXPECT_FALSE(c->ifFromGrowBack());
  EXPECT_EQ(c->tmpPoint(), (fnd::Point{0, 0}));
  // Both archive to the same bytes.
  fnd::KeyedArchiver a, b;
  a.encodeObject("t", fnd::Value(t));
  b.encodeObject("t", fnd::Value(c));
  EXPECT_EQ(a.finish(), b.finish());
}

// A tile record archived with one key holding a value of another kind.
class TileWithWrongKind : public fnd::Codable {
 public:
  TileWithWrongKind(std::string key, fnd::Value value) : key_(std::move(key)), value_(std::move(value)) {}
  std::string className() const override { return "TileData"; }
  void encodeWithCoder(fnd::KeyedArchiver& a) const override {
    a.encodeInt32("gid", 9);
    a.encodeObject(key_, value_);
  }

 private:
  std::string key_;
  fnd::Value value_;
};

TEST(TileData, AMemberOfAnotherKindIsNotedAndReadsAsAbsent) {
  TileData::registerClass();
  struct Case {
    const char* key;
    fnd::Value value;
    const char* note;
  };
  const Case cases[] = {
      {"time", fnd::Value("soon"), "a tile record's \"time\" holds a text where a date belongs"},
      {"timecrops", fnd::Value(int32_t(5)), "a tile record's \"timecrops\" holds the integer 5 where a date belongs"},
      {"flip_flag", fnd::Value("yes"), "a tile record's \"flip_flag\" holds a text where a boolean belongs"},
      {"level", fnd::Value(fnd::Date::fromUnix(0)), "a tile record's \"level\" holds a date where a 32-bit integer belongs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    fnd::KeyedArchiver a;
    a.encodeObject("t", fnd::Value(fnd::RefPtr<fnd::Codable>(new TileWithWrongKind(c.key, c.value))));
    const auto bytes = a.finish();
    auto u = fnd::KeyedUnarchiver::open(bytes);
    ASSERT_TRUE(u);
    const auto* t = u->decodeObject("t").objectAs<TileData>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GID(), 9) << "the other members still load";
    EXPECT_FALSE(t->Time());
    EXPECT_FALSE(t->TimeCrops());
    EXPECT_FALSE(t->flip());
    EXPECT_EQ(t->level(), 0);
    ASSERT_EQ(u->unusable().size(), 1u);
    EXPECT_EQ(u->unusable()[0], c.note);
  }
}

}  // namespace
