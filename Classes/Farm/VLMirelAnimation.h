#pragma once
// VLMirelAnimation: the player's rabbit on the farm map. It walks routes found by the map's path
// finder and plays its work animations; its looping animation is the action tagged kLoopTag, a
// walk the action tagged kWalkTag.

#include <functional>

#include "engine/Action.h"
#include "engine/Actions.h"
#include "engine/Geometry.h"
#include "engine/Sprite.h"
#include "foundation/Ref.h"
#include "foundation/Value.h"

namespace eng {
class TileMapLayer;
}

class VLMirelAnimation : public eng::Sprite {
 public:
  static constexpr int kLoopTag = 777;
  static constexpr int kWalkTag = 875;
  enum Direction { kFacingLeft = 1, kFacingRight = 2 };

  static constexpr float kStepSeconds = 0.5f;  // one tile of a walk

  // A new rabbit facing left, standing.
  static fnd::RefPtr<VLMirelAnimation> mirel();
  VLMirelAnimation();
  ~VLMirelAnimation() override;

  void leftWalk();
  void rightWalk();
  void turnLeft();
  void turnRight();
  void idle();
  void stand();
  void plow();
  void water();
  void plowSound();
  void pluck();
  void changeDirection();
  // The walk along a route of tile tags (not yet run): a 0.5 s move per tile, turning where the
  // route changes direction, the last tile moved by the offset, then the callback.
  fnd::RefPtr<eng::Action> walkAnimation(const fnd::Array& route, eng::TileMapLayer* tileMap,
                                         fnd::RefPtr<eng::Action> callback, eng::Vec2 targetOffset = {0, 0});

  // What the end of the planting animation calls (the farm scene's job handler).
  void setPlowedHandler(std::function<void()> handler) { plowed_ = std::move(handler); }
  int walkDirection() const { return walkDirection_; }
  void setWalkDirection(int d) { walkDirection_ = d; }
  const char* kindName() const override { return "VLMirelAnimation"; }

 private:
  void loop(const char* animation);
  void runOnce(const char* animation, fnd::RefPtr<eng::FiniteTimeAction> then);
  void walkFacing(int direction, bool keepWalk);

  int walkDirection_ = kFacingLeft;
  std::function<void()> plowed_;
};
