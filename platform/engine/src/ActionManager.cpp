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

struct ActionManager::Entry : detail::BookEntry<Entry> {
  fnd::RefPtr<Action> action;
};

ActionManager::ActionManager() = default;
ActionManager::~ActionManager() = default;

void ActionManager::stopEntry(Entry& e) {
  book_.kill(e);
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
  auto& tg = book_.record(target, paused);  // the caller knows the node's state
  auto e = std::make_shared<Entry>();
  e->action = action;
  book_.add(tg, target, e);
  entries_.push_back(e);
  action->startWithTarget(target);
}


void ActionManager::removeAllFromTarget(Node* target) {
  auto* tg = book_.find(target);
  if (!tg) return;
  // Copy: stopping may run code that touches the manager.
  auto entries = tg->entries;
  for (auto& e : entries) {
    if (e->dead) continue;
    stopEntry(*e);
  }
  if (!book_.updating()) pruneIfWorthIt();
}

void ActionManager::removeAction(Action* action) {
  for (auto& e : entries_) {
    if (!e->dead && e->action.get() == action) {
      stopEntry(*e);
      break;
    }
  }
  if (!book_.updating()) pruneIfWorthIt();
}

void ActionManager::removeByTag(int tag, Node* target) {
  auto* tg = book_.find(target);
  if (!tg) return;
  for (auto& e : tg->entries) {
    if (!e->dead && e->action->tag() == tag) {
      stopEntry(*e);
      break;
    }
  }
  if (!book_.updating()) pruneIfWorthIt();
}

Action* ActionManager::getByTag(int tag, const Node* target) const {
  const auto* tg = book_.find(target);
  if (!tg) return nullptr;
  for (auto& e : tg->entries)
    if (!e->dead && e->action->tag() == tag) return e->action.get();
  return nullptr;
}

size_t ActionManager::numberOfRunningActions(const Node* target) const {
  const auto* tg = book_.find(target);
  if (!tg) return 0;
  size_t n = 0;
  for (auto& e : tg->entries)
    if (!e->dead) ++n;
  return n;
}

size_t ActionManager::totalRunningActions() const {
  size_t n = 0;
  for (auto& e : entries_)
    if (!e->dead) ++n;
  return n;
}

void ActionManager::pauseTarget(Node* target) { book_.pause(target); }

// An action that waited for its node starts counting when the node starts running.
void ActionManager::resumeTarget(Node* target) { book_.resume(target); }

void ActionManager::removeEverything() {
  auto entries = entries_;
  for (auto& e : entries) {
    if (e->dead) continue;
    stopEntry(*e);
  }
  if (!book_.updating()) pruneIfWorthIt();
}

void ActionManager::pruneIfWorthIt() {
  if (book_.deadSincePrune() * 2 >= entries_.size()) prune();
}

void ActionManager::prune() { book_.prune(entries_); }

// Entries, their records, nodes and actions (and a composite's parts) lie all over the heap, each
// reached through the one before: a step that waited for each in turn would spend most of its time
// on cache misses. So the manager asks ahead in stages, each reading only what an earlier stage
// asked for: the entry kPrefetchAhead places on, what the entry one place nearer points at (its
// record, node and action), then the action's parts one level deeper at each place nearer.
void ActionManager::prefetchAfter(size_t i, size_t count) const {
  if (i + kPrefetchAhead < count) __builtin_prefetch(entries_[i + kPrefetchAhead].get());
  if (i + kPrefetchAhead - 1 < count) {
    const Entry* e = entries_[i + kPrefetchAhead - 1].get();
    __builtin_prefetch(e->owner);
    prefetchBytes(e->target, sizeof(Node));
    prefetchBytes(e->action.get(), 128);
  }
  for (size_t ahead = kPrefetchAhead - 2; ahead >= 1; --ahead)
    if (i + ahead < count)
      if (const Entry* e = entries_[i + ahead].get(); !e->dead)
        e->action->prefetchParts(int(kPrefetchAhead - 2 - ahead));
}

void ActionManager::update(float dt) {
  book_.beginUpdate();
  // Actions started during this run wait for the next frame. Nothing is pruned while updating, so
  // the entries stay where they are (the list only grows).
  const size_t count = entries_.size();
  for (size_t i = 0; i < count; ++i) {
    Entry* e = entries_[i].get();
    prefetchAfter(i, count);
    if (e->dead || e->owner->paused) continue;
    float d = book_.stepFor(*e, dt);
    // The node stays alive to the end of the step, whatever the step's callbacks do. The action
    // (and so every part of it) is held by its entry, which stays in the list until the run is over.
    fnd::RefPtr<Node> holdTarget(e->target);
    e->action->step(d);
    if (!e->dead && e->action->isDone()) {
      stopEntry(*e);
    }
  }
  book_.endUpdate();
  prune();
}

}  // namespace eng
