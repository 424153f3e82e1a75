#include "engine/TouchDispatcher.h"

#include <algorithm>
#include <optional>

namespace eng {

struct TouchDispatcher::Handler {
  const void* key = nullptr;  // the delegate object's identity
  TargetedTouchDelegate* targeted = nullptr;
  StandardTouchDelegate* standard = nullptr;
  fnd::Ref* keepAlive = nullptr;
  int priority = 0;
  bool swallows = false;
  unsigned sequence = 0;  // registration order; later = asked first at equal priority
  // Removed: no longer registered, dropped from the lists once no dispatch walks them. A walk
  // that was under way when it was removed still calls it to its end.
  bool dead = false;
  std::optional<int> newPriority;  // a priority change made during a dispatch, applied after it
  std::vector<fnd::RefPtr<Touch>> claimed;

  bool claims(const Touch* t) const {
    return std::any_of(claimed.begin(), claimed.end(), [&](auto& c) { return c.get() == t; });
  }
  void unclaim(const Touch* t) {
    std::erase_if(claimed, [&](auto& c) { return c.get() == t; });
  }
};

TouchDispatcher::TouchDispatcher() = default;
TouchDispatcher::~TouchDispatcher() = default;


void TouchDispatcher::insert(std::shared_ptr<Handler> h) {
  auto& list = h->targeted ? targeted_ : standard_;
  auto pos = std::find_if(list.begin(), list.end(), [&](const std::shared_ptr<Handler>& o) {
    return h->priority < o->priority || (h->priority == o->priority && h->sequence > o->sequence);
  });
  list.insert(pos, std::move(h));
}

void TouchDispatcher::addTargetedDelegate(TargetedTouchDelegate* delegate, int priority, bool swallowsTouches,
                                          fnd::Ref* keepAlive) {
  if (!delegate) return;
  auto h = std::make_shared<Handler>();
  h->key = delegate;
  h->targeted = delegate;
  h->keepAlive = keepAlive;
  h->priority = priority;
  h->swallows = swallowsTouches;
  h->sequence = ++sequence_;
  if (dispatching_)
    pendingAdds_.push_back(std::move(h));
  else
    insert(std::move(h));
}

void TouchDispatcher::addStandardDelegate(StandardTouchDelegate* delegate, int priority, fnd::Ref* keepAlive) {
  if (!delegate) return;
  auto h = std::make_shared<Handler>();
  h->key = delegate;
  h->standard = delegate;
  h->keepAlive = keepAlive;
  h->priority = priority;
  h->sequence = ++sequence_;
  if (dispatching_)
    pendingAdds_.push_back(std::move(h));
  else
    insert(std::move(h));
}

void TouchDispatcher::removeDelegate(const void* delegate) {
  if (!delegate) return;
  auto mark = [&](std::vector<std::shared_ptr<Handler>>& list) {
    for (auto& h : list)
      if (h->key == delegate || h->keepAlive == delegate) h->dead = true;
  };
  mark(targeted_);
  mark(standard_);
  std::erase_if(pendingAdds_, [&](auto& h) { return h->key == delegate || h->keepAlive == delegate; });
  if (!dispatching_) applyPending();
}

void TouchDispatcher::removeAll() {
  for (auto& h : targeted_) h->dead = true;
  for (auto& h : standard_) h->dead = true;
  pendingAdds_.clear();
  if (!dispatching_) applyPending();
}

void TouchDispatcher::setPriority(int priority, const void* delegate) {
  for (auto& h : pendingAdds_)
    if (h->key == delegate || h->keepAlive == delegate) h->priority = priority;
  // The handler keeps its claims and its place in a walk under way; the lists are re-sorted once
  // no dispatch walks them.
  for (auto* list : {&targeted_, &standard_})
    for (auto& h : *list)
      if (!h->dead && (h->key == delegate || h->keepAlive == delegate)) h->newPriority = priority;
  if (!dispatching_) applyPending();
}

bool TouchDispatcher::isRegistered(const void* delegate) const {
  auto in = [&](const std::vector<std::shared_ptr<Handler>>& list) {
    return std::any_of(list.begin(), list.end(),
                       [&](auto& h) { return !h->dead && (h->key == delegate || h->keepAlive == delegate); });
  };
  return in(targeted_) || in(standard_) || in(pendingAdds_);
}

void TouchDispatcher::applyPending() {
  auto deadPred = [](const std::shared_ptr<Handler>& h) { return h->dead; };
  std::erase_if(targeted_, deadPred);
  std::erase_if(standard_, deadPred);
  std::vector<std::shared_ptr<Handler>> moved;
  for (auto* list : {&targeted_, &standard_})
    std::erase_if(*list, [&](const std::shared_ptr<Handler>& h) {
      if (!h->newPriority) return false;
      h->priority = *h->newPriority;
      h->newPriority.reset();
      moved.push_back(h);
      return true;
    });
  for (auto& h : moved) insert(h);
  auto adds = std::move(pendingAdds_);
  pendingAdds_.clear();
  for (auto& h : adds) insert(h);
}

bool TouchDispatcher::dispatchEscape() {
  if (!dispatchEvents_) return false;
  ++dispatching_;
  std::vector<std::shared_ptr<Handler>> targeted;
  for (auto& h : targeted_)
    if (!h->dead) targeted.push_back(h);
  bool acted = false;
  for (auto& h : targeted) {
    if (h->dead) continue;
    fnd::RefPtr<fnd::Ref> hold(h->keepAlive);
    if ((acted = h->targeted->onEscape())) break;
  }
  if (--dispatching_ == 0) applyPending();
  return acted;
}

void TouchDispatcher::dispatch(const TouchSet& touches, TouchPhase phase) {
  if (!dispatchEvents_ || touches.empty()) return;
  ++dispatching_;
  // Held for the whole dispatch: the touches and every handler's owner.
  std::vector<fnd::RefPtr<Touch>> holdTouches(touches.begin(), touches.end());
  // The handlers registered when the walk begins. One removed or switched off during the walk
  // is still called to its end (a menu item that turns a table's touches off must not cost the
  // table the end of the touch it claimed); one added during the walk waits for the next.
  std::vector<std::shared_ptr<Handler>> targeted, standard;
  for (auto& h : targeted_)
    if (!h->dead) targeted.push_back(h);
  for (auto& h : standard_)
    if (!h->dead) standard.push_back(h);
  std::vector<fnd::RefPtr<fnd::Ref>> holdOwners;
  for (auto& h : targeted)
    if (h->keepAlive) holdOwners.emplace_back(h->keepAlive);
  for (auto& h : standard)
    if (h->keepAlive) holdOwners.emplace_back(h->keepAlive);

  TouchSet remaining = touches;
  for (Touch* touch : touches) {
    for (auto& h : targeted) {
      bool claimed = false;
      if (phase == TouchPhase::Began) {
        if (h->targeted->onTouchBegan(*touch)) {
          h->claimed.emplace_back(touch);
          claimed = true;
        }
      } else if (h->claims(touch)) {
        claimed = true;
        if (phase == TouchPhase::Moved) {
          h->targeted->onTouchMoved(*touch);
        } else if (phase == TouchPhase::Ended) {
          h->unclaim(touch);
          h->targeted->onTouchEnded(*touch);
        } else {
          h->unclaim(touch);
          h->targeted->onTouchCancelled(*touch);
        }
      }
      if (claimed && h->swallows) {
        remaining.remove(touch);
        break;
      }
    }
  }

  if (!remaining.empty()) {
    for (auto& h : standard) {
      switch (phase) {
        case TouchPhase::Began: h->standard->onTouchesBegan(remaining); break;
        case TouchPhase::Moved: h->standard->onTouchesMoved(remaining); break;
        case TouchPhase::Ended: h->standard->onTouchesEnded(remaining); break;
        case TouchPhase::Cancelled: h->standard->onTouchesCancelled(remaining); break;
      }
    }
  }

  if (--dispatching_ == 0) applyPending();
}

}  // namespace eng
