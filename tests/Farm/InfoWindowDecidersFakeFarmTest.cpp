// The info window deciders on a map with no farm scene: a fake farm records what a tap pays and
// harvests, so the deciders need only the map and the InfoWindowHost they are given.
#include <optional>
#include <vector>

#include "Data/TileData.h"
#include "Farm/FarmSprites.h"
#include "Farm/InfoWindowDeciders.h"
#include "Farm/TileState.h"
#include "FarmFixture.h"
#include "foundation/Date.h"

namespace {

constexpr int kCoinDeco = 401, kXpDeco = 402, kJewelDeco = 403, kPlainDeco = 404, kCharacter = 500;
constexpr int kSeconds = 3600;

fnd::Value decoRow(int id, int effect, int xp, int coin, int jewel) {
  return fnd::Value::dict({{"id", id},
                           {"sd_type", 2},
                           {"size", 11},
                           {"seconds", kSeconds},
                           {"effect_code", effect},
                           {"regular_xp", xp},
                           {"regular_coin", coin},
                           {"regular_jewel", jewel},
                           {"anime1_file", "deco" + std::to_string(id) + ".png"}});
}

// Records every call the deciders make of the farm.
class FakeFarm : public InfoWindowHost {
 public:
  struct Pay {
    bool jewel;
    int xp, amount;
    bool operator==(const Pay&) const = default;
  };
  void statusUp(int xp, int upGold) override { paid.push_back({false, xp, upGold}); }
  void statusJewel(int xp, int jewel) override { paid.push_back({true, xp, jewel}); }
  void harvestDeco(TileData* tile) override { harvested.push_back(tile); }
  NetworkClass* network() const override { return nullptr; }

  std::vector<Pay> paid;
  std::vector<TileData*> harvested;
};

class InfoWindowDecidersFakeFarm : public FarmFixture {
 protected:
  void SetUp() override {
    FarmFixture::SetUp();
    fnd::Array rows{decoRow(kCoinDeco, 2, 0, 120, 0), decoRow(kXpDeco, 1, 40, 0, 0),
                    decoRow(kJewelDeco, 4, 0, 0, 2), decoRow(kPlainDeco, 0, 0, 0, 0),
                    decoRow(kCharacter, 0, 0, 90, 0)};
    tables = std::make_shared<FarmTables>(rows, fnd::Array{});
    mapU = VLMapUtility::initWithMap(map.get(), user.get(), tables);
    ASSERT_TRUE(mapU);
  }
  // A tile of the item on the map whose sprite falls due in `dueIn` seconds.
  TileData& place(eng::Vec2 tile, int gid, int id, double dueIn) {
    fnd::RefPtr<TileData> made = mapU->tileMake(mapU->positionAt(tile), gid, id, false);
    EXPECT_TRUE(made);
    AnimationDeco* sprite = mapU->tileSprite(*made);
    EXPECT_TRUE(sprite);
    if (sprite) sprite->setNextTime(fnd::Date::now() + dueIn);
    held_.push_back(made);
    return *made;
  }

  FakeFarm farm;

 private:
  std::vector<fnd::RefPtr<TileData>> held_;
};

TEST_F(InfoWindowDecidersFakeFarm, AFunctionDecorationPaysThroughTheFarmItIsGiven) {
  const int deco = toInt(TileState::Decoration);
  struct Case {
    int id;
    double dueIn;
    bool opens;
    std::optional<FakeFarm::Pay> pay;
  } cases[] = {
      {kCoinDeco, -5, true, FakeFarm::Pay{false, 0, 120}},                  // due: the whole reward
      {kCoinDeco, kSeconds / 2.0, true, FakeFarm::Pay{false, 0, 60}},       // half the period: half
      {kCoinDeco, kSeconds, true, std::nullopt},                            // just restarted: nothing
      {kXpDeco, -5, true, FakeFarm::Pay{false, 40, 0}},                     // XP instead of coins
      {kJewelDeco, -5, true, FakeFarm::Pay{true, 0, 2}},                    // jewels go to statusJewel
      {kPlainDeco, -5, false, std::nullopt},                                // no effect: no window
  };
  float x = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " due in " << c.dueIn);
    farm.paid.clear();
    TileData& tile = place({x, 30}, deco, c.id, c.dueIn);
    x += 2;
    EXPECT_EQ(InfoWindowDeciders::needFunctionDecoInfoWindow(farm, *mapU, tile), c.opens);
    if (c.pay) {
      ASSERT_EQ(farm.paid.size(), 1u);
      EXPECT_EQ(farm.paid[0], *c.pay);
      // A payout restarts the decoration's period.
      ASSERT_TRUE(tile.Time());
      EXPECT_NEAR(tile.Time()->timeIntervalSince(fnd::Date::now()), kSeconds, 1.0);
    } else {
      EXPECT_TRUE(farm.paid.empty());
    }
    EXPECT_TRUE(farm.harvested.empty());
  }
}

TEST_F(InfoWindowDecidersFakeFarm, ACharacterIsHarvestedWhenDueAndPaysItsShareBefore) {
  const int chara = toInt(TileState::CharacterDecoration);
  TileData& due = place({40, 40}, chara, kCharacter, -5);
  EXPECT_FALSE(InfoWindowDeciders::needCharaDecoInfoWindow(farm, *mapU, due));
  ASSERT_EQ(farm.harvested.size(), 1u);
  EXPECT_EQ(farm.harvested[0], &due);
  EXPECT_TRUE(farm.paid.empty());

  TileData& halfway = place({44, 40}, chara, kCharacter, kSeconds / 2.0);
  EXPECT_TRUE(InfoWindowDeciders::needCharaDecoInfoWindow(farm, *mapU, halfway));
  EXPECT_EQ(farm.harvested.size(), 1u);
  ASSERT_EQ(farm.paid.size(), 1u);
  EXPECT_EQ(farm.paid[0], (FakeFarm::Pay{false, 0, 45}));

  // Anything but a character opens no character window and asks nothing of the farm.
  TileData& other = place({48, 40}, toInt(TileState::Decoration), kCoinDeco, -5);
  EXPECT_FALSE(InfoWindowDeciders::needCharaDecoInfoWindow(farm, *mapU, other));
  EXPECT_EQ(farm.harvested.size(), 1u);
  EXPECT_EQ(farm.paid.size(), 1u);
}

}  // namespace
