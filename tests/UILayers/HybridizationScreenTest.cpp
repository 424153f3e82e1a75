// The cross-breeding screen over a real farm on the virtual clock: candidates and glows, the slot
// steps, the free start with its 24-hour lock, reminder and collection on reopening, the special
// choice and its shortage, the reveal and its popups, quests, the tutorial screen and a picture.
#include <algorithm>

#include "HybridizationFixture.h"
#include "UILayers/VLBeanXSaleLayer.h"
#include "UILayers/VLUIHintPopup.h"
#include "UILayers/VLUIjewelLayer.h"

namespace hybrid {
namespace {

// Each test starts from the fixture's fresh farm and writes its crops, jewels and dates into the
// record before open(), because the screen builds its list and decides about a due result while it
// opens. A null from open() means the screen refused to come or left again within the half second
// of the entrance. flagnum() tells the step: 1 list for slot A, 2 crop A chosen, 3 list for slot
// B, 4 both chosen, 5 payment, 6 question about the shop.
class HybridizationScreen : public HybridizationFixture {};

// Keeps the order of the list, so a position found in the result can be turned into a table row by
// adding 1 for the blank cell.
std::vector<int> ids(const std::vector<fnd::RefPtr<TileData>>& list) {
  std::vector<int> out;
  for (const auto& t : list) out.push_back(t->ID());
  return out;
}

// Of the seven fields, 101 at level 9 fails on level, 201 has no partner of its type, and the two
// 301 fields are the same crop twice. That leaves 101 (its level 10 field), 102 and 103.
TEST_F(HybridizationScreen, ListsTwoDifferentCropsOfOneTypeAtLevelTenWithTheirGlows) {
  crop(101, 9, 26, 26);   // below level 10
  crop(201, 10, 26, 30);  // the only pastry
  crop(301, 12, 26, 34);
  crop(301, 15, 26, 38);  // two fields of one sweet cannot be crossed
  crop(101, 10, 26, 42);
  cakes();
  VLUIHybridizationLayer* s = open();
  ASSERT_TRUE(s);
  // Sorted first, so the check does not depend on the order in which the fields are read from the
  // record.
  std::vector<int> listed = ids(s->treelist());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<int>{101, 102, 103}));
  s->inputA();
  ASSERT_TRUE(s->tableView());
  // Three candidates and the blank cell make 4. The blank takes row 0, which is why cellTouched(1)
  // elsewhere picks the first candidate.
  EXPECT_EQ(s->numberOfCellsInTableView(*s->tableView()), 4u) << "a blank cell first";
  EXPECT_FALSE(s->arrowL()->isVisible());
  for (size_t i = 0; i < s->treelist().size(); ++i) {
    const TileData& t = *s->treelist()[i];
    // Puts the crop straight into slot A without the list steps, so one open screen can show the
    // glow of each candidate in turn.
    s->selectItem(t, true);
    eng::Node* slot = s->panel()->getChildByTag(VLUIHybridizationLayer::kSlotATag);
    eng::Node* glow = findTag(slot, VLUIHybridizationLayer::kGlowTag);
    ASSERT_TRUE(glow) << t.ID();
    const eng::Color3B c = dynamic_cast<eng::Tintable*>(glow)->color();
    // The blue channel tells the two glows apart: 103 at level 20 gives 102, while 101 and 102 at
    // level 10 give 255.
    EXPECT_EQ(c.b, t.level() >= 20 ? 102 : 255) << t.ID() << " at level " << t.level();
  }
}

// Walks the steps forward from an empty screen to 4 and then back to 1, with one refused touch on
// the way that must leave both the step and the sound log as they were.
TEST_F(HybridizationScreen, SlotStepsRefuseTheSameCropAndGoBack) {
  cakes();
  VLUIHybridizationLayer* s = open();
  ASSERT_TRUE(s);
  s->hybridButton();
  EXPECT_FALSE(s->getChildByTag(VLUIHybridizationLayer::kPopupTag)) << "the mix button waits for two crops";
  s->inputA();
  EXPECT_EQ(s->flagnum(), 1);
  s->cellTouched(1);
  EXPECT_EQ(s->flagnum(), 2);
  const int a = s->selectedIndexA();
  EXPECT_TRUE(s->inputBItem()->isVisible());
  s->inputB();
  EXPECT_EQ(s->flagnum(), 3);
  EXPECT_EQ(s->treelistB().size(), s->treelist().size());
  const size_t sounds = effects().size();
  const auto b = ids(s->treelistB());
  // Looks up the row of slot A's crop instead of assuming it: if it stands at index 0, the touched
  // row is 1.
  s->cellTouched(unsigned(std::find(b.begin(), b.end(), a) - b.begin()) + 1);
  EXPECT_EQ(s->flagnum(), 3) << "slot A's crop is refused in slot B";
  EXPECT_EQ(effects().size(), sounds) << "and plays nothing";
  // Picks a row that surely holds another crop: with slot A's crop at b[0] row 2 is touched,
  // otherwise row 1.
  s->cellTouched(a == b[0] ? 2 : 1);
  EXPECT_EQ(s->flagnum(), 4);
  EXPECT_NE(s->selectedIndexB(), a);
  // Full red is the lit mix button, 166 the dimmed one; the colour changes with the step, so it is
  // checked again after going back.
  EXPECT_EQ(s->mixButton()->color().r, 255);
  // Emptying slot A also empties slot B and opens the list for slot A again, so the step falls
  // from 4 to 1 and not to 3.
  s->pushItemA();
  EXPECT_EQ(s->flagnum(), 1);
  EXPECT_EQ(s->selectedIndexA(), 0);
  EXPECT_EQ(s->selectedIndexB(), 0);
  EXPECT_FALSE(s->panel()->getChildByTag(VLUIHybridizationLayer::kSlotATag));
  EXPECT_EQ(s->mixButton()->color().r, 166);
}

// Both slots say "Choose a crop" from the start; slot B's waits, taking no touches, until slot A
// holds a crop, and waits again when slot A is emptied.
TEST_F(HybridizationScreen, BothSlotsAskForACropAndSlotBWaitsForSlotA) {
  cakes();
  VLUIHybridizationLayer* s = open();
  ASSERT_TRUE(s);
  // The words are a label among the prompt's children, not a property of the menu item, so the
  // first label found is read.
  auto says = [](eng::MenuItem* prompt) {
    for (const auto& c : prompt->children())
      if (auto* l = dynamic_cast<eng::TextLabel*>(c.get())) return l->string();
    return std::string();
  };
  for (eng::MenuItem* prompt : {s->inputAItem(), s->inputBItem()}) {
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(says(prompt), fnd::localized("hybrid10"));
  }
  EXPECT_TRUE(s->inputAItem()->isEnabled());
  // Visible and enabled are separate states here: the prompt of slot B is shown from the start but
  // must not react.
  EXPECT_FALSE(s->inputBItem()->isEnabled()) << "slot B waits for slot A";
  s->inputA();
  s->cellTouched(1);
  EXPECT_TRUE(s->inputBItem()->isVisible());
  EXPECT_TRUE(s->inputBItem()->isEnabled());
  s->pushItemA();
  EXPECT_TRUE(s->inputBItem()->isVisible());
  EXPECT_FALSE(s->inputBItem()->isEnabled());
}

// Follows one free cross-breeding over a day of the virtual clock: the start writes the record and
// the reminder, 12 hours later the farm offers the boost, and at 24 hours opening the screen
// collects.
TEST_F(HybridizationScreen, FreeStartLocksForADayRemindsAndIsCollectedOnReopening) {
  cakes();
  VLUIHybridizationLayer* s = open();
  ASSERT_TRUE(s);
  chooseTwo(s);
  // Read now, because the free start closes the screen and s must not be used again until it is
  // assigned from the next open().
  const int a = s->selectedIndexA(), b = s->selectedIndexB();
  s->hybridButton();
  EXPECT_EQ(s->flagnum(), 5);
  ASSERT_TRUE(s->payItems()[0]);
  EXPECT_TRUE(s->payItems()[0]->isEnabled()) << "no free cross-breeding ran yet";
  s->pushNormal();
  EXPECT_EQ(data().hybridizationItem1(), a);
  EXPECT_EQ(data().hybridizationItem2(), b);
  // Exact equality holds because the virtual clock stands still between pushNormal() and this
  // line.
  EXPECT_EQ(*data().LastFormulaSpent(), fnd::Date::now());
  ASSERT_EQ(reminders(), 1u);
  EXPECT_EQ(notes->scheduled()[0].fireDate, fnd::Date::now() + 86400);
  EXPECT_EQ(notes->scheduled()[0].alertBody, fnd::localized("notification_crossbreed"));
  advance(0.5);
  EXPECT_FALSE(screen()) << "the free start closes the screen";
  EXPECT_TRUE(farm->isInputEnabled());
  EXPECT_FALSE(farm->getChildByTag(VLTileBaseClass::kHybridMarkerTag)) << "the farm read its marker";

  // Twelve hours on, the decoration offers the boost instead of the screen.
  clock->advanceWallClock(12 * 3600);
  farm->hybridStart(deco());
  EXPECT_FALSE(screen());
  auto* boost = dynamic_cast<VLUIConfirmLayer*>(farm->getChildByTag(VLTileBaseClass::kHybridBoostTag));
  ASSERT_TRUE(boost);
  boost->pushCancel();
  advance(0.3);

  // A day on: reopening collects at once, and the result's save holds the new bean.
  clock->advanceWallClock(12 * 3600);
  // The two jumps of 43200 s add up to the full 86400 s lock, so the farm opens the screen again
  // instead of offering the boost.
  s = open();
  ASSERT_TRUE(s);
  // Both ids go back to 0 during the opening, before the bean popup shows, so the same pair is not
  // left in the record to be collected again.
  EXPECT_EQ(data().hybridizationItem1(), 0);
  EXPECT_EQ(data().hybridizationItem2(), 0);
  EXPECT_NE(s->beenid(), 0);
  advance(2.1);
  ASSERT_TRUE(s->getChildByTag(VLUIHybridizationLayer::kPopupTag)) << "the bean popup 2 s after the reveal";
  // Reads the save slot back from disk, so the checks below cover what was written and not just
  // the record in memory.
  fnd::RefPtr<UserData> file = saved();
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->marketUnlock().get(fnd::Value(s->beenid())).boolValue());
  EXPECT_TRUE(file->alreadyHybrid());
}

TEST_F(HybridizationScreen, ReopeningWithTheCropsGoneCollectsFromFreshRecords) {
  // These two keep the list long enough, so the missing fields of 104 and 105 are the only unusual
  // thing in this case.
  cakes();
  data().setHybridizationItem1(104);  // no field of 104 or 105 stands on the farm
  data().setHybridizationItem2(105);
  // One second past the 86400 s lock, so the result is due when the screen opens.
  data().setLastFormulaSpent(fnd::Date::now() - 86401);
  VLUIHybridizationLayer* s = open();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->selectedIndexA(), 104);
  EXPECT_EQ(s->selectedIndexB(), 105);
  EXPECT_TRUE(s->panel()->getChildByTag(VLUIHybridizationLayer::kSlotATag));
  EXPECT_NE(s->beenid(), 0);
  EXPECT_EQ(data().hybridizationItem1(), 0);
}

// Both rounds run on the same farm, one jewel short and then with the exact price, so the first
// round has to close its screen completely before the second can open a new one.
TEST_F(HybridizationScreen, SpecialCostsTenJewelsAndNineAskAboutTheShop) {
  cakes();
  for (int jewels : {9, 10}) {
    data().setJewel(jewels);
    VLUIHybridizationLayer* s = open();
    ASSERT_TRUE(s);
    chooseTwo(s);
    s->hybridButton();
    s->pushSpecial();
    if (jewels == 9) {
      EXPECT_EQ(data().Jewel(), 9);
      // Step 6 holds while the question is open; it is what the second pushSpecial() below runs
      // into.
      EXPECT_EQ(s->flagnum(), 6);
      EXPECT_EQ(s->beenid(), 0);
      auto* ask = childOfKind<VLUIConfirmLayer>(s);
      ASSERT_TRUE(ask);
      EXPECT_EQ(ask->titleLabel()->string(), fnd::localized("n81title"));
      s->pushSpecial();
      EXPECT_EQ(s->beenid(), 0) << "ignored while the question is open";
      // The store of the test takes no payments: its dialog's No lets the special choice work again.
      storeClient.paymentsAllowed = false;
      // Yes leads to the shop, which cannot sell here, so a second dialog takes the place of the
      // question. Its No brings the step back from 6 to 5, where a payment can be chosen again.
      ask->pushOk();
      auto* cannot = childOfKind<VLUIConfirmLayer>(s);
      ASSERT_TRUE(cannot);
      cannot->pushCancel();
      EXPECT_EQ(s->flagnum(), 5);
      // Leaves the payment step first and then the screen; the half second after it lets the
      // screen go, so that open() in the next round finds a new one.
      s->cancelHybrid();
      s->quitLayer();
      advance(0.5);
      EXPECT_FALSE(screen());
      EXPECT_TRUE(farm->isInputEnabled());
      // The next round starts with the store as the fixture set it up.
      storeClient.paymentsAllowed = true;
    } else {
      EXPECT_EQ(data().Jewel(), 0);
      EXPECT_NE(s->beenid(), 0);
    }
  }
}

TEST_F(HybridizationScreen, AnOwnedBeanSellsAndShowsTheFragmentProgress) {
  cakes();
  // Every cake but 105 is owned; with 105's chance 0 and a counter far from full, a draw of
  // 103 x 104 gives an owned bean.
  for (int id : {101, 102, 103, 104}) data().marketUnlock().set(fnd::Value(id), fnd::Value(true));
  data().setCrossBreedingCakeFragments(207);  // + 250 for four unlocked beans (special) = 457
  data().setJewel(10);
  VLUIHybridizationLayer* s = open();
  ASSERT_TRUE(s);
  chooseTwo(s);
  s->hybridButton();
  s->pushSpecial();
  const int bean = s->beenid();
  ASSERT_NE(bean, 0);
  // The rest needs a bean that was already owned. The draw is random though seeded, so another
  // outcome skips the test and does not fail it.
  if (!s->rules().isUnlocked(bean) || bean == 105) GTEST_SKIP() << "the seeded draw gave a new bean";
  advance(2.1);
  // Taken after the popup has appeared and right before the sale, so the difference is the sale's
  // coins alone.
  const int64_t gold = data().Gold();
  fnd::RefPtr<UserData> file;
  s->sellOut();
  EXPECT_EQ(data().Gold(), gold + s->rules().saleCoins(bean));
  {
    // The sale's words stand inside its popup, none cut by the popup's or the screen's edges.
    eng::Node* popup = s->getChildByTag(VLUIHybridizationLayer::kPopupTag);
    ASSERT_TRUE(popup);
    const eng::Size ps = popup->contentSize();
    for (const auto& child : popup->children()) {
      if (!dynamic_cast<eng::TextLabel*>(child.get())) continue;
      const eng::Size c = child->contentSize();
      // The left edge is the position less the scaled width times the anchor. A label 100 wide at
      // scale 0.5, anchor 0.5 and x 60 runs from 35 to 85.
      const float left = child->position().x - c.width * child->scaleX() * child->anchorPoint().x;
      EXPECT_GE(left, 0) << "a label runs out of the popup";
      EXPECT_LE(left + c.width * child->scaleX(), ps.width) << "a label runs out of the popup";
    }
  }
  file = saved();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Gold(), data().Gold()) << "the sale is saved at once";
  s->fragmentPopup();
  EXPECT_EQ(data().crossBreedingCakeFragments(), 457);
  // 457 points are 45.7 percent and show as 46. The percent sign is the full-width character, so
  // an ASCII one would not match.
  EXPECT_EQ(s->fragmentText(), "46％");
  // Fixes the hint's draw, so the popup does not depend on chance. The hook belongs to the class
  // and would outlast this test, hence the reset to null at the end.
  VLUIHintPopup::setDrawForTests([] { return 1; });
  s->popupHint();
  EXPECT_TRUE(childOfKind<VLUIHintPopup>(s));
  VLUIHintPopup::setDrawForTests(nullptr);
}

TEST_F(HybridizationScreen, TheHintClosesTheScreenAndAdvancesTheBeanQuests) {
  cakes();
  data().setJewel(10);
  // Quest 27 asks for one use of the bean pot (its counter is 0 while active, gone once complete).
  auto progress = [this](int id) {
    // Gives -1 when the quest is not in the list, which keeps a completed quest apart from one
    // that is active with its counter at 0.
    for (const fnd::Value& r : data().questUnlock())
      if (r.get("id").intValue() == id) return r.get("slot1_number_now").intValue();
    return -1;
  };
  // Puts quest 27 into the active list; the next line makes sure it starts at 0, or the comparison
  // at the end would prove nothing.
  ASSERT_TRUE(VLUtil::questUnlock(27));
  ASSERT_EQ(progress(27), 0);
  VLUIHybridizationLayer* s = open();
  ASSERT_TRUE(s);
  chooseTwo(s);
  s->hybridButton();
  s->pushSpecial();
  advance(2.1);
  s->popupHint();
  EXPECT_FALSE(s->isInputEnabled());
  EXPECT_EQ(progress(27), 0) << "quests advance when the screen closes";
  advance(3.5);  // the hint's own delay
  EXPECT_FALSE(screen());
  // Holds for a raised counter as well as for -1, since a quest completed by this use leaves the
  // list.
  EXPECT_NE(progress(27), 0);
}

TEST_F(HybridizationScreen, TheEventOfferStartsAFreeTryCollectedByTheEventRule) {
  cakes();
  // The event began an hour ago and lasts three more days, so it is still running when the try is
  // collected a day later.
  data().limitedEventInfo() = fnd::Array{fnd::Value::dict(
      {{"start_date", fnd::Date::now() - 3600}, {"end_date", fnd::Date::now() + 86400 * 3},
       {"special_favorite_food", 106}, {"special_favorite_food_normal", 1000},
       {"special_favorite_food_special", 1000}})};
  VLUIHybridizationLayer* s = open();
  ASSERT_TRUE(s);
  auto* offer = childOfKind<VLUIConfirmLayer>(s);
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->titleLabel()->string(), fnd::localized("limited_event66"));
  offer->pushOk();
  advance(0.5);
  EXPECT_FALSE(s->inputAItem()->isVisible());
  ASSERT_TRUE(s->getChildByTag(VLUIHybridizationLayer::kPopupTag)) << "the event's payment popup";
  s->eventNormal();
  // Slot B refuses the crop of slot A, so a pair of equal ids cannot come from the two slots; the
  // event's try writes 101 twice without any crop being chosen.
  EXPECT_EQ(data().hybridizationItem1(), 101);
  EXPECT_EQ(data().hybridizationItem2(), 101);
  EXPECT_EQ(reminders(), 1u);
  advance(0.5);
  EXPECT_FALSE(screen());

  // A day later the try is collected: 1000 points make the event's food sure.
  clock->advanceWallClock(86400);
  s = open();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->beenid(), 106);
  EXPECT_TRUE(s->rules().isEventSelected);
  // Winning the event's food leaves its own fragment counter at 0.
  EXPECT_EQ(data().crossBreedingSpecialFragments(), 0);
  advance(2.1);
  EXPECT_TRUE(s->rules().isUnlocked(106)) << "the bean popup unlocks the food";
}

TEST_F(HybridizationScreen, APopupOfTheFarmsOwnClosesTheScreenOrHoldsTheMix) {
  cakes();
  // The reference held here keeps the layer alive after removeChild(), so the same layer can be
  // added a second time below.
  auto other = VLUILayer::create();
  // Stands in for a dialog of the farm: the tag is what counts, the layer itself is empty.
  farm->addChild(other.get(), 1000, VLTileBaseClass::kDialogTag);
  farm->setIsInputEnabled(true);
  farm->hybridStart(deco());
  advance(0.5);
  EXPECT_FALSE(screen()) << "the screen leaves at once";
  EXPECT_TRUE(farm->isInputEnabled());
  // Has to go before open(), or the screen would leave at once again.
  farm->removeChild(other.get());

  VLUIHybridizationLayer* s = open();
  ASSERT_TRUE(s);
  chooseTwo(s);
  farm->addChild(other.get(), 1000, VLTileBaseClass::kDialogTag);
  s->hybridButton();
  EXPECT_FALSE(s->getChildByTag(VLUIHybridizationLayer::kPopupTag));
  EXPECT_EQ(s->flagnum(), 4) << "the mix waits at its step";
  EXPECT_TRUE(s->isInputEnabled());
}

TEST_F(HybridizationScreen, AfterTheEntranceTheFirstTimeExplanationOrTheRunningBeanSale) {
  cakes();
  // Overrides the fixture's prepare(), which marks the explanation as already seen for the other
  // tests.
  data().setAlreadyHybrid(false);
  VLUIHybridizationLayer* s = open();
  ASSERT_TRUE(s);
  auto* explanation = childOfKind<VLUIConfirmLayer>(s);
  ASSERT_TRUE(explanation);
  EXPECT_EQ(explanation->titleLabel()->string(), fnd::localized("n149title"));
  s->quitLayer();
  advance(0.5);

  data().setAlreadyHybrid(true);
  // The sale's times are compared in local time, so the start is built from localDate(). It began
  // 3600 s ago and lasts 36000 s, which leaves nine hours.
  const fnd::Date start = VLUtil::localDate(fnd::Date::now()) - 3600;
  data().beanSaleInfo() = fnd::Array{fnd::Value::dict(
      {{"sale_type", 2}, {"updated_at", start}, {"finish", start + 36000}, {"sale_percentage", "0"},
       {"sale_idx", "306"}, {"pos_idx", "100"}})};
  s = open();
  ASSERT_TRUE(s);
  EXPECT_FALSE(childOfKind<VLUIConfirmLayer>(s));
  EXPECT_TRUE(childOfKind<VLBeanXSaleLayer>(s)) << "the type-2 sale's popup";
  advance(0.3);
  shoot("hybridization_beansale.png");
}

TEST_F(HybridizationScreen, TutorialScreenHasNoExitAndAFreeSpecialChoice) {
  // Opened through the window seam and not through the decoration, so the farm's checks for a
  // running cross-breeding play no part.
  fnd::RefPtr<VLUILayer> w = openFarmWindow(FarmWindow::HybridizationTutorial, farm.get());
  auto* s = dynamic_cast<VLUIHybridizationLayer*>(w.get());
  ASSERT_TRUE(s);
  farm->addChild(s, 1999, 89);
  advance(0.5);
  EXPECT_FALSE(s->exitButton());
  // No crop was planted by this test: the tutorial brings its own two candidates.
  EXPECT_EQ(ids(s->treelist()), (std::vector<int>{101, 102}));
  chooseTwo(s);
  EXPECT_FALSE(findTag(s->panel()->getChildByTag(VLUIHybridizationLayer::kSlotATag), VLUIHybridizationLayer::kGlowTag));
  s->hybridButton();
  EXPECT_FALSE(s->payItems()[0]->isEnabled()) << "the free choice is locked in the tutorial";
  const int64_t jewels = data().Jewel();
  s->pushSpecial();
  // The special choice draws a bean as usual but takes no jewels, whatever the balance is.
  EXPECT_EQ(data().Jewel(), jewels);
  EXPECT_NE(s->beenid(), 0);
}

// With no crops planted the list stays empty and nothing is due, so the screen explains itself and
// its OK closes it.
TEST_F(HybridizationScreen, FewerThanTwoCandidatesSayWhyWhenNothingRuns) {
  VLUIHybridizationLayer* s = open();  // only the tree stands
  ASSERT_TRUE(s);
  auto* d = childOfKind<VLUIConfirmLayer>(s);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->titleLabel()->string(), fnd::localized("n129title"));
  d->pushOk();
  advance(0.5);
  EXPECT_FALSE(screen());
  EXPECT_TRUE(farm->isInputEnabled());
}

// Only fields of one of the two crossed crops remain: the list has no crop type with two
// different crops, yet the due result is revealed, not thrown away.
TEST_F(HybridizationScreen, ADueCrossBreedingIsCollectedWithTooFewCandidatesLeft) {
  crop(102, 10, 30, 30);
  crop(102, 20, 30, 34);
  data().setHybridizationItem1(102);
  data().setHybridizationItem2(103);
  // 90000 s is 25 hours, an hour past the lock.
  data().setLastFormulaSpent(fnd::Date::now() - 90000);
  VLUIHybridizationLayer* s = open();
  ASSERT_TRUE(s);
  // Looks at each child instead of the first dialog, since another dialog may be open and only the
  // one about too few crops is ruled out.
  for (const auto& c : s->children())
    EXPECT_FALSE(dynamic_cast<VLUIConfirmLayer*>(c.get()) &&
                 static_cast<VLUIConfirmLayer*>(c.get())->titleLabel()->string() == fnd::localized("n129title"));
  EXPECT_EQ(s->selectedIndexA(), 102);
  // No field of 103 is left; the slot is filled from the id in the record, as the due pair counts
  // and not the list.
  EXPECT_EQ(s->selectedIndexB(), 103);
  EXPECT_NE(s->beenid(), 0);
  EXPECT_EQ(data().hybridizationItem1(), 0);
  EXPECT_EQ(data().hybridizationItem2(), 0);
  EXPECT_TRUE(data().marketUnlock().get(fnd::Value(s->beenid())).boolValue());
}

TEST_F(HybridizationScreen, PicturesOfTheListTheSlotsThePaymentAndTheBean) {
  cakes();
  // With the two cakes these make four candidates, enough for the list to run past its right edge
  // and show the arrow.
  crop(101, 12, 26, 42);
  crop(104, 10, 26, 46);
  data().setJewel(10);
  VLUIHybridizationLayer* s = open();
  ASSERT_TRUE(s);
  s->inputA();
  advance(0.5);
  shoot("hybridization_list.png");
  EXPECT_TRUE(s->arrowR()->isVisible()) << "four crops: more to the right";
  s->cellTouched(1);
  s->inputB();
  s->cellTouched(2);
  advance(0.5);
  shoot("hybridization_slots.png");
  s->hybridButton();
  advance(0.5);
  shoot("hybridization_pay.png");
  s->pushSpecial();
  advance(2.5);
  shoot("hybridization_bean.png");
  {
    // The bean and its star plate stand on the popup's middle, under its title and over its name.
    eng::Node* popup = s->getChildByTag(VLUIHybridizationLayer::kPopupTag);
    ASSERT_TRUE(popup);
    const float middle = popup->contentSize().width / 2;
    eng::Node* bean = nullptr;
    // The bean has no tag, so it is found by its z-order of 1 among the popup's children.
    for (const auto& c : popup->children())
      if (c->zOrder() == 1) bean = c.get();
    ASSERT_TRUE(bean);
    EXPECT_NEAR(bean->position().x, middle, 0.5f);
    for (const auto& c : popup->children())
      if (dynamic_cast<eng::TextLabel*>(c.get())) EXPECT_NEAR(c->position().x, middle, 0.5f);
    // The plate is a child of the bean, so its position is measured in the bean's own space and
    // compared with half the bean's width, not the popup's.
    for (const auto& plate : bean->children())
      if (plate->zOrder() == 100) EXPECT_NEAR(plate->position().x, bean->contentSize().width / 2, 0.5f) << "the star plate under the bean";
  }
  // Set by hand, so the picture shows the same progress whatever the special choice above added.
  data().setCrossBreedingCakeFragments(457);
  s->fragmentPopup();
  advance(0.5);
  shoot("hybridization_fragments.png");
}

}  // namespace
}  // namespace hybrid
