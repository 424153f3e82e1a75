// The built game, headless, against what another party controls: a contact host whose apology gift
// names any amount, a visited farm listing one decoration a million times, a save that says it
// went to the background thousands of years ago. Each run pays within the game's bounds, ends in
// seconds and keeps the player's record sound; each prints the time it took.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "EventServer.h"
#include "GameRun.h"
#include "LoopbackServer.h"
#include "TestSupport.h"
#include "Data/UserData.h"
#include "crypto/Digest.h"
#include "foundation/Date.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;

// The shipped test settings' constant shared with the contact server.
constexpr const char* kContactConstant = "tstcnst";
// The title's Help button and the help screen's redeem button, in engine points.
constexpr const char* kHelp = "124 32";
constexpr const char* kRedeem = "50 299";
constexpr int kConfirmYesTag = 12;

// Seconds since `start`, printed with the run's name.
double secondsSince(std::chrono::steady_clock::time_point start, const char* run) {
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("[ time     ] %s: %.1f s\n", run, s);
  return s;
}

// A contact API host answering every gift claim with its own salt, the right hash and `fields`.
class ContactHost {
 public:
  explicit ContactHost(std::string fields) {
    server_.Get("/api/csrequestWithSalt", [fields](const httplib::Request& req, httplib::Response& res) {
      const std::string salt = req.get_param_value("salt");
      res.set_content(R"({"salt":")" + salt + R"(","hash":")" + cry::sha256HexOfText(salt + kContactConstant) +
                          R"(",)" + fields + "}",
                      "application/json");
    });
    server_.Get("/api/csreceive", [this](const httplib::Request&, httplib::Response& res) {
      ++receipts_;
      res.set_content("ok", "text/plain");
    });
    EXPECT_TRUE(loopback_.start());
  }
  std::string origin() const { return loopback_.origin(); }
  int receipts() const { return receipts_; }

 private:
  httplib::Server server_;
  testsupport::LoopbackServer loopback_{server_};
  std::atomic<int> receipts_{0};
};

// From the title: Help, redeem, Yes, the result; the player's jewels and coins after the claim.
struct GiftRun {
  int64_t jewel = -1, coin = -1, totalCoin = -1;
  std::string log;
  double seconds = 0;
};
GiftRun claimGift(const std::string& fields) {
  testsupport::ScratchDir scratch;
  GameRun game(scratch.path());
  ContactHost host(fields);
  game.setSetting("contact_api_host", host.origin());
  game.makeSave(e2e::farmSave(5, " --set Jewel=50 --set Gold=500 --set total_coin_gained=500"));
  const fs::path question = scratch.path() / "question.json";
  const std::string toQuestion =
      std::string("frames 30\ntap ") + kHelp + "\nframes 30\ntap " + kRedeem + "\nframes 10\n";
  GiftRun out;
  auto asked = game.runTitleScript(toQuestion + "dump " + question.string() + "\n");
  EXPECT_EQ(asked.status, 0) << asked.log;
  const nlohmann::json dump = e2e::dumpOf(question);
  const nlohmann::json* yes = e2e::findNode(dump, "ImageMenuItem", kConfirmYesTag);
  EXPECT_NE(yes, nullptr) << "the gift question did not open\n" << asked.log;
  if (!yes) return out;
  const auto started = std::chrono::steady_clock::now();
  auto r = game.runTitleScript(toQuestion + "tap " + e2e::middleOf(*yes) + "\nsettle 20\nframes 30\nsettle 5\n");
  out.seconds = secondsSince(started, ("a gift of " + fields).c_str());
  EXPECT_EQ(r.status, 0) << r.log;
  out.log = r.log;
  const nlohmann::json save = game.saveDump();
  out.jewel = save.value("Jewel", int64_t(-1));
  out.coin = save.value("Gold", int64_t(-1));
  out.totalCoin = save.value("total_coin_gained", int64_t(-1));
  return out;
}

TEST(HostileGame, AGiftBeyondWhatTheGameGrantsIsRefusedAndPaysNothing) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  const char* refused[] = {R"("coin":0,"vc":1000000)", R"("coin":0,"vc":"999999")", R"("coin":0,"vc":-1000)",
                           R"("coin":9223372036854775807,"vc":0)"};
  for (const char* fields : refused) {
    SCOPED_TRACE(fields);
    const GiftRun g = claimGift(fields);
    EXPECT_EQ(g.jewel, 50) << g.log;
    EXPECT_EQ(g.coin, 500) << g.log;
    EXPECT_EQ(g.totalCoin, 500) << g.log;
    EXPECT_NE(g.log.find("the gift reply is refused"), std::string::npos) << g.log;
    EXPECT_LT(g.seconds, 60);
  }
  // An honest gift is still paid.
  const GiftRun g = claimGift(R"("coin":100,"vc":5)");
  EXPECT_EQ(g.jewel, 55) << g.log;
  EXPECT_EQ(g.coin, 600) << g.log;
  EXPECT_EQ(g.totalCoin, 600) << g.log;
}

// From the farm: the event pages' ranking and its first row's farm, served as `farm`; how long the
// run took, its log and the visited screen.
struct VisitRun {
  int status = -1;
  double seconds = 0;
  std::string log;
  nlohmann::json screen;
};
VisitRun visitRankedFarm(const FarmSnapshot& farm, const char* what) {
  testsupport::ScratchDir scratch;
  GameRun game(scratch.path());
  e2e::serveSoundEvent(game);
  const std::vector<uint8_t> bytes = farm.archive();
  game.gameServer().setReply("/farm2/dl", std::string(bytes.begin(), bytes.end()));
  game.makeSave(e2e::farmSave(5, " --set Jewel=50 --set lastFirstPaidSaleDate=2026-01-01T00:00:00Z"
                                 " --set invitationNotificationCount=1 --set decoNotificationCount=1"
                                 " --set miniGameEventCurrentId=1 --set limitedEventWebViewPopupCount=1"
                                 " --set firstEventPlay=1"));
  const fs::path screen = scratch.path() / "visit.json";
  // The farm's event button, the entry page's banner, the top page's ranking, its first row.
  const std::string script = "frames 120\ntap 36 120\nsettle 20\nwait 1\ntap 240 40\nsettle 20\nwait 1\n"
                             "tap 413 134\nsettle 20\nwait 1\ntap 420 168\nwait 1\nsettle 30\nwait 3\nsettle 30\nwait 2\ndump " +
                             screen.string() + "\n";
  game.setTimeLimit(150);
  const auto started = std::chrono::steady_clock::now();
  const auto r = game.runScript(script, "--clock 2026-01-01T00:00:00Z");
  VisitRun out;
  out.seconds = secondsSince(started, what);
  out.status = r.status;
  out.log = r.log;
  out.screen = e2e::dumpOf(screen);
  return out;
}

TEST(HostileGame, AVisitedFarmListingAMillionFlyingDecorationsShowsItsFirstFewInSeconds) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  FarmSnapshot honest = testsupport::gridSnapshot(80, 80);
  for (int i = 0; i < 40; ++i) honest.animationdeco.push_back(fnd::Value(std::to_string(762 + i % 8)));
  const VisitRun sound = visitRankedFarm(honest, "a full farm with 40 flying decorations");
  ASSERT_EQ(sound.status, 0) << sound.log;
  ASSERT_NE(e2e::findKind(sound.screen, "FriendsScene"), nullptr) << sound.log;
  EXPECT_EQ(sound.log.find("flying decorations; the first"), std::string::npos) << sound.log;

  FarmSnapshot hostile = testsupport::gridSnapshot(80, 80);
  hostile.animationdeco.reserve(1000000);
  for (int i = 0; i < 1000000; ++i) hostile.animationdeco.push_back(fnd::Value(std::to_string(762 + i % 8)));
  const VisitRun v = visitRankedFarm(hostile, "a farm with 1,000,000 flying decorations");
  EXPECT_EQ(v.status, 0) << v.log.substr(0, 4000);
  EXPECT_NE(e2e::findKind(v.screen, "FriendsScene"), nullptr) << v.log.substr(0, 4000);
  EXPECT_NE(v.log.find("lists 1000000 flying decorations; the first 500 are shown"), std::string::npos)
      << v.log.substr(0, 4000);
  EXPECT_LT(v.seconds, 2 * sound.seconds + 20) << v.log.substr(0, 4000);
}

// A launch on the farm of a save that went to the background at `away` (the game's clock at
// `clock`, "" for the fixed start); the satchel's mushrooms after it.
struct AwayRun {
  int status = -1;
  double seconds = 0;
  int64_t mushrooms = -1;
  std::string log;
};
AwayRun launchAwaySince(fnd::Date away, const std::string& clock, const char* what) {
  testsupport::ScratchDir scratch;
  GameRun game(scratch.path());
  game.makeSave(e2e::farmSave(5, " --set mushroomMirel=0"));
  game.editSave([away](UserData& d) {
    d.setBackgroundTime(away);
    d.setHarvestMushroomDate(std::nullopt);
  });
  // The launch before the mend drew once per 800 s away: 41,000 years took minutes.
  game.setTimeLimit(90);
  const auto started = std::chrono::steady_clock::now();
  const auto r = game.run("--farm --frames 120" + (clock.empty() ? std::string() : " --clock " + clock));
  AwayRun out;
  out.seconds = secondsSince(started, what);
  out.status = r.status;
  out.log = r.log;
  out.mushrooms = game.saveDump().value("mushroomMirel", int64_t(-1));
  return out;
}

TEST(HostileGame, ASaveAwayForMillenniaLaunchesInSecondsWithAFullSatchel) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  constexpr double kYear = 365.25 * 24 * 3600;
  // The headless clock starts at 2013-06-01 09:05:00 UTC.
  const fnd::Date start = fnd::Date::fromUnix(1370077500);
  struct Case {
    const char* what;
    fnd::Date away;
    std::string clock;
  } cases[] = {
      {"away 41,000 years", start - 41000 * kYear, ""},
      {"away 30,000 years", start - 30000 * kYear, ""},
      {"away since 2013, the clock at 9999-12-31", start - 3600, "9999-12-31T23:59:59Z"},
  };
  // Ten days away fill the satchel, also before the mend: what a full one holds.
  const AwayRun full = launchAwaySince(start - 10 * 24 * 3600, "", "away 10 days");
  ASSERT_EQ(full.status, 0) << full.log;
  ASSERT_GT(full.mushrooms, 0) << full.log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AwayRun r = launchAwaySince(c.away, c.clock, c.what);
    EXPECT_EQ(r.status, 0) << r.log;
    EXPECT_LT(r.seconds, full.seconds + 20) << r.log;
    // A full satchel, never a sum that wrapped.
    EXPECT_EQ(r.mushrooms, full.mushrooms) << r.log;
  }
}

}  // namespace
