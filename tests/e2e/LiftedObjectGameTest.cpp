// An object lifted for moving (a long press on it) is off the map until it is set down: whatever
// ends the game while it is in the hand, the save keeps it where it was picked up. Headless the
// script's end quits the game; in the window, the desktop's request to end (SIGTERM) does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "Data/TileData.h"
#include "Data/UserData.h"
#include "GameRun.h"
#include "TestSupport.h"
#include "WindowSession.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;

constexpr int kTeaTable = 403, kDecoration = 10;
// A cell on the first screen of the plain farm, right of the field and clear of the buttons.
constexpr int kTableX = 42, kTableY = 38;
// A long press: the finger held still for half a second (the farm lifts after 0.3 s).
constexpr int kLongPressFrames = 30;

std::string point(double x, double y) { return std::to_string(x) + " " + std::to_string(y); }

// The id of the object standing at (x, y) in a save dump (0 for none) and the number of objects on the farm.
std::pair<int, size_t> objectAt(const nlohmann::json& save, int x, int y) {
  int id = 0;
  const nlohmann::json& tiles = save.contains("Tiles") ? save["Tiles"] : nlohmann::json::object();
  for (const auto& [key, tile] : tiles.items())
    if (tile.value("x", -1) == x && tile.value("y", -1) == y) id = tile.value("id", 0);
  return {id, tiles.size()};
}

class LiftedObjectGame : public testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
    game_.setDevice("phone-retina");
    game_.makeSave(e2e::quietFarmSave());
    // A first run lays the plain farm out and saves it; the tea table goes on it.
    ASSERT_EQ(game_.runScript("frames 120\nbackground\nframes 2\n").status, 0);
    game_.addTiles({{kTeaTable, kDecoration, kTableX, kTableY}});
    before_ = objectAt(game_.saveDump(), kTableX, kTableY);
    ASSERT_EQ(before_.first, kTeaTable);
    // Where the table's picture lies on the first screen, in points.
    const fs::path dump = scratch_.path() / "farm.json";
    ASSERT_EQ(game_.runScript("frames 120\ndump " + dump.string() + "\n").status, 0);
    const nlohmann::json scene = e2e::dumpOf(dump);
    const nlohmann::json* table = e2e::findNode(scene, "AnimationDeco", int(TileData::tileTag(kTableX, kTableY)));
    ASSERT_NE(table, nullptr) << "the tea table is not on the map";
    const auto& box = table->at("box");
    table_ = {box[0].get<double>() + box[2].get<double>() / 2, box[1].get<double>() + box[3].get<double>() / 2};
    ASSERT_TRUE(table_.first > 40 && table_.first < 440 && table_.second > 60 && table_.second < 260)
        << "the tea table is not on the first screen: " << middle();
    // The headless runs' clock saw no campaign and started the campaigns' reminders again: they
    // stay given, so that no reminder opens over the farm in the window, whose clock is the system's.
    game_.editSave([](UserData& d) {
      d.setDecoNotificationCount(3);
      d.setInvitationNotificationCount(3);
    });
    // The run's save goes back to the one with the table before every case.
    saved_ = e2e::fileText(game_.savePath());
  }
  std::string middle() const { return point(table_.first, table_.second); }
  void restoreSave() { testsupport::writeFile(game_.savePath(), saved_); }

  testsupport::ScratchDir scratch_;
  GameRun game_{scratch_.path()};
  std::pair<int, size_t> before_;
  std::pair<double, double> table_;
  std::string saved_;
};

// The script ends with the table in the hand, once just after the long press and once with the
// table dragged to another place and not set down there.
TEST_F(LiftedObjectGame, AnObjectInTheHandWhenTheGameEndsStaysInTheSaveWhereItWas) {
  const std::string aside = point(table_.first - 60, table_.second - 60);
  struct Case {
    const char* name;
    std::string rest;
  } cases[] = {{"held", ""}, {"dragged elsewhere", "drag " + middle() + " " + aside + " 20\nframes 30\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restoreSave();
    const fs::path lifted = scratch_.path() / "lifted.json";
    const fs::path picture = e2e::keptPicture(std::string("e2e_lifted_") + (c.rest.empty() ? "held" : "dragged") + ".png");
    const auto r = game_.runScript("frames 120\ntap " + middle() + " " + std::to_string(kLongPressFrames) +
                                   "\nframes 30\n" + c.rest + "screenshot " + picture.string() + "\ndump " +
                                   lifted.string() + "\n");
    ASSERT_EQ(r.status, 0) << r.log;
    // The table was in the hand: off the map when the game ended.
    const nlohmann::json scene = e2e::dumpOf(lifted);
    ASSERT_TRUE(scene.is_object()) << r.log;
    EXPECT_EQ(e2e::findNode(scene, "AnimationDeco", int(TileData::tileTag(kTableX, kTableY))), nullptr)
        << "the long press did not lift the tea table";
    EXPECT_EQ(objectAt(game_.saveDump(), kTableX, kTableY), before_);
  }
}

// In the window: a long press on the table with the mouse, then the desktop asks the game to end.
TEST_F(LiftedObjectGame, AnObjectInTheHandWhenTheWindowIsClosedStaysInTheSave) {
  if (!e2e::VirtualDisplay::available()) GTEST_SKIP() << "Xvfb and xdotool are not installed (make deps)";
  restoreSave();
  e2e::VirtualDisplay display(1280, 800);
  ASSERT_FALSE(display.name().empty());
  e2e::WindowGame game(game_, display, "--farm --window");
  ASSERT_FALSE(game.waitForWindow().empty()) << game.log();
  ASSERT_TRUE(game.waitForLog("the farm takes taps")) << game.log();
  const e2e::WindowPicture farm = game.settledPicture();
  ASSERT_FALSE(farm.pixels.empty()) << "the farm did not settle";
  // The picture as large as fits the window, centred; engine points have their origin bottom left.
  const double scale = std::min(farm.width / 480.0, farm.height / 320.0);
  const int x = int(std::lround((farm.width - 480 * scale) / 2 + table_.first * scale));
  const int y = int(std::lround((farm.height - 320 * scale) / 2 + (320 - table_.second) * scale));
  game.press(x, y, 0.8);
  // The HUD goes and the tool bar comes beside the lifted table.
  ASSERT_TRUE(game.waitForChange(farm, 0.03)) << "the long press did not lift the tea table";
  game.capture().writePNG(e2e::keptPicture("e2e_lifted_window.png").string());
  EXPECT_EQ(game.terminate(), 0) << game.log();
  EXPECT_EQ(objectAt(game_.saveDump(), kTableX, kTableY), before_);
}

}  // namespace
