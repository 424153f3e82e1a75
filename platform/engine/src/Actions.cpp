/*
 * Changes a node's properties over time or at once, and combines such actions in order, side by
 * side, repeated, at another speed or along a curve. startWithTarget() reads the node's present
 * state, update(t) writes the state for progress t from 0 to 1, and stop() lets go of the node, so
 * each run needs them in that order. Sequence, Spawn, Repeat and the eases turn their own t into
 * one for their parts and call the parts' update() directly; RepeatForever and Speed pass on
 * seconds through step(). A part's code may stop the whole action, so the composites test
 * isStopped() after calling it.
 */
#include "engine/Actions.h"

#include <algorithm>
#include <cmath>

#include "engine/Animation.h"
#include "engine/Node.h"

namespace eng {

namespace {
constexpr float kPi = 3.14159265358979323846f;

// The operands become int before the subtraction, so going down works too. The result is rounded
// to the nearest whole: from 0 to 255 at t = 0.5 gives 127.5, stored as 128. The clamp keeps a t
// slightly outside 0..1 from wrapping around in the cast.
uint8_t lerp8(uint8_t a, uint8_t b, float t) {
  return static_cast<uint8_t>(std::clamp(std::lround(a + (b - a) * t), 0L, 255L));
}

template <typename T, typename... Args>
fnd::RefPtr<T> make(Args&&... args) {
  return fnd::RefPtr<T>(new T(std::forward<Args>(args)...));
}

// A part's own memory (depth 0: the members a step reads, within its first three cache lines), or
// its parts' that many levels further down.
void prefetchPart(const Action* part, int depth) {
  if (!part) return;
  if (depth == 0)
    prefetchBytes(part, 192);
  else
    part->prefetchParts(depth - 1);
}
}  // namespace

// --- MoveTo / MoveBy ---

fnd::RefPtr<MoveTo> MoveTo::create(float d, Vec2 p) { return fnd::RefPtr<MoveTo>(new MoveTo(d, p)); }
// Copies are built from the values given at creation, not from start_ or the progress of a run, so
// a clone can be taken at any moment and begins afresh. ActionManager refuses an action that is
// running already, which makes a clone the way to run it on a second node.
fnd::RefPtr<Action> MoveTo::clone() const { return create(duration_, end_); }
void MoveTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->position();
  delta_ = end_ - start_;
  final_ = end_;
}
void MoveTo::update(float t) {
  // The end is written from final_ because start_ + delta_ can miss it by a rounding error.
  if (target_) target_->setPosition(t >= 1 ? final_ : start_ + delta_ * t);
}

fnd::RefPtr<MoveBy> MoveBy::create(float d, Vec2 delta) { return fnd::RefPtr<MoveBy>(new MoveBy(d, delta)); }
fnd::RefPtr<Action> MoveBy::clone() const { return create(duration_, by_); }
fnd::RefPtr<Action> MoveBy::reverse() const { return create(duration_, by_ * -1); }
// Fills the same three members as MoveTo, but the end follows from the start: running it twice
// moves the node twice as far, where a MoveTo would stay put.
void MoveBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->position();
  delta_ = by_;
  final_ = start_ + by_;
}

// --- jumps ---

fnd::RefPtr<JumpBy> JumpBy::create(float d, Vec2 delta, float h, int n) {
  return fnd::RefPtr<JumpBy>(new JumpBy(d, delta, h, n));
}
fnd::RefPtr<Action> JumpBy::clone() const { return create(duration_, delta_, height_, jumps_); }
fnd::RefPtr<Action> JumpBy::reverse() const { return create(duration_, delta_ * -1, height_, jumps_); }
void JumpBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->position();
}
// Adds a parabola for each hop to the straight way along delta_. The factor 4 makes frac * (1 -
// frac) peak at exactly height_ in mid-hop: with 2 jumps of height 40 and a delta of (100, 0), t =
// 0.25 gives frac 0.5 and the point (25, 40), and t = 0.5 is back on the ground at (50, 0). With
// no jumps the node just glides.
void JumpBy::update(float t) {
  if (!target_) return;
  int n = std::max(jumps_, 0);
  float frac = n > 0 ? std::fmod(t * n, 1.0f) : 0;
  // A t past 1 would otherwise begin another hop; the node has to end on the ground.
  if (t >= 1) frac = 0;
  float y = height_ * 4 * frac * (1 - frac) + delta_.y * t;
  target_->setPosition(start_ + Vec2(delta_.x * t, y));
}

fnd::RefPtr<JumpTo> JumpTo::create(float d, Vec2 p, float h, int n) { return fnd::RefPtr<JumpTo>(new JumpTo(d, p, h, n)); }
fnd::RefPtr<Action> JumpTo::clone() const { return create(duration_, end_, height_, jumps_); }
// delta_ can be worked out only after JumpBy::startWithTarget() has read start_. It belongs to one
// run, which is why clone() passes end_ instead.
void JumpTo::startWithTarget(Node* target) {
  JumpBy::startWithTarget(target);
  delta_ = end_ - start_;
}

// --- scale ---

fnd::RefPtr<ScaleTo> ScaleTo::create(float d, float s) { return fnd::RefPtr<ScaleTo>(new ScaleTo(d, s, s)); }
fnd::RefPtr<ScaleTo> ScaleTo::create(float d, float sx, float sy) { return fnd::RefPtr<ScaleTo>(new ScaleTo(d, sx, sy)); }
fnd::RefPtr<Action> ScaleTo::clone() const { return create(duration_, endX_, endY_); }
void ScaleTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  startX_ = target->scaleX();
  startY_ = target->scaleY();
  deltaX_ = endX_ - startX_;
  deltaY_ = endY_ - startY_;
  finalX_ = endX_;
  finalY_ = endY_;
}
void ScaleTo::update(float t) {
  if (!target_) return;
  // Both axes get their stored end values, free of the rounding in start + delta * t.
  if (t >= 1) {
    target_->setScaleX(finalX_);
    target_->setScaleY(finalY_);
    return;
  }
  target_->setScaleX(startX_ + deltaX_ * t);
  target_->setScaleY(startY_ + deltaY_ * t);
}

fnd::RefPtr<ScaleBy> ScaleBy::create(float d, float f) { return fnd::RefPtr<ScaleBy>(new ScaleBy(d, f, f)); }
fnd::RefPtr<ScaleBy> ScaleBy::create(float d, float fx, float fy) { return fnd::RefPtr<ScaleBy>(new ScaleBy(d, fx, fy)); }
fnd::RefPtr<Action> ScaleBy::clone() const { return create(duration_, fx_, fy_); }
// The inverse factor undoes the scaling: 2 becomes 0.5. A factor of 0 has no inverse and stays 0,
// which avoids the division.
fnd::RefPtr<Action> ScaleBy::reverse() const {
  return create(duration_, fx_ != 0 ? 1 / fx_ : 0, fy_ != 0 ? 1 / fy_ : 0);
}
// The factors apply to the scale the node has now. A node at 0.5 with factor 3 gets a delta of 1
// and ends at 1.5.
void ScaleBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  startX_ = target->scaleX();
  startY_ = target->scaleY();
  deltaX_ = startX_ * fx_ - startX_;
  deltaY_ = startY_ * fy_ - startY_;
  finalX_ = startX_ * fx_;
  finalY_ = startY_ * fy_;
}

// --- rotation ---

fnd::RefPtr<RotateTo> RotateTo::create(float d, float deg) { return fnd::RefPtr<RotateTo>(new RotateTo(d, deg)); }
fnd::RefPtr<Action> RotateTo::clone() const { return create(duration_, end_); }
// Turns the shorter way round. From 350 to 10 the start is folded to -10 and the delta is 20, not
// -340. From 10 to 350 the delta is 340, folded to -20, so the node ends at -10: the same heading
// as 350, but another number in rotation().
void RotateTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = std::fmod(target->rotation(), 360.0f);
  // fmod keeps the sign of its first operand, so the remainder can lie anywhere between -360 and
  // 360 and both sides need folding.
  if (start_ > 180) start_ -= 360;
  if (start_ < -180) start_ += 360;
  delta_ = std::fmod(end_ - start_, 360.0f);
  if (delta_ > 180) delta_ -= 360;
  if (delta_ < -180) delta_ += 360;
}
void RotateTo::update(float t) {
  if (target_) target_->setRotation(start_ + delta_ * t);
}

fnd::RefPtr<RotateBy> RotateBy::create(float d, float deg) { return fnd::RefPtr<RotateBy>(new RotateBy(d, deg)); }
fnd::RefPtr<Action> RotateBy::clone() const { return create(duration_, delta_); }
fnd::RefPtr<Action> RotateBy::reverse() const { return create(duration_, -delta_); }
// Nothing is folded here, so 720 degrees really makes two full turns.
void RotateBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->rotation();
}
void RotateBy::update(float t) {
  if (target_) target_->setRotation(start_ + delta_ * t);
}

// --- fades and tints ---

fnd::RefPtr<FadeTo> FadeTo::create(float d, uint8_t o) { return fnd::RefPtr<FadeTo>(new FadeTo(d, o)); }
fnd::RefPtr<Action> FadeTo::clone() const { return create(duration_, end_); }
// Opacity belongs to the Tintable interface, which not every node has to implement. On a node
// without it tint_ is null and the action just lets its time pass. The cast is made once per run,
// not at each step.
void FadeTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  tint_ = dynamic_cast<Tintable*>(target);
  start_ = tint_ ? tint_->opacity() : 255;
}
void FadeTo::update(float t) {
  // target_ is tested as well because Action::stop() clears it and leaves tint_ alone.
  if (target_ && tint_) tint_->setOpacity(lerp8(start_, end_, t));
}

fnd::RefPtr<FadeIn> FadeIn::create(float d) { return fnd::RefPtr<FadeIn>(new FadeIn(d)); }
fnd::RefPtr<Action> FadeIn::clone() const { return create(duration_); }
fnd::RefPtr<Action> FadeIn::reverse() const { return FadeOut::create(duration_); }
// The base call stores the node's present opacity in start_, so the override has to come after it.
// The first step therefore makes the node transparent, whatever its opacity was.
void FadeIn::startWithTarget(Node* target) {
  FadeTo::startWithTarget(target);
  start_ = 0;
}

fnd::RefPtr<FadeOut> FadeOut::create(float d) { return fnd::RefPtr<FadeOut>(new FadeOut(d)); }
fnd::RefPtr<Action> FadeOut::clone() const { return create(duration_); }
fnd::RefPtr<Action> FadeOut::reverse() const { return FadeIn::create(duration_); }
// As in FadeIn, the order matters: a half-transparent node is first set to fully opaque and fades
// from there.
void FadeOut::startWithTarget(Node* target) {
  FadeTo::startWithTarget(target);
  start_ = 255;
}

fnd::RefPtr<TintTo> TintTo::create(float d, uint8_t r, uint8_t g, uint8_t b) {
  return fnd::RefPtr<TintTo>(new TintTo(d, {r, g, b}));
}
fnd::RefPtr<Action> TintTo::clone() const { return create(duration_, end_.r, end_.g, end_.b); }
void TintTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  tint_ = dynamic_cast<Tintable*>(target);
  if (tint_) start_ = tint_->color();
}
void TintTo::update(float t) {
  if (target_ && tint_) tint_->setColor({lerp8(start_.r, end_.r, t), lerp8(start_.g, end_.g, t), lerp8(start_.b, end_.b, t)});
}

fnd::RefPtr<TintBy> TintBy::create(float d, int dr, int dg, int db) { return fnd::RefPtr<TintBy>(new TintBy(d, dr, dg, db)); }
fnd::RefPtr<Action> TintBy::clone() const { return create(duration_, dr_, dg_, db_); }
// Negates the offsets, which restores the colour only if no channel was clamped on the way: 200 +
// 100 ends at 255, and taking 100 off again gives 155.
fnd::RefPtr<Action> TintBy::reverse() const { return create(duration_, -dr_, -dg_, -db_); }
void TintBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  tint_ = dynamic_cast<Tintable*>(target);
  if (tint_) start_ = tint_->color();
}
void TintBy::update(float t) {
  if (!target_ || !tint_) return;
  // The offset is signed and is added to the channel's value at the start, not to the last one
  // written, so rounding and clamping do not build up over the steps. From 200 with an offset of
  // 100, t = 0.5 gives 250 and t = 1 gives 255.
  auto ch = [&](uint8_t s, int d) { return static_cast<uint8_t>(std::clamp(std::lround(s + d * t), 0L, 255L)); };
  tint_->setColor({ch(start_.r, dr_), ch(start_.g, dg_), ch(start_.b, db_)});
}

fnd::RefPtr<Blink> Blink::create(float d, int n) { return fnd::RefPtr<Blink>(new Blink(d, n)); }
fnd::RefPtr<Action> Blink::clone() const { return create(duration_, blinks_); }
fnd::RefPtr<Action> Blink::reverse() const { return clone(); }
// Each blink takes an equal slice of the time, hidden in its first half and visible in its second.
// With 2 blinks a slice is 0.5: t = 0.1 hides the node, t = 0.3 shows it, t = 0.6 hides it again.
// At t = 1 the remainder can be 0 again, which would hide the node, so nothing is written then.
void Blink::update(float t) {
  if (!target_ || blinks_ <= 0 || t >= 1) return;
  float slice = 1.0f / blinks_;
  float m = std::fmod(t, slice);
  target_->setVisible(m > slice / 2);
}

fnd::RefPtr<DelayTime> DelayTime::create(float d) { return fnd::RefPtr<DelayTime>(new DelayTime(d)); }
fnd::RefPtr<Action> DelayTime::clone() const { return create(duration_); }
fnd::RefPtr<Action> DelayTime::reverse() const { return create(duration_); }

// --- Animate ---

fnd::RefPtr<Animate> Animate::create(Animation* animation) {
  if (!animation) return nullptr;
  std::vector<Held> held;
  // Null frames are left out, so the delays are counted from the frames kept. Each entry pairs a
  // counted reference with the plain pointer that update() uses; the reference keeps the frame
  // alive as long as the action holds it.
  for (auto& f : animation->frames())
    if (f) held.push_back({fnd::RefPtr<fnd::Ref>(f.get()), f.get()});
  std::vector<float> delays(held.size(), animation->delayPerUnit());
  return make(std::move(held), std::move(delays), animation->restoreOriginalFrame());
}

// Takes one delay per frame, which create() does not offer; clone() and reverse() need that to
// keep uneven delays.
fnd::RefPtr<Animate> Animate::make(std::vector<Held> frames, std::vector<float> delays, bool restore) {
  return fnd::RefPtr<Animate>(new Animate(std::move(frames), std::move(delays), restore));
}

// Works out the length and, for each frame, the fraction of it at which the frame appears. Delays
// of 1, 2 and 1 seconds give a duration of 4 and starts of 0, 0.25 and 0.75.
Animate::Animate(std::vector<Held> frames, std::vector<float> delays, bool restore)
    : ActionInterval(0), frames_(std::move(frames)), delays_(std::move(delays)), restore_(restore) {
  // Makes the two lists equally long before anything is summed: missing delays repeat the last one
  // given, surplus ones are dropped. Negative delays count as 0 below.
  delays_.resize(frames_.size(), delays_.empty() ? 0 : delays_.back());
  double total = 0;
  for (float d : delays_) total += std::max(0.0f, d);
  duration_ = static_cast<float>(total);
  double at = 0;
  for (float d : delays_) {
    // With a total of 0 every frame starts at 0, and update() then shows the last one.
    starts_.push_back(total > 0 ? at / total : 0);
    at += std::max(0.0f, d);
  }
}

fnd::RefPtr<Action> Animate::clone() const { return make(frames_, delays_, restore_); }

// The delays are turned round together with the frames, so each frame keeps its own.
fnd::RefPtr<Action> Animate::reverse() const {
  std::vector<Held> f(frames_.rbegin(), frames_.rend());
  std::vector<float> d(delays_.rbegin(), delays_.rend());
  return make(std::move(f), std::move(d), restore_);
}

void Animate::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // The shown frame must be read before the first update() replaces it; stop() puts it back.
  original_ = restore_ ? target->shownFrame() : nullptr;
  // No frame has index -1, so the first update() always sets a frame, even the first one.
  shown_ = -1;
}

// Picks the last frame whose start is not after t. With starts of 0, 0.25 and 0.75, t = 0.5 gives
// index 1. The small margin makes up for t being a float while the starts are doubles.
void Animate::update(float t) {
  if (!target_ || frames_.empty()) return;
  int index = 0;
  for (size_t i = 0; i < starts_.size(); ++i)
    if (starts_[i] <= t + 1e-7) index = static_cast<int>(i);
  // The node's frame is written only on a change, so a frame set by other code in between stays
  // until the next one is due.
  if (index != shown_) {
    shown_ = index;
    target_->setDisplayFrame(frames_[index].frame);
  }
}

// Restores the frame before the base call, which clears target_. This happens at the normal end as
// well as when the action is removed halfway.
void Animate::stop() {
  if (restore_ && target_ && original_) target_->setDisplayFrame(original_.get());
  ActionInterval::stop();
}

// --- progress ---

fnd::RefPtr<ProgressTo> ProgressTo::create(float d, float p) { return fnd::RefPtr<ProgressTo>(new ProgressTo(d, p)); }
fnd::RefPtr<Action> ProgressTo::clone() const { return create(duration_, end_); }
// Because of the rule for a full bar, going from 100 to 30 does not drain it: the bar starts at 0
// and rises to 30.
void ProgressTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->percentage();
  // A full bar counts as empty, so that progressing to 100 again runs the whole way.
  if (start_ == 100) start_ = 0;
}
void ProgressTo::update(float t) {
  if (target_) target_->setPercentage(start_ + (end_ - start_) * t);
}

fnd::RefPtr<ProgressFromTo> ProgressFromTo::create(float d, float f, float to) {
  return fnd::RefPtr<ProgressFromTo>(new ProgressFromTo(d, f, to));
}
fnd::RefPtr<Action> ProgressFromTo::clone() const { return create(duration_, from_, to_); }
fnd::RefPtr<Action> ProgressFromTo::reverse() const { return create(duration_, to_, from_); }
// Both ends are given, so the node's own percentage does not matter and no startWithTarget() is
// needed here. It also lets reverse() simply swap them.
void ProgressFromTo::update(float t) {
  if (target_) target_->setPercentage(from_ + (to_ - from_) * t);
}

// --- instant ---

fnd::RefPtr<Show> Show::create() { return make<Show>(); }
fnd::RefPtr<Action> Show::clone() const { return create(); }
fnd::RefPtr<Action> Show::reverse() const { return Hide::create(); }
void Show::update(float) {
  if (target_) target_->setVisible(true);
}

fnd::RefPtr<Hide> Hide::create() { return make<Hide>(); }
fnd::RefPtr<Action> Hide::clone() const { return create(); }
fnd::RefPtr<Action> Hide::reverse() const { return Show::create(); }
void Hide::update(float) {
  if (target_) target_->setVisible(false);
}

fnd::RefPtr<ToggleVisibility> ToggleVisibility::create() { return make<ToggleVisibility>(); }
fnd::RefPtr<Action> ToggleVisibility::clone() const { return create(); }
// A second toggle undoes the first, so the action is its own reverse.
fnd::RefPtr<Action> ToggleVisibility::reverse() const { return create(); }
void ToggleVisibility::update(float) {
  if (target_) target_->setVisible(!target_->visible());
}

fnd::RefPtr<FlipX> FlipX::create(bool f) { return fnd::RefPtr<FlipX>(new FlipX(f)); }
fnd::RefPtr<Action> FlipX::clone() const { return create(flip_); }
// Sets the opposite value, which is not necessarily what the node had before.
fnd::RefPtr<Action> FlipX::reverse() const { return create(!flip_); }
void FlipX::update(float) {
  if (target_) target_->setFlipX(flip_);
}

fnd::RefPtr<FlipY> FlipY::create(bool f) { return fnd::RefPtr<FlipY>(new FlipY(f)); }
fnd::RefPtr<Action> FlipY::clone() const { return create(flip_); }
fnd::RefPtr<Action> FlipY::reverse() const { return create(!flip_); }
void FlipY::update(float) {
  if (target_) target_->setFlipY(flip_);
}

fnd::RefPtr<Place> Place::create(Vec2 p) { return fnd::RefPtr<Place>(new Place(p)); }
fnd::RefPtr<Action> Place::clone() const { return create(position_); }
void Place::update(float) {
  if (target_) target_->setPosition(position_);
}

fnd::RefPtr<CallFunc> CallFunc::create(std::function<void()> fn) { return fnd::RefPtr<CallFunc>(new CallFunc(std::move(fn))); }
fnd::RefPtr<Action> CallFunc::clone() const { return create(fn_); }
fnd::RefPtr<Action> CallFunc::reverse() const { return clone(); }
void CallFunc::update(float) {
  // Calling an empty std::function would throw, so an action made without a function does nothing.
  if (!target_ || !fn_) return;
  auto fn = fn_;  // the closure may drop the last reference to this action
  fn();
}

fnd::RefPtr<CallFuncN> CallFuncN::create(std::function<void(Node*)> fn) {
  return fnd::RefPtr<CallFuncN>(new CallFuncN(std::move(fn)));
}
fnd::RefPtr<Action> CallFuncN::clone() const { return create(fn_); }
fnd::RefPtr<Action> CallFuncN::reverse() const { return clone(); }
void CallFuncN::update(float) {
  if (!target_ || !fn_) return;
  auto fn = fn_;
  // The callback may take the node out of its parent; this reference keeps the node alive until
  // the callback returns.
  fnd::RefPtr<Node> node(target_);
  fn(node.get());
}

fnd::RefPtr<RemoveSelf> RemoveSelf::create(bool cleanup) { return fnd::RefPtr<RemoveSelf>(new RemoveSelf(cleanup)); }
fnd::RefPtr<Action> RemoveSelf::clone() const { return create(cleanup_); }
void RemoveSelf::update(float) {
  if (!target_) return;
  // The parent may hold the last other reference to the node, so a local one has to last through
  // the removal.
  fnd::RefPtr<Node> node(target_);
  node->removeFromParentAndCleanup(cleanup_);
}

// --- Sequence ---

static std::vector<ActionPtr> withoutNulls(std::vector<ActionPtr> parts) {
  // The rest of Sequence and Spawn uses the parts without testing them, so nulls, such as the
  // result of Repeat::create() without an inner action, are dropped here. An empty list is allowed
  // and gives a duration of 0.
  std::erase_if(parts, [](const ActionPtr& p) { return !p; });
  return parts;
}

fnd::RefPtr<Sequence> Sequence::create(std::vector<ActionPtr> parts) {
  return fnd::RefPtr<Sequence>(new Sequence(withoutNulls(std::move(parts))));
}

// Adds up when each part begins. Parts of 0.5, 0 and 1 seconds start at 0, 0.5 and 0.5, and the
// whole lasts 1.5. The durations are read once, here, so a part's length must not change
// afterwards.
Sequence::Sequence(std::vector<ActionPtr> parts) : ActionInterval(0), parts_(std::move(parts)) {
  double at = 0;
  for (auto& p : parts_) {
    starts_.push_back(at);
    at += std::max(0.0f, p->duration());
  }
  duration_ = static_cast<float>(at);
}

fnd::RefPtr<Action> Sequence::clone() const {
  std::vector<ActionPtr> copies;
  // clone() returns a plain Action, and the cast relies on a part's clone being a FiniteTimeAction
  // like the part. The temporary reference lives to the end of the statement, by which time the
  // new ActionPtr holds its own.
  for (auto& p : parts_) copies.emplace_back(static_cast<FiniteTimeAction*>(p->clone().get()));
  return create(std::move(copies));
}

fnd::RefPtr<Action> Sequence::reverse() const {
  std::vector<ActionPtr> rev;
  for (auto it = parts_.rbegin(); it != parts_.rend(); ++it) {
    auto r = (*it)->reverse();
    // A part that has no reverse is played forwards in its new place instead of being lost.
    if (!r) r = (*it)->clone();
    rev.emplace_back(static_cast<FiniteTimeAction*>(r.get()));
  }
  return create(std::move(rev));
}

// No part is started yet. Each one starts in update() when its turn comes, so that it reads the
// state the part before it left.
void Sequence::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  current_ = 0;
  currentStarted_ = false;
}

// Finishes every part whose end has been reached, then gives the current one its share of the
// time. With parts of 1, 0 and 2 seconds, a step to now = 1.1 completes the first, starts and
// completes the second, and starts the third at (1.1 - 1) / 2 = 0.05. No part is skipped, however
// long the frame was.
void Sequence::update(float t) {
  if (!target_) return;
  double now = static_cast<double>(t) * duration_;
  if (t >= 1) now = duration_;
  while (current_ < parts_.size()) {
    if (!currentStarted_) {
      currentStarted_ = true;
      part_ = parts_[current_].get();
      partStart_ = starts_[current_];
      part_->startWithTarget(target_);
    }
    FiniteTimeAction* part = part_;
    const double start = partStart_;
    double dur = std::max(0.0f, part->duration());
    // At t = 1 all remaining parts are completed whatever the rounding of their times says.
    if (t >= 1 || now + kEpsilon >= start + dur) {
      // current_ and currentStarted_ change only after this call, so a stop() made from inside it
      // still finds the part marked as running and stops it.
      part->update(1);
      if (isStopped()) return;  // the part's code stopped this sequence
      part->stop();
      ++current_;
      currentStarted_ = false;
      continue;
    }
    part->update(static_cast<float>(dur > 0 ? (now - start) / dur : 1.0));
    return;
  }
}

// Before a part has started, part_ does not point at it yet, so the next part is taken from the
// list.
void Sequence::prefetchParts(int depth) const {
  if (currentStarted_)
    prefetchPart(part_, depth);
  else if (current_ < parts_.size())
    prefetchPart(parts_[current_].get(), depth);
}

// Only the running part needs stopping: earlier ones were stopped by update() and later ones have
// not started. The mark is cleared first, so a nested stop() cannot stop the part twice.
void Sequence::stop() {
  if (current_ < parts_.size() && currentStarted_) {
    currentStarted_ = false;
    parts_[current_]->stop();
  }
  ActionInterval::stop();
}

// --- Spawn ---

fnd::RefPtr<Spawn> Spawn::create(std::vector<ActionPtr> parts) {
  return fnd::RefPtr<Spawn>(new Spawn(withoutNulls(std::move(parts))));
}

// The longest part sets the length.
Spawn::Spawn(std::vector<ActionPtr> parts) : ActionInterval(0), parts_(std::move(parts)) {
  float d = 0;
  for (auto& p : parts_) d = std::max(d, p->duration());
  duration_ = d;
  done_.assign(parts_.size(), false);
}

fnd::RefPtr<Action> Spawn::clone() const {
  std::vector<ActionPtr> copies;
  for (auto& p : parts_) copies.emplace_back(static_cast<FiniteTimeAction*>(p->clone().get()));
  return create(std::move(copies));
}

fnd::RefPtr<Action> Spawn::reverse() const {
  std::vector<ActionPtr> rev;
  for (auto& p : parts_) {
    auto r = p->reverse();
    if (!r) r = p->clone();
    rev.emplace_back(static_cast<FiniteTimeAction*>(r.get()));
  }
  return create(std::move(rev));
}

// All parts start before any of them moves the node, so they read the same state. Parts that write
// the same property do not add up: while both run, the later one in the list overwrites the
// earlier.
void Spawn::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  done_.assign(parts_.size(), false);
  for (auto& p : parts_) p->startWithTarget(target);
}

// A part shorter than the whole is completed once and then skipped through done_. With parts of 1
// and 4 seconds, t = 0.25 is second 1: the first gets update(1) and stop(), the second gets 0.25.
// A part of zero length takes the first branch, so now / dur does not divide by zero.
void Spawn::update(float t) {
  if (!target_) return;
  double now = static_cast<double>(t) * duration_;
  for (size_t i = 0; i < parts_.size(); ++i) {
    if (done_[i]) continue;
    double dur = std::max(0.0f, parts_[i]->duration());
    if (t >= 1 || now + kEpsilon >= dur) {
      done_[i] = true;
      parts_[i]->update(1);
      if (isStopped()) return;
      parts_[i]->stop();
    } else {
      parts_[i]->update(static_cast<float>(now / dur));
      if (isStopped()) return;
    }
  }
}

// Parts that have ended were stopped in update(), so they are passed over here.
void Spawn::stop() {
  for (size_t i = 0; i < parts_.size(); ++i)
    if (!done_[i]) {
      done_[i] = true;
      parts_[i]->stop();
    }
  ActionInterval::stop();
}

// --- Repeat ---

fnd::RefPtr<Repeat> Repeat::create(ActionPtr inner, unsigned times) {
  if (!inner) return nullptr;
  return fnd::RefPtr<Repeat>(new Repeat(std::move(inner), times));
}

// The base class is initialised first, so inner is still set when its duration is read; the move
// into inner_ comes after.
Repeat::Repeat(ActionPtr inner, unsigned times)
    : ActionInterval(std::max(0.0f, inner->duration()) * times), inner_(std::move(inner)), times_(times) {}

fnd::RefPtr<Action> Repeat::clone() const {
  return create(ActionPtr(static_cast<FiniteTimeAction*>(inner_->clone().get())), times_);
}

fnd::RefPtr<Action> Repeat::reverse() const {
  auto r = inner_->reverse();
  if (!r) r = inner_->clone();
  return create(ActionPtr(static_cast<FiniteTimeAction*>(r.get())), times_);
}

void Repeat::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  count_ = 0;
  innerStarted_ = false;
}

void Repeat::update(float t) {
  if (!target_) return;
  double d = std::max(0.0f, inner_->duration());
  double now = t >= 1 ? static_cast<double>(duration_) : static_cast<double>(t) * duration_;
  while (count_ < times_) {
    if (!innerStarted_) {
      innerStarted_ = true;
      inner_->startWithTarget(target_);
    }
    double cycleEnd = (count_ + 1) * d;
    if (t >= 1 || now + kEpsilon >= cycleEnd) {
      inner_->update(1);
      if (isStopped()) return;
      inner_->stop();
      innerStarted_ = false;
      ++count_;
      continue;  // the next round starts at once and shows its beginning
    }
    inner_->update(static_cast<float>(d > 0 ? (now - count_ * d) / d : 1.0));
    return;
  }
}

void Repeat::prefetchParts(int depth) const { prefetchPart(inner_.get(), depth); }

void Repeat::stop() {
  if (innerStarted_) {
    innerStarted_ = false;
    inner_->stop();
  }
  ActionInterval::stop();
}

// --- RepeatForever ---

fnd::RefPtr<RepeatForever> RepeatForever::create(fnd::RefPtr<ActionInterval> inner) {
  if (!inner) return nullptr;
  return fnd::RefPtr<RepeatForever>(new RepeatForever(std::move(inner)));
}

fnd::RefPtr<Action> RepeatForever::clone() const {
  return create(fnd::RefPtr<ActionInterval>(static_cast<ActionInterval*>(inner_->clone().get())));
}

fnd::RefPtr<Action> RepeatForever::reverse() const {
  auto r = inner_->reverse();
  if (!r) r = inner_->clone();
  return create(fnd::RefPtr<ActionInterval>(static_cast<ActionInterval*>(r.get())));
}

void RepeatForever::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  inner_->startWithTarget(target);
}

// The inner action keeps its own clock through step(), as there is no total length to take a
// fraction of. With a round of 1 second, a step from 0.9 to 1.15 ends the round, shows the
// beginning of the next and moves that to 0.15. A long frame may pass several rounds; the counter
// bounds the work of one call.
void RepeatForever::step(float dt) {
  if (!target_) return;
  inner_->step(dt);
  if (isStopped()) return;
  // Carry the time past the end of a round into the next; a zero-length round runs once a frame.
  int rounds = 0;
  while (inner_->isDone() && rounds++ < 1000) {
    // Has to be read before the restart, which sets the elapsed time back to 0.
    double over = inner_->elapsed() - inner_->duration();
    inner_->startWithTarget(target_);
    inner_->step(0);
    if (isStopped()) return;
    if (over <= ActionInterval::kEpsilon || inner_->duration() <= 0) break;
    inner_->step(static_cast<float>(over));
    if (isStopped()) return;
  }
}

void RepeatForever::prefetchParts(int depth) const { prefetchPart(inner_.get(), depth); }

void RepeatForever::stop() {
  inner_->stop();
  Action::stop();
}

// --- Speed ---

fnd::RefPtr<Speed> Speed::create(fnd::RefPtr<Action> inner, float speed) {
  if (!inner) return nullptr;
  return fnd::RefPtr<Speed>(new Speed(std::move(inner), speed));
}
fnd::RefPtr<Action> Speed::clone() const { return create(inner_->clone(), speed_); }
// Without a reverse of the inner action the result is null, and a Sequence or Spawn being reversed
// then falls back to a clone.
fnd::RefPtr<Action> Speed::reverse() const {
  auto r = inner_->reverse();
  return r ? create(r, speed_) : nullptr;
}
void Speed::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  inner_->startWithTarget(target);
}
// Scales the time itself: at speed 2 an inner action of 3 seconds is over after 1.5. The end is
// the inner action's own, so at speed 0 one with a length stays unfinished.
void Speed::step(float dt) {
  if (target_) inner_->step(dt * speed_);
}
bool Speed::isDone() const { return inner_->isDone(); }
void Speed::prefetchParts(int depth) const { prefetchPart(inner_.get(), depth); }
void Speed::stop() {
  inner_->stop();
  Action::stop();
}

// --- eases ---

EaseAction::EaseAction(fnd::RefPtr<FiniteTimeAction> inner, Curve c, float rate)
    : ActionInterval(inner ? inner->duration() : 0), inner_(std::move(inner)), curve_(c), rate_(rate) {}

float EaseAction::apply(Curve c, float rate, float t) {
  switch (c) {
    case Curve::SineIn: return -std::cos(t * kPi / 2) + 1;
    case Curve::SineOut: return std::sin(t * kPi / 2);
    case Curve::SineInOut: return -0.5f * (std::cos(kPi * t) - 1);
    case Curve::In: return std::pow(t, rate);
    case Curve::Out: return std::pow(t, 1 / rate);
    case Curve::InOut: {
      float u = t * 2;
      if (u < 1) return 0.5f * std::pow(u, rate);
      return 1.0f - 0.5f * std::pow(2 - u, rate);
    }
  }
  return t;
}

fnd::RefPtr<Action> EaseAction::clone() const {
  return fnd::RefPtr<Action>(
      new EaseAction(fnd::RefPtr<FiniteTimeAction>(static_cast<FiniteTimeAction*>(inner_->clone().get())), curve_, rate_));
}

fnd::RefPtr<Action> EaseAction::reverse() const {
  auto r = inner_->reverse();
  if (!r) return nullptr;
  Curve c = curve_;
  float rate = rate_;
  // Played backwards, a slow start becomes a slow end, so the In and Out kinds change places. The
  // InOut kinds are symmetric about the middle and stay.
  switch (curve_) {
    case Curve::SineIn: c = Curve::SineOut; break;
    case Curve::SineOut: c = Curve::SineIn; break;
    case Curve::In: c = Curve::Out; break;
    case Curve::Out: c = Curve::In; break;
    default: break;
  }
  return fnd::RefPtr<Action>(new EaseAction(fnd::RefPtr<FiniteTimeAction>(static_cast<FiniteTimeAction*>(r.get())), c, rate));
}

void EaseAction::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  inner_->startWithTarget(target);
}

void EaseAction::update(float t) {
  if (!target_) return;
  // The inner action gets exactly 1 at the end: a curve's rounding could leave it just below, and
  // a Sequence inside completes all its parts only from 1 on.
  inner_->update(t >= 1 ? 1.0f : apply(curve_, rate_, t));
}

void EaseAction::prefetchParts(int depth) const { prefetchPart(inner_.get(), depth); }

void EaseAction::stop() {
  inner_->stop();
  ActionInterval::stop();
}

namespace {
// Its public constructor lets the free function ease() build an ease. It adds no behaviour, so the
// plain EaseAction that clone() and reverse() return acts the same.
struct EaseMaker : EaseAction {
  EaseMaker(fnd::RefPtr<FiniteTimeAction> inner, Curve c, float rate) : EaseAction(std::move(inner), c, rate) {}
};
fnd::RefPtr<EaseAction> ease(fnd::RefPtr<FiniteTimeAction> inner, EaseAction::Curve c, float rate) {
  if (!inner) return nullptr;
  return fnd::RefPtr<EaseAction>(new EaseMaker(std::move(inner), c, rate));
}
}  // namespace

// The sine curves do not use the rate, so the 1 passed for it has no effect.
fnd::RefPtr<EaseAction> EaseSineIn::create(fnd::RefPtr<FiniteTimeAction> a) { return ease(a, EaseAction::Curve::SineIn, 1); }
fnd::RefPtr<EaseAction> EaseSineOut::create(fnd::RefPtr<FiniteTimeAction> a) { return ease(a, EaseAction::Curve::SineOut, 1); }
fnd::RefPtr<EaseAction> EaseSineInOut::create(fnd::RefPtr<FiniteTimeAction> a) {
  return ease(a, EaseAction::Curve::SineInOut, 1);
}
fnd::RefPtr<EaseAction> EaseIn::create(fnd::RefPtr<FiniteTimeAction> a, float r) { return ease(a, EaseAction::Curve::In, r); }
fnd::RefPtr<EaseAction> EaseOut::create(fnd::RefPtr<FiniteTimeAction> a, float r) { return ease(a, EaseAction::Curve::Out, r); }
fnd::RefPtr<EaseAction> EaseInOut::create(fnd::RefPtr<FiniteTimeAction> a, float r) {
  return ease(a, EaseAction::Curve::InOut, r);
}

}  // namespace eng
