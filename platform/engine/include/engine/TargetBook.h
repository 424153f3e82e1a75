#pragma once
// The per-node bookkeeping the scheduler (timers) and the action manager (running actions)
// share: one record per node with its paused flag and its entries, the frame count that decides
// when an entry's time starts, and the removal of stopped entries. Entries stopped while the
// owner walks its lists (a timer callback or an action step stopping others, or itself) are only
// marked; they leave the lists when the walk is over, so no list changes under a walker.

#include <memory>
#include <unordered_map>
#include <vector>

namespace eng {

class Node;

namespace detail {

template <typename E>
struct TargetRecord {
  bool paused = false;
  std::vector<std::shared_ptr<E>> entries;  // in the order they were added
};

// What each booked entry carries; an entry type E derives from BookEntry<E>.
template <typename E>
struct BookEntry {
  Node* target = nullptr;
  TargetRecord<E>* owner = nullptr;  // the target's record; it outlives the entry's stay in the lists
  unsigned bornAt = 0;               // the frame whose first sighting counts as zero time
  bool fresh = true;                 // not yet seen by a running update
  bool dead = false;                 // stopped; leaves the lists at the next prune
};

template <typename E>
class TargetBook {
 public:
  using Record = TargetRecord<E>;

  // The record of `target`, made when missing. `paused` is the node's state now (the caller
  // knows it); that also resets a record left by an earlier node at the same address whose
  // entries are not pruned yet.
  Record& record(Node* target, bool paused) {
    Record& r = records_[target];
    r.paused = paused;
    return r;
  }
  Record* find(const Node* target) {
    auto it = records_.find(target);
    return it == records_.end() ? nullptr : &it->second;
  }
  const Record* find(const Node* target) const {
    auto it = records_.find(target);
    return it == records_.end() ? nullptr : &it->second;
  }
  std::unordered_map<const Node*, Record>& records() { return records_; }

  // Adds an entry to the target's record; its time starts with the next run of the owner's
  // update, or already in the run going on now when added from inside it (the frame is only
  // counted up at the end of a run).
  void add(Record& r, Node* target, const std::shared_ptr<E>& e) {
    e->target = target;
    e->owner = &r;
    e->bornAt = frame_;
    r.entries.push_back(e);
  }

  void pause(const Node* target) {
    if (Record* r = find(target)) r->paused = true;
  }
  void resume(const Node* target) {
    Record* r = find(target);
    if (!r || !r->paused) return;
    r->paused = false;
    // An entry that waited for its node starts counting when the node starts running.
    for (auto& e : r->entries)
      if (e->fresh) e->bornAt = frame_;
  }
  bool isPaused(const Node* target) const {
    const Record* r = find(target);
    return r && r->paused;
  }

  // Marks an entry stopped; it leaves the lists at the next prune.
  void kill(E& e) {
    e.dead = true;
    dirty_ = true;
    ++deadSincePrune_;
    deadTargets_.push_back(e.target);
  }
  size_t deadSincePrune() const { return deadSincePrune_; }

  // A run of the owner's update: nothing is pruned until it ends.
  bool updating() const { return updating_; }
  void beginUpdate() { updating_ = true; }
  void endUpdate() {
    ++frame_;
    updating_ = false;
  }
  // The time an entry's step takes this run: none at its first sighting in the run it was born
  // in, else the frame's.
  template <typename T>
  T stepFor(E& e, T dt) const {
    if (e.fresh) {
      e.fresh = false;
      if (e.bornAt == frame_) return T(0);
    }
    return dt;
  }

  // Drops the stopped entries from each of the owner's lists and from the records that had
  // some; a record left empty goes.
  template <typename... Lists>
  void prune(Lists&... lists) {
    if (!dirty_) return;
    dirty_ = false;
    deadSincePrune_ = 0;
    auto deadPred = [](const std::shared_ptr<E>& e) { return e->dead; };
    (std::erase_if(lists, deadPred), ...);
    for (const Node* n : deadTargets_) {
      auto it = records_.find(n);
      if (it == records_.end()) continue;
      std::erase_if(it->second.entries, deadPred);
      if (it->second.entries.empty()) records_.erase(it);
    }
    deadTargets_.clear();
  }

 private:
  std::unordered_map<const Node*, Record> records_;
  // Targets with stopped entries since the last prune (the only ones prune has to visit).
  std::vector<const Node*> deadTargets_;
  unsigned frame_ = 0;  // counts finished runs of the owner's update
  bool updating_ = false;
  bool dirty_ = false;
  size_t deadSincePrune_ = 0;
};

}  // namespace detail
}  // namespace eng
