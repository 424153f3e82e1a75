// A paid snack-toss round of the running event, played by taps against a game server on 127.0.0.1
// whose first answer to the round's result fails: the connection dropped, an HTTP 500, or an
// answer that comes after the request's time-out although the server booked the points. The
// round's points stay in the save until the server has answered for them, and go again as the very
// same request (salt and hash) on the dialog's "Try again", at the next launch, or on the return to
// the foreground; the game books them once.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "EventServer.h"
#include "GameRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;
using Reply = testsupport::TestGameServer::Reply;

constexpr int kPoints = 1850;  // the event's points in the save before the round

// The start dialog's OK, six flicks of a cake at the event's guest, the round's clock run out, and
// the result's requests answered or timed out.
constexpr const char* kPlayRound =
    "frames 5\ntap 240 110\nwait 2\n"
    "drag 144 35 190 90 4\nwait 1\ndrag 144 35 190 90 4\nwait 1\ndrag 144 35 190 90 4\nwait 1\n"
    "drag 144 35 190 90 4\nwait 1\ndrag 144 35 190 90 4\nwait 1\ndrag 144 35 190 90 4\nwait 1\n"
    "advance 30\nframes 60\nsettle 20\nwait 1\n";
// The failure dialog's "Try again" (its left button) on the 480 x 320 screen.
constexpr const char* kTryAgain = "tap 192 110\nsettle 20\nwait 1\n";

struct Failure {
  const char* what;
  Reply reply;  // the first answer to the result; every later one is the sound server's
};

Reply failing(int status) { return Reply{status, "( { result = SUCCESS; } )", {}, 0}; }
Reply dropped() {
  Reply r;
  r.dropped = true;
  return r;
}
// Booked by the server, but answered after the client's 5 s.
Reply slowButBooked() { return Reply{200, "( { result = SUCCESS; } )", {}, 9}; }

const Failure kFailures[] = {
    {"a dropped connection", dropped()},
    {"an HTTP 500", failing(500)},
    {"an answer after the time-out", slowButBooked()},
};

class KeptResultGame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
    fresh();
  }

  // A new player's machine: its own folder, servers and save.
  void fresh() {
    game_.reset();
    dir_ = std::make_unique<testsupport::ScratchDir>();
    game_ = std::make_unique<GameRun>(dir_->path());
    e2e::serveSoundEvent(*game_);
    game_->makeSave(e2e::farmSave(5, " --set Jewel=50 --set miniGameEventCurrentId=1 --set firstEventPlay=1"
                                     " --set limitedEventWebViewPopupCount=1 --set miniGameEventPlayDamageGiven=" +
                                         std::to_string(kPoints) +
                                         " --set 'foodPossession={\"101\":9,\"201\":9,\"301\":9}'"));
  }

  fs::path file(const std::string& name) const { return dir_->path() / name; }

  // Runs a script with `arguments`, then dumps the screen; returns that dump.
  nlohmann::json play(const std::string& arguments, const std::string& script) {
    const fs::path screen = file("screen.json"), text = file("play.txt");
    testsupport::writeFile(text, script + "dump " + screen.string() + "\n");
    fs::remove(screen);
    const e2e::RunResult r = game_->run(arguments + " --clock 2026-01-01T00:00:00Z --script '" + text.string() + "'");
    EXPECT_EQ(r.status, 0) << r.log;
    log_ = r.log;
    return e2e::dumpOf(screen);
  }

  // The result requests the server received, as sent.
  std::vector<std::string> results() {
    std::vector<std::string> out;
    for (const auto& r : game_->gameServer().requests())
      if (r.path == "/event2/result") out.push_back(r.target);
    return out;
  }

  static int pointsOf(const std::string& target) {
    const size_t at = target.find("&point=");
    return at == std::string::npos ? -1 : std::stoi(target.substr(at + 7));
  }

  // The round failed once: its points are kept, not booked, and the dialog offers to try again.
  int expectKeptAfterTheRound(const nlohmann::json& screen) {
    const nlohmann::json save = game_->saveDump();
    EXPECT_EQ(save.value("miniGameEventPlayDamageGiven", -1), kPoints) << log_;
    EXPECT_EQ(save.value("pendingEventResults", nlohmann::json::array()).size(), 1u) << log_;
    EXPECT_NE(e2e::findKind(screen, "GameOver"), nullptr) << "the round did not end\n" << log_;
    EXPECT_NE(e2e::labelWithText(screen, "Try again"), nullptr) << "no way to send the points again";
    const std::vector<std::string> sent = results();
    EXPECT_EQ(sent.size(), 1u);
    const int points = sent.empty() ? -1 : pointsOf(sent.front());
    EXPECT_GT(points, 0) << "the flicks earned nothing";
    return points;
  }

  // The points reached the server as one request sent again unchanged, and were booked once.
  void expectBookedOnce(int points, size_t sendings) {
    const nlohmann::json save = game_->saveDump();
    EXPECT_EQ(save.value("miniGameEventPlayDamageGiven", -1), kPoints + points) << log_;
    EXPECT_TRUE(save.value("pendingEventResults", nlohmann::json::array()).empty()) << log_;
    const std::vector<std::string> sent = results();
    EXPECT_EQ(sent.size(), sendings);
    EXPECT_EQ(std::set<std::string>(sent.begin(), sent.end()).size(), 1u) << "a repeat the server cannot tell";
  }

  std::unique_ptr<testsupport::ScratchDir> dir_;
  std::unique_ptr<GameRun> game_;
  std::string log_;
};

TEST_F(KeptResultGame, TheDialogsTryAgainSendsTheSameResultAndBooksItOnce) {
  for (const Failure& f : kFailures) {
    SCOPED_TRACE(f.what);
    fresh();
    game_->gameServer().queueReply("/event2/result", f.reply);
    const fs::path failed = file("failed.json");
    const nlohmann::json screen = play("--minigame 2", std::string(kPlayRound) + "dump " + failed.string() + "\n" + kTryAgain);
    const nlohmann::json dialog = e2e::dumpOf(failed);
    EXPECT_NE(e2e::labelWithText(dialog, "Try again"), nullptr) << "no way to send the points again\n" << log_;
    EXPECT_NE(e2e::labelWithText(dialog, "Could not reach the server. Your points are kept and sent again later."),
              nullptr);
    const std::vector<std::string> sent = results();
    ASSERT_FALSE(sent.empty()) << log_;
    EXPECT_GT(pointsOf(sent.front()), 0) << "the flicks earned nothing";
    expectBookedOnce(pointsOf(sent.front()), 2);
    // The result says what this round earned beside the event's total.
    const int points = pointsOf(sent.front());
    const std::string line = std::to_string(kPoints + points) + " (+" + std::to_string(points) + ")";
    EXPECT_NE(e2e::labelWithText(dialog, line), nullptr) << "no line " << line;
    EXPECT_EQ(e2e::labelWithText(screen, "Try again"), nullptr) << "the dialog stayed after the points were booked";
    EXPECT_NE(e2e::findKind(screen, "GameOver"), nullptr);
  }
}

TEST_F(KeptResultGame, TheNextLaunchSendsAKeptResultAgainAndBooksItOnce) {
  for (const Failure& f : kFailures) {
    SCOPED_TRACE(f.what);
    fresh();
    game_->gameServer().queueReply("/event2/result", f.reply);
    const int points = expectKeptAfterTheRound(play("--minigame 2", kPlayRound));
    // The player leaves the game without trying again; the next launch sends the points.
    play("--farm", "frames 120\nsettle 20\nwait 1\n");
    expectBookedOnce(points, 2);
    // A launch after that sends nothing more.
    play("--farm", "frames 60\nsettle 20\n");
    expectBookedOnce(points, 2);
  }
}

TEST_F(KeptResultGame, TheReturnToTheForegroundSendsAKeptResultAgain) {
  game_->gameServer().queueReply("/event2/result", failing(503));
  const nlohmann::json screen = play("--minigame 2", std::string(kPlayRound) + "background\nwait 1\nforeground\nsettle 20\nwait 1\n");
  const std::vector<std::string> sent = results();
  ASSERT_FALSE(sent.empty());
  expectBookedOnce(pointsOf(sent.front()), 2);
}

// A result the server refuses is an answer: it is dropped unbooked and not sent again.
TEST_F(KeptResultGame, ARefusedResultIsNotSentAgain) {
  game_->gameServer().queueReply("/event2/result", Reply{200, "not match", {}, 0});
  play("--minigame 2", kPlayRound);
  play("--farm", "frames 120\nsettle 20\n");
  const nlohmann::json save = game_->saveDump();
  EXPECT_EQ(save.value("miniGameEventPlayDamageGiven", -1), kPoints);
  EXPECT_TRUE(save.value("pendingEventResults", nlohmann::json::array()).empty());
  EXPECT_EQ(results().size(), 1u);
}

}  // namespace
