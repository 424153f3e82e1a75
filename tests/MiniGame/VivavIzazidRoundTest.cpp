// Scripted snack-toss rounds at 60 frames a second with injected flicks: the set-up of each round
// type, the release line, the stock, every end code of the normal round and the late timer.
#include <algorithm>

#include "MiniGame/GameOver.h"
#include "MiniGameFixture.h"
#include "engine/TextLabel.h"

namespace {

// Helpers over the running round. The guest accessor returns a reference into the round's own
// array with no bounds check, so tests ask for it after the round has been set up.
class RoundTest : public MiniGameFixture {
 protected:
  MyCharacter& guest(size_t i) { return *round()->charaArray()[i]; }
  // Every guest one right food away from satisfied, with a long craving.
  void nearlyFull() {
    for (const auto& g : round()->charaArray()) {
      // The drain goes to zero before the value is set to one point below the maximum, so the
      // frames a toss takes cannot widen that gap. The old craving is stopped before the new one
      // starts, and the 1e9 passed for its length outlasts the test.
      g->setDecreaseSpeed(0);
      g->setCurrentHP(g->maxHP() - 1);
      g->stopCravingForFood();
      g->startCravingForFood(round()->table()->foodArrayLoaded(), 1e9f);
    }
  }
  // Reads the labels placed directly on the result screen; deeper ones are not visited. Before a
  // result exists the list is empty, so shows() answers false.
  std::vector<std::string> resultTexts() const {
    std::vector<std::string> out;
    if (GameOver* r = round()->result())
      for (const auto& c : r->children())
        if (auto* l = dynamic_cast<eng::TextLabel*>(c.get())) out.push_back(l->string());
    return out;
  }
  bool shows(const std::string& key) const {
    auto texts = resultTexts();
    return std::find(texts.begin(), texts.end(), fnd::localized(key)) != texts.end();
  }
};

}  // namespace

TEST_F(RoundTest, NormalRoundSetUp) {
  VivavIzazid* r = startRound(0, false);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->maxCharaInTheGame(), 3);
  ASSERT_EQ(r->charaArray().size(), 3u);
  EXPECT_EQ(r->table()->foodArray().size(), 3u);
  // The start dialog holds the round until it is confirmed.
  ASSERT_TRUE(r->startDialog());
  EXPECT_TRUE(eng::Director::shared().isPaused());
  r->startDialog()->pushOk();
  EXPECT_FALSE(eng::Director::shared().isPaused());
  const eng::Size W = r->myWinSize();
  for (size_t i = 0; i < 3; ++i) {
    // Guests stand in the middle of three equal columns: a width of 480 puts them at 80, 240 and
    // 400. The node's own position is 30 lower than this home point.
    EXPECT_EQ(guest(i).myPosi(), (eng::Vec2{W.width * float(2 * i + 1) / 6, 0.75f * W.height}));
    EXPECT_FLOAT_EQ(guest(i).position().y, 0.75f * W.height - 30);
    EXPECT_FLOAT_EQ(guest(i).currentHP(), guest(i).maxHP() / 2);
  }
}

TEST_F(RoundTest, GroupTuningRetunesLowerGuests) {
  // The row is set before startRound, which builds the guests from it, 504 and 505 in the first
  // two places. Both end with a maximum of 150 and start at half of it, 75.
  user->setStageArrayPlist(fnd::Value::array({fnd::Value::dict(
      {{"id", 1}, {"guest_1", 504}, {"guest_2", 505}, {"guest_3", 509}, {"reward_character", 509}})}));
  ASSERT_TRUE(startRound(0));
  for (size_t i : {0u, 1u}) {
    EXPECT_EQ(guest(i).shrinking_speed(), 5000);
    EXPECT_FLOAT_EQ(guest(i).maxHP(), 150);
    EXPECT_FLOAT_EQ(guest(i).decreaseSpeed(), 0);
    EXPECT_FLOAT_EQ(guest(i).currentHP(), 75);
  }
  // Guest 509 keeps its own row (its group's craving is the table's 5000 too).
  EXPECT_FLOAT_EQ(guest(2).maxHP(), 140);
  EXPECT_NEAR(guest(2).currentHP(), 70, 0.05);  // less a frame's drain
  EXPECT_EQ(guest(2).shrinking_speed(), 5000);
}

TEST_F(RoundTest, ReleaseLineDecidesAThrow) {
  VivavIzazid* r = startRound(0);
  const float line = VivavIzazid::kReleaseLine * r->myWinSize().height;
  for (float y : {line, line - 1}) {
    // The reference keeps the old food alive past the throw, so the pointer comparison below
    // cannot meet a new food at a reused address. Plate and stock are read afresh in each pass, as
    // the first pass uses one up.
    fnd::RefPtr<MyFood> food = r->table()->foodArray()[0];
    const int before = food->getFoodAmount();
    auto t = down(1, food->position());
    frames(1);
    move(t.get(), {food->position().x, y});
    frames(1);
    // A release exactly on the line counts as a throw, one unit below does not. The finger moves
    // straight up, so height alone differs between the passes.
    const bool thrown = y >= line;
    up(t.get());
    frames(1);
    EXPECT_EQ(r->table()->foodArray()[0] != food, thrown) << y;
    EXPECT_EQ(r->table()->foodArray()[0]->getFoodAmount(), thrown ? before - 1 : before) << y;
    EXPECT_EQ(st()->foodPossession().get(fnd::Value("101")).intValue(), thrown ? before - 1 : before);
    if (thrown) EXPECT_EQ(audio->playedEffects().back(), "toss.caf");
  }
}

TEST_F(RoundTest, AFlickReachesTheGuestItIsAimedAt) {
  VivavIzazid* r = startRound(0);
  nearlyFull();
  MyCharacter& g = guest(0);
  fnd::RefPtr<MyFood> food = flickAndLand(plateFor(g), g.myPosi());
  frames(2);
  EXPECT_TRUE(g.ifUnlockedInThisGame());
  EXPECT_FALSE(food->parent());
  EXPECT_FALSE(r->gameStoped());
}

TEST_F(RoundTest, AllGuestsSatisfiedEndsTheRoundAndTheLateTimerChangesNothing) {
  VivavIzazid* r = startRound(0);
  nearlyFull();
  for (size_t i = 0; i < 3; ++i) {
    flickAndLand(plateFor(guest(i)), guest(i).myPosi());
    frames(2);
  }
  frames(1);
  ASSERT_TRUE(r->gameStoped());
  EXPECT_EQ(r->unlockedChara(), 3);
  EXPECT_TRUE(shows("mini_text5"));
  EXPECT_TRUE(shows("mini_text7"));  // the stage's reward guest was never met, so nothing is unlocked
  EXPECT_EQ(r->card().size(), 3u);
  // Long enough for the thirty-second timer to pass after the end. Had it acted, the code would
  // have turned from 3 to -1, the value of a round out of time.
  seconds(30);
  EXPECT_EQ(r->unlockedChara(), 3);
  ASSERT_TRUE(r->result());
  r->result()->makePopUp();
  EXPECT_TRUE(r->result()->win());
}

TEST_F(RoundTest, TimeUpAfterThirtySecondsWithTheClockPulsingInTheLastFive) {
  VivavIzazid* r = startRound(0);
  for (const auto& g : r->charaArray()) g->setDecreaseSpeed(0);
  // 24.9 seconds is just short of the last five; 0.15 more makes 25.05, inside them, and another 5
  // makes 30.05, past the end.
  seconds(24.9);
  EXPECT_FLOAT_EQ(r->clock()->scale(), 1);
  seconds(0.15);
  EXPECT_GT(r->clock()->scale(), 1);
  EXPECT_FALSE(r->gameStoped());
  seconds(5);
  ASSERT_TRUE(r->gameStoped());
  EXPECT_EQ(r->unlockedChara(), -1);
  EXPECT_TRUE(shows("mini_text8"));
  EXPECT_TRUE(shows("mini_text9"));
}

TEST_F(RoundTest, ThreeEmptyPlatesEndTheRound) {
  // With a stock of one, a single flick empties a plate. It has to be set before the round starts,
  // which loads the plates from it.
  for (const char* id : {"101", "201", "301"}) st()->foodPossession().set(fnd::Value(id), fnd::Value(1));
  VivavIzazid* r = startRound(0);
  for (const auto& g : r->charaArray()) g->setDecreaseSpeed(0);
  for (int plate = 0; plate < 3; ++plate) {
    flick(plate, {240, 400});  // over the guests' heads
    frames(2);
  }
  EXPECT_EQ(r->table()->numOfFoodRunOut(), 3);
  frames(1);
  ASSERT_TRUE(r->gameStoped());
  EXPECT_TRUE(shows("mini_text12"));
  for (int plate = 0; plate < 3; ++plate) EXPECT_EQ(r->table()->foodArray()[size_t(plate)]->color(), (eng::Color3B{80, 80, 80}));
}

TEST_F(RoundTest, QuitEarnsNothingButCountsSatisfiedGuests) {
  VivavIzazid* r = startRound(0);
  nearlyFull();
  flickAndLand(plateFor(guest(1)), guest(1).myPosi());
  frames(2);
  ASSERT_TRUE(guest(1).ifUnlockedInThisGame());
  r->confirmToQuitMiniGame();
  ASSERT_TRUE(r->quitDialog());
  EXPECT_TRUE(eng::Director::shared().isPaused());
  r->quitDialog()->pushOk();
  frames(1);
  ASSERT_TRUE(r->gameStoped());
  EXPECT_FALSE(eng::Director::shared().isPaused());
  EXPECT_TRUE(shows("mini_text14"));
  ASSERT_TRUE(r->result());
  EXPECT_EQ(r->result()->diaEarned(), 0);
  EXPECT_EQ(r->result()->xpEarned(), 0);
  EXPECT_EQ(st()->charaPossession().get(fnd::Value(std::to_string(guest(1).charaId()))).intValue(), 1);
}

TEST_F(RoundTest, QuitDeclinedGoesOnPlaying) {
  VivavIzazid* r = startRound(0);
  r->confirmToQuitMiniGame();
  r->quitDialog()->pushCancel();
  EXPECT_FALSE(eng::Director::shared().isPaused());
  EXPECT_TRUE(r->isInputEnabled());
  frames(5);
  EXPECT_FALSE(r->gameStoped());
}

TEST_F(RoundTest, XpFormula) {
  VivavIzazid* r = startRound(0);
  EXPECT_EQ(r->calcXP(30), 49);
  EXPECT_EQ(r->calcXP(0), 1);
}

TEST_F(RoundTest, MissingSpecialFoodShowsTheErrorScreenAndQuits) {
  useEvent();
  fnd::Value record = st()->limitedEventInfo().front();
  record.mutableDict()->set("special_favorite_food", 399);
  st()->setLimitedEventInfo(fnd::Array{record});
  VivavIzazid* r = startRound(2, false);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->isErrorScreen());
  // The error screen takes the place of the set-up, so there are no guests, yet resigning still
  // ends the round.
  EXPECT_TRUE(r->charaArray().empty());
  r->resignCallBack();
  EXPECT_TRUE(r->gameStoped());
}
