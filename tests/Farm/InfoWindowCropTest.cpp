// The crop-field window opened by tapping a real field: when a tap opens it, what a speed-up costs
// and reports, and the field upgrade with its cap.
#include <cmath>

#include "InfoWindowFixture.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "VLPlistClass.h"
#include "foundation/Bundle.h"
#include "engine/Menu.h"

namespace {

using eng::Vec2;

constexpr int kCake = 102;

class InfoWindowCrop : public InfoWindowFarm {
 protected:
  // A field of cake at the screen centre in `gid`, its current stage due in `dueIn` seconds.
  TileData* field(int gid, double dueIn, int level = 1) {
    TileData* f = place(spot(), gid, kCake);
    // A function that returns a value cannot use ASSERT_TRUE, so a failed placement is recorded
    // here and null goes back for the caller to assert on.
    EXPECT_TRUE(f);
    if (!f) return nullptr;
    f->setLevel(level);
    const fnd::Date due = fnd::Date::now() + dueIn;
    // These three gids count down on the crop clock, the others on the plain one, and each due
    // time goes with a stored length. The floor of 600 or 300 keeps that length positive for
    // overdue fields: a dueIn of -5 at gid 8 stores 600.
    if (gid == 8 || gid == 15 || gid == 16) {
      f->setTimeCrops(due);
      f->setTimeLeftCrops(int(std::max(dueIn, 600.0)));
    } else {
      f->setTime(due);
      f->setTimeLeft(int(std::max(dueIn, 300.0)));
    }
    return f;
  }
  int tableInt(const char* table, int id, const char* key) {
    for (const fnd::Value& r : plist->getPlistArray(table))
      if (r.get("id").intValue() == id) return r.get(key).intValue();
    return 0;
  }
  eng::MenuItem* upgradeButton(VLUIInfoWindow& w) {
    // The menu and the button inside it carry the same tag, hence the two lookups. Null means that
    // either is missing or that the child is no menu item.
    eng::Node* menu = w.panel()->getChildByTag(VLUIInfoWindow::kUpgradeTag);
    return menu ? dynamic_cast<eng::MenuItem*>(menu->getChildByTag(VLUIInfoWindow::kUpgradeTag)) : nullptr;
  }
};

TEST_F(InfoWindowCrop, ATapWithinASecondOfAStageChangeOpensNothing) {
  // The window is refused only close to the due time, on both sides of it: 0.5 s before and 0.9 s
  // after open nothing, 1.2 s before and 1.1 s after do, and so does a field two hours overdue.
  struct Case {
    double dueIn;
    bool opens;
  } cases[] = {{0.5, false}, {-0.9, false}, {1.2, true}, {-1.1, true}, {3600, true}, {-7200, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dueIn);
    TileData* f = field(6, c.dueIn);
    ASSERT_TRUE(f);
    tap(spot());
    EXPECT_EQ(window() != nullptr, c.opens);
    if (VLUIInfoWindow* w = window()) {
      EXPECT_FALSE(farm->isInputEnabled()) << "the window is modal";
      w->quitLayer();
    }
    settle();
    ASSERT_FALSE(window());
    // Looked up by position instead of through f, and removed so that the next case can place its
    // field on the same spot.
    if (TileData* r = mapU().tileDataByTilePosition(spot())) mapU().tileDelete(*r);
  }
}

TEST_F(InfoWindowCrop, SpeedUpPricesAndReports) {
  // The price steps at 6 h and 15 h left: 5 h 59 min costs 1, 6 h 30 s costs 2, 15 h 30 s costs 3.
  // The report id is the price minus 1, added to 1900 for gids 5 and 6 and to 1903 for 8, 15 and
  // 16, so gid 16 at price 3 gives 1905.
  struct Case {
    int gid;
    double dueIn;
    int price, reportId;
    const char* report;
  } cases[] = {
      {6, 5 * 3600 + 59 * 60, 1, 1900, "purchase_growup1"}, {6, 6 * 3600 + 30, 2, 1901, "purchase_growup2"},
      {5, 20 * 3600, 3, 1902, "purchase_growup2"},          {8, 3600, 1, 1903, "purchase_mature1"},
      {15, 14 * 3600, 2, 1904, "purchase_mature1"},         {16, 15 * 3600 + 30, 3, 1905, "purchase_mature1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gid << " " << c.dueIn);
    clearLogs();
    TileData* f = field(c.gid, c.dueIn);
    ASSERT_TRUE(f);
    // Keeps the tile alive across the speed-up, since f is read and deleted afterwards.
    fnd::RefPtr<TileData> hold(f);
    tap(spot());
    VLUIInfoWindow* w = window();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->speedUpPrice(), c.price);
    const int64_t jewels = data().Jewel();
    const int grows = data().total_grow();
    w->growCallback();
    EXPECT_EQ(data().Jewel(), jewels - c.price);
    EXPECT_EQ(data().total_grow(), grows + 1);
    EXPECT_EQ(f->GID(), 17) << "the crops are ready at once";
    auto first = events("f_speedup");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].at("master_id"), "800");
    EXPECT_EQ(first[0].at("jewel"), std::to_string(c.price));
    auto second = events(c.report);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].at("master_id"), std::to_string(c.reportId));
    settle();
    EXPECT_FALSE(window()) << "a speed-up closes the window";
    EXPECT_TRUE(farm->isInputEnabled());
    mapU().tileDelete(*f);
  }
}

// The window stays open across a price mark: the label follows the price on the countdown's tick,
// and a tap charges what the label shows at that moment.
TEST_F(InfoWindowCrop, TheSpeedUpPriceLabelFollowsThePriceAndATapChargesWhatItShows) {
  // With 6 h 2 s left the price is 2; the clock jumps 3 s and the tick takes 1.1 s more, leaving
  // about 5 h 59 min 58 s and a price of 1.
  struct Case {
    const char* name;
    double dueIn, clockMoves;  // the device clock moved while the window is open
    const char* before;
    const char* after;
  } cases[] = {
      {"the 6 h mark passes", 6 * 3600 + 2, 3, "2", "1"},
      {"the 15 h mark passes", 15 * 3600 + 2, 3, "3", "2"},
      {"the clock is set back over the 6 h mark", 6 * 3600 - 2, -5, "1", "2"},
  };
  // The device clock moved by hand, either way.
  auto setClock = [&](double by) { clock->clock().setNow(fnd::Date::now() + by); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TileData* f = field(16, c.dueIn);
    ASSERT_TRUE(f);
    tap(spot());
    VLUIInfoWindow* w = window();
    ASSERT_TRUE(w);
    auto* label = dynamic_cast<eng::TextLabel*>(
        w->panel()->getChildByTag(VLUIInfoWindow::kUpgradeTag)->getChildByTag(0)->getChildByTag(VLUIInfoWindow::kSpeedUpPriceTag));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->string(), c.before);
    setClock(c.clockMoves);
    advance(1.1);  // the countdown's tick
    EXPECT_EQ(label->string(), c.after);
    // The price goes back before the next tick: the tap pays the price still shown.
    setClock(-2 * c.clockMoves);
    // Twice the move in the other direction crosses the mark again: in the first case 6 s come
    // back, about 6 h 4 s are left and the live price is 2, while the label still reads 1.
    ASSERT_EQ(std::to_string(w->speedUpPrice()), c.before);
    const int64_t jewels = data().Jewel();
    w->growCallback();
    EXPECT_EQ(data().Jewel(), jewels - std::stoi(c.after));
    settle();
    mapU().tileDelete(*f);
  }
}

TEST_F(InfoWindowCrop, ASpeedUpOnAGrowingPlantStartsAFullCropPeriod) {
  TileData* f = field(6, 3600);
  ASSERT_TRUE(f);
  tap(spot());
  ASSERT_TRUE(window());
  window()->growCallback();
  // field() sets no crop time for gid 6, so this one comes from the speed-up. It runs a whole
  // mature_time from now; the hour that was left on the plant is dropped, not added.
  ASSERT_TRUE(f->TimeCrops());
  EXPECT_NEAR(f->TimeCrops()->timeIntervalSince(fnd::Date::now()), itemInt(kCake, "mature_time"), 1.0);
  EXPECT_EQ(f->TimeLeftCrops(), itemInt(kCake, "mature_time"));
}

TEST_F(InfoWindowCrop, TooFewJewelsOffersTheShopAndSpendsNothing) {
  data().setJewel(0);
  TileData* f = field(6, 3600);
  ASSERT_TRUE(f);
  tap(spot());
  ASSERT_TRUE(window());
  window()->growCallback();
  EXPECT_EQ(data().Jewel(), 0);
  EXPECT_EQ(f->GID(), 6);
  EXPECT_TRUE(played("knock.caf"));
  auto* dialog = dynamic_cast<VLUIConfirmLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag));
  ASSERT_TRUE(dialog) << "the jewel confirmation over the farm";
  ASSERT_TRUE(dialog->titleLabel());
  EXPECT_EQ(dialog->titleLabel()->string(), fnd::localized("n81title"));
  settle();
  EXPECT_FALSE(window());
}

TEST_F(InfoWindowCrop, UpgradeCostsMushroomsAndStopsAtLevelTwenty) {
  TileData* f = field(8, 3600, 19);
  ASSERT_TRUE(f);
  tap(spot());
  VLUIInfoWindow* w = window();
  ASSERT_TRUE(w);
  const int snack = tableInt("FoodMirel", kCake, "snack_power");
  // The mushroom row is that of the level being left, 19, not of the one reached.
  const int shrooms = tableInt("CropEvoMirel", 19, "required_shrooms");
  ASSERT_GT(snack, 0);
  // The root is floored before multiplying: a snack_power of 30 with 4 shrooms costs 5 * 4 = 20,
  // where flooring the product would give 21.
  const int cost = int(std::floor(std::sqrt(double(snack)))) * shrooms;
  EXPECT_EQ(w->upgradeCost(), cost);
  const int before = data().mushroomMirel();
  w->cropUpGradeCallback();
  EXPECT_EQ(f->level(), 20);
  EXPECT_EQ(data().mushroomMirel(), before - cost);
  EXPECT_TRUE(window()) << "the window stays open after an upgrade";
  advance(0.5);
  // At the cap: refused with the cap dialog, nothing spent.
  w->cropUpGradeCallback();
  EXPECT_EQ(f->level(), 20);
  EXPECT_EQ(data().mushroomMirel(), before - cost);
  auto* dialog = dynamic_cast<VLUIConfirmLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->titleLabel()->string(), fnd::localized("shroom03"));
}

TEST_F(InfoWindowCrop, UpgradeIsDisabledWhileThePlantGrowsAndShortMushroomsAskForTheShop) {
  // The fixture's 5000 mushrooms are still there, so it is the growing stage that disables the
  // button.
  TileData* f = field(6, 3600);
  ASSERT_TRUE(f);
  tap(spot());
  ASSERT_TRUE(window());
  eng::MenuItem* button = upgradeButton(*window());
  ASSERT_TRUE(button);
  EXPECT_FALSE(button->isEnabled());
  window()->quitLayer();
  settle();
  mapU().tileDelete(*f);
  data().setMushroomMirel(0);
  // A grown field passes the stage condition, which leaves the empty mushroom count as the reason
  // for the refusal.
  f = field(8, 3600);
  tap(spot());
  ASSERT_TRUE(window());
  window()->cropUpGradeCallback();
  EXPECT_EQ(f->level(), 1);
  auto* dialog = dynamic_cast<VLUIConfirmLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->titleLabel()->string(), fnd::localized("shroom01"));
}

TEST_F(InfoWindowCrop, TheCountdownCompletesAnOverdueFieldAndATapAboveThePanelCloses) {
  // Overdue grown field: the first tick completes it.
  TileData* f = field(8, -5);
  ASSERT_TRUE(f);
  tap(spot());
  ASSERT_TRUE(window());
  // No time is advanced first: the tick that completes the field has run by the end of the tap, so
  // the window exists but is already on its way out.
  EXPECT_EQ(f->GID(), 17);
  EXPECT_TRUE(window()->isClosing());
  settle();
  EXPECT_FALSE(window());
  mapU().tileDelete(*f);
  // Overdue growing crops: a full bar first, completed by the next tick.
  f = field(15, -5);
  tap(spot());
  ASSERT_TRUE(window());
  auto* bar = dynamic_cast<eng::ProgressNode*>(window()->panel()->getChildByTag(VLUIInfoWindow::kBarTag));
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->percentage(), 100);
  EXPECT_FALSE(window()->isClosing());
  advance(1.05);
  EXPECT_EQ(f->GID(), 17);
  settle();
  EXPECT_FALSE(window());
  mapU().tileDelete(*f);
  f = field(6, 3600);
  tap(spot());
  ASSERT_TRUE(window());
  down({240, 60});  // view y 60 is world y 260: above the panel
  up({240, 60});
  // One frame only: the window must still be sliding out for window() to find it below.
  stepFrames(1);
  EXPECT_EQ(f->GID(), 6) << "the farm below never saw the touch";
  EXPECT_TRUE(window()->isClosing());
  settle();
  EXPECT_FALSE(window());
  EXPECT_TRUE(farm->isInputEnabled());
}

}  // namespace
