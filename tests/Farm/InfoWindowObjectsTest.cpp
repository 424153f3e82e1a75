// The big-mushroom, decoration and expansion windows opened by tapping real objects: charges by
// coins and jewels, decoration payouts, and buying land.
#include <filesystem>

#include "InfoWindowFixture.h"
#include "Farm/FarmSprites.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "TestSupport.h"
#include "foundation/Bundle.h"

namespace {

using eng::Vec2;

constexpr int kBigMushroom = 422;
constexpr int kTeaTable = 403;  // coins over its period
constexpr int kCharacter = 500;

class InfoWindowObjects : public InfoWindowFarm {
 protected:
  // A big mushroom at the screen centre in `gid` with `left` seconds of activation.
  TileData* bigMushroom(int gid, double left) {
    TileData* m = place(spot(), gid, kBigMushroom);
    EXPECT_TRUE(m);
    if (m) m->setTime(fnd::Date::now() + left);
    return m;
  }
  void dueIn(TileData& tile, double seconds) {
    // The tests steer a decoration's payout through the next time of its sprite, not through the
    // tile's Time. A failed assertion ends only this helper, and the caller carries on.
    AnimationDeco* sprite = mapU().tileSprite(tile);
    ASSERT_TRUE(sprite);
    sprite->setNextTime(fnd::Date::now() + seconds);
  }
  // An expansion block of the farm that may be bought now, or null.
  TileData* expandableBlock() {
    for (const auto& [key, value] : data().Tiles()) {
      auto* r = dynamic_cast<TileData*>(value.object());
      if (r && r->GID() == 23 && mapU().checkExpandable(*r)) return r;
    }
    return nullptr;
  }
  // Taps the block, asks to buy and answers Yes.
  void buy(TileData* block) {
    const Vec2 at{float(block->x()), float(block->y())};
    tap(at);
    VLUIInfoWindow* w = window();
    ASSERT_TRUE(w);
    // Asking puts the dialog on the window itself, while the shop offers hang on the farm under
    // kDialogTag. The purchase then follows from Yes.
    w->confirmExpandArea();
    auto* dialog = dynamic_cast<VLUIConfirmLayer*>(w->getChildByTag(VLUIInfoWindow::kConfirmTag));
    ASSERT_TRUE(dialog);
    dialog->pushYes();
  }
  std::array<fnd::Date, 3> slots() {
    // An unused slot becomes Unix time 0, which can never pass for a charge made just now.
    auto d = [](const std::optional<fnd::Date>& v) { return v.value_or(fnd::Date::fromUnix(0)); };
    return {d(data().bigMushroomActivateDate1()), d(data().bigMushroomActivateDate2()),
            d(data().bigMushroomActivateDate3())};
  }
};

TEST_F(InfoWindowObjects, BigMushroomChargesUseTheDailySlotsInOrder) {
  const int price = itemInt(kBigMushroom, "price");
  const int seconds = itemInt(kBigMushroom, "seconds");
  ASSERT_GT(price, 0);
  TileData* m = bigMushroom(21, 0);
  ASSERT_TRUE(m);
  fnd::RefPtr<TileData> hold(m);
  tap(spot());
  VLUIInfoWindow* w = window(VLTileBaseClass::kBigMushroomInfoTag);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->tileBasicPrice(), price);
  // price is read before the charge and gid after it. With a price of 1000 the charges cost 1000,
  // 1440 and 1440: the first lifts the idle mushroom straight to 19, where the factor is 1.44, and
  // the second leaves it there.
  struct Step {
    int price, slot, gid;
  } steps[] = {{price, 0, 19}, {int(price * 1.44), 1, 19}, {int(price * 1.44), 2, 18}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.slot);
    clearLogs();
    EXPECT_EQ(w->chargePrice(), s.price);
    const int64_t gold = data().Gold();
    w->diaChargeCallback();
    EXPECT_EQ(data().Gold(), gold - s.price);
    EXPECT_NEAR(slots()[s.slot].timeIntervalSince(fnd::Date::now()), 0, 1);
    EXPECT_EQ(m->GID(), s.gid);
    auto reports = events("d_speedup");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].at("master_id"), "800");
    EXPECT_EQ(reports[0].at("coin"), std::to_string(s.price));
    if (s.slot == 0) {
      ASSERT_TRUE(m->Time());
      // One charge gives a third of the full period: with 7200 seconds, 2400 from an idle start.
      EXPECT_NEAR(m->Time()->timeIntervalSince(fnd::Date::now()), seconds / 3.0, 2);
    }
  }
  ASSERT_TRUE(m->Time());
  EXPECT_LE(m->Time()->timeIntervalSince(fnd::Date::now()), seconds + 0.5);
  EXPECT_FALSE(w->panel()->getChildByTag(VLUIInfoWindow::kChargeMenuTag)) << "a full mushroom has no charge button";
  const int64_t gold = data().Gold();
  // The callback is called directly, past the missing button, so the refusal has to come from the
  // callback.
  w->diaChargeCallback();
  EXPECT_EQ(data().Gold(), gold) << "a full mushroom cannot be charged";
}

TEST_F(InfoWindowObjects, AChargeAndADecorationPayoutAreSavedAtOnce) {
  const std::filesystem::path save = User::savePathForSlot(user->saveSlot());
  TileData* m = bigMushroom(21, 0);
  ASSERT_TRUE(m);
  tap(spot());
  ASSERT_TRUE(window(VLTileBaseClass::kBigMushroomInfoTag));
  window(VLTileBaseClass::kBigMushroomInfoTag)->diaChargeCallback();
  // Read back from the save file right after the callback, with no save asked for here, so the
  // charge itself must have written it.
  fnd::RefPtr<UserData> saved = user->loadSettingsFromFile(save);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Gold(), data().Gold());
  EXPECT_EQ(saved->total_coin_spent(), data().total_coin_spent()) << "spent through the farm's status operations";
  EXPECT_GT(data().total_coin_spent(), 0);
  window(VLTileBaseClass::kBigMushroomInfoTag)->quitLayer();
  settle();
  mapU().tileDelete(*m);
  TileData* deco = place(spot(), 10, kTeaTable);
  ASSERT_TRUE(deco);
  dueIn(*deco, -1);
  tap(spot());
  ASSERT_TRUE(window());
  saved = user->loadSettingsFromFile(save);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Gold(), data().Gold());
}

TEST_F(InfoWindowObjects, ChargePriceByStateWithAFreeSlot) {
  const int price = itemInt(kBigMushroom, "price");
  // Each state up from idle multiplies the price by 1.2, and the result is cut to whole coins: a
  // price of 1003 gives 1003, 1203 (from 1203.6) and 1444 (from 1444.32).
  struct Case {
    int gid, expected;
  } cases[] = {{21, price}, {20, int(price * 1.2)}, {19, int(price * 1.44)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gid);
    // Only the idle mushroom starts with no time; the charged states get 600 seconds so that gid
    // and time agree.
    TileData* m = bigMushroom(c.gid, c.gid == 21 ? 0 : 600);
    ASSERT_TRUE(m);
    tap(spot());
    VLUIInfoWindow* w = window(VLTileBaseClass::kBigMushroomInfoTag);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->chargePrice(), c.expected);
    w->quitLayer();
    settle();
    mapU().tileDelete(*m);
  }
}

TEST_F(InfoWindowObjects, AJewelChargeCostsThreeJewelsAndStartsTheSlotOfTheStateItReaches) {
  const int seconds = itemInt(kBigMushroom, "seconds");
  // All three slots were used 100 seconds ago, so no coin charge is free and the callback turns to
  // jewels. The same value later shows which slots were left alone.
  const fnd::Date used = fnd::Date::now() - 100;
  data().setBigMushroomActivateDate1(used);
  data().setBigMushroomActivateDate2(used);
  data().setBigMushroomActivateDate3(used);
  data().setJewel(6);
  TileData* m = bigMushroom(21, 0);
  ASSERT_TRUE(m);
  tap(spot());
  VLUIInfoWindow* w = window(VLTileBaseClass::kBigMushroomInfoTag);
  ASSERT_TRUE(w);
  // An idle mushroom reaches 19 and stamps the second slot; one with half its time left reaches
  // 18 and stamps the third. The other slots keep the day they had.
  struct Step {
    double left;
    int gid, slot, jewels;
  } steps[] = {{0, 19, 1, 3}, {seconds * 0.5, 18, 2, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.gid);
    // The remaining time decides the state the charge reaches, so each step sets it anew instead
    // of relying on what the last charge left.
    m->setTime(fnd::Date::now() + s.left);
    clearLogs();
    w->diaChargeCallback();
    EXPECT_EQ(data().Jewel(), s.jewels);
    EXPECT_EQ(m->GID(), s.gid);
    EXPECT_TRUE(events("d_speedup").empty()) << "a jewel charge sends no spending report";
    const auto now = slots();
    EXPECT_NEAR(now[s.slot].timeIntervalSince(fnd::Date::now()), 0, 1) << "slot " << s.slot + 1 << " starts again";
    EXPECT_EQ(now[0], used) << "the first slot's day runs on";
    // In the second step the third slot is the one being stamped, so it can be compared with the
    // old day only in the first.
    if (s.slot == 1) EXPECT_EQ(now[2], used);
  }
  data().setJewel(0);
  m->setTime(fnd::Date::now());
  // Back to idle, since at 18 the refusal could come from a full mushroom instead of from the
  // empty jewel count.
  mapU().tileUpdate(*m, 21, kBigMushroom);
  w->diaChargeCallback();
  EXPECT_EQ(m->GID(), 21) << "no jewels left: nothing is charged";
  EXPECT_TRUE(farm->getChildByTag(VLTileBaseClass::kDialogTag)) << "the jewel shop is offered";
}

TEST_F(InfoWindowObjects, ACoinDecorationPaysItsShareAndASecondTapPaysAgain) {
  const int coin = itemInt(kTeaTable, "regular_coin");
  const int seconds = itemInt(kTeaTable, "seconds");
  ASSERT_GT(seconds, 0);
  TileData* deco = place(spot(), 10, kTeaTable);
  ASSERT_TRUE(deco);
  dueIn(*deco, seconds * 0.75);
  // Three quarters of the period are left, so a quarter has accrued. The share is worked out in
  // float and cut to whole coins: 90 coins give 22.5, paid as 22.
  const int share = int(0.25f * float(coin));
  const int64_t gold = data().Gold();
  tap(spot());
  EXPECT_EQ(data().Gold() - gold, share) << "a quarter of the period: a quarter of " << coin;
  VLUIInfoWindow* w = window();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->minHarvest(), coin);
  // The first payout restarted the period, so this quarter is again worth one share. Each payout
  // is cut on its own: for 90 coins the two make 44, not 45.
  advance(seconds * 0.25);
  ASSERT_TRUE(window()) << "the countdown still runs";
  tap(spot());
  EXPECT_EQ(data().Gold() - gold, 2 * share) << "the second tap pays what accrued since the first";
  EXPECT_EQ(window(), w) << "a tap on the same decoration keeps the window";
  EXPECT_FALSE(w->isClosing());
}

TEST_F(InfoWindowObjects, ACharacterPaysItsShareAndOpensItsWindow) {
  const int coin = itemInt(kCharacter, "regular_coin");
  const int seconds = itemInt(kCharacter, "seconds");
  ASSERT_GT(seconds, 0);
  TileData* chara = place(spot(), 22, kCharacter);
  ASSERT_TRUE(chara);
  dueIn(*chara, seconds * 0.5);
  const int64_t gold = data().Gold();
  clearLogs();
  tap(spot());
  EXPECT_EQ(data().Gold() - gold, int(0.5f * float(coin)));
  // Half of 1 coin is cut to 0 and nothing is reported; from 2 coins up the share is at least 1.
  EXPECT_EQ(events("baloon_coin").size(), coin >= 2 ? 1u : 0u);
  ASSERT_TRUE(window());
}

TEST_F(InfoWindowObjects, ExpansionByCoinsThenByJewels) {
  data().setLv(5);
  data().setExpandedByDia(2);
  TileData* block = expandableBlock();
  ASSERT_TRUE(block);
  const Vec2 at{float(block->x()), float(block->y())};
  // expansionCostByDiamond holds the coin prices and expansionCostByHeart the jewel prices,
  // whatever their names say. The key is the number of the expansion being bought: with 2 done it
  // is 3, and the report id is 1500 + 3.
  const int coinPrice = user->expansionCostByDiamond().get(fnd::Value::int32(3)).intValue();
  ASSERT_GT(coinPrice, 0);
  const int64_t gold = data().Gold();
  clearLogs();
  buy(block);
  EXPECT_EQ(data().Gold(), gold - coinPrice);
  EXPECT_EQ(data().expandedByDia(), 3);
  auto reports = events("purchase_ExpanCoin");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].at("master_id"), "1503");
  EXPECT_EQ(reports[0].at("coin"), std::to_string(coinPrice));
  TileData* after = mapU().tileDataByTilePosition(at);
  EXPECT_TRUE(!after || after->GID() != 23) << "the bought block is off the map";
  settle();
  EXPECT_FALSE(window());

  // No coin expansion left at this level: jewels.
  data().setLv(3);
  block = expandableBlock();
  ASSERT_TRUE(block);
  const int jewelPrice = user->expansionCostByHeart().get(fnd::Value::int32(1)).intValue();
  ASSERT_GT(jewelPrice, 0);
  // Exactly the price, so the purchase must go through with nothing to spare and leave 0.
  data().setJewel(jewelPrice);
  clearLogs();
  buy(block);
  EXPECT_EQ(data().Jewel(), 0);
  EXPECT_EQ(data().expandedByHeart(), 1);
  reports = events("purchase_ExpanHeart");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].at("master_id"), "1651");
  EXPECT_EQ(reports[0].at("jewel"), std::to_string(jewelPrice));
}

TEST_F(InfoWindowObjects, AnExpansionWithoutAPriceIsNotOfferedNorGivenAway) {
  // The shipped tables price every block; a record past their end stands for a damaged table.
  data().setLv(1);
  // At level 1 one coin expansion already uses up the coin offers, so the window turns to jewels,
  // where number 100001 has no row.
  data().setExpandedByDia(1);
  data().setExpandedByHeart(100000);
  TileData* block = expandableBlock();
  ASSERT_TRUE(block);
  const Vec2 at{float(block->x()), float(block->y())};
  const int64_t jewels = data().Jewel();
  // Capturing starts before the tap, so the error is caught whether it is logged on opening or on
  // asking.
  testsupport::LogCapture logs;
  tap(at);
  VLUIInfoWindow* w = window();
  ASSERT_TRUE(w);
  w->confirmExpandArea();
  EXPECT_FALSE(w->getChildByTag(VLUIInfoWindow::kConfirmTag)) << "no confirmation names a price of 0";
  EXPECT_TRUE(logs.contains(fnd::LogLevel::Error, "expansion 100001 has no price in the jewel price table"));
  // Called directly, past the confirmation that did not appear: the purchase itself must refuse a
  // missing price.
  w->expandArea();
  EXPECT_EQ(data().Jewel(), jewels);
  EXPECT_EQ(data().expandedByHeart(), 100000);
  TileData* still = mapU().tileDataByTilePosition(at);
  ASSERT_TRUE(still);
  EXPECT_EQ(still->GID(), 23) << "the block stays for sale once a sound table prices it";
}

TEST_F(InfoWindowObjects, TooFewCoinsForLandOffersTheShop) {
  data().setLv(5);
  data().setExpandedByDia(0);
  data().setGold(0);
  TileData* block = expandableBlock();
  ASSERT_TRUE(block);
  buy(block);
  EXPECT_EQ(data().expandedByDia(), 0);
  EXPECT_TRUE(played("knock.caf"));
  auto* dialog = dynamic_cast<VLUIConfirmLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->titleLabel()->string(), fnd::localized("n80title"));
}

}  // namespace

namespace {

TEST_F(InfoWindowObjects, TouchesWaitWhileTheFarmShowsADialog) {
  TileData* deco = place(spot(), 10, kTeaTable);
  ASSERT_TRUE(deco);
  dueIn(*deco, 100);
  tap(spot());
  VLUIInfoWindow* w = window();
  ASSERT_TRUE(w);
  auto dialog = VLUILayer::create();
  // A plain layer under the dialog tag is enough to hold the touches; removing it releases them
  // with nothing else to reset.
  farm->addChild(dialog.get(), 1000, VLTileBaseClass::kDialogTag);
  down({240, 60});
  up({240, 60});
  stepFrames(1);
  EXPECT_FALSE(w->isClosing()) << "a farm dialog holds the window's touches";
  dialog->removeFromParent();
  down({240, 60});
  up({240, 60});
  stepFrames(1);
  EXPECT_TRUE(w->isClosing());
  w->quitLayer();  // a second close while sliding out is ignored
  settle();
  EXPECT_FALSE(window());
}

// Runs the same farm and helpers with the tutorial reported as unfinished.
class InfoWindowTutorial : public InfoWindowObjects {
 protected:
  bool tutorialFinished() const override { return false; }
};

TEST_F(InfoWindowTutorial, CancellingAnExpansionAtTheExpansionStepGivesTheFarmItsInput) {
  data().setTutorialStatus(4);
  TileData* block = expandableBlock();
  ASSERT_TRUE(block);
  // Switched on by hand, so the later false shows that opening the window took the input.
  farm->setIsInputEnabled(true);
  tap({float(block->x()), float(block->y())});
  VLUIInfoWindow* w = window();
  ASSERT_TRUE(w);
  EXPECT_FALSE(farm->isInputEnabled());
  w->cancenExpandArea();
  // Checked without settle(), which would turn the input on by itself and hide a cancel that did
  // not.
  EXPECT_TRUE(farm->isInputEnabled());
}

}  // namespace
