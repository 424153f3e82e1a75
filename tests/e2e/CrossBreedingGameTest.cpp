// Cross-breeding in the built game, headless, on a plain farm and on a full one (every cell of the
// land used, as bench/full_farm_save writes it): a tap on the bean pot on the farm opens the
// cross-breeding screen; two cakes go in the slots, the free mix starts, and the save made when
// the game goes to the background holds the two crops and the start of the 24-hour lock.
#include <gtest/gtest.h>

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

const std::string kFarmSave = e2e::farmSave(8, " --set alreadyHybrid=1 --set Jewel=100");
constexpr int kPotX = 42, kPotY = 40, kScreenTag = 89;
// The bean pot and two cake fields at level 10 and 20.
const std::vector<e2e::GameRun::Tile> kPotAndFields = {{404, 10, kPotX, kPotY}, {102, 17, 36, 36, 10}, {103, 17, 38, 36, 20}};

fnd::RefPtr<UserData> readSave(const fs::path& path) {
  const std::string bytes = e2e::fileText(path);
  SaveFile::ReadResult read =
      SaveFile::decode({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, User::cipherKey().reveal());
  EXPECT_TRUE(read.record) << read.error;
  return read.record;
}

struct Farm {
  const char* name;
  bool full;
};

class CrossBreedingGame : public testing::TestWithParam<Farm> {
 protected:
  // The farm of the test's kind with the bean pot and two cake fields at level 10 and 20; the pot
  // as the farm draws it, in *pot.
  void prepare(e2e::GameRun& game, const fs::path& scratch, nlohmann::json* pot) {
    game.makeSave(kFarmSave);
    ASSERT_EQ(game.runScript("frames 120\nbackground\nframes 2\n").status, 0);
    fnd::RefPtr<UserData> record = readSave(game.savePath());
    ASSERT_TRUE(record);
    if (GetParam().full) {
      record = e2e::fullFarmFor(*record, scratch);
      ASSERT_TRUE(record) << "the full farm could not be made";
    }
    ASSERT_TRUE(SaveFile::write(game.savePath(), *record, User::cipherKey().reveal()));
    game.addTiles(kPotAndFields);
    const fs::path farm = scratch / "farm.json";
    ASSERT_EQ(game.runScript("frames 120\ndump " + farm.string() + "\n").status, 0);
    const nlohmann::json before = nlohmann::json::parse(e2e::fileText(farm), nullptr, false);
    const nlohmann::json* found = e2e::findNode(before, "AnimationDeco", int(TileData::tileTag(kPotX, kPotY)));
    ASSERT_NE(found, nullptr) << "no bean pot on the farm";
    *pot = *found;
  }
};

// The special mix, chosen by taps on the pot's screen, takes its 10 jewels and shows the reveal of
// the bean that came of it at once, the mix done and the slots empty.
TEST_P(CrossBreedingGame, TheSpecialMixTakesTenJewelsAndShowsTheBeanAtOnce) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir dir;
  e2e::GameRun game(dir.path());
  nlohmann::json pot;
  prepare(game, dir.path(), &pot);
  if (HasFatalFailure()) return;
  const std::string prefix = std::string("e2e_bean_pot_special_") + (GetParam().full ? "full_" : "");
  const fs::path reveal = e2e::keptPicture(prefix + "reveal.png");
  const fs::path shown = dir.path() / "special.json";
  auto r = game.runScript("frames 120\n"
                          "tap " + e2e::middleOf(pot) + "\n"
                          "frames 40\n"
                          "tap 115 215\nframes 20\n"
                          "tap 177 78\nframes 20\n"
                          "tap 365 215\nframes 20\n"
                          "tap 295 78\nframes 20\n"
                          "tap 240 160\nframes 30\n"
                          "tap 260 100\nframes 100\n"
                          "screenshot " + reveal.string() + "\n"
                          "dump " + shown.string() + "\n"
                          "background\nframes 2\n");
  ASSERT_EQ(r.status, 0) << r.log;
  const nlohmann::json scene = nlohmann::json::parse(e2e::fileText(shown), nullptr, false);
  EXPECT_NE(e2e::findNode(scene, "VLUIHybridizationLayer", kScreenTag), nullptr) << "the screen closed\n" << r.log;
  auto save = game.saveDump();
  ASSERT_TRUE(save.is_object());
  EXPECT_EQ(save["Jewel"], 90);
  EXPECT_EQ(save["hybridizationItem1"], 0);
  EXPECT_EQ(save["hybridizationItem2"], 0);
}

TEST_P(CrossBreedingGame, TheBeanPotOpensTheScreenAndAFreeMixIsSaved) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir dir;
  e2e::GameRun game(dir.path());
  // The farm (laid out by a first run and saved), with the pot and the two cake fields.
  nlohmann::json potNode;
  prepare(game, dir.path(), &potNode);
  if (HasFatalFailure()) return;
  const nlohmann::json* pot = &potNode;

  // The pot; the first-time dialog is not shown (alreadyHybrid); slot A, its first crop in the
  // list, slot B, the other crop, the mix button, the free choice.
  const fs::path screen = dir.path() / "screen.json";
  const std::string prefix = std::string("e2e_bean_pot_") + (GetParam().full ? "full_" : "");
  const fs::path slots = e2e::keptPicture(prefix + "slots.png");
  const fs::path pay = e2e::keptPicture(prefix + "pay.png");
  const fs::path started = e2e::keptPicture(prefix + "started.png");
  auto r = game.runScript("frames 120\n"
                          "tap " + e2e::middleOf(*pot) + "\n"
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
                          "screenshot " + started.string() + "\n"
                          "background\nframes 2\n");
  ASSERT_EQ(r.status, 0) << r.log;
  const nlohmann::json opened = nlohmann::json::parse(e2e::fileText(screen), nullptr, false);
  EXPECT_NE(e2e::findNode(opened, "VLUIHybridizationLayer", kScreenTag), nullptr)
      << "the screen did not open; the pot at " << e2e::middleOf(*pot) << "\n" << r.log;
  EXPECT_TRUE(fs::exists(slots));
  auto save = game.saveDump();
  ASSERT_TRUE(save.is_object());
  const int a = save["hybridizationItem1"], b = save["hybridizationItem2"];
  EXPECT_TRUE((a == 102 && b == 103) || (a == 103 && b == 102)) << a << " " << b;
  EXPECT_TRUE(save["LastFormulaSpent"].dump().find("2013-06-01") != std::string::npos) << save["LastFormulaSpent"];

  // A day later (the mix's start moved back a day in the save) the pot collects the mix: the
  // reveal shows the bean that came of it.
  fnd::RefPtr<UserData> record = readSave(game.savePath());
  ASSERT_TRUE(record && record->LastFormulaSpent());
  record->setLastFormulaSpent(*record->LastFormulaSpent() - 86500);
  ASSERT_TRUE(SaveFile::write(game.savePath(), *record, User::cipherKey().reveal()));
  const fs::path later = dir.path() / "later.json";
  const fs::path reveal = e2e::keptPicture(prefix + "reveal.png");
  r = game.runScript("frames 120\n"
                     "tap " + e2e::middleOf(*pot) + "\n"
                     "frames 100\n"
                     "screenshot " + reveal.string() + "\n"
                     "dump " + later.string() + "\n"
                     "background\nframes 2\n");
  ASSERT_EQ(r.status, 0) << r.log;
  save = game.saveDump();
  EXPECT_EQ(save["hybridizationItem1"], 0);
  EXPECT_EQ(save["hybridizationItem2"], 0);
  EXPECT_EQ(save["alreadyHybrid"], true);
}

INSTANTIATE_TEST_SUITE_P(Farms, CrossBreedingGame, testing::Values(Farm{"Plain", false}, Farm{"Full", true}),
                         [](const testing::TestParamInfo<Farm>& i) { return std::string(i.param.name); });

}  // namespace
