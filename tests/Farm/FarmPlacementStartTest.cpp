// Where the cursor starts when a gift, a market purchase or a character of the gallery is placed:
// on the tile at the screen centre while that place is free, else on the free place nearest the
// centre, so that a crowded centre never greets the player with a red cursor.
#include "support/FarmTouchFixture.h"

namespace {

using eng::Vec2;

constexpr int kTeaTable = 403;  // a 2 x 2 decoration

class FarmPlacementStart : public FarmTouchFixture {
 protected:
  // Tea Tables over every cell within two of the centre.
  void crowdTheCentre() {
    const Vec2 centre = spot();
    for (int dx = -2; dx <= 2; dx += 2)
      for (int dy = -2; dy <= 2; dy += 2) ASSERT_TRUE(place({centre.x + dx, centre.y + dy}, toInt(TileState::Decoration), kTeaTable));
    ASSERT_FALSE(mapU().AreaEmptyCheck(centre, 11));
  }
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
  crowdTheCentre();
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

// A character of the gallery (the mini-game's unlock takes the same way) stands on one free cell.
TEST_F(FarmPlacementStart, ACharacterFromACrowdedCentreStartsOnTheNearestFreeCell) {
  const Vec2 centre = spot();
  crowdTheCentre();
  const fnd::Dict chara{{"id", 503}, {"chara_sprite_file", "chara503"}};
  farm->placeCharaCallBackTest(chara);
  ASSERT_EQ(user->actionMode(), toInt(ActionMode::PlaceCharacter));
  const Vec2 t = mapU().selectedTilePoint;
  EXPECT_TRUE(farm->waku()->placable());
  EXPECT_TRUE(mapU().AreaEmptyCheck(t, 11));
  EXPECT_EQ(cursorTile(), t);
  EXPECT_LE(std::max(std::fabs(t.x - centre.x), std::fabs(t.y - centre.y)), 4);
  tap(t);
  EXPECT_EQ(gidAt(t), toInt(TileState::CharacterDecoration));
  EXPECT_EQ(user->actionMode(), 0);
}

}  // namespace
