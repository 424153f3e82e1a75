#include "engine/HeadlessClock.h"

#include "engine/Director.h"

namespace eng {

HeadlessClock::HeadlessClock() : HeadlessClock(std::make_shared<fnd::ManualClock>()) {}

HeadlessClock::HeadlessClock(std::shared_ptr<fnd::ManualClock> clock) : clock_(std::move(clock)) {
  fnd::Clock::setShared(clock_);
}

HeadlessClock::~HeadlessClock() { fnd::Clock::setShared(nullptr); }

void HeadlessClock::stepFrames(int n, RenderContext* ctx) {
  for (int i = 0; i < n; ++i) {
    clock_->advance(kFrame);
    ++frames_;
    Director::shared().tick(kFrame, ctx);
  }
}

void HeadlessClock::advance(double seconds, RenderContext* ctx) {
  if (seconds <= 0) return;
  clock_->advance(seconds);
  Director::shared().tick(seconds, ctx);
}

void HeadlessClock::advanceWallClock(double seconds) {
  if (seconds > 0) clock_->advance(seconds);
}

}  // namespace eng
