// The result popup: the card, rewards credited once and saved, the regret pill, the replay rules,
// the paid replay through the white interim scene, and the way back to the farm.
#include "MiniGame/GameOver.h"
#include "MiniGame/VLUILayerDummyScene.h"
#include "MiniGameFixture.h"
#include "UILayers/VLUIHintPopup.h"
#include "UILayers/VLUImessageWindowLayer.h"

namespace {

// Plays rounds to their end and then steps through the result by calling its methods directly.
// makePopUp comes first and settles win or loss and the regret button; makeNextMenu then credits
// the earnings and sets up replay; replay or the way to the farm comes last. The checks compare
// the player's data in memory with balances noted before the round, and saved reads the slot's
// file back to show what reached the disk.
class GameOverTest : public MiniGameFixture {
 protected:
  MyCharacter& guest(size_t i) { return *round()->charaArray()[i]; }
  // Gives the first count guests one point less than full, so a single food satisfies each, and
  // leaves the others at 10. With the decrease speed at 0 the values hold while the test throws.
  // The old craving is stopped before a new one starts among the table's loaded foods.
  void nearlyFull(size_t count) {
    for (size_t i = 0; i < round()->charaArray().size(); ++i) {
      MyCharacter& g = guest(i);
      g.setDecreaseSpeed(0);
      g.setCurrentHP(i < count ? g.maxHP() - 1 : 10);
      g.stopCravingForFood();
      g.startCravingForFood(round()->table()->foodArrayLoaded(), 1e9f);
    }
  }
  // Plays a normal round in which `satisfied` guests are fed full, then times it out or lets it end.
  GameOver* playNormal(size_t satisfied) {
    VivavIzazid* r = startRound(0);
    nearlyFull(satisfied);
    for (size_t i = 0; i < satisfied; ++i) {
      flickAndLand(plateFor(guest(i)), guest(i).myPosi());
      frames(2);
    }
    // With all three guests fed the round has already stopped. Otherwise 30.1 seconds carry it
    // just past the end of its clock.
    if (!r->gameStoped()) seconds(30.1);
    return r->result();
  }
  fnd::RefPtr<UserData> saved() { return user->loadSettingsFromFile(User::savePathForSlot(user->saveSlot())); }
};

}  // namespace

TEST_F(GameOverTest, WonRoundCreditsCoinsXpAndUnlocksTheRewardGuestInTheSave) {
  // 503 is both the third guest and the stage's reward, so feeding everyone unlocks guest(2). The
  // stage has to be set before playNormal starts the round.
  user->setStageArrayPlist(fnd::Value::array({fnd::Value::dict(
      {{"id", 1}, {"guest_1", 501}, {"guest_2", 502}, {"guest_3", 503}, {"reward_character", 503}})}));
  st()->charaUnlockStatus().set(fnd::Value("503"), fnd::Value(1));
  st()->charaUnlockStatus().set(fnd::Value("501"), fnd::Value(2));
  const int64_t gold = st()->Gold(), xp = st()->XP();
  GameOver* result = playNormal(3);
  ASSERT_TRUE(result);
  VivavIzazid* r = round();
  EXPECT_EQ(r->myCharaUnlocked(), &guest(2));
  // The unlock is written when the round ends, before the card is made, whereas coins and XP wait
  // for makeNextMenu.
  EXPECT_EQ(st()->charaUnlockStatus().get(fnd::Value("503")).intValue(), 2);
  EXPECT_EQ(result->selectedUnlockCharacter(), &guest(2));
  const int coins = result->diaEarned(), earnedXp = result->xpEarned();
  EXPECT_EQ(coins, 3);  // a combo of one per guest
  EXPECT_EQ(earnedXp, r->calcXP(3));

  result->makePopUp();
  EXPECT_TRUE(result->win());
  EXPECT_FALSE(result->recoverButton());
  result->makeNextMenu();
  EXPECT_EQ(st()->Gold(), gold + coins);
  EXPECT_EQ(st()->XP(), xp + earnedXp);
  // The unlocked guest goes to the farm: no replay.
  ASSERT_TRUE(result->replayButton());
  EXPECT_FALSE(result->replayButton()->isEnabled());

  fnd::RefPtr<UserData> file = saved();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Gold(), gold + coins);
  EXPECT_EQ(file->XP(), xp + earnedXp);
  EXPECT_EQ(file->charaUnlockStatus().get(fnd::Value("503")).intValue(), 2);
  for (const char* id : {"501", "502", "503"}) EXPECT_EQ(file->charaPossession().get(fnd::Value(id)).intValue(), 1) << id;
  // Nothing is credited twice.
  result->makeNextMenu();
  EXPECT_EQ(st()->Gold(), gold + coins);
}

TEST_F(GameOverTest, LostNormalRoundCreditsNothingAndReplayNeedsAFoodOfEachGroup) {
  const int64_t gold = st()->Gold();
  GameOver* result = playNormal(2);
  ASSERT_TRUE(result);
  // -1 means no guest was unlocked: two satisfied out of three is a loss.
  EXPECT_EQ(round()->unlockedChara(), -1);
  result->makePopUp();
  EXPECT_FALSE(result->win());
  ASSERT_TRUE(result->recoverButton());
  result->makeNextMenu();
  EXPECT_EQ(st()->Gold(), gold);
  EXPECT_TRUE(result->replayButton()->isEnabled());

  // Emptying all the 200s leaves one group without a food. Calling makeNextMenu again counts the
  // stock anew, and the 200s are index 2 of availableFood.
  for (const char* id : {"201", "202", "203"}) st()->foodPossession().set(fnd::Value(id), fnd::Value(0));
  result->makeNextMenu();
  EXPECT_EQ(result->availableFood()[2], 0);
  EXPECT_FALSE(result->replayButton()->isEnabled());
}

TEST_F(GameOverTest, RegretPillBuysBackTheFoods) {
  // These are the amounts the pill restores, and they must be in place before the round uses up
  // stock.
  user->setRegretDrug(fnd::Value::dict({{"101", 20}, {"201", 20}, {"301", 20}}));
  st()->setJewel(1);
  GameOver* result = playNormal(1);
  ASSERT_TRUE(result);
  // Three foods at 20 make 60, so a smaller sum proves that something was thrown. Without that the
  // check for 20 each would pass even if the pill did nothing.
  ASSERT_LT(st()->foodPossession().get(fnd::Value("101")).intValue() + st()->foodPossession().get(fnd::Value("201")).intValue() +
                st()->foodPossession().get(fnd::Value("301")).intValue(),
            60);
  result->makePopUp();
  ASSERT_TRUE(result->recoverButton());
  EXPECT_TRUE(result->recoverButton()->isEnabled());
  result->confirmToUseRegretPill();
  result->regretDrugCallBack();
  EXPECT_EQ(st()->Jewel(), 0);
  for (const char* id : {"101", "201", "301"}) EXPECT_EQ(st()->foodPossession().get(fnd::Value(id)).intValue(), 20) << id;
  EXPECT_FALSE(result->recoverButton()->isEnabled());
  EXPECT_TRUE(VLUImessageWindowLayer::isShowing(result, GameOver::kMessageTag));
  EXPECT_EQ(saved()->Jewel(), 0);

  // Without a jewel the shop question opens and the foods stay lost.
  st()->foodPossession().set(fnd::Value("101"), fnd::Value(3));
  result->regretDrugCallBack();
  EXPECT_EQ(st()->foodPossession().get(fnd::Value("101")).intValue(), 3);
  EXPECT_EQ(audio->playedEffects().back(), "knock.caf");
}

TEST_F(GameOverTest, PaidReplayGoesThroughTheWhiteSceneAndChargesNothingBeforeTheResult) {
  useEvent();
  // The price equals the jewels held, so the replay is just affordable and any early charge would
  // leave 0.
  user->setMusoPlayCost(2);
  st()->setJewel(2);
  VivavIzazid* r = startRound(2);
  // Resigning ends the round at once, with no need to wait for the clock.
  r->resignCallBack();
  GameOver* result = r->result();
  ASSERT_TRUE(result);
  result->makePopUp();
  result->makeNextMenu();
  ASSERT_TRUE(result->replayButton()->isEnabled());
  result->restartGameWithConfirm();
  EXPECT_FALSE(result->isInputEnabled());
  result->defferedReplay();
  EXPECT_EQ(st()->Jewel(), 2);
  seconds(1.5);  // the fade through white
  auto* white = dynamic_cast<VLUILayerDummyScene*>(eng::Director::shared().runningScene()->children().front().get());
  ASSERT_TRUE(white);
  // The white scene stands only between the two rounds. After this wait the running scene's first
  // child is the new round, again of type 2.
  seconds(1.7);
  eng::Scene* now = eng::Director::shared().runningScene();
  ASSERT_TRUE(now);
  auto* next = dynamic_cast<VivavIzazid*>(now->children().front().get());
  ASSERT_TRUE(next);
  EXPECT_EQ(next->gameType(), 2);
  EXPECT_EQ(st()->Jewel(), 2);
}

TEST_F(GameOverTest, EventReplayWithoutEnoughJewelsAsksForTheShop) {
  useEvent();
  st()->setJewel(2);  // the price is 3
  int opened = 0;
  // Counts how often the food selection is opened, which is how the test tells a granted replay
  // from a refused one.
  MiniGameLinks::eventFoodSelectionScene = [&] {
    ++opened;
    return eng::Scene::create();
  };
  VivavIzazid* r = startRound(1);
  r->resignCallBack();
  GameOver* result = r->result();
  result->makePopUp();
  result->makeNextMenu();
  result->restartGameWithConfirm();
  result->defferedReplay();
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(st()->Jewel(), 2);
  EXPECT_EQ(audio->playedEffects().back(), "knock.caf");

  st()->setJewel(3);
  // The same call now succeeds: the price of 3 is taken at once and the food selection opens,
  // unlike the type 2 replay above, which leaves the jewels alone.
  result->defferedReplay();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(st()->Jewel(), 0);
}

TEST_F(GameOverTest, WayBackToTheFarmThroughTheHint) {
  GameOver* result = playNormal(0);
  ASSERT_TRUE(result);
  result->makePopUp();
  result->makeNextMenu();
  // Fixes the hint that is drawn, so the run does not depend on chance. It is set back to nullptr
  // below so that later tests draw as usual.
  VLUIHintPopup::setDrawForTests([] { return 4; });
  result->defSwap();
  EXPECT_FALSE(result->isInputEnabled());
  seconds(3.1);
  seconds(1.5);
  VLUIHintPopup::setDrawForTests(nullptr);
  EXPECT_TRUE(st()->minigamePlayedOnce());
  eng::Scene* now = eng::Director::shared().runningScene();
  ASSERT_TRUE(now);
  // front() on an empty list is undefined, so the test stops here if the scene has no children.
  ASSERT_FALSE(now->children().empty());
  EXPECT_STREQ(now->children().front()->kindName(), "VLTileBaseClass");
}
