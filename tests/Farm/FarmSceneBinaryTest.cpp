// The game binary opens on the title, for a saved game as for a new player; `--farm` starts past
// the title on the farm of a saved game.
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
int runGame(const fs::path& home, const fs::path& script, bool farm) {
  const std::string command = "'" + std::string(MIREL_BINARY_DIR) + "/mirel' " + (farm ? "--farm " : "") + "--script '" + script.string() +
                              "' --home '" + home.string() + "' >/dev/null 2>&1";
  const int raw = std::system(command.c_str());
  return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The running scene's dump after a few frames of the game started in `home`.
std::string firstSceneDump(testsupport::ScratchDir& scratch, const fs::path& home, bool farm) {
  const fs::path dump = scratch / "scene.json";
  const fs::path script = scratch / "play.txt";
  testsupport::writeFile(script, "frames 30\ndump " + dump.string() + "\n");
  EXPECT_EQ(runGame(home, script, farm), 0);
  auto bytes = fnd::files::readAll(dump);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(FarmSceneBinary, TheGameOpensOnTheTitleAndPastItOnTheFarmOrItsTutorial) {
  if (!fs::exists(fs::path(MIREL_BINARY_DIR) / "mirel")) GTEST_SKIP() << "the game binary is not built";
  struct Case {
    const char* name;
    bool saved;
    bool pastTheTitle;
    bool tutorial;  // a new player past the title lands in the farm's tutorial
  } cases[] = {{"tutorial finished", true, false, false},
               {"new player", false, false, false},
               {"--farm", true, true, false},
               {"new player, --farm", false, true, true}};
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
    const std::string dump = firstSceneDump(scratch, home, c.pastTheTitle);
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(dump.find("\"VLTileBaseClass\"") != std::string::npos, c.pastTheTitle);
    EXPECT_EQ(dump.find("\"OpeningScene\"") != std::string::npos, !c.pastTheTitle);
    EXPECT_EQ(dump.find("\"StoryPopup\"") != std::string::npos, c.tutorial) << "the tutorial's opening story";
  }
}

}  // namespace
