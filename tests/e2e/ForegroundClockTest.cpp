// A short trip to the background and back in the built game, offline (no server domain, so no
// static-content host) and with a host. The device clock is held to the host's date: offline (no host) neither the title's Play nor
// the return checks it and the farm stays; with a host the return keeps the farm when the clock
// passed on this boot (no server needed), and sends a clock never checked to the title.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "GameRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;

constexpr const char* kHostDate = "Sat, 01 Jun 2013 09:05:00 GMT";
// Play on the title, the way onto the farm, ten seconds away, back.
constexpr const char* kPlayAndReturn = "frames 60\ntap 48 46\nwait 9\nbackground\nadvance 10\nforeground\nframes 30\n";
constexpr const char* kReturn = "frames 60\nbackground\nadvance 10\nforeground\nframes 30\n";

using e2e::haveBinaries;

class ForegroundClock : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
    game = std::make_unique<GameRun>(dir.path());
    game->makeSave(e2e::farmSave());
  }
  // The scene the game shows after the script, from its dump.
  std::string sceneAfter(const e2e::RunResult& r) const {
    const std::string dump = e2e::fileText(dir.path() / "after.json");
    if (dump.find("\"OpeningScene\"") != std::string::npos) return "title";
    if (dump.find("\"VLTileBaseClass\"") != std::string::npos) return "farm";
    return "other: " + r.log;
  }
  std::string withDump(const std::string& script) const {
    return script + std::string("dump ") + (dir.path() / "after.json").string() + "\n";
  }
  size_t clockReads() const {
    const auto asked = game->staticHost().requests();
    return size_t(std::count(asked.begin(), asked.end(), "HEAD /tm.dat"));
  }
  testsupport::ScratchDir dir;
  std::unique_ptr<GameRun> game;
};

TEST_F(ForegroundClock, OfflineTheReturnDoesNotCheckTheClockAndKeepsTheFarm) {
  game->setSetting("server_domain", nullptr);  // the offline default: no host of any kind
  const auto r = game->runTitleScript(withDump(kPlayAndReturn));
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(sceneAfter(r), "farm");
  EXPECT_EQ(r.log.find("clock check"), std::string::npos) << r.log;
  EXPECT_EQ(clockReads(), 0u);
}

TEST_F(ForegroundClock, WithAHostTheReturnOnTheSameBootPassesWithoutAskingTheServer) {
  game->staticHost().setReply("/tm.dat", 200, "", {{"Date", kHostDate}});
  const auto r = game->runTitleScript(withDump(kPlayAndReturn));
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(sceneAfter(r), "farm");
  EXPECT_EQ(clockReads(), 1u) << "only Play reads the server's date; the return passes on the stored boot time";
}

TEST_F(ForegroundClock, WithAHostAClockNeverCheckedAndNoServerDateGoesBackToTheTitle) {
  const auto r = game->runScript(withDump(kReturn));
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(sceneAfter(r), "title");
  EXPECT_NE(r.log.find("clock check: no server date"), std::string::npos) << r.log;
  EXPECT_EQ(clockReads(), 1u);
}

}  // namespace
