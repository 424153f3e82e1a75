// The event entry page against the local event server: each status of the current event gives its
// face, the opening story shows once per event, and a refused reply leaves a failure dialog and a
// way out with nothing changed.
#include "EventFixture.h"
#include "Events/VLLimitedEventLayerSuperTop.h"
#include "Events/VLLimitedEventLayerTop.h"
#include "Farm/FarmWindows.h"
#include "foundation/Bundle.h"

namespace {

using Face = VLLimitedEventLayerSuperTop::Face;

class EventEntryPageTest : public EventFixture {
 protected:
  // Opens the page through the farm's window factory and returns once it has settled. The wait
  // ends on either of two outcomes, a face other than Loading or the opening story, so a caller
  // must check which one it got. A window of another type gives nullptr. Each call replaces the
  // page held before, so quit that one first.
  VLLimitedEventLayerSuperTop* open() {
    page = fnd::RefPtr<VLLimitedEventLayerSuperTop>(
        dynamic_cast<VLLimitedEventLayerSuperTop*>(openFarmWindow(FarmWindow::LimitedEventTop, farm.get()).get()));
    if (!page) return nullptr;
    farm->addChild(page.get(), 4, 97);
    EXPECT_TRUE(waitFor([&] { return page->face() != Face::Loading || page->story(); }));
    return page.get();
  }
  fnd::RefPtr<VLLimitedEventLayerSuperTop> page;
};

TEST_F(EventEntryPageTest, EachStatusGivesItsFace) {
  finishOpening();  // the farm's fade from white is over
  // A count of 1 marks the story as already shown; with 0 the status 1 case would stop at the
  // story instead of the Running face.
  data().setLimitedEventWebViewPopupCount(1);
  struct Case {
    int status, last;
    Face face;
    const char* title;
    bool resultButton;
  };
  // The result button follows the last status, not the current one: 3 brings it with status 1 and
  // 2 alike. Status 3, the unknown 7 and -1 all end on the same title.
  for (const Case& c : {Case{0, 0, Face::NoEvent, "limited_event80", false},
                        Case{1, 3, Face::Running, "", true},
                        Case{2, 3, Face::NoEvent, "limited_event81", true},
                        Case{3, 0, Face::NoEvent, "limited_event82", false},
                        Case{7, 0, Face::NoEvent, "limited_event82", false},
                        Case{-1, 0, Face::NoEvent, "limited_event82", false}}) {
    eventtest::CurrentEvent e;
    e.currentStatus = c.status;
    e.lastStatus = c.last;
    server.setCurrentEvent(e);
    ASSERT_TRUE(open()) << c.status;
    EXPECT_EQ(page->face(), c.face) << c.status;
    EXPECT_EQ(page->titleKey(), c.title) << c.status;
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(page->menu()->getChildByTag(VLLimitedEventLayerSuperTop::kResultButtonTag) != nullptr, c.resultButton)
        << c.status;
    EXPECT_TRUE(page->menu()->getChildByTag(VLLimitedEventLayerSuperTop::kCloseTag));
    // Running has an empty title key because its title comes from the event record.
    if (c.face == Face::Running) EXPECT_TRUE(shows(page.get(), record().get("event_title_en").stringValue()));
    if (c.status == 1) picture("event_entry_running.png");
    if (c.status == 2) picture("event_entry_counting.png");
    // Quitting has to detach the page and give input back to the farm before the next case opens
    // its own.
    page->quitLayer();
    EXPECT_FALSE(page->parent());
    EXPECT_TRUE(farm->isInputEnabled());
  }
}

TEST_F(EventEntryPageTest, TheOpeningStoryShowsOncePerEvent) {
  ASSERT_EQ(data().limitedEventWebViewPopupCount(), 0);
  // Without a story in the packaged event the checks below would prove nothing.
  ASSERT_NE(record().get("story_start_id").intValue(), 0);
  ASSERT_TRUE(open());
  ASSERT_TRUE(page->story());
  // The count rises as the story appears, before storyEnd(), and the second open() reads it to
  // skip the story.
  EXPECT_EQ(data().limitedEventWebViewPopupCount(), 1);
  page->storyEnd();
  EXPECT_EQ(page->face(), Face::Running);
  page->quitLayer();
  ASSERT_TRUE(open());
  EXPECT_FALSE(page->story());
  EXPECT_EQ(page->face(), Face::Running);
}

// The server's status alone is not enough: with the player's event info empty, a running event
// falls back to the title used for unknown statuses.
TEST_F(EventEntryPageTest, ARunningServerEventWithoutARunningRecordShowsNoEvent) {
  data().setLimitedEventInfo({});
  ASSERT_TRUE(open());
  EXPECT_EQ(page->face(), Face::NoEvent);
  EXPECT_EQ(page->titleKey(), "limited_event82");
}

TEST_F(EventEntryPageTest, ARefusedReplyLeavesTheDialogAndTheCloseButton) {
  for (eventtest::Fault f : {eventtest::Fault::Garbage, eventtest::Fault::WrongHash, eventtest::Fault::Empty,
                             eventtest::Fault::Huge, eventtest::Fault::NotList}) {
    server.setFault("/event2/getCurrentEvent", f);
    ASSERT_TRUE(open());
    EXPECT_EQ(page->face(), Face::Failed) << int(f);
    EXPECT_TRUE(page->dialog()) << int(f);
    // A failed open must not use up the story, so the count stays 0.
    EXPECT_EQ(data().limitedEventWebViewPopupCount(), 0);
    EXPECT_FALSE(page->menu()->getChildByTag(VLLimitedEventLayerSuperTop::kBottomButtonTag));
    EXPECT_TRUE(page->menu()->getChildByTag(VLLimitedEventLayerSuperTop::kCloseTag));
    page->quitLayer();
  }
}

TEST_F(EventEntryPageTest, AReplyThatNeverComesFailsAfterTheTimeOut) {
  server.setFault("/event2/getCurrentEvent", eventtest::Fault::NoAnswer);
  // Built by hand because open() waits until Loading is over, and the loading state is checked
  // first.
  page = VLLimitedEventLayerSuperTop::layerWithLayer(farm.get(), record());
  ASSERT_TRUE(page);
  farm->addChild(page.get(), 4, 97);
  EXPECT_TRUE(page->isLoading());
  // The page's own time-out must fall within these 12 seconds.
  ASSERT_TRUE(waitFor([&] { return page->face() != Face::Loading; }, 12));
  EXPECT_EQ(page->face(), Face::Failed);
  EXPECT_FALSE(page->isLoading());
  EXPECT_EQ(data().limitedEventWebViewPopupCount(), 0);
}

TEST_F(EventEntryPageTest, PlayOpensTheTopPage) {
  // Skips the story so that open() ends on the Running face, where play is pushed.
  data().setLimitedEventWebViewPopupCount(1);
  ASSERT_TRUE(open());
  page->pushPlay();
  // The top page is a child of the entry page, which gives up its input while covered.
  auto* top = dynamic_cast<VLLimitedEventLayerTop*>(page->getChildByTag(EventPage::kOverlayTag));
  ASSERT_TRUE(top);
  EXPECT_EQ(top->currentMinigameType(), 1);
  EXPECT_FALSE(page->isInputEnabled());
}

}  // namespace
