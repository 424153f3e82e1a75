// The event pages and a visit from the event ranking, opened by taps on the farm against a game
// server on 127.0.0.1 whose one reply fails (the connection dropped, an HTTP 503, or an answer
// after the request's time-out), once: what the player then reads, and where "Try again" and
// "Back" lead when the server answers again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EventServer.h"
#include "GameRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;
using Reply = testsupport::TestGameServer::Reply;

// The taps of a player on the phone's 480 x 320 screen, each followed by waiting for the screen's
// requests.
constexpr const char* kOpenEvents = "frames 120\ntap 36 120\nsettle 20\nwait 1\n";  // the farm's event button
constexpr const char* kOpenTopPage = "tap 240 40\nsettle 20\nwait 1\n";             // the entry page's play banner
constexpr const char* kOpenPastResults = "tap 376 140\nsettle 20\nwait 1\n";        // its past-results button
constexpr const char* kClaimReward = "tap 398 38\nsettle 20\nwait 1\n";             // the result page's reward button
constexpr const char* kOpenRanking = "tap 413 134\nsettle 20\nwait 1\n";            // the top page's ranking button
constexpr const char* kVisitFirst = "tap 420 168\nwait 1\nsettle 20\nwait 1\n";           // the ranking's first farm
// The connection dialog's two buttons.
constexpr const char* kTryAgain = "tap 192 110\nsettle 20\nwait 1\n";
constexpr const char* kBack = "tap 294 110\nsettle 20\nwait 1\n";

Reply dropped() {
  Reply r;
  r.dropped = true;
  return r;
}
Reply unavailable() { return Reply{503, "", {}, 0}; }
// An answer after the event requests' 5 s.
Reply late(const std::string& body) { return Reply{200, body, {}, 8}; }

struct Failure {
  const char* what;
  Reply reply;
};

// The ways a reply fails a player: no answer at all, the server's refusal, and (where the request
// is asked for at once) an answer that comes after the game stopped waiting for it.
std::vector<Failure> failures(bool withLate) {
  std::vector<Failure> ways{{"a dropped connection", dropped()}, {"an HTTP 503", unavailable()}};
  if (withLate) ways.push_back({"an answer after 8 s", late("( )")});
  return ways;
}

class EventFailureGame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  }

  // A new player's machine with a sound event server.
  void fresh(const std::string& moreSave = "") {
    game_.reset();
    dir_ = std::make_unique<testsupport::ScratchDir>();
    game_ = std::make_unique<GameRun>(dir_->path());
    e2e::serveSoundEvent(*game_);
    game_->makeSave(e2e::farmSave(5, " --set Jewel=50 --set lastFirstPaidSaleDate=2026-01-01T00:00:00Z"
                                     " --set invitationNotificationCount=1 --set decoNotificationCount=1"
                                     " --set miniGameEventCurrentId=1 --set limitedEventWebViewPopupCount=1"
                                     " --set firstEventPlay=1" +
                                         moreSave));
  }

  // Runs a script on the farm; the screen is dumped after each "@" in it and at its end.
  std::vector<nlohmann::json> play(const std::string& script) {
    std::string text;
    int dumps = 0;
    for (char c : script) {
      if (c == '@') text += "dump " + (dir_->path() / ("screen" + std::to_string(dumps++) + ".json")).string() + "\n";
      else text += c;
    }
    text += "dump " + (dir_->path() / ("screen" + std::to_string(dumps++) + ".json")).string() + "\n";
    const fs::path file = dir_->path() / "play.txt";
    testsupport::writeFile(file, text);
    const e2e::RunResult r = game_->run("--farm --clock 2026-01-01T00:00:00Z --script '" + file.string() + "'");
    EXPECT_EQ(r.status, 0) << r.log;
    log_ = r.log;
    std::vector<nlohmann::json> out;
    for (int i = 0; i < dumps; ++i) out.push_back(e2e::dumpOf(dir_->path() / ("screen" + std::to_string(i) + ".json")));
    return out;
  }

  // Every text of a screen, for a failure's message.
  static std::string texts(const nlohmann::json& node) {
    std::string out;
    if (node.contains("text") && node["text"].is_string()) out += node["text"].get<std::string>() + " | ";
    if (node.contains("children"))
      for (const auto& c : node["children"]) out += texts(c);
    return out;
  }

  static bool shows(const nlohmann::json& screen, const char* text) { return e2e::labelWithText(screen, text) != nullptr; }

  std::unique_ptr<testsupport::ScratchDir> dir_;
  std::unique_ptr<GameRun> game_;
  std::string log_;
};

// The entry page says what failed and offers to ask again or go back; asked again, it opens the
// running event; back, the page closes.
TEST_F(EventFailureGame, TheEntryPageOffersToTryAgainOrGoBack) {
  for (const Failure& f : failures(true)) {
    SCOPED_TRACE(f.what);
    fresh();
    game_->gameServer().queueReply("/event2/getCurrentEvent", f.reply);
    const auto again = play(std::string(kOpenEvents) + "@" + kTryAgain);
    EXPECT_TRUE(shows(again[0], "Could not load the festival")) << log_;
    EXPECT_TRUE(shows(again[0], "Try again"));
    EXPECT_TRUE(shows(again[0], "Back"));
    EXPECT_NE(e2e::findKind(again[1], "VLLimitedEventLayerSuperTop"), nullptr);
    EXPECT_TRUE(shows(again[1], "Tweedles")) << "the running event did not open on the second asking\n" << log_;
    EXPECT_FALSE(shows(again[1], "Could not load the festival"));
    EXPECT_FALSE(shows(again[1], "Try again"));

    fresh();
    game_->gameServer().queueReply("/event2/getCurrentEvent", f.reply);
    const auto back = play(std::string(kOpenEvents) + kBack);
    EXPECT_EQ(e2e::findKind(back[0], "VLLimitedEventLayerSuperTop"), nullptr) << "Back left the page open";
    EXPECT_FALSE(shows(back[0], "Try again"));
  }
}

// A paid play's price that did not come is not shown as nothing to pay.
TEST_F(EventFailureGame, AnUnknownPriceReadsAsNotOnSale) {
  for (const Failure& f : failures(false)) {
    SCOPED_TRACE(f.what);
    fresh();
    game_->gameServer().queueReply("/event2/getProperty", f.reply);
    const auto screens = play(std::string(kOpenEvents) + kOpenTopPage);
    EXPECT_NE(e2e::findKind(screens[0], "VLLimitedEventLayerTop"), nullptr) << log_;
    EXPECT_TRUE(shows(screens[0], "Not on sale now"));
    EXPECT_FALSE(shows(screens[0], "0 jewels"));
  }
  fresh();
  EXPECT_TRUE(shows(play(std::string(kOpenEvents) + kOpenTopPage)[0], "5 jewels")) << "the sound price";
}

// Points that did not come say so, and "Try again" asks for them again.
TEST_F(EventFailureGame, PointsThatDidNotComeSaySoAndAreAskedAgain) {
  for (const Failure& f : failures(true)) {
    SCOPED_TRACE(f.what);
    fresh();
    game_->gameServer().queueReply("/event2/point", f.reply);
    const auto screens = play(std::string(kOpenEvents) + kOpenTopPage + "@" + kTryAgain);
    EXPECT_TRUE(shows(screens[0], "Not loaded")) << log_;
    EXPECT_TRUE(shows(screens[0], "Your points could not be loaded."));
    EXPECT_FALSE(shows(screens[0], "---"));
    EXPECT_TRUE(shows(screens[1], "930")) << log_;
    EXPECT_FALSE(shows(screens[1], "Not loaded"));
  }
}

// A claimed reward reads as received on every later visit of the past results.
TEST_F(EventFailureGame, AClaimedRewardReadsAsReceived) {
  fresh();
  const auto before = play(std::string(kOpenEvents) + kOpenPastResults + "@" + kClaimReward);
  EXPECT_TRUE(shows(before[0], "Get reward"));
  EXPECT_TRUE(shows(before[1], "You got 20 jewels!")) << log_;
  const auto after = play(std::string(kOpenEvents) + kOpenPastResults);
  EXPECT_FALSE(shows(after[0], "Get reward"));
  EXPECT_TRUE(shows(after[0], "Received")) << log_;
  EXPECT_EQ(game_->saveDump().value("Jewel", -1), 70);
}

// A ranked farm that does not come: the "No answer" dialog stands alone, its spinner and dimmed
// screen gone with the request.
TEST_F(EventFailureGame, AFarmThatDidNotComeEndsItsSpinner) {
  for (const Failure& f : failures(false)) {
    SCOPED_TRACE(f.what);
    fresh();
    game_->gameServer().setReply("/farm2/dl", f.reply);
    const auto screens = play(std::string(kOpenEvents) + kOpenTopPage + kOpenRanking + kVisitFirst);
    EXPECT_NE(e2e::findKind(screens[0], "FriendsScene"), nullptr) << log_;
    EXPECT_TRUE(shows(screens[0], "No answer") || shows(screens[0], "Could not load the farm")) << texts(screens[0]);
    EXPECT_EQ(e2e::findNode(screens[0], "ColorLayer", 9995), nullptr) << "the loading screen lies over the dialog";
  }
}

}  // namespace
