#include "foundation/Clock.h"

#include <time.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace fnd {
namespace {

struct Installed {
  std::mutex mutex;
  std::shared_ptr<Clock> current;
  std::vector<std::shared_ptr<Clock>> retired;  // kept alive: see setShared
};

Installed& installed() {
  static Installed* i = new Installed();
  return *i;
}

Clock& systemClock() {
  static Clock* c = new Clock();
  return *c;
}

int64_t readBootTime() {
  if (FILE* f = std::fopen("/proc/stat", "r")) {
    char line[256];
    long long btime = 0;
    while (std::fgets(line, sizeof line, f)) {
      if (std::sscanf(line, "btime %lld", &btime) == 1) break;
    }
    std::fclose(f);
    if (btime > 0) return btime;
  }
  // Without /proc: the wall time now minus the time since boot.
  timespec wall{}, boot{};
  clock_gettime(CLOCK_REALTIME, &wall);
  clock_gettime(CLOCK_BOOTTIME, &boot);
  return static_cast<int64_t>(wall.tv_sec - boot.tv_sec);
}

}  // namespace

Clock& Clock::shared() {
  auto& i = installed();
  std::lock_guard<std::mutex> lock(i.mutex);
  return i.current ? *i.current : systemClock();
}

void Clock::setShared(std::shared_ptr<Clock> clock) {
  auto& i = installed();
  std::lock_guard<std::mutex> lock(i.mutex);
  if (i.current) i.retired.push_back(i.current);
  i.current = std::move(clock);
  // Date::now() reads the same clock, so the whole program sees one time.
  if (i.current) {
    Clock* c = i.current.get();
    Date::setNowSource([c] { return c->now(); });
  } else {
    Date::setNowSource(nullptr);
  }
}

Date Clock::now() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return Date::fromUnix(static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9);
}

double Clock::monotonic() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

int64_t Clock::bootTimeUnix() const {
  static const int64_t boot = readBootTime();
  return boot;
}

ManualClock::ManualClock(Date start) : wallStart_(start.unix()), boot_(static_cast<int64_t>(start.unix()) - 86400) {}

Date ManualClock::now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return Date::fromUnix(wallStart_ + passed_);
}

double ManualClock::monotonic() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return monoStart_ + passed_;
}

int64_t ManualClock::bootTimeUnix() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return boot_;
}

void ManualClock::setNow(Date date) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the wall clock jumps: the monotonic clock keeps its reading.
  wallStart_ = date.unix() - passed_;
}

void ManualClock::advance(double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  passed_ += seconds;
}

void ManualClock::setBootTime(int64_t unixSeconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  boot_ = unixSeconds;
}

}  // namespace fnd
