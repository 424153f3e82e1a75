// The farm's event loop: the poll's gates (input, action mode, one event at a time), the direct
// path of immediate events, the order of queued events, and the progression flow through it
// (level-up with its story and rating follow-ups, quest completion banners, the gift dialog).
#include "TestGameContext.h"
#include "support/FarmSceneFixture.h"

#include <algorithm>
#include <thread>

#include "Farm/FarmWindows.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "Util/VLUtil.h"
#include "foundation/NotificationCenter.h"
#include "services/Application.h"

namespace {

// Runs a farm scene on simulated time and checks which events the loop takes, in which order, and
// what they leave behind. A test pushes events, advances the clock and then compares the names
// gathered in ran and logs with the queue's count and the farm's handled event. Queued events wait
// for a poll, while pushEventAndExecute can run one before it returns, so tests of that path often
// check without advancing. SetUp leaves an idle farm with an empty queue. Callbacks and windows
// are registered statically, so TearDown has to undo them or they would reach into the next test.
class FarmEventLoop : public FarmSceneFixture {
 protected:
  void SetUp() override {
    FarmSceneFixture::SetUp();
    // These operations only note that they ran, which shows order without side effects. The
    // pointer captured by value stays valid because the names are string literals.
    for (const char* name : {"recordLow", "recordHigh", "recordOther"})
      registerCallback(name, [this, name](VLTileBaseClass&) { ran.push_back(name); });
    // Each record is copied into a string, since a string_view does not own its characters.
    testsupport::gameContext().usageSink = [this](std::string_view e) { logs.emplace_back(e); };
    finishOpening();
    queue().removeAllEvents();  // the version bonus of the running version, when due
    // An event still marked as handled would block every poll of the test.
    farm->setHandlingEvent(nullptr);
    removeDialog();
  }
  void TearDown() override {
    // What each replaced comes back (the farm's own sale event, say), the latest first.
    for (auto it = registered.rbegin(); it != registered.rend(); ++it)
      VLTileBaseClass::registerEventCallback(it->first, it->second);
    // Every kind gets an empty factory, whether or not the test registered one. The loop relies on
    // the kinds being numbered from 0 up to Count.
    for (int k = 0; k < int(FarmWindow::Count); ++k) registerFarmWindow(FarmWindow(k), {});
    FarmSceneFixture::TearDown();
  }
  void registerCallback(const std::string& name, VLTileBaseClass::Callback op) {
    // The current callback has to be read before the next line overwrites it, as TearDown has no
    // other source for it.
    registered.emplace_back(name, VLTileBaseClass::eventCallback(name));
    VLTileBaseClass::registerEventCallback(name, std::move(op));
  }
  // A window of a kind that opens over the farm (its input off) and records that it opened.
  void registerWindow(FarmWindow kind, const std::string& record) {
    registerFarmWindow(kind, [this, record](const FarmWindowRequest& r) {
      // Only a story adds its id, so story 11 is recorded as "story 11" and any other kind as the
      // bare name.
      ran.push_back(record + (r.kind == FarmWindow::Story ? " " + std::to_string(r.storyId) : ""));
      auto layer = VLUILayer::create();
      layer->openOver(r.opener);
      return layer;
    });
  }
  // The input is turned on even when no dialog was found, so this also serves as a reset between
  // the cases of a loop.
  void removeDialog() {
    if (eng::Node* d = farm->getChildByTag(VLTileBaseClass::kDialogTag)) d->removeFromParent();
    farm->setIsInputEnabled(true);
  }
  // The default filter 0 shares no bit with an action mode, so such an event is held while the
  // farm is placing or moving.
  static fnd::RefPtr<VLEvent> event(int value, int priority, const std::string& callback, int filter = 0) {
    auto e = VLEvent::eventWithValue(value, priority, callback);
    e->eventFilter = filter;
    return e;
  }
  bool logged(const std::string& name) const { return std::find(logs.begin(), logs.end(), name) != logs.end(); }

  std::vector<std::pair<std::string, VLTileBaseClass::Callback>> registered;  // with what each replaced
  std::vector<std::string> ran, logs;
};

// Each row opens or closes the gates for a single event. Priority 61 gets past a switched-off
// input but not past an action mode or a held event. The direct path gets past input and mode and
// stops only at a held event.
TEST_F(FarmEventLoop, GatesOfThePollAndTheDirectPath) {
  struct Case {
    const char* name;
    bool input;
    int mode;
    int priority;
    // The filter is matched bit by bit with the action mode: 4 | 8 is 12, and 12 & 4 is not zero,
    // so the event runs in mode 4; 8 & 4 is 0, so that one waits.
    int filter;
    bool direct;
    bool handling;
    bool runs;
  } cases[] = {
      {"queued, input on", true, 0, 57, 0, false, false, true},
      {"queued, input off", false, 0, 57, 0, false, false, false},
      {"queued level-up, input off", false, 0, 52, 0, false, false, false},
      {"queued immediate, input off", false, 0, 61, 0, false, false, true},
      {"queued immediate, placing", true, 4, 61, 0, false, false, false},
      {"queued, moving", true, 32, 57, 0, false, false, false},
      {"queued, placing, filter shares the mode", true, 4, 57, 4 | 8, false, false, true},
      {"queued, placing, other filter", true, 4, 57, 8, false, false, false},
      {"queued, another event handled", true, 0, 61, 0, false, true, false},
      {"direct, input off and placing", false, 4, 61, 0, true, false, true},
      {"direct, another event handled", true, 0, 61, 0, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ran.clear();
    farm->setIsInputEnabled(c.input);
    user->setActionMode(c.mode);
    // The held event is set by hand and nothing ends it, so it blocks for the whole case.
    if (c.handling) farm->setHandlingEvent(event(0, 57, "somethingElse").get());
    auto e = event(0, c.priority, "recordLow", c.filter);
    // An event refused on the direct path is not lost: it stays in the queue, which the count of 1
    // below shows.
    if (c.direct) queue().pushEventAndExecute(e);
    else queue().pushEvent(e);
    advance(0.3);
    EXPECT_EQ(!ran.empty(), c.runs);
    // A waiting event is still queued; one that ran is gone and nothing stays handled.
    EXPECT_EQ(queue().eventCount(), c.runs ? 0 : 1);
    // Only asked of events that ran, because in the blocked cases the handled event can be the one
    // set by hand.
    if (c.runs) {
      EXPECT_EQ(farm->handlingEvent(), nullptr);
    }
    // All gates are set back so that no case inherits the state of the one before. A waiting event
    // must go as well, or it would run in a later case and be counted there.
    farm->setHandlingEvent(nullptr);
    user->setActionMode(0);
    farm->setIsInputEnabled(true);
    queue().removeAllEvents();
  }
}

TEST_F(FarmEventLoop, TheLoopKeepsPollingAndTakesOneEventAPoll) {
  for (int i = 0; i < 3; ++i) pushEvent(i, 57, "recordLow");
  // One poll every 0.125 s, run in whole frames of 1/60 s.
  advance(0.15);
  // 0.15 s is a little more than one interval and less than two, so a single event is gone. A poll
  // that emptied the whole queue would fail here.
  EXPECT_EQ(ran.size(), 1u);
  advance(0.3);
  // 0.45 s in all has room for three intervals (0.375 s), one for each event.
  EXPECT_EQ(ran.size(), 3u);
  // Still polling long after: a later push runs as well.
  advance(30);
  pushEvent(0, 57, "recordOther");
  advance(0.15);
  EXPECT_EQ(ran.back(), "recordOther");
}

// An event whose name has no callback must not stay as the handled one, since it would block those
// behind it. Higher priorities go first, so recordLow with 52 is reached only after both events of
// 57 have ended.
TEST_F(FarmEventLoop, AnEventWithoutAnOperationEndsAtOnce) {
  pushEvent(0, 57, "characterPageWindowMake");
  pushEvent(0, 57, "");
  pushEvent(0, 52, "recordLow");
  advance(0.5);
  EXPECT_EQ(ran, std::vector<std::string>{"recordLow"});
  EXPECT_EQ(farm->handlingEvent(), nullptr);
  EXPECT_EQ(queue().eventCount(), 0);
}

TEST_F(FarmEventLoop, AnImmediateEventDuringAHeldOneRunsRightAfterIt) {
  // The gift dialog holds its event until OK.
  queue().pushEventAndExecute(event(404, 57, "handlePresentDecoPop"));
  // A missing child and a child of another type both give null here, so the assert below covers
  // both before pushOk is called.
  auto* dialog = dynamic_cast<VLUIConfirmLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag));
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(farm->handlingEvent());
  pushEvent(0, 57, "recordLow");
  // While the dialog holds its event even the direct path has to wait, so this one joins the
  // queue. It arrives after recordLow but has 61 against 57, and the order expected at the end
  // shows that priority counts before arrival.
  queue().pushEventAndExecute(event(0, 61, "recordHigh"));
  advance(1);
  EXPECT_TRUE(ran.empty());
  dialog->pushOk();
  // OK puts the farm in the gift's placement mode, which holds queued events until it ends.
  EXPECT_NE(user->actionMode(), 0);
  EXPECT_EQ(farm->handlingEvent(), nullptr);
  advance(0.5);
  EXPECT_TRUE(ran.empty());
  // Leaving the placement mode opens the last closed gate, and 0.5 s is enough for the two polls
  // needed.
  farm->changeDefaultMode();
  advance(0.5);
  EXPECT_EQ(ran, (std::vector<std::string>{"recordHigh", "recordLow"}));
  EXPECT_EQ(farm->handlingEvent(), nullptr);
}

TEST_F(FarmEventLoop, ALevelUpWaitsBehindASaleUntilTheSalePopupCloses) {
  fnd::RefPtr<VLUILayer> sale;
  // The callback returns while its popup is still open, so from then on it is the farm's input,
  // not a handled event, that keeps the level-up back. The popup is kept in sale so that the test
  // can close it later.
  registerCallback("saleEvent", [&](VLTileBaseClass& f) {
    ran.push_back("sale");
    sale = VLUILayer::create();
    sale->openOver(&f);
    f.addChild(sale.get(), 200, 52);
  });
  registerWindow(FarmWindow::LevelUp, "levelUp");
  data().setLv(3);
  // Pushed before the sale, but 52 ranks below the sale's 57, so the sale is taken first.
  pushEvent(3, 52, "levelUp");
  pushEvent(0, 57, "saleEvent");
  advance(1);
  EXPECT_EQ(ran, std::vector<std::string>{"sale"});
  // Closing takes two steps: the farm gets its input back, which lets the next poll take the
  // level-up, and the layer leaves the farm.
  sale->restoreOpenerInput();
  sale->removeFromParent();
  advance(0.3);
  EXPECT_EQ(ran, (std::vector<std::string>{"sale", "levelUp"}));
  EXPECT_TRUE(farm->getChildByTag(37));
  // The input is off again because the level-up window was opened over the farm.
  EXPECT_FALSE(farm->isInputEnabled());
  // The list must not be empty before back() is used on it, hence the fatal check.
  ASSERT_FALSE(audio->playedEffects().empty());
  EXPECT_EQ(audio->playedEffects().back(), "level_up.caf");
}

// With no window registered for the level-up there is nothing a player could close, so the flow
// has to reach its end by itself, with the input on and no event held.
TEST_F(FarmEventLoop, WithoutALevelUpWindowTheFlowCarriesOn) {
  data().setLv(4);
  farm->schedule(VLTileBaseClass::kLongTouchKey, [](float) {}, 0.3f);  // a long press under way
  pushEvent(4, 52, "levelUp");
  advance(0.3);
  EXPECT_FALSE(farm->isScheduled(VLTileBaseClass::kLongTouchKey));
  // The f_level record marks the end of the level-up flow. Tests in which a story or the tutorial
  // takes over check that it is absent.
  EXPECT_TRUE(logged("f_level"));
  EXPECT_TRUE(farm->isInputEnabled());
  EXPECT_EQ(farm->handlingEvent(), nullptr);
  // The loop goes on with the next event.
  pushEvent(0, 57, "recordLow");
  advance(0.3);
  EXPECT_EQ(ran, std::vector<std::string>{"recordLow"});
}

TEST_F(FarmEventLoop, RatingPopupAfterTheLevelUpAtLevels8And13And17) {
  // Levels 9 and 16 are neighbours of rating levels and expect no popup, and level 8 expects none
  // once the rating is done.
  struct Case {
    int level;
    bool ratingDone;
    bool rating;
  } cases[] = {{8, false, true}, {9, false, false}, {8, true, false}, {13, false, true}, {17, false, true}, {16, false, false}};
  registerWindow(FarmWindow::Rating, "rating");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + (c.ratingDone ? " rated" : ""));
    ran.clear();
    data().setLv(c.level);
    data().setRatingDone(c.ratingDone);
    pushEvent(c.level, 52, "levelUp");
    advance(0.3);
    EXPECT_EQ(ran, c.rating ? std::vector<std::string>{"rating"} : std::vector<std::string>{});
    // The rating popup holds the farm's input until it closes.
    EXPECT_EQ(farm->isInputEnabled(), !c.rating);
    removeDialog();
    // The children are copied first, with references held, because removing one changes the list
    // being walked. Clearing the nodes at z-order 255 gives the next level a bare farm.
    for (auto& child : std::vector<fnd::RefPtr<eng::Node>>(farm->children()))
      if (child->zOrder() == 255) child->removeFromParent();
    farm->setIsInputEnabled(true);
  }
}

TEST_F(FarmEventLoop, Level6ShowsStory11BeforeTheEnd) {
  // Only the story window is registered. The level-up has no window of its own to wait for and
  // goes straight on to the story.
  registerWindow(FarmWindow::Story, "story");
  data().setLv(6);
  pushEvent(6, 52, "levelUp");
  advance(0.3);
  EXPECT_EQ(ran, std::vector<std::string>{"story 11"});
  // The end of the flow is still ahead while the story shows.
  EXPECT_FALSE(logged("f_level"));
  EXPECT_FALSE(farm->isInputEnabled());
  // The story's close starts the cross-breeding introduction: the farm takes input again and its
  // event loop shows the gift of the cross-breeding decoration.
  for (auto& child : std::vector<fnd::RefPtr<eng::Node>>(farm->children()))
    if (child->zOrder() == 100 && dynamic_cast<VLUILayer*>(child.get())) child->removeFromParent();
  advance(0.3);
  EXPECT_TRUE(farm->getChildByTag(17)) << "the gift dialog of item 404";
}

TEST_F(FarmEventLoop, QuestCompletionsWaitForTheBannerBeforeThem) {
  const int before = data().total_quest_comp();
  queue().pushEventAndExecute(event(1, 61, "handleQuestCompleteEvent"));
  ASSERT_TRUE(farm->getChildByTag(40));
  EXPECT_EQ(data().total_quest_comp(), before + 1);
  queue().pushEventAndExecute(event(2, 61, "handleQuestCompleteEvent"));
  // The second is back in the queue at the re-queue priority while the banner shows.
  auto waiting = queue().snapshot();
  ASSERT_EQ(waiting.size(), 1u);
  // Pushed with 61, it now waits with 58, which still puts it before ordinary events of 57.
  EXPECT_EQ(waiting[0]->priority, 58);
  EXPECT_EQ(waiting[0]->eventValue, 2);
  // The quest waits for the banner and not for time: a second of polls changes nothing.
  advance(1);
  EXPECT_EQ(data().total_quest_comp(), before + 1);
  EXPECT_EQ(queue().eventCount(), 1);
  // With the banner gone the next poll takes the second event, which counts its quest and puts up
  // a banner of its own.
  farm->questCompleteCancel();
  EXPECT_FALSE(farm->getChildByTag(40));
  advance(0.3);
  EXPECT_EQ(data().total_quest_comp(), before + 2);
  EXPECT_TRUE(farm->getChildByTag(40));
  EXPECT_EQ(queue().eventCount(), 0);
}

TEST_F(FarmEventLoop, QuestCompletionWithoutAQuestEndsWithoutEffect) {
  const int before = data().total_quest_comp();
  // Neither id belongs to a quest. The event must still end, or it would stay handled and stop the
  // loop.
  for (int id : {0, 987654}) {
    SCOPED_TRACE(id);
    queue().pushEventAndExecute(event(id, 61, "handleQuestCompleteEvent"));
    EXPECT_FALSE(farm->getChildByTag(40));
    EXPECT_EQ(farm->handlingEvent(), nullptr);
  }
  EXPECT_EQ(data().total_quest_comp(), before);
}

TEST_F(FarmEventLoop, OfferWallCreditShowsItsNoticeOnlyForJewels) {
  for (int jewels : {0, 25}) {
    SCOPED_TRACE(jewels);
    pushEvent(jewels, 57, "startTapjoyResult");
    advance(0.3);
    EXPECT_EQ(farm->getChildByTag(VLTileBaseClass::kDialogTag) != nullptr, jewels != 0);
    // Unlike the gift dialog, this notice does not hold its event, which is over while the notice
    // still shows.
    EXPECT_EQ(farm->handlingEvent(), nullptr);
    removeDialog();
  }
}

TEST_F(FarmEventLoop, GoingToTheBackgroundWithTheGiftDialogOpenKeepsTheGiftAndTheQueue) {
  queue().pushEventAndExecute(event(404, 57, "handlePresentDecoPop"));
  ASSERT_TRUE(farm->getChildByTag(VLTileBaseClass::kDialogTag));
  // The clock is not advanced before the checks below, so the farm has to tidy up within the post
  // itself.
  fnd::NotificationCenter::defaultCenter().post(svc::Application::kDidEnterBackgroundNotification);
  EXPECT_FALSE(farm->getChildByTag(VLTileBaseClass::kDialogTag));
  EXPECT_TRUE(farm->isInputEnabled());
  EXPECT_EQ(farm->handlingEvent(), nullptr);
  // A held event is out of the queue. A count of 1 means it was put back, so the gift is not lost
  // with its dialog.
  ASSERT_EQ(queue().eventCount(), 1);
  EXPECT_EQ(queue().snapshot()[0]->eventCallback, "handlePresentDecoPop");
  // Back on the farm the gift is offered again, and the queue moves on after its OK.
  pushEvent(0, 52, "recordLow");
  advance(0.3);
  auto* dialog = dynamic_cast<VLUIConfirmLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag));
  ASSERT_TRUE(dialog);
  dialog->pushOk();
  EXPECT_NE(user->actionMode(), 0);
  farm->changeDefaultMode();
  advance(0.3);
  EXPECT_EQ(ran, std::vector<std::string>{"recordLow"});
}

TEST_F(FarmEventLoop, ALevelUpCountsTheMarketsFoundForMarketQuests) {
  // Quest 16 asks for one market found, quest 33 for two.
  ASSERT_TRUE(VLUtil::questUnlock(16));
  ASSERT_TRUE(VLUtil::questUnlock(33));
  // Entering the market directly moves no quest: progress(16) is still 0 below, and only the
  // level-up counts the market.
  data().discoveredMarket().set(fnd::Value(0), fnd::Value(fnd::Point{28, 28}));
  auto progress = [&](int id) {
    for (const fnd::Value& q : data().questUnlock())
      if (q.get("id").intValue() == id) return q.get("slot2_number_now").intValue();
    return -1;
  };
  ASSERT_EQ(progress(16), 0);
  const int before33 = progress(33);
  ASSERT_GE(before33, 0);
  data().setLv(5);
  pushEvent(5, 52, "levelUp");
  advance(0.3);
  EXPECT_EQ(progress(16), -1);  // reached its one market: completed and no longer active
  // Still active and unchanged, since one market does not reach the two it asks for.
  EXPECT_EQ(progress(33), before33);
}

TEST_F(FarmEventLoop, APushFromAWorkerThreadRestartsTheLoopOnTheMainThread) {
  // With the loop stopped, only the push itself can get the event to run.
  farm->stopEventRoop();
  std::thread worker([this] { pushEvent(0, 57, "recordLow"); });
  // Joining first means the push has ended before the main thread looks at the farm.
  worker.join();
  // The worker's push must not schedule the poll on its own thread. The restart happens once the
  // main thread advances.
  EXPECT_FALSE(farm->isScheduled("checkEvent"));
  EXPECT_TRUE(ran.empty());
  advance(0.3);
  EXPECT_EQ(ran, std::vector<std::string>{"recordLow"});
}

}  // namespace

namespace {

// The same set-up for a player still in the tutorial. Deriving from the fixture does not run the
// base's tests again, as each TEST_F belongs to the fixture it names.
class FarmTutorialQuests : public FarmEventLoop {
 protected:
  bool tutorialFinished() const override { return false; }
};

TEST_F(FarmTutorialQuests, ClosingAQuestBannerMovesTheTutorialOn) {
  struct Case {
    // The status jumps from 1 to 4 and then rises by one up to 8. The last row starts at 8 and
    // stays there, so only its operation and its log record show that the step was made.
    int from, to;
    const char* next;  // the script's operation performed, or "" for none
    const char* log;
  } cases[] = {{1, 4, "tutorialEventExpansion1", "tuto_20"}, {4, 5, "tutorialEventPlant1", "tuto_30"},
               {5, 6, "tutorialEventSpeedUp1", "tuto_40"},   {6, 7, "tutorialEventQuestList1", "tuto_50"},
               {7, 8, "tutorialQuestListStory", "tuto_60"}, {8, 8, "tutorialEventLevelUp", "tuto_70"}};
  // Recorders replace the tutorial's operations, so a step is seen to be requested without being
  // carried out.
  for (const Case& c : cases)
    if (*c.next) registerCallback(c.next, [this, next = std::string(c.next)](VLTileBaseClass&) { ran.push_back(next); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    ran.clear();
    logs.clear();
    data().setTutorialStatus(c.from);
    // No banner was put up and no time passes: the call alone moves the status, performs the
    // operation and writes the log.
    farm->questCompleteCancel();
    EXPECT_EQ(data().tutorialStatus(), c.to);
    EXPECT_EQ(ran, *c.next ? std::vector<std::string>{c.next} : std::vector<std::string>{});
    EXPECT_EQ(logs, std::vector<std::string>{c.log});
  }
  // After the tutorial a closed banner moves nothing.
  data().setTutorialFinished(true);
  data().setTutorialStatus(9);
  ran.clear();
  farm->questCompleteCancel();
  EXPECT_EQ(data().tutorialStatus(), 9);
  EXPECT_TRUE(ran.empty());
}

TEST_F(FarmTutorialQuests, AQuestCompletedDuringTheTutorialHoldsTheFarm) {
  auto arrow = eng::Node::create();
  // The node stands for the tutorial's arrow and is found by its tag -777. The completed quest has
  // to take it off the map.
  farm->map()->addChild(arrow.get(), 1, -777);
  queue().pushEventAndExecute(event(1, 61, "handleQuestCompleteEvent"));
  EXPECT_TRUE(farm->getChildByTag(40));
  EXPECT_FALSE(farm->map()->getChildByTag(-777));
  EXPECT_FALSE(farm->isInputEnabled());
}

}  // namespace

#include "Farm/PopupSelector.h"

namespace {

TEST_F(FarmTutorialQuests, TheTutorialsLevelUpGoesOnToTheCaterpillarsTalk) {
  registerCallback("tutorialEventCaterpillarTalk1", [this](VLTileBaseClass&) { ran.push_back("caterpillar"); });
  data().setLv(2);
  // The direct path runs the level-up at once, so the talk is already recorded without a poll.
  queue().pushEventAndExecute(event(2, 52, "levelUp"));
  EXPECT_EQ(ran, std::vector<std::string>{"caterpillar"});
  EXPECT_FALSE(logged("f_level"));
  EXPECT_FLOAT_EQ(audio->musicVolume(), 0.5f);
}

// The counterpart of the story 11 test: with no story window registered, the flow must not wait
// for a story that cannot open.
TEST_F(FarmEventLoop, Level6WithoutItsStoryEndsTheLevelUpNormally) {
  data().setLv(6);
  pushEvent(6, 52, "levelUp");
  advance(0.3);
  EXPECT_TRUE(logged("f_level"));
  EXPECT_TRUE(farm->isInputEnabled());
}

TEST_F(FarmEventLoop, TheGiftIsPlacedWithTheToolBarsOneShotNotice) {
  queue().pushEventAndExecute(event(404, 57, "handlePresentDecoPop"));
  auto* dialog = dynamic_cast<VLUIConfirmLayer*>(farm->getChildByTag(VLTileBaseClass::kDialogTag));
  ASSERT_TRUE(dialog);
  dialog->pushOk();
  PopupSelector* bar = farm->popup();
  EXPECT_EQ(bar->currentPopupMode(), int(PopupSelectorMode::Present));
  // Only the lowest bit is tested, so other bits of the flag may be set as well.
  EXPECT_TRUE(bar->selectorFlag() & 1);
  // An accepted placement performs the notice once: the tool bar's mode goes back to 0.
  bar->setResultFlag(1);
  bar->callbackCheck(1);
  EXPECT_EQ(bar->currentPopupMode(), 0);
}

}  // namespace
