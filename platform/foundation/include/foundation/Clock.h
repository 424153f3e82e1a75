#pragma once
// The one clock of the program. Everything that asks "what time is it" (growth timers, sales,
// the clock check, notification dates) goes through Clock::shared(), so a test or the headless
// engine can install a ManualClock and step time exactly.

#include <cstdint>
#include <memory>
#include <mutex>

#include "foundation/Date.h"

namespace fnd {

class Clock {
 public:
  virtual ~Clock() = default;

  // The installed clock; the system clock unless setShared installed another.
  static Clock& shared();
  // Installs a clock for the whole program (nullptr restores the system clock). A clock that is
  // replaced stays alive, so references taken from shared() earlier never dangle.
  static void setShared(std::shared_ptr<Clock> clock);

  // Wall-clock time (may jump when the user sets the clock).
  virtual Date now() const;
  // Seconds on a clock that never jumps, from an arbitrary origin.
  virtual double monotonic() const;
  // Whole seconds since 1970 at which the machine started (the btime of /proc/stat).
  virtual int64_t bootTimeUnix() const;
};

// A clock moved only by hand: set the wall time, advance both wall and monotonic time.
class ManualClock : public Clock {
 public:
  explicit ManualClock(Date start = Date::fromUnix(1370077500.0));  // 2013-06-01 09:05:00 UTC

  Date now() const override;
  double monotonic() const override;
  int64_t bootTimeUnix() const override;

  // Moves the wall clock only, as a user changing the device clock would.
  void setNow(Date date);
  // Lets `seconds` pass: wall and monotonic time move together.
  void advance(double seconds);
  void setBootTime(int64_t unixSeconds);

 private:
  mutable std::mutex mutex_;
  // The wall time is kept as a start plus the time passed since, so that millions of small steps
  // (1/60 s frames) add up exactly enough: a large number plus a small step loses the step's
  // low digits at every addition.
  double wallStart_;
  double passed_ = 0;
  double monoStart_ = 1000.0;
  int64_t boot_;
};

}  // namespace fnd
