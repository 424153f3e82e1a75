// The game-server client's watcher over the platform's: what it reports, on which thread, and
// that it stops reporting when unscheduled.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "foundation/RunLoop.h"
#include "tessaly/Reachability.h"

using tessaly::ProbeReachability;

namespace {

void drainMain() {
  for (int i = 0; i < 50 && fnd::RunLoop::main().pending() > 0; ++i) fnd::RunLoop::main().drain();
}

TEST(ProbeReachability, WhatIsThereWhenScheduledIsNoChange) {
  std::atomic<uint32_t> probed{0x2};
  ProbeReachability watcher([&] { return std::optional<uint32_t>(probed.load()); });
  EXPECT_EQ(watcher.flags(), 0x2u);
  probed = 0x0;  // changes while nobody watches
  int changes = 0;
  ASSERT_TRUE(watcher.schedule([&] { ++changes; }));
  EXPECT_EQ(watcher.flags(), 0x0u);
  drainMain();
  EXPECT_EQ(changes, 0);
  // Scheduling again replaces the callback; the old one hears nothing more.
  int later = 0;
  ASSERT_TRUE(watcher.schedule([&] { ++later; }));
  probed = 0x2;
  watcher.poll();
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(later, 1);
}

TEST(ProbeReachability, AChangeReadOffTheMainThreadIsReportedOnTheMainLoop) {
  std::atomic<uint32_t> probed{0x2};
  ProbeReachability watcher([&] { return std::optional<uint32_t>(probed.load()); });
  std::atomic<int> changes{0};
  std::atomic<bool> onMain{false};
  ASSERT_TRUE(watcher.schedule([&] {
    onMain = fnd::isMainThread();
    ++changes;
  }));
  probed = 0x40002;
  std::optional<uint32_t> read;
  std::thread([&] { read = watcher.flags(); }).join();
  EXPECT_EQ(read, 0x40002u) << "the reader gets the flags it read";
  EXPECT_EQ(changes, 0);
  drainMain();
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(onMain);
}

TEST(ProbeReachability, NothingIsReportedOnceUnscheduled) {
  std::atomic<uint32_t> probed{0x2};
  int changes = 0;
  {
    ProbeReachability watcher([&] { return std::optional<uint32_t>(probed.load()); });
    ASSERT_TRUE(watcher.schedule([&] { ++changes; }));
    // A change read off the main thread waits on the main loop when the watcher is unscheduled.
    probed = 0x0;
    std::thread([&] { watcher.poll(); }).join();
    watcher.unschedule();
    drainMain();
    EXPECT_EQ(changes, 0);
    probed = 0x2;
    watcher.poll();
    EXPECT_EQ(changes, 0);
    ASSERT_TRUE(watcher.schedule([&] { ++changes; }));
    probed = 0x0;
    std::thread([&] { watcher.poll(); }).join();
  }
  // The watcher is gone before its queued change comes up.
  drainMain();
  EXPECT_EQ(changes, 0);
}

}  // namespace
