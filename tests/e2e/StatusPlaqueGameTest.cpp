// The farm's status plaque in the built game, headless: a player of level 3 or less who has never
// tapped it sees it blink (its plain and its gold picture in turn) until the first tap, whatever
// opened over the farm meanwhile and closed again (the roulette hub, the purchase of a block of
// land); after that tap, and for a player past level 3, it stays plain.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "GameRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;

constexpr int kStatusButtonTag = 555, kNormalImageTag = 1;

// The pictures the plaque's button shows over one second after `script`, at four moments a
// quarter of a second apart (the blink changes its picture every half second).
std::set<std::string> plaquePictures(GameRun& game, const fs::path& dir, const std::string& script) {
  std::string full = script;
  for (int i = 0; i < 4; ++i) full += "frames 15\ndump " + (dir / ("plaque" + std::to_string(i) + ".json")).string() + "\n";
  const auto r = game.runScript(full);
  EXPECT_EQ(r.status, 0) << r.log;
  std::set<std::string> shown;
  for (int i = 0; i < 4; ++i) {
    const nlohmann::json dump = e2e::dumpOf(dir / ("plaque" + std::to_string(i) + ".json"));
    const nlohmann::json* button = e2e::findNode(dump, "ImageMenuItem", kStatusButtonTag);
    const nlohmann::json* normal = button ? e2e::findNode(*button, "Sprite", kNormalImageTag) : nullptr;
    shown.insert(normal ? normal->value("frame", "") : "no plaque");
  }
  return shown;
}

const std::set<std::string> kBlinking = {"main_status_270.png", "main_status_270_x.png"};
const std::set<std::string> kPlain = {"main_status_270.png"};

TEST(StatusPlaqueGame, ItBlinksUntilItsFirstTapWhateverOpenedOverTheFarm) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir dir;
  GameRun game(dir.path());
  struct Path {
    const char* name;
    int level;
    const char* script;
    std::set<std::string> shown;
  } paths[] = {
      {"the farm as it opens", 2, "frames 150\n", kBlinking},
      // The HUD's roulette button, the hub's close button.
      {"after the roulette hub", 2, "frames 150\ntap 390 29\nwait 1\ntap 446 286\nwait 1\n", kBlinking},
      // The block of land beside the farm's, its coin price, the confirmation's Yes.
      {"after a block of land is bought", 2, "frames 150\ntap 108 97\nwait 1.5\ntap 403 41\nwait 1\ntap 288 108\nwait 6\n",
       kBlinking},
      // The plaque itself, then the status menu's close button.
      {"after its first tap", 2, "frames 150\ntap 70 270\nwait 1\ntap 458 298\nwait 1\n", kPlain},
      {"past level 3", 5, "frames 150\n", kPlain},
  };
  for (const Path& p : paths) {
    SCOPED_TRACE(p.name);
    game.makeSave(e2e::farmSave(p.level, " --set Gold=5000"));
    EXPECT_EQ(plaquePictures(game, dir.path(), p.script), p.shown);
  }
}

}  // namespace
