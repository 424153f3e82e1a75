// Fingers on the map's bubbles as a player moves them: a touch that harvests without being a plain
// tap on the map leaves the next tap its own, a finger lifted while the farm's input was off never
// becomes a long press, and a finger that scrolls the map from a bubble does not harvest or pay
// when it lifts.
#include <algorithm>
#include <cmath>

#include "Farm/FarmSprites.h"
#include "engine/Menu.h"
#include "support/FarmTouchFixture.h"

namespace {

using eng::Vec2;

constexpr int kScone = 201;     // a crop whose ripe field shows a tappable bubble
constexpr int kTeaTable = 403;  // effect 2: a coin bubble when due

class FarmTouchBubble : public FarmTouchFixture {
 protected:
  void SetUp() override {
    FarmTouchFixture::SetUp();
    if (HasFatalFailure()) return;
    recordWindow(FarmWindow::FunctionDecoInfo);
    recordWindow(FarmWindow::CropInfo);
  }
  TileData* ripeField(Vec2 t) {
    TileData* field = place(t, toInt(TileState::Grown), kScone);
    if (field) mapU().tileUpdate(*field, toInt(TileState::CropsReady), kScone);
    return mapU().tileDataByTilePosition(t);
  }
  TileData* dueTeaTable(Vec2 t) {
    TileData* table = place(t, toInt(TileState::Decoration), kTeaTable);
    if (!table) return nullptr;
    if (AnimationDeco* sprite = mapU().tileSprite(*table)) sprite->setNextTime(fnd::Date::now() - 5);
    advance(181);  // the sprite's watch looks again and shows the bubble
    return table;
  }
  eng::MenuItem* bubbleOf(Vec2 t) {
    return dynamic_cast<eng::MenuItem*>(mapU().bubbleMenu()->getChildByTag(int(mapU().tileTagByTilePosition(t))));
  }
  // The view point of the middle of a tile's bubble, the map first scrolled so that the bubble
  // stands at the screen centre, clear of the HUD.
  Vec2 bubblePoint(Vec2 t) {
    eng::MenuItem* item = bubbleOf(t);
    if (!item) return {-1, -1};
    auto middle = [item] {
      const Vec2 world = item->convertToWorldSpace({item->contentSize().width / 2, item->contentSize().height / 2});
      return eng::Director::shared().engineToView(world);
    };
    const Vec2 p = middle();
    map().setPosition(map().position() + Vec2{240 - p.x, p.y - 160});
    stepFrames(1);
    return middle();
  }
  // A plowed field beside `t`, which a tap of its own clears.
  Vec2 plowedBeside(Vec2 t) {
    const Vec2 field{t.x + 3, t.y - 3};
    return place(field, toInt(TileState::Plowed), 0) ? field : Vec2{-1, -1};
  }
  bool inMoveMode() { return farm->isMoving() || user->actionMode() == toInt(ActionMode::Move); }
  // The map back where the farm opened, on the land cleared for the test.
  void backTo(Vec2 home) {
    map().setPosition(home);
    stepFrames(1);
  }
  void closeWindows() {
    while (farm->getChildByTag(VLTileBaseClass::kInfoWindowTag)) farm->removeChildByTag(VLTileBaseClass::kInfoWindowTag);
    farm->setIsInputEnabled(true);
  }
};

// A touch that harvests or pays on its lift without being a plain tap on the map (a finger that
// slid a little, a gesture of two fingers, a tap whose bubble opened a window): the next, separate
// tap is the player's own and acts on the map.
TEST_F(FarmTouchBubble, ATouchThatHarvestedLeavesTheNextTapItsOwn) {
  enum class Gesture { Jitter, SecondFinger, WindowOpened };
  const Vec2 home = map().position();
  for (Gesture g : {Gesture::Jitter, Gesture::SecondFinger, Gesture::WindowOpened}) {
    SCOPED_TRACE(int(g));
    backTo(home);
    const Vec2 t = spot();
    ASSERT_TRUE(g == Gesture::WindowOpened ? dueTeaTable(t) : ripeField(t));
    const Vec2 plowed = plowedBeside(t);
    ASSERT_EQ(gidAt(plowed), toInt(TileState::Plowed));
    const Vec2 p = bubblePoint(t);
    const int64_t gold = data().Gold();
    opened.clear();
    if (g == Gesture::Jitter) {
      // The finger slides a few points on the bubble before it lifts.
      drag(p, {3, 6}, 6);
    } else if (g == Gesture::SecondFinger) {
      // A second finger comes down elsewhere while the first rests on the bubble.
      down(p, 1);
      stepFrames(1);
      down({p.x + 120, p.y + 60}, 2);
      stepFrames(1);
      up(p, 1);
      stepFrames(1);
      up({p.x + 120, p.y + 60}, 2);
      stepFrames(1);
    } else {
      // The coin bubble pays and opens the table's window, which the player closes.
      down(p);
      up(p);
      stepFrames(1);
      ASSERT_EQ(opened.size(), 1u);
      closeWindows();
    }
    if (g == Gesture::WindowOpened) {
      ASSERT_GT(data().Gold(), gold) << "the bubble did not pay";
    } else {
      ASSERT_EQ(gidAt(t), toInt(TileState::Grown)) << "the gesture did not harvest";
    }
    EXPECT_FALSE(farm->harvestTouch());
    tap(plowed);
    EXPECT_EQ(gidAt(plowed), toInt(TileState::Cleared)) << "the first tap after the harvest was swallowed";
    for (Vec2 c : {t, plowed})
      if (TileData* r = mapU().tileDataByTilePosition(c)) mapU().tileDelete(*r);
    stepFrames(1);
  }
}

// A finger that lifts while the farm's input is off (a bubble's window opened under it, or any
// window) is gone: the farm switched on again within the long press's time lifts nothing.
TEST_F(FarmTouchBubble, AFingerLiftedWhileInputIsOffNeverBecomesALongPress) {
  enum class Lift { OnACoinBubble, EndedWhileOff, CancelledWhileOff };
  const Vec2 home = map().position();
  for (Lift l : {Lift::OnACoinBubble, Lift::EndedWhileOff, Lift::CancelledWhileOff}) {
    SCOPED_TRACE(int(l));
    backTo(home);
    const Vec2 t = spot();
    TileData* table = dueTeaTable(t);
    ASSERT_TRUE(table);
    opened.clear();
    // The object the finger holds: the table, or the field drawn under the table's bubble.
    Vec2 held = t;
    if (l == Lift::OnACoinBubble) {
      const Vec2 p = bubblePoint(t);
      held = tileUnder(p);
      ASSERT_NE(held, t);
      TileData* field = placeUnder(p, toInt(TileState::Grown), kScone);
      ASSERT_TRUE(field);
      field->setTimeCrops(fnd::Date::now() + 600);
      // The coin bubble pays, opens the table's window and switches the farm's input off.
      down(p);
      up(p);
      stepFrames(1);
      ASSERT_EQ(std::count(opened.begin(), opened.end(), FarmWindow::FunctionDecoInfo), 1);
      ASSERT_FALSE(farm->isInputEnabled());
    } else {
      // The finger holds the table itself; a window switches the input off before it lifts.
      const Vec2 p = viewPointOf(t);
      down(p);
      stepFrames(1);
      farm->setIsInputEnabled(false);
      finger(l == Lift::EndedWhileOff ? eng::TouchPhase::Ended : eng::TouchPhase::Cancelled, 1, p);
      stepFrames(1);
    }
    // The window goes again at once; the finger has long left the glass.
    closeWindows();
    advance(1);
    EXPECT_FALSE(inMoveMode()) << "a lifted finger lifted the object";
    EXPECT_TRUE(mapU().tileDataByTilePosition(held)) << "the object under the finger left the map";
    if (inMoveMode()) {
      rebuildFarm();
      finishOpening();
      clearAroundSpot();
    }
    for (Vec2 c : {t, held})
      if (TileData* r = mapU().tileDataByTilePosition(c)) mapU().tileDelete(*r);
    stepFrames(1);
  }
}

// A finger that starts on a bubble and scrolls the map carries the bubble along under it; when it
// lifts it has scrolled, not tapped: nothing is harvested, paid or opened. A finger that only
// trembles on the bubble still taps it.
TEST_F(FarmTouchBubble, AScrollStartedOnABubbleDoesNotActivateIt) {
  struct Case {
    const char* name;
    bool crop;      // a ripe field's bubble, else a due tea table's coin bubble
    Vec2 by;        // the finger's way over the glass
    bool activates;
  } cases[] = {
      {"crop, scrolled", true, {100, -40}, false},
      {"crop, scrolled and back", true, {0, 0}, false},
      {"coins, scrolled", false, {-90, 50}, false},
      {"crop, trembled", true, {4, -3}, true},
      {"coins, trembled", false, {-2, 5}, true},
  };
  const Vec2 home = map().position();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backTo(home);
    const Vec2 t = spot();
    TileData* tile = c.crop ? ripeField(t) : dueTeaTable(t);
    ASSERT_TRUE(tile);
    const Vec2 p = bubblePoint(t);
    const Vec2 mapBefore = map().position();
    const int64_t gold = data().Gold();
    opened.clear();
    if (c.by == Vec2{0, 0}) {
      // Out 80 points and back to where it came down.
      down(p);
      stepFrames(1);
      for (int i = 1; i <= 8; ++i) {
        moveTo({p.x + 10.0f * i, p.y});
        stepFrames(1);
      }
      for (int i = 7; i >= 0; --i) {
        moveTo({p.x + 10.0f * i, p.y});
        stepFrames(1);
      }
      up(p);
      stepFrames(1);
    } else {
      drag(p, c.by, 20);
    }
    const bool scrolled = std::hypot(c.by.x, c.by.y) > 20;
    if (scrolled) {
      EXPECT_GT(std::hypot(map().position().x - mapBefore.x, map().position().y - mapBefore.y), 20);
    }
    const bool harvested = c.crop ? gidAt(t) == toInt(TileState::Grown) : data().Gold() > gold;
    EXPECT_EQ(harvested, c.activates);
    if (!c.activates) {
      EXPECT_TRUE(opened.empty());
      EXPECT_TRUE(bubbleOf(t)) << "the bubble went";
    }
    EXPECT_FALSE(farm->harvestTouch());
    closeWindows();
    if (TileData* r = mapU().tileDataByTilePosition(t)) mapU().tileDelete(*r);
    advance(0.5);  // the map's glide after the lift ends
  }
}

}  // namespace
