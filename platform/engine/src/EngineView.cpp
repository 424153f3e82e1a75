#include "engine/EngineView.h"

#include <algorithm>

#include "engine/Director.h"

namespace eng {

// --- Touch ---

Touch::Touch(int id, Vec2 viewLocation, double timestamp)
    : id_(id), location_(viewLocation), previous_(viewLocation), timestamp_(timestamp) {}

Vec2 Touch::location() const { return Director::shared().viewToEngine(location_); }

Vec2 Touch::previousLocation() const { return Director::shared().viewToEngine(previous_); }

void Touch::moveTo(Vec2 viewLocation, double timestamp) {
  previous_ = location_;
  location_ = viewLocation;
  timestamp_ = timestamp;
}

bool TouchSet::contains(const Touch* t) const { return std::find(touches_.begin(), touches_.end(), t) != touches_.end(); }

void TouchSet::remove(const Touch* t) { std::erase(touches_, t); }

// --- PinchGestureRecognizer ---

PinchGestureRecognizer::PinchGestureRecognizer(std::function<void(PinchGestureRecognizer&)> action)
    : action_(std::move(action)) {}

void PinchGestureRecognizer::setScale(float s) {
  scale_ = s;
  baseScale_ = s;
  baseDistance_ = distance();
}

Vec2 PinchGestureRecognizer::locationOfTouch(int index) const {
  if (index < 0 || index > 1) return {};
  return points_[index];
}

Vec2 PinchGestureRecognizer::locationOfTouchInEngine(int index) const {
  return Director::shared().viewToEngine(locationOfTouch(index));
}

float PinchGestureRecognizer::distance() const { return (points_[0] - points_[1]).length(); }

void PinchGestureRecognizer::fire(State s) {
  state_ = s;
  fnd::RefPtr<PinchGestureRecognizer> hold(this);
  if (action_) action_(*this);
}

void PinchGestureRecognizer::handle(TouchPhase phase, const Touch& touch) {
  if (!enabled_) return;
  int slot = touch.id() == ids_[0] ? 0 : touch.id() == ids_[1] ? 1 : -1;
  switch (phase) {
    case TouchPhase::Began:
      if (slot >= 0 || count_ >= 2) return;
      slot = ids_[0] < 0 ? 0 : 1;
      ids_[slot] = touch.id();
      points_[slot] = touch.locationInView();
      ++count_;
      if (count_ == 2) {
        baseDistance_ = distance();
        baseScale_ = 1;
        scale_ = 1;
      }
      return;
    case TouchPhase::Moved:
      if (slot < 0) return;
      points_[slot] = touch.locationInView();
      if (count_ < 2 || baseDistance_ <= 0) return;
      if (state_ == Possible) {
        if (distance() == baseDistance_) return;
        // Recognized: the scale starts at 1 and grows with the fingers' distance from here.
        scale_ = distance() / baseDistance_;
        fire(Began);
      } else if (state_ == Began || state_ == Changed) {
        scale_ = baseScale_ * distance() / baseDistance_;
        fire(Changed);
      }
      return;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled: {
      if (slot < 0) return;
      points_[slot] = touch.locationInView();
      bool active = state_ == Began || state_ == Changed;
      if (active) fire(phase == TouchPhase::Ended ? Ended : Cancelled);
      ids_[slot] = -1;
      --count_;
      if (count_ == 1) {
        // Keep the remaining finger in slot 0.
        if (ids_[0] < 0) {
          ids_[0] = ids_[1];
          points_[0] = points_[1];
          ids_[1] = -1;
        }
      }
      if (active || count_ == 0) state_ = Possible;
      baseDistance_ = 0;
      return;
    }
  }
}

// --- EngineView ---

EngineView::EngineView() = default;
EngineView::~EngineView() = default;

void EngineView::queueTouch(TouchPhase phase, int id, Vec2 viewPoint) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back({phase, id, viewPoint});
}

void EngineView::deliverQueued() {
  std::vector<Event> events;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events.swap(queue_);
  }
  for (auto& e : events) handleTouch(e.phase, e.id, e.point);
}

void EngineView::handleTouch(TouchPhase phase, int id, Vec2 viewPoint) {
  if (platformInput_) {
    auto handler = platformInput_;
    if (handler(phase, id, viewPoint)) return;
  }
  double now = Director::shared().totalTime();
  fnd::RefPtr<Touch> touch;
  auto it = active_.find(id);
  if (phase == TouchPhase::Began) {
    if (it != active_.end()) {
      // The end of the earlier touch with this id was lost (focus change): cancel it first.
      handleTouch(TouchPhase::Cancelled, id, it->second->locationInView());
    }
    touch = fnd::RefPtr<Touch>(new Touch(id, viewPoint, now));
    active_[id] = touch;
  } else {
    if (it == active_.end()) return;
    touch = it->second;
    touch->moveTo(viewPoint, now);
    if (phase != TouchPhase::Moved) active_.erase(it);
  }
  auto recognizers = recognizers_;
  for (auto& r : recognizers) r->handle(phase, *touch);
  TouchSet set({touch.get()});
  Director::shared().touchDispatcher().dispatch(set, phase);
}

void EngineView::cancelAllTouches() {
  std::vector<std::pair<int, Vec2>> down;
  for (auto& [id, t] : active_) down.emplace_back(id, t->locationInView());
  for (auto& [id, p] : down) handleTouch(TouchPhase::Cancelled, id, p);
}

void EngineView::addGestureRecognizer(PinchGestureRecognizer* recognizer) {
  if (!recognizer) return;
  if (std::find(recognizers_.begin(), recognizers_.end(), recognizer) != recognizers_.end()) return;
  recognizers_.emplace_back(recognizer);
}

void EngineView::removeGestureRecognizer(PinchGestureRecognizer* recognizer) {
  std::erase_if(recognizers_, [&](auto& r) { return r.get() == recognizer; });
}

Touch* EngineView::touchWithId(int id) const {
  auto it = active_.find(id);
  return it == active_.end() ? nullptr : it->second.get();
}

void EngineView::reset() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
  }
  active_.clear();
  recognizers_.clear();
  platformInput_ = nullptr;
}

}  // namespace eng
