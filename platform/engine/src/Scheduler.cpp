#include "engine/Scheduler.h"

#include <algorithm>
#include <limits>

#include "engine/Node.h"

namespace eng {

struct Scheduler::Timer : detail::BookEntry<Timer> {
  std::string key;  // empty for the per-frame update
  std::function<void(float)> callback;
  double interval = 0;
  double delay = 0;  // first interval when > 0
  bool useDelay = false;
  unsigned repeat = kRepeatForever;
  unsigned fired = 0;
  double elapsed = 0;
  bool isUpdate = false;
};

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

void Scheduler::schedule(Node* target, std::string key, std::function<void(float)> callback, float interval,
                         bool paused, unsigned repeat, float delay) {
  if (!target || !callback) return;
  auto& tg = book_.record(target, paused);
  for (auto& t : tg.entries) {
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
  t->key = std::move(key);
  t->callback = std::move(callback);
  t->interval = std::max(0.0f, interval);
  t->repeat = repeat;
  t->delay = delay;
  t->useDelay = delay > 0;
  // The first run after now counts zero time, unless this is a timer callback of the run now going
  // on: then the time of the next frame counts fully.
  book_.add(tg, target, t);
  timers_.push_back(t);
}

void Scheduler::scheduleUpdate(Node* target, bool paused) {
  if (!target) return;
  auto& tg = book_.record(target, paused);
  for (auto& t : tg.entries)
    if (!t->dead && t->isUpdate) return;
  auto t = std::make_shared<Timer>();
  t->isUpdate = true;
  book_.add(tg, target, t);
  updates_.push_back(t);
}

void Scheduler::removeTimer(const std::shared_ptr<Timer>& t) {
  book_.kill(*t);
  t->callback = nullptr;  // safe: a firing timer holds its own copy of the callback
}

void Scheduler::unscheduleUpdate(Node* target) {
  auto* tg = book_.find(target);
  if (!tg) return;
  for (auto& t : tg->entries)
    if (t->isUpdate && !t->dead) removeTimer(t);
  if (!book_.updating()) prune();
}

void Scheduler::unschedule(Node* target, std::string_view key) {
  auto* tg = book_.find(target);
  if (!tg) return;
  for (auto& t : tg->entries)
    if (!t->isUpdate && !t->dead && t->key == key) removeTimer(t);
  if (!book_.updating()) prune();
}

void Scheduler::unscheduleAll(Node* target) {
  auto* tg = book_.find(target);
  if (!tg) return;
  for (auto& t : tg->entries)
    if (!t->dead) removeTimer(t);
  if (!book_.updating()) prune();
}

void Scheduler::unscheduleEverything() {
  for (auto& [node, tg] : book_.records())
    for (auto& t : tg.entries)
      if (!t->dead) removeTimer(t);
  if (!book_.updating()) prune();
}

bool Scheduler::isScheduled(const Node* target, std::string_view key) const {
  const auto* tg = book_.find(target);
  if (!tg) return false;
  for (auto& t : tg->entries)
    if (!t->isUpdate && !t->dead && t->key == key) return true;
  return false;
}

void Scheduler::pauseTarget(Node* target) { book_.pause(target); }

// A timer that never ran starts counting from its first running frame.
void Scheduler::resumeTarget(Node* target) { book_.resume(target); }

bool Scheduler::isTargetPaused(const Node* target) const { return book_.isPaused(target); }

size_t Scheduler::timerCount() const {
  size_t n = 0;
  for (auto& t : timers_)
    if (!t->dead) ++n;
  for (auto& t : updates_)
    if (!t->dead) ++n;
  return n;
}

double Scheduler::shortestInterval() const {
  double least = std::numeric_limits<double>::infinity();
  for (auto& t : updates_)
    if (!t->dead && !t->owner->paused) return 0;
  for (auto& t : timers_)
    if (!t->dead && !t->owner->paused) least = std::min(least, t->useDelay ? t->delay : t->interval);
  return least;
}

void Scheduler::prune() { book_.prune(updates_, timers_); }

void Scheduler::update(float dt) {
  book_.beginUpdate();
  const double step = dt;
  auto advance = [&](Timer& t) { return book_.stepFor(t, step); };
  // A live timer's record stays until the timer is pruned, which waits for the end of this run.
  auto paused = [](const Timer& t) { return t.owner->paused; };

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

  book_.endUpdate();
  prune();
}

}  // namespace eng
