#pragma once
// Time for headless runs and tests: a manual clock installed as the program's clock, moved only
// here. stepFrames advances wall time and the director together, exactly 1/60 s a frame;
// advance runs a stretch of frames undrawn; advanceWallClock lets wall time pass without frames
// (the device asleep, the app away).

#include <memory>

#include "foundation/Clock.h"

namespace eng {

class RenderContext;

class HeadlessClock {
 public:
  static constexpr double kFrame = 1.0 / 60;

  // Installs a new ManualClock (starting at its default date) as fnd::Clock::shared().
  HeadlessClock();
  // Uses and installs the given clock.
  explicit HeadlessClock(std::shared_ptr<fnd::ManualClock> clock);
  // Puts the system clock back.
  ~HeadlessClock();
  HeadlessClock(const HeadlessClock&) = delete;
  HeadlessClock& operator=(const HeadlessClock&) = delete;

  // n frames: for each, the clock moves 1/60 s, then the director runs one frame (drawing into ctx
  // when given).
  void stepFrames(int n = 1, RenderContext* ctx = nullptr);
  // `seconds` of frames (rounded to whole frames) run without drawing: every timer and action
  // runs as it would in a window, only quicker. While the director's animation is stopped (the
  // application away) the frames run no logic and only the clock moves.
  void advance(double seconds);
  // The whole frames in `seconds` (rounded; none for 0 or less).
  static int framesIn(double seconds);
  void advanceWallClock(double seconds);
  fnd::ManualClock& clock() { return *clock_; }
  unsigned long framesStepped() const { return frames_; }

 private:
  std::shared_ptr<fnd::ManualClock> clock_;
  unsigned long frames_ = 0;
};

}  // namespace eng
