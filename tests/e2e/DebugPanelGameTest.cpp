// The debug panel in the built game: `--debug-panel` shows it over the farm with the player put in
// debug mode; a tap on a switch, a slider and a step segment edits the saved record; Done saves it
// and takes the panel away. Pictures of the panel are kept under build/screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GameRun.h"
#include "TestSupport.h"
#include "engine/Texture.h"
#include "foundation/Files.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;

// Where the panel's controls are on a 480 x 320 phone, in engine points (origin bottom left):
// the table under the 32-point bar, rows of 44 points in grouped sections.
constexpr const char* kAnimationSkipSwitch = "420 176";
// Two drags of 250 points scroll the table 500 points down, to the coins rows.
constexpr const char* kScrollDown = "drag 240 40 240 290 10\ndrag 240 40 240 290 10\n";
constexpr const char* kCoinsSliderMiddle = "340 146";  // half of 0 to 100000
constexpr const char* kCoinsPlus1000 = "335 102";      // the fifth of the seven coin steps
constexpr const char* kDone = "447 304";

using e2e::haveBinaries;
const auto shot = e2e::keptPicture;

// The colour of a picture at a point of the 480 x 320 screen (view coordinates, origin top left).
eng::Color4B colourAt(const fs::path& png, int x, int y) {
  auto bytes = fnd::files::readAll(png);
  if (!bytes) return {};
  auto image = eng::decodeImage(*bytes, png.string());
  if (!image || !image->valid()) return {};
  const int scale = image->width / 480;
  return eng::unpackRGBA(image->pixels[size_t(y * scale) * size_t(image->width) + size_t(x * scale)]);
}

bool same(eng::Color4B a, eng::Color4B b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

class DebugPanelGame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
    game = std::make_unique<GameRun>(dir.path());
    game->makeSave(e2e::farmSave());
  }
  e2e::RunResult runPanel(const std::string& script) {
    const fs::path file = dir.path() / "panel.txt";
    testsupport::writeFile(file, script);
    return game->run("--debug-panel --script '" + file.string() + "'");
  }
  testsupport::ScratchDir dir;
  std::unique_ptr<GameRun> game;
};

TEST_F(DebugPanelGame, ItOpensOverTheFarmAndItsControlsEditTheSavedRecordUntilDoneClosesIt) {
  const fs::path open = shot("debugpanel-open.png"), scrolled = shot("debugpanel-parameters.png"),
                 closed = dir.path() / "closed.png";
  const auto r = runPanel(std::string("wait 1\nscreenshot ") + open.string() + "\ntap " + kAnimationSkipSwitch + "\n" +
                          kScrollDown + "tap " + kCoinsSliderMiddle + "\ntap " + kCoinsPlus1000 + "\nscreenshot " +
                          scrolled.string() + "\ntap " + kDone + "\nwait 1\nscreenshot " + closed.string() +
                          "\ntap " + kAnimationSkipSwitch + "\nwait 1\n");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_NE(r.log.find("the debug panel is open"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("the debug panel is closed"), std::string::npos) << r.log;
  // On screen: the bar's tint across the top, the table's background down the left edge.
  const eng::Color4B tint{66, 97, 102, 255}, background{191, 217, 217, 255};
  EXPECT_TRUE(same(colourAt(open, 100, 26), tint));
  EXPECT_TRUE(same(colourAt(open, 4, 120), background));
  EXPECT_TRUE(same(colourAt(scrolled, 4, 120), background));
  // Closed, the farm is back where the panel was.
  EXPECT_FALSE(same(colourAt(closed, 100, 26), tint));
  EXPECT_FALSE(same(colourAt(closed, 4, 120), background));

  const nlohmann::json save = game->saveDump();
  EXPECT_EQ(save.value("DebugMode", false), true) << "the option puts the player in debug mode";
  EXPECT_EQ(save.value("AnimationSkip", false), true) << "the switch, flipped once (the tap after Done found no panel)";
  EXPECT_EQ(save.value("Gold", 0), 51000) << "the slider's middle, then the +1000 step";
}

TEST_F(DebugPanelGame, AStepSegmentIsDeselectedAtOnceSoTheSameStepTakesASecondTap) {
  // The level slider's row and its steps' row, 88 points above the coins' rows.
  const auto r = runPanel(std::string(kScrollDown) + "tap 448 234\ntap 240 190\ntap 240 190\ntap " + kDone + "\n");
  ASSERT_EQ(r.status, 0) << r.log;
  const nlohmann::json save = game->saveDump();
  // The slider's right end is level 50 (its release also sets the points one short of the next
  // level); "-1" twice takes it to 48.
  EXPECT_EQ(save.value("Lv", 0), 48);
  EXPECT_GT(save.value("XP", 0), 0);
}

TEST_F(DebugPanelGame, TheFarmsStatusWindowShowsTheLevelAndJewelsSetInThePanelOnceDoneClosesIt) {
  // Scrolled to the parameters: the level's "+10" step and the jewels' "+100" step.
  const fs::path farm = dir.path() / "farm.json";
  const auto r = runPanel(std::string("wait 1\n") + kScrollDown + "tap 415 190\ntap 335 14\ntap " + kDone +
                          "\nwait 1\ndump " + farm.string() + "\n");
  ASSERT_EQ(r.status, 0) << r.log;
  const nlohmann::json save = game->saveDump();
  ASSERT_EQ(save.value("Lv", 0), 12) << r.log;
  ASSERT_EQ(save.value("Jewel", 0), 103);
  const nlohmann::json dump = e2e::dumpOf(farm);
  EXPECT_EQ(e2e::statusFigure(dump, 5), "Lv 12");
  EXPECT_EQ(e2e::statusFigure(dump, 6), "103");
}

TEST_F(DebugPanelGame, TheHelpNamesTheOptionAndTheTypingCommand) {
  const auto r = game->run("--help");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_NE(r.log.find("--debug-panel"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("text STRING"), std::string::npos) << r.log;
}

}  // namespace
