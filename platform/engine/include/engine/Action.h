#pragma once
// Actions: changes of a node over time, run by the action manager once a frame.
//
// Timing rule: an interval action's progress is t = elapsed / duration, clamped to [0, 1]; it is
// done when elapsed reaches the duration (within 1e-5 s). The first frame an action runs counts as
// zero time (it is set to its start), so an action of n frames' duration started before a frame's
// logic reaches its end on the (n + 1)th frame: a 0.2 s action at 60 frames a second ends on the
// 13th. An action started from inside the action manager's own run (by a callback action) counts
// from that frame instead.
//
// A sequence splits its time by the ratio of its parts' durations and runs each instant part exactly
// once when its slot is passed, even within one long frame.
//
// Only the action manager steps running actions, and it holds each one (and so its parts) for the
// whole of its step: an action's own code need not hold itself against a callback that stops it.

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/TargetBook.h"
#include "foundation/Ref.h"

namespace eng {

class Node;

constexpr int kActionTagInvalid = -1;

class Action : public fnd::Ref {
 public:
  ~Action() override = default;

  void setTag(int tag) { tag_ = tag; }
  int tag() const { return tag_; }
  Node* target() const { return target_; }
  Node* originalTarget() const { return originalTarget_; }

  // A fresh copy, not started.
  virtual fnd::RefPtr<Action> clone() const = 0;
  // The opposite action, or null when there is none.
  virtual fnd::RefPtr<Action> reverse() const { return nullptr; }

  virtual void startWithTarget(Node* target);
  // Ends the action; a stopped action no longer touches its target (target() becomes null), so
  // composite actions notice when a part's callback stopped them in mid-step.
  virtual void stop();
  bool isStopped() const { return target_ == nullptr; }
  virtual bool isDone() const { return true; }
  virtual void step(float dt) {}
  // t in [0, 1].
  virtual void update(float t) {}
  // Asks for the memory the next step will read of the parts `depth` levels below this action's
  // own (0: its own parts), so that the manager can ask ahead for a whole composite in stages.
  virtual void prefetchParts(int depth) const {}

 protected:
  Node* target_ = nullptr;
  Node* originalTarget_ = nullptr;
  int tag_ = kActionTagInvalid;

 private:
  friend class ActionManager;
  bool inManager_ = false;  // running on a node now
};

class FiniteTimeAction : public Action {
 public:
  float duration() const { return duration_; }
  void setDuration(float d) { duration_ = d; }

 protected:
  float duration_ = 0;
};

class ActionInterval : public FiniteTimeAction {
 public:
  static constexpr double kEpsilon = 1e-5;
  void startWithTarget(Node* target) override;
  bool isDone() const override;
  void step(float dt) override;
  double elapsed() const { return elapsed_; }

 protected:
  explicit ActionInterval(float duration) { duration_ = duration > 0 ? duration : 0; }
  double elapsed_ = 0;
};

class ActionInstant : public FiniteTimeAction {
 public:
  bool isDone() const override { return done_; }
  void startWithTarget(Node* target) override;
  void step(float dt) override;

 protected:
  bool done_ = false;
};

// Runs the actions of every node. A node's actions step in the order they were started.
class ActionManager {
 public:
  ActionManager();
  ~ActionManager();

  void addAction(Action* action, Node* target, bool paused);
  void removeAllFromTarget(Node* target);
  void removeAction(Action* action);
  void removeByTag(int tag, Node* target);
  // The first running (not yet finished) action of the target with this tag.
  Action* getByTag(int tag, const Node* target) const;
  size_t numberOfRunningActions(const Node* target) const;
  size_t totalRunningActions() const;
  void pauseTarget(Node* target);
  void resumeTarget(Node* target);
  void removeEverything();

  void update(float dt);

 private:
  struct Entry;
  void prune();
  // Prunes only once stopped entries make up half of the list, so stopping the actions of many
  // nodes one by one (a whole map refreshed) stays linear instead of quadratic.
  void pruneIfWorthIt();
  // Marks an entry stopped (pruned later) and stops its action.
  void stopEntry(Entry& e);
  void prefetchAfter(size_t i, size_t count) const;
  // How many entries ahead the step asks for memory: an entry, then its action, node and record,
  // then the action's parts one level down at each place nearer.
  static constexpr size_t kPrefetchAhead = 5;

  std::vector<std::shared_ptr<Entry>> entries_;
  // Each target's running actions and paused flag.
  detail::TargetBook<Entry> book_;
};

}  // namespace eng
