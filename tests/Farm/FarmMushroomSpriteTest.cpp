// The mushroom sprite: its kind and picture, the pop and the dance, the flashes of a tap and the
// jump of a pick after which it leaves the map.
#include <algorithm>

#include "Farm/FarmSprites.h"
#include "SpritesFixture.h"
#include "engine/SpriteFrame.h"

namespace {

// Reads what a sprite shows and which sounds were played, so the tests can follow a mushroom by
// frame names and effects as time advances.
class FarmMushroomSpriteTest : public SpritesFixture {
 protected:
  static std::string frameOf(const eng::Sprite* s) {
    // A missing sprite or frame gives an empty string, which fails the name checks instead of
    // crashing the test.
    return s && s->displayFrame() ? s->displayFrame()->name() : std::string();
  }
  bool played(const std::string& sound) const {
    const auto effects = audio->playedEffects();
    return std::find(effects.begin(), effects.end(), sound) != effects.end();
  }
};

// Types 10 to 12 use the same pictures as 0 to 2: type 12 must report kind 2 and show the frames
// of "mushroom3".
struct KindCase {
  int type, kind;
};

class FarmMushroomSpriteKindTest : public FarmMushroomSpriteTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(FarmMushroomSpriteKindTest, ARestoredMushroomDancesAtOnce) {
  const KindCase c = GetParam();
  // The false skips the growth: the picture starts at frame 07 instead of 01, and no pop sound is
  // played.
  auto m = VLPoppingMushroom::mushroomWithType(c.type, false);
  map->addChild(m.get(), 500, 4000);
  EXPECT_EQ(m->type(), c.kind);
  eng::Sprite* picture = m->picture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(m->getChildByTag(VLPoppingMushroom::kPictureTag), picture);
  EXPECT_EQ(picture->zOrder(), 1);
  const std::string k = std::to_string(c.kind + 1);
  EXPECT_EQ(m->pictureName(), "mushroom" + k + "_07.png");
  advance(0.2);
  // rfind with position 0 matches only at the start of the name, so any frame of the shake
  // animation will do.
  EXPECT_EQ(frameOf(picture).rfind("mushroom" + k + "_shake", 0), 0u) << frameOf(picture);
  EXPECT_FALSE(played("shroom_pop.caf"));
}

TEST_P(FarmMushroomSpriteKindTest, ANewMushroomGrowsThenDances) {
  const KindCase c = GetParam();
  auto m = VLPoppingMushroom::mushroomWithType(c.type);
  map->addChild(m.get(), 500, 4000);
  const std::string k = std::to_string(c.kind + 1);
  EXPECT_EQ(m->pictureName(), "mushroom" + k + "_01.png");
  advance(0.5);
  EXPECT_TRUE(played("shroom_pop.caf"));
  // The prefix ending in "_0" fits the numbered growing frames but not the "_shake" ones, so it
  // tells the two animations apart.
  EXPECT_EQ(frameOf(m->picture()).rfind("mushroom" + k + "_0", 0), 0u) << "still growing: " << frameOf(m->picture());
  advance(1.0);
  EXPECT_EQ(frameOf(m->picture()).rfind("mushroom" + k + "_shake", 0), 0u) << frameOf(m->picture());
}

INSTANTIATE_TEST_SUITE_P(Kinds, FarmMushroomSpriteKindTest,
                         ::testing::Values(KindCase{0, 0}, KindCase{1, 1}, KindCase{2, 2}, KindCase{10, 0}, KindCase{12, 2}));

TEST_F(FarmMushroomSpriteTest, APickJumpsAndLeavesTheMap) {
  auto m = VLPoppingMushroom::mushroomWithType(1, false);
  m->setPosition({300, 300});
  map->addChild(m.get(), 500, 4000);
  m->harvest();
  m->harvest();  // a second call changes nothing
  // The checks fall at 0.55 s, still waiting; at 0.95 s, stretched and rising but silent; and at
  // 1.25 s, after the sound and the removal.
  advance(0.55);
  EXPECT_EQ(m->position(), eng::Vec2(300, 300)) << "it waits 0.6 s";
  advance(0.4);
  EXPECT_FLOAT_EQ(m->scaleX(), 0.75f);
  EXPECT_FLOAT_EQ(m->scaleY(), 1.5f);
  EXPECT_GT(m->position().y, 300);
  EXPECT_FALSE(played("shroom_pluck.caf"));
  advance(0.3);
  EXPECT_TRUE(played("shroom_pluck.caf"));
  EXPECT_EQ(m->parent(), nullptr);
  // The jump ends 80 plus a quarter of the picture's height above the start. The position can
  // still be read because m holds the sprite after it has left the map.
  EXPECT_NEAR(m->position().y, 300 + 80 + m->picture()->contentSize().height / 4, 0.5);
  EXPECT_TRUE(m->harvested());
}

TEST_F(FarmMushroomSpriteTest, ATapFlashesThePictureThreeTimes) {
  auto m = VLPoppingMushroom::mushroomWithType(0, false);
  map->addChild(m.get(), 500, 4000);
  m->runeffect();
  int flashes = 0;
  bool blue = false;
  // Steps one frame at a time for a second and counts only changes from normal to blue, so a flash
  // that lasts several frames counts once.
  for (int frame = 0; frame < 60; ++frame) {
    advance(1.0 / 60);
    const eng::Color3B c = m->picture()->color();
    // The flash lowers red and green to 196 and leaves blue at 255, which gives the blue tint.
    EXPECT_EQ(c.b, 255);
    const bool nowBlue = c.r == 196 && c.g == 196;
    if (nowBlue && !blue) ++flashes;
    blue = nowBlue;
  }
  EXPECT_EQ(flashes, 3);
  EXPECT_EQ(m->picture()->color(), (eng::Color3B{255, 255, 255}));
}

}  // namespace
