#pragma once
// EventLinks: what the event pages open that lives in the social screens. The farm visit installs
// its entry at launch; while it is missing, a visit from the ranking is logged and nothing happens.

#include <functional>

#include "engine/Node.h"
#include "foundation/Value.h"

class EventLinks {
 public:
  EventLinks() = delete;
  // The visit of a ranked player's farm: the ranking row, and whether it comes from the top list
  // (true) or the list around the player (false). The layer returned goes into a new scene.
  static std::function<fnd::RefPtr<eng::Node>(const fnd::Value& row, bool all)> visitRankedFarm;
  static void reset();
};
