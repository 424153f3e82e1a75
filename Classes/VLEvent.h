#pragma once
// VLEvent: one request for the farm scene's attention outside a direct tap (a level-up, a quest
// completion, a sale offer ...). It names the farm-scene operation to perform and carries the
// integer that operation reads; the farm event queue orders events by priority.

#include <cstdint>
#include <string>

#include "foundation/Ref.h"

// The priorities in use; higher runs first. Events above 60 run even while the farm's input is
// disabled under a popup.
enum class EventPriority : int32_t {
  LevelUp = 52,
  Normal = 57,
  QuestRequeue = 58,
  Default = 59,
  Immediate = 61,
};

class VLEvent : public fnd::Ref {
 public:
  // Priority 59, everything else zero.
  VLEvent() = default;
  // The constructor the game uses: value, priority and callback set, the rest zero.
  static fnd::RefPtr<VLEvent> eventWithValue(int32_t value, EventPriority priority, std::string callback);
  static fnd::RefPtr<VLEvent> eventWithValue(int32_t value, int32_t priority, std::string callback);

  int32_t priority = static_cast<int32_t>(EventPriority::Default);
  int32_t secondaryKey = 0;
  int32_t eventValue = 0;
  int32_t eventFilter = 0;  // ActionMode bits under which the event may run in a placement mode
  int32_t delayTime = 0;
  bool needSerialization = false;
  std::string eventCallback;  // the farm-scene operation to perform

  // Whether this event ranks below `other` (lower priority, or equal and lower secondary key).
  bool ranksBelow(const VLEvent& other) const {
    return priority < other.priority || (priority == other.priority && secondaryKey < other.secondaryKey);
  }
};
