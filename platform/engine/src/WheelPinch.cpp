#include "engine/WheelPinch.h"

#include <algorithm>
#include <cmath>

#include "engine/EngineView.h"

namespace eng {

void WheelPinch::place(EngineView& view, TouchPhase p) {
  view.queueTouch(p, kFirstTouchId, {centre_.x - halfSpan_, centre_.y});
  view.queueTouch(p, kSecondTouchId, {centre_.x + halfSpan_, centre_.y});
}

void WheelPinch::wheel(EngineView& view, Vec2 viewPoint, float steps, double now) {
  if (steps == 0 || !std::isfinite(steps)) return;
  if (!active_) {
    active_ = true;
    centre_ = viewPoint;
    halfSpan_ = kStartHalfSpan;
    place(view, TouchPhase::Began);
    // A pinch is recognised at the first change of the fingers' distance and centred between the
    // fingers then: a tiny first motion keeps that centre on the pointer.
    view.queueTouch(TouchPhase::Moved, kFirstTouchId, {centre_.x - halfSpan_ - kNudge, centre_.y});
  }
  // Large step counts (a fast flick) are limited so one event cannot jump the span to its bound.
  const float limited = std::clamp(steps, -10.0f, 10.0f);
  halfSpan_ = std::clamp(halfSpan_ * std::pow(kStepFactor, limited), kMinHalfSpan, kMaxHalfSpan);
  place(view, TouchPhase::Moved);
  lastStep_ = now;
}

void WheelPinch::update(EngineView& view, double now) {
  if (active_ && now - lastStep_ >= kIdleSeconds) end(view);
}

void WheelPinch::end(EngineView& view) {
  if (!active_) return;
  // One motion of zero length first: handlers that scroll with the fingers end on a zero step.
  place(view, TouchPhase::Moved);
  place(view, TouchPhase::Ended);
  active_ = false;
}

}  // namespace eng
