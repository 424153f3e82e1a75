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

}  // namespace
