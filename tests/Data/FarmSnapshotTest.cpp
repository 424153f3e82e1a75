// The farm snapshot: what we write reads back with exactly its three entries; downloads that hold
// anything else are refused.
#include <gtest/gtest.h>

#include "Data/FarmSnapshot.h"
#include "Data/TileData.h"
#include "Data/UserData.h"
#include "foundation/KeyedArchive.h"
#include "foundation/Plist.h"
#include "TestSupport.h"

namespace {

fnd::RefPtr<UserData> farm() {
  auto r = fnd::makeRef<UserData>();
  for (int i = 0; i < 3; ++i) {
    auto t = fnd::makeRef<TileData>();
    t->setX(10 + i);
    t->setY(20);
    t->setGID(10);
    t->setID(400 + i);
    r->Tiles().set(TileData::tileKey(10 + i, 20), fnd::Value(t));
  }
  r->setAnimationDecos(fnd::Array{fnd::Value("1201"), fnd::Value("1305")});
  return r;
}

TEST(FarmSnapshot, WrittenSnapshotReadsBackWithItsThreeEntries) {
  const auto bytes = FarmSnapshot::fromRecord(*farm(), "1.5").archive();
  std::string error;
  auto s = FarmSnapshot::read(bytes, &error);
  ASSERT_TRUE(s) << error;
  const fnd::Value root = s->toValue();
  ASSERT_TRUE(root.isDict());
  EXPECT_EQ(root.dict()->keys(), (fnd::Array{"tiles", "animationdeco", "appversion"}));
  EXPECT_EQ(s->appversion, "1.5");
  EXPECT_EQ(s->animationdeco, (fnd::Array{"1201", "1305"}));
  ASSERT_EQ(s->tiles.size(), 3u);
  const auto* t = s->tiles.get("1611").objectAs<TileData>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ID(), 401);
  EXPECT_TRUE(t->isEqual(*farm()->Tiles().get("1611").objectAs<TileData>()));
}

TEST(FarmSnapshot, RootIsTheFirstUnkeyedObject) {
  const auto bytes = FarmSnapshot::fromRecord(*farm(), "1.5").archive();
  auto u = fnd::KeyedUnarchiver::open(bytes);
  ASSERT_TRUE(u);
  EXPECT_TRUE(u->decodeObject().isDict());
  // Other devices read it with the platform's unkeyed decode: the top holds the root as "$0".
  auto plist = fnd::plist::parse(bytes);
  ASSERT_TRUE(plist);
  EXPECT_EQ(plist->get("$top").dict()->keys(), (fnd::Array{"$0"}));
}

// Built by Python's plistlib in the platform's layout: what another device's archiver writes.
TEST(FarmSnapshot, ReadsASnapshotWrittenByOtherSoftware) {
  const std::string bytes = testsupport::readFile(testsupport::testData("save/snapshot-plistlib.bplist"));
  std::string error;
  auto s = FarmSnapshot::read(std::vector<uint8_t>(bytes.begin(), bytes.end()), &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->appversion, "1.5");
  EXPECT_EQ(s->animationdeco, (fnd::Array{"1201"}));
  ASSERT_EQ(s->tiles.size(), 2u);
  const auto* t = s->tiles.get("1611").objectAs<TileData>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ID(), 102);
  EXPECT_EQ(t->GID(), 8);
  EXPECT_EQ(t->Time(), fnd::Date::fromReference2001(722000001.0));
  EXPECT_FALSE(t->TimeCrops());
}

TEST(FarmSnapshot, OldSnapshotWithoutVersion) {
  fnd::KeyedArchiver a;
  a.encodeObject(fnd::Value::dict({{"tiles", fnd::Value(fnd::Dict{})}, {"animationdeco", fnd::Value(fnd::Array{})}}));
  auto s = FarmSnapshot::read(a.finish());
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->appversion);
}

// A root without "tiles" reads, and says so: it is told apart from a farm with no tiles.
TEST(FarmSnapshot, TellsMissingTilesFromAnEmptyFarm) {
  const auto read = [](fnd::Value root) {
    fnd::KeyedArchiver a;
    a.encodeObject(root);
    return FarmSnapshot::read(a.finish());
  };
  auto bare = read(fnd::Value::dict({{"animationdeco", fnd::Value(fnd::Array{})}}));
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->hasTiles);
  auto empty = read(fnd::Value::dict({{"tiles", fnd::Value(fnd::Dict{})}}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->hasTiles);
  EXPECT_TRUE(empty->tiles.empty());
  auto written = FarmSnapshot::read(FarmSnapshot::fromRecord(*farm(), "1.5").archive());
  ASSERT_TRUE(written);
  EXPECT_TRUE(written->hasTiles);
}

TEST(FarmSnapshot, RefusesWhatASnapshotDoesNotHold) {
  UserData::registerClass();
  TileData::registerClass();
  const std::vector<std::pair<const char*, fnd::Value>> cases = {
      {"a player record as a tile", fnd::Value::dict({{"tiles", fnd::Value::dict({{"1", fnd::Value(fnd::makeRef<UserData>())}})}})},
      {"a number as a tile", fnd::Value::dict({{"tiles", fnd::Value::dict({{"1", 5}})}})},
      {"tiles as an array", fnd::Value::dict({{"tiles", fnd::Value::array({1})}})},
      {"a date as a decoration", fnd::Value::dict({{"animationdeco", fnd::Value::array({fnd::Value(fnd::Date())})}})},
      {"a number as the version", fnd::Value::dict({{"appversion", 15}})},
      {"an array as the root", fnd::Value::array({1, 2})},
  };
  for (const auto& [what, root] : cases) {
    fnd::KeyedArchiver a;
    a.encodeObject(root);
    std::string error;
    EXPECT_FALSE(FarmSnapshot::read(a.finish(), &error)) << what;
    EXPECT_FALSE(error.empty()) << what;
  }
  const std::vector<uint8_t> garbage = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2, 3};
  EXPECT_FALSE(FarmSnapshot::read(garbage));
  EXPECT_FALSE(FarmSnapshot::read({}));
}

}  // namespace
