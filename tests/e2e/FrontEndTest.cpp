// The front end in the built game, started as a player starts it (on the title): the notice of
// the static host scrolls on the title, Play passes the clock check against the host's date and
// falls through the transition onto the farm, and Options, Help and Credits each open and lead
// back to the title. Pictures of each screen are kept under build/screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "GameRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;

const std::string kFarmSave = e2e::farmSave();
// The headless clock's start, as the static host's clock gives it.
constexpr const char* kHostDate = "Sat, 01 Jun 2013 09:05:00 GMT";
// Where the title's buttons are on a phone (engine points, origin bottom left).
constexpr const char* kPlay = "48 46";
constexpr const char* kOptions = "34 120";
constexpr const char* kHelp = "124 32";
constexpr const char* kCredits = "442 34";

using e2e::haveBinaries;
const auto shot = e2e::keptPicture;

std::string kindsIn(const fs::path& dump) { return e2e::fileText(dump); }

class FrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
    game = std::make_unique<GameRun>(dir.path());
    game->makeSave(kFarmSave);
    game->staticHost().setReply("/tm.dat", 200, "", {{"Date", kHostDate}});
    game->staticHost().setReply("/notice/mirel/release/notice_en.txt", 200, "The spring festival begins on Saturday!");
    game->staticHost().setReply("/archives/436", 200,
                                "<h1>Help</h1><p>Tap a field to plow it, then plant a crop and come back when it is "
                                "ripe.</p><p>Questions? Use Contact us above.</p>");
  }
  testsupport::ScratchDir dir;
  std::unique_ptr<GameRun> game;
};

TEST_F(FrontEnd, TheTitleShowsTheNoticeAndPlayFallsThroughTheTransitionOntoTheFarm) {
  // The notice comes over the network while frames run; four seconds of frames let it arrive for
  // the picture as a rule.
  const fs::path title = dir.path() / "title.json", falling = dir.path() / "falling.json", farm = dir.path() / "farm.json";
  const auto r = game->runTitleScript("frames 240\nscreenshot " + shot("frontend-title.png").string() + "\ndump " +
                                      title.string() + "\ntap " + kPlay + "\nwait 3\nscreenshot " +
                                      shot("frontend-transition.png").string() + "\ndump " + falling.string() +
                                      "\nwait 6\nscreenshot " + shot("frontend-farm.png").string() + "\ndump " +
                                      farm.string() + "\n");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_NE(kindsIn(title).find("\"OpeningScene\""), std::string::npos);
  // The bar itself is the title tests' (a headless run's frames do not wait for the network).
  EXPECT_EQ(game->staticHost().targets("/notice/mirel/release/notice_en.txt").size(), 1u) << "the title asks for its notice";
  EXPECT_NE(kindsIn(falling).find("\"TransitionScene\""), std::string::npos) << r.log;
  EXPECT_NE(kindsIn(farm).find("\"VLTileBaseClass\""), std::string::npos) << r.log;
  const std::vector<std::string> asked = game->staticHost().requests();
  EXPECT_NE(std::find(asked.begin(), asked.end(), "HEAD /tm.dat"), asked.end()) << "Play checks the device clock";
  const auto schedule = game->staticHost().targets("/notice/mirel/release/1.5/notification.dat");
  EXPECT_EQ(schedule.size(), 1u) << "Play starts the schedule download";
}

TEST_F(FrontEnd, ATouchAtTheTopOpensTheWebNoticeBoardOverTheTitle) {
  game->staticHost().setReply("/notice/mirel/release/web_en/index.html", 200,
                              "<h1>News</h1><p>The spring festival begins on Saturday: every harvest gives a "
                              "festival ribbon.</p>");
  const fs::path board = dir.path() / "board.json", closed = dir.path() / "closed.json";
  // The board's close button: on the frame's top border, standing on the page's upper edge near its right end.
  const auto r = game->runTitleScript("frames 30\ntap 240 300\nframes 30\nscreenshot " +
                                      shot("frontend-notice-board.png").string() + "\ndump " + board.string() +
                                      "\ntap 411 295\nframes 10\ndump " + closed.string() + "\n");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_NE(e2e::findNode(nlohmann::json::parse(kindsIn(board), nullptr, false), "VLWebViewLayer", 94), nullptr) << r.log;
  EXPECT_EQ(kindsIn(closed).find("\"VLWebViewLayer\""), std::string::npos) << "the close button took the board away";
}

TEST_F(FrontEnd, OptionsHelpAndCreditsOpenFromTheTitleAndLeadBackToIt) {
  const fs::path options = dir.path() / "options.json", help = dir.path() / "help.json", credits = dir.path() / "credits.json",
                 back = dir.path() / "back.json";
  const auto r = game->runTitleScript(
      std::string("frames 30\ntap ") + kOptions + "\nframes 10\nscreenshot " + shot("frontend-options.png").string() +
      "\ndump " + options.string() + "\ntap 456 296\nframes 10\ntap " + kHelp + "\nframes 30\nscreenshot " +
      shot("frontend-help.png").string() + "\ndump " + help.string() + "\ntap 459 299\nframes 10\ntap " + kCredits +
      "\nframes 10\nscreenshot " + shot("frontend-credits.png").string() + "\ndump " + credits.string() +
      "\ntap 456 296\nframes 10\ndump " + back.string() + "\n");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_NE(kindsIn(options).find("\"OptionScene\""), std::string::npos) << r.log;
  EXPECT_NE(game->staticHost().targets("/archives/436").size(), 0u) << "the help page of an English player";
  EXPECT_NE(kindsIn(help).find("\"HelpScene\""), std::string::npos) << r.log;
  EXPECT_NE(kindsIn(credits).find("\"CreditScene\""), std::string::npos) << r.log;
  EXPECT_NE(kindsIn(back).find("\"OpeningScene\""), std::string::npos) << r.log;
}

}  // namespace
