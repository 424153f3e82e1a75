// A finger on the farm: a tap on a popped mushroom flashes it, sends the rabbit over and puts the
// mushroom in the satchel when the rabbit arrives.
#include "Farm/FarmSprites.h"
#include "Farm/VLMirelAnimation.h"
#include "User.h"
#include "crypto/Random.h"
#include "support/FarmTouchFixture.h"

namespace {

// Where a mushroom pops comes from the random service. It is seeded first, so that the pop lands on
// the same tile whatever earlier tests drew (some draws pop it at the edge of the free block, where
// the tap does not reach it).
class FarmMushroomTapTest : public FarmTouchFixture {
 protected:
  void SetUp() override {
    cry::Random::shared().seed(42);
    FarmTouchFixture::SetUp();
  }
};

TEST_F(FarmMushroomTapTest, ATapSendsTheRabbitToPickTheMushroom) {
  data().setMushroomMirel(0);
  advance(20.5);
  TileData* popped = nullptr;
  for (auto& [key, value] : data().Tiles())
    if (auto* t = value.objectAs<TileData>(); t && t->GID() == 25) popped = t;
  ASSERT_TRUE(popped);
  const eng::Vec2 cell{float(popped->x()), float(popped->y())};
  const int kind = popped->ID();
  auto* sprite = dynamic_cast<VLPoppingMushroom*>(mapU().mapChild(int(mapU().tileTagByTilePosition(cell))));
  ASSERT_TRUE(sprite);

  tap(cell);
  EXPECT_TRUE(farm->mirel()->getActionByTag(VLTileBaseClass::kPickWalkTag)) << "the rabbit sets off";
  EXPECT_EQ(data().mushroomMirel(), 0);
  advance(15);  // the walk is over before the next pop, 20 s after the tap
  const int given[] = {1, 3, 5};  // the "Shrooms" rows
  EXPECT_EQ(data().mushroomMirel(), given[kind]);
  EXPECT_EQ(mapU().tileDataByTilePosition(cell), nullptr);
  EXPECT_EQ(data().poppedMushrooms(), 0);
  EXPECT_FALSE(farm->mirel()->getActionByTag(VLTileBaseClass::kPickWalkTag));
}

}  // namespace
