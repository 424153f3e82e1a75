// What a tap on a function decoration or a character pays before its info window opens.
#include <algorithm>

#include "Farm/FarmSprites.h"
#include "Farm/InfoWindowDeciders.h"
#include "support/FarmTouchFixture.h"

namespace {

using eng::Vec2;

constexpr int kTeaTable = 403;  // effect 2: coins over its period
constexpr int kStatue = 428;    // no effect
constexpr int kCharacter = 500;

TEST(InfoWindowDeciders, AccruedShareOfAReward) {
  struct Case {
    int reward, seconds;
    double remaining;
    int expected;
  } cases[] = {
      {100, 3600, 1800, 50},   // half the period passed
      {100, 3600, 0, 100},     // due now
      {100, 3600, -50, 100},   // overdue: never more than the reward
      {100, 3600, 3600, 0},    // the period just started
      {100, 3600, 4000, 0},    // more than a period left: nothing
      {7, 3, 1, 4},            // truncated toward zero (2/3 of 7)
      {100, 0, 0, 0},          // a period of no length shares nothing out
      {100, -5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reward << " " << c.seconds << " " << c.remaining);
    EXPECT_EQ(InfoWindowDeciders::accrued(c.reward, c.seconds, c.remaining), c.expected);
  }
}

class FarmTouchDecoReward : public FarmTouchFixture {
 protected:
  void SetUp() override {
    FarmTouchFixture::SetUp();
    recordWindow(FarmWindow::FunctionDecoInfo);
    recordWindow(FarmWindow::CharaDecoInfo);
  }
  int itemInt(int id, const char* key) { return mapU().tables().itemInt(id, key); }
  void dueIn(TileData& tile, double seconds) {
    AnimationDeco* sprite = mapU().tileSprite(tile);
    ASSERT_TRUE(sprite);
    sprite->setNextTime(fnd::Date::now() + seconds);
  }
};

TEST_F(FarmTouchDecoReward, ADueDecorationPaysItsRewardRestartsAndOpens) {
  const int coin = itemInt(kTeaTable, "regular_coin");
  const int seconds = itemInt(kTeaTable, "seconds");
  ASSERT_GT(coin, 0);
  struct Case {
    double dueIn;
    int paid;
  } cases[] = {{-5, coin}, {seconds / 2.0, InfoWindowDeciders::accrued(coin, seconds, seconds / 2.0)},
               {double(seconds), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dueIn);
    const Vec2 t = spot();
    TileData* deco = place(t, 10, kTeaTable);
    ASSERT_TRUE(deco);
    dueIn(*deco, c.dueIn);
    const int64_t gold = data().Gold();
    opened.clear();
    tap(t);
    EXPECT_EQ(data().Gold() - gold, c.paid);
    ASSERT_EQ(opened.size(), 1u);
    if (c.paid > 0) {
      ASSERT_TRUE(deco->Time());
      EXPECT_NEAR(deco->Time()->timeIntervalSince(fnd::Date::now()), seconds, 1.0);
    }
    while (farm->getChildByTag(VLTileBaseClass::kInfoWindowTag)) farm->removeChildByTag(VLTileBaseClass::kInfoWindowTag);
    farm->setIsInputEnabled(true);
    mapU().tileDelete(*deco);
    stepFrames(1);
  }
}

TEST_F(FarmTouchDecoReward, ADecorationWithoutEffectPaysNothingAndOpensNothing) {
  const Vec2 t = spot();
  TileData* deco = place(t, 10, kStatue);
  ASSERT_TRUE(deco);
  const int64_t gold = data().Gold();
  tap(t);
  EXPECT_EQ(data().Gold(), gold);
  EXPECT_TRUE(opened.empty());
}

TEST_F(FarmTouchDecoReward, ADueCharacterIsHarvestedAndTheNextTapStillCounts) {
  const Vec2 t = spot();
  TileData* chara = place(t, 22, kCharacter);
  ASSERT_TRUE(chara);
  const Vec2 field{t.x + 3, t.y - 3};
  ASSERT_TRUE(place(field, 9, 0));
  // Not yet due: its window opens.
  dueIn(*chara, 600);
  tap(t);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], FarmWindow::CharaDecoInfo);
  while (farm->getChildByTag(VLTileBaseClass::kInfoWindowTag)) farm->removeChildByTag(VLTileBaseClass::kInfoWindowTag);
  farm->setIsInputEnabled(true);
  // Due: harvested at once, no window.
  opened.clear();
  dueIn(*chara, -5);
  const size_t sounds = audio->playedEffects().size();
  tap(t);
  EXPECT_TRUE(opened.empty());
  const auto played = audio->playedEffects();
  EXPECT_NE(std::find(played.begin() + long(sounds), played.end(), "sell_object.caf"), played.end());
  ASSERT_TRUE(chara->Time());
  EXPECT_GT(chara->Time()->timeIntervalSince(fnd::Date::now()), -1);
  // The harvest was this tap's: the next tap acts on the map.
  tap(field);
  EXPECT_EQ(gidAt(field), 4);
}

}  // namespace
