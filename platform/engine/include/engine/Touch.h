#pragma once
// Touches and the two kinds of touch handlers.
//
// A touch keeps its identity (the same Touch object) from began to ended or cancelled.
// Locations exist in view coordinates (points, origin top left, as the window reports them)
// and in engine coordinates (points, origin bottom left).

#include <cstddef>
#include <vector>

#include "engine/Geometry.h"
#include "foundation/Ref.h"

namespace eng {

class Touch : public fnd::Ref {
 public:
  Touch(int id, Vec2 viewLocation, double timestamp);

  int id() const { return id_; }
  Vec2 locationInView() const { return location_; }
  Vec2 previousLocationInView() const { return previous_; }
  // Engine coordinates (origin bottom left), converted with the director's window height.
  Vec2 location() const;
  Vec2 previousLocation() const;
  double timestamp() const { return timestamp_; }

  // Moves the touch (the previous location becomes the old one). Used by the input path.
  void moveTo(Vec2 viewLocation, double timestamp);

 private:
  int id_;
  Vec2 location_, previous_;
  double timestamp_;
};

// The touches of one phase, in the order they were reported.
class TouchSet {
 public:
  TouchSet() = default;
  explicit TouchSet(std::vector<Touch*> touches) : touches_(std::move(touches)) {}
  auto begin() const { return touches_.begin(); }
  auto end() const { return touches_.end(); }
  size_t size() const { return touches_.size(); }
  bool empty() const { return touches_.empty(); }
  Touch* any() const { return touches_.empty() ? nullptr : touches_.front(); }
  bool contains(const Touch* t) const;
  void add(Touch* t) { touches_.push_back(t); }
  void remove(const Touch* t);

 private:
  std::vector<Touch*> touches_;
};

// One touch at a time: `onTouchBegan` answering true claims that touch, and then only this
// handler gets its moved, ended and cancelled phases.
class TargetedTouchDelegate {
 public:
  virtual ~TargetedTouchDelegate() = default;
  virtual bool onTouchBegan(Touch&) { return false; }
  virtual void onTouchMoved(Touch&) {}
  virtual void onTouchEnded(Touch&) {}
  virtual void onTouchCancelled(Touch&) {}
  // The Escape key, asked of the handlers in the order a touch is: true when the handler acted on
  // it (pressed its window's close button), which ends the asking.
  virtual bool onEscape() { return false; }
};

// Sets of touches, after every targeted handler, minus the touches a targeted handler swallowed.
class StandardTouchDelegate {
 public:
  virtual ~StandardTouchDelegate() = default;
  virtual void onTouchesBegan(const TouchSet&) {}
  virtual void onTouchesMoved(const TouchSet&) {}
  virtual void onTouchesEnded(const TouchSet&) {}
  virtual void onTouchesCancelled(const TouchSet&) {}
};

}  // namespace eng
