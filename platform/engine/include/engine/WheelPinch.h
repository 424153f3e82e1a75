#pragma once
// WheelPinch: in window mode the mouse is the only finger, so the mouse wheel (or a touchpad's
// two-finger scroll, which arrives as wheel steps) pinches. The first step puts two fingers down
// on the engine view, one on each side of the pointer, and every step moves them apart (wheel up)
// or together (wheel down) about the pointer; once no step came for a short while the fingers
// lift. The fingers move symmetrically, so handlers that scroll with each finger's motion see the
// two motions cancel, and before they lift they report one motion of zero length, so the last
// scroll step seen by those handlers is zero.
//
// The pinch recognizer and the touch dispatcher see these fingers exactly like real ones.

#include "engine/Geometry.h"
#include "engine/TouchDispatcher.h"

namespace eng {

class EngineView;

class WheelPinch {
 public:
  static constexpr int kFirstTouchId = 3;
  static constexpr int kSecondTouchId = 4;
  // Distance from the pointer to each finger when a pinch starts, in points.
  static constexpr float kStartHalfSpan = 60;
  // Each wheel step multiplies the fingers' distance by this (divides, wheel down).
  static constexpr float kStepFactor = 1.1f;
  // The fingers never come closer to the pointer than this, nor go farther than kMaxHalfSpan.
  static constexpr float kMinHalfSpan = 4;
  static constexpr float kMaxHalfSpan = 4000;
  // The first finger's first motion, in points (see wheel()).
  static constexpr float kNudge = 0.05f;
  // Seconds without a step after which the fingers lift.
  static constexpr double kIdleSeconds = 0.25;

  // One wheel event at the pointer (view coordinates, origin top left) at time `now` (seconds of
  // the engine's clock). steps > 0 spreads the fingers, steps < 0 brings them together; 0 and
  // non-finite values do nothing.
  void wheel(EngineView& view, Vec2 viewPoint, float steps, double now);
  // Lifts the fingers once kIdleSeconds passed since the last step.
  void update(EngineView& view, double now);
  // Lifts the fingers now (the window lost focus, a button went down).
  void end(EngineView& view);

  bool active() const { return active_; }
  float halfSpan() const { return halfSpan_; }
  Vec2 centre() const { return centre_; }

 private:
  void place(EngineView& view, TouchPhase phase);

  bool active_ = false;
  Vec2 centre_;
  float halfSpan_ = kStartHalfSpan;
  double lastStep_ = 0;
};

}  // namespace eng
