// The guests' rules in a running normal round: damage by match, combos and their coins, the drain
// and the 3 s leave, satisfaction, and the event guest's damage total.
#include <algorithm>

#include "MiniGameFixture.h"

namespace {

class MyCharacterTest : public MiniGameFixture {
 protected:
  // A food of the id resting on the guest's seat, in the round's eaten list.
  void serve(MyCharacter& guest, int foodId) {
    VivavIzazid* r = round();
    for (const auto& f : r->table()->foodArrayLoaded())
      if (f->foodId() == foodId) {
        fnd::RefPtr<MyFood> copy = f->copyMyself();
        copy->setPosition(guest.myPosi());
        r->addChild(copy.get(), -160);
        r->eatenList()->push_back(copy);
        return;
      }
    FAIL() << "no food " << foodId;
  }
  // A long craving of a known food, so the test decides what is right.
  void crave(MyCharacter& guest, int foodId) {
    guest.stopCravingForFood();
    FoodList only;
    for (const auto& f : round()->table()->foodArrayLoaded())
      if (f->foodId() == foodId) only.push_back(f);
    // The craving is drawn from the guest's favourites; a list of one food makes it that food
    // whenever that food is drawn, so draw until it is.
    for (int i = 0; i < 50 && (!guest.cravingFood() || guest.cravingFood()->foodId() != foodId); ++i) {
      guest.stopCravingForFood();
      guest.startCravingForFood(only, 1e9f);
    }
    ASSERT_TRUE(guest.cravingFood());
    ASSERT_EQ(guest.cravingFood()->foodId(), foodId);
  }
  MyCharacter& guest(size_t i) { return *round()->charaArray()[i]; }
};

}  // namespace

TEST_F(MyCharacterTest, DamageByMatch) {
  ASSERT_TRUE(startRound(0));
  MyCharacter& g = guest(0);  // 501 craves 102, 301 or 201
  g.setMaxHP(150);
  g.setDecreaseSpeed(0);
  struct Case {
    int eaten;
    float change;
  };
  const int craved = g.favoriteFood()[0];  // 102, bonus 12
  const Case cases[] = {{craved, 12 + 5}, {101, 5}, {201, -5}};
  for (const Case& c : cases) {
    g.setCurrentHP(70);
    crave(g, craved);
    serve(g, c.eaten);
    frames(1);
    EXPECT_FLOAT_EQ(g.currentHP(), 70 + c.change) << c.eaten;
  }
}

TEST_F(MyCharacterTest, CombosPayTriangularCoins) {
  ASSERT_TRUE(startRound(0));
  MyCharacter& g = guest(0);
  g.setMaxHP(100000);
  g.setDecreaseSpeed(0);
  const int craved = g.favoriteFood()[0];
  int paid = 0;
  for (int n : {1, 2, 3, 4, 5, 10}) {
    for (int k = 0; k < n; ++k) {
      crave(g, craved);
      serve(g, craved);
      frames(1);
    }
    EXPECT_EQ(g.comboTime(), n);
    crave(g, craved);
    serve(g, 201);  // another kind ends the combo
    frames(1);
    const int coins = g.coinEarned() - paid;
    paid = g.coinEarned();
    EXPECT_EQ(coins, n * (n + 1) / 2) << "combo of " << n;
  }
  EXPECT_EQ(g.coinEarned(), 1 + 3 + 6 + 10 + 15 + 55);
  EXPECT_EQ(g.highestCombo(), 10);
  EXPECT_EQ(g.totalRight(), 25);
}

TEST_F(MyCharacterTest, ExpiredCravingEndsTheCombo) {
  ASSERT_TRUE(startRound(0));
  MyCharacter& g = guest(0);
  g.setMaxHP(100000);
  g.setDecreaseSpeed(0);
  for (int k = 0; k < 2; ++k) {
    crave(g, g.favoriteFood()[0]);
    serve(g, g.favoriteFood()[0]);
    frames(1);
  }
  g.stopCravingForFood();
  g.startCravingForFood(round()->table()->foodArrayLoaded(), 16);  // two frames of craving
  frames(3);
  EXPECT_EQ(g.comboTime(), 0);
  EXPECT_EQ(g.coinEarned(), 3);
}

TEST_F(MyCharacterTest, DrainThenLeaveAfterThreeSeconds) {
  ASSERT_TRUE(startRound(0));
  MyCharacter& g = guest(1);
  g.setCurrentHP(75);
  g.setDecreaseSpeed(0.5f);
  frames(149);
  EXPECT_FALSE(g.gettingDeathBOOL());
  frames(1);
  EXPECT_EQ(g.currentHP(), 0);
  EXPECT_TRUE(g.gettingDeathBOOL());
  seconds(2.9);
  EXPECT_FALSE(g.gameOver());
  seconds(0.15);
  EXPECT_TRUE(g.gameOver());
  EXPECT_FALSE(g.isVisible());
  const auto played = audio->playedEffects();
  EXPECT_NE(std::find(played.begin(), played.end(), "place_object.caf"), played.end());
}

TEST_F(MyCharacterTest, FedAboveZeroInTimeStays) {
  ASSERT_TRUE(startRound(0));
  MyCharacter& g = guest(1);
  g.setCurrentHP(0.4f);
  g.setDecreaseSpeed(0.5f);
  frames(2);
  ASSERT_TRUE(g.gettingDeathBOOL());
  seconds(1);
  const int craved = g.favoriteFood()[0];
  crave(g, craved);
  serve(g, craved);  // +bonus + 5: well above what 3 s of drain take
  g.setDecreaseSpeed(0.05f);
  frames(2);
  EXPECT_FALSE(g.gettingDeathBOOL());
  seconds(3);
  EXPECT_FALSE(g.gameOver());
  EXPECT_TRUE(g.isVisible());
}

TEST_F(MyCharacterTest, SatisfiedGuestPaysItsComboAndOnlyRemovesFoods) {
  ASSERT_TRUE(startRound(0));
  MyCharacter& g = guest(2);
  g.setDecreaseSpeed(0);
  g.setCurrentHP(g.maxHP() - 1);
  const int craved = g.favoriteFood()[0];
  crave(g, craved);
  serve(g, craved);
  frames(1);
  EXPECT_TRUE(g.ifUnlockedInThisGame());
  EXPECT_EQ(g.coinEarned(), 1);
  const float hp = g.currentHP();
  serve(g, 201);
  frames(1);
  EXPECT_EQ(g.currentHP(), hp);
  EXPECT_TRUE(round()->eatenList()->empty());
}

TEST_F(MyCharacterTest, EventGuestDamageIsClampedAtItsMaximum) {
  useEvent();
  ASSERT_TRUE(startRound(1));
  MyCharacter& g = guest(0);
  g.setMaxHP(100);
  g.setCurrentHP(95);
  user->setTempDamageGivenInEventPlay(0);
  crave(g, 106);  // the special food, bonus 20 (+25)
  serve(g, 106);
  frames(1);
  EXPECT_EQ(user->tempDamageGivenInEventPlay(), 5);
  EXPECT_TRUE(g.ifUnlockedInThisGame());
  EXPECT_LE(g.barPercentage(), 0);  // the event bar shows what is left of the guest
}

TEST_F(MyCharacterTest, EventWrongFoodLowersTheDamageTotal) {
  useEvent();
  ASSERT_TRUE(startRound(1));
  MyCharacter& g = guest(0);
  g.setMaxHP(100);
  g.setCurrentHP(10);
  user->setTempDamageGivenInEventPlay(20);
  crave(g, 106);
  serve(g, 201);  // another kind: -15
  frames(1);
  EXPECT_EQ(user->tempDamageGivenInEventPlay(), 5);
  EXPECT_FLOAT_EQ(g.currentHP(), -5);
  EXPECT_EQ(user->tempCurrentHP(), 0);
}
