// Event rounds against a local game server: the event guest's carried HP, the win and the other
// ends, the result submission as the server received it, the booking of an accepted play, the
// rank line, the paid mode's charge, and the paid-mode tutorial.
#include <regex>

#include "MiniGame/GameOver.h"
#include "MiniGame/MiniGameTutorialDescriptionLayer.h"
#include "TestGameContext.h"
#include "foundation/Str.h"
#include "engine/TextLabel.h"
#include "MiniGameFixture.h"
#include "crypto/Digest.h"
#include "foundation/Clock.h"
#include "support/TestGameServer.h"
#include "tessaly/NetworkClass.h"
#include "tessaly/Reachability.h"
#include "tessaly/UserNetworkPlayer.h"

namespace {

// Plays event rounds with NetworkClass pointed at a local server, then compares the request the
// server got with what ends up in the user's data. SetUp joins client, player and scripted
// replies; a test presets the stored HP and counters, starts a round, ends it by a flick, a quit,
// empty plates or the clock, and reads the outcome. Replies are handled on the main run loop some
// time after the round stops, so booked values are awaited with waitFor, while the round's own
// state can be checked at once.
const std::string kSecret = "0123456789abcdefghijklmnopqrstuvwxyz0123456789";
// Last part of the text hashed both for a rank row and for a submission, so the tests can build a
// valid reply and recompute the client's hash.
const std::string kConst = "eventconst12";
std::string H(const std::string& s) { return cry::sha256HexOfText(s); }

class EventRoundTest : public MiniGameFixture {
 protected:
  void SetUp() override {
    MiniGameFixture::SetUp();
    NetworkClass::Config config;
    config.serverDomain = "example.org";
    config.gameServer = server.origin();
    config.testGameServer = server.origin() + "/debug";
    // The secret and the version 1.5 must equal those the server member is built with below.
    config.checksumSecret = fnd::Secret(kSecret);
    config.hardwareHashSalt = fnd::Secret("saltabc");
    config.eventHashConstant = fnd::Secret(kConst);
    config.bundleVersion = "1.5";
    config.staticHost = server.origin();
    net = fnd::makeRef<NetworkClass>(config, std::make_unique<tessaly::ManualReachability>(0x2));
    // The name given here differs on purpose from the farm name set below: the submission checked
    // in WinIsSubmittedBookedAndRanked carries Hana.
    player = std::make_unique<UserNetworkPlayer>([] { return VLUtil::sharedUser(); }, [] { return std::string("Farm"); });
    net->setPlayerSource([this] { return player.get(); });
    ASSERT_TRUE(net->startNotifier());
    testsupport::gameContext().network = net;
    st()->setUserCode("ABCDEF");
    st()->setFarmName("Hana");
    useEvent();
    server.setReply("/event2/result", "( { result = SUCCESS; } )");
    // Two rows: a stranger's at rank 1 with a hash that does not fit, and the player's own at rank
    // 7, hashed over code, random and constant. The stored rank must therefore become 7.
    server.setReply("/event2/rank_my", "( { code = ZZZZZZ; rank = 1; random = r1; hash = nope; }, { code = ABCDEF; rank = 7; "
                                       "point = 40; random = r9; hash = " + H("ABCDEFr9" + kConst) + "; } )");
  }
  // Background requests end first, then the main loop runs what they queued, and only then does
  // the base fixture take down the state those callbacks use.
  void TearDown() override {
    EXPECT_TRUE(fnd::dispatch::waitForBackgroundWork(15));
    fnd::RunLoop::main().drain();
    MiniGameFixture::TearDown();
    net = nullptr;
  }
  // Runs the main loop until the condition holds or the limit of 10 is reached. It steps no
  // frames, so a condition that needs the round to move on will not come true here.
  bool waitFor(const std::function<bool()>& pred) { return fnd::RunLoop::main().runUntil(pred, 10); }
  // Compares the path without its query, which only target holds. Requests add up over the whole
  // test, even across several rounds.
  size_t requestsTo(const std::string& path) {
    size_t n = 0;
    for (const auto& r : server.requests()) n += r.path == path;
    return n;
  }
  // Needs a running round with at least one guest. The reference belongs to that round, so fetch
  // it again after starting another.
  MyCharacter& guest() { return *round()->charaArray()[0]; }
  // Changes one key of the first event record and stores that record as the only one. The list
  // must not be empty, which useEvent in SetUp sees to; call it before startRound so the round
  // starts from the changed record.
  void setRecord(const char* key, fnd::Value v) {
    fnd::Value record = st()->limitedEventInfo().front();
    record.mutableDict()->set(key, std::move(v));
    st()->setLimitedEventInfo(fnd::Array{record});
  }
  // Steps the round a frame at a time until it stops, at most `most` seconds. The result goes out
  // as the round stops, and its reply comes on a thread of its own: a frame stepped after the stop
  // would move the game's clock on under a reply that has already come, so no frame is stepped.
  void untilStopped(double most) {
    // At 60 frames a second, 15.1 seconds are at most 906 frames. Reaching the limit is not
    // reported, so callers check gameStoped themselves.
    for (int i = 0; i < int(std::lround(most * 60)) && !round()->gameStoped(); ++i) frames(1);
  }
  // Satisfies the event guest with one flick of the event's own food; the round stops a few frames
  // after the food lands.
  void defeat() {
    // HP fills up towards the maximum here: one point short of it, a single hit satisfies the
    // guest and counts as damage 1. The craving is restarted from the foods on the table before
    // plateFor is asked, so that there is a plate to flick.
    MyCharacter& g = guest();
    g.setCurrentHP(g.maxHP() - 1);
    g.stopCravingForFood();
    g.startCravingForFood(round()->table()->foodArrayLoaded(), 1e9f);
    flick(plateFor(g), g.myPosi());
    untilStopped(2);
  }

  // Declared before net and player, so it is ready when SetUp asks for its origin and is destroyed
  // after both.
  testsupport::TestGameServer server{kSecret, "1.5"};
  fnd::RefPtr<NetworkClass> net;
  std::unique_ptr<UserNetworkPlayer> player;
};

}  // namespace

TEST_F(EventRoundTest, CarriedHpOfThePaidMode) {
  setRecord("max_hp", 100.0);
  struct Case {
    int stored;
    float start;
  };
  // The stored value is a running total, and the guest starts at its remainder by max_hp: 250
  // leaves 50 after two full bars of 100, 300 leaves 0, and 99 stays 99.
  for (const Case& c : {Case{250, 50}, Case{300, 0}, Case{99, 99}}) {
    st()->setMiniGameEventCurrentHP(c.stored);
    VivavIzazid* r = startRound(2);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->charaArray().size(), 1u);
    EXPECT_EQ(guest().charaId(), 524);
    EXPECT_FLOAT_EQ(guest().maxHP(), 100);
    EXPECT_FLOAT_EQ(guest().currentHP(), c.start) << c.stored;
    EXPECT_FLOAT_EQ(guest().decreaseSpeed(), 0);
    EXPECT_EQ(guest().tempFavFoodForEvent(), (std::vector<int>{106, 106, 106}));
    // Three plates of the special food, 999 each, only the centre seat catches.
    ASSERT_EQ(r->table()->foodArray().size(), 3u);
    for (const auto& f : r->table()->foodArray()) {
      EXPECT_EQ(f->foodId(), 106);
      EXPECT_EQ(f->musoCount(), 999);
      EXPECT_TRUE(f->isCollisonPointDisabled(0));
      EXPECT_TRUE(f->isCollisonPointDisabled(2));
    }
    // The next pass needs a new round: the old scene is let go before the director is reset and
    // set up again for the phone.
    scene = nullptr;
    eng::Director::shared().reset();
    eng::DeviceProfile p;
    eng::DeviceProfile::byName("phone", p);
    eng::Director::shared().configure(p);
  }
}

TEST_F(EventRoundTest, EventFoodsFollowTheGuestsFavourites) {
  VivavIzazid* r = startRound(1);
  ASSERT_TRUE(r);
  // 524 likes 106, 304, 203; the event serves 106, 203 and 304 by hundreds.
  EXPECT_EQ(guest().tempFavFoodForEvent(), (std::vector<int>{106, 304, 203}));
  // The tests that let the time run out wait 15.1 seconds, just past this length.
  EXPECT_EQ(r->roundLength(), 15);
}

TEST_F(EventRoundTest, WinIsSubmittedBookedAndRanked) {
  st()->setMiniGameEventPlayDestroyed(1);
  st()->setMiniGameEventPlayDamageGiven(300);
  VivavIzazid* r = startRound(1);
  ASSERT_TRUE(r);
  // Cleared after the round has started, so that only the hit made by defeat is counted.
  user->setTempDamageGivenInEventPlay(0);
  defeat();
  ASSERT_TRUE(r->gameStoped());
  EXPECT_TRUE(user->tempLastWonInEventPlay());
  const int damage = user->tempDamageGivenInEventPlay();
  EXPECT_EQ(damage, 1);
  // This shows only that the server got both requests. Their replies may still be on the way,
  // hence the second wait, on the stored values.
  ASSERT_TRUE(waitFor([&] { return requestsTo("/event2/result") == 1 && requestsTo("/event2/rank_my") == 1; }));
  fnd::RunLoop::main().drain();
  // The two replies come in either order.
  ASSERT_TRUE(waitFor([&] { return st()->limitedEventRanking() == 7 && st()->miniGameEventPlayDamageGiven() == 301; }));

  testsupport::TestGameServer::Request sent;
  for (const auto& q : server.requests())
    if (q.path == "/event2/result") sent = q;
  // The match keeps iterators into sent.target, so sent must stay unchanged while m is read.
  std::smatch m;
  // regex_match has to cover the whole target, so a missing, extra or reordered parameter fails
  // too. The salt differs from play to play and is captured to recompute the hash below.
  ASSERT_TRUE(std::regex_match(sent.target, m,
                               std::regex("/event2/result\\?event_id=1&code=ABCDEF&icon=1&name=Hana&saler=0&point=1"
                                          "&random_salt=([0-9a-zA-Z]{6})&client_hash=([0-9a-f]{64})&app_ver=1\\.5&defeat=1")))
      << sent.target;
  EXPECT_EQ(m[2].str(), H("ABCDEF11" + m[1].str() + kConst));

  // Booked: the cool-down starts, damage and defeats grow, the guest's HP is kept.
  EXPECT_EQ(st()->miniGameEventPlayDamageGiven(), 301);
  EXPECT_EQ(st()->miniGameEventPlayDestroyed(), 2);
  EXPECT_EQ(st()->miniGameEventCurrentHP(), user->tempCurrentHP());
  ASSERT_TRUE(st()->limitedEventPreviousDate());
  // An exact match is possible because untilStopped steps no frame after the stop, so the game's
  // clock has not moved since the booking.
  EXPECT_EQ(*st()->limitedEventPreviousDate(), fnd::Clock::shared().now());
  // The rank line reads the rank.
  ASSERT_TRUE(r->rankLabel());
  EXPECT_EQ(r->rankLabel()->string(), fnd::str::format(fnd::localized("limited_event10"), {7}));
  // It says "Rank" itself: no caption over it says so again.
  ASSERT_TRUE(r->rankLabel()->parent());
  for (const auto& child : r->rankLabel()->parent()->children())
    if (auto* l = dynamic_cast<eng::TextLabel*>(child.get()))
      EXPECT_NE(l->string(), fnd::localized("limited_event5")) << "a caption over the rank line";
  // An event round counts as won whatever the guest did.
  r->result()->makePopUp();
  EXPECT_TRUE(r->result()->win());
  EXPECT_FALSE(r->result()->recoverButton());
}

TEST_F(EventRoundTest, ThirdDefeatGivesTheRewardOnce) {
  // Two defeats are already booked, so the next one is the third.
  st()->setMiniGameEventPlayDestroyed(2);
  int rewards = 0;
  // Takes the place of the reward display and counts its calls. The numbers it is given must agree
  // with what is stored: item 431 in the warehouse and 5 more jewels.
  MiniGameLinks::eventReward = [&](VLUILayer*, int deco, int jewel) {
    ++rewards;
    EXPECT_EQ(deco, 431);
    EXPECT_EQ(jewel, 5);
    return eng::Node::create();
  };
  const int64_t jewels = st()->Jewel();
  VivavIzazid* r = startRound(1);
  defeat();
  frames(1);
  ASSERT_TRUE(r->gameStoped());
  EXPECT_TRUE(st()->minigameSaleDecoGave());
  EXPECT_EQ(st()->Jewel(), jewels + 5);
  EXPECT_EQ(st()->warehouse().get(fnd::Value("431")).intValue(), 1);
  EXPECT_EQ(rewards, 1);
  // The third defeat must be booked before the next round starts, or that round would not be the
  // fourth.
  ASSERT_TRUE(waitFor([&] { return st()->miniGameEventPlayDestroyed() == 3; }));

  // The fourth defeat gives nothing more.
  scene = nullptr;
  eng::Director::shared().reset();
  eng::DeviceProfile p;
  eng::DeviceProfile::byName("phone", p);
  eng::Director::shared().configure(p);
  r = startRound(1);
  defeat();
  frames(1);
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(st()->Jewel(), jewels + 5);
}

TEST_F(EventRoundTest, RefusedSubmissionBooksNothing) {
  // Anything but the SUCCESS reply of SetUp will do to have the play refused; the stored damage of
  // 10 and the defeat count of 0 must then stay as they are.
  server.setReply("/event2/result", "not match");
  st()->setMiniGameEventPlayDamageGiven(10);
  VivavIzazid* r = startRound(1);
  seconds(15.1);
  ASSERT_TRUE(r->gameStoped());
  EXPECT_FALSE(user->tempLastWonInEventPlay());
  ASSERT_TRUE(waitFor([&] { return requestsTo("/event2/result") == 1; }));
  fnd::RunLoop::main().drain();
  bool dialog = false;
  // The condition never holds, so each turn runs the loop for its full 0.02; a hundred turns give
  // the dialog about two seconds to appear.
  for (int i = 0; i < 100 && !dialog; ++i) {
    fnd::RunLoop::main().runUntil([] { return false; }, 0.02);
    for (const auto& c : r->children()) dialog |= dynamic_cast<VLUIConfirmLayer*>(c.get()) && c->zOrder() == 2999;
  }
  EXPECT_TRUE(dialog);
  EXPECT_EQ(st()->miniGameEventPlayDamageGiven(), 10);
  EXPECT_EQ(st()->miniGameEventPlayDestroyed(), 0);
}

TEST_F(EventRoundTest, APlayWithoutAHitKeepsTheGuestsHp) {
  st()->setMiniGameEventCurrentHP(130);
  VivavIzazid* r = startRound(1);
  // Not seconds(15.1), which could step frames after the stop and move the clock away from the
  // date compared below.
  untilStopped(15.1);
  ASSERT_TRUE(r->gameStoped());
  // Booked (the cool-down starts) with the HP the guest had.
  ASSERT_TRUE(waitFor([&] { return st()->limitedEventPreviousDate() == fnd::Clock::shared().now(); }));
  EXPECT_EQ(st()->miniGameEventCurrentHP(), 130);
}

TEST_F(EventRoundTest, EveryWayAnEventRoundEnds) {
  enum class Way { Defeat, Quit, EmptyPlates, TimeUp };
  struct Case {
    int type;
    Way way;
    const char* firstLine;  // none: the paid tutorial's own end
  };
  // Type 1 is the free mode, 2 the paid one and 3 the paid tutorial. Only a defeat gives the
  // winning line; quitting, empty plates and time running out share the other.
  const Case cases[] = {{1, Way::Quit, "limited_event64"},        {2, Way::Defeat, "limited_event63"},
                        {2, Way::EmptyPlates, "limited_event64"}, {2, Way::TimeUp, "limited_event64"},
                        {3, Way::Quit, nullptr},                  {3, Way::Defeat, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(int(c.way)));
    scene = nullptr;
    eng::Director::shared().reset();
    eng::DeviceProfile p;
    eng::DeviceProfile::byName("phone", p);
    eng::Director::shared().configure(p);
    VivavIzazid* r = startRound(c.type, c.type != 3);
    ASSERT_TRUE(r);
    if (c.type == 3)
      while (auto* page = dynamic_cast<MiniGameTutorialDescriptionLayer*>(r->tutorialPage())) {
        frames(15);
        page->end();
        frames(1);
      }
    switch (c.way) {
      case Way::Defeat: defeat(); break;
      case Way::Quit: r->resignCallBack(); break;
      case Way::EmptyPlates:
        // With one serving left on each plate, three flicks empty the table. They aim at a fixed
        // point instead of the guest, and the round must end as not won.
        for (const auto& f : r->table()->foodArray()) f->setMusoCount(1);
        for (int plate = 0; plate < 3; ++plate) {
          flick(plate, {240, 400});
          frames(2);
        }
        break;
      case Way::TimeUp: seconds(15.1); break;
    }
    frames(1);
    ASSERT_TRUE(r->gameStoped());
    // The tutorial ends with an arrow in place of a result, so there is no line to look for.
    if (!c.firstLine) {
      EXPECT_FALSE(r->result());
      EXPECT_TRUE(r->tutorialEndArrow());
      continue;
    }
    ASSERT_TRUE(r->result());
    bool shown = false;
    for (const auto& child : r->result()->children())
      if (auto* l = dynamic_cast<eng::TextLabel*>(child.get())) shown |= l->string() == fnd::localized(c.firstLine);
    EXPECT_TRUE(shown);
    EXPECT_EQ(user->tempLastWonInEventPlay(), c.way == Way::Defeat);
  }
  // The server lives through the whole loop: the four rounds with a result submit once each, the
  // two tutorial rounds not at all.
  EXPECT_TRUE(waitFor([&] { return requestsTo("/event2/result") == 4; }));
}

TEST_F(EventRoundTest, PaidPlayIsChargedWhenAccepted) {
  // The play costs 4 of the 10 jewels, leaving 6. It is charged even though the player quits
  // without serving any food, and only after the reply, hence the wait.
  user->setMusoPlayCost(4);
  st()->setJewel(10);
  VivavIzazid* r = startRound(2);
  r->confirmToQuitMiniGame();
  r->quitDialog()->pushOk();
  frames(1);
  ASSERT_TRUE(r->gameStoped());
  ASSERT_TRUE(waitFor([&] { return st()->Jewel() == 6; }));
  EXPECT_EQ(r->result()->foodUsedMuso(), 0);
}

TEST_F(EventRoundTest, PaidTutorialPagesThenEndWithoutAnything) {
  st()->setMiniGameEventCurrentHP(123);
  VivavIzazid* r = startRound(3, false);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->startDialog());
  // The tutorial ignores the stored 123 and starts its guest at 0; the last check shows that 123
  // is still stored afterwards.
  EXPECT_FLOAT_EQ(guest().currentHP(), 0);
  for (int page = 1; page <= 3; ++page) {
    frames(15);  // the shade, then the director pauses
    EXPECT_TRUE(eng::Director::shared().isPaused()) << page;
    auto* overlay = dynamic_cast<MiniGameTutorialDescriptionLayer*>(r->tutorialPage());
    ASSERT_TRUE(overlay) << page;
    overlay->end();
    frames(1);
  }
  EXPECT_FALSE(eng::Director::shared().isPaused());
  EXPECT_TRUE(r->myMenu()->isEnabled());
  const int64_t gold = st()->Gold();
  seconds(15.1);
  EXPECT_TRUE(r->gameStoped());
  EXPECT_FALSE(r->result());
  ASSERT_TRUE(r->tutorialEndArrow());
  EXPECT_EQ(requestsTo("/event2/result"), 0u);
  EXPECT_EQ(st()->Gold(), gold);
  EXPECT_EQ(st()->miniGameEventCurrentHP(), 123);
}

TEST_F(EventRoundTest, PaidTutorialArrowPopsBackToANewFarmThatReopensTheEvent) {
  // This test does not go through startRound, so it builds the roster itself before creating the
  // scene.
  MiniGameRoster::build(user.get(), true);
  auto top = eng::Scene::create();
  eng::Director& d = eng::Director::shared();
  // An empty scene lies under the round, so the arrow has something to pop back to.
  d.runWithScene(top.get());
  frames(1);
  scene = VivavIzazid::musoTutorialScene();
  d.pushScene(scene.get());
  frames(1);
  VivavIzazid* r = round();
  ASSERT_TRUE(r);
  while (auto* page = dynamic_cast<MiniGameTutorialDescriptionLayer*>(r->tutorialPage())) {
    frames(15);
    page->end();
    frames(1);
  }
  r->resignCallBack();
  ASSERT_TRUE(r->tutorialEndArrow());
  r->tutorialEndArrow()->activate();
  frames(2);
  EXPECT_TRUE(user->eventMenuBack());
  ASSERT_TRUE(d.runningScene());
  ASSERT_FALSE(d.runningScene()->children().empty());
  EXPECT_STREQ(d.runningScene()->children().front()->kindName(), "VLTileBaseClass");
  // Two scenes were stacked and one is left. As the scene underneath had no children, the farm
  // found here must have taken its place and not been pushed on top.
  EXPECT_EQ(d.sceneCount(), 1u);
}
