#include "engine/Scheduler.h"

#include <algorithm>

#include "engine/Node.h"

namespace eng {

struct Scheduler::Timer {
  Node* target = nullptr;
  std::string key;  // empty for the per-frame update
  std::function<void(float)> callback;
  double interval = 0;
  double delay = 0;  // first interval when > 0
  bool useDelay = false;
  unsigned repeat = kRepeatForever;
  unsigned fired = 0;
  double elapsed = 0;
  bool fresh = true;      // not yet seen by a running update
  unsigned bornAt = 0;    // the scheduler frame whose first sighting counts as zero time
  bool dead = false;
  bool isUpdate = false;
};

struct Scheduler::Target {
  bool paused = false;
  std::vector<std::shared_ptr<Timer>> timers;  // including the update, if any
};

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

Scheduler::Target& Scheduler::targetFor(Node* target, bool paused) {
  // The caller knows whether the target is paused now; that also resets the state of an entry
  // left by an earlier node at the same address whose timers are not pruned yet.
  Target& t = targets_[target];
  t.paused = paused;
  return t;
}

void Scheduler::schedule(Node* target, std::string key, std::function<void(float)> callback, float interval,
                         bool paused, unsigned repeat, float delay) {
  if (!target || !callback) return;
  Target& tg = targetFor(target, paused);
  for (auto& t : tg.timers) {
    if (!t->dead && !t->isUpdate && t->key == key) {
      t->callback = std::move(callback);
      t->interval = std::max(0.0f, interval);
      t->repeat = repeat;
      t->fired = 0;
      if (delay > 0) {
        t->delay = delay;
        t->useDelay = true;
      }
      return;
    }
  }
  auto t = std::make_shared<Timer>();
  t->target = target;
  t->key = std::move(key);
  t->callback = std::move(callback);
  t->interval = std::max(0.0f, interval);
  t->repeat = repeat;
  t->delay = delay;
  t->useDelay = delay > 0;
  // The first run after now counts zero time, unless this is a timer callback of the run now going
  // on: then the time of the next frame counts fully (frame_ is only counted up at the end of a run).
  t->bornAt = frame_;
  tg.timers.push_back(t);
  timers_.push_back(t);
}

void Scheduler::scheduleUpdate(Node* target, bool paused) {
  if (!target) return;
  Target& tg = targetFor(target, paused);
  for (auto& t : tg.timers)
    if (!t->dead && t->isUpdate) return;
  auto t = std::make_shared<Timer>();
  t->target = target;
  t->isUpdate = true;
  t->bornAt = frame_;
  tg.timers.push_back(t);
  updates_.push_back(t);
}

void Scheduler::removeTimer(const std::shared_ptr<Timer>& t) {
  t->dead = true;
  t->callback = nullptr;  // safe: a firing timer holds its own copy of the callback
  dirty_ = true;
  deadTargets_.push_back(t->target);
}

void Scheduler::unscheduleUpdate(Node* target) {
  auto it = targets_.find(target);
  if (it == targets_.end()) return;
  for (auto& t : it->second.timers)
    if (t->isUpdate && !t->dead) removeTimer(t);
  if (!updating_) prune();
}

void Scheduler::unschedule(Node* target, std::string_view key) {
  auto it = targets_.find(target);
  if (it == targets_.end()) return;
  for (auto& t : it->second.timers)
    if (!t->isUpdate && !t->dead && t->key == key) removeTimer(t);
  if (!updating_) prune();
}

void Scheduler::unscheduleAll(Node* target) {
  auto it = targets_.find(target);
  if (it == targets_.end()) return;
  for (auto& t : it->second.timers)
    if (!t->dead) removeTimer(t);
  if (!updating_) prune();
}

void Scheduler::unscheduleEverything() {
  for (auto& [node, tg] : targets_)
    for (auto& t : tg.timers)
      if (!t->dead) removeTimer(t);
  if (!updating_) prune();
}

bool Scheduler::isScheduled(const Node* target, std::string_view key) const {
  auto it = targets_.find(target);
  if (it == targets_.end()) return false;
  for (auto& t : it->second.timers)
    if (!t->isUpdate && !t->dead && t->key == key) return true;
  return false;
}

void Scheduler::pauseTarget(Node* target) {
  auto it = targets_.find(target);
  if (it != targets_.end()) it->second.paused = true;
}

void Scheduler::resumeTarget(Node* target) {
  auto it = targets_.find(target);
  if (it == targets_.end()) {
    return;
  }
  Target& tg = it->second;
  if (!tg.paused) return;
  tg.paused = false;
  // A timer that never ran starts counting from its first running frame.
  for (auto& t : tg.timers)
    if (t->fresh) t->bornAt = frame_;
}

bool Scheduler::isTargetPaused(const Node* target) const {
  auto it = targets_.find(target);
  return it != targets_.end() && it->second.paused;
}

size_t Scheduler::timerCount() const {
  size_t n = 0;
  for (auto& t : timers_)
    if (!t->dead) ++n;
  for (auto& t : updates_)
    if (!t->dead) ++n;
  return n;
}

void Scheduler::prune() {
  if (!dirty_) return;
  dirty_ = false;
  auto deadPred = [](const std::shared_ptr<Timer>& t) { return t->dead; };
  std::erase_if(updates_, deadPred);
  std::erase_if(timers_, deadPred);
  for (const Node* n : deadTargets_) {
    auto it = targets_.find(n);
    if (it == targets_.end()) continue;
    std::erase_if(it->second.timers, deadPred);
    if (it->second.timers.empty()) targets_.erase(it);
  }
  deadTargets_.clear();
}

void Scheduler::update(float dt) {
  updating_ = true;
  const double step = dt;
  auto advance = [&](Timer& t) -> double {
    if (t.fresh) {
      t.fresh = false;
      return t.bornAt == frame_ ? 0.0 : step;
    }
    return step;
  };
  auto paused = [&](const Timer& t) {
    auto it = targets_.find(t.target);
    return it == targets_.end() || it->second.paused;
  };

  // Snapshots: timers scheduled during this run wait for the next frame.
  std::vector<std::shared_ptr<Timer>> ups = updates_;
  for (auto& t : ups) {
    if (t->dead || paused(*t)) continue;
    double d = advance(*t);
    fnd::RefPtr<Node> hold(t->target);
    t->target->update(static_cast<float>(d));
  }

  std::vector<std::shared_ptr<Timer>> timers = timers_;
  for (auto& t : timers) {
    if (t->dead || paused(*t)) continue;
    t->elapsed += advance(*t);
    double due = t->useDelay ? t->delay : t->interval;
    if (t->elapsed + kEpsilon < due) continue;
    float fireElapsed = static_cast<float>(t->elapsed);
    t->elapsed = 0;
    t->useDelay = false;
    bool last = t->repeat != kRepeatForever && t->fired >= t->repeat;
    ++t->fired;
    auto callback = t->callback;  // the timer may be unscheduled (or rescheduled) by its own callback
    fnd::RefPtr<Node> hold(t->target);
    if (last) removeTimer(t);
    callback(fireElapsed);
  }

  ++frame_;
  updating_ = false;
  prune();
}

}  // namespace eng
