// The built game, headless: a crop bought in the decoration market from the HUD's shop button,
// dragged to a free spot and accepted on the tool bar stands on the farm and in the save.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GameRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

// A farm past the tutorial with coins, shown the first-purchase offer before the clock's start.
const std::string kFarmSave = e2e::farmSave(2, " --set Gold=1000");
// The market's first crop, the Birthday Cake Tree, for 20 coins.
constexpr int kCrop = 101, kPrice = 20, kSeedling = 11;

TEST(MarketPurchase, ACropBoughtInTheMarketIsPlantedAndSaved) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir scratch;
  e2e::GameRun game(scratch.path());
  game.makeSave(kFarmSave);
  // The shop button at the bottom right, the first card, a drag of the cursor off the tree to a
  // free spot on its right, then the tool bar's accept beside it.
  auto r = game.runScript(
      "frames 120\n"
      "tap 452 28\n"
      "frames 40\n"
      "tap 70 133\n"
      "frames 30\n"
      "drag 240 175 330 165 10\n"
      "frames 10\n"
      "tap 366 108\n"
      "frames 30\n"
      "screenshot " + (scratch.path() / "planted.png").string() + "\n");
  ASSERT_EQ(r.status, 0) << r.log;
  auto save = game.saveDump();
  ASSERT_TRUE(save.is_object());
  EXPECT_EQ(save["Gold"], 1000 - kPrice);
  EXPECT_EQ(save["purchaseNumber"][std::to_string(kCrop)], 1);
  int planted = 0;
  for (const auto& [key, tile] : save["Tiles"].items())
    if (tile["id"] == kCrop && tile["gid"] == kSeedling) ++planted;
  EXPECT_EQ(planted, 1) << "one seedling of the bought crop";
}

}  // namespace
