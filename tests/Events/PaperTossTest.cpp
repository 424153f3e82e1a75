// The paper toss: the wind's draws, a round of the event play whose result the local server
// verifies by its client hash, the paid tutorial that stores and sends nothing, and its picture.
#include <climits>
#include <functional>
#include <string>

#include "EventFixture.h"
#include "support/FarmScreenshot.h"
#include "MiniGame/GameOver.h"
#include "MiniGame/MiniGameRoster.h"
#include "MiniGame/MiniGameTutorialDescriptionLayer.h"
#include "MiniGame/PaperToss.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "engine/TextLabel.h"

namespace {

class PaperTossTest : public EventFixture {
 protected:
  // Brings a round to the point where its clock runs: stock and selection first, as the scene is
  // built from them, then the start dialog and any tutorial pages are closed. The tests use type 4
  // for the event play, 5 for the paid play and 6 for the paid tutorial. Returns null if the
  // scene's first child is not the game.
  PaperToss* start(int type) {
    MiniGameRoster::build(user.get(), true);
    for (int id : {101, 201, 301, 106}) data().foodPossession().set(fnd::Value(std::to_string(id)), fnd::Value(9));
    user->setSelectedFood(fnd::Value::array({101, 201, 301}));
    user->setSelectedStage(0);
    round = PaperToss::sceneWithType(type);
    eng::Director::shared().replaceScene(round.get());
    stepFrames(2);
    auto* r = dynamic_cast<PaperToss*>(round->children().front().get());
    if (r && r->startDialog()) {
      r->startDialog()->pushOk();
      stepFrames(1);
    }
    // The tutorial's three pages, one after the other.
    while (auto* page = r ? dynamic_cast<MiniGameTutorialDescriptionLayer*>(r->tutorialPage()) : nullptr) {
      stepFrames(15);
      page->end();
      // The loop asks for the tutorial page again after this frame. An ended page must have given
      // way to the next one, or to null after the last, or the loop would not finish.
      stepFrames(1);
    }
    return r;
  }
  fnd::RefPtr<eng::Scene> round;
};

TEST_F(PaperTossTest, TheWindIsNeverCalm) {
  struct Case {
    int draw;
    float wind;
  };
  // A draw of 0 would mean no wind, so it gets the full 0.03 instead. The six draws from -3 to 2
  // thus give three strengths in each direction.
  for (const Case& c : {Case{0, 0.03f}, Case{1, 0.015f}, Case{2, 0.02f}, Case{-1, -0.015f}, Case{-2, -0.02f},
                        Case{-3, -0.03f}})
    EXPECT_FLOAT_EQ(PaperToss::windFor(c.draw), c.wind) << c.draw;
  // The expected draws agree with the magnitude modulo 6, less 3: for -7 that is 1 - 3 = -2, and
  // for 5 it is 5 - 3 = 2. INT32_MIN has the magnitude 2147483648, which a signed 32-bit integer
  // cannot hold; its remainder is 2, giving -1.
  EXPECT_EQ(PaperToss::drawFrom(INT32_MIN), -1);  // its magnitude does not overflow
  EXPECT_EQ(PaperToss::drawFrom(-7), -2);
  EXPECT_EQ(PaperToss::drawFrom(5), 2);
}

TEST_F(PaperTossTest, AnEventPlayIsSubmittedWithAHashTheServerVerifies) {
  data().setMiniGameEventPlayDamageGiven(100);
  PaperToss* r = start(4);
  ASSERT_TRUE(r);
  ASSERT_FALSE(r->isErrorScreen());
  EXPECT_EQ(r->roundLength(), 30);
  ASSERT_EQ(r->charaArray().size(), 1u);
  EXPECT_TRUE(r->getChildByTag(PaperToss::kWindNumberTag));
  const float firstWind = r->windStrength();
  EXPECT_NE(firstWind, 0);
  // Two steps of 15.1 s make 30.2 s, just over the round's 30. The check between them shows that
  // the round does not stop early.
  advance(15.1);
  EXPECT_FALSE(r->gameStoped());
  advance(15.1);
  ASSERT_TRUE(r->gameStoped());
  // The result travels over HTTP to the server's own thread, so it arrives some time after the
  // round has stopped.
  ASSERT_TRUE(waitFor([&] { return !server.results().empty(); }));
  settle();
  const eventtest::SubmittedResult sent = server.results().front();
  EXPECT_TRUE(sent.hashOk);
  EXPECT_EQ(sent.query.at("code"), "ABCDEF");
  EXPECT_EQ(sent.query.at("event_id"), std::to_string(record().get("event_id").intValue()));
  // Accepted: the play is booked and the cool-down starts.
  ASSERT_TRUE(waitFor([&] { return data().limitedEventPreviousDate().has_value() &&
                                   fnd::Date::now() - *data().limitedEventPreviousDate() < 60; }));
  ASSERT_TRUE(r->result());
  eng::SoftwareRenderer pic({480, 320}, 1);
  eng::Director::shared().drawScene(pic);
  ASSERT_TRUE(pic.capturePNG(farmshot::screenshotPath("event_paper_toss_result.png")));
}

TEST_F(PaperTossTest, ARefusedResultBooksNothing) {
  // The server still checks and records the result but answers with a refusal, so waiting for
  // results() works here as well.
  server.setAcceptResults(false);
  data().setMiniGameEventPlayDamageGiven(100);
  data().setLimitedEventPreviousDate(fnd::Date::fromUnix(0));
  PaperToss* r = start(4);
  ASSERT_TRUE(r);
  advance(30.2);
  ASSERT_TRUE(waitFor([&] { return !server.results().empty(); }));
  settle();
  EXPECT_EQ(data().miniGameEventPlayDamageGiven(), 100);
  // The date was set to the epoch beforehand, so a cool-down started by mistake would show as a
  // changed value.
  EXPECT_EQ(*data().limitedEventPreviousDate(), fnd::Date::fromUnix(0));
}

TEST_F(PaperTossTest, APaidPlayIsChargedOnlyOnceTheServerAcceptsIt) {
  // The refused pass comes first and the jewels are set again in each pass, so 10 must stay 10 and
  // then become 10 - 4 = 6.
  for (bool accept : {false, true}) {
    server.setAcceptResults(accept);
    data().setJewel(10);
    user->setMusoPlayCost(4);
    PaperToss* r = start(5);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->table()->foodArray().size(), 3u);
    EXPECT_EQ(r->table()->foodArray()[0]->musoCount(), 999);
    // The server keeps the results of both passes, so the second pass has to wait for one more
    // than before, not just for a list that is not empty.
    const size_t before = server.results().size();
    advance(30.2);
    ASSERT_TRUE(waitFor([&] { return server.results().size() > before; }));
    settle();
    EXPECT_EQ(data().Jewel(), accept ? 6 : 10) << accept;
    // The paid play does not start the normal play's cool-down.
    EXPECT_FALSE(data().limitedEventPreviousDate() && fnd::Date::now() - *data().limitedEventPreviousDate() < 60);
  }
}

TEST_F(PaperTossTest, ThePaidTutorialStoresAndSendsNothing) {
  data().setMiniGameEventPlayDamageGiven(100);
  data().setJewel(10);
  PaperToss* r = start(6);
  ASSERT_TRUE(r);
  advance(31);
  ASSERT_TRUE(r->gameStoped());
  // Gives a result sent by mistake time to arrive; without it the empty list below would prove
  // little.
  settle();
  EXPECT_TRUE(server.results().empty());
  EXPECT_EQ(data().miniGameEventPlayDamageGiven(), 100);
  EXPECT_EQ(data().Jewel(), 10);
  EXPECT_TRUE(r->tutorialEndArrow());
}

// The tutorial's pages, as a player reads them one after the other, speak of what the round
// shows: the guest the snack is flicked to, and no basket, which the round does not have.
TEST_F(PaperTossTest, TheTutorialsWordsNameTheGuestAndNoBasket) {
  MiniGameRoster::build(user.get(), true);
  for (int id : {101, 201, 301, 106}) data().foodPossession().set(fnd::Value(std::to_string(id)), fnd::Value(9));
  user->setSelectedFood(fnd::Value::array({101, 201, 301}));
  // The scene is set up here and not through start(), which would close the tutorial pages before
  // their words could be read.
  round = PaperToss::sceneWithType(6);
  eng::Director::shared().replaceScene(round.get());
  stepFrames(2);
  auto* r = dynamic_cast<PaperToss*>(round->children().front().get());
  ASSERT_TRUE(r);
  std::string words;
  // Collects the text of each label below a node. It is a std::function because a lambda held in
  // auto could not call itself by name.
  std::function<void(const eng::Node&)> read = [&](const eng::Node& node) {
    if (auto* label = dynamic_cast<const eng::TextLabel*>(&node)) words += label->string() + "\n";
    for (const auto& child : node.children()) read(*child);
  };
  while (auto* page = dynamic_cast<MiniGameTutorialDescriptionLayer*>(r->tutorialPage())) {
    stepFrames(15);
    read(*page);
    page->end();
    stepFrames(1);
  }
  // The words of all pages are gathered first, so it does not matter which page names the guest,
  // while a basket on any page fails.
  EXPECT_NE(words.find("guest"), std::string::npos) << words;
  EXPECT_EQ(words.find("basket"), std::string::npos) << words;
}

TEST_F(PaperTossTest, TheRoundPicture) {
  PaperToss* r = start(4);
  ASSERT_TRUE(r);
  // Lets the round run for a moment, so the picture shows it in play and not at its first frame.
  stepFrames(30);
  eng::SoftwareRenderer pic({480, 320}, 1);
  eng::Director::shared().drawScene(pic);
  ASSERT_TRUE(pic.capturePNG(farmshot::screenshotPath("event_paper_toss.png")));
  EXPECT_TRUE(r->arrowSprite());
}

}  // namespace
