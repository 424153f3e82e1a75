// The social screens in the built game: the status menu's world-map row opens the map, whose list
// requests reach the game server signed; its friend list opens and closes; its exit leads back to
// the farm. The map's search sends a friend request for a code typed on the keyboard. The farm's
// mail button opens the activity board. Pictures of each are kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "GameRun.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using e2e::GameRun;

const std::string kFarmSave = e2e::farmSave();
constexpr int kStatusButtonTag = 555, kMailButtonTag = 68, kActivityBoardTag = 70, kFriendReplyTag = 37;

using e2e::dumpOf;
using e2e::findKind;
using e2e::middleOf;

class SocialGame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
    game.emplace(dir.path());
    game->makeSave(kFarmSave);
    e2e::serveNoFarms(*game);
    game->gameServer().setReply("/list2/activitylist", "error:no_activity");
    game->gameServer().setReply("/list2/get_apply", "0");
    ASSERT_EQ(game->runScript("frames 120\ndump " + (dir.path() / "farm.json").string() + "\n").status, 0);
    farm = dumpOf(dir.path() / "farm.json");
  }
  testsupport::ScratchDir dir;
  std::optional<GameRun> game;
  nlohmann::json farm;
};

}  // namespace

TEST_F(SocialGame, TheStatusMenuOpensTheWorldMapAndItsExitLeadsBackToTheFarm) {
  const nlohmann::json* status = e2e::findNode(farm, "ImageMenuItem", kStatusButtonTag);
  ASSERT_NE(status, nullptr) << "no status window button";
  const fs::path map = dir.path() / "map.json", list = dir.path() / "list.json", back = dir.path() / "back.json";
  const fs::path mapPicture = dir.path() / "world_map.png", listPicture = dir.path() / "friend_list.png";
  const auto r = game->runScript("frames 120\ntap " + middleOf(*status) + "\nwait 1\ntap 144 180\nwait 2\nscreenshot " +
                                 mapPicture.string() + "\nframes 1\ndump " + map.string() + "\ntap 146 30\nwait 1\nscreenshot " +
                                 listPicture.string() + "\nframes 1\ndump " + list.string() +
                                 "\ntap 456 296\nwait 1\ntap 458 298\nwait 3\ndump " + back.string() + "\n");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(r.log.find("the world map is not built yet"), std::string::npos);
  EXPECT_NE(findKind(dumpOf(map), "WorldMapScene"), nullptr) << "the world map did not open";
  EXPECT_NE(findKind(dumpOf(list), "VLUIFriendLayer"), nullptr) << "the friend list did not open";
  const nlohmann::json after = dumpOf(back);
  EXPECT_EQ(findKind(after, "WorldMapScene"), nullptr);
  EXPECT_NE(findKind(after, "VLTileBaseClass"), nullptr) << "the map's exit did not lead to the farm";
  size_t lists = 0;
  for (const auto& q : game->gameServer().requests())
    if (q.path == "/list2/random" || q.path == "/list2/featured") {
      ++lists;
      EXPECT_TRUE(q.checksumOk && q.timestampOk) << q.target;
    }
  EXPECT_EQ(lists, 3u);
  EXPECT_GT(fs::file_size(mapPicture), 1000u);
  EXPECT_GT(fs::file_size(listPicture), 1000u);
  fs::copy_file(mapPicture, e2e::keptPicture("e2e_world_map.png"), fs::copy_options::overwrite_existing);
  fs::copy_file(listPicture, e2e::keptPicture("e2e_friend_list.png"), fs::copy_options::overwrite_existing);
}

TEST_F(SocialGame, TheMailButtonOpensTheActivityBoard) {
  const nlohmann::json* mail = e2e::findNode(farm, "ImageMenuItem", kMailButtonTag);
  ASSERT_NE(mail, nullptr) << "no mail button";
  const fs::path board = dir.path() / "board.json", picture = dir.path() / "board.png";
  const auto r = game->runScript("frames 120\ntap " + middleOf(*mail) + "\nwait 1\nscreenshot " + picture.string() +
                                 "\nframes 1\ndump " + board.string() + "\n");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_NE(e2e::findNode(dumpOf(board), "VLUIActivityLayer", kActivityBoardTag), nullptr) << "the board did not open";
  bool counted = false;
  for (const auto& q : game->gameServer().requests()) counted |= q.path == "/list2/get_apply" && q.checksumOk;
  EXPECT_TRUE(counted) << "the applied-code count was not asked";
  fs::copy_file(picture, e2e::keptPicture("e2e_activity_board.png"), fs::copy_options::overwrite_existing);
}

// A server that answers every applied-code count with the largest 32-bit count, against a save that
// paid all but the last 1,000 of them: the rise of 1,000 is allowed, so the activity board (the
// codes entered) and the invitation page (the invitations, on a day the packaged campaign runs)
// each pay for 1,000 once, the run ends and the save holds the new paid count.
TEST_F(SocialGame, ACountAtTheEndOfTheRangePaysOnceAndTheRunEnds) {
  const nlohmann::json* mail = e2e::findNode(farm, "ImageMenuItem", kMailButtonTag);
  const nlohmann::json* status = e2e::findNode(farm, "ImageMenuItem", kStatusButtonTag);
  ASSERT_TRUE(mail && status);
  constexpr int64_t kMost = INT32_MAX, kPaid = kMost - 1000;
  struct Case {
    const char* screen;
    std::string clock;  // "" for the headless start, before any campaign
    std::string taps;   // from the farm to the screen
    const char* paidMember;
    int64_t jewels;  // 1,000 codes at one jewel each; 1,000 invitations past the 20th at the packaged "reward4" of 1
  };
  const Case cases[] = {
      {"the activity board", "", "tap " + middleOf(*mail) + "\n", "lastFirstUserAppliedCount", 1000},
      {"the invitation page", "2026-01-01T09:00:00Z", "tap " + middleOf(*status) + "\nwait 1\ntap 144 180\nwait 2\ntap 356 30\n",
       "lastInvitationCount", 1000},
  };
  game->gameServer().setReply("/list2/get_apply", std::to_string(kMost));
  game->setTimeLimit(90);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    // The first-purchase offer seen an hour before the run starts, so that none covers the farm.
    const std::string seen = c.clock.empty() ? "" : " --set lastFirstPaidSaleDate=2026-01-01T08:00:00Z";
    game->makeSave(kFarmSave + seen + " --set Jewel=50 --set lastInvitationListID=1 --set lastInvitationCount=" +
                   std::to_string(kPaid) + " --set lastFirstUserAppliedCount=" + std::to_string(kPaid));
    testsupport::writeFile(dir.path() / "count.txt", "frames 120\n" + c.taps + "wait 3\nframes 1\n");
    const auto r = game->run("--farm " + (c.clock.empty() ? "" : "--clock " + c.clock + " ") + "--script '" +
                             (dir.path() / "count.txt").string() + "'");
    ASSERT_EQ(r.status, 0) << r.log;
    const nlohmann::json save = game->saveDump();
    EXPECT_EQ(save.value(c.paidMember, int64_t(0)), kMost) << r.log;
    EXPECT_EQ(save.value("Jewel", int64_t(0)), 50 + c.jewels) << r.log;
  }
}

TEST_F(SocialGame, TheMapsSearchSendsAFriendRequestForATypedCode) {
  const nlohmann::json* status = e2e::findNode(farm, "ImageMenuItem", kStatusButtonTag);
  ASSERT_NE(status, nullptr) << "no status window button";
  game->gameServer().setReply("/friend2/request", "ok");
  const fs::path search = dir.path() / "search.json", sent = dir.path() / "sent.json";
  const fs::path typedPicture = dir.path() / "typed.png", sentPicture = dir.path() / "sent.png";
  // The map's search button, then the code button; the code typed in small letters, and the
  // return key ends the typing and sends it.
  const auto r = game->runScript("frames 120\ntap " + middleOf(*status) + "\nwait 1\ntap 144 180\nwait 2\ntap 286 30\nwait 1\ndump " +
                                 search.string() + "\ntap 370 210\ntext zyxwvu\nscreenshot " + typedPicture.string() +
                                 "\nframes 1\ntext \\n\nwait 1\nscreenshot " + sentPicture.string() + "\nframes 1\ndump " +
                                 sent.string() + "\n");
  ASSERT_EQ(r.status, 0) << r.log;
  ASSERT_NE(findKind(dumpOf(search), "VLUIFriendSerchLayer"), nullptr) << "the search did not open";
  std::vector<testsupport::TestGameServer::Request> requests;
  for (const auto& q : game->gameServer().requests())
    if (q.path == "/friend2/request") requests.push_back(q);
  ASSERT_EQ(requests.size(), 1u) << r.log;
  EXPECT_TRUE(requests[0].checksumOk && requests[0].timestampOk) << requests[0].target;
  EXPECT_NE(requests[0].target.find("&friend_code=ZYXWVU&add_type=invite_code&"), std::string::npos) << requests[0].target;
  // The code stands on the code button, and the request's dialog is up over the search.
  const nlohmann::json after = dumpOf(sent);
  const nlohmann::json* screen = findKind(after, "VLUIFriendSerchLayer");
  ASSERT_NE(screen, nullptr) << "the search closed";
  EXPECT_NE(e2e::labelWithText(*screen, "ZYXWVU"), nullptr) << "the code button does not show the code";
  const nlohmann::json* dialog = e2e::findNode(after, "VLUIConfirmLayer", kFriendReplyTag);
  ASSERT_NE(dialog, nullptr) << "no friend-request dialog";
  EXPECT_NE(e2e::labelWithText(*dialog, "Request sent"), nullptr);
  EXPECT_EQ(game->saveDump().value("codeInputCount", 0), 1);
  EXPECT_GT(fs::file_size(typedPicture), 1000u);
  EXPECT_GT(fs::file_size(sentPicture), 1000u);
  fs::copy_file(typedPicture, e2e::keptPicture("e2e_friend_search_typed.png"), fs::copy_options::overwrite_existing);
  fs::copy_file(sentPicture, e2e::keptPicture("e2e_friend_search_sent.png"), fs::copy_options::overwrite_existing);
}

// A farm whose server refuses the friend and activity lists (as offline) asks for them rarely in
// a game day, and logs the refusal once, not at every poll.
TEST(OfflineFarmLists, ARefusedListIsAskedForLessOftenAndLoggedOnce) {
  if (!e2e::haveBinaries()) GTEST_SKIP() << "the game binaries are not built";
  testsupport::ScratchDir dir;
  GameRun game(dir.path());
  game.makeSave(kFarmSave);
  e2e::serveNoFarms(game);
  game.gameServer().setReply("/list2/get_apply", "0");
  for (const char* path : {"/list2/friendlist", "/list2/activitylist"})
    game.gameServer().setReply(path, testsupport::TestGameServer::Reply{503, "busy", {}, 0});
  const e2e::RunResult run = game.runScript("frames 60\nadvance 86400\n");
  ASSERT_EQ(run.status, 0) << run.log;
  size_t friendAsks = 0, activityAsks = 0;
  for (const auto& r : game.gameServer().requests()) {
    friendAsks += r.path == "/list2/friendlist";
    activityAsks += r.path == "/list2/activitylist";
  }
  // Waits of 30 s doubling to an hour: about 31 tries in a day, where a 30 s poll made 2,880.
  EXPECT_GE(activityAsks, 20u) << "the farm keeps trying";
  EXPECT_LE(activityAsks, 40u);
  EXPECT_LE(friendAsks, 40u);
  auto count = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = run.log.find(text); at != std::string::npos; at = run.log.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("activity list refused"), 1u) << "logged once per change, not at each try";
  EXPECT_EQ(count("friend list refused"), 1u);
}
