#pragma once
// FarmInput: the farm scene's fingers. Map scrolling with its deceleration, pinch zoom, dragging
// of the placement cursor or of a lifted object, the long press that lifts a placed object into
// Move mode, the tool bar kept beside the cursor, and the tap dispatch by the state of the tile
// under the finger. The scene receives the engine's touches and the pinch and hands them here.
//
// Owned by the farm scene, which it reaches through the farm's context; main thread only.

#include <optional>

#include "Farm/FarmContext.h"
#include "engine/Geometry.h"

class TileData;
class VLTileBaseClass;
namespace eng {
class Node;
class PinchGestureRecognizer;
class Touch;
}  // namespace eng

class FarmInput {
 public:
  explicit FarmInput(FarmContext& ctx);
  FarmInput(const FarmInput&) = delete;
  FarmInput& operator=(const FarmInput&) = delete;

  bool onTouchBegan(eng::Touch& touch);
  void onTouchMoved(eng::Touch& touch);
  void onTouchEnded(eng::Touch& touch);
  void onTouchCancelled(eng::Touch& touch);
  void makepinch(eng::PinchGestureRecognizer& recognizer);
  void longTouch(float dt);
  void deaccelerateScrolling(float dt);
  void moveSelectorMenu();
  // The cursor to the tile at the screen centre; given the size of what is placed (11 or 22), to the
  // free place nearest that centre that is on the screen, when there is one.
  void cursorToScreenCentre(int size = 0);
  void selectedByGID();
  // The tap's sound and its usage-log line (the tap windows use them too).
  void touchPlaySound(const char* name);
  void touchLog(const char* event);

  bool isPinchingNow() const { return isPinching; }
  eng::Vec2 scrollDistance() const { return scrollDistance_; }

 private:
  VLTileBaseClass& scene() const { return *ctx_.scene; }
  // The free place for an object of this size nearest the screen centre, within a few cells of the
  // centre tile and with the cursor clear of the screen's edges; none when every such place is taken.
  std::optional<eng::Vec2> freePlaceNear(eng::Node& mapNode, eng::Vec2 centre, int size) const;
  static constexpr int kFreePlaceReach = 6;
  bool inPlacementMode() const;
  // Puts the cursor on the tile under a map point (selectedTilePoint, selectedFixedPoint); nothing
  // without a cursor.
  void wakuSetPositionBytouchPosition(eng::Vec2 point);
  // Selects the tile under a map point, and puts the cursor there when there is one.
  void selectTileAt(eng::Vec2 point);
  // The cursor on the tapped object's anchor tile, as the tap dispatch and the long press set it.
  void putCursorOnTile(eng::Vec2 tile, int size);
  void pickUp(TileData& tile);
  void glideToExpansion(TileData& tile);

  FarmContext& ctx_;
  bool isPinching = false;     // a two-finger pinch is in progress
  bool isDragging_ = false;    // the present touch has moved
  bool plowDragFlag = false;   // in a placement mode the touch began on the cursor: a drag moves it
  bool touchBegan_ = false;
  eng::Vec2 scrollDistance_;   // the last scroll step, which the deceleration goes on with
  eng::Vec2 touchPoint_;       // the previous location of the last move
  // More than one finger was down during the present gesture: none of its ends is a tap.
  bool multiTouch_ = false;
  // The present touch lifted an object by its long press: its end leaves the cursor where the
  // object stood, whichever of its cells the finger held.
  bool liftedByThisTouch_ = false;
};
