// What a player reads, screen by screen, in the built game at both phone widths: one row per
// screen says how a player reaches it (taps on the HUD's buttons found in a dump of the farm, or
// the tutorial's steps) and which labels belong in which plaque, button or frame; each screen's
// dump must show no label whose drawn glyphs overlap another's, leave the screen, are cut by their
// own box or leave their plaque. The pictures and dumps are kept under build/screenshots/layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "LayoutCheck.h"
#include "TestSupport.h"
#include "TutorialScript.h"

namespace {

namespace fs = std::filesystem;
using e2e::Belongs;
using e2e::GameRun;

struct Device {
  const char* name;
  float width, height;
};
const Device kDevices[] = {{"phone-retina", 480, 320}, {"phone-568", 568, 320}};

// HUD buttons and windows, by tag.
constexpr int kStatusWindowTag = 555, kQuestButtonTag = 21, kMarketButtonTag = 24, kRouletteButtonTag = 71,
              kJewelButtonTag = 32;
// A confirmation's two buttons.
constexpr int kYesTag = 12, kNoTag = 13;

// A screen reached from the farm: the HUD button tapped first (found by its tag in the farm's
// dump at that width), then the script lines that follow it. Their taps are points of the
// narrower phone; a "tapc" is a tap on a window centred on the screen (moved by half the extra
// width on a wider one), a "tapr" one on a button kept at the screen's right edge (moved by all of
// it). A screen that needs its own player (a popup the farm opens by itself) names the save's
// extra fields and the game's extra arguments (its clock).
struct FarmScreen {
  const char* name;
  int hudButton;  // -1: none, the farm itself
  const char* then;
  const char* root;  // the window's kind ("" for the whole scene)
  std::vector<Belongs> boxes;
  const char* save = "";
  const char* arguments = "";
};

// The farm save of the window rows: level 5, coins and jewels to spend.
constexpr const char* kFarmFields = " --set Gold=5000 --set Jewel=50";

const FarmScreen kFarmScreens[] = {
    {"farm_hud", -1, "", "Node#80", {{"My Farm", "ImageMenuItem", kStatusWindowTag, ""}, {"1/25", "ImageMenuItem", kStatusWindowTag, ""}}},
    {"status_menu", kStatusWindowTag, "wait 1\n", "VLUIReNameLayer", {}},
    {"quest_list", kQuestButtonTag, "wait 1.5\n", "VLUIQuestLayer", {}},
    {"market", kMarketButtonTag, "wait 1.5\n", "VLUImarketLayer", {}},
    {"market_decorations", kMarketButtonTag, "wait 1.5\ntapc 268 238\nwait 1\n", "VLUImarketLayer", {}},
    {"market_nature", kMarketButtonTag, "wait 1.5\ntapc 392 238\nwait 1\n", "VLUImarketLayer", {}},
    {"flying_friends", kMarketButtonTag, "wait 1.5\ntapc 372 36\nwait 1.5\n", "VLUIFlyingDecoInventoryLayer", {}},
    {"basket_shop", kMarketButtonTag, "wait 1.5\ntap 34 31\nwait 1.5\n", "VLUIBasketLayer", {}},
    {"hud_buttons", -1, "", "Menu#76", {}},
    {"first_purchase", kJewelButtonTag, "wait 1.5\n", "VLFirstPaidSaleLayer", {{"A shining gift", "", -1, "notification_menu2.png"}}},
    {"jewel_shop", kJewelButtonTag, "wait 1.5\ntapc 240 80\nwait 1\n", "VLUIjewelLayer", {}},
    {"roulette_hub", kRouletteButtonTag, "wait 1.5\n", "VLUIRouletteLayer", {}},
    {"premium_roulette", kRouletteButtonTag, "wait 1.5\ntapc 240 165\nwait 1.5\n", "VLUIPremiumRouletteBoardLayer", {}},
    {"gallery", kStatusWindowTag, "wait 1\ntapc 336 180\nwait 1.5\n", "CharacterGallaryScene", {}},
    {"rating_popup", kStatusWindowTag, "wait 1\ntapr 458 18\nwait 1\n", "RatingPopup", {}},
    // The farm's own offer to a player who never paid, a week after the first start.
    {"first_purchase_offer", -1, "wait 3\n", "VLFirstPaidSaleLayer", {},
     " --set StartTime=2013-05-31T09:00:00Z --set lastFirstPaidSaleDate=2013-05-01T00:00:00Z"},
};

// A tutorial step, by the name its picture has, and the window its labels are checked in.
struct TutorialStep {
  const char* name;
  const char* root;
  std::vector<Belongs> boxes;
};

const TutorialStep kTutorialSteps[] = {
    {"title", "", {}},
    {"opening_story", "StoryPopup", {{"Oh! Hello", "", -1, "dialogue_window.png"}}},
    {"expansion_story", "StoryPopup", {}},
    {"expansion_window", "VLUIInfoWindow", {{"Buy land", "", -1, "crop_status.png"}, {"100", "", -1, "crop_status.png"}}},
    {"expansion_confirm", "VLUIConfirmLayer", {{"Yes", "ImageMenuItem", kYesTag, ""}, {"No", "ImageMenuItem", kNoTag, ""}}},
    {"land_bought", "@quest_complete.png", {{"Quest complete!", "", -1, "quest_complete.png"}, {"More land", "", -1, "quest_complete.png"}}},
    {"speed_up_story", "StoryPopup", {}},
    {"crop_window", "VLUIInfoWindow", {{"Gumdrops", "", -1, "crop_status.png"}, {"Grow now", "", -1, "crop_status.png"}}},
    {"quest_list", "VLUIQuestLayer", {}},
    {"quest_read", "VLUIQuestLayer", {{"Well read!", "", -1, "crop_status.png"}, {"50", "", -1, "crop_status.png"}}},
    {"level_up", "VLLevelUpLayer", {{"Level up!", "", -1, "levelup.png"}, {"Level 2", "", -1, "levelup.png"}, {"Jewels", "", -1, "levelup.png"}}},
    {"closing_story", "StoryPopup", {}},
};

// A screen of the title: the title's button a player taps to reach it (a point of the narrower
// phone; the title spreads its buttons over a wider one in proportion), and the screen's kind.
struct TitleScreen {
  const char* name;
  float tapX, tapY;  // no tap when negative: the title itself
  const char* root;
  std::vector<Belongs> boxes;
};

const TitleScreen kTitleScreens[] = {
    {"title", -1, -1, "OpeningScene", {}},
    {"options", 34, 120, "OptionScene", {}},
    {"help", 124, 32, "HelpScene", {}},
    {"credits", 442, 34, "CreditScene", {}},
};

using e2e::haveBinaries;

fs::path pictures() {
  const fs::path folder = fs::path(MIREL_BINARY_DIR) / "screenshots" / "layout";
  fs::create_directories(folder);
  return folder;
}

// The script with its "tapc X Y" lines as taps moved right by half the extra width, its "tapr"
// lines by all of it.
std::string centredTaps(const std::string& lines, float extra) {
  std::istringstream in(lines);
  std::string out, line;
  while (std::getline(in, line)) {
    float x = 0, y = 0;
    if (std::sscanf(line.c_str(), "tapc %f %f", &x, &y) == 2) line = "tap " + std::to_string(x + extra / 2) + " " + std::to_string(y);
    if (std::sscanf(line.c_str(), "tapr %f %f", &x, &y) == 2) line = "tap " + std::to_string(x + extra) + " " + std::to_string(y);
    out += line + "\n";
  }
  return out;
}

std::string faultsText(const std::vector<std::string>& faults) {
  std::string out;
  for (const auto& f : faults) out += "  " + f + "\n";
  return out;
}

// Runs the script (from the title, or on the farm) to the screen, keeps its picture and dump, and
// checks what it shows.
void checkScreen(GameRun& game, bool fromTitle, const std::string& script, const std::string& name,
                 const std::string& root, const std::vector<Belongs>& boxes, const Device& device,
                 const std::string& arguments = "") {
  const fs::path dump = pictures() / (name + "-" + device.name + ".json");
  const fs::path picture = pictures() / (name + "-" + device.name + ".png");
  const std::string full = script + "screenshot " + picture.string() + "\nframes 1\ndump " + dump.string() + "\n";
  const auto r = fromTitle ? game.runTitleScript(full) : game.runScript(full, arguments);
  ASSERT_EQ(r.status, 0) << r.log;
  const auto faults = e2e::layoutFaults(e2e::dumpOf(dump), root, boxes, device.width, device.height, picture.string());
  EXPECT_TRUE(faults.empty()) << faultsText(faults);
}

TEST(LayoutGame, EveryFarmWindowReadsRightAtBothPhoneWidths) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  for (const Device& device : kDevices) {
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    game.setDevice(device.name);
    game.makeSave(e2e::farmSave(5, kFarmFields));
    const fs::path farm = dir.path() / "farm.json";
    ASSERT_EQ(game.runScript("frames 120\ndump " + farm.string() + "\n").status, 0);
    const nlohmann::json farmDump = e2e::dumpOf(farm);
    for (const FarmScreen& screen : kFarmScreens) {
      SCOPED_TRACE(std::string(screen.name) + " at " + device.name);
      game.makeSave(e2e::farmSave(5, std::string(kFarmFields) + screen.save));
      std::string script = "frames 120\n";
      if (screen.hudButton != -1) {
        const nlohmann::json* button = e2e::findNode(farmDump, "ImageMenuItem", screen.hudButton);
        ASSERT_NE(button, nullptr) << "no HUD button " << screen.hudButton;
        script += "tap " + e2e::middleOf(*button) + "\n";
      }
      script += centredTaps(screen.then, device.width - 480);
      checkScreen(game, false, script, screen.name, screen.root, screen.boxes, device, screen.arguments);
    }
  }
}

TEST(LayoutGame, EveryTitleScreenReadsRightAtBothPhoneWidths) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  for (const Device& device : kDevices) {
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    game.setDevice(device.name);
    game.makeSave(e2e::farmSave());
    game.staticHost().setReply("/archives/436", 200, "<h1>Help</h1><p>Tap a field to plow it, then plant a crop.</p>");
    for (const TitleScreen& screen : kTitleScreens) {
      SCOPED_TRACE(std::string(screen.name) + " at " + device.name);
      std::string script = "frames 60\n";
      if (screen.tapX >= 0)
        script += "tap " + std::to_string(screen.tapX * device.width / 480) + " " + std::to_string(screen.tapY) + "\nframes 30\n";
      checkScreen(game, true, script, screen.name, screen.root, screen.boxes, device);
    }
  }
}

// The tutorial's steps at both phone widths: its taps are those of the narrower phone, those on
// centred windows and on the placement tool bar moved by half the extra width on a wider one.
TEST(LayoutGame, EveryTutorialStepReadsRightAtBothPhoneWidths) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  for (const Device& device : kDevices) {
    SCOPED_TRACE(device.name);
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    game.setDevice(device.name);
    game.staticHost().setReply("/tm.dat", 200, "", {{"Date", "Sat, 01 Jun 2013 09:05:00 GMT"}});
    const fs::path shots = pictures() / "tutorial" / device.name;
    fs::create_directories(shots);
    e2e::TutorialScript script(shots, device.width);
    script.dumpingInto(shots).fromTheTitle().toThePlantingStep().toTheEnd();
    const auto r = game.runTitleScript(script.text());
    ASSERT_EQ(r.status, 0) << r.log;
    for (const TutorialStep& step : kTutorialSteps) {
      SCOPED_TRACE(step.name);
      const fs::path dump = shots / (std::string(step.name) + ".json");
      ASSERT_TRUE(fs::exists(dump));
      // The step's picture is numbered in the walk ("09_land_bought.png").
      std::string shot;
      for (const auto& f : fs::directory_iterator(shots))
        if (f.path().extension() == ".png" && f.path().stem().string().ends_with(std::string("_") + step.name)) shot = f.path().string();
      const auto faults = e2e::layoutFaults(e2e::dumpOf(dump), step.root, step.boxes, device.width, device.height, shot);
      EXPECT_TRUE(faults.empty()) << faultsText(faults);
    }
  }
}

}  // namespace
