// Taps on the full farm in the built game, headless (every cell of the land used, as
// bench/full_farm_save writes it): where two bubbles overlap, the one drawn on top takes the tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Data/SaveFile.h"
#include "Data/TileData.h"
#include "Data/UserData.h"
#include "GameRun.h"
#include "TestSupport.h"
#include "User.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;

constexpr int kBeanPot = 404, kTeaTable = 403, kDecoration = 10;
constexpr int kHybridScreenTag = 89;

std::string point(double x, double y) { return std::to_string(x) + " " + std::to_string(y); }

class FarmTapsGame : public testing::Test {
 protected:
  // The full farm with a level-8 player who has seen the cross-breeding screen's first-time
  // dialog and the offers of a first start.
  void makeFarm(GameRun& game, const fs::path& scratch) {
    game.makeSave(e2e::farmSave(8, " --set alreadyHybrid=1"));
    if (!fs::exists(fs::path(MIREL_BINARY_DIR) / "bench" / "full_farm_save")) GTEST_SKIP() << "bench/full_farm_save is not built";
    // A first run lays the plain farm out and saves it; its player goes over to the full farm.
    ASSERT_EQ(game.runScript("frames 120\nbackground\nframes 2\n").status, 0);
    fnd::RefPtr<UserData> full;
    game.editSave([&](UserData& plain) { full = e2e::fullFarmFor(plain, scratch); });
    ASSERT_TRUE(full) << "the full farm could not be made";
    ASSERT_TRUE(SaveFile::write(game.savePath(), *full, User::cipherKey().reveal()));
  }
  // The scene a first run of the farm shows after two seconds.
  nlohmann::json farmScene(GameRun& game, const fs::path& scratch, const std::string& name) {
    const fs::path dump = scratch / (name + ".json");
    const fs::path picture = e2e::keptPicture(name + ".png");
    const auto r = game.runScript("frames 120\nscreenshot " + picture.string() + "\ndump " + dump.string() + "\n");
    EXPECT_EQ(r.status, 0) << r.log;
    return e2e::dumpOf(dump);
  }
};

// The bean pot's bubble is drawn over the due tea table's coin bubble (the pot stands two rows
// nearer, so it is drawn later); a tap where both lie opens the cross-breeding screen and leaves
// the table's coins where they are.
TEST_F(FarmTapsGame, ATapWhereTwoBubblesOverlapGoesToTheOneDrawnOnTop) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir dir;
  GameRun game(dir.path());
  makeFarm(game, dir.path());
  if (IsSkipped() || HasFatalFailure()) return;
  constexpr int potX = 42, potY = 40, tableX = 40, tableY = 38;
  game.addTiles({{kBeanPot, kDecoration, potX, potY}, {kTeaTable, kDecoration, tableX, tableY, 0, 1}});
  const nlohmann::json before = farmScene(game, dir.path(), "e2e_overlapping_bubbles");
  const nlohmann::json* menu = e2e::findKind(before, "VLCustomMenuTest2");
  ASSERT_NE(menu, nullptr);
  const nlohmann::json* pot = e2e::findNode(*menu, "ImageMenuItem", int(TileData::tileTag(potX, potY)));
  const nlohmann::json* table = e2e::findNode(*menu, "ImageMenuItem", int(TileData::tileTag(tableX, tableY)));
  ASSERT_NE(pot, nullptr) << "no bubble over the bean pot";
  ASSERT_NE(table, nullptr) << "no coin bubble over the tea table";
  const auto& a = pot->at("box");
  const auto& b = table->at("box");
  const double x0 = std::max(a[0].get<double>(), b[0].get<double>());
  const double y0 = std::max(a[1].get<double>(), b[1].get<double>());
  const double x1 = std::min(a[0].get<double>() + a[2].get<double>(), b[0].get<double>() + b[2].get<double>());
  const double y1 = std::min(a[1].get<double>() + a[3].get<double>(), b[1].get<double>() + b[3].get<double>());
  ASSERT_TRUE(x1 - x0 > 4 && y1 - y0 > 4) << "the two bubbles do not overlap";
  const int gold = game.saveDump().value("Gold", -1);

  const fs::path after = dir.path() / "after.json";
  const fs::path picture = e2e::keptPicture("e2e_overlapping_bubbles_tapped.png");
  const auto r = game.runScript("frames 120\ntap " + point((x0 + x1) / 2, (y0 + y1) / 2) + "\nframes 40\nscreenshot " +
                                picture.string() + "\ndump " + after.string() + "\nbackground\nframes 2\n");
  ASSERT_EQ(r.status, 0) << r.log;
  const nlohmann::json scene = e2e::dumpOf(after);
  EXPECT_NE(e2e::findNode(scene, "VLUIHybridizationLayer", kHybridScreenTag), nullptr) << "the cross-breeding screen is not open";
  EXPECT_EQ(game.saveDump().value("Gold", -1), gold) << "the tea table's coins were collected";
  const nlohmann::json* stillThere = e2e::findNode(*e2e::findKind(scene, "VLCustomMenuTest2"), "ImageMenuItem",
                                                   int(TileData::tileTag(tableX, tableY)));
  EXPECT_NE(stillThere, nullptr) << "the tea table's bubble went";
}

}  // namespace
