// The built game, headless: the HUD's roulette button opens the hub, its premium card the board,
// and a five-draw confirmed there is paid, saved and shown in the hit popup after the spin; the
// popup's OK leads back to the farm, whose status window shows the balance left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GameRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kFarmSave = e2e::farmSave(2, " --set Jewel=300");

TEST(RouletteGame, APremiumFiveDrawFromTheHudIsPaidAndSaved) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir scratch;
  e2e::GameRun game(scratch.path());
  game.makeSave(kFarmSave);
  const fs::path popup = scratch.path() / "roulette_popup.png", farm = scratch.path() / "farm.json";
  // The roulette button beside the shop, the premium card, the five-draw button, the dialog's OK.
  auto r = game.runScript(
      "frames 120\n"
      "tap 390 29\n"
      "frames 30\n"
      "tap 238 165\n"
      "advance 6\n"
      "tap 235 43\n"
      "frames 20\n"
      "tap 192 110\n"
      "wait 2.5\n"
      "screenshot " + popup.string() + "\n"
      // The popup's OK closes the board and the hub: the farm's status window shows the balance.
      "tap 326 70\n"
      "wait 1\n"
      "dump " + farm.string() + "\n");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_TRUE(fs::exists(popup));
  auto save = game.saveDump();
  ASSERT_TRUE(save.is_object());
  EXPECT_EQ(save["Jewel"], 300 - 200);
  int prizes = 0;
  for (const char* id : {"1008", "1009", "416", "813", "424"})
    if (save["warehouse"].contains(id)) prizes += save["warehouse"][id].get<int>();
  EXPECT_EQ(prizes, 5);
  const nlohmann::json dump = e2e::dumpOf(farm);
  ASSERT_TRUE(e2e::findKind(dump, "VLTileBaseClass")) << "the farm is back";
  EXPECT_FALSE(e2e::findKind(dump, "VLUIPremiumRouletteBoardLayer")) << "the board is gone";
  EXPECT_FALSE(e2e::findKind(dump, "VLUIRouletteLayer")) << "the hub is gone";
  EXPECT_EQ(e2e::statusFigure(dump, 6), "100");
}

}  // namespace
