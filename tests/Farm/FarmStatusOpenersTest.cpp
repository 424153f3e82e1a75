// The windows the farm's HUD opens: each at its z order and tag with the farm's input off, the
// usage log, the refusal while a popup is open, the farm going on when a window is not built,
// and the campaign reminders (one per third of a campaign) with the event button's start-up state.
#include <algorithm>
#include <functional>

#include "Farm/FarmCampaigns.h"
#include "Farm/FarmWindows.h"
#include "TestGameContext.h"
#include "engine/TextLabel.h"
#include "support/FarmSceneFixture.h"
#include "Util/VLUtil.h"

namespace {

constexpr double kDay = 86400;

class FarmStatusOpeners : public FarmSceneFixture {
 protected:
  // The base SetUp goes first because farm and the queue come from it. The opening is then played
  // out and whatever it queued is dropped, so that takeQueued later returns just what the test
  // itself caused.
  void SetUp() override {
    FarmSceneFixture::SetUp();
    testsupport::gameContext().usageSink = [this](std::string_view e) { logs.emplace_back(e); };
    finishOpening();
    queue().removeAllEvents();
    farm->setHandlingEvent(nullptr);
  }
  // The registered builders capture this fixture, so they must be emptied before it is destroyed;
  // otherwise a later test could call into a dead object. Going through all kinds up to Count
  // spares a test from unregistering its own.
  void TearDown() override {
    for (int k = 0; k < int(FarmWindow::Count); ++k) registerFarmWindow(FarmWindow(k), {});
    setFarmCampaigns({});
    FarmSceneFixture::TearDown();
  }
  // opened holds a reference of its own, so the layer can still be examined after it leaves the
  // scene. A second opening overwrites it, and a test that needs the earlier layer must keep a
  // copy.
  void registerWindow(FarmWindow kind) {
    registerFarmWindow(kind, [this](const FarmWindowRequest& r) {
      requests.push_back(r);
      auto layer = VLUILayer::create();
      layer->openOver(r.opener);
      opened = layer;
      return layer;
    });
  }
  bool logged(const std::string& name) const { return std::find(logs.begin(), logs.end(), name) != logs.end(); }
  // Gives null both when the HUD menu is missing and when it lacks the tag, so a cleared HUD reads
  // the same either way.
  eng::Node* button(int tag) const { return farm->hudMenu() ? farm->hudMenu()->getChildByTag(tag) : nullptr; }
  // The callbacks of the queued events, then the queue emptied.
  std::vector<std::string> takeQueued() {
    std::vector<std::string> out;
    // An entry reads as callback@priority, for example rouletteWindowMake@52, so one string
    // comparison covers both.
    for (const auto& e : queue().snapshot()) out.push_back(e->eventCallback + "@" + std::to_string(e->priority));
    queue().removeAllEvents();
    return out;
  }
  // A campaign from now to `days` days later, answered for the roulette and the invitation.
  void runCampaigns(double days) {
    // The dates are fixed here and captured by value. Once the test clock passes end, the answers
    // turn to "no series" and false by themselves, with no need to call setFarmCampaigns again.
    // Both end points still count as running.
    const fnd::Date start = fnd::Date::now(), end = start + days * kDay;
    FarmCampaigns c;
    c.validSeriesOfLimitedDecoRoulette = [start, end](fnd::Date* e, fnd::Date* s) {
      if (fnd::Date::now() < start || fnd::Date::now() > end) return kNoDecoRouletteSeries;
      if (e) *e = end;
      if (s) *s = start;
      return 4;
    };
    c.isValidInvitationCampaign = [start, end](fnd::Date* e, fnd::Date* s) {
      if (fnd::Date::now() < start || fnd::Date::now() > end) return false;
      if (e) *e = end;
      if (s) *s = start;
      return true;
    };
    setFarmCampaigns(c);
  }

  std::vector<std::string> logs;
  std::vector<FarmWindowRequest> requests;
  fnd::RefPtr<VLUILayer> opened;
};

// One row per opener. clearsHud and clearsStatus tell whether the HUD buttons and the status
// window are gone while the window is open: the roulette removes the buttons but leaves the status
// window, the picture book leaves both.
struct Opener {
  const char* name;
  std::function<void(VLTileBaseClass&)> open;
  FarmWindow kind;
  int z, tag;
  const char* log;  // "" for none
  bool clearsHud, clearsStatus;
};

const Opener kOpeners[] = {
    {"questWindowMake", [](VLTileBaseClass& f) { f.questWindowMake(nullptr); }, FarmWindow::QuestList, 10, 35,
     "f_quest_icon", true, true},
    {"pushStatusBar", [](VLTileBaseClass& f) { f.pushStatusBar(); }, FarmWindow::StatusMenu, 255, 60, "menu", true,
     true},
    {"rouletteWindowMake", [](VLTileBaseClass& f) { f.rouletteWindowMake(); }, FarmWindow::Roulette, 200, 72,
     "limitedshop", true, false},
    {"openPictureBook", [](VLTileBaseClass& f) { f.openPictureBook(); }, FarmWindow::BookSelection, 345, 63,
     "openbook", false, false},
    {"MirelCharacterGallaryMake", [](VLTileBaseClass& f) { f.MirelCharacterGallaryMake(); },
     FarmWindow::CharacterGallery, 4, 81, "", true, true},
    {"mushroomWindowMake2", [](VLTileBaseClass& f) { f.mushroomWindowMake2(); }, FarmWindow::Basket, 100, -1, "",
     true, true},
};

}  // namespace

TEST_F(FarmStatusOpeners, EachWindowOpensAtItsPlaceOverTheFarm) {
  for (const Opener& o : kOpeners) {
    requests.clear();
    registerWindow(o.kind);
    // Rebuilds the HUD and status window that the previous row's opener may have cleared; without
    // it the two clears checks below would read leftovers.
    farm->windowMake();
    farm->setIsInputEnabled(true);
    o.open(*farm);
    ASSERT_EQ(requests.size(), 1u) << o.name;
    ASSERT_TRUE(opened) << o.name;
    EXPECT_EQ(requests[0].opener, farm.get()) << o.name;
    EXPECT_EQ(opened->parent(), farm.get()) << o.name;
    EXPECT_EQ(opened->zOrder(), o.z) << o.name;
    EXPECT_EQ(opened->tag(), o.tag) << o.name;
    EXPECT_FALSE(farm->isInputEnabled()) << o.name;
    EXPECT_EQ(button(24) == nullptr, o.clearsHud) << o.name;
    EXPECT_EQ(farm->statusWindow() == nullptr, o.clearsStatus) << o.name;
    // logs is not emptied between rows, but the names in the table differ from one another, so an
    // earlier row's entry cannot satisfy a later one.
    if (*o.log) EXPECT_TRUE(logged(o.log)) << o.name;
    if (o.kind == FarmWindow::Basket) EXPECT_EQ(requests[0].tab, 1);
    if (o.kind == FarmWindow::CharacterGallery) EXPECT_TRUE(requests[0].fromRenameMenu);
    if (o.kind == FarmWindow::StatusMenu) {
      EXPECT_EQ(requests[0].farmName, data().farmName());
      EXPECT_TRUE(requests[0].label);
      EXPECT_TRUE(requests[0].openBook);
      EXPECT_TRUE(requests[0].openCharaPage);
      EXPECT_EQ(audio->playedEffects().back(), "game_start.caf");
    }
    // Closing gives the farm its input and, where the window asks, its HUD back.
    opened->restoreOpenerInput();
    opened->removeFromParent();
    opened = nullptr;
    EXPECT_TRUE(farm->isInputEnabled()) << o.name;
    registerFarmWindow(o.kind, {});
  }
}

TEST_F(FarmStatusOpeners, OpenersRefuseWhileAPopupHoldsTheFarm) {
  for (const Opener& o : kOpeners) {
    if (o.kind == FarmWindow::BookSelection || o.kind == FarmWindow::Basket) continue;  // they open regardless
    requests.clear();
    // With a builder in place, an empty requests list proves that the opener itself refused, not
    // that there was nothing to build.
    registerWindow(o.kind);
    farm->windowMake();
    farm->setIsInputEnabled(false);
    o.open(*farm);
    EXPECT_TRUE(requests.empty()) << o.name;
    EXPECT_EQ(farm->getChildByTag(o.tag), nullptr) << o.name;
    registerFarmWindow(o.kind, {});
  }
  farm->setIsInputEnabled(true);
}

// No builder is registered here, so the openers get no window. Input, HUD and status window must
// all be there afterwards, even for the openers that clear them on success.
TEST_F(FarmStatusOpeners, AWindowNotBuiltLeavesTheFarmUsableWithItsHud) {
  for (const Opener& o : kOpeners) {
    farm->windowMake();
    farm->setIsInputEnabled(true);
    o.open(*farm);
    EXPECT_TRUE(farm->isInputEnabled()) << o.name;
    // The basket's tag is -1, which is no use for a lookup among the farm's children, so its row
    // skips this check.
    if (o.tag >= 0) EXPECT_EQ(farm->getChildByTag(o.tag), nullptr) << o.name;
    ASSERT_TRUE(button(24)) << o.name << " leaves the HUD cleared";
    EXPECT_TRUE(farm->statusWindow()) << o.name;
  }
}

TEST_F(FarmStatusOpeners, OpeningTheRouletteStopsItsHighlightForGood) {
  data().setRoulette_button_tap(false);
  registerWindow(FarmWindow::Roulette);
  farm->rouletteWindowMake();
  EXPECT_TRUE(data().roulette_button_tap());
  // A second roulette replaces the first.
  fnd::RefPtr<VLUILayer> first = opened;
  // The first roulette turned the input off, and with it off the opener would refuse instead of
  // replacing the window.
  farm->setIsInputEnabled(true);
  farm->rouletteWindowMake();
  EXPECT_FALSE(first->parent());
  EXPECT_EQ(farm->getChildByTag(72), opened.get());
}

TEST_F(FarmStatusOpeners, InvitationOpensOnlyWhileACampaignRuns) {
  registerWindow(FarmWindow::Invitation);
  farm->openInvitation();
  EXPECT_TRUE(requests.empty());
  runCampaigns(10);
  farm->openInvitation();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(farm->getChildByTag(73), opened.get());
  EXPECT_EQ(opened->zOrder(), 200);
  // Not twice.
  farm->setIsInputEnabled(true);
  // Input is on again, so the refusal here must come from something other than the input flag; the
  // first invitation is still on the farm.
  farm->openInvitation();
  EXPECT_EQ(requests.size(), 1u);
}

TEST_F(FarmStatusOpeners, ATenDaySeriesRemindsOncePerThirdThenNoMore) {
  data().setDecoNotificationCount(0);
  data().setInvitationNotificationCount(0);
  runCampaigns(10);
  clock->advanceWallClock(60);
  // Checks every six hours over the series and one day after it.
  std::vector<std::pair<double, std::string>> reminders;
  // t follows the wall clock, starting at the 60 seconds already advanced and growing by the same
  // quarter day. The checks fall just after the quarter-day marks: the 21st at about day 5.0007,
  // the first past the midpoint, and the last one inside the series at about day 9.75.
  for (double t = 60; t < 11 * kDay; t += kDay / 4) {
    farm->checkLimitedEvent();
    // Draining after each check dates a reminder by the check that queued it and keeps it from
    // being counted twice.
    for (const std::string& e : takeQueued()) reminders.emplace_back(t / kDay, e);
    clock->advanceWallClock(kDay / 4);
  }
  std::vector<double> roulette, invitation;
  for (const auto& [day, e] : reminders) {
    if (e == "rouletteWindowMake@52") roulette.push_back(day);
    else if (e == "openInvitation@52") invitation.push_back(day);
    else ADD_FAILURE() << "unexpected event " << e;
  }
  for (const std::vector<double>* days : {&roulette, &invitation}) {
    // Exactly three also proves that the checks after the third reminder, including those past day
    // 10, queue nothing more. It is an ASSERT because the lines below index the list.
    ASSERT_EQ(days->size(), 3u);
    EXPECT_LT((*days)[0], 5);
    EXPECT_GT((*days)[1], 5);
    EXPECT_LT((*days)[1], 9);
    EXPECT_GT((*days)[2], 9);
    EXPECT_LE((*days)[2], 10);
  }
  // The counters end where they began, ready for a following series.
  EXPECT_EQ(data().decoNotificationCount(), 0);
  EXPECT_EQ(data().invitationNotificationCount(), 0);
}

TEST_F(FarmStatusOpeners, ASeriesEndingMidCycleLetsTheNextOneStartFromItsFirstThird) {
  runCampaigns(10);
  clock->advanceWallClock(60);
  farm->checkLimitedEvent();  // the first reminder; the counters now wait for the midpoint
  EXPECT_EQ(takeQueued().size(), 2u);
  EXPECT_EQ(data().decoNotificationCount(), 1);
  // With the 60 seconds before it, this lands just over a day past the end of the ten-day series,
  // while the counters still stand at 1 from the first reminder.
  clock->advanceWallClock(11 * kDay);  // the series ended unseen
  farm->checkLimitedEvent();
  EXPECT_TRUE(takeQueued().empty());
  runCampaigns(10);
  clock->advanceWallClock(60);
  farm->checkLimitedEvent();
  // Both first reminders come again although the earlier series never reached its later ones. The
  // comparison also fixes the order, roulette before invitation.
  EXPECT_EQ(takeQueued(), (std::vector<std::string>{"rouletteWindowMake@52", "openInvitation@52"}));
}

TEST_F(FarmStatusOpeners, RemindersOpenTheRouletteThenTheInvitationThroughTheEventLoop) {
  registerWindow(FarmWindow::Roulette);
  registerWindow(FarmWindow::Invitation);
  runCampaigns(10);
  clock->advanceWallClock(60);
  farm->checkLimitedEvent();
  advance(0.3);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, FarmWindow::Roulette);
  EXPECT_EQ(farm->getChildByTag(72), opened.get());
  // The invitation waits while the roulette holds the farm.
  advance(0.5);
  EXPECT_EQ(requests.size(), 1u);
  // Hands the input back to the farm, which the waiting invitation needs before it can open.
  opened->restoreOpenerInput();
  opened->removeFromParent();
  advance(0.3);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].kind, FarmWindow::Invitation);
  EXPECT_EQ(farm->getChildByTag(73), opened.get());
}

TEST_F(FarmStatusOpeners, EventButtonStateAtStartUpFollowsTheEventsHalves) {
  data().setAppvermemory(1.5f);
  struct Case {
    double daysIn;  // of a ten-day event
    int before, after;
  };
  // States 1 and 2 belong to the first half of the event, 3 and 4 to the second. A state of the
  // current half is kept, so 2 stays 2 on day 1 and 4 stays 4 on day 6. Any other listed state
  // moves to the first of the current half: 4 becomes 1 on day 1, and 2 becomes 3 on day 6.
  const Case cases[] = {{1, 0, 1}, {1, 1, 1}, {1, 2, 2}, {1, 4, 1}, {6, 0, 3}, {6, 2, 3}, {6, 4, 4}, {6, 3, 3}};
  for (const Case& c : cases) {
    const fnd::Date now = fnd::Date::now();
    // The event is placed around the present instead of moving the clock: daysIn 6 gives a start
    // six days ago and an end four days ahead.
    data().setLimitedEventInfo({fnd::Value::dict(
        {{"id", 1}, {"start_date", fnd::Value(now - c.daysIn * kDay)}, {"end_date", fnd::Value(now + (10 - c.daysIn) * kDay)}})});
    data().setEventButtonHighlight(c.before);
    farm->updateEventIconStatusAtStartUp();
    EXPECT_EQ(data().eventButtonHighlight(), c.after) << "day " << c.daysIn << " from " << c.before;
  }
  // No event running, or the button switched off: nothing changes.
  data().setLimitedEventInfo({});
  data().setEventButtonHighlight(2);
  farm->updateEventIconStatusAtStartUp();
  EXPECT_EQ(data().eventButtonHighlight(), 2);
}
