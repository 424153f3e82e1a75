// Objects stand on their footprint: on a real farm, the picture the map draws for a field, a crop
// tree, a decoration, an animated decoration or a character has its footprint (the diamond along
// the picture's bottom edge) on the cells the record covers, exactly where the cursor's grid stands
// for them; and the preview a lifted object leaves in the cursor stands on the same place.
#include "Farm/SelectorAnimations.h"
#include "support/FarmTouchFixture.h"

namespace {

using eng::Vec2;

class FarmFootprint : public FarmTouchFixture {
 protected:
  // The world point of a picture's footprint centre: half its width across, a quarter of its width
  // above its bottom edge (the art draws every footprint that way).
  static Vec2 footOf(eng::Node& picture) {
    const eng::Size c = picture.contentSize();
    return picture.convertToWorldSpace({c.width / 2, c.width / 4});
  }
  // Where the cursor's grid is centred for an object of this size on this tile.
  Vec2 gridCentre(Vec2 tile, int size) { return map().convertToWorldSpace(mapU().wakuGap(mapU().positionAt(tile), size)); }
};

TEST_F(FarmFootprint, EveryKindOfObjectStandsOnTheCellsTheCursorShows) {
  const struct Case {
    const char* what;
    int gid, id;
  } cases[] = {
      {"crop tree, ready", toInt(TileState::CropsReady), 101},
      {"crop tree, growing", toInt(TileState::Grown), 101},
      {"planted field", toInt(TileState::Planted), 101},
      {"Tea Table (size type 1)", toInt(TileState::Decoration), 403},
      {"Snack Stand (size type 2, 120 high)", toInt(TileState::Decoration), 302},
      {"Bean Pot (size type 2, 160 high)", toInt(TileState::Decoration), 404},
      {"Clock Tower (size type 3)", toInt(TileState::Decoration), 409},
      {"Garden Lamp (one cell)", toInt(TileState::Decoration), 405},
      {"Tulip Bed (one cell)", toInt(TileState::Decoration), 401},
      {"Windmill (animated)", toInt(TileState::AnimatedDecoration), 417},
      {"note (animated, one cell)", toInt(TileState::AnimatedDecoration), 441},
      {"March Hare (character)", toInt(TileState::CharacterDecoration), 501},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearAroundSpot();
    const Vec2 t = spot();
    TileData* r = place(t, c.gid, c.id);
    ASSERT_TRUE(r);
    r->setTime(fnd::Date::now() + 600);
    r->setTimeCrops(fnd::Date::now() + 600);
    const int size = r->size();
    eng::Node* sprite = mapU().mapChild(int(mapU().tileTagByTilePosition(t)));
    ASSERT_TRUE(sprite);
    // Every kind has a picture on the map, animated decorations and characters included.
    ASSERT_GT(sprite->contentSize().height, 0);
    {
      const Vec2 foot = footOf(*sprite), grid = gridCentre(t, size);
      EXPECT_NEAR(foot.x, grid.x, 0.5f);
      EXPECT_NEAR(foot.y, grid.y, 0.5f);
    }

    // Lifted with a long press, the object leaves its preview in the cursor on the same cells.
    down(viewPointOf(t));
    advance(0.4);
    up(viewPointOf(t));
    stepFrames(1);
    ASSERT_EQ(user->actionMode(), toInt(ActionMode::Move));
    eng::Node* preview = farm->waku()->getChildByTag(SelectorAnimations::kPreviewTag);
    ASSERT_TRUE(preview);
    EXPECT_GT(preview->contentSize().height, 0);
    const Vec2 foot = footOf(*preview), grid = gridCentre(t, farm->waku()->tileSize());
    EXPECT_NEAR(foot.x, grid.x, 0.5f);
    EXPECT_NEAR(foot.y, grid.y, 0.5f);
    farm->superCancelCallback(nullptr);
    stepFrames(1);
    ASSERT_EQ(user->actionMode(), 0);
  }
}

// The cursor is drawn above every object of the map, so the preview it carries is never hidden by
// the trees and decorations it passes over.
TEST_F(FarmFootprint, TheCursorDrawsAboveTheObjects) {
  int highest = 0;
  for (const auto& child : map().children())
    if (child.get() != farm->waku() && mapU().tileDataByTilePosition(mapU().convertNodeSpaceToTilePosition2(child->position())))
      highest = std::max(highest, child->zOrder());
  EXPECT_GT(farm->waku()->zOrder(), highest);
  EXPECT_GT(farm->waku()->zOrder(), VLMapUtility::calcDepth({79, 79}));
}

}  // namespace
