// The game binary opens a snack-toss round headless (--minigame), and a script plays it: the start
// dialog's OK, a flick at the left guest, the clock running out; the round's scene and a picture
// of the flight come out of the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Mirelctl.h"
#include "TestSupport.h"
#include "foundation/Files.h"

namespace {

namespace fs = std::filesystem;

TEST(MiniGameBinary, AScriptedRoundFromTheCommandLine) {
  testsupport::ScratchDir scratch;
  const fs::path home = scratch / "home";
  fs::create_directories(home / "Documents");
  auto made = testsupport::runMirelctl("save new '" + (home / "Documents" / "settings.dat").string() +
                                           "' --set tutorialFinished=1 --set 'foodPossession={\"101\":9,\"201\":9,\"301\":9}'",
                                       true);
  ASSERT_EQ(made.status, 0) << made.out;
  const fs::path flight = scratch / "flight.png", during = scratch / "during.json", after = scratch / "after.json";
  const fs::path script = scratch / "round.txt";
  testsupport::writeFile(script, "frames 5\n"
                                 "tap 240 110\n"  // the start dialog's OK
                                 "wait 1\n"
                                 "drag 144 35 130 90 4\n"
                                 "frames 10\n"
                                 "screenshot " + flight.string() + "\n"
                                 "dump " + during.string() + "\n"
                                 "wait 31\n"
                                 "dump " + after.string() + "\n");
  const fs::path log = scratch / "log.txt";
  const std::string command = "'" + std::string(MIREL_BINARY_DIR) + "/mirel' --minigame 0 --script '" + script.string() +
                              "' --home '" + home.string() + "' >'" + log.string() + "' 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << testsupport::readFile(log);
  EXPECT_GT(fs::file_size(flight), 1000u);
  const std::string dumpDuring = testsupport::readFile(during), dumpAfter = testsupport::readFile(after);
  EXPECT_NE(dumpDuring.find("\"VivavIzazid\""), std::string::npos);
  EXPECT_NE(dumpDuring.find("\"text\": \"8\""), std::string::npos) << "one cake thrown of nine";
  EXPECT_EQ(dumpDuring.find("\"GameOver\""), std::string::npos);
  EXPECT_NE(dumpAfter.find("\"GameOver\""), std::string::npos);
  EXPECT_NE(testsupport::readFile(log).find("stopped with -4"), std::string::npos);
}

}  // namespace
