#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/RunLoop.h"

using namespace fnd;

namespace {

struct InlineMode {
  explicit InlineMode(bool on) : before(dispatch::inlineMode()) { dispatch::setInlineMode(on); }
  ~InlineMode() { dispatch::setInlineMode(before); }
  bool before;
};

}  // namespace

TEST(SysRunLoop, TasksRunInPostOrderAndOnlyWhenDrained) {
  RunLoop loop;
  std::vector<int> order;
  for (int i = 0; i < 5; ++i) loop.post([&order, i] { order.push_back(i); });
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(loop.pending(), 5u);
  EXPECT_EQ(loop.drain(2), 2u);
  EXPECT_EQ(order, (std::vector<int>{0, 1}));
  EXPECT_EQ(loop.drain(), 3u);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(loop.drain(), 0u);
}

TEST(SysRunLoop, TaskPostedDuringDrainWaitsForTheNextDrain) {
  RunLoop loop;
  int runs = 0;
  std::function<void()> again = [&] {
    ++runs;
    loop.post(again);
  };
  loop.post(again);
  EXPECT_EQ(loop.drain(), 1u);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(loop.pending(), 1u);
  loop.clear();
  EXPECT_EQ(loop.drain(), 0u);
}

TEST(SysRunLoop, ThrowingTaskIsDroppedAndTheRestStillRun) {
  RunLoop loop;
  int after = 0;
  loop.post([] { throw std::runtime_error("boom"); });
  loop.post([&] { ++after; });
  EXPECT_EQ(loop.drain(), 2u);
  EXPECT_EQ(after, 1);
}

TEST(SysRunLoop, MainThreadIsRecognised) {
  EXPECT_TRUE(isMainThread());
  EXPECT_EQ(RunLoop::current(), &RunLoop::main());
  bool otherIsMain = true;
  RunLoop* otherCurrent = &RunLoop::main();
  std::thread([&] {
    otherIsMain = isMainThread();
    otherCurrent = RunLoop::current();
  }).join();
  EXPECT_FALSE(otherIsMain);
  EXPECT_EQ(otherCurrent, nullptr);
}

TEST(SysRunLoop, BackgroundThreadsHandWorkToTheMainQueue) {
  InlineMode mode(false);
  RunLoop::main().clear();
  constexpr int kThreads = 4, kPosts = 50;
  std::atomic<int> ranOffMain{0};
  std::vector<std::vector<int>> seen(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    dispatch::detachThread([&, t] {
      if (!isMainThread()) ++ranOffMain;
      for (int i = 0; i < kPosts; ++i)
        dispatch::async_main([&, t, i] {
          EXPECT_TRUE(isMainThread());
          seen[t].push_back(i);
        });
    });
  }
  dispatch::async_global([&] {
    if (!isMainThread()) ++ranOffMain;
  });
  ASSERT_TRUE(dispatch::waitForBackgroundWork(10));
  EXPECT_EQ(ranOffMain.load(), kThreads + 1);
  EXPECT_EQ(RunLoop::main().drain(), size_t(kThreads * kPosts));
  // Each thread's posts arrive in the order that thread made them.
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), size_t(kPosts));
    for (int i = 0; i < kPosts; ++i) EXPECT_EQ(seen[t][i], i);
  }
}

TEST(SysRunLoop, InlineModeRunsBackgroundWorkAtTheCallSite) {
  InlineMode mode(true);
  RunLoop::main().clear();
  std::vector<std::string> trace;
  dispatch::detachThread([&] {
    trace.push_back("thread");
    dispatch::async_main([&] { trace.push_back("main"); });
  });
  dispatch::async_global([&] { trace.push_back("global"); });
  EXPECT_EQ(trace, (std::vector<std::string>{"thread", "global"}));
  EXPECT_EQ(dispatch::backgroundJobsInFlight(), 0u);
  RunLoop::main().drain();
  EXPECT_EQ(trace, (std::vector<std::string>{"thread", "global", "main"}));
}

TEST(SysRunLoop, RunUntilWaitsForWorkFromAThread) {
  InlineMode mode(false);
  RunLoop::main().clear();
  bool done = false;
  dispatch::detachThread([&] { dispatch::async_main([&] { done = true; }); });
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }, 10));
  dispatch::waitForBackgroundWork(10);
}
