// The mini-game's roster as the farm builds it when the menu or the event opens: the foods of the
// tables by their categories, and what inviting each guest costs.
#include "MiniGameFixture.h"

namespace {

class MiniGameRosterTest : public MiniGameFixture {};

// The guest of an id in the built roster, or null.
MyCharacter* guest(User& user, int id) {
  for (const auto& g : user.allChara())
    if (auto* c = dynamic_cast<MyCharacter*>(g.get()); c && c->charaId() == id) return c;
  return nullptr;
}

TEST_F(MiniGameRosterTest, AGuestAlreadyMetIsInvitedForTwoJewelsAndNoCoins) {
  fnd::Array rows = plist->getPlistArray("CharaMirel");
  std::vector<fnd::Value> guests;
  for (const fnd::Value& r : rows)
    if (r.get("chara_type").intValue() == 1) guests.push_back(r);
  ASSERT_GE(guests.size(), 3u);
  const fnd::Value& fresh = guests[0];
  const fnd::Value& unlocked = guests[1];
  const fnd::Value& regular = guests[2];
  auto key = [](const fnd::Value& r) { return fnd::Value(std::to_string(r.get("id").intValue())); };
  st()->charaUnlockStatus().set(key(fresh), fnd::Value(1));
  st()->charaPossession().set(key(fresh), fnd::Value(3));
  st()->charaUnlockStatus().set(key(unlocked), fnd::Value(2));
  st()->charaPossession().set(key(regular), fnd::Value(4));
  MiniGameRoster::build(user.get(), false);

  MyCharacter* f = guest(*user, fresh.get("id").intValue());
  ASSERT_TRUE(f);
  EXPECT_EQ(f->invitationCoin(), fresh.get("invitation_coin").intValue());
  EXPECT_EQ(f->invitationHeart(), fresh.get("invitation_heart").intValue());
  for (const fnd::Value* met : {&unlocked, &regular}) {
    MyCharacter* g = guest(*user, met->get("id").intValue());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->invitationCoin(), 0);
    EXPECT_EQ(g->invitationHeart(), 2);
  }
}

TEST_F(MiniGameRosterTest, FoodsTakeTheCategoryOfTheirHundreds) {
  struct Case {
    int id, category;
  } cases[] = {{150, 0}, {205, 2}, {320, 1}, {101, 0}, {299, 2}};
  for (const Case& c : cases) EXPECT_EQ(MyFood::categoryForId(c.id), c.category) << c.id;
}

}  // namespace
