#pragma once
// Hands touches to the registered handlers.
//
// Order: targeted handlers first, then standard ones. Within each kind a lower priority value is
// asked first (-138 before -128 before 0), and at equal priority the handler registered most recently
// is asked first.
// Targeted: a handler answering true to `onTouchBegan` claims that touch and alone receives its later
// phases. A claiming handler that swallows takes the touch out of the set that the handlers after it
// (targeted and standard) see. Standard handlers get the remaining touches of every phase.
// Changes made during a dispatch take effect when it ends: a handler added then is first asked by
// the next dispatch; a handler removed (or switched off) then, or given a new priority, is still
// called, in its old place, until that dispatch ends, so it hears the end of a touch it claimed
// even when the handler before it turned it off.

#include <memory>
#include <vector>

#include "engine/Touch.h"
#include "foundation/Ref.h"

namespace eng {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class TouchDispatcher {
 public:
  TouchDispatcher();
  ~TouchDispatcher();

  // `keepAlive`, when given, is held while the handler is being called (a layer passes itself).
  void addTargetedDelegate(TargetedTouchDelegate* delegate, int priority, bool swallowsTouches,
                           fnd::Ref* keepAlive = nullptr);
  void addStandardDelegate(StandardTouchDelegate* delegate, int priority, fnd::Ref* keepAlive = nullptr);
  // Removes every registration of that object (targeted or standard).
  void removeDelegate(const void* delegate);
  void removeAll();
  void setPriority(int priority, const void* delegate);
  bool isRegistered(const void* delegate) const;

  // When off (during scene transitions) touches are dropped.
  void setDispatchEvents(bool on) { dispatchEvents_ = on; }
  bool isDispatchEvents() const { return dispatchEvents_; }

  void touchesBegan(const TouchSet& touches) { dispatch(touches, TouchPhase::Began); }
  void touchesMoved(const TouchSet& touches) { dispatch(touches, TouchPhase::Moved); }
  void touchesEnded(const TouchSet& touches) { dispatch(touches, TouchPhase::Ended); }
  void touchesCancelled(const TouchSet& touches) { dispatch(touches, TouchPhase::Cancelled); }
  void dispatch(const TouchSet& touches, TouchPhase phase);
  // The Escape key for the targeted handlers, first to last, until one acts on it (not while
  // touches are dropped); true when one did.
  bool dispatchEscape();

 private:
  struct Handler;
  void insert(std::shared_ptr<Handler> h);
  void applyPending();

  std::vector<std::shared_ptr<Handler>> targeted_;
  std::vector<std::shared_ptr<Handler>> standard_;
  std::vector<std::shared_ptr<Handler>> pendingAdds_;
  unsigned sequence_ = 0;
  int dispatching_ = 0;
  bool dispatchEvents_ = true;
};

}  // namespace eng
