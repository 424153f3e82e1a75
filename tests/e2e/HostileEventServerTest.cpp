// The built game, headless, on the farm during the packaged limited event, against a game server on
// 127.0.0.1 whose limited-event replies are forged, malformed, stalled or endless. A player opens
// the event pages with taps: the entry page (the current event), the top page (points, own rank,
// the paid play's window), the previous event's result and its reward claim (own rank, the event's
// reward tiers) and the ranking; a paper-toss event round submits its result. Each case changes one
// reply of an otherwise sound server; what the save holds afterwards, what the log says and how
// long the run took are checked: a reply beyond its bounds pays nothing, a stalled or endless one
// holds the game no longer than the request's time-out, and the save keeps what it had.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "GameRun.h"
#include "TestSupport.h"
#include "tessaly/EventReplies.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;
using Reply = testsupport::TestGameServer::Reply;

constexpr const char* kConstant = "e2eEventHC12";
// The event requests' time-out, and what a run may take beyond twice the sound run of its flow.
constexpr double kTimeOut = 5, kSlack = 4;
// The save before every run: 50 jewels, 77 points of damage in the running event (id 1).
constexpr int kJewels = 50, kDamage = 77;
constexpr int kPreviousEvent = 9;
// The player's rank the save holds before every run.
constexpr int kRanking = 12;

std::string hashOf(const std::string& text) { return *tessaly::eventHash(text + kConstant); }

// The player's own row of a point or rank reply (text form), signed unless told otherwise.
std::string ownRow(const std::string& fields, bool signedRight = true) {
  return "{ code = ABCDEF; random = r7; hash = " + (signedRight ? hashOf("ABCDEFr7") : hashOf("ABCDEFr8")) + "; " +
         fields + " }";
}
// The same row in XML, with a real point (NaN written as the XML form spells it).
std::string ownRowXml(const std::string& pointReal) {
  return testsupport::xmlPlist(
      "<array><dict><key>code</key><string>ABCDEF</string><key>random</key><string>r7</string>"
      "<key>hash</key><string>" +
      hashOf("ABCDEFr7") + "</string><key>rank</key><integer>7</integer><key>point</key><real>" + pointReal +
      "</real></dict></array>");
}
std::string list(const std::string& rows) { return "( " + rows + " )"; }

// The previous event's reward tiers: ranks 1, 2-10 and 11-100; `second` replaces the second tier's
// jewels and decoration fields.
std::string eventRecord(const std::string& second = "reward_jewel_2 = 20; reward_deko_2 = 0;") {
  return list("{ event_id = 9; reward_rank_1 = 2; reward_jewel_1 = 50; reward_deko_1 = 431; reward_rank_2 = 11; " +
              second + " reward_rank_3 = 101; reward_jewel_3 = 0; reward_deko_3 = 0; }");
}
std::string eventRecordXml(const std::string& jewelReal) {
  return testsupport::xmlPlist(
      "<array><dict><key>reward_rank_1</key><integer>2</integer><key>reward_jewel_1</key>"
      "<integer>50</integer><key>reward_rank_2</key><integer>11</integer>"
      "<key>reward_jewel_2</key><real>" +
      jewelReal + "</real></dict></array>");
}

// The paid play's window: `jewel` the price, 24 hours from the day before the run.
std::string property(const std::string& jewel, bool signedRight = true) {
  return list("{ event_id = 1; updated_at = \"2025/12/31 12:00\"; sale_hour = 24; jewel = " + jewel +
              "; random = p1; hash = " + hashOf(signedRight ? "1p1" : "1p2") + "; }");
}

std::string currentEvent(bool signedRight = true) {
  return list(
      "{ current_event_id = 1; current_team_type = 0; current_minigame_type = 1; current_event_status = 1; "
      "last_event_id = 9; last_team_type = 0; last_minigame_type = 0; last_event_status = 3; "
      "next_event_id = 2; random = c1; hash = " +
      hashOf(signedRight ? "192c1" : "192c2") + "; }");
}

// `count` ranking rows of the given text.
std::string rows(int count, const std::string& row) {
  std::string out = "(";
  out.reserve(size_t(count) * (row.size() + 1) + 2);
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + row;
  return out + ")";
}

Reply body(std::string text) { return Reply{200, std::move(text), {}, 0}; }
// Held for far longer than the time-out.
Reply stalled() { return Reply{200, currentEvent(), {}, 60}; }
// One byte every 10 ms of a megabyte: it would take hours to end.
Reply endless() { return Reply{200, std::string(1 << 20, ' '), {}, 0, 0.01}; }
// Twice as long as an event reply may be.
Reply beyondTheCap() { return body("(" + std::string(2 << 20, ' ') + ")"); }

// The taps of a player on the phone's 480 x 320 screen, each followed by waiting until the
// screen's requests are answered (or have timed out) and a second for the screen to settle.
constexpr const char* kOpenEvents = "tap 36 120\nsettle 20\nwait 1\n";        // the farm's event button
constexpr const char* kOpenTopPage = "tap 240 40\nsettle 20\nwait 1\n";       // the entry page's play banner
constexpr const char* kOpenPastResults = "tap 376 140\nsettle 20\nwait 1\n";  // its past-results button
constexpr const char* kClaimReward = "tap 398 38\nsettle 20\nwait 1\n";       // the result page's reward button
constexpr const char* kOpenRanking = "tap 398 214\nsettle 20\nwait 1\n";      // the result page's ranking button

// A paper-toss event round: the start dialog's OK, the 30 s of the round without a throw, then the
// result popup, whose result and own-rank requests are answered.
constexpr const char* kPlayPaperTossRound = "frames 5\ntap 240 110\nwait 2\nadvance 30\nframes 60\nsettle 20\nwait 1\n";

enum class Flow { Entry, TopPage, Claim, Ranking, Round };

struct Case {
  const char* what;
  const char* path;  // the reply that differs from the sound server's, "" for none
  Reply reply;
  int jewels = kJewels;     // the save's jewels afterwards
  int damage = kDamage;     // the save's event points afterwards
  bool claimed = false;     // the previous event's claim is recorded
  const char* logged = "";  // a text the log holds
  const char* shown = "";   // a text the last screen shows
  int timeOuts = 0;         // requests of the flow that run into their time-out, one after another
};

struct Outcome {
  int status = -1;
  double seconds = 0;
  std::string log;
  nlohmann::json save, screen;
  uintmax_t saveBytes = 0;
};

class HostileEventServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  }

  // One run of `flow` against a sound server with `c`'s reply in place of its own.
  Outcome run(Flow flow, const Case& c) {
    testsupport::ScratchDir dir;
    GameRun game(dir.path());
    game.setSetting("event_hash_constant", kConstant);
    // Past the tutorial and the event's first tutorial play, its opening story seen, no campaign
    // reminder due.
    game.makeSave(e2e::farmSave(5, " --set Jewel=" + std::to_string(kJewels) +
                                       " --set lastFirstPaidSaleDate=2026-01-01T00:00:00Z"
                                       " --set invitationNotificationCount=1 --set decoNotificationCount=1"
                                       " --set miniGameEventCurrentId=1 --set limitedEventWebViewPopupCount=1"
                                       " --set firstEventPlay=1 --set miniGameEventPlayDamageGiven=" +
                                       std::to_string(kDamage) +
                                       " --set limitedEventRanking=" + std::to_string(kRanking) +
                                       " --set 'foodPossession={\"101\":9,\"201\":9,\"301\":9}'"));
    testsupport::TestGameServer& server = game.gameServer();
    server.setReply("/event2/getCurrentEvent", currentEvent());
    server.setReply("/event2/point", list(ownRow("rank = 7; point = 930;")));
    server.setReply("/event2/rank_my", list(ownRow("rank = 7; point = 930; name = Hana; icon = 1;")));
    server.setReply("/event2/rank_all", rows(10, "{ rank = 1; code = QWERTY; name = Top; icon = 1; point = 999; }"));
    server.setReply("/event2/event", eventRecord());
    server.setReply("/event2/getProperty", property("5"));
    server.setReply("/event2/result", list("{ result = SUCCESS; }"));
    if (*c.path) server.setReply(c.path, c.reply);

    const fs::path screen = dir.path() / "screen.json";
    std::string script = flow == Flow::Round ? kPlayPaperTossRound : std::string("frames 120\n") + kOpenEvents;
    if (flow == Flow::TopPage) script += kOpenTopPage;
    if (flow == Flow::Claim || flow == Flow::Ranking) script += kOpenPastResults;
    if (flow == Flow::Claim) script += kClaimReward;
    if (flow == Flow::Ranking) script += kOpenRanking;
    script += "dump " + screen.string() + "\n";
    const fs::path file = dir.path() / "play.txt";
    testsupport::writeFile(file, script);

    Outcome o;
    const auto started = std::chrono::steady_clock::now();
    const e2e::RunResult r = game.run(std::string(flow == Flow::Round ? "--minigame 4" : "--farm") +
                                      " --clock 2026-01-01T00:00:00Z --script '" + file.string() + "'");
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    o.status = r.status;
    o.log = r.log;
    o.save = game.saveDump();
    o.saveBytes = fs::file_size(game.savePath());
    o.screen = e2e::dumpOf(screen);
    return o;
  }

  // Runs every case of a flow; the first is the sound server, whose run time bounds the others'.
  void check(Flow flow, const char* screenKind, const std::vector<Case>& cases) {
    std::optional<double> sound;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const Outcome o = run(flow, c);
      if (!sound) sound = o.seconds;
      EXPECT_EQ(o.status, 0) << o.log;
      // Twice the sound run's time leaves room for a loaded machine; a reply that held the game
      // past its time-out (60 s, or without end) still shows.
      EXPECT_LT(o.seconds, 2 * *sound + c.timeOuts * kTimeOut + kSlack) << o.log;
      EXPECT_NE(e2e::findKind(o.screen, screenKind), nullptr) << "the page did not open\n" << o.log;
      EXPECT_EQ(o.save.value("Jewel", -1), c.jewels) << o.log;
      EXPECT_EQ(o.save.value("miniGameEventPlayDamageGiven", -1), c.damage) << o.log;
      const nlohmann::json claims = o.save.value("eventReceivedData", nlohmann::json::object());
      EXPECT_EQ(claims.contains(std::to_string(kPreviousEvent)), c.claimed) << claims.dump();
      if (*c.logged) {
        EXPECT_NE(o.log.find(c.logged), std::string::npos) << o.log;
      }
      if (*c.shown) {
        EXPECT_NE(e2e::labelWithText(o.screen, c.shown), nullptr) << "not shown: " << c.shown;
      }
      record(flow, c, o);
    }
  }

  static void record(Flow flow, const Case& c, const Outcome& o) {
    static const char* names[] = {"entry", "top page", "claim", "ranking", "round"};
    std::printf("[ case ] %s / %s: %.1f s, jewels %d, points %d\n", names[int(flow)], c.what, o.seconds,
                o.save.value("Jewel", -1), o.save.value("miniGameEventPlayDamageGiven", -1));
  }
};

TEST_F(HostileEventServer, TheCurrentEventReplyOpensNothingItShouldNot) {
  check(Flow::Entry, "VLLimitedEventLayerSuperTop",
        {
            {"a sound server", "", {}},
            {"a wrong hash", "/event2/getCurrentEvent", body(currentEvent(false)), kJewels, kDamage, false,
             "current event fails its hash"},
            {"a stalled reply", "/event2/getCurrentEvent", stalled(), kJewels, kDamage, false, "current event refused",
             "", 1},
            {"an endless reply", "/event2/getCurrentEvent", endless(), kJewels, kDamage, false, "current event refused",
             "", 1},
            {"a reply beyond the cap", "/event2/getCurrentEvent", beyondTheCap(), kJewels, kDamage, false, "too large"},
        });
}

TEST_F(HostileEventServer, PointsBeyondTheirBoundsAreRefusedAndThePlayersPointsStay) {
  check(
      Flow::TopPage, "VLLimitedEventLayerTop",
      {
          {"points within bounds", "", {}, kJewels, 930, false, "", "930"},
          {"negative points", "/event2/point", body(list(ownRow("point = -500;"))), kJewels, kDamage, false,
           "point is -500, beyond"},
          {"points beyond 32 bits", "/event2/point", body(list(ownRow("point = 99999999999;"))), kJewels, kDamage,
           false, "point is 99999999999, beyond"},
          {"points of 2^31 - 1", "/event2/point", body(list(ownRow("point = 2147483647;"))), kJewels, kDamage, false,
           "beyond 0 to 1000000000"},
          {"NaN points (a real)", "/event2/point", body(ownRowXml("nan")), kJewels, kDamage, false, "beyond"},
          {"NaN points (a text)", "/event2/point", body(list(ownRow("point = nan;"))), kJewels, kDamage, false,
           "point is nan, beyond"},
          {"points that are no number", "/event2/point", body(list(ownRow("point = lots;"))), kJewels, kDamage, false,
           "point is lots, beyond"},
          {"points with a wrong hash", "/event2/point", body(list(ownRow("point = 930;", false))), kJewels, kDamage,
           false, "own entry fails its hash"},
          {"a stalled point reply", "/event2/point", stalled(), kJewels, kDamage, false, "event points refused", "", 1},
          {"an endless point reply", "/event2/point", endless(), kJewels, kDamage, false, "event points refused", "",
           1},
          {"an own rank beyond 32 bits", "/event2/rank_my", body(list(ownRow("rank = 4294967297; point = 930;"))),
           kJewels, 930, false, "rank is 4294967297, beyond", "Not ranked yet"},
          {"a paid play of a negative price", "/event2/getProperty", body(property("-1000")), kJewels, 930, false,
           "jewel is -1000, beyond", "Not on sale now"},
          {"a paid-play window with a wrong hash", "/event2/getProperty", body(property("5", false)), kJewels, 930,
           false, "event property fails its hash", "Not on sale now"},
          {"a stalled paid-play window", "/event2/getProperty", stalled(), kJewels, 930, false,
           "event property refused", "", 1},
      });
}

TEST_F(HostileEventServer, AClaimPaysOnlyATierWithinItsBoundsAndOnlyForARank) {
  check(
      Flow::Claim, "VLLimitedEventLayerTeamResult",
      {
          {"a sound claim: rank 7 pays the second tier", "", {}, kJewels + 20, kDamage, true, "", "You got 20 jewels!"},
          {"a forged tier of a million jewels", "/event2/event",
           body(eventRecord("reward_jewel_2 = 1000000; reward_deko_2 = 0;")), kJewels, kDamage, false,
           "reward_jewel_2 is 1000000, beyond 0 to 260", "Could not load the festival"},
          {"a tier of negative jewels", "/event2/event", body(eventRecord("reward_jewel_2 = -50; reward_deko_2 = 0;")),
           kJewels, kDamage, false, "reward_jewel_2 is -50, beyond", "Could not load the festival"},
          {"a tier whose jewels wrap at 32 bits", "/event2/event",
           body(eventRecord("reward_jewel_2 = 4294967316; reward_deko_2 = 0;")), kJewels, kDamage, false,
           "reward_jewel_2 is 4294967316, beyond", "Could not load the festival"},
          {"a tier of NaN jewels", "/event2/event", body(eventRecordXml("nan")), kJewels, kDamage, false,
           "reward_jewel_2 is", "Could not load the festival"},
          {"a tier whose jewels are no number", "/event2/event",
           body(eventRecord("reward_jewel_2 = many; reward_deko_2 = 0;")), kJewels, kDamage, false,
           "reward_jewel_2 is many, beyond", "Could not load the festival"},
          {"a tier of a negative decoration", "/event2/event",
           body(eventRecord("reward_jewel_2 = 0; reward_deko_2 = -431;")), kJewels, kDamage, false,
           "reward_deko_2 is -431, beyond", "Could not load the festival"},
          {"a decoration id that wraps at 32 bits", "/event2/event",
           body(eventRecord("reward_jewel_2 = 0; reward_deko_2 = 4294967727;")), kJewels, kDamage, false,
           "reward_deko_2 is 4294967727, beyond", "Could not load the festival"},
          {"an own rank with a wrong hash", "/event2/rank_my", body(list(ownRow("rank = 1; point = 930;", false))),
           kJewels, kDamage, false, "own entry fails its hash", "Connection error"},
          {"an own rank of 0", "/event2/rank_my", body(list(ownRow("rank = 0; point = 930;"))), kJewels, kDamage, false,
           "no place", "Connection error"},
          {"a negative own rank", "/event2/rank_my", body(list(ownRow("rank = -3; point = 930;"))), kJewels, kDamage,
           false, "rank is -3, beyond", "Connection error"},
          {"an own rank whose points are NaN", "/event2/rank_my", body(list(ownRow("rank = 1; point = nan;"))), kJewels,
           kDamage, false, "point is nan, beyond", "Connection error"},
          {"a stalled event record", "/event2/event", stalled(), kJewels, kDamage, false, "event record refused",
           "Could not load the festival", 1},
          {"an endless event record", "/event2/event", endless(), kJewels, kDamage, false, "event record refused",
           "Could not load the festival", 1},
          {"an event record beyond the cap", "/event2/event", beyondTheCap(), kJewels, kDamage, false, "too large",
           "Could not load the festival"},
          {"a stalled own rank", "/event2/rank_my", stalled(), kJewels, kDamage, false, "own event rank refused",
           "Connection error", 2},
      });
}

// The claim is recorded in the save with the tiers it was paid from; the rest of the record (here
// most of a megabyte the server may send with it) stays out, so claims cannot grow the save past
// what its loader takes.
TEST_F(HostileEventServer, AClaimKeepsOnlyTheTiersOfItsRecordInTheSave) {
  const std::string padding(900 << 10, 'x');
  const Case bulky{"an event record with 900 KB more",
                   "/event2/event",
                   body(list("{ event_id = 9; story = \"" + padding +
                             "\"; reward_rank_1 = 2; reward_jewel_1 = 50; reward_rank_2 = 11; reward_jewel_2 = 20; }")),
                   kJewels + 20,
                   kDamage,
                   true};
  const Outcome o = run(Flow::Claim, bulky);
  record(Flow::Claim, bulky, o);
  ASSERT_EQ(o.status, 0) << o.log;
  EXPECT_EQ(o.save.value("Jewel", -1), kJewels + 20);
  const nlohmann::json claim = o.save["eventReceivedData"][std::to_string(kPreviousEvent)];
  EXPECT_EQ(claim["rank"], 7);
  EXPECT_EQ(claim["rewardInfo"]["reward_jewel_2"], "20") << claim.dump().substr(0, 400);
  EXPECT_FALSE(claim["rewardInfo"].contains("story"));
  EXPECT_LT(o.saveBytes, 100000u);
}

TEST_F(HostileEventServer, AHugeRankingIsShownOrRefusedWithinTheTimeOut) {
  check(Flow::Ranking, "VLLimitedEventRankingPage",
        {
            {"a ranking of ten rows", "", {}, kJewels, kDamage, false, "", "Top"},
            // Ten bytes a row: 100,000 rows just fit the cap of an event reply.
            {"a ranking of 100,000 rows within the cap", "/event2/rank_all", body(rows(100000, "{rank=1;}")), kJewels,
             kDamage, false, "", "My Farm"},
            {"a ranking of 100,000 full rows", "/event2/rank_all",
             body(rows(100000, "{ rank = 1; code = QWERTY; name = Top; icon = 1; point = 999; }")), kJewels, kDamage,
             false, "too large", "Connection error"},
            // Left out, not drawn as farms of no name.
            {"rows that are not records", "/event2/rank_all", body(rows(1000, "lots")), kJewels, kDamage, false,
             "event ranking: 1000 rows are not what the reply format says and left out", ""},
            {"a stalled ranking", "/event2/rank_all", stalled(), kJewels, kDamage, false, "event ranking refused",
             "Connection error", 1},
            {"an endless ranking", "/event2/rank_all", endless(), kJewels, kDamage, false, "event ranking refused",
             "Connection error", 1},
        });
}

// Names of 100,000 letters (ten rows just fit an event reply's cap) are cut where the reply is
// read: the page lays out no more than a name can hold and shows as fast as a sound one.
TEST_F(HostileEventServer, LongNamesOfARankingAreCutWhereTheReplyIsRead) {
  const std::string longName(100000, 'W');
  check(Flow::Ranking, "VLLimitedEventRankingPage",
        {
            {"a ranking of ten rows", "", {}, kJewels, kDamage, false, "", "Top"},
            {"ten rows with names of 100,000 letters", "/event2/rank_all",
             body(rows(10, "{ rank = 1; code = QWERTY; name = " + longName + "; icon = 1; point = 999; }")), kJewels,
             kDamage, false, "texts longer than 256 letters; each is cut there", ""},
        });
}

// Rows whose fields are lists or records are no ranking rows: they are left out with a warning,
// and the sound rows of the same reply are shown as they are.
TEST_F(HostileEventServer, RankingRowsOfTheWrongKindsAreLeftOut) {
  const std::string sound = "{ rank = 1; code = QWERTY; name = Top; icon = 1; point = 999; }";
  const Case c{"rows with lists and records for fields", "/event2/rank_all",
               body("( " + sound + ", { rank = (1); code = (1); name = (1); icon = (1); point = (1); }, " +
                    "{ rank = 3; code = { a = 1; }; name = { b = 2; }; icon = 1; point = 5; }, " +
                    "{ rank = three; code = QWERTZ; name = Third; icon = 1; point = 5; } )")};
  const Outcome o = run(Flow::Ranking, c);
  EXPECT_EQ(o.status, 0) << o.log;
  ASSERT_NE(e2e::findKind(o.screen, "VLLimitedEventRankingPage"), nullptr) << o.log;
  EXPECT_NE(o.log.find("event ranking: 3 rows are not what the reply format says and left out"), std::string::npos)
      << o.log;
  EXPECT_NE(e2e::labelWithText(o.screen, "Top"), nullptr) << "the sound row is shown";
  EXPECT_EQ(e2e::labelWithText(o.screen, "(1)"), nullptr) << "a list is drawn as a name";
  EXPECT_EQ(e2e::labelWithText(o.screen, "Third"), nullptr) << "a row ranked \"three\" is shown";
  record(Flow::Ranking, c, o);
}

// A round's result is booked (the cool-down starts) only when the server accepts it, and the own
// rank of its popup is taken only within its bounds.
TEST_F(HostileEventServer, ARoundIsBookedOnlyForAnAcceptedResult) {
  struct RoundCase {
    Case c;
    bool booked;
    int ranking;
  };
  const RoundCase cases[] = {
      {{"a sound server", "", {}}, true, 7},
      {{"a refused result", "/event2/result", body("not match"), kJewels, kDamage, false, "not match"}, false, 7},
      {{"a result that is not SUCCESS", "/event2/result", body(list("{ result = FAILED; }")), kJewels, kDamage, false,
        "result is not SUCCESS"},
       false,
       7},
      {{"a stalled result", "/event2/result", stalled(), kJewels, kDamage, false, "event result refused", "", 1},
       false,
       7},
      {{"an endless result", "/event2/result", endless(), kJewels, kDamage, false, "event result refused", "", 1},
       false,
       7},
      {{"an own rank beyond 32 bits", "/event2/rank_my", body(list(ownRow("rank = 4294967297; point = 930;"))), kJewels,
        kDamage, false, "rank is 4294967297, beyond"},
       true,
       kRanking},
      {{"an own rank with a wrong hash", "/event2/rank_my", body(list(ownRow("rank = 1; point = 930;", false))),
        kJewels, kDamage, false, "own entry fails its hash"},
       true,
       kRanking},
  };
  std::optional<double> sound;
  for (const RoundCase& rc : cases) {
    const Case& c = rc.c;
    SCOPED_TRACE(c.what);
    const Outcome o = run(Flow::Round, c);
    if (!sound) sound = o.seconds;
    record(Flow::Round, c, o);
    EXPECT_EQ(o.status, 0) << o.log;
    EXPECT_LT(o.seconds, 2 * *sound + c.timeOuts * kTimeOut + kSlack) << o.log;
    EXPECT_NE(e2e::findKind(o.screen, "GameOver"), nullptr) << "the round did not end\n" << o.log;
    EXPECT_EQ(o.save.value("Jewel", -1), kJewels);
    EXPECT_EQ(o.save.value("miniGameEventPlayDamageGiven", -1), kDamage);
    const std::string previous = o.save.value("limitedEventPreviousDate", std::string());
    EXPECT_EQ(previous.rfind("2026-01-01", 0) == 0, rc.booked) << previous;
    EXPECT_EQ(o.save.value("limitedEventRanking", -1), rc.ranking);
    if (*c.logged) {
      EXPECT_NE(o.log.find(c.logged), std::string::npos) << o.log;
    }
  }
}

}  // namespace
