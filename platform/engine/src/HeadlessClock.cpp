/*
 * Installs a manual clock as the shared one while it lives, and steps it and the director together
 * in fixed frames.
 */
#include "engine/HeadlessClock.h"

#include "engine/Director.h"

#include <cmath>

namespace eng {

HeadlessClock::HeadlessClock() : HeadlessClock(std::make_shared<fnd::ManualClock>()) {}

HeadlessClock::HeadlessClock(std::shared_ptr<fnd::ManualClock> clock) : clock_(std::move(clock)) {
  fnd::Clock::setShared(clock_);
}

HeadlessClock::~HeadlessClock() { fnd::Clock::setShared(nullptr); }

void HeadlessClock::stepFrames(int n, RenderContext* ctx) {
  for (int i = 0; i < n; ++i) {
    // The clock moves first, so the tick sees this frame's time.
    clock_->advance(kFrame);
    ++frames_;
    Director::shared().tick(kFrame, ctx);
  }
}

// Rounds to the nearest frame: 1.4 frames' worth of seconds gives 1, 0.4 gives none.
int HeadlessClock::framesIn(double seconds) {
  return seconds > 0 ? static_cast<int>(std::lround(seconds / kFrame)) : 0;
}

void HeadlessClock::advance(double seconds) { stepFrames(framesIn(seconds)); }

void HeadlessClock::advanceWallClock(double seconds) {
  if (seconds > 0) clock_->advance(seconds);
}

}  // namespace eng
