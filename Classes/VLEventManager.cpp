#include "VLEventManager.h"

#include <algorithm>

VLEventManager& VLEventManager::farmEventManager() {
  static VLEventManager manager;
  return manager;
}

VLEventManager& VLEventManager::worldMapEventManager() {
  static VLEventManager manager;
  return manager;
}

void VLEventManager::destroyFarmEventManager() {
  farmEventManager().setEventReciever(nullptr);
  farmEventManager().removeAllEvents();
  farmEventManager().resetEventAddFlag();
}

void VLEventManager::destroyWorldMapEventManager() {
  worldMapEventManager().setEventReciever(nullptr);
  worldMapEventManager().removeAllEvents();
  worldMapEventManager().resetEventAddFlag();
}

bool VLEventManager::below(const Entry& a, const Entry& b) {
  if (a.event->ranksBelow(*b.event)) return true;
  if (b.event->ranksBelow(*a.event)) return false;
  return a.sequence > b.sequence;  // the later arrival ranks below
}

void VLEventManager::insert(fnd::RefPtr<VLEvent> event) {
  didEventAdd_ = true;
  heap_.push_back(Entry{std::move(event), nextSequence_++});
  std::push_heap(heap_.begin(), heap_.end(), below);
}

void VLEventManager::pushEvent(fnd::RefPtr<VLEvent> event) {
  if (!event) return;
  VLEventReceiver* receiver;
  std::string loop;
  {
    std::lock_guard lock(mutex_);
    insert(std::move(event));
    receiver = receiver_;
    loop = eventRoopHandler_;
  }
  if (receiver && !loop.empty()) receiver->performEventOperation(loop, nullptr);
}

void VLEventManager::pushEventAndExecute(fnd::RefPtr<VLEvent> event) {
  if (!event) return;
  VLEventReceiver* receiver;
  std::string direct;
  {
    std::lock_guard lock(mutex_);
    receiver = receiver_;
    direct = directEventHandler_;
    if (!receiver || direct.empty()) {
      insert(std::move(event));
      return;
    }
  }
  receiver->performEventOperation(direct, event.get());
}

fnd::RefPtr<VLEvent> VLEventManager::popEvent() {
  std::lock_guard lock(mutex_);
  if (heap_.empty()) return nullptr;
  std::pop_heap(heap_.begin(), heap_.end(), below);
  fnd::RefPtr<VLEvent> top = std::move(heap_.back().event);
  heap_.pop_back();
  return top;
}

int VLEventManager::eventCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(heap_.size());
}

int32_t VLEventManager::topEventPriority() const {
  std::lock_guard lock(mutex_);
  return heap_.empty() ? 0 : heap_.front().event->priority;
}

int32_t VLEventManager::topEventFilter() const {
  std::lock_guard lock(mutex_);
  return heap_.empty() ? 0 : heap_.front().event->eventFilter;
}

bool VLEventManager::existCheck(const std::string& callback) const {
  std::lock_guard lock(mutex_);
  return std::any_of(heap_.begin(), heap_.end(),
                     [&](const Entry& e) { return e.event->eventCallback == callback; });
}

bool VLEventManager::didEventAdd() const {
  std::lock_guard lock(mutex_);
  return didEventAdd_;
}

void VLEventManager::resetEventAddFlag() {
  std::lock_guard lock(mutex_);
  didEventAdd_ = false;
}

void VLEventManager::removeAllEvents() {
  std::vector<Entry> gone;
  {
    std::lock_guard lock(mutex_);
    gone.swap(heap_);
  }
}

void VLEventManager::setRecieverRef(VLEventReceiver* receiver, std::string eventRoopHandler, std::string eventHandler,
                                    std::string direct) {
  std::lock_guard lock(mutex_);
  receiver_ = receiver;
  eventRoopHandler_ = std::move(eventRoopHandler);
  eventHandler_ = std::move(eventHandler);
  directEventHandler_ = std::move(direct);
}

void VLEventManager::setEventReciever(VLEventReceiver* receiver) {
  std::lock_guard lock(mutex_);
  receiver_ = receiver;
  if (!receiver) {
    eventRoopHandler_.clear();
    eventHandler_.clear();
    directEventHandler_.clear();
  }
}

VLEventReceiver* VLEventManager::eventReciever() const {
  std::lock_guard lock(mutex_);
  return receiver_;
}

std::string VLEventManager::eventHandler() const {
  std::lock_guard lock(mutex_);
  return eventHandler_;
}

std::vector<fnd::RefPtr<VLEvent>> VLEventManager::snapshot() const {
  std::vector<Entry> copy;
  {
    std::lock_guard lock(mutex_);
    copy = heap_;
  }
  std::sort(copy.begin(), copy.end(), [](const Entry& a, const Entry& b) { return below(b, a); });
  std::vector<fnd::RefPtr<VLEvent>> out;
  for (auto& e : copy) out.push_back(e.event);
  return out;
}
