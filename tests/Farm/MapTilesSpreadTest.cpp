// Many tiles changing at once: the stage changes and the foreground refresh spread their sprite
// rebuilds over frames, a frame's share at a time, and every tile still ends where it should.
#include "FarmFixture.h"

#include <vector>

#include "engine/SpriteFrame.h"
#include "engine/Texture.h"

namespace {

// The planted field's picture is there, so that stored plants are drawn with their timers.
class MapTilesSpread : public FarmFixture {
 protected:
  void SetUp() override {
    FarmFixture::SetUp();
    eng::Image image{80, 40, std::vector<uint32_t>(80 * 40, eng::packRGBA(120, 80, 40, 255))};
    auto texture = eng::Texture::create(image);
    eng::FrameCache::shared().addSpriteFrame(eng::SpriteFrame::createWithTexture(texture.get()).get(), kPlanted);
  }
  void TearDown() override {
    eng::FrameCache::shared().removeSpriteFrameByName(kPlanted);
    FarmFixture::TearDown();
  }
  static constexpr const char* kPlanted = "shared.png";
};

constexpr int kShare = VLMapUtility::kRebuildsPerFrame;
constexpr int kPlants = 2 * kShare + 50;

// kPlants one-cell plants of item 120 (300 s to grow) on rows 1 and up, each `dueIn` seconds
// before its first stage change.
std::vector<fnd::RefPtr<TileData>> plantMany(User& user, double dueIn) {
  std::vector<fnd::RefPtr<TileData>> plants;
  for (int i = 0; i < kPlants; ++i) {
    auto r = fnd::makeRef<TileData>();
    r->setGID(5);
    r->setID(120);
    r->setX(1 + i % 79);
    r->setY(1 + i / 79);
    r->setTimeLeftCrops(600);
    r->setTime(fnd::Date::now() + dueIn + 200);  // the first change comes a third of 300 s early
    user.Tiles().set(TileData::tileKey(r->x(), r->y()), fnd::Value(r));
    plants.push_back(r);
  }
  return plants;
}

int countAt(const std::vector<fnd::RefPtr<TileData>>& plants, int gid) {
  int n = 0;
  for (auto& r : plants) n += r->GID() == gid;
  return n;
}

TEST_F(MapTilesSpread, PlantsFallingDueTogetherChangeAFrameShareAtATime) {
  auto plants = plantMany(*user, 0.2);
  mapU->loadTiles();
  int frames = 0;
  while (countAt(plants, 6) == 0 && frames++ < 60) clock.stepFrames(1);
  ASSERT_EQ(countAt(plants, 6), kShare);
  clock.stepFrames(1);
  EXPECT_EQ(countAt(plants, 6), 2 * kShare);
  clock.stepFrames(1);
  EXPECT_EQ(countAt(plants, 6), kPlants);
  // Each changed plant has its stage's sprite and timer: the next change comes for all of them.
  for (auto& r : plants) EXPECT_TRUE(mapU->tileSprite(*r)) << r->x() << "," << r->y();
  advance(101);
  EXPECT_EQ(countAt(plants, 7), kPlants);
}

TEST_F(MapTilesSpread, TheForegroundRefreshSetsEveryStageAtOnceAndItsSpritesOverFrames) {
  auto plants = plantMany(*user, 90);  // 10 s after planting
  mapU->loadTiles();
  std::vector<eng::Node*> before;
  for (auto& r : plants) before.push_back(mapU->tileSprite(*r));
  auto rebuilt = [&] {
    int n = 0;
    for (size_t i = 0; i < plants.size(); ++i) n += mapU->tileSprite(*plants[i]) != before[i];
    return n;
  };
  mapU->updateTiles();
  EXPECT_EQ(countAt(plants, 7), kPlants);
  EXPECT_EQ(rebuilt(), kShare);
  clock.stepFrames(1);
  EXPECT_EQ(rebuilt(), 2 * kShare);
  clock.stepFrames(1);
  EXPECT_EQ(rebuilt(), kPlants);
  // The sprites waiting for their turn did not step their old stage meanwhile, and the new ones
  // ripen the plants when they are due.
  EXPECT_EQ(countAt(plants, 7), kPlants);
  advance(288);
  EXPECT_EQ(countAt(plants, 7), kPlants);
  advance(4);
  EXPECT_EQ(countAt(plants, 8), kPlants);
}

TEST_F(MapTilesSpread, ATileChangedWhileItsRefreshWaitsKeepsItsNewState) {
  auto plants = plantMany(*user, 90);
  mapU->loadTiles();
  mapU->updateTiles();
  // The last plant waits for a later frame; it is dug up first.
  TileData& last = *plants.back();
  mapU->tileDelete(last);
  clock.stepFrames(3);
  EXPECT_FALSE(mapU->tileSprite(last));
  EXPECT_FALSE(user->Tiles().contains(fnd::Value(TileData::tileKey(last.x(), last.y()))));
}

}  // namespace
