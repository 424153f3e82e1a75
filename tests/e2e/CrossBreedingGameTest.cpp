// Cross-breeding in the built game, headless: a tap on the bean pot on the farm opens the
// cross-breeding screen; two cakes go in the slots, the free mix starts, and the save made when
// the game goes to the background holds the two crops and the start of the 24-hour lock.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Data/TileData.h"
#include "GameRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kFarmSave = e2e::farmSave(8, " --set alreadyHybrid=1");
constexpr int kPotX = 42, kPotY = 40, kScreenTag = 89;

std::string middleOf(const nlohmann::json& node) {
  const auto& b = node.at("box");
  return std::to_string(b[0].get<double>() + b[2].get<double>() / 2) + " " +
         std::to_string(b[1].get<double>() + b[3].get<double>() / 2);
}

TEST(CrossBreedingGame, TheBeanPotOpensTheScreenAndAFreeMixIsSaved) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir dir;
  e2e::GameRun game(dir.path());
  game.makeSave(kFarmSave);
  // A first run lays out the new farm (land and tree) and saves it when it goes to the background;
  // the bean pot and two cake fields at level 10 and 20 then join that save.
  ASSERT_EQ(game.runScript("frames 120\nbackground\nframes 2\n").status, 0);
  game.addTiles({{404, 10, kPotX, kPotY}, {102, 17, 36, 36, 10}, {103, 17, 38, 36, 20}});

  const fs::path farm = dir.path() / "farm.json";
  ASSERT_EQ(game.runScript("frames 120\ndump " + farm.string() + "\n").status, 0);
  const nlohmann::json before = nlohmann::json::parse(e2e::fileText(farm), nullptr, false);
  const nlohmann::json* pot = e2e::findNode(before, "AnimationDeco", int(TileData::tileTag(kPotX, kPotY)));
  ASSERT_NE(pot, nullptr) << "no bean pot on the farm";

  // The pot; the first-time dialog is not shown (alreadyHybrid); slot A, its first crop in the
  // list, slot B, the other crop, the mix button, the free choice.
  const fs::path screen = dir.path() / "screen.json";
  // The pictures stay beside the other tests' ones, to be looked at.
  const fs::path pictures = fs::path(MIREL_BINARY_DIR) / "screenshots";
  fs::create_directories(pictures);
  const fs::path slots = pictures / "e2e_bean_pot_slots.png";
  const fs::path pay = pictures / "e2e_bean_pot_pay.png";
  auto r = game.runScript("frames 120\n"
                          "tap " + middleOf(*pot) + "\n"
                          "frames 40\n"
                          "dump " + screen.string() + "\n"
                          "tap 115 215\nframes 20\n"
                          "tap 177 78\nframes 20\n"
                          "tap 365 215\nframes 20\n"
                          "tap 295 78\nframes 20\n"
                          "screenshot " + slots.string() + "\n"
                          "tap 240 160\nframes 30\n"
                          "screenshot " + pay.string() + "\n"
                          "tap 260 178\nframes 40\n"
                          "background\nframes 2\n");
  ASSERT_EQ(r.status, 0) << r.log;
  const nlohmann::json opened = nlohmann::json::parse(e2e::fileText(screen), nullptr, false);
  EXPECT_NE(e2e::findNode(opened, "VLUIHybridizationLayer", kScreenTag), nullptr)
      << "the screen did not open; the pot at " << middleOf(*pot) << "\n" << r.log;
  EXPECT_TRUE(fs::exists(slots));
  auto save = game.saveDump();
  ASSERT_TRUE(save.is_object());
  const int a = save["hybridizationItem1"], b = save["hybridizationItem2"];
  EXPECT_TRUE((a == 102 && b == 103) || (a == 103 && b == 102)) << a << " " << b;
  EXPECT_TRUE(save["LastFormulaSpent"].dump().find("2013-06-01") != std::string::npos) << save["LastFormulaSpent"];
}

}  // namespace
