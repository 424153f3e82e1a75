#pragma once
// VLEventManager: the farm event queue. Producers anywhere push VLEvents; the farm scene binds
// itself as the receiver while it exists and takes one event at a time, highest rank first
// (priority, then secondary key). Events of equal rank leave in the order they arrived.
//
// Pushing is safe from any thread: the queue is guarded by a lock, and the receiver's handlers
// are performed outside it. The receiver is not owned: a scene unbinds (setEventReciever(nullptr))
// before it goes away.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "VLEvent.h"
#include "foundation/Ref.h"

// What the queue calls on its receiver: perform the named operation, with the event for the
// direct handler (null for the loop handler). An operation the receiver does not have is ignored.
class VLEventReceiver {
 public:
  virtual ~VLEventReceiver() = default;
  virtual void performEventOperation(const std::string& operation, VLEvent* event) = 0;
};

class VLEventManager {
 public:
  // The farm queue, made on first use; lives for the rest of the run.
  static VLEventManager& farmEventManager();
  // A second queue of the same kind; no part of the game uses it.
  static VLEventManager& worldMapEventManager();
  // Empties the singleton and unbinds it (it stays usable).
  static void destroyFarmEventManager();
  static void destroyWorldMapEventManager();

  // A queue of its own (tests, tools); the game uses the singletons.
  VLEventManager() = default;
  VLEventManager(const VLEventManager&) = delete;
  VLEventManager& operator=(const VLEventManager&) = delete;

  // Queues the event, then performs the loop handler on the bound receiver.
  void pushEvent(fnd::RefPtr<VLEvent> event);
  // Hands the event to the bound receiver's direct handler now; queues it (without starting
  // the loop) when no receiver and direct handler are bound.
  void pushEventAndExecute(fnd::RefPtr<VLEvent> event);
  // Removes and returns the top event; null when the queue is empty.
  fnd::RefPtr<VLEvent> popEvent();
  int eventCount() const;
  // The top event's priority / filter; 0 when the queue is empty.
  int32_t topEventPriority() const;
  int32_t topEventFilter() const;
  // Whether a queued event names that callback; the queue is unchanged.
  bool existCheck(const std::string& callback) const;
  bool didEventAdd() const;
  void resetEventAddFlag();
  void removeAllEvents();

  void setRecieverRef(VLEventReceiver* receiver, std::string eventRoopHandler, std::string eventHandler,
                      std::string direct);
  // Sets the receiver; null also clears the three handlers.
  void setEventReciever(VLEventReceiver* receiver);
  VLEventReceiver* eventReciever() const;
  std::string eventHandler() const;

  // The queued events, highest rank first (for tools and tests).
  std::vector<fnd::RefPtr<VLEvent>> snapshot() const;

 private:
  struct Entry {
    fnd::RefPtr<VLEvent> event;
    uint64_t sequence;  // arrival order: earlier wins among equal ranks
  };
  static bool below(const Entry& a, const Entry& b);
  void insert(fnd::RefPtr<VLEvent> event);

  mutable std::mutex mutex_;
  std::vector<Entry> heap_;  // max-heap under below()
  uint64_t nextSequence_ = 0;
  bool didEventAdd_ = false;
  VLEventReceiver* receiver_ = nullptr;
  std::string eventRoopHandler_, eventHandler_, directEventHandler_;
};
