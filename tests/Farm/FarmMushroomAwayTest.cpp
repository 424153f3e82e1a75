// Mushrooms grown while the game was away: nothing under 1200 s, one kind drawn per started 800 s,
// credited once per return into the satchel (never beyond its capacity, never as coins) with a
// dialog, or queued as a farm event while the farm cannot show one.
#include "FarmMushroomFixture.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "foundation/Bundle.h"
#include "foundation/Str.h"

namespace {

// Sets how long the game was away, runs the farm's background mushroom check, and compares the
// satchel with a replay of the same seeded random sequence. A credit has to pass a flag that
// allows one per return, and a last-credit date that must lie before the absence. When the farm
// can't show the dialog, the credit goes through the event queue and arrives later. The satchel
// tests skip the check and hand an amount straight to backgroundHarvest.
constexpr uint64_t kSeed = 4242;

class FarmMushroomAwayTest : public FarmMushroomFixture {
 protected:
  void SetUp() override {
    FarmMushroomFixture::SetUp();
    finishOpening();
    // The largest credit here is 10 draws of 5, or 50, so the capacity cuts nothing unless a test
    // lowers it.
    user->setSatchelCapacity(1000);
    data().setMushroomMirel(0);
  }
  // Back after `seconds` away, with the last credit before the absence.
  void awayFor(double seconds) {
    const fnd::Date now = fnd::Date::now();
    data().setBackgroundTime(now - seconds);
    // The last credit lies 100 s before the absence began, so this absence still counts as unpaid.
    data().setHarvestMushroomDate(now - seconds - 100);
    user->setValidForAutoCollectMushrooms(true);
  }
  // What `draws` draws of the random service seeded with kSeed give, by the kinds' rows
  // (60 % give 1, 30 % give 3, 10 % give 5).
  static int expectedTotal(int draws) {
    // A separate generator replays the sequence without advancing the shared one. The totals match
    // only while the farm takes one number per draw, in the same order.
    cry::Random probe(kSeed);
    int total = 0;
    for (int i = 0; i < draws; ++i) {
      const int p = int(double(probe.random()) / 2147483648.0 * 100);
      total += p < 60 ? 1 : p < 90 ? 3 : 5;
    }
    return total;
  }
  // Finds whichever confirm dialog holds the shared tag, not only the mushroom one.
  VLUIConfirmLayer* dialog() { return dynamic_cast<VLUIConfirmLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag)); }
};

struct AwayCase {
  double seconds;
  int draws;
};

class FarmMushroomAwayTimeTest : public FarmMushroomAwayTest, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(FarmMushroomAwayTimeTest, OneDrawPerStartedEightHundredSeconds) {
  const AwayCase c = GetParam();
  awayFor(c.seconds);
  const std::optional<fnd::Date> credited = data().harvestMushroomDate();
  // Seeded right before the check, because set-up used another seed and anything drawn since would
  // shift the sequence.
  cry::Random::shared().seed(kSeed);
  farm->checkPoppedMushroomInBackGround();
  EXPECT_FALSE(user->validForAutoCollectMushrooms()) << "one credit per return";
  const int total = expectedTotal(c.draws);
  EXPECT_EQ(data().mushroomMirel(), total);
  if (c.draws == 0) {
    EXPECT_FALSE(dialog());
    // Too short an absence uses up the flag but leaves the credit date alone.
    EXPECT_EQ(data().harvestMushroomDate(), credited);
    return;
  }
  // Moving the date up to the start of the absence marks it as paid.
  EXPECT_EQ(data().harvestMushroomDate(), data().backgroundTime());
  ASSERT_TRUE(dialog());
  EXPECT_EQ(dialog()->zOrder(), 1999);
  ASSERT_TRUE(dialog()->contentLabel());
  EXPECT_EQ(dialog()->contentLabel()->string(), fnd::str::format(fnd::localized("shroom06"), {total}));
  // The comparison above would also pass if the localized text had no place for the number; this
  // one would not.
  EXPECT_NE(dialog()->contentLabel()->string().find(std::to_string(total)), std::string::npos);
}

// 1200 / 800 = 1.5 gives 2 draws, 1600 gives exactly 2, and one second more starts a third. 1199
// stays under the minimum and gives none.
INSTANTIATE_TEST_SUITE_P(Away, FarmMushroomAwayTimeTest,
                         ::testing::Values(AwayCase{600, 0}, AwayCase{1199, 0}, AwayCase{1200, 2}, AwayCase{1600, 2},
                                           AwayCase{1601, 3}, AwayCase{8000, 10}));

TEST_F(FarmMushroomAwayTest, CreditedOncePerReturn) {
  awayFor(4000);
  farm->checkPoppedMushroomInBackGround();
  const int first = data().mushroomMirel();
  ASSERT_GT(first, 0);
  // An open dialog would defer the second check, so it has to go first.
  farm->removeChildByTag(VLTileBaseClass::kDialogTag);
  farm->checkPoppedMushroomInBackGround();
  EXPECT_EQ(data().mushroomMirel(), first) << "no second credit before the next return";
  // With the flag set again, only the credit date can stop a second payment.
  user->setValidForAutoCollectMushrooms(true);
  farm->checkPoppedMushroomInBackGround();
  EXPECT_EQ(data().mushroomMirel(), first) << "this absence was credited already";
}

TEST_F(FarmMushroomAwayTest, NothingBeforeTheTutorialIsFinished) {
  awayFor(4000);
  data().setTutorialFinished(false);
  farm->checkPoppedMushroomInBackGround();
  EXPECT_EQ(data().mushroomMirel(), 0);
  EXPECT_TRUE(user->validForAutoCollectMushrooms()) << "the credit stays allowed";
}

TEST_F(FarmMushroomAwayTest, WhileTheFarmCannotShowItTheCreditWaitsAsAnEvent) {
  awayFor(4000);
  farm->setIsInputEnabled(false);
  const int waiting = queue().eventCount();
  cry::Random::shared().seed(kSeed);
  farm->checkPoppedMushroomInBackGround();
  EXPECT_EQ(data().mushroomMirel(), 0);
  EXPECT_FALSE(dialog());
  ASSERT_EQ(queue().eventCount(), waiting + 1);
  farm->setIsInputEnabled(true);
  // Waits up to 20 s of game time. Dialogs are closed only while the satchel is empty, so the
  // credit's own dialog stays open for the last check.
  for (int i = 0; i < 40 && data().mushroomMirel() == 0; ++i) {
    advance(0.5);
    // Other waiting events may show their own dialogs first; each is closed as the player would.
    if (auto* d = dialog(); d && data().mushroomMirel() == 0) d->pushOk();
  }
  // 4000 / 800 = 5 draws, counted for the absence itself; the seconds spent waiting in the queue
  // add no sixth.
  EXPECT_EQ(data().mushroomMirel(), expectedTotal(5));
  EXPECT_TRUE(dialog());
}

TEST_F(FarmMushroomAwayTest, AnOpenDialogAlsoDefersTheCredit) {
  awayFor(4000);
  auto other = VLUIConfirmLayer::layerWithLayer(farm.get(), std::string("t"), std::string("c"));
  other->setOKCallback(VLSelector());
  // Uses the same tag as the credit's dialog, so the test looks at the satchel and the queue
  // instead of dialog().
  farm->addChild(other.get(), 1999, VLTileBaseClass::kDialogTag);
  const int waiting = queue().eventCount();
  farm->checkPoppedMushroomInBackGround();
  EXPECT_EQ(data().mushroomMirel(), 0);
  EXPECT_EQ(queue().eventCount(), waiting + 1);
}

struct FullCase {
  int before, capacity, credit;
  int after;
  bool dialogShown;
};

class FarmMushroomAwayFullTest : public FarmMushroomAwayTest, public ::testing::WithParamInterface<FullCase> {};

TEST_P(FarmMushroomAwayFullTest, TheCreditStopsAtTheSatchelsCapacity) {
  const FullCase c = GetParam();
  user->setSatchelCapacity(c.capacity);
  data().setMushroomMirel(c.before);
  const int64_t gold = data().Gold();
  farm->backgroundHarvest(c.credit);
  EXPECT_EQ(data().mushroomMirel(), c.after);
  EXPECT_EQ(data().Gold(), gold) << "no coins for mushrooms that do not fit";
  EXPECT_EQ(dialog() != nullptr, c.dialogShown);
  // The dialog names what fitted, not what was offered: 8 of 10 with a credit of 5 reports 2.
  if (c.dialogShown)
    EXPECT_EQ(dialog()->contentLabel()->string(), fnd::str::format(fnd::localized("shroom06"), {c.after - c.before}));
}

// In order: all fits, part fits, already full, and a credit of zero. The last two add nothing and
// show no dialog.
INSTANTIATE_TEST_SUITE_P(Satchel, FarmMushroomAwayFullTest,
                         ::testing::Values(FullCase{0, 10, 7, 7, true}, FullCase{8, 10, 5, 10, true},
                                           FullCase{10, 10, 5, 10, false}, FullCase{3, 10, 0, 3, false}));

}  // namespace
