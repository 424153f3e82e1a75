#pragma once
// Timers of nodes, run once a frame by the director.
//
// Firing rule: every frame a running timer adds the frame's dt to its elapsed time; when the elapsed
// time reaches the interval (within kEpsilon, so three frames of 1/60 s make 0.05 s) the callback
// fires once with the elapsed time, which then goes back to 0. There is no catch-up: a timer fires
// at most once a frame. The first frame a timer sees counts as zero time, unless the timer was
// scheduled from inside the scheduler's own run (a timer callback) of the frame before: then its
// time already started in that frame.
//
// Per-frame updates (scheduleUpdate) run before interval timers; both in the order scheduled.
// Timers of a paused target (a node that is not running, or was paused) keep their state.

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/TargetBook.h"

namespace eng {

class Node;

class Scheduler {
 public:
  static constexpr double kEpsilon = 1e-5;
  static constexpr unsigned kRepeatForever = UINT_MAX;

  Scheduler();
  ~Scheduler();

  // Schedules (or re-schedules: new interval and callback, elapsed time kept) the timer `key` of
  // `target`. repeat = number of fires after the first (kRepeatForever = no end). `delay` replaces
  // the interval for the first fire.
  void schedule(Node* target, std::string key, std::function<void(float)> callback, float interval, bool paused,
                unsigned repeat = kRepeatForever, float delay = 0);
  // Calls target->update(dt) every frame.
  void scheduleUpdate(Node* target, bool paused);
  void unscheduleUpdate(Node* target);
  void unschedule(Node* target, std::string_view key);
  // Every timer and the update of the target.
  void unscheduleAll(Node* target);
  void unscheduleEverything();
  bool isScheduled(const Node* target, std::string_view key) const;
  void pauseTarget(Node* target);
  void resumeTarget(Node* target);
  bool isTargetPaused(const Node* target) const;
  size_t timerCount() const;
  // The shortest time a running timer waits between two fires (its first delay until it has
  // fired): 0 while a per-frame update or a timer of interval 0 runs, infinity when no timer
  // runs. Frames a small part of it apart fire every timer about as often as frames of 1/60 s.
  double shortestInterval() const;

  // One frame.
  void update(float dt);

 private:
  struct Timer;
  void removeTimer(const std::shared_ptr<Timer>& t);
  void prune();

  std::vector<std::shared_ptr<Timer>> updates_;
  std::vector<std::shared_ptr<Timer>> timers_;
  // Each target's timers (the update included) and paused flag.
  detail::TargetBook<Timer> book_;
};

}  // namespace eng
