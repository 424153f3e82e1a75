#include <gtest/gtest.h>

#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "services/Interstitial.h"
#include "services/OfferWall.h"
#include "services/SocialNetwork.h"

using svc::OfferWall;
using svc::SocialNetwork;
using State = svc::SocialNetwork::SessionState;

namespace {

void drainMain() {
  for (int i = 0; i < 50 && fnd::RunLoop::main().pending() > 0; ++i) fnd::RunLoop::main().drain();
}

struct WallNotices {
  std::vector<std::string> seen;  // "name" or "name=points"
  fnd::NotificationCenter::Token token;
  WallNotices() {
    token = fnd::NotificationCenter::defaultCenter().addObserver("", nullptr, [this](const fnd::Notification& n) {
      if (n.name.rfind("OfferWall", 0) != 0) return;
      const auto& p = n.userInfo.get("points");
      seen.push_back(p.isNull() ? n.name : n.name + "=" + std::to_string(p.intValue()));
    });
  }
  ~WallNotices() { fnd::NotificationCenter::defaultCenter().removeObserver(token); }
};

}  // namespace

TEST(OfferWall, AnswersAreNotificationsWithTheBalance) {
  WallNotices notices;
  svc::LocalOfferWall wall;
  wall.requestPoints();  // before connecting
  wall.connect("00000000-7e57-4000-8000-000000000000", "TESTofferwallsecret1",
               fnd::Value::dict({{"transition_effect", 10}, {"logging", true}}));
  wall.requestPoints();
  wall.setBalance(5);
  wall.failNextSpend();
  wall.spendPoints(5);
  wall.spendPoints(5);
  wall.spendPoints(1);
  wall.failNextAward();
  wall.awardPoints(3);
  EXPECT_TRUE(notices.seen.empty()) << "answers come later, on the main loop";
  drainMain();
  EXPECT_EQ(notices.seen, (std::vector<std::string>{
                              OfferWall::kPointsErrorNotification,
                              OfferWall::kConnectSucceededNotification,
                              std::string(OfferWall::kPointsUpdatedNotification) + "=0",
                              OfferWall::kSpendErrorNotification,
                              std::string(OfferWall::kSpendSucceededNotification) + "=0",
                              OfferWall::kSpendErrorNotification,
                              OfferWall::kAwardErrorNotification,
                          }));
  EXPECT_EQ(wall.balance(), 0);
}

TEST(OfferWall, AnswersOfAWallThatIsGoneAreDropped) {
  WallNotices notices;
  {
    svc::LocalOfferWall wall;
    wall.connect("id", "secret", {});
  }
  drainMain();
  EXPECT_TRUE(notices.seen.empty());
}

TEST(Interstitial, OfflineShowsNothingAndCountsCalls) {
  svc::OfflineInterstitial ads;
  ads.show();
  ads.configure("7e5700000000000000000000", "7e57000000000000000000000000000000000000");
  ads.start();
  ads.show();
  EXPECT_TRUE(ads.isStarted());
  EXPECT_EQ(ads.shows(), 2);
}

TEST(SocialNetwork, OfflineNeverOpens) {
  svc::OfflineSocialNetwork net;
  std::vector<State> states;
  EXPECT_FALSE(net.openActiveSession({"email", "user_likes"}, false, [&](State s, auto) { states.push_back(s); }));
  drainMain();
  EXPECT_TRUE(states.empty()) << "a silent login that cannot open says nothing";
  std::optional<std::string> error;
  EXPECT_FALSE(net.openActiveSession({"email"}, true, [&](State s, std::optional<std::string> e) {
    states.push_back(s);
    error = e;
  }));
  std::optional<std::string> graphError;
  net.graphRequest("/me?fields=id,name", [&](auto result, auto e) { graphError = e; });
  drainMain();
  EXPECT_EQ(states, std::vector<State>{State::ClosedLoginFailed});
  EXPECT_TRUE(error);
  EXPECT_TRUE(graphError);
  EXPECT_FALSE(net.isActiveSessionOpen());
}

TEST(SocialNetwork, ScriptedSessionsAndGraphRequests) {
  struct Case {
    const char* what;
    bool stored;
    bool allowUI;
    bool loginSucceeds;
    bool openedAtOnce;
    std::vector<State> states;
  };
  const Case cases[] = {
      {"stored login, silent", true, false, false, true, {State::Open}},
      {"no login, silent", false, false, true, false, {}},
      {"login screen succeeds", false, true, true, false, {State::Open}},
      {"login screen fails", false, true, false, false, {State::ClosedLoginFailed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    svc::FakeSocialNetwork net;
    net.setStoredToken(c.stored);
    net.scriptLogin(c.loginSucceeds);
    std::vector<State> states;
    EXPECT_EQ(net.openActiveSession({"email", "user_likes"}, c.allowUI, [&](State s, auto) { states.push_back(s); }),
              c.openedAtOnce);
    drainMain();
    EXPECT_EQ(states, c.states);
    EXPECT_EQ(net.permissionsAsked.at(0), (std::vector<std::string>{"email", "user_likes"}));
  }

  svc::FakeSocialNetwork net;
  net.setStoredToken(true);
  std::vector<State> states;
  net.openActiveSession({"email"}, false, [&](State s, auto) { states.push_back(s); });
  net.scriptGraph("/me?fields=id,name", fnd::Value::dict({{"id", "100"}, {"name", "Mirel"}}));
  net.scriptGraphError("/me/friends", "rate limited");
  std::optional<fnd::Value> me;
  std::optional<std::string> friendsError;
  net.graphRequest("/me?fields=id,name", [&](auto r, auto) { me = r; });
  net.graphRequest("/me/friends", [&](auto, auto e) { friendsError = e; });
  drainMain();
  ASSERT_TRUE(me);
  EXPECT_EQ(me->get("name"), fnd::Value("Mirel"));
  EXPECT_EQ(friendsError, "rate limited");
  net.closeAndClearToken();
  drainMain();
  EXPECT_EQ(states, (std::vector<State>{State::Open, State::Closed}));
  EXPECT_FALSE(net.isActiveSessionOpen());
  std::optional<std::string> closedError;
  net.graphRequest("/me?fields=id,name", [&](auto, auto e) { closedError = e; });
  drainMain();
  EXPECT_TRUE(closedError) << "no graph answers without an open login";
}
