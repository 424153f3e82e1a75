// Sliders, segmented controls, the grouped table and the navigation bar: their touches through
// the engine's view (a control takes its own touch, a table scrolls under the finger), their
// layout, and what they put in the frame.
#include "UiFixture.h"
#include "engine/AppWindow.h"
#include "engine/ColorLayer.h"
#include "ui/NavigationBar.h"
#include "ui/TableView.h"

using namespace uitest;

namespace {

uint32_t rgb(eng::Color4B c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

// Sections of plain cells; the first row of each section carries a switch at the right.
struct Rows : ui::TableView::DataSource {
  std::vector<std::string> titles;
  std::vector<unsigned> counts;
  std::vector<fnd::RefPtr<ui::Switch>> switches;
  unsigned numberOfSections(ui::TableView&) override { return unsigned(counts.size()); }
  unsigned numberOfRowsInSection(ui::TableView&, unsigned s) override { return counts[s]; }
  std::string titleForHeaderInSection(ui::TableView&, unsigned s) override { return titles[s]; }
  fnd::RefPtr<ui::TableViewCell> cellForRow(ui::TableView&, unsigned s, unsigned r) override {
    auto cell = fnd::makeRef<ui::TableViewCell>(ui::TableViewCell::Style::Subtitle, "Cell");
    cell->textLabel().setText("Row " + std::to_string(s) + "." + std::to_string(r));
    if (r == 0) {
      auto sw = ui::Switch::create({360, 8});
      cell->addSubview(sw.get());
      switches.push_back(sw);
    }
    return cell;
  }
};

class TableControls : public UiFixture {
 protected:
  void drag(eng::Vec2 from, eng::Vec2 to) {
    auto& v = eng::Director::shared().view();
    v.handleTouch(eng::TouchPhase::Began, 7, from);
    v.handleTouch(eng::TouchPhase::Moved, 7, (from + to) * 0.5f);
    v.handleTouch(eng::TouchPhase::Moved, 7, to);
    v.handleTouch(eng::TouchPhase::Ended, 7, to);
  }
};

}  // namespace

TEST_F(TableControls, ASliderFollowsTheFingerAndReportsWhereItIsLifted) {
  auto slider = ui::Slider::create({100, 100, 240, 30});
  slider->setRange(0, 100);
  host().addSubview(slider.get());
  std::vector<float> moves, ups;
  slider->onValueChanged([&](float v) { moves.push_back(v); });
  slider->onTouchUp([&](float v) { ups.push_back(v); });

  // The track runs between half a thumb in from each end: its middle is the range's middle.
  tap({100 + 120, 115});
  EXPECT_FLOAT_EQ(slider->value(), 50);
  EXPECT_EQ(ups, (std::vector<float>{50}));
  EXPECT_FALSE(moves.empty());
  // A drag that ends past the right end (a touch up outside) stops at the maximum and reports it.
  drag({110, 115}, {460, 200});
  EXPECT_FLOAT_EQ(slider->value(), 100);
  EXPECT_FLOAT_EQ(ups.back(), 100);
  EXPECT_FLOAT_EQ(slider->valueAt(0), 0) << "the left end is the minimum";
  // A cancelled touch reports no release.
  auto& v = eng::Director::shared().view();
  v.handleTouch(eng::TouchPhase::Began, 9, {150, 115});
  v.handleTouch(eng::TouchPhase::Cancelled, 9, {150, 115});
  EXPECT_EQ(ups.size(), 2u);
  EXPECT_EQ(engine.began, 0) << "the slider's touches never reach the engine";

  slider->setRange(10, 5);  // a maximum under the minimum is the minimum
  EXPECT_FLOAT_EQ(slider->maximumValue(), 10);
  EXPECT_FLOAT_EQ(slider->value(), 10);
  slider->setRange(0, 1);
  slider->setValue(-3);
  EXPECT_FLOAT_EQ(slider->value(), 0);
}

TEST_F(TableControls, ASegmentTappedIsSelectedAndReportedOnce) {
  auto seg = ui::SegmentedControl::create({"-10", "-1", "+1", "+10"}, {40, 60, 200, 30});
  host().addSubview(seg.get());
  std::vector<int> changes;
  seg->onValueChanged([&](int i) { changes.push_back(i); });
  EXPECT_EQ(seg->selectedSegmentIndex(), -1);
  tap({40 + 125, 75});  // the third of four 50-point segments
  EXPECT_EQ(seg->selectedSegmentIndex(), 2);
  tap({40 + 140, 75});  // the same segment again: no change
  tap({40 + 10, 75});
  EXPECT_EQ(changes, (std::vector<int>{2, 0}));
  tap({250, 75});  // beside the control: the engine's
  EXPECT_EQ(changes.size(), 2u);
  EXPECT_EQ(engine.began, 1);
  seg->setSelectedSegmentIndex(9);
  EXPECT_EQ(seg->selectedSegmentIndex(), -1);
  seg->setSelectedSegmentIndex(1);
  seg->setItems({"A", "B"});
  EXPECT_EQ(seg->selectedSegmentIndex(), -1) << "new segments start unselected";
  EXPECT_EQ(seg->segmentAt({199, 10}), 1);
}

TEST_F(TableControls, AGroupedTableLaysOutItsSectionsAndScrollsUnderTheFinger) {
  Rows rows;
  rows.titles = {"First", "", "Third"};
  rows.counts = {3, 2, 6};
  auto table = ui::TableView::create({0, 32, 480, 288}, ui::TableView::Style::Grouped);
  table->setDataSource(&rows);
  table->reloadData();
  host().addSubview(table.get());

  using T = ui::TableView;
  EXPECT_EQ(table->numberOfRowsInSection(2), 6u);
  EXPECT_EQ(table->rectForRow(0, 0), eng::Rect(T::kGroupedInset, T::kGroupedTop + T::kGroupedHeader, 460, 44));
  // A section without a title has no header; every section is followed by the gap.
  const float second = T::kGroupedTop + T::kGroupedHeader + 3 * 44 + T::kGroupedGap;
  EXPECT_FLOAT_EQ(table->rectForRow(1, 1).minY(), second + 44);
  const float third = second + 2 * 44 + T::kGroupedGap;
  EXPECT_FLOAT_EQ(table->rectForHeaderInSection(2).minY(), third);
  EXPECT_FLOAT_EQ(table->contentHeight(), third + T::kGroupedHeader + 6 * 44 + T::kGroupedGap);
  EXPECT_EQ(table->cellForRow(0, 2)->textLabel().text(), "Row 0.2");
  EXPECT_EQ(table->cellForRow(3, 0), nullptr);

  // A tap on a row's switch flips the switch and does not scroll.
  const eng::Rect row0 = table->cellForRow(0, 0)->frameInHost();
  tap({row0.minX() + 360 + 40, row0.midY()});
  EXPECT_TRUE(rows.switches[0]->isOn());
  EXPECT_FLOAT_EQ(table->contentOffset(), 0);
  // A drag up on the rows scrolls the content up by the finger's distance, and stops at the end.
  drag({200, 300}, {200, 200});
  EXPECT_FLOAT_EQ(table->contentOffset(), 100);
  EXPECT_FLOAT_EQ(table->cellForRow(0, 0)->frame().minY(), table->rectForRow(0, 0).minY() - 100);
  EXPECT_TRUE(table->cellForRow(0, 0)->isHidden()) << "a row out of sight takes no touches";
  drag({200, 300}, {200, 40});
  drag({200, 300}, {200, 40});
  EXPECT_FLOAT_EQ(table->contentOffset(), table->contentHeight() - 288);
  drag({200, 40}, {200, 300});
  drag({200, 40}, {200, 300});
  drag({200, 40}, {200, 300});
  EXPECT_FLOAT_EQ(table->contentOffset(), 0);
  EXPECT_EQ(engine.began, 0) << "the table keeps its touches from the engine";
}

TEST_F(TableControls, ANavigationControllerPutsItsBarOverTheRootsViewAndItsButtonActs) {
  auto root = fnd::makeRef<ui::ViewController>();
  auto nav = fnd::makeRef<ui::NavigationController>(root.get());
  EXPECT_EQ(root->navigationController(), nav.get());
  int done = 0;
  nav->navigationBar().setTitle("Panel");
  nav->navigationBar().setRightButton("Done", [&] { ++done; });
  auto presenter = fnd::makeRef<ui::ViewController>();
  presenter->presentViewController(nav.get(), false);
  EXPECT_EQ(root->view().frame(), eng::Rect(0, ui::NavigationBar::kHeight, 480, 320 - ui::NavigationBar::kHeight));
  const eng::Rect button = nav->navigationBar().rightButton()->frameInHost();
  EXPECT_GT(button.minX(), 400);
  EXPECT_LE(button.maxX(), 480);
  tap({button.midX(), button.midY()});
  EXPECT_EQ(done, 1);
  nav->setNavigationBarHidden(true);
  EXPECT_EQ(root->view().frame(), eng::Rect(0, 0, 480, 320));
  presenter->dismissViewController(false);
  EXPECT_FALSE(root->view().superview()->superview()) << "dismissed with its navigation controller's view";
}

TEST_F(TableControls, TheControlsTheTableAndTheBarAreInTheFrame) {
  scene->addChild(eng::ColorLayer::create({0, 0, 0, 255}).get());
  Rows rows;
  rows.titles = {"Settings"};
  rows.counts = {8};
  auto root = fnd::makeRef<ui::ViewController>();
  auto nav = fnd::makeRef<ui::NavigationController>(root.get());
  const eng::Color4B tint{66, 97, 102, 255};
  nav->navigationBar().setTintColor(tint);
  nav->navigationBar().setTitle("Panel");
  ui::ViewController presenter;
  presenter.presentViewController(nav.get(), false);
  auto table = ui::TableView::create(root->view().bounds(), ui::TableView::Style::Grouped);
  table->setBackgroundColor({191, 217, 217, 255});
  table->setDataSource(&rows);
  table->reloadData();
  root->view().addSubview(table.get());
  auto seg = ui::SegmentedControl::create({"本番", "1", "2", "3"}, {100, 0, 200, 30});
  seg->setSelectedSegmentIndex(1);
  auto slider = ui::Slider::create({100, 0, 200, 30});
  slider->setValue(1);
  table->cellForRow(0, 1)->addSubview(seg.get());
  table->cellForRow(0, 2)->addSubview(slider.get());

  eng::HeadlessRunner runner;
  runner.stepFrames(1);
  auto& px = runner.renderer();
  const int bar = int(ui::NavigationBar::kHeight);
  EXPECT_EQ(px.pixel(60, bar - 6), rgb(tint)) << "the bar's lower half is its tint";
  EXPECT_EQ(px.pixel(3, bar + 40), 0xBFD9D9u) << "the table's background beside the rows";
  const eng::Rect row1 = table->cellForRow(0, 1)->frameInHost();
  EXPECT_EQ(px.pixel(20, int(row1.maxY()) - 3), 0xFFFFFFu) << "the rows' white block";
  // The selected segment is filled with the tint; the others are light.
  EXPECT_EQ(px.pixel(int(row1.minX()) + 100 + 75, int(row1.minY()) + 4), 0x006EE1u);
  EXPECT_GT(px.pixel(int(row1.minX()) + 100 + 125, int(row1.minY()) + 4) & 0xFF, 240u);
  // The slider at its maximum: the track's fill runs to the right end.
  const eng::Rect row2 = table->cellForRow(0, 2)->frameInHost();
  const uint32_t fill = px.pixel(int(row2.minX()) + 100 + 150, int(row2.minY()) + 15);
  EXPECT_GT(fill & 0xFF, (fill >> 16) + 100) << "blue fill, got " << std::hex << fill;
  // Text is drawn: the header and the bar's title.
  int dark = 0, white = 0;
  for (int x = 20; x < 120; ++x)
    for (int y = bar + 14; y < bar + 40; ++y) dark += (px.pixel(x, y) & 0xFF) < 140;
  for (int x = 180; x < 300; ++x)
    for (int y = 4; y < bar - 4; ++y) white += px.pixel(x, y) == 0xFFFFFFu;
  EXPECT_GT(dark, 30);
  EXPECT_GT(white, 20);
  // Scrolled, the rows stay inside the table: nothing of them is drawn over the bar.
  table->setContentOffset(200);
  runner.stepFrames(1);
  EXPECT_EQ(px.pixel(60, bar - 6), rgb(tint));
  EXPECT_EQ(px.pixel(300, bar + 1), 0xFFFFFFu) << "a row cut at the table's top edge";
  presenter.dismissViewController(false);
}
