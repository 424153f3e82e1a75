// The built game, headless, against servers on 127.0.0.1: a first launch registers and logs its
// start with the player's fields; a scripted harvest reaches the usage log; the script's advance
// ripens the harvested tree; two runs of one script leave the same save and the same pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "GameRun.h"
#include "TestSupport.h"
#include "engine/Texture.h"
#include "foundation/Files.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;

// The tree every new farm has (a "Birthday Cake Tree", 300 s from harvest to ripe) at tile
// (40, 40), tag 40 + 80 x 40.
constexpr int kTreeTag = 3240;
constexpr const char* kTreeKey = "3240";
constexpr int kRipe = 17;

// A farm past the tutorial, at level 2, already registered.
// A farm player who was shown the first-purchase offer an hour before the headless clock's start, so
// no offer covers the farm.
const std::string kFarmSave = e2e::farmSave();

using e2e::haveBinaries;

// The middle of a node's box on the screen, as "X Y" for a script.
std::string middleOf(const nlohmann::json& node) {
  const auto& b = node.at("box");
  return std::to_string(b[0].get<double>() + b[2].get<double>() / 2) + " " +
         std::to_string(b[1].get<double>() + b[3].get<double>() / 2);
}

// Where the tree is: from the scene dump of a short run on the farm.
std::string treeTapPoint(GameRun& game, const fs::path& folder) {
  const fs::path dump = folder / "farm.json";
  auto r = game.runScript("frames 10\ndump " + dump.string() + "\n");
  EXPECT_EQ(r.status, 0) << r.log;
  auto scene = nlohmann::json::parse(e2e::fileText(dump), nullptr, false);
  const nlohmann::json* tree = e2e::findNode(scene, "AnimationDeco", kTreeTag);
  if (!tree) {
    ADD_FAILURE() << "no tree in the scene dump";
    return "0 0";
  }
  // A box of the tree's size, in the upright 480 x 320 screen.
  const auto& b = tree->at("box");
  EXPECT_GT(b[2].get<double>(), 10);
  EXPECT_GT(b[3].get<double>(), 10);
  EXPECT_GT(b[0].get<double>(), 0);
  EXPECT_LT(b[0].get<double>() + b[2].get<double>(), 480);
  return middleOf(*tree);
}

// Harvest the tree, let `seconds` pass, then pictures and a dump.
std::string harvestScript(const std::string& treePoint, double seconds, const fs::path& folder) {
  return "frames 120\n"  // the farm fades in; taps count once it is there
         "tap " + treePoint + "\n"
         "frames 30\n"
         "screenshot " + (folder / "harvested.png").string() + "\n"
         "advance " + std::to_string(seconds) + "\n"
         "frames 5\n"
         "screenshot " + (folder / "later.png").string() + "\n"
         "dump " + (folder / "later.json").string() + "\n";
}

TEST(HeadlessGame, AFirstLaunchRegistersAndLogsItsStartWithThePlayersFields) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir scratch;
  GameRun game(scratch.path());
  game.gameServer().setReply("/registration2/uuid", "QWERTY");
  auto r = game.run("--headless --frames 10");
  ASSERT_EQ(r.status, 0) << r.log;

  // One registration, signed, stamped with the headless clock's start.
  std::vector<testsupport::TestGameServer::Request> registrations;
  for (const auto& q : game.gameServer().requests())
    if (q.path == "/registration2/uuid") registrations.push_back(q);
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_TRUE(registrations[0].checksumOk);
  EXPECT_TRUE(registrations[0].timestampOk);
  EXPECT_EQ(registrations[0].tstamp, 1370077500);

  // The start line carries the code just registered and the new record's fields.
  auto lines = game.logServer().targets("/mirel/levellog");
  ASSERT_EQ(lines.size(), 1u) << r.log;
  auto f = e2e::lineFields(lines[0]);
  ASSERT_EQ(f.size(), 55u) << lines[0];
  EXPECT_EQ(f[0], "QWERTY");
  EXPECT_EQ(f[1], "2013-06-01");  // the record's start day
  EXPECT_EQ(f[2], "1");           // level
  EXPECT_EQ(f[3], "1.5");         // bundle version
  EXPECT_EQ(f[8], "en");          // language
  for (int marker = 10; marker < 15; ++marker) EXPECT_EQ(f[marker], "0") << marker;
  EXPECT_EQ(f[17], "2013-06-01T09%3A05%3A00");  // utc, escaped
  EXPECT_EQ(f[18], "1.0.0");                    // the shipped table set
  EXPECT_EQ(f[21], "3");                        // jewels of a new record
  EXPECT_EQ(f[54], "start");
  // Offline-only noise is gone: the game server was there and answered.
  EXPECT_EQ(r.log.find("transport error"), std::string::npos) << r.log;
}

// A 100 KB time-zone name, as the environment may hold: the game starts in GMT and says so, the
// name cut in the log with the cut marked, no line of the log longer than a few hundred letters.
TEST(HeadlessGame, AHugeTimeZoneNameReachesTheLogCut) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir scratch;
  GameRun game(scratch.path());
  game.makeSave(kFarmSave);
  game.setEnvironment("TZ", "Mars/" + std::string(100000, 'O'));
  auto r = game.run("--farm --frames 30");
  ASSERT_EQ(r.status, 0) << r.log.substr(0, 2000);
  EXPECT_NE(r.log.find("TZ names no known zone (Mars/OOOO"), std::string::npos) << r.log.substr(0, 2000);
  EXPECT_NE(r.log.find("...[cut: 100005 bytes in all]"), std::string::npos) << r.log.substr(0, 2000);
  size_t longest = 0;
  for (size_t at = 0; at < r.log.size();) {
    const size_t end = std::min(r.log.find('\n', at), r.log.size());
    longest = std::max(longest, end - at);
    at = end + 1;
  }
  EXPECT_LT(longest, 1000u);
}

TEST(HeadlessGame, AStartTwoHoursAfterTheFirstSetsTheFirstRetentionMarkerAndSavesIt) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir scratch;
  GameRun game(scratch.path());
  // Started 2 h 5 min before the headless clock's start.
  game.makeSave(std::string(kFarmSave) + " --set StartTime=2013-06-01T07:00:00Z");
  auto r = game.run("--headless --frames 10");
  ASSERT_EQ(r.status, 0) << r.log;
  auto lines = game.logServer().targets("/mirel/levellog");
  ASSERT_EQ(lines.size(), 1u) << r.log;
  auto f = e2e::lineFields(lines[0]);
  ASSERT_EQ(f.size(), 55u);
  EXPECT_EQ(f[0], "ABCDEF");
  EXPECT_EQ(f[1], "2013-06-01");
  EXPECT_EQ(f[2], "2");
  EXPECT_EQ(f[10], "1");    // "1day": from one hour on
  EXPECT_EQ(f[11], "0");    // "3days"
  EXPECT_EQ(f[28], "7500");  // total_sec
  auto save = game.saveDump();
  EXPECT_EQ(save["one_day"], true);
  EXPECT_EQ(save["three_days"], false);
}

TEST(HeadlessGame, AHarvestReachesTheUsageLogAndAdvanceRipensTheTree) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir scratch;
  GameRun game(scratch.path());
  game.makeSave(kFarmSave);
  const std::string point = treeTapPoint(game, scratch.path());
  struct Case {
    double seconds;
    bool ripe;
  } cases[] = {{200, false}, {400, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    game.makeSave(kFarmSave);
    const size_t linesBefore = game.logServer().targets("/mirel/level2").size();
    auto r = game.runScript(harvestScript(point, c.seconds, scratch.path()));
    ASSERT_EQ(r.status, 0) << r.log;

    auto save = game.saveDump();
    ASSERT_TRUE(save.is_object());
    EXPECT_EQ(save["total_harvest"], 1);
    EXPECT_EQ(save["foodPossession"]["101"], 1);
    const int gid = save["Tiles"][kTreeKey]["gid"];
    // 300 s after the harvest the tree is ripe again; 200 s after it is still growing.
    if (c.ripe) EXPECT_EQ(gid, kRipe);
    else EXPECT_TRUE(gid == 15 || gid == 16) << gid;

    // At level 2 after the tutorial the harvest goes out as a level-2 line.
    auto lines = game.logServer().targets("/mirel/level2");
    ASSERT_GT(lines.size(), linesBefore);
    bool harvest = false;
    for (size_t i = linesBefore; i < lines.size(); ++i) {
      auto f = e2e::lineFields(lines[i]);
      ASSERT_EQ(f.size(), 55u) << lines[i];
      if (f[54] != "f_harvest") continue;
      harvest = true;
      EXPECT_EQ(f[0], "ABCDEF");
      EXPECT_EQ(f[2], "2");
      EXPECT_EQ(f[18], "1.0.0");
    }
    EXPECT_TRUE(harvest) << "no f_harvest line";
    // A save made new started on this version: no version-up bonus greets it.
    const std::string scene = e2e::fileText(scratch / "later.json");
    EXPECT_NE(scene.find("VLTileBaseClass"), std::string::npos);
    EXPECT_EQ(scene.find("Thanks for updating"), std::string::npos);
  }
  // The pictures are the game's screen.
  for (const char* name : {"harvested.png", "later.png"}) {
    auto bytes = fnd::files::readAll(scratch / name);
    ASSERT_TRUE(bytes) << name;
    auto image = eng::decodeImage(*bytes, name);
    ASSERT_TRUE(image && image->valid()) << name;
    EXPECT_EQ(image->width, 960);
    EXPECT_EQ(image->height, 640);
  }
}

TEST(HeadlessGame, TwoRunsOfOneScriptLeaveTheSameSaveAndPictures) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir first, second;
  GameRun a(first.path()), b(second.path());
  a.makeSave(kFarmSave);
  // Both start from the same file (a new save is stamped with the real time it was made).
  fs::copy_file(a.savePath(), b.savePath(), fs::copy_options::overwrite_existing);
  const std::string point = treeTapPoint(a, first.path());
  fs::copy_file(b.savePath(), a.savePath(), fs::copy_options::overwrite_existing);
  ASSERT_EQ(a.runScript(harvestScript(point, 400, first.path())).status, 0);
  ASSERT_EQ(b.runScript(harvestScript(point, 400, second.path())).status, 0);

  const std::string saveA = e2e::fileText(a.savePath()), saveB = e2e::fileText(b.savePath());
  ASSERT_FALSE(saveA.empty());
  EXPECT_TRUE(saveA == saveB) << "the saves differ:\n" << a.saveDump().dump(1) << "\n" << b.saveDump().dump(1);
  for (const char* name : {"harvested.png", "later.png"}) {
    const std::string pa = e2e::fileText(first / name), pb = e2e::fileText(second / name);
    ASSERT_FALSE(pa.empty()) << name;
    EXPECT_TRUE(pa == pb) << name << " differs";
  }
}

}  // namespace
