// The quest list in the built game: the HUD's quest button opens it over the farm (a picture of
// it is kept), and its close button gives the farm back. The status menu's name field takes a
// new farm name typed by the script.
#include <gtest/gtest.h>

#include <filesystem>

#include "GameRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;

const std::string kFarmSave = e2e::farmSave();
constexpr int kQuestButtonTag = 21, kQuestListTag = 35;

using e2e::dumpOf;
using e2e::middleOf;

TEST(ProgressionGame, TheQuestButtonOpensTheQuestListAndItsCloseButtonGivesTheFarmBack) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir dir;
  GameRun game(dir.path());
  game.makeSave(kFarmSave);
  const fs::path farm = dir.path() / "farm.json";
  ASSERT_EQ(game.runScript("frames 120\ndump " + farm.string() + "\n").status, 0);
  const nlohmann::json before = dumpOf(farm);
  const nlohmann::json* button = e2e::findNode(before, "ImageMenuItem", kQuestButtonTag);
  ASSERT_NE(button, nullptr) << "no quest button on the HUD";
  EXPECT_EQ(e2e::findNode(before, "VLUIQuestLayer", kQuestListTag), nullptr);

  const fs::path open = dir.path() / "open.json", shut = dir.path() / "closed.json", picture = dir.path() / "quests.png";
  const auto r = game.runScript("frames 120\ntap " + middleOf(*button) + "\nwait 1\nscreenshot " + picture.string() +
                                "\nframes 1\ndump " + open.string() + "\ntap 460 300\nwait 1\ndump " + shut.string() + "\n");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(r.log.find("VLUIQuestLayer is not built yet"), std::string::npos);
  EXPECT_NE(e2e::findNode(dumpOf(open), "VLUIQuestLayer", kQuestListTag), nullptr) << "the quest list did not open";
  EXPECT_GT(fs::file_size(picture), 1000u);
  const nlohmann::json after = dumpOf(shut);
  EXPECT_EQ(e2e::findNode(after, "VLUIQuestLayer", kQuestListTag), nullptr) << "the close button left the list";
  EXPECT_NE(e2e::findNode(after, "ImageMenuItem", kQuestButtonTag), nullptr) << "the HUD is back";
}

TEST(ProgressionGame, ANameTypedIntoTheStatusMenusNameFieldRenamesTheFarm) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir dir;
  GameRun game(dir.path());
  game.makeSave(kFarmSave);
  // The HUD's status window (top left), then the menu's "Name your farm" on a phone; the field
  // starts with "My Farm": seven backspaces clear it.
  const fs::path picture = dir.path() / "typed.png";
  const auto r = game.runScript("wait 5\ntap 73 266\nwait 1\ntap 182 90\nwait 1\ntext \\b\\b\\b\\b\\b\\b\\bBunny Hill\n"
                                "screenshot " + picture.string() + "\ntext \\n\nwait 1\n");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_GT(fs::file_size(picture), 1000u);
  EXPECT_EQ(game.saveDump().value("farmName", ""), "Bunny Hill");
  // Typing with no field being edited names the script's line.
  const auto idle = game.runScript("frames 1\ntext Hello\n");
  EXPECT_NE(idle.status, 0);
  EXPECT_NE(idle.log.find("line 2: text: no text field is being edited"), std::string::npos) << idle.log;
}

}  // namespace
