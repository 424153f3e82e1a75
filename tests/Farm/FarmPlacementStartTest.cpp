// Where the cursor starts when a gift or a market purchase is placed: on the tile at the screen
// centre while that place is free, else on the free place nearest the centre, so that a crowded
// centre never greets the player with a red cursor.
#include "support/FarmTouchFixture.h"

namespace {

using eng::Vec2;

constexpr int kTeaTable = 403;  // a 2 x 2 decoration

class FarmPlacementStart : public FarmTouchFixture {
 protected:
  Vec2 cursorTile() { return mapU().convertNodeSpaceToTilePosition2(farm->waku()->position()); }
  Vec2 cursorOnScreen() { return map().convertToWorldSpace(farm->waku()->position()); }
};

TEST_F(FarmPlacementStart, AFreeCentreKeepsTheCursorOnTheCentreTile) {
  const Vec2 centre = spot();
  ASSERT_TRUE(farm->changePresentMode(kTeaTable));
  EXPECT_EQ(mapU().selectedTilePoint, centre);
  EXPECT_TRUE(farm->waku()->placable());
}

TEST_F(FarmPlacementStart, ACrowdedCentreStartsTheCursorOnTheNearestFreePlace) {
  const Vec2 centre = spot();
  // Tea Tables over every cell within two of the centre.
  for (int dx = -2; dx <= 2; dx += 2)
    for (int dy = -2; dy <= 2; dy += 2) ASSERT_TRUE(place({centre.x + dx, centre.y + dy}, toInt(TileState::Decoration), kTeaTable));
  ASSERT_FALSE(mapU().AreaEmptyCheck(centre, 22));
  ASSERT_TRUE(farm->changePresentMode(kTeaTable));
  const Vec2 t = mapU().selectedTilePoint;
  EXPECT_TRUE(farm->waku()->placable());
  EXPECT_TRUE(mapU().AreaEmptyCheck(t, 22));
  EXPECT_EQ(cursorTile(), t);
  // Near: just past the tables, and on the screen.
  EXPECT_LE(std::max(std::fabs(t.x - centre.x), std::fabs(t.y - centre.y)), 4);
  const Vec2 at = cursorOnScreen();
  const eng::Size win = eng::Director::shared().winSize();
  EXPECT_GT(at.x, 0);
  EXPECT_LT(at.x, win.width);
  EXPECT_GT(at.y, 0);
  EXPECT_LT(at.y, win.height);
  // Accepting puts the gift there.
  tap(t);
  EXPECT_EQ(gidAt(t), toInt(TileState::Decoration));
  EXPECT_EQ(user->actionMode(), 0);
}

}  // namespace
