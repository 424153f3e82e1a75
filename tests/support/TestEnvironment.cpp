// Compiled into every test program: before any test runs, the program gets a scratch home folder
// of its own (never the developer's real one) and headless video and audio unless the caller
// chose a driver.
#include <cstdlib>

namespace {

struct TestEnvironment {
  TestEnvironment() {
    setenv("MIREL_HOME", MIREL_TEST_HOME, 1);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("MIREL_HEADLESS", "1", 0);
  }
};

const TestEnvironment environment;

}  // namespace
