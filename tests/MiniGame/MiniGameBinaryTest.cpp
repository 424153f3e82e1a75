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
  const fs::path card = scratch / "card.json", script = scratch / "round.txt";
  testsupport::writeFile(script, "frames 5\n"
                                 "tap 240 110\n"  // the start dialog's OK
                                 "wait 1\n"
                                 "drag 144 35 130 90 4\n"
                                 "frames 10\n"
                                 "screenshot " + flight.string() + "\n"
                                 "dump " + during.string() + "\n"
                                 "wait 31\n"
                                 "dump " + after.string() + "\n"
                                 "tap 456 24\n"  // the result's arrow: the card
                                 "wait 1.5\n"
                                 "dump " + card.string() + "\n");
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
  // The result says the round is lost, and each guest's card carries the guest's name.
  EXPECT_NE(dumpAfter.find("You lost this round."), std::string::npos);
  for (const char* guest : {"\"March Hare\"", "\"Dormouse\"", "\"Hatter\""}) EXPECT_NE(dumpAfter.find(guest), std::string::npos) << guest;
  // After a lost round the card offers the regret pill by what it does.
  EXPECT_NE(testsupport::readFile(card).find("\"Snacks back\""), std::string::npos);
  // One cake of nine was thrown, nothing else: the card counts the foods thrown, none negative.
  EXPECT_NE(testsupport::readFile(card).find("\"\u00d71\""), std::string::npos);
  EXPECT_EQ(testsupport::readFile(card).find("\u00d7-"), std::string::npos);
  // The foods, the guests and the start dialog's frame are on sheets the round has loaded.
  EXPECT_EQ(testsupport::readFile(log).find("no picture"), std::string::npos) << testsupport::readFile(log);
}

// A fresh player holds no sweets: a normal round from the command line is not opened to end at once
// with every plate empty; the log says what the round needs. A player holding a pastry and a sweet
// but other cakes than the chosen one plays on the cake held.
TEST(MiniGameBinary, ARoundFromTheCommandLineNeedsACakeAPastryAndASweetHeld) {
  struct Case {
    const char* stock;
    bool opens;
  };
  for (const Case& c : {Case{"", false}, Case{" --set 'foodPossession={\"201\":4,\"301\":4}'", false},
                        Case{" --set 'foodPossession={\"102\":4,\"201\":4,\"301\":4}'", true}}) {
    SCOPED_TRACE(c.stock);
    testsupport::ScratchDir scratch;
    const fs::path home = scratch / "home", dump = scratch / "round.json", script = scratch / "round.txt";
    fs::create_directories(home / "Documents");
    auto made = testsupport::runMirelctl("save new '" + (home / "Documents" / "settings.dat").string() +
                                             "' --set tutorialFinished=1" + c.stock,
                                         true);
    ASSERT_EQ(made.status, 0) << made.out;
    testsupport::writeFile(script, "frames 5\ntap 240 110\nwait 2\ndump " + dump.string() + "\n");
    const fs::path log = scratch / "log.txt";
    const std::string command = "'" + std::string(MIREL_BINARY_DIR) + "/mirel' --minigame 0 --script '" + script.string() +
                                "' --home '" + home.string() + "' >'" + log.string() + "' 2>&1";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << testsupport::readFile(log);
    const std::string round = testsupport::readFile(dump), text = testsupport::readFile(log);
    EXPECT_EQ(round.find("Out of snacks!"), std::string::npos);
    EXPECT_EQ(round.find("\"GameOver\""), std::string::npos);
    if (c.opens) {
      EXPECT_NE(round.find("\"VivavIzazid\""), std::string::npos) << text;
      EXPECT_NE(round.find("\"text\": \"4\""), std::string::npos) << "the plates hold the stock";
    } else {
      EXPECT_EQ(round.find("\"VivavIzazid\""), std::string::npos);
      EXPECT_NE(text.find("Bring at least one cake, one pastry and one sweet."), std::string::npos) << text;
    }
  }
}

// The event rounds of both games from the command line: the event record is read before the
// round's foods, so each opens on its three event snacks, not on the error screen.
TEST(MiniGameBinary, EventRoundsFromTheCommandLineOpenOnTheEventsFoods) {
  for (int type : {2, 3, 5, 6}) {
    SCOPED_TRACE(type);
    testsupport::ScratchDir scratch;
    const fs::path home = scratch / "home", dump = scratch / "round.json", script = scratch / "round.txt";
    testsupport::writeFile(script, "frames 5\ndump " + dump.string() + "\n");
    const fs::path log = scratch / "log.txt";
    const std::string command = "'" + std::string(MIREL_BINARY_DIR) + "/mirel' --minigame " + std::to_string(type) +
                                " --script '" + script.string() + "' --home '" + home.string() + "' >'" + log.string() +
                                "' 2>&1";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << testsupport::readFile(log);
    const std::string round = testsupport::readFile(dump);
    size_t foods = 0;
    for (size_t at = round.find("\"kind\": \"MyFood\""); at != std::string::npos; at = round.find("\"kind\": \"MyFood\"", at + 1))
      ++foods;
    EXPECT_EQ(foods, 3u);
    EXPECT_EQ(round.find("Internal Error"), std::string::npos) << testsupport::readFile(log);
    EXPECT_EQ(testsupport::readFile(log).find("is not among the player's foods"), std::string::npos);
  }
}

}  // namespace

namespace {

// From a round's result by taps on the real binary: the result card, replay, the stage grid, the
// first stage's popup and go, one food of each row, go: the next round runs and the stage's price
// has been charged once (the leave to the background saves it).
TEST(MiniGameBinary, FromTheResultThroughTheStageAndFoodSelectionsIntoTheNextRound) {
  testsupport::ScratchDir scratch;
  const fs::path home = scratch / "home";
  fs::create_directories(home / "Documents");
  const fs::path save = home / "Documents" / "settings.dat";
  auto made = testsupport::runMirelctl(
      "save new '" + save.string() +
          "' --set tutorialFinished=1 --set Gold=500 --set 'foodPossession={\"101\":9,\"201\":9,\"301\":9}'"
          " --set 'marketUnlock={\"101\":true,\"201\":true,\"301\":true}'"
          " --set 'charaUnlockStatus={\"501\":1,\"502\":1,\"503\":1}'",
      true);
  ASSERT_EQ(made.status, 0) << made.out;
  const fs::path grid = scratch / "grid.json", food = scratch / "food.json", next = scratch / "next.json";
  const fs::path foodShot = scratch / "food.png";
  const fs::path script = scratch / "replay.txt";
  testsupport::writeFile(script, "frames 5\n"
                                 "tap 240 110\n"  // the start dialog's OK
                                 "wait 31\n"      // the clock runs out
                                 "tap 456 24\n"   // the result's arrow: the card
                                 "wait 1\n"
                                 "tap 232 72\n"   // the card's next button
                                 "wait 1\n"
                                 "tap 240 211\n"  // replay
                                 "wait 2\n"
                                 "dump " + grid.string() + "\n"
                                 "tap 67 190\n"   // the first stage, top left
                                 "wait 1\n"
                                 "tap 414 58\n"   // the popup's go arrow
                                 "wait 1\n"
                                 "dump " + food.string() + "\n"
                                 "tap 62 215\n"   // a cake, then the rows move on: a sweet, a pastry
                                 "tap 62 215\n"
                                 "tap 62 215\n"
                                 "wait 1\n"
                                 "screenshot " + foodShot.string() + "\n"
                                 "tap 450 24\n"   // go
                                 "wait 1\n"
                                 "dump " + next.string() + "\n"
                                 "background\n");
  const fs::path log = scratch / "log.txt";
  const std::string command = "'" + std::string(MIREL_BINARY_DIR) + "/mirel' --minigame 0 --script '" + script.string() +
                              "' --home '" + home.string() + "' >'" + log.string() + "' 2>&1";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << testsupport::readFile(log);
  EXPECT_NE(testsupport::readFile(grid).find("\"StageSelection\""), std::string::npos) << testsupport::readFile(log);
  EXPECT_NE(testsupport::readFile(food).find("\"FoodAmmoSelection\""), std::string::npos);
  const std::string round = testsupport::readFile(next);
  EXPECT_NE(round.find("\"VivavIzazid\""), std::string::npos);
  EXPECT_EQ(round.find("\"FoodAmmoSelection\""), std::string::npos);
  EXPECT_GT(fs::file_size(foodShot), 1000u);
  auto dumped = testsupport::runMirelctl("save dump '" + save.string() + "'", true);
  ASSERT_EQ(dumped.status, 0) << dumped.out;
  EXPECT_NE(dumped.out.find("\"Gold\": 490"), std::string::npos) << "500 less the first stage's 10";
}

}  // namespace
