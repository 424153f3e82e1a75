#include <algorithm>

#include "engine/Action.h"
#include "engine/Node.h"
#include "foundation/Log.h"

namespace eng {

// --- Action basics ---

void Action::startWithTarget(Node* target) {
  target_ = target;
  originalTarget_ = target;
}

void Action::stop() { target_ = nullptr; }

void ActionInterval::startWithTarget(Node* target) {
  FiniteTimeAction::startWithTarget(target);
  elapsed_ = 0;
}

bool ActionInterval::isDone() const { return elapsed_ + kEpsilon >= duration_; }

void ActionInterval::step(float dt) {
  elapsed_ += dt;
  float t = duration_ > 0 ? static_cast<float>(std::clamp(elapsed_ / duration_, 0.0, 1.0)) : 1.0f;
  if (elapsed_ + kEpsilon >= duration_) t = 1.0f;
  update(t);
}

void ActionInstant::startWithTarget(Node* target) {
  FiniteTimeAction::startWithTarget(target);
  done_ = false;
}

void ActionInstant::step(float) {
  done_ = true;
  update(1);
}

// --- ActionManager ---

struct ActionManager::Entry {
  fnd::RefPtr<Action> action;
  Node* target = nullptr;
  Target* owner = nullptr;  // the target's record; it outlives the entry's stay in the lists
  unsigned bornAt = 0;
  bool fresh = true;
  bool dead = false;
};

struct ActionManager::Target {
  bool paused = false;
  std::vector<std::shared_ptr<Entry>> entries;
};

ActionManager::ActionManager() = default;
ActionManager::~ActionManager() = default;

void ActionManager::stopEntry(Entry& e) {
  e.dead = true;
  dirty_ = true;
  ++deadCount_;
  deadTargets_.push_back(e.target);
  e.action->inManager_ = false;
  e.action->stop();
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
  if (!action || !target) return;
  if (action->inManager_) {
    fnd::logWarning("engine", "runAction: this action is running already; run a clone instead");
    return;
  }
  action->inManager_ = true;
  Target& tg = targets_[target];
  tg.paused = paused;  // the caller knows the node's state
  auto e = std::make_shared<Entry>();
  e->action = action;
  e->target = target;
  e->owner = &tg;
  e->bornAt = frame_;
  tg.entries.push_back(e);
  entries_.push_back(e);
  action->startWithTarget(target);
}


void ActionManager::removeAllFromTarget(Node* target) {
  auto it = targets_.find(target);
  if (it == targets_.end()) return;
  // Copy: stopping may run code that touches the manager.
  auto entries = it->second.entries;
  for (auto& e : entries) {
    if (e->dead) continue;
    stopEntry(*e);
  }
  if (!updating_) pruneIfWorthIt();
}

void ActionManager::removeAction(Action* action) {
  for (auto& e : entries_) {
    if (!e->dead && e->action.get() == action) {
      stopEntry(*e);
      break;
    }
  }
  if (!updating_) pruneIfWorthIt();
}

void ActionManager::removeByTag(int tag, Node* target) {
  auto it = targets_.find(target);
  if (it == targets_.end()) return;
  for (auto& e : it->second.entries) {
    if (!e->dead && e->action->tag() == tag) {
      stopEntry(*e);
      break;
    }
  }
  if (!updating_) pruneIfWorthIt();
}

Action* ActionManager::getByTag(int tag, const Node* target) const {
  auto it = targets_.find(target);
  if (it == targets_.end()) return nullptr;
  for (auto& e : it->second.entries)
    if (!e->dead && e->action->tag() == tag) return e->action.get();
  return nullptr;
}

size_t ActionManager::numberOfRunningActions(const Node* target) const {
  auto it = targets_.find(target);
  if (it == targets_.end()) return 0;
  size_t n = 0;
  for (auto& e : it->second.entries)
    if (!e->dead) ++n;
  return n;
}

size_t ActionManager::totalRunningActions() const {
  size_t n = 0;
  for (auto& e : entries_)
    if (!e->dead) ++n;
  return n;
}

void ActionManager::pauseTarget(Node* target) {
  auto it = targets_.find(target);
  if (it != targets_.end()) it->second.paused = true;
}

void ActionManager::resumeTarget(Node* target) {
  auto it = targets_.find(target);
  if (it == targets_.end() || !it->second.paused) return;
  it->second.paused = false;
  // An action that waited for its node starts counting when the node starts running.
  for (auto& e : it->second.entries)
    if (e->fresh) e->bornAt = frame_;
}

void ActionManager::removeEverything() {
  auto entries = entries_;
  for (auto& e : entries) {
    if (e->dead) continue;
    stopEntry(*e);
  }
  if (!updating_) pruneIfWorthIt();
}

void ActionManager::pruneIfWorthIt() {
  if (deadCount_ * 2 >= entries_.size()) prune();
}

void ActionManager::prune() {
  if (!dirty_) return;
  dirty_ = false;
  deadCount_ = 0;
  auto deadPred = [](const std::shared_ptr<Entry>& e) { return e->dead; };
  std::erase_if(entries_, deadPred);
  for (const Node* n : deadTargets_) {
    auto it = targets_.find(n);
    if (it == targets_.end()) continue;
    std::erase_if(it->second.entries, deadPred);
    if (it->second.entries.empty()) targets_.erase(it);
  }
  deadTargets_.clear();
}

void ActionManager::update(float dt) {
  updating_ = true;
  // Actions started during this run wait for the next frame. Nothing is pruned while updating, so
  // the entries stay where they are (the list only grows).
  const size_t count = entries_.size();
  for (size_t i = 0; i < count; ++i) {
    Entry* e = entries_[i].get();
    if (e->dead || e->owner->paused) continue;
    float d = dt;
    if (e->fresh) {
      e->fresh = false;
      if (e->bornAt == frame_) d = 0;
    }
    // The node and the action stay alive to the end of the step, whatever the step's callbacks do.
    fnd::RefPtr<Node> holdTarget(e->target);
    fnd::RefPtr<Action> holdAction(e->action);
    e->action->step(d);
    if (!e->dead && e->action->isDone()) {
      stopEntry(*e);
    }
  }
  ++frame_;
  updating_ = false;
  prune();
}

}  // namespace eng
