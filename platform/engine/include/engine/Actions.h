#pragma once
// The action set: moves, scales, turns, fades, tints, jumps, blinks, frame animations, progress,
// instant changes, calls, and the composites (sequence, spawn, repeat, speed, eases).
//
// Every action is made by a static create(...) and run with Node::runAction. Composite actions
// copy nothing: an action object runs once at a time; use clone() to run the same thing twice.
// A call action's code may remove its node, stop the running action or replace the scene: the
// composites check after each part whether they were stopped and then do nothing more.

#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/Action.h"
#include "engine/Geometry.h"
#include "engine/SpriteFrame.h"

namespace eng {

class Animation;
class Node;
class Tintable;

using ActionPtr = fnd::RefPtr<FiniteTimeAction>;

// --- geometry ---

class MoveTo : public ActionInterval {
 public:
  static fnd::RefPtr<MoveTo> create(float duration, Vec2 position);
  fnd::RefPtr<Action> clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  MoveTo(float d, Vec2 end) : ActionInterval(d), end_(end) {}
  Vec2 end_, start_, delta_, final_;
};

class MoveBy : public MoveTo {
 public:
  static fnd::RefPtr<MoveBy> create(float duration, Vec2 delta);
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void startWithTarget(Node* target) override;

 private:
  MoveBy(float d, Vec2 delta) : MoveTo(d, {}), by_(delta) {}
  Vec2 by_;
};

// Parabolic hops: `jumps` arcs of `height` while moving by `delta` (or to a point).
class JumpBy : public ActionInterval {
 public:
  static fnd::RefPtr<JumpBy> create(float duration, Vec2 delta, float height, int jumps);
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  JumpBy(float d, Vec2 delta, float h, int n) : ActionInterval(d), delta_(delta), height_(h), jumps_(n) {}
  Vec2 delta_, start_;
  float height_;
  int jumps_;
};

class JumpTo : public JumpBy {
 public:
  static fnd::RefPtr<JumpTo> create(float duration, Vec2 position, float height, int jumps);
  fnd::RefPtr<Action> clone() const override;
  void startWithTarget(Node* target) override;

 private:
  JumpTo(float d, Vec2 p, float h, int n) : JumpBy(d, {}, h, n), end_(p) {}
  Vec2 end_;
};

class ScaleTo : public ActionInterval {
 public:
  static fnd::RefPtr<ScaleTo> create(float duration, float scale);
  static fnd::RefPtr<ScaleTo> create(float duration, float sx, float sy);
  fnd::RefPtr<Action> clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  ScaleTo(float d, float sx, float sy) : ActionInterval(d), endX_(sx), endY_(sy) {}
  float endX_, endY_, startX_ = 1, startY_ = 1, deltaX_ = 0, deltaY_ = 0, finalX_ = 1, finalY_ = 1;
};

class ScaleBy : public ScaleTo {
 public:
  static fnd::RefPtr<ScaleBy> create(float duration, float factor);
  static fnd::RefPtr<ScaleBy> create(float duration, float fx, float fy);
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void startWithTarget(Node* target) override;

 private:
  ScaleBy(float d, float fx, float fy) : ScaleTo(d, fx, fy), fx_(fx), fy_(fy) {}
  float fx_, fy_;
};

// Turns the short way to an angle (degrees, clockwise).
class RotateTo : public ActionInterval {
 public:
  static fnd::RefPtr<RotateTo> create(float duration, float degrees);
  fnd::RefPtr<Action> clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  RotateTo(float d, float deg) : ActionInterval(d), end_(deg) {}
  float end_, start_ = 0, delta_ = 0;
};

class RotateBy : public ActionInterval {
 public:
  static fnd::RefPtr<RotateBy> create(float duration, float degrees);
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  RotateBy(float d, float deg) : ActionInterval(d), delta_(deg) {}
  float delta_, start_ = 0;
};

// --- colour (the target must be Tintable; others are left alone) ---

class FadeTo : public ActionInterval {
 public:
  static fnd::RefPtr<FadeTo> create(float duration, uint8_t opacity);
  fnd::RefPtr<Action> clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  FadeTo(float d, uint8_t o) : ActionInterval(d), end_(o) {}
  Tintable* tint_ = nullptr;
  uint8_t end_, start_ = 255;
};

class FadeIn : public FadeTo {
 public:
  static fnd::RefPtr<FadeIn> create(float duration);
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  // From 0 to 255 whatever the opacity was.
  void startWithTarget(Node* target) override;

 private:
  explicit FadeIn(float d) : FadeTo(d, 255) {}
};

class FadeOut : public FadeTo {
 public:
  static fnd::RefPtr<FadeOut> create(float duration);
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  // From 255 to 0 whatever the opacity was.
  void startWithTarget(Node* target) override;

 private:
  explicit FadeOut(float d) : FadeTo(d, 0) {}
};

class TintTo : public ActionInterval {
 public:
  static fnd::RefPtr<TintTo> create(float duration, uint8_t r, uint8_t g, uint8_t b);
  fnd::RefPtr<Action> clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  TintTo(float d, Color3B c) : ActionInterval(d), end_(c) {}
  Tintable* tint_ = nullptr;
  Color3B end_, start_;
};

class TintBy : public ActionInterval {
 public:
  static fnd::RefPtr<TintBy> create(float duration, int dr, int dg, int db);
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  TintBy(float d, int dr, int dg, int db) : ActionInterval(d), dr_(dr), dg_(dg), db_(db) {}
  Tintable* tint_ = nullptr;
  int dr_, dg_, db_;
  Color3B start_;
};

// Toggles visibility `blinks` times over the duration; leaves the last state as it is.
class Blink : public ActionInterval {
 public:
  static fnd::RefPtr<Blink> create(float duration, int blinks);
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void update(float t) override;

 private:
  Blink(float d, int n) : ActionInterval(d), blinks_(n) {}
  int blinks_;
};

class DelayTime : public ActionInterval {
 public:
  static fnd::RefPtr<DelayTime> create(float duration);
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;

 private:
  explicit DelayTime(float d) : ActionInterval(d) {}
};

// --- frames and progress (through the target's virtual hooks) ---

// Shows frames one after the other through the target's setDisplayFrame. Frame i stays for
// delays[i] seconds (or one common delay). At the end the last frame stays, unless
// restoreOriginalFrame, which puts back what was shown before the animation (kept by the action,
// whether the target showed a cached frame or the picture of a file or texture).
class Animate : public ActionInterval {
 public:
  // The animation's frames at its delay, with its restore flag.
  static fnd::RefPtr<Animate> create(Animation* animation);
  // Frame is any type deriving from SpriteFrame (complete where this is called).
  template <typename Frame>
  static fnd::RefPtr<Animate> create(const std::vector<Frame*>& frames, float delay, bool restoreOriginalFrame = false) {
    return create(frames, std::vector<float>(frames.size(), delay), restoreOriginalFrame);
  }
  template <typename Frame>
  static fnd::RefPtr<Animate> create(const std::vector<Frame*>& frames, const std::vector<float>& delays,
                                     bool restoreOriginalFrame = false) {
    std::vector<Held> held;
    for (Frame* f : frames)
      if (f) held.push_back({fnd::RefPtr<fnd::Ref>(static_cast<fnd::Ref*>(f)), static_cast<SpriteFrame*>(f)});
    return make(std::move(held), delays, restoreOriginalFrame);
  }
  template <typename Frame>
  static fnd::RefPtr<Animate> create(const std::vector<fnd::RefPtr<Frame>>& frames, float delay,
                                     bool restoreOriginalFrame = false) {
    std::vector<Frame*> raw;
    for (auto& f : frames) raw.push_back(f.get());
    return create(raw, delay, restoreOriginalFrame);
  }
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;
  size_t frameCount() const { return frames_.size(); }
  // The index of the frame shown last (-1 before the first).
  int currentFrameIndex() const { return shown_; }

 private:
  struct Held {
    fnd::RefPtr<fnd::Ref> owner;
    SpriteFrame* frame;
  };
  static fnd::RefPtr<Animate> make(std::vector<Held> frames, std::vector<float> delays, bool restore);
  Animate(std::vector<Held> frames, std::vector<float> delays, bool restore);
  std::vector<Held> frames_;
  std::vector<float> delays_;
  std::vector<double> starts_;  // each frame's start as a fraction of the duration
  bool restore_;
  fnd::RefPtr<SpriteFrame> original_;
  int shown_ = -1;
};

// Through the target's setPercentage.
class ProgressTo : public ActionInterval {
 public:
  static fnd::RefPtr<ProgressTo> create(float duration, float percentage);
  fnd::RefPtr<Action> clone() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  ProgressTo(float d, float p) : ActionInterval(d), end_(p) {}
  float end_, start_ = 0;
};

class ProgressFromTo : public ActionInterval {
 public:
  static fnd::RefPtr<ProgressFromTo> create(float duration, float from, float to);
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void update(float t) override;

 private:
  ProgressFromTo(float d, float f, float t) : ActionInterval(d), from_(f), to_(t) {}
  float from_, to_;
};

// --- instant ---

class Show : public ActionInstant {
 public:
  static fnd::RefPtr<Show> create();
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void update(float t) override;
};

class Hide : public ActionInstant {
 public:
  static fnd::RefPtr<Hide> create();
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void update(float t) override;
};

class ToggleVisibility : public ActionInstant {
 public:
  static fnd::RefPtr<ToggleVisibility> create();
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void update(float t) override;
};

class FlipX : public ActionInstant {
 public:
  static fnd::RefPtr<FlipX> create(bool flip);
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void update(float t) override;

 private:
  explicit FlipX(bool f) : flip_(f) {}
  bool flip_;
};

class FlipY : public ActionInstant {
 public:
  static fnd::RefPtr<FlipY> create(bool flip);
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void update(float t) override;

 private:
  explicit FlipY(bool f) : flip_(f) {}
  bool flip_;
};

class Place : public ActionInstant {
 public:
  static fnd::RefPtr<Place> create(Vec2 position);
  fnd::RefPtr<Action> clone() const override;
  void update(float t) override;

 private:
  explicit Place(Vec2 p) : position_(p) {}
  Vec2 position_;
};

// Calls a closure once (a target plus operation is a closure holding what it needs).
class CallFunc : public ActionInstant {
 public:
  static fnd::RefPtr<CallFunc> create(std::function<void()> fn);
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void update(float t) override;

 private:
  explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
  std::function<void()> fn_;
};

// Calls a closure with the node running the action.
class CallFuncN : public ActionInstant {
 public:
  static fnd::RefPtr<CallFuncN> create(std::function<void(Node*)> fn);
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void update(float t) override;

 private:
  explicit CallFuncN(std::function<void(Node*)> fn) : fn_(std::move(fn)) {}
  std::function<void(Node*)> fn_;
};

// Removes the node from its parent (with cleanup by default).
class RemoveSelf : public ActionInstant {
 public:
  static fnd::RefPtr<RemoveSelf> create(bool cleanup = true);
  fnd::RefPtr<Action> clone() const override;
  void update(float t) override;

 private:
  explicit RemoveSelf(bool c) : cleanup_(c) {}
  bool cleanup_;
};

// --- composites ---

// The parts one after the other. A sequence of one part, or of none, is valid.
class Sequence : public ActionInterval {
 public:
  static fnd::RefPtr<Sequence> create(std::vector<ActionPtr> parts);
  static fnd::RefPtr<Sequence> create(std::initializer_list<ActionPtr> parts) {
    return create(std::vector<ActionPtr>(parts));
  }
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;
  void prefetchParts(int depth) const override;
  const std::vector<ActionPtr>& parts() const { return parts_; }

 private:
  explicit Sequence(std::vector<ActionPtr> parts);
  std::vector<ActionPtr> parts_;
  std::vector<double> starts_;
  size_t current_ = 0;
  bool currentStarted_ = false;
  // The running part and its start, kept while it runs: a frame's step then reads neither list
  // (thousands of bobbing bubbles step every frame).
  FiniteTimeAction* part_ = nullptr;
  double partStart_ = 0;
};

// The parts together; lasts as long as the longest.
class Spawn : public ActionInterval {
 public:
  static fnd::RefPtr<Spawn> create(std::vector<ActionPtr> parts);
  static fnd::RefPtr<Spawn> create(std::initializer_list<ActionPtr> parts) { return create(std::vector<ActionPtr>(parts)); }
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;

 private:
  explicit Spawn(std::vector<ActionPtr> parts);
  std::vector<ActionPtr> parts_;
  std::vector<bool> done_;
};

class Repeat : public ActionInterval {
 public:
  static fnd::RefPtr<Repeat> create(ActionPtr inner, unsigned times);
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;
  void prefetchParts(int depth) const override;

 private:
  Repeat(ActionPtr inner, unsigned times);
  ActionPtr inner_;
  unsigned times_;
  unsigned count_ = 0;
  bool innerStarted_ = false;
};

// Repeats an interval action until stopped; time left over at the end of a round goes to the next.
class RepeatForever : public Action {
 public:
  static fnd::RefPtr<RepeatForever> create(fnd::RefPtr<ActionInterval> inner);
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override { return false; }
  void stop() override;
  void prefetchParts(int depth) const override;

 private:
  explicit RepeatForever(fnd::RefPtr<ActionInterval> inner) : inner_(std::move(inner)) {}
  fnd::RefPtr<ActionInterval> inner_;
};

// Runs an action faster (speed > 1) or slower.
class Speed : public Action {
 public:
  static fnd::RefPtr<Speed> create(fnd::RefPtr<Action> inner, float speed);
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override;
  void stop() override;
  void prefetchParts(int depth) const override;
  void setSpeed(float s) { speed_ = s; }
  float speed() const { return speed_; }

 private:
  Speed(fnd::RefPtr<Action> inner, float s) : inner_(std::move(inner)), speed_(s) {}
  fnd::RefPtr<Action> inner_;
  float speed_;
};

// --- eases: the inner action's progress goes through a curve ---

class EaseAction : public ActionInterval {
 public:
  enum class Curve { SineIn, SineOut, SineInOut, In, Out, InOut };
  fnd::RefPtr<Action> clone() const override;
  fnd::RefPtr<Action> reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;
  void prefetchParts(int depth) const override;
  static float apply(Curve c, float rate, float t);

 protected:
  EaseAction(fnd::RefPtr<FiniteTimeAction> inner, Curve c, float rate);
  fnd::RefPtr<FiniteTimeAction> inner_;
  Curve curve_;
  float rate_;
};

struct EaseSineIn {
  static fnd::RefPtr<EaseAction> create(fnd::RefPtr<FiniteTimeAction> inner);
};
struct EaseSineOut {
  static fnd::RefPtr<EaseAction> create(fnd::RefPtr<FiniteTimeAction> inner);
};
struct EaseSineInOut {
  static fnd::RefPtr<EaseAction> create(fnd::RefPtr<FiniteTimeAction> inner);
};
// t^rate
struct EaseIn {
  static fnd::RefPtr<EaseAction> create(fnd::RefPtr<FiniteTimeAction> inner, float rate);
};
// t^(1/rate)
struct EaseOut {
  static fnd::RefPtr<EaseAction> create(fnd::RefPtr<FiniteTimeAction> inner, float rate);
};
// In for the first half, out for the second.
struct EaseInOut {
  static fnd::RefPtr<EaseAction> create(fnd::RefPtr<FiniteTimeAction> inner, float rate);
};

}  // namespace eng
