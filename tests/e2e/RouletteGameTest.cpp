// The built game, headless: the HUD's roulette button opens the hub, its premium card the board,
// and a five-draw confirmed there is paid, saved and shown in the hit popup after the spin.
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
  const fs::path popup = scratch.path() / "roulette_popup.png";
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
      "screenshot " + popup.string() + "\n");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_TRUE(fs::exists(popup));
  auto save = game.saveDump();
  ASSERT_TRUE(save.is_object());
  EXPECT_EQ(save["Jewel"], 300 - 200);
  int prizes = 0;
  for (const char* id : {"1008", "1009", "416", "813", "424"})
    if (save["warehouse"].contains(id)) prizes += save["warehouse"][id].get<int>();
  EXPECT_EQ(prizes, 5);
}

}  // namespace
