#include "foundation/RunLoop.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>
#include <vector>

#include "foundation/Log.h"

namespace fnd {
namespace {

thread_local RunLoop* tlsBound = nullptr;

void runGuarded(const std::function<void()>& task, const char* where) {
  try {
    task();
  } catch (const std::exception& e) {
    logError("RunLoop", where, ": a task failed: ", e.what());
  } catch (...) {
    logError("RunLoop", where, ": a task failed with an unknown error");
  }
}

std::atomic<bool> gInline{false};
std::atomic<size_t> gInFlight{0};
std::mutex gIdleMutex;
std::condition_variable gIdle;

void jobStarted() { gInFlight.fetch_add(1); }
void jobFinished() {
  if (gInFlight.fetch_sub(1) == 1) {
    std::lock_guard<std::mutex> lock(gIdleMutex);
    gIdle.notify_all();
  }
}

// A small fixed pool for async_global. Never destroyed: its threads may still be busy in a
// blocking request when the program exits, and must not outlive the objects they use.
class GlobalPool {
 public:
  static GlobalPool& shared() {
    static GlobalPool* pool = new GlobalPool();
    return *pool;
  }

  void submit(std::function<void()> work) {
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.push_back(std::move(work));
    // One more worker whenever every worker is busy, up to the limit.
    if (idle_ == 0 && workers_ < kMaxWorkers) {
      try {
        std::thread([this] { workerLoop(); }).detach();
        ++workers_;
      } catch (const std::exception& e) {
        logError("RunLoop", "cannot start a worker thread: ", e.what());
        if (workers_ == 0) {
          // Nobody would ever run it: run it here rather than lose it.
          auto job = std::move(queue_.back());
          queue_.pop_back();
          lock.unlock();
          runGuarded(job, "async_global");
          jobFinished();
          return;
        }
      }
    }
    ready_.notify_one();
  }

 private:
  static constexpr int kMaxWorkers = 8;

  void workerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ++idle_;
      ready_.wait(lock, [this] { return !queue_.empty(); });
      --idle_;
      auto work = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      runGuarded(work, "async_global");
      jobFinished();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  int workers_ = 0;
  int idle_ = 0;
};

}  // namespace

RunLoop& RunLoop::main() {
  static RunLoop* loop = new RunLoop();  // never destroyed: threads may post during exit
  return *loop;
}

RunLoop* RunLoop::current() {
  if (isMainThread()) return &main();
  return tlsBound;
}

void RunLoop::bindToCurrentThread() { tlsBound = this; }

void RunLoop::post(Task task) {
  if (!task) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  posted_.notify_all();
}

size_t RunLoop::drain(size_t max) {
  size_t available;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    available = tasks_.size();
  }
  size_t limit = available < max ? available : max;
  size_t ran = 0;
  while (ran < limit) {
    Task task;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (tasks_.empty()) break;  // cleared meanwhile
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    runGuarded(task, "drain");
    ++ran;
  }
  return ran;
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(timeoutSeconds));
  for (;;) {
    drain();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    // Short slices: `done` may turn true without a post (a flag set by a thread).
    posted_.wait_for(lock, std::chrono::milliseconds(5), [this] { return !tasks_.empty(); });
  }
}

size_t RunLoop::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tasks_.size();
}

void RunLoop::clear() {
  std::deque<Task> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(tasks_);
  }
}

bool isMainThread() { return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid(); }

namespace dispatch {

void async_main(std::function<void()> work) { RunLoop::main().post(std::move(work)); }

void async_global(std::function<void()> work) {
  if (!work) return;
  if (gInline.load()) {
    runGuarded(work, "async_global");
    return;
  }
  jobStarted();
  GlobalPool::shared().submit(std::move(work));
}

void detachThread(std::function<void()> body) {
  if (!body) return;
  if (gInline.load()) {
    runGuarded(body, "detachThread");
    return;
  }
  jobStarted();
  try {
    std::thread([body = std::move(body)] {
      runGuarded(body, "detachThread");
      jobFinished();
    }).detach();
  } catch (const std::exception& e) {
    jobFinished();
    logError("RunLoop", "cannot start a thread: ", e.what());
  }
}

void setInlineMode(bool on) { gInline.store(on); }
bool inlineMode() { return gInline.load(); }

size_t backgroundJobsInFlight() { return gInFlight.load(); }

bool waitForBackgroundWork(double timeoutSeconds) {
  std::unique_lock<std::mutex> lock(gIdleMutex);
  return gIdle.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                        [] { return gInFlight.load() == 0; });
}

}  // namespace dispatch
}  // namespace fnd
