// The game binary opens the farm scene for a saved game whose tutorial is finished, and the
// placeholder for a new player.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Mirelctl.h"
#include "TestSupport.h"
#include "foundation/Files.h"

namespace {

namespace fs = std::filesystem;

// Runs the built game with a script in a home folder; its exit status.
int runGame(const fs::path& home, const fs::path& script) {
  const std::string command = "'" + std::string(MIREL_BINARY_DIR) + "/mirel' --script '" + script.string() +
                              "' --home '" + home.string() + "' >/dev/null 2>&1";
  const int raw = std::system(command.c_str());
  return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The running scene's dump after a few frames of the game started in `home`.
std::string firstSceneDump(testsupport::ScratchDir& scratch, const fs::path& home) {
  const fs::path dump = scratch / "scene.json";
  const fs::path script = scratch / "play.txt";
  testsupport::writeFile(script, "frames 30\ndump " + dump.string() + "\n");
  EXPECT_EQ(runGame(home, script), 0);
  auto bytes = fnd::files::readAll(dump);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(FarmSceneBinary, ASavedGameOpensOnTheFarmANewPlayerInTheFarmsTutorial) {
  if (!fs::exists(fs::path(MIREL_BINARY_DIR) / "mirel")) GTEST_SKIP() << "the game binary is not built";
  struct Case {
    const char* name;
    bool saved;
    bool tutorial;
  } cases[] = {{"tutorial finished", true, false}, {"new player", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ScratchDir scratch;
    const fs::path home = scratch / "home";
    fs::create_directories(home / "Documents");
    if (c.saved) {
      auto made = testsupport::runMirelctl("save new '" + (home / "Documents" / "settings.dat").string() +
                                               "' --set tutorialFinished=1",
                                           true);
      ASSERT_EQ(made.status, 0) << made.out;
    }
    const std::string dump = firstSceneDump(scratch, home);
    ASSERT_FALSE(dump.empty());
    EXPECT_NE(dump.find("\"VLTileBaseClass\""), std::string::npos);
    EXPECT_EQ(dump.find("\"StoryPopup\"") != std::string::npos, c.tutorial) << "the tutorial's opening story";
  }
}

}  // namespace
