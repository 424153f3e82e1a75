// A picture of the farm map with the rabbit half-way along its walk between two ripe fields with
// their bubbles, drawn by the software renderer; checked by its pixels and kept as a PNG in the
// build folder.
#include "Farm/FarmSprites.h"
#include "Farm/VLMirelAnimation.h"
#include "Farm/VLTileBaseClass.h"
#include "SpritesFixture.h"
#include "support/FarmScreenshot.h"
#include "engine/Menu.h"
#include "engine/Renderer.h"

namespace {

using farmshot::share;
using farmshot::worldBox;

constexpr eng::Color4B kGrass{40, 90, 40, 255};

class SpritesPicture : public SpritesFixture {
 protected:
  void SetUp() override {
    SpritesFixture::SetUp();
    fnd::Array rows{itemRow(250, 1, 22, 300, 600), itemRow(350, 1, 22, 300, 600)};
    *tables = FarmTables(rows, fnd::Array{});
    user->setFoodArrayPlist(fnd::Value(fnd::Array{fnd::Value::dict({{"id", 250}, {"sprite_file", "pastry_cherrytart.png"}}),
                                                  fnd::Value::dict({{"id", 350}, {"sprite_file", "sweets_gumdrops.png"}})}));
    farm = fnd::makeRef<VLTileBaseClass>();
    mapU->setMainScene(farm.get());
  }
  void TearDown() override {
    mapU->setMainScene(nullptr);
    SpritesFixture::TearDown();
  }
  void ripe(int id, eng::Vec2 at) {
    fnd::RefPtr<TileData> r = mapU->tileMake(mapU->positionAt(at), 8, id, false);
    mapU->tileUpdate(*r, 17, id);
  }

  fnd::RefPtr<VLTileBaseClass> farm;
};

}  // namespace

TEST_F(SpritesPicture, RabbitMidWalkAmongCropBubbles) {
  ripe(250, {40, 42});
  ripe(350, {44, 38});
  VLMirelAnimation* rabbit = mapU->loadCharacter();
  ASSERT_TRUE(rabbit);
  rabbit->setPosition(mapU->positionAt({40, 40}));
  showTile({42, 40});
  fnd::Array route;
  for (int x : {41, 42, 43, 44}) route.push_back(fnd::Value(x + 80 * 40));
  int arrived = 0;
  rabbit->runAction(
      rabbit->walkAnimation(route, mapU->hatakeLayer(), eng::CallFunc::create([&] { ++arrived; })).get());
  advance(1.0);  // two tiles of four

  const eng::Vec2 from = mapU->positionAt({40, 40}), to = mapU->positionAt({44, 40});
  EXPECT_GT(rabbit->position().x, from.x + 60);
  EXPECT_LT(rabbit->position().x, to.x - 60);
  EXPECT_FALSE(rabbit->isFlipX());  // walking right
  EXPECT_EQ(arrived, 0);
  auto* pastry = dynamic_cast<eng::ImageMenuItem*>(mapU->bubbleMenu()->getChildByTag(int(mapU->tileTagByTilePosition({40, 42}))));
  auto* sweets = dynamic_cast<eng::ImageMenuItem*>(mapU->bubbleMenu()->getChildByTag(int(mapU->tileTagByTilePosition({44, 38}))));
  ASSERT_TRUE(pastry);
  ASSERT_TRUE(sweets);

  eng::SoftwareRenderer r({480, 320}, 1);
  farmshot::drawScene(r, kGrass);
  ASSERT_TRUE(r.capturePNG(farmshot::screenshotPath("farm_rabbit_walk_bubbles.png")));

  // The rabbit's light grey fur shows in its box; the bubbles show their cream and their sweet's colour.
  const eng::Rect rabbitBox = worldBox(rabbit);
  EXPECT_GT(rabbitBox.size.width, 20);
  EXPECT_GT(share(r, rabbitBox, 0xdcdcdc), 0.06) << "rabbit";
  for (auto [bubble, crop] : {std::pair{pastry, 0xd80820u}, {sweets, 0xf8a8a0u}}) {
    const eng::Rect box = worldBox(bubble);
    EXPECT_GT(share(r, box, 0xfbe3b4), 0.1);
    EXPECT_GT(share(r, box, crop), 0.003) << "the sweet in the bubble";
  }
  // Away from the sprites only the grass shows.
  EXPECT_GT(share(r, {0, 0, 40, 40}, 0x285a28, 2), 0.99);

  advance(1.1);
  EXPECT_EQ(arrived, 1);
  EXPECT_EQ(rabbit->position(), to);
}
