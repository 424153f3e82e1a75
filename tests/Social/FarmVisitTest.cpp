// Farm visits against the local game server: a full farm downloaded and drawn without touching the
// player's record; hostile, oversized, junk and text replies refused with their message and the
// way back to the map; a late reply dropped; every reply of the friend request and its dialog; the
// pinch limits and a pinch by the player's fingers; a snapshot without tiles; the default featured
// farm; the ranking visit's walk; the picture of a visit.
#include "SocialFixture.h"
#include "support/FarmScreenshot.h"
#include "Social/FriendsScene.h"
#include "TestSupport.h"
#include "VisitedFarm.h"
#include "Farm/VLMapUtility.h"
#include "engine/EngineView.h"
#include "foundation/Bundle.h"
#include "foundation/KeyedArchive.h"

namespace {

std::string bytes(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

class FarmVisit : public SocialFixture {
 protected:
  void SetUp() override {
    SocialFixture::SetUp();
    data().setFriendData({friendRow("FRIEND", "Momo", 12)});
    ownTiles = data().Tiles().size();
    ASSERT_GT(ownTiles, 0u);
    ASSERT_TRUE(openMap());
  }
  // Opens the friend's farm and waits for its reply.
  FriendsScene* visitFriend() {
    map->callbackFriendCore(data().friendData().front());
    auto* v = dynamic_cast<FriendsScene*>(map->getChildByTag(WorldMapScene::kVisitTag));
    if (!v) return nullptr;
    waitFor([&] { return server.count("/farm2/dl") > 0 && (v->farmLoaded() || dialogOn(*v)); });
    stepFrames(1);
    return v;
  }
  size_t ownTiles = 0;
};

}  // namespace

TEST_F(FarmVisit, AFullFarmIsDrawnAndThePlayersRecordStaysAsItWas) {
  server.setReply("/farm2/dl", bytes(testsupport::fullFarmArchive()), "FRIEND");
  FriendsScene* v = visitFriend();
  ASSERT_TRUE(v);
  ASSERT_TRUE(v->farmLoaded());
  EXPECT_EQ(v->tiles().size(), 6400u);
  EXPECT_EQ(&user->Tiles(), &v->tiles());
  EXPECT_TRUE(user->friendsMode());
  EXPECT_EQ(user->expandLevel(), 1);
  EXPECT_EQ(data().Tiles().size(), ownTiles);
  EXPECT_TRUE(v->mapU()->mapChild(TileData::tileTag(40, 40)));
  const auto sent = server.requests().back();
  EXPECT_EQ(sent.path, "/farm2/dl");
  EXPECT_EQ(sent.param("code"), "FRIEND");
  EXPECT_TRUE(sent.signatureOk);
  eng::SoftwareRenderer r({480, 320}, 1);
  draw(r, "social_visited_farm.png");
  // Back on the map the shown tiles are the player's own again.
  v->quit();
  EXPECT_FALSE(map->getChildByTag(WorldMapScene::kVisitTag));
  EXPECT_EQ(&user->Tiles(), &data().Tiles());
  EXPECT_TRUE(map->isInputEnabled());
}

TEST_F(FarmVisit, RefusedFarmsShowTheirMessageAndChangeNothing) {
  std::string oversized = bytes(testsupport::gridSnapshot(80, 80).archive());
  oversized.resize(FriendsScene::kMaxSnapshotBytes + 1, 'x');
  oversized[0] = char(0xff);
  struct Case {
    const char* what;
    socialtest::SocialGameServer::Reply reply;
    const char* title;
  };
  const Case cases[] = {
      {"text", {200, "no such farm", 0}, "n21title"},
      {"junk", {200, std::string("\xff\xfe\x00\x01 not an archive", 20), 0}, "n21title"},
      {"too many tiles", {200, bytes(testsupport::gridSnapshot(81, 80).archive()), 0}, "n21title"},
      {"oversized", {200, oversized, 0}, "n21title"},
      {"no reply", {500, "", 0}, "n22title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.setReply("/farm2/dl", c.reply, "FRIEND");
    FriendsScene* v = visitFriend();
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->farmLoaded());
    EXPECT_TRUE(v->tiles().empty());
    EXPECT_EQ(data().Tiles().size(), ownTiles);
    VLUIConfirmLayer* d = dialogOn(*v);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->titleLabel()->string(), fnd::localized(c.title));
    // OK goes back to the map, which builds its villages again.
    d->pushOk();
    stepFrames(1);
    EXPECT_FALSE(map->getChildByTag(WorldMapScene::kVisitTag));
    EXPECT_TRUE(map->isInputEnabled());
    EXPECT_EQ(&user->Tiles(), &data().Tiles());
  }
}

TEST_F(FarmVisit, TheCloseButtonWaitsForTheFarm) {
  server.setReply("/farm2/dl", {200, bytes(testsupport::gridSnapshot(4, 4).archive()), 2.0}, "FRIEND");
  map->callbackFriendCore(data().friendData().front());
  auto* v = dynamic_cast<FriendsScene*>(map->getChildByTag(WorldMapScene::kVisitTag));
  ASSERT_TRUE(v);
  advance(0.2);
  v->quit();
  EXPECT_EQ(map->getChildByTag(WorldMapScene::kVisitTag), v);
  ASSERT_TRUE(waitFor([&] { return v->farmLoaded(); }));
  v->quit();
  EXPECT_FALSE(map->getChildByTag(WorldMapScene::kVisitTag));
}

TEST_F(FarmVisit, AFarmThatComesAfterTheVisitLeftIsDropped) {
  server.setReply("/farm2/dl", {200, bytes(testsupport::gridSnapshot(6, 6).archive()), 1.0}, "FRIEND");
  map->callbackFriendCore(data().friendData().front());
  fnd::RefPtr<FriendsScene> v(dynamic_cast<FriendsScene*>(map->getChildByTag(WorldMapScene::kVisitTag)));
  ASSERT_TRUE(v);
  advance(0.2);
  map->backPoint();  // the map takes the visit away while its farm loads
  ASSERT_TRUE(waitFor([&] { return server.count("/farm2/dl") == 1; }));
  // Time for the reply to come and be dropped.
  waitFor([] { return false; }, 2.0);
  EXPECT_FALSE(v->farmLoaded());
  EXPECT_EQ(&user->Tiles(), &data().Tiles());
  EXPECT_EQ(data().Tiles().size(), ownTiles);
}

TEST_F(FarmVisit, EveryFriendRequestReplyHasItsDialog) {
  struct Case {
    socialtest::SocialGameServer::Reply reply;
    std::string title, text;
    bool counted;
  };
  auto keys = [](const char* k) { return std::pair{fnd::localized(std::string(k) + "title"), fnd::localized(std::string(k) + "content")}; };
  const std::vector<Case> cases = {
      {{200, "ok", 0}, keys("n61").first, keys("n61").second, true},
      {{200, "SUCCESS", 0}, keys("n61").first, keys("n61").second, true},
      {{200, "no code error", 0}, keys("n62").first, keys("n62").second, false},
      {{200, "no friend code error", 0}, keys("n62").first, keys("n62").second, false},
      {{200, "no friend", 0}, keys("n62").first, keys("n62").second, false},
      {{200, "exist code error", 0}, keys("n64").first, keys("n64").second, false},
      {{200, "self code error", 0}, keys("n63").first, keys("n63").second, false},
      {{200, "friend_number_over_50", 0}, keys("n128").first, keys("n128").second, false},
      {{200, "receive_number_over_50", 0}, keys("n135").first, keys("n135").second, false},
      {{200, "OK", 0}, "Error", "Unknown Error", false},
      {{500, "ok", 0}, keys("n65").first, keys("n65").second, false},
      {{200, "", 0}, keys("n65").first, keys("n65").second, false},
  };
  server.setReply("/list2/random", socialtest::xmlRows("<dict><key>code</key><string>RANDOM</string><key>lv</key><string>4</string>"
                                                       "<key>isu</key><string>isuR</string></dict>"), "1");
  server.setReply("/farm2/dl", bytes(testsupport::gridSnapshot(3, 3).archive()), "RANDOM");
  map->pushPlistReload();
  ASSERT_TRUE(waitFor([&] { return map->randomUserInfo().size() == 1 && !map->isLoading(); }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.body + " " + std::to_string(c.reply.status));
    server.setReply("/friend2/request", c.reply);
    map->backPoint();
    map->callbackRandom();
    auto* v = dynamic_cast<FriendsScene*>(map->getChildByTag(WorldMapScene::kVisitTag));
    ASSERT_TRUE(v);
    ASSERT_TRUE(v->addButton());
    const int before = data().codeInputCount();
    v->pushAdd();
    const auto sent = server.requests().back();
    EXPECT_EQ(sent.path, "/friend2/request");
    EXPECT_EQ(sent.param("code"), "ABCDEF");
    EXPECT_EQ(sent.param("friend_code"), "RANDOM");
    EXPECT_EQ(sent.param("add_type"), "random");
    EXPECT_TRUE(sent.signatureOk);
    VLUIConfirmLayer* d = dynamic_cast<VLUIConfirmLayer*>(v->getChildByTag(37));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->titleLabel()->string(), c.title);
    EXPECT_TRUE(hasText(*d, c.text));
    EXPECT_EQ(data().codeInputCount(), before + (c.counted ? 1 : 0));
    EXPECT_EQ(v->addButton()->isEnabled(), !c.counted);
    d->pushOk();
    EXPECT_TRUE(v->isInputEnabled());
  }
}

TEST_F(FarmVisit, PinchStopsAtItsLimits) {
  server.setReply("/farm2/dl", bytes(testsupport::gridSnapshot(3, 3).archive()), "FRIEND");
  FriendsScene* v = visitFriend();
  ASSERT_TRUE(v);
  EXPECT_FLOAT_EQ(v->pinchTo(2.0f), 1.2f);
  EXPECT_FLOAT_EQ(v->pinchTo(0.1f), 0.48f);
  EXPECT_FLOAT_EQ(v->pinchTo(0.8f), 0.8f);
  EXPECT_FLOAT_EQ(v->map()->scale(), 0.8f);
}

// Fingers on the visit's map, as the engine's view gets them (view points, origin top left).
void finger(eng::TouchPhase phase, int id, eng::Vec2 at) { eng::Director::shared().view().queueTouch(phase, id, at); }

// A gentle pinch zooms the farm where it stands: the fingers do not move the map, and their lift
// throws it nowhere. One finger still drags the map by its own steps and flings it on.
TEST_F(FarmVisit, APinchZoomsTheFarmWhereItStandsAndADragStillFlings) {
  server.setReply("/farm2/dl", bytes(testsupport::fullFarmArchive()), "FRIEND");
  FriendsScene* v = visitFriend();
  ASSERT_TRUE(v);
  ASSERT_TRUE(v->farmLoaded());
  const float scale = v->map()->scale();
  const eng::Vec2 c{240, 160};
  // The farm's point between the fingers, which the zoom keeps there.
  const eng::Vec2 centre = eng::Director::shared().viewToEngine(c);
  const eng::Vec2 under = v->map()->convertToNodeSpace(centre);
  finger(eng::TouchPhase::Began, 1, {c.x - 50, c.y});
  finger(eng::TouchPhase::Began, 2, {c.x + 50, c.y});
  stepFrames(1);
  for (int i = 1; i <= 20; ++i) {
    const float half = 50 + 15.0f * i / 20;
    finger(eng::TouchPhase::Moved, 1, {c.x - half, c.y});
    finger(eng::TouchPhase::Moved, 2, {c.x + half, c.y});
    stepFrames(1);
  }
  finger(eng::TouchPhase::Ended, 1, {c.x - 65, c.y});
  finger(eng::TouchPhase::Ended, 2, {c.x + 65, c.y});
  stepFrames(1);
  EXPECT_GT(v->map()->scale(), scale * 1.2f);
  const eng::Vec2 lifted = v->map()->position();
  const eng::Vec2 shown = v->map()->convertToWorldSpace(under);
  EXPECT_NEAR(shown.x, centre.x, 2) << "the farm's point at " << shown.x << ", " << shown.y;
  EXPECT_NEAR(shown.y, centre.y, 2) << "the farm's point at " << shown.x << ", " << shown.y;
  stepFrames(30);
  EXPECT_EQ(v->map()->position(), lifted);

  // One finger 30 points left in three steps: the map follows it, then glides on by its last step.
  finger(eng::TouchPhase::Began, 1, c);
  stepFrames(1);
  for (int i = 1; i <= 3; ++i) {
    finger(eng::TouchPhase::Moved, 1, {c.x - 10.0f * i, c.y});
    stepFrames(1);
  }
  EXPECT_NEAR(v->map()->position().x, lifted.x - 30, 1e-3);
  finger(eng::TouchPhase::Ended, 1, {c.x - 30, c.y});
  stepFrames(1);
  EXPECT_NEAR(v->map()->position().x, lifted.x - 40, 1e-3);
  stepFrames(60);
  EXPECT_LT(v->map()->position().x, lifted.x - 100);
}

// A snapshot whose root has no "tiles" is no farm: refused with its message and a logged reason.
// An empty "tiles" is a farm with nothing on it and is drawn.
TEST_F(FarmVisit, ASnapshotWithoutTilesIsRefusedAndAnEmptyFarmIsDrawn) {
  const auto archive = [](fnd::Dict root) {
    fnd::KeyedArchiver a;
    a.encodeObject(fnd::Value(std::move(root)));
    return bytes(a.finish());
  };
  fnd::Dict bare;
  bare.set("animationdeco", fnd::Value(fnd::Array{}));
  bare.set("appversion", fnd::Value("1.5"));
  fnd::Dict empty = bare;
  empty.set("tiles", fnd::Value(fnd::Dict{}));

  server.setReply("/farm2/dl", archive(empty), "FRIEND");
  FriendsScene* v = visitFriend();
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->farmLoaded());
  EXPECT_FALSE(dialogOn(*v));
  EXPECT_TRUE(v->tiles().empty());
  v->quit();
  ASSERT_FALSE(map->getChildByTag(WorldMapScene::kVisitTag));

  testsupport::LogCapture log;
  server.setReply("/farm2/dl", archive(bare), "FRIEND");
  v = visitFriend();
  ASSERT_TRUE(v);
  EXPECT_FALSE(v->farmLoaded());
  VLUIConfirmLayer* d = dialogOn(*v);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->titleLabel()->string(), fnd::localized("n21title"));
  EXPECT_TRUE(log.contains(fnd::LogLevel::Warning, "has no \"tiles\"")) << "nothing logged";
  d->pushOk();
  stepFrames(1);
  EXPECT_FALSE(map->getChildByTag(WorldMapScene::kVisitTag));
  EXPECT_EQ(&user->Tiles(), &data().Tiles());
  EXPECT_EQ(data().Tiles().size(), ownTiles);
}

TEST_F(FarmVisit, AFeaturedFarmThatFailsShowsTheDefaultOne) {
  server.setReply("/list2/featured", socialtest::xmlRows("<dict><key>code</key><string>FEATUR</string><key>icon_id</key><integer>3</integer></dict>"));
  server.setReply("/farm2/dl", "error", "FEATUR");
  map->pushPlistReload();
  ASSERT_TRUE(waitFor([&] { return map->featuredUserInfo().size() == 1 && !map->isLoading(); }));
  map->callbackFeatured();
  auto* v = dynamic_cast<FriendsScene*>(map->getChildByTag(WorldMapScene::kVisitTag));
  ASSERT_TRUE(v);
  ASSERT_TRUE(waitFor([&] { return v->farmLoaded(); }));
  EXPECT_FALSE(v->tiles().empty());
  EXPECT_TRUE(hasText(*v->getChildByTag(FriendsScene::kStatusTag), fnd::localized("ma1text4")));
  advance(3.1);
  eng::SoftwareRenderer r({480, 320}, 1);
  draw(r, "social_visited_featured_farm.png");
}

TEST_F(FarmVisit, TheRankingVisitWrapsToTheFirstRow) {
  fnd::Array rows = {fnd::Value::dict({{"code", "RANKAA"}, {"name", "A"}, {"rank", 1}, {"point", 50}}),
                     fnd::Value::dict({{"code", "RANKBB"}, {"name", "B"}, {"rank", 2}, {"point", 40}})};
  user->setLimitedEventRankingAll(fnd::Value(rows));
  user->setRankingIndex(1);
  server.setReply("/farm2/dl", bytes(testsupport::gridSnapshot(2, 2).archive()));
  auto scene = FriendsScene::rankingVisitScene(rows[1], true);
  ASSERT_TRUE(scene);
  eng::Director::shared().replaceScene(scene.get());
  stepFrames(2);
  auto* v = dynamic_cast<FriendsScene*>(scene->getChildByTag(0));
  ASSERT_TRUE(v);
  EXPECT_TRUE(hasText(*v->getChildByTag(FriendsScene::kStatusTag), "B"));
  v->nextFriendScene();
  stepFrames(2);
  EXPECT_EQ(user->rankingIndex(), 0);
  auto* next = dynamic_cast<FriendsScene*>(eng::Director::shared().runningScene()->getChildByTag(0));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->userCode(), "RANKAA");
}

// The visit opens on the farm as the own farm does: the farm's middle piece stands at the middle
// of the phone's screen, the fields round it in sight.
TEST_F(FarmVisit, TheVisitOpensCentredOnTheFarm) {
  server.setReply("/farm2/dl", bytes(testsupport::fullFarmArchive()), "FRIEND");
  FriendsScene* v = visitFriend();
  ASSERT_TRUE(v);
  ASSERT_TRUE(v->farmLoaded());
  eng::Node* middle = v->mapU()->mapChild(TileData::tileTag(40, 40));
  ASSERT_TRUE(middle);
  const eng::Vec2 at = middle->parent()->convertToWorldSpace(middle->position());
  const eng::Size win = VLUtil::winSize();
  EXPECT_NEAR(at.x, win.width / 2, 40) << "the farm's middle at " << at.x << ", " << at.y;
  EXPECT_NEAR(at.y, win.height / 2, 40) << "the farm's middle at " << at.x << ", " << at.y;
}
