// Compiled into every test program: before any test runs, the program gets a scratch home folder
// of its own (never the developer's real one) and headless video and audio unless the caller
// chose a driver.
//
// The home is one folder per process (<program's test home>/process-<pid>): ctest runs every test
// as a process of its own, side by side, and the save file, the settings, Documents and the
// temporary folder all live below the home, so a shared folder would let one test read what
// another wrote. The folder is emptied before each test (a program run by hand, all tests in one
// process, starts every test from a fresh player too) and removed when the program ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

void emptyFolder(const fs::path& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
}

// Empties the process's home before each test. Only the folder is touched, never MIREL_HOME:
// suites that point the home elsewhere for all their tests keep it.
class FreshHomePerTest : public ::testing::EmptyTestEventListener {
 public:
  explicit FreshHomePerTest(fs::path home) : home_(std::move(home)) {}
  void OnTestStart(const ::testing::TestInfo&) override { emptyFolder(home_); }

 private:
  fs::path home_;
};

struct TestEnvironment {
  TestEnvironment() : home(fs::path(MIREL_TEST_HOME) / ("process-" + std::to_string(::getpid()))) {
    std::error_code ec;
    fs::remove_all(home, ec);  // left by an earlier process of the same id that did not end cleanly
    fs::create_directories(home, ec);
    setenv("MIREL_HOME", home.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("MIREL_HEADLESS", "1", 0);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshHomePerTest(home));
  }
  ~TestEnvironment() {
    std::error_code ec;
    fs::remove_all(home, ec);
  }
  fs::path home;
};

const TestEnvironment environment;

}  // namespace
