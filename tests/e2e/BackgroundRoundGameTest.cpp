// An event round that waits on a dialog (its start, a page of the tutorial, or the question whether
// to stop) while the game goes to the background and comes back, in the built game against a sound
// event server: the round stays where it was, nothing plays behind the dialog, no result goes to
// the server and nothing is charged until the player answers the dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "EventServer.h"
#include "GameRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;

constexpr int kJewels = 50;

// A trip to the background and back, then four minutes, far longer than a round.
constexpr const char* kAwayAndBack = "background\nwait 1\nforeground\nadvance 240\nsettle 20\nwait 1\n";

struct WaitingRound {
  const char* name;    // the test's name
  int type;            // the round opened (--minigame)
  const char* before;  // the taps that bring up the dialog
  const char* shown;   // a line of the dialog, still shown after the return
  const char* ending;  // a line the round's end shows
};

const WaitingRound kWaitingRounds[] = {
    {"PaidStartDialog", 2, "frames 5\nwait 1\n", "Ready?", "Not this time..."},
    // The start's OK, then the round's stop button and its question.
    {"StopQuestion", 2, "frames 5\ntap 240 110\nwait 2\ntap 462 302\nwait 1\n", "Stop this round?", "Not this time..."},
    {"TutorialPage", 3, "frames 5\nwait 2\n", "Festival play", "That's all. Good luck!"},
};

void PrintTo(const WaitingRound& round, std::ostream* out) { *out << round.name; }

class BackgroundRoundGame : public ::testing::TestWithParam<WaitingRound> {
 protected:
  void SetUp() override {
    if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
    game_ = std::make_unique<GameRun>(dir_.path());
    e2e::serveSoundEvent(*game_);
    // The server's date agrees with the game's clock: the return keeps the round.
    game_->staticHost().setReply("/tm.dat", 200, "", {{"Date", "Thu, 01 Jan 2026 00:01:00 GMT"}});
    game_->makeSave(e2e::farmSave(5, " --set Jewel=" + std::to_string(kJewels) +
                                         " --set miniGameEventCurrentId=1 --set firstEventPlay=1"
                                         " --set limitedEventWebViewPopupCount=1"
                                         " --set 'foodPossession={\"101\":9,\"201\":9,\"301\":9}'"));
  }

  testsupport::ScratchDir dir_;
  std::unique_ptr<GameRun> game_;
};

TEST_P(BackgroundRoundGame, TheRoundWaitsOnItsDialogAfterTheReturn) {
  const WaitingRound& round = GetParam();
  const fs::path screen = dir_.path() / "screen.json", script = dir_.path() / "play.txt";
  testsupport::writeFile(script, std::string(round.before) + kAwayAndBack + "dump " + screen.string() + "\n");
  const e2e::RunResult r = game_->run("--minigame " + std::to_string(round.type) +
                                      " --clock 2026-01-01T00:00:00Z --script '" + script.string() + "'");
  ASSERT_EQ(r.status, 0) << r.log;
  const nlohmann::json shown = e2e::dumpOf(screen);
  EXPECT_EQ(e2e::findKind(shown, "GameOver"), nullptr) << "the round played on behind the dialog\n" << r.log;
  EXPECT_EQ(e2e::labelWithText(shown, round.ending), nullptr) << "the round ended behind the dialog";
  EXPECT_NE(e2e::labelWithText(shown, round.shown), nullptr) << "the dialog is gone\n" << r.log;
  for (const auto& request : game_->gameServer().requests())
    EXPECT_NE(request.path, "/event2/result") << "a result was sent for a round never played";
  const nlohmann::json save = game_->saveDump();
  EXPECT_EQ(save.value("Jewel", -1), kJewels) << "the player was charged";
  EXPECT_TRUE(save.value("pendingEventResults", nlohmann::json::array()).empty());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, BackgroundRoundGame, ::testing::ValuesIn(kWaitingRounds),
                         [](const ::testing::TestParamInfo<WaitingRound>& info) { return info.param.name; });

// Two hours away and more send the game back to the title: the round's own pause goes with the
// round, and the title's Play leads onto the farm.
TEST(BackgroundRoundGameAway, LongAwayFromAWaitingRoundTheTitleRuns) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir dir;
  GameRun game(dir.path());
  game.setSetting("server_domain", nullptr);  // offline: the clock moved on is not checked
  game.makeSave(e2e::farmSave(5, " --set miniGameEventCurrentId=1 --set firstEventPlay=1"));
  const fs::path screen = dir.path() / "screen.json", script = dir.path() / "play.txt";
  testsupport::writeFile(script, "frames 5\nwait 1\nbackground\nadvance 7300\nforeground\nframes 60\ntap 48 46\nwait 9\ndump " +
                                     screen.string() + "\n");
  const e2e::RunResult r =
      game.run("--minigame 2 --clock 2026-01-01T00:00:00Z --script '" + script.string() + "'");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_NE(e2e::findKind(e2e::dumpOf(screen), "VLTileBaseClass"), nullptr) << "Play did not lead onto the farm\n" << r.log;
}

}  // namespace
