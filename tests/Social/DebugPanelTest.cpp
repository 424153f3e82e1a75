// The debug panel: made only in debug mode; its cells' places and values; switches, steps and
// sliders editing the record; the actions' first-press and empty-farm edges and their alerts; on
// screen under its bar, its table's controls taking taps and its Done button finishing it.
#include "SocialFixture.h"
#include "Debug/DebugViewController.h"
#include "Farm/VLMapUtility.h"
#include "engine/EngineView.h"
#include "foundation/Bundle.h"
#include "foundation/Files.h"
#include "ui/NavigationBar.h"

namespace {

// The panel's rows fall into three sections: mainly switches in the first, sliders and steps in
// the second, buttons in the third. Tests work the cells directly and then read the player's
// record, without needing the panel on screen.
class DebugPanel : public SocialFixture {
 protected:
  void SetUp() override {
    SocialFixture::SetUp();
    // Has to come before create(), which gives nothing outside debug mode.
    data().setDebugMode(true);
    panel = DebugViewController::create();
    ASSERT_TRUE(panel);
    // Every cell is made once up front, because the tests fetch them with shownCell and expect
    // them to be there.
    for (unsigned s = 0; s < DebugViewController::kSections; ++s)
      for (unsigned r = 0; r < panel->numberOfRowsInSection(s); ++r) panel->cellForRow(s, r);
  }
  // Gives null when the cell is of another type than the one asked for.
  template <class T>
  T* cell(unsigned s, unsigned r) { return dynamic_cast<T*>(panel->shownCell(s, r)); }
  void press(unsigned row) { cell<CustomButtonCell>(2, row)->push(); }
  fnd::RefPtr<DebugViewController> panel;
};

}  // namespace

TEST_F(SocialFixture, TheDebugPanelIsOnlyForDebugMode) {
  data().setDebugMode(false);
  EXPECT_FALSE(DebugViewController::create());
}

TEST_F(DebugPanel, TablesCellsAndPlaces) {
  EXPECT_EQ(panel->numberOfRowsInSection(0), 10u);
  EXPECT_EQ(panel->numberOfRowsInSection(1), 6u);
  EXPECT_EQ(panel->numberOfRowsInSection(2), 19u);
  EXPECT_STREQ(panel->shownCell(0, 0)->identifier(), "CellSwitch");
  EXPECT_STREQ(panel->shownCell(0, 7)->identifier(), "CellSegment");
  EXPECT_STREQ(panel->shownCell(1, 0)->identifier(), "CellSlider");
  EXPECT_STREQ(panel->shownCell(2, 3)->identifier(), "CellButton");
  EXPECT_EQ(panel->shownCell(2, 3)->text(), "Unlock Some Quests");
  // A control 150 wide has its centre at 385, so its right edge is at 460, 20 points short of the
  // 480-point width.
  EXPECT_FLOAT_EQ(panel->shownCell(2, 0)->controlCenterX(150), 480 - 75 - 20);
  EXPECT_TRUE(cell<CustomSwitchCell>(0, 0)->on());
  // This switch shows the reverse of the record: it is on while the tutorial is unfinished. The
  // switch in row 8 is reversed too, so turning it on clears timeCheatOff.
  EXPECT_EQ(cell<CustomSwitchCell>(0, 2)->on(), !data().tutorialFinished());
  EXPECT_EQ(cell<CustomSegmentCell>(1, 3)->items().size(), 7u);
  EXPECT_EQ(cell<CustomSliderCell>(1, 0)->valueText(), std::to_string(data().Lv()));
}

TEST_F(DebugPanel, SwitchesStepsAndSlidersEditTheRecord) {
  cell<CustomSwitchCell>(0, 1)->toggle(true);
  EXPECT_TRUE(data().AnimationSkip());
  cell<CustomSwitchCell>(0, 8)->toggle(true);
  EXPECT_FALSE(data().timeCheatOff());
  data().setGold(500);
  // The gold was changed behind the panel's back, so its cells are brought up to date before the
  // step is taken.
  panel->resetScreen();
  cell<CustomSegmentCell>(1, 3)->select(0);  // -10000
  // 500 less 10000 stops at zero and does not go negative.
  EXPECT_EQ(data().Gold(), 0);
  EXPECT_EQ(cell<CustomSliderCell>(1, 2)->valueText(), "0");
  // The choice springs back to none, so the same step can be taken again.
  EXPECT_EQ(cell<CustomSegmentCell>(1, 3)->selectedIndex(), -1);
  cell<CustomSegmentCell>(1, 1)->select(0);  // -10 levels, kept at 1
  EXPECT_EQ(data().Lv(), 1);
  auto* level = cell<CustomSliderCell>(1, 0);
  // The slider's 12.6 is rounded to level 13, and the experience is put one point short of the
  // next level.
  level->slide(12.6f);
  level->release();
  EXPECT_EQ(data().Lv(), 13);
  EXPECT_EQ(data().XP(), VLUtil::nextXP() - 1);
  auto* jewels = cell<CustomSliderCell>(1, 4);
  jewels->setValue(5000);  // the range widens to take it
  EXPECT_FLOAT_EQ(jewels->maximum(), 5000);
  jewels->release();
  EXPECT_EQ(data().Jewel(), 5000);
}

TEST_F(DebugPanel, ActionsAndTheirEdges) {
  // Two presses in a row must leave just one alert.
  press(3);
  press(3);
  ASSERT_EQ(panel->alerts().size(), 1u);
  EXPECT_EQ(panel->alerts()[0].title, "Unlock Quest");
  // "Reset Event Plist" without a stored table.
  press(1);
  EXPECT_EQ(panel->alerts().back().title, "ファイルが無い");
  EXPECT_EQ(panel->alerts().back().message, "保存されたevent.datは無い");
  // "Delete All Tiles" on an empty farm changes nothing and says nothing.
  data().Tiles().clear();
  // A value the action could disturb: it must still be 4 after the press, which shows that an
  // empty farm is left alone.
  data().setExpandedByHeart(4);
  const size_t alerts = panel->alerts().size();
  press(6);
  EXPECT_EQ(panel->alerts().size(), alerts);
  EXPECT_EQ(data().expandedByHeart(), 4);
  press(7);
  EXPECT_EQ(data().iconInfo().size(), 100u);
  EXPECT_EQ(data().iconInfo().get("0101").intValue(), 1);
  press(8);
  EXPECT_TRUE(data().iconInfo().empty());
}

TEST_F(DebugPanel, ReplacingThePlayerEditsTheNewOne) {
  press(13);
  ASSERT_EQ(panel->alerts().back().buttons.size(), 2u);
  User* before = panel->user();
  // The confirmation is answered by calling the handler with its tag and the second button's
  // index, without a real alert on the screen.
  panel->alertClickedButtonAtIndex(DebugViewController::kGameResetTag, 1);
  EXPECT_NE(panel->user(), before);
  EXPECT_EQ(VLUtil::sharedUser(), panel->user());
  EXPECT_EQ(panel->alerts().back().title, "Game Reset");
  // The fixture's own pointer is moved to the new player, so that whatever still uses it does not
  // work on the one that was replaced.
  user = panel->user();
}

// On the phone every row's text stands whole beside its control.
TEST_F(DebugPanel, EveryRowsTextFitsBesideItsControl) {
  VLUtil::glView();
  auto nav = fnd::makeRef<ui::NavigationController>(panel.get());
  ui::ViewController presenter;
  presenter.presentViewController(nav.get(), false);
  for (unsigned s = 0; s < DebugViewController::kSections; ++s)
    for (unsigned r = 0; r < panel->numberOfRowsInSection(s); ++r) {
      // Rows are asked for through the table, which lays them out, since the label's frame is what
      // the text is measured against.
      ui::Label& label = panel->tableView()->cellForRow(s, r)->textLabel();
      if (label.text().empty()) continue;
      EXPECT_LE(label.textWidth(), label.frame().size.width) << s << ", " << r << " \"" << label.text() << "\"";
    }
  presenter.dismissViewController(false);
}

TEST_F(DebugPanel, UnderItsBarTheTablesControlsTakeTapsAndDoneFinishesOnce) {
  VLUtil::glView();  // the platform views over the engine's view
  auto nav = fnd::makeRef<ui::NavigationController>(panel.get());
  int finished = 0;
  panel->delegate = [&] { ++finished; };
  ui::ViewController presenter;
  presenter.presentViewController(nav.get(), false);
  ui::TableView* table = panel->tableView();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->style(), ui::TableView::Style::Grouped);
  EXPECT_EQ(table->numberOfRowsInSection(2), 19u);
  // The same objects are expected, not equal copies: a tap on the table then reaches the cells the
  // test reads.
  EXPECT_EQ(table->cellForRow(0, 1), panel->shownCell(0, 1)) << "the table shows the panel's own cells";
  EXPECT_EQ(nav->navigationBar().title(), fnd::localized("Debug Control Panel"));
  EXPECT_EQ(nav->navigationBar().tintColor().g, DebugViewController::kBarTint.g);

  // Sends a press and a release with the same touch id to the middle of the rectangle through the
  // engine's view, so finding the control under the finger is tested as well.
  auto tap = [](const eng::Rect& at) {
    auto& v = eng::Director::shared().view();
    v.handleTouch(eng::TouchPhase::Began, 3, {at.midX(), at.midY()});
    v.handleTouch(eng::TouchPhase::Ended, 3, {at.midX(), at.midY()});
  };
  // The expected value is the reverse of this one, so the test does not depend on how the record
  // starts.
  const bool skip = data().AnimationSkip();
  tap(cell<CustomSwitchCell>(0, 1)->control().frameInHost());
  EXPECT_EQ(data().AnimationSkip(), !skip);
  EXPECT_TRUE(cell<CustomSwitchCell>(0, 1)->control().frameInHost().maxX() <= 470) << "inside the rows' block";
  ui::Button* done = nav->navigationBar().rightButton();
  ASSERT_NE(done, nullptr);
  tap(done->frameInHost());
  EXPECT_EQ(finished, 1);
  presenter.dismissViewController(false);
}
