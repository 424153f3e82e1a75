#pragma once
// The engine's view: where touches come in. The window loop (SDL events) and the headless drivers
// both queue touches here; the director delivers the queue at the start of the next frame's logic,
// feeding the gesture recognizers and then the touch dispatcher with the same stream. A recognizer
// never cancels the engine's touches: after a pinch the touch ends still reach the handlers.

#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Touch.h"
#include "engine/TouchDispatcher.h"
#include "foundation/Ref.h"

namespace eng {

// Two-finger pinch. The action is called with state Began, then Changed, then Ended (or Cancelled).
// scale() is the ratio of the fingers' distance to their distance at the start, times the scale in
// effect then; setScale during the gesture continues from the given value.
class PinchGestureRecognizer : public fnd::Ref {
 public:
  enum State { Possible = 0, Began = 1, Changed = 2, Ended = 3, Cancelled = 4 };
  explicit PinchGestureRecognizer(std::function<void(PinchGestureRecognizer&)> action);

  State state() const { return state_; }
  float scale() const { return scale_; }
  void setScale(float s);
  // View coordinates (origin top left) of finger 0 or 1.
  Vec2 locationOfTouch(int index) const;
  // Engine coordinates of finger 0 or 1.
  Vec2 locationOfTouchInEngine(int index) const;
  size_t numberOfTouches() const { return count_; }
  void setEnabled(bool on) { enabled_ = on; }
  bool isEnabled() const { return enabled_; }

  // Fed by the view.
  void handle(TouchPhase phase, const Touch& touch);

 private:
  float distance() const;
  void fire(State s);

  std::function<void(PinchGestureRecognizer&)> action_;
  State state_ = Possible;
  int ids_[2] = {-1, -1};
  Vec2 points_[2];
  size_t count_ = 0;
  float scale_ = 1;
  float baseScale_ = 1;
  float baseDistance_ = 0;
  bool enabled_ = true;
};

class EngineView {
 public:
  EngineView();
  ~EngineView();

  // Queued for the next frame (any thread). Points in view coordinates, origin top left.
  void queueTouch(TouchPhase phase, int id, Vec2 viewPoint);
  // Delivers what is queued, in order. Called by the director each frame.
  void deliverQueued();
  // Delivers one phase of touches now: recognizers first, then the dispatcher. A touch beginning
  // with an id already down first cancels the earlier one (its end was lost); moves and ends of
  // unknown ids are ignored.
  void handleTouch(TouchPhase phase, int id, Vec2 viewPoint);
  // Views drawn over the engine (alerts, text fields, web views) see every touch first, as on the
  // device; a handler answering true keeps the event from the recognizers and the dispatcher.
  using PlatformViewInput = std::function<bool(TouchPhase phase, int id, Vec2 viewPoint)>;
  void setPlatformViewInput(PlatformViewInput handler) { platformInput_ = std::move(handler); }

  // Cancels every touch that is down (used when the application goes to the background).
  void cancelAllTouches();

  void addGestureRecognizer(PinchGestureRecognizer* recognizer);
  void removeGestureRecognizer(PinchGestureRecognizer* recognizer);
  size_t gestureRecognizerCount() const { return recognizers_.size(); }
  size_t touchesDown() const { return active_.size(); }
  Touch* touchWithId(int id) const;
  // Drops the queue, touches and recognizers.
  void reset();

 private:
  struct Event {
    TouchPhase phase;
    int id;
    Vec2 point;
  };
  std::mutex mutex_;
  std::vector<Event> queue_;
  std::map<int, fnd::RefPtr<Touch>> active_;
  std::vector<fnd::RefPtr<PinchGestureRecognizer>> recognizers_;
  PlatformViewInput platformInput_;
};

}  // namespace eng
