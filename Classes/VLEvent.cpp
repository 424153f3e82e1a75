#include "VLEvent.h"

fnd::RefPtr<VLEvent> VLEvent::eventWithValue(int32_t value, int32_t priority, std::string callback) {
  auto event = fnd::makeRef<VLEvent>();
  event->eventValue = value;
  event->priority = priority;
  event->eventCallback = std::move(callback);
  return event;
}

fnd::RefPtr<VLEvent> VLEvent::eventWithValue(int32_t value, EventPriority priority, std::string callback) {
  return eventWithValue(value, static_cast<int32_t>(priority), std::move(callback));
}
