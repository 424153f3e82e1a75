// Where a headless run's clock starts: the fixed start by default (scripts stay reproducible), the
// system's time with --clock now (a run against a real server signs its requests with the real
// time), or a given UTC time. The first launch's registration shows which clock signed it.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "GameRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;

using e2e::haveBinaries;

// The time stamp the first launch's registration was signed with (0 when none came or it was not
// signed and stamped).
int64_t registrationStamp(GameRun& game) {
  for (const auto& q : game.gameServer().requests())
    if (q.path == "/registration2/uuid" && q.checksumOk && q.timestampOk) return q.tstamp;
  return 0;
}

TEST(ClockOption, NowSignsTheFirstLaunchsRegistrationWithTheCurrentTime) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir scratch;
  GameRun game(scratch.path());
  game.gameServer().setReply("/registration2/uuid", "QWERTY");
  const int64_t before = static_cast<int64_t>(std::time(nullptr));
  auto r = game.run("--headless --frames 10 --clock now");
  const int64_t after = static_cast<int64_t>(std::time(nullptr));
  ASSERT_EQ(r.status, 0) << r.log;
  const int64_t stamp = registrationStamp(game);
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after + 1);
}

TEST(ClockOption, AGivenTimeOrNoneStartsTheClockThere) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  struct Case {
    const char* option;
    int64_t stamp;
  };
  const Case cases[] = {
      {"--clock 2020-01-02T03:04:05Z", 1577934245},
      {"", 1370077500},  // the fixed start of every headless run without the option
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    testsupport::ScratchDir scratch;
    GameRun game(scratch.path());
    game.gameServer().setReply("/registration2/uuid", "QWERTY");
    auto r = game.run(std::string("--headless --frames 10 ") + c.option);
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(registrationStamp(game), c.stamp);
  }
}

// The device id (the UUID a fresh install makes and registers) a first launch sends, "" when none.
std::string registeredUuid(GameRun& game) {
  for (const auto& q : game.gameServer().requests()) {
    if (q.path != "/registration2/uuid") continue;
    const size_t at = q.target.find("uuid=");
    if (at == std::string::npos) return "";
    return q.target.substr(at + 5, q.target.find('&', at) - at - 5);
  }
  return "";
}

// Two fresh installs: with the fixed clock (and a given time) both make the one fixed id, so a
// script's save is the same everywhere; with the real clock each draws its own, as two players'
// devices would.
TEST(ClockOption, AFreshInstallsDeviceIdIsFixedOnlyWithTheFixedClock) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  struct Case {
    const char* option;
    bool same;
  };
  for (const Case& c : {Case{"", true}, Case{"--clock 2020-01-02T03:04:05Z", true}, Case{"--clock now", false}}) {
    SCOPED_TRACE(c.option);
    std::string ids[2];
    for (std::string& id : ids) {
      testsupport::ScratchDir scratch;
      GameRun game(scratch.path());
      game.gameServer().setReply("/registration2/uuid", "QWERTY");
      auto r = game.run(std::string("--headless --frames 10 ") + c.option);
      ASSERT_EQ(r.status, 0) << r.log;
      id = registeredUuid(game);
      EXPECT_EQ(id.size(), 36u) << id;
    }
    EXPECT_EQ(ids[0] == ids[1], c.same) << ids[0] << " " << ids[1];
  }
  testsupport::ScratchDir scratch;
  GameRun game(scratch.path());
  auto help = game.run("--help");
  EXPECT_NE(help.log.find("device id"), std::string::npos) << help.log;
}

TEST(ClockOption, IsDocumentedAndABadValueStartsNothing) {
  if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir scratch;
  GameRun game(scratch.path());
  auto help = game.run("--help");
  ASSERT_EQ(help.status, 0);
  EXPECT_NE(help.log.find("--clock now|TIME"), std::string::npos) << help.log;
  for (const char* bad : {"--headless --clock", "--headless --clock yesterday", "--headless --clock 2020-01-02",
                          "--headless --clock 2020-13-02T03:04:05Z", "--headless --clock 2020-01-02T03:04:05+01:00",
                          "--clock now", "--farm --window --clock now"}) {
    SCOPED_TRACE(bad);
    auto r = game.run(bad);
    EXPECT_EQ(r.status, 2) << r.log;
    EXPECT_NE(r.log.find("--clock"), std::string::npos) << r.log;
  }
  EXPECT_EQ(game.gameServer().requestCount(), 0u);
}

}  // namespace
