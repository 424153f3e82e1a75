// Snack-toss rounds as the shipped tables tune them, played the way a player aims: each food is
// chosen by what the guest craves when it leaves the hand, so a craving has to outlast the food's
// flight. Satisfying every guest of a stage whose reward character the player has met unlocks it.
#include <algorithm>
#include <string>
#include <vector>

#include "MiniGame/GameOver.h"
#include "MiniGameFixture.h"
#include "engine/TextLabel.h"

namespace {

// A craving's level drops by 8 every frame.
constexpr float kCravingDropPerFrame = 8;
constexpr float kSeveralSeconds = 5;

class ShippedTuningRound : public MiniGameFixture {
 protected:
  // Feeds the guest by aiming at its craving until it is satisfied or `limit` foods are thrown;
  // every food must be judged by the craving it was aimed at (it raises the guest's HP).
  int feedByAiming(MyCharacter& guest, int limit) {
    int thrown = 0;
    while (!guest.ifUnlockedInThisGame() && !round()->gameStoped() && thrown < limit) {
      const float before = guest.currentHP();
      flickAndLand(plateFor(guest), guest.myPosi());
      frames(1);
      ++thrown;
      EXPECT_GT(guest.currentHP(), before) << "food " << thrown << " missed the craving it was aimed at";
    }
    return thrown;
  }
  bool resultShows(const std::string& key) const {
    if (GameOver* r = round()->result())
      for (const auto& c : r->children())
        if (auto* l = dynamic_cast<eng::TextLabel*>(c.get()); l && l->string() == fnd::localized(key)) return true;
    return false;
  }
};

TEST_F(ShippedTuningRound, EveryStageRewardsOneOfItsGuests) {
  const fnd::Array stages = plist->getPlistArray("StageMirel");
  ASSERT_FALSE(stages.empty());
  for (const fnd::Value& stage : stages) {
    const std::vector<int> guests{stage.get("guest_1").intValue(), stage.get("guest_2").intValue(),
                                  stage.get("guest_3").intValue()};
    const int reward = stage.get("reward_character").intValue();
    EXPECT_NE(std::find(guests.begin(), guests.end(), reward), guests.end())
        << "stage " << stage.get("id").intValue() << " rewards " << reward;
  }
}

TEST_F(ShippedTuningRound, EveryCravingLastsSeveralSeconds) {
  std::vector<std::pair<std::string, float>> cravings;
  for (const fnd::Value& row : plist->getPlistArray("CharaMirel"))
    if (row.get("chara_type").intValue() == 1)
      cravings.emplace_back("guest " + std::to_string(row.get("id").intValue()), row.get("shrinking_speed").floatValue());
  for (const fnd::Value& row : plist->getPlistArray("event"))
    cravings.emplace_back("event " + std::to_string(row.get("id").intValue()), row.get("shrinking_speed").floatValue());
  ASSERT_GT(cravings.size(), 1u);
  for (const auto& [who, level] : cravings)
    EXPECT_GE(level / kCravingDropPerFrame / 60, kSeveralSeconds) << who << " craves for " << level;
}

TEST_F(ShippedTuningRound, AimingAtTheCravingSatisfiesAGuest) {
  VivavIzazid* r = startRound(0);
  ASSERT_TRUE(r);
  MyCharacter& guest = *r->charaArray()[0];
  EXPECT_FLOAT_EQ(guest.currentHP(), guest.maxHP() / 2 - guest.decreaseSpeed());
  const int thrown = feedByAiming(guest, 12);
  EXPECT_TRUE(guest.ifUnlockedInThisGame()) << thrown << " foods thrown";
  EXPECT_FALSE(r->gameStoped());
}

TEST_F(ShippedTuningRound, SatisfyingAStagesGuestsUnlocksItsRewardCharacter) {
  const fnd::Value stage = plist->getPlistArray("StageMirel").front();
  const int reward = stage.get("reward_character").intValue();
  for (const char* col : {"guest_1", "guest_2", "guest_3"})
    st()->charaUnlockStatus().set(fnd::Value(std::to_string(stage.get(col).intValue())), fnd::Value(1));
  VivavIzazid* r = startRound(0);
  ASSERT_TRUE(r);
  for (const auto& guest : r->charaArray()) feedByAiming(*guest, 12);
  frames(1);
  ASSERT_TRUE(r->gameStoped()) << "every guest satisfied within the round";
  EXPECT_EQ(r->unlockedChara(), 3);
  ASSERT_TRUE(r->myCharaUnlocked());
  EXPECT_EQ(r->myCharaUnlocked()->charaId(), reward);
  EXPECT_EQ(st()->charaUnlockStatus().get(fnd::Value(std::to_string(reward))).intValue(), 2);
  EXPECT_TRUE(resultShows("mini_text5"));
  EXPECT_TRUE(resultShows("mini_text6"));
  ASSERT_TRUE(r->result());
  EXPECT_EQ(r->result()->selectedUnlockCharacter(), r->myCharaUnlocked());
  // A won round: the card's coins and XP are credited.
  const int64_t gold = st()->Gold();
  r->result()->makePopUp();
  EXPECT_TRUE(r->result()->win());
  EXPECT_GT(r->result()->diaEarned(), 0);
  EXPECT_GT(r->result()->xpEarned(), 0);
  r->result()->makeNextMenu();
  EXPECT_EQ(st()->Gold(), gold + r->result()->diaEarned());
}

}  // namespace
