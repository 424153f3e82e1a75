#pragma once
// The main-thread task queue and the program's ways of starting background work.
//
// All game logic runs on the main thread. Other threads hand work back to it with
// dispatch::async_main (or RunLoop::main().post); the frame loop calls RunLoop::main().drain()
// once per frame, and tests call it by hand. Inline mode makes background work run at once on
// the calling thread, so a test sees the whole hand-off without threads or sleeps.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace fnd {

class RunLoop {
 public:
  using Task = std::function<void()>;

  RunLoop() = default;
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // The queue of the main thread; lives for the whole run.
  static RunLoop& main();
  // The run loop of the calling thread: main() on the main thread, the loop a thread bound with
  // bindToCurrentThread() elsewhere, nullptr otherwise.
  static RunLoop* current();
  // Makes this loop the current() of the calling (non-main) thread until the thread ends.
  void bindToCurrentThread();

  // Queues a task; safe from any thread. Tasks run in the order they were posted.
  void post(Task task);

  // Runs at most `max` of the tasks that were queued when the call began; tasks posted while
  // draining wait for the next drain, so a task that re-posts itself cannot stall a frame.
  // A task that throws is logged and dropped. Returns the number of tasks run.
  size_t drain(size_t max = SIZE_MAX);

  // Drains until `done` answers true or `timeoutSeconds` of real time pass, sleeping on the
  // queue between tasks (for tests whose work arrives from real threads). True when done.
  bool runUntil(const std::function<bool()>& done, double timeoutSeconds);

  size_t pending() const;
  // Drops every queued task without running it.
  void clear();

 private:
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<Task> tasks_;
};

// True on the process's main thread (the thread that entered main()).
bool isMainThread();

namespace dispatch {

// Queues work for the main thread's run loop (also in inline mode: it runs at the next drain).
void async_main(std::function<void()> work);
// Runs work on a shared pool of background threads (at once on the caller in inline mode).
void async_global(std::function<void()> work);
// Runs body on a new thread of its own (at once on the caller in inline mode).
void detachThread(std::function<void()> body);

// Inline mode: background work runs synchronously at the call site. For deterministic tests.
void setInlineMode(bool on);
bool inlineMode();

// Number of background jobs (pool jobs and detached threads) started and not yet finished.
size_t backgroundJobsInFlight();
// Waits until no background job is in flight, at most timeoutSeconds. True when idle.
bool waitForBackgroundWork(double timeoutSeconds);

}  // namespace dispatch
}  // namespace fnd
