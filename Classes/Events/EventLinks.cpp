/*
 * Holds the replaceable farm-visit callback, empty until something assigns it.
 */
#include "Events/EventLinks.h"

std::function<fnd::RefPtr<eng::Node>(const fnd::Value& row, bool all)> EventLinks::visitRankedFarm;

void EventLinks::reset() { visitRankedFarm = nullptr; }
