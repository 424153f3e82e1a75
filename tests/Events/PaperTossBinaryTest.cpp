// The game binary opens a paper-toss event round headless (--minigame 4) against the local event
// server: a script presses the start dialog's OK and lets the clock run out; the server receives
// the result and verifies its client hash.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Mirelctl.h"
#include "TestSupport.h"
#include "support/LocalEventServer.h"

namespace {

namespace fs = std::filesystem;

TEST(PaperTossBinary, AnEventRoundIsSubmittedAndVerified) {
  const std::string constant = "evtConst12ab";
  // The server picks a free port when it is built, so the settings file can be written only after
  // this line. The same constant goes to both sides, or the hashes would not agree.
  eventtest::LocalEventServer server(constant);
  testsupport::ScratchDir scratch;
  const fs::path home = scratch / "home";
  fs::create_directories(home / "Documents");
  // The save gives the binary a finished tutorial, a user code and a stock of three foods, so the
  // round can start without any setup on screen.
  auto made = testsupport::runMirelctl(
      "save new '" + (home / "Documents" / "settings.dat").string() +
          "' --set tutorialFinished=1 --set userCode=ABCDEF --set 'foodPossession={\"101\":9,\"201\":9,\"301\":9}'",
      true);
  ASSERT_EQ(made.status, 0) << made.out;
  const fs::path settings = scratch / "settings.json";
  // Both server entries name the local server, so the binary reaches it whichever of the two it
  // uses.
  testsupport::writeFile(settings, "{ \"server_domain\": \"example.org\", \"game_server\": \"" + server.origin() +
                                       "\", \"test_game_server\": \"" + server.origin() +
                                       "\", \"event_hash_constant\": \"" + constant + "\" }");
  const fs::path during = scratch / "during.png", after = scratch / "after.json";
  const fs::path script = scratch / "round.txt";
  // The 2 s before the picture and the 30 s after it add up to 32 s, enough to run out a 30 s
  // round. The 60 frames leave room for the result to be sent and shown before the dump.
  testsupport::writeFile(script, "frames 5\n"
                                 "tap 240 110\n"  // the start dialog's OK
                                 "wait 2\n"
                                 "screenshot " + during.string() + "\n"
                                 "wait 30\n"
                                 "frames 60\n"
                                 "dump " + after.string() + "\n");
  const fs::path log = scratch / "log.txt";
  const std::string command = "'" + std::string(MIREL_BINARY_DIR) + "/mirel' --minigame 4 --script '" + script.string() +
                              "' --home '" + home.string() + "' --settings '" + settings.string() + "' >'" +
                              log.string() + "' 2>&1";
  const int raw = std::system(command.c_str());
  // std::system returns a wait status, not the exit code, so it is taken apart first. The log is
  // printed on failure because the binary's output went there.
  ASSERT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << testsupport::readFile(log);
  EXPECT_GT(fs::file_size(during), 1000u);
  // The copy is a convenience: with an error code the calls report failure without throwing, and
  // the test does not depend on them.
  std::error_code ec;
  fs::create_directories(fs::path(MIREL_BINARY_DIR) / "screenshots", ec);
  fs::copy_file(during, fs::path(MIREL_BINARY_DIR) / "screenshots" / "event_paper_toss_binary.png",
                fs::copy_options::overwrite_existing, ec);
  const std::string dump = testsupport::readFile(after);
  EXPECT_NE(dump.find("\"PaperToss\""), std::string::npos);
  EXPECT_NE(dump.find("\"GameOver\""), std::string::npos);
  // Exactly one result, so a round submitted twice fails as well; the assertion also guards the
  // index below.
  ASSERT_EQ(server.results().size(), 1u) << testsupport::readFile(log);
  EXPECT_TRUE(server.results()[0].hashOk);
  EXPECT_EQ(server.results()[0].query.at("code"), "ABCDEF");
}

}  // namespace
