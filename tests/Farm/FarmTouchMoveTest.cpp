// The long press that lifts a placed object into Move mode, dragging it, the background during a
// move, and the tool bar beside the cursor.
#include "UILayers/VLUIConfirmLayer.h"
#include "engine/Actions.h"
#include "support/FarmTouchFixture.h"

namespace {

using eng::Vec2;

constexpr int kStatue = 428;       // a 2 x 2 decoration (sd_type 2, no effect)
constexpr int kClockTower = 409;   // a decoration of effect 6: it cannot go to the warehouse
constexpr int kBigMushroom = 422;

class FarmTouchMove : public FarmTouchFixture {
 protected:
  void press(Vec2 tile, double seconds) {
    down(viewPointOf(tile));
    advance(seconds);
  }
  void lift() {
    up(viewPointOf(spot()));
    stepFrames(1);
  }
  std::vector<std::string> sounds() { return audio->playedEffects(); }
  // The view point of the middle of a cell as the map draws it: the mean of the points of a fine
  // grid around the cell's position that fall on the cell.
  Vec2 middleOfCell(Vec2 cell) {
    const Vec2 at = mapU().positionAt(cell);
    Vec2 sum{};
    int n = 0;
    for (float dy = -80; dy <= 80; dy += 2)
      for (float dx = -160; dx <= 160; dx += 2)
        if (mapU().convertNodeSpaceToTilePosition2({at.x + dx, at.y + dy}) == cell) {
          sum = sum + Vec2{at.x + dx, at.y + dy};
          ++n;
        }
    const Vec2 middle = n ? Vec2{sum.x / n, sum.y / n} : at;
    return eng::Director::shared().engineToView(map().convertToWorldSpace(middle));
  }
  bool played(const std::string& name) {
    for (const auto& s : sounds())
      if (s == name) return true;
    return false;
  }
};

TEST_F(FarmTouchMove, ALongPressLiftsTheObjectIntoMoveMode) {
  const Vec2 t = spot();
  ASSERT_TRUE(VLMapUtility::isInsideMap(t));
  TileData* statue = place(t, 10, kStatue);
  ASSERT_TRUE(statue);
  statue->setFlip(true);
  press(t, 0.25);
  EXPECT_FALSE(farm->isMoving()) << "not before 0.3 s";
  advance(0.1);
  ASSERT_TRUE(farm->isMoving());
  EXPECT_EQ(user->actionMode(), toInt(ActionMode::Move));
  ASSERT_TRUE(farm->movingTile());
  EXPECT_EQ(farm->movingTile()->ID(), kStatue);
  EXPECT_TRUE(farm->movingTile()->flip());
  // The object has left the map; the cursor stands on its place with its picture and flip.
  EXPECT_EQ(mapU().tileDataByTilePosition(t), nullptr);
  EXPECT_EQ(gidAt(t), 0);
  EXPECT_EQ(mapU().selectedTilePoint, t);
  EXPECT_EQ(farm->waku()->position(), mapU().wakuGap(mapU().positionAt(t), 22));
  EXPECT_TRUE(farm->waku()->initialFlip());
  EXPECT_TRUE(farm->waku()->flipOn());
  EXPECT_TRUE(farm->waku()->placable());
  EXPECT_EQ(farm->popup()->currentPopupMode(), int(PopupSelectorMode::Warehouse));
  EXPECT_TRUE(played("pick_up.caf"));
  // The stored farm still has it: the save ran before it left the map.
  auto saved = user->loadSettingsFromFile(User::savePathForSlot(user->saveSlot()));
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->Tiles().contains(TileData::tileKey(int(t.x), int(t.y))));
  lift();
}

// A finger held on any cell of an object's footprint (the middle of the cell as drawn, where a
// player's finger rests) lifts the object where it stands: the cursor stays on its place, and
// accepting at once puts it back there. For still and animated 2 x 2 decorations (the windmill,
// the Sleepy Bandersnatch) and a one-cell one.
TEST_F(FarmTouchMove, APressOnAnyCellOfTheFootprintLiftsTheObjectWhereItStands) {
  constexpr int kWindmill = 417, kBandersnatch = 440, kSmallDeco = 401;
  struct Case {
    int gid, id;
  } cases[] = {{10, kStatue}, {13, kWindmill}, {13, kBandersnatch}, {10, kSmallDeco}};
  for (const Case& c : cases) {
    const Vec2 t = spot();
    ASSERT_TRUE(place(t, c.gid, c.id)) << c.id;
    const int size = mapU().tileDataByTilePosition(t)->size();
    std::vector<Vec2> cells{t};
    if (size == 22) cells = {{t.x - 1, t.y - 1}, {t.x - 1, t.y}, {t.x, t.y - 1}, t};
    for (const Vec2 cell : cells) {
      SCOPED_TRACE(testing::Message() << "item " << c.id << ", cell " << cell.x << ", " << cell.y);
      down(middleOfCell(cell));
      advance(0.35);
      ASSERT_TRUE(farm->isMoving());
      EXPECT_EQ(mapU().selectedTilePoint, t);
      EXPECT_EQ(farm->waku()->position(), mapU().wakuGap(mapU().positionAt(t), size));
      EXPECT_TRUE(farm->waku()->placable());
      up(middleOfCell(cell));
      stepFrames(1);
      farm->btnAcceptCallback(nullptr);
      EXPECT_FALSE(farm->isMoving()) << "the object was not put back";
      TileData* back = mapU().tileDataByTilePosition(t);
      ASSERT_TRUE(back);
      EXPECT_EQ(back->ID(), c.id);
      EXPECT_EQ(gidAt(t), c.gid);
    }
    mapU().tileDelete(*mapU().tileDataByTilePosition(t));
  }
}

TEST_F(FarmTouchMove, ToolBarModeOfTheLiftedObject) {
  struct Case {
    int gid, id;
    PopupSelectorMode mode;
  } cases[] = {
      {10, kStatue, PopupSelectorMode::Warehouse},
      {10, kClockTower, PopupSelectorMode::Standard},  // effect 6
      {5, 101, PopupSelectorMode::Standard},           // a field (sd_type 1)
      {22, 500, PopupSelectorMode::Standard},          // a character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Vec2 t = spot();
    ASSERT_TRUE(place(t, c.gid, c.id));
    press(t, 0.35);
    ASSERT_TRUE(farm->isMoving());
    EXPECT_EQ(farm->popup()->currentPopupMode(), int(c.mode));
    lift();
    farm->applicationDidEnterBackground();  // puts it back and leaves Move mode
    ASSERT_FALSE(farm->isMoving());
    mapU().tileDelete(*mapU().tileDataByTilePosition(t));
  }
}

TEST_F(FarmTouchMove, DraggingTheLiftedObjectMovesTheCursorNotTheMap) {
  const Vec2 t = spot();
  ASSERT_TRUE(place(t, 10, kStatue));
  press(t, 0.35);
  ASSERT_TRUE(farm->isMoving());
  const Vec2 mapAt = map().position();
  const Vec2 target{t.x + 2, t.y};
  moveTo(viewPointOf(target));
  stepFrames(1);
  EXPECT_EQ(map().position(), mapAt);
  EXPECT_EQ(mapU().selectedTilePoint, target);
  EXPECT_EQ(farm->waku()->position(), mapU().wakuGap(mapU().positionAt(target), 22));
  up(viewPointOf(target));
  stepFrames(1);
  // A drag that starts off the object scrolls the map.
  const Vec2 far{target.x - 6, target.y + 6};
  drag(viewPointOf(far), {20, 0}, 2);
  EXPECT_NE(map().position(), mapAt);
  EXPECT_EQ(mapU().selectedTilePoint, target);
  // A tap moves the cursor to the tapped tile (above the cursor: the tool bar lies below it).
  stepFrames(60);
  const Vec2 other{target.x - 2, target.y - 2};
  tap(other);
  EXPECT_EQ(mapU().selectedTilePoint, other);
  EXPECT_TRUE(farm->isMoving());
}

TEST_F(FarmTouchMove, TheBackgroundDuringAMovePutsTheObjectBack) {
  const Vec2 t = spot();
  ASSERT_TRUE(place(t, 10, kStatue));
  press(t, 0.35);
  ASSERT_TRUE(farm->isMoving());
  moveTo(viewPointOf({t.x + 3, t.y}));
  stepFrames(1);
  farm->applicationDidEnterBackground();
  EXPECT_FALSE(farm->isMoving());
  EXPECT_EQ(farm->movingTile(), nullptr);
  EXPECT_EQ(user->actionMode(), toInt(ActionMode::Normal));
  TileData* back = mapU().tileDataByTilePosition(t);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ID(), kStatue);
  EXPECT_EQ(gidAt(t), 10);
  auto saved = user->loadSettingsFromFile(User::savePathForSlot(user->saveSlot()));
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->Tiles().contains(TileData::tileKey(int(t.x), int(t.y))));
}

TEST_F(FarmTouchMove, LongPressesThatLiftNothing) {
  enum Setup { Plain, MoveToolOff, PresentBar, MovedFinger };
  struct Case {
    const char* what;
    int gid, id;  // gid -1: nothing placed
    Setup setup;
  } cases[] = {
      {"empty ground", -1, 0, Plain},
      {"a market", 24, 0, Plain},
      {"a market path", 26, 0, Plain},
      {"move tool off", 10, kStatue, MoveToolOff},
      {"present being placed", 10, kStatue, PresentBar},
      {"the finger moved", 10, kStatue, MovedFinger},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Vec2 t = spot();
    if (c.gid >= 0) {
      if (c.gid == 26) {
        // Market paths are written as cells with a record of their own.
        auto rec = fnd::makeRef<TileData>();
        rec->setX(int(t.x));
        rec->setY(int(t.y));
        rec->setGID(26);
        data().Tiles().set(TileData::tileKey(int(t.x), int(t.y)), fnd::Value(rec));
        mapU().setCell(int(t.x), int(t.y), 26);
      } else {
        ASSERT_TRUE(place(t, c.gid, c.id));
      }
    }
    farm->setEnableMoveTool(c.setup != MoveToolOff);
    farm->popup()->setPopupMode(c.setup == PresentBar ? int(PopupSelectorMode::Present) : 0);
    down(viewPointOf(t));
    stepFrames(1);
    if (c.setup == MovedFinger) moveTo(viewPointOf(t));
    advance(0.5);
    EXPECT_FALSE(farm->isMoving());
    EXPECT_EQ(user->actionMode(), toInt(ActionMode::Normal));
    up(viewPointOf(t));
    stepFrames(1);
    if (TileData* left = mapU().tileDataByTilePosition(t)) {
      EXPECT_EQ(left->GID(), c.gid);
      if (c.gid != 26) mapU().tileDelete(*left);
      else {
        data().Tiles().erase(TileData::tileKey(int(t.x), int(t.y)));
        mapU().setCell(int(t.x), int(t.y), 0);
      }
    }
    farm->popup()->setPopupMode(0);
    farm->setEnableMoveTool(true);
  }
}

TEST_F(FarmTouchMove, ACancelledTouchLiftsNothing) {
  // The application going to the background cancels the touches that are down.
  const Vec2 t = spot();
  ASSERT_TRUE(place(t, 10, kStatue));
  down(viewPointOf(t));
  stepFrames(1);
  ASSERT_TRUE(farm->isScheduled(VLTileBaseClass::kLongTouchKey));
  view().cancelAllTouches();
  EXPECT_FALSE(farm->isScheduled(VLTileBaseClass::kLongTouchKey));
  advance(0.5);
  EXPECT_FALSE(farm->isMoving());
  EXPECT_TRUE(mapU().tileDataByTilePosition(t));
}

TEST_F(FarmTouchMove, ABigMushroomWhoseMushroomsPopShowsANotice) {
  const Vec2 t = spot();
  ASSERT_TRUE(place(t, 18, kBigMushroom));
  auto popping = eng::RepeatForever::create(eng::DelayTime::create(1));
  popping->setTag(VLTileBaseClass::kMushroomPopActionTag);
  farm->runAction(popping.get());
  press(t, 0.35);
  EXPECT_FALSE(farm->isMoving());
  auto* notice = dynamic_cast<VLUIConfirmLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag));
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->zOrder(), 1999);
  up(viewPointOf(t));
  stepFrames(1);
  // Without the pop-up action the big mushroom is lifted like any object.
  farm->removeChildByTag(VLTileBaseClass::kDialogTag);
  farm->stopActionByTag(VLTileBaseClass::kMushroomPopActionTag);
  farm->setIsInputEnabled(true);
  press(t, 0.35);
  EXPECT_TRUE(farm->isMoving());
  lift();
}

class FarmTouchTutorial : public FarmTouchMove {
 protected:
  bool tutorialFinished() const override { return false; }
};

TEST_F(FarmTouchTutorial, NoLongPressBeforeTheTutorialEnds) {
  farm->setIsInputEnabled(true);
  const Vec2 t = spot();
  ASSERT_TRUE(place(t, 10, kStatue));
  press(t, 0.5);
  EXPECT_FALSE(farm->isMoving());
  EXPECT_FALSE(farm->isScheduled(VLTileBaseClass::kLongTouchKey));
  EXPECT_TRUE(mapU().tileDataByTilePosition(t));
}

TEST_F(FarmTouchMove, TheToolBarSitsBesideTheCursor) {
  user->setActionMode(toInt(ActionMode::PlaceDecoration));
  struct Case {
    float cursorY;  // on the screen
    float barY;
    bool flipped;
  } cases[] = {{200, 140, true}, {80.5f, 20.5f, true}, {79.5f, 139.5f, false}, {30, 90, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursorY);
    farm->waku()->setPosition(map().convertToNodeSpace({123, c.cursorY}));
    farm->moveSelectorMenu();
    EXPECT_NEAR(farm->popup()->position().x, 123, 1e-3);
    EXPECT_NEAR(farm->popup()->position().y, c.barY, 1e-3);
    EXPECT_EQ(farm->popup()->flipOn(), c.flipped);
  }
  // In Normal mode the bar stays where it is.
  user->setActionMode(toInt(ActionMode::Normal));
  const Vec2 at = farm->popup()->position();
  farm->waku()->setPosition(map().convertToNodeSpace({300, 250}));
  farm->moveSelectorMenu();
  EXPECT_EQ(farm->popup()->position(), at);
}

}  // namespace
