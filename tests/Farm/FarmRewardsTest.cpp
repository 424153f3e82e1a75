// Rewards shown over the farm: coins, jewels and XP change the record (balances and lifetime
// totals, 64-bit and never wrapping), a "+n" flyer rises from the cursor and leaves, the status
// window's figure swells and settles, and the harvest flyer shows the snack's picture.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Farm/SelectorAnimations.h"
#include "engine/ProgressNode.h"
#include "engine/TextLabel.h"
#include "foundation/Bundle.h"
#include "support/FarmSceneFixture.h"

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

class FarmRewards : public FarmSceneFixture {
 protected:
  void SetUp() override {
    FarmSceneFixture::SetUp();
    finishOpening();
  }
  // The flyers on the scene (z 10 groups of labels and icons).
  std::vector<eng::Node*> flyers() const {
    std::vector<eng::Node*> out;
    for (const auto& c : farm->children())
      if (c->zOrder() == 10 && c->childrenCount() > 0 && !dynamic_cast<VLUILayer*>(c.get())) out.push_back(c.get());
    return out;
  }
  // The white texts of a flyer (the shadows are the black copies).
  static std::vector<std::string> texts(eng::Node* flyer) {
    std::vector<std::string> out;
    for (const auto& c : flyer->children())
      if (auto* l = dynamic_cast<eng::TextLabel*>(c.get()); l && l->color() == eng::Color3B{255, 255, 255})
        out.push_back(l->string());
    return out;
  }
  static int sprites(eng::Node* flyer) {
    int n = 0;
    for (const auto& c : flyer->children()) n += dynamic_cast<eng::Sprite*>(c.get()) && !dynamic_cast<eng::TextLabel*>(c.get());
    return n;
  }
  eng::TextLabel* statusLabel(int tag) const {
    return dynamic_cast<eng::TextLabel*>(farm->statusWindow()->getChildByTag(tag));
  }
  void clearFlyers() {
    for (eng::Node* f : flyers()) f->removeFromParent();
  }
};

}  // namespace

TEST_F(FarmRewards, CoinTotalsAfterRewardsAndSpending) {
  struct Case {
    int64_t gold;
    int change;
    int64_t gold2, gained, spent;  // balance after, and the totals' growth
    const char* shown;             // "" for no flyer
  };
  const Case cases[] = {
      {100, 50, 150, 50, 0, "+50"},
      {100, -50, 50, 0, 50, " -50"},
      {30, -50, 0, 0, 50, " -50"},  // more than held: nothing left, the whole price counted
      {100, 0, 100, 0, 0, ""},
      {kMax - 10, 50, kMax, 50, 0, "+50"},  // held at the top rather than wrapped to a negative balance
  };
  for (const Case& c : cases) {
    clearFlyers();
    data().setGold(c.gold);
    const int64_t gained = data().total_coin_gained(), spent = data().total_coin_spent();
    farm->statusUp(0, c.change);
    EXPECT_EQ(data().Gold(), c.gold2) << c.gold << " + " << c.change;
    EXPECT_EQ(data().total_coin_gained() - gained, c.gained) << c.gold << " + " << c.change;
    EXPECT_EQ(data().total_coin_spent() - spent, c.spent) << c.gold << " + " << c.change;
    const auto f = flyers();
    if (*c.shown) {
      ASSERT_EQ(f.size(), 1u);
      EXPECT_EQ(texts(f[0]), std::vector<std::string>{c.shown});
      EXPECT_EQ(sprites(f[0]), 1) << "the coin, and no XP icon";
    } else {
      EXPECT_TRUE(f.empty());
    }
    EXPECT_EQ(statusLabel(4)->string(), std::to_string(c.gold2));
  }
  // A lifetime total at its top stays there.
  data().setTotal_coin_gained(kMax - 1);
  farm->statusUp(0, 5);
  EXPECT_EQ(data().total_coin_gained(), kMax);
}

TEST_F(FarmRewards, JewelTotalsKeepEveryBalanceWhole) {
  const int64_t two31 = int64_t(1) << 31, two32 = int64_t(1) << 32;
  struct Case {
    int64_t jewel;
    int change;
    int64_t after, gained, spent;
    const char* shown;
  };
  const Case cases[] = {
      {10, 5, 15, 5, 0, "+5"},
      {10, -20, 0, 0, 20, "-20"},  // more than held: nothing left, the whole price counted
      {two31 + 5, -1, two31 + 4, 0, 1, "-1"},
      {two31, 3, two31 + 3, 3, 0, "+3"},
      {two32 + 10, -20, two32 - 10, 0, 20, "-20"},
      {kMax, 1, kMax, 1, 0, "+1"},
      {7, 0, 7, 0, 0, ""},
  };
  for (const Case& c : cases) {
    clearFlyers();
    data().setJewel(c.jewel);
    const int64_t gained = data().total_jewel_gained(), spent = data().total_jewel_spent();
    farm->statusJewel(0, c.change);
    EXPECT_EQ(data().Jewel(), c.after) << c.jewel << " + " << c.change;
    EXPECT_EQ(data().total_jewel_gained() - gained, c.gained) << c.jewel << " + " << c.change;
    EXPECT_EQ(data().total_jewel_spent() - spent, c.spent) << c.jewel << " + " << c.change;
    const auto f = flyers();
    if (*c.shown) {
      ASSERT_EQ(f.size(), 1u);
      EXPECT_EQ(texts(f[0]), std::vector<std::string>{c.shown});
    } else {
      EXPECT_TRUE(f.empty());
    }
    EXPECT_EQ(statusLabel(6)->string(), std::to_string(c.after));
  }
}

TEST_F(FarmRewards, XpGoesThroughTheLevelRulesAndShowsItsIcon) {
  data().setXP(0);
  farm->statusUp(7, 20);
  EXPECT_EQ(data().XP(), 7);
  const auto f = flyers();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(texts(f[0]), (std::vector<std::string>{"+7", "+20"}));
  EXPECT_EQ(sprites(f[0]), 2);
  // Enough XP for the next level raises it and queues the level-up.
  queue().removeAllEvents();
  const int level = data().Lv();
  farm->statusUp(int(user->xp_to_next_level()), 0);
  EXPECT_EQ(data().Lv(), level + 1);
  bool levelUp = false;
  for (const auto& e : queue().snapshot()) levelUp |= e->eventCallback == "levelUp";
  EXPECT_TRUE(levelUp);
}

TEST_F(FarmRewards, FlyerRisesFromTheCursorFadesAndLeavesAfterTwoSeconds) {
  farm->statusUp(0, 10);
  auto f = flyers();
  ASSERT_EQ(f.size(), 1u);
  fnd::RefPtr<eng::Node> flyer(f[0]);
  const eng::Vec2 start = flyer->position();
  ASSERT_TRUE(farm->waku());
  const eng::Vec2 cursor =
      farm->convertToNodeSpace(farm->waku()->parent()->convertToWorldSpace(farm->waku()->position()));
  EXPECT_NEAR(start.x, cursor.x, 0.01);
  EXPECT_NEAR(start.y, cursor.y, 0.01);
  advance(1.0);
  EXPECT_NEAR(flyer->position().y - start.y, 32, 1.5);
  for (const auto& c : flyer->children()) {
    auto* t = dynamic_cast<eng::Tintable*>(c.get());
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->opacity(), 128, 6);
  }
  advance(1.05);
  EXPECT_FALSE(flyer->parent());
  EXPECT_TRUE(flyers().empty());
}

TEST_F(FarmRewards, StatusFigureSwellsThenSettlesOnTheNewBalance) {
  data().setGold(100);
  farm->statusUp2();
  farm->statusUp(0, 25);
  eng::TextLabel* coins = statusLabel(4);
  advance(1.0 / 60);
  EXPECT_FLOAT_EQ(coins->scale(), 1.1f);
  advance(0.4);
  EXPECT_FLOAT_EQ(coins->scale(), 1.0f);
  EXPECT_EQ(coins->string(), "125");
  // A second reward during a swell starts it over and ends on its own balance.
  farm->statusJewel(0, 4);
  farm->statusJewel(0, 6);
  advance(0.4);
  EXPECT_FLOAT_EQ(statusLabel(6)->scale(), 1.0f);
  EXPECT_EQ(statusLabel(6)->string(), std::to_string(data().Jewel()));
}

TEST_F(FarmRewards, HarvestFlyerShowsTheSnackOfTheFieldsCrop) {
  user->setFoodArrayPlist(fnd::Value(fnd::Array{fnd::Value::dict({{"id", 350}, {"sprite_file", "sweets_gumdrops.png"}})}));
  auto field = fnd::makeRef<TileData>();
  field->setID(350);
  data().setXP(0);
  farm->statusUpMirel(4, 3, field.get());
  auto f = flyers();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(texts(f[0]), (std::vector<std::string>{"+3", "+4"}));
  EXPECT_EQ(sprites(f[0]), 2);
  EXPECT_EQ(data().XP(), 3);
  // A crop without a food row shows no snack.
  clearFlyers();
  field->setID(999);
  farm->statusUpMirel(4, 0, field.get());
  EXPECT_TRUE(flyers().empty());
}

TEST_F(FarmRewards, RefreshShowsTheTopTextAboveLevelThirty) {
  data().setLv(31);
  farm->statusUp(0, 0);
  EXPECT_EQ(statusLabel(5)->string(), fnd::localized("fa1_text3"));
  data().setLv(30);
  farm->statusUp(0, 0);
  EXPECT_EQ(statusLabel(5)->string(), "Lv 30");
}

TEST_F(FarmRewards, RefreshWritesTheXpTextWhenTheWindowHasOne) {
  // The status window is made without an XP text; a window that carries one (child 30) has it kept
  // up to date with the bar.
  auto xpText = eng::TextLabel::create("", "Cochin", 9);
  farm->statusWindow()->addChild(xpText.get(), 112, 30);
  user->setNow_xp(30);
  user->setXp_to_next_level(80);
  struct Case {
    int level;
    int64_t xp;
    std::string shown;
  };
  for (const Case& c : {Case{2, 30, "XP 0%"}, Case{2, 54, "XP 48%"}, Case{2, 80, "XP 99%"}, Case{2, 95, "XP 99%"},
                        Case{31, 55, ""}}) {
    data().setLv(c.level);
    data().setXP(c.xp);
    farm->statusUp2();
    EXPECT_EQ(xpText->string(), c.shown) << "level " << c.level << " xp " << c.xp;
  }
}
