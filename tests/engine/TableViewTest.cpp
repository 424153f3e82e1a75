// Table views: which cells are in use for an offset in every direction and fill order, where cells
// lie, reuse, taps against drags, and the touch and drag switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "E1Fixture.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/TableView.h"
#include "engine/TouchDispatcher.h"

using namespace eng;

namespace {

class Source : public TableViewDataSource, public TableViewDelegate {
 public:
  Source(unsigned count, Size cell) : count(count), cell(cell) {}
  Size cellSizeForTable(TableView&) override { return cell; }
  unsigned numberOfCellsInTableView(TableView&) override { return count; }
  fnd::RefPtr<TableViewCell> table(TableView& t, unsigned idx) override {
    asked.push_back(idx);
    fnd::RefPtr<TableViewCell> c = t.dequeueCell();
    if (!c) {
      c = TableViewCell::create();
      ++created;
    }
    c->setContentSize(cell);
    return c;
  }
  void table(TableView&, TableViewCell& c) override { touched.push_back(c.idx()); }

  unsigned count;
  Size cell;
  int created = 0;
  std::vector<unsigned> asked;
  std::vector<unsigned> touched;
};

std::vector<unsigned> indices(const TableView& t) {
  std::vector<unsigned> out;
  for (TableViewCell* c : t.cellsInUse()) out.push_back(c->idx());
  return out;
}

std::vector<unsigned> range(unsigned a, unsigned b) {
  std::vector<unsigned> v;
  for (unsigned i = a; i <= b; ++i) v.push_back(i);
  return v;
}

class TableViewTest : public e1test::EngineFixture {
 protected:
  // A touch at a point in engine coordinates.
  fnd::RefPtr<Touch> touchAt(Vec2 p) {
    return fnd::makeRef<Touch>(1, Director::shared().engineToView(p), 0.0);
  }
  void begin(Touch& t) { Director::shared().touchDispatcher().touchesBegan(TouchSet({&t})); }
  void move(Touch& t, Vec2 p) {
    t.moveTo(Director::shared().engineToView(p), 0.0);
    Director::shared().touchDispatcher().touchesMoved(TouchSet({&t}));
  }
  void end(Touch& t) { Director::shared().touchDispatcher().touchesEnded(TouchSet({&t})); }
  void tap(Vec2 p) {
    auto t = touchAt(p);
    begin(*t);
    end(*t);
  }
};

}  // namespace

TEST_F(TableViewTest, CellsInUseAndPlacesByDirectionAndFillOrder) {
  using D = ScrollView::Direction;
  using F = TableView::FillOrder;
  struct Case {
    const char* name;
    D direction;
    F fill;
    unsigned lanes, count;
    Size cell, view;
    std::optional<Vec2> offset;  // none: the first layout's own offset
    Vec2 expectOffset;
    std::vector<unsigned> inUse;
    unsigned probe;
    Vec2 probeAt;
  } cases[] = {
      {"vertical top-down starts at the top", D::Vertical, F::TopDown, 1, 10, {100, 40}, {100, 100}, {}, {0, -300},
       range(0, 2), 0, {0, 360}},
      {"vertical top-down, boundary included", D::Vertical, F::TopDown, 1, 10, {100, 40}, {100, 100}, Vec2{0, -200},
       {0, -200}, range(2, 5), 5, {0, 160}},
      {"vertical bottom-up: cell 0 is the lowest", D::Vertical, F::BottomUp, 1, 10, {100, 40}, {100, 100}, {},
       {0, -300}, range(7, 9), 9, {0, 360}},
      {"vertical bottom-up at the bottom", D::Vertical, F::BottomUp, 1, 10, {100, 40}, {100, 100}, Vec2{0, 0},
       {0, 0}, range(0, 2), 0, {0, 0}},
      {"three columns top-down", D::Vertical, F::TopDown, 3, 20, {66, 50}, {248, 100}, {}, {0, -250}, range(0, 8), 4,
       {66, 250}},
      {"three columns, last row short", D::Vertical, F::TopDown, 3, 20, {66, 50}, {248, 100}, Vec2{0, 0}, {0, 0},
       range(15, 19), 19, {66, 0}},
      {"horizontal, three rows top-down", D::Horizontal, F::TopDown, 3, 30, {71, 72}, {426, 216}, {}, {0, 0},
       range(0, 20), 4, {71, 72}},
      {"horizontal, three rows, scrolled", D::Horizontal, F::TopDown, 3, 30, {71, 72}, {426, 216}, Vec2{-100, 0},
       {-100, 0}, range(3, 23), 23, {497, 0}},
      {"horizontal strip", D::Horizontal, F::BottomUp, 1, 8, {118, 136}, {480, 136}, {}, {0, 0}, range(0, 4), 3,
       {354, 0}},
      {"horizontal strip scrolled one cell", D::Horizontal, F::BottomUp, 1, 8, {118, 136}, {480, 136}, Vec2{-118, 0},
       {-118, 0}, range(1, 5), 5, {590, 0}},
      {"horizontal strip past its start", D::Horizontal, F::BottomUp, 1, 8, {118, 136}, {480, 136}, Vec2{60, 0},
       {60, 0}, range(0, 3), 0, {0, 0}},
      {"fewer cells than the view holds", D::Vertical, F::TopDown, 1, 2, {100, 40}, {100, 100}, {}, {0, 20},
       range(0, 1), 1, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source src(c.count, c.cell);
    auto t = TableView::create(&src, c.view, c.lanes);
    t->setDirection(c.direction);
    t->setVerticalFillOrder(c.fill);
    t->reloadData();
    if (c.offset) t->setContentOffset(*c.offset);
    EXPECT_EQ(t->contentOffset(), c.expectOffset);
    EXPECT_EQ(indices(*t), c.inUse);
    ASSERT_TRUE(t->cellAtIndex(c.probe));
    EXPECT_EQ(t->cellAtIndex(c.probe)->position(), c.probeAt);
    EXPECT_EQ(t->cellAtIndex(c.probe)->parent(), t->container());
    EXPECT_EQ(t->offsetFromIndex(c.probe), c.probeAt);
    // The point in a cell's middle maps back to that cell.
    EXPECT_EQ(t->indexFromOffset(c.probeAt + Vec2(c.cell.width / 2, c.cell.height / 2)), c.probe);
  }
}

TEST_F(TableViewTest, CellsAreReusedAndInUseStaysSorted) {
  Source src(50, {100, 40});
  auto t = TableView::create(&src, {100, 100});
  t->setVerticalFillOrder(TableView::FillOrder::TopDown);
  t->reloadData();
  EXPECT_EQ(t->contentSize(), Size(100, 2000));
  int maxInUse = 0;
  for (float y = t->minContainerOffset().y; y <= 0; y += 7) {
    t->setContentOffset({0, y});
    auto in = indices(*t);
    EXPECT_TRUE(std::is_sorted(in.begin(), in.end()));
    EXPECT_EQ(in.size(), size_t(t->container()->childrenCount()));
    maxInUse = std::max(maxInUse, int(in.size()));
  }
  EXPECT_EQ(indices(*t), range(47, 49));
  EXPECT_LE(src.created, maxInUse + 1);
  // Back up the other way: still no new cells beyond the reuse queue.
  int before = src.created;
  for (float y = 0; y >= t->minContainerOffset().y; y -= 13) t->setContentOffset({0, y});
  EXPECT_EQ(src.created, before);
  // Reload sends every cell to the queue and takes them back from it.
  t->setContentOffset({0, -1900});
  src.count = 3;
  t->reloadData();
  EXPECT_EQ(t->contentSize(), Size(100, 120));
  EXPECT_EQ(src.created, before);
  src.count = 0;
  t->reloadData();
  EXPECT_TRUE(t->cellsInUse().empty());
  EXPECT_EQ(t->container()->childrenCount(), 0u);
  auto queued = t->dequeueCell();
  ASSERT_TRUE(queued);
  EXPECT_EQ(queued->idx(), TableViewCell::kInvalidIndex);
}

TEST_F(TableViewTest, ATapTouchesTheCellADragDoesNot) {
  Source src(10, {100, 40});
  auto t = TableView::create(&src, {100, 100});
  t->setDelegate(&src);
  t->setVerticalFillOrder(TableView::FillOrder::TopDown);
  t->reloadData();
  scene->addChild(t);
  tap({50, 90});  // the top cell
  tap({50, 5});   // the third one (lines 0..2 fill the view from the top)
  EXPECT_EQ(src.touched, (std::vector<unsigned>{0, 2}));

  auto d = touchAt({50, 50});
  begin(*d);
  move(*d, {50, 60});
  end(*d);
  EXPECT_EQ(src.touched.size(), 2u);
  EXPECT_EQ(t->contentOffset(), Vec2(0, -290));

  // A touch that begins outside the view is not the table's.
  src.touched.clear();
  step(60);  // the drag's glide ends
  EXPECT_FALSE(t->isDecelerating());
  Vec2 before = t->contentOffset();
  auto outside = touchAt({150, 50});
  begin(*outside);
  move(*outside, {150, 80});
  end(*outside);
  EXPECT_TRUE(src.touched.empty());
  step(30);
  EXPECT_EQ(t->contentOffset(), before);

  // The touch switch.
  t->setTouchEnabled(false);
  tap({50, 90});
  EXPECT_TRUE(src.touched.empty());
  t->setTouchEnabled(true);
  tap({50, 90});
  EXPECT_FALSE(src.touched.empty());
}

TEST_F(TableViewTest, DraggingSwitchedOffKeepsTheOffsetAndTaps) {
  Source src(30, {71, 72});
  auto t = TableView::create(&src, {213, 216}, 3);
  t->setDirection(ScrollView::Direction::Horizontal);
  t->setVerticalFillOrder(TableView::FillOrder::TopDown);
  t->setDraggingEnabled(false);
  t->setDelegate(&src);
  t->reloadData();
  scene->addChild(t);
  auto d = touchAt({150, 100});
  begin(*d);
  move(*d, {50, 100});
  end(*d);
  step(20);
  EXPECT_EQ(t->contentOffset(), Vec2(0, 0));
  EXPECT_TRUE(src.touched.empty());  // the finger moved
  tap({100, 200});  // column 1, row 0
  tap({10, 10});    // column 0, row 2
  EXPECT_EQ(src.touched, (std::vector<unsigned>{3, 2}));
}

TEST_F(TableViewTest, SceneDumpShowsTheCellsInUse) {
  Source src(5, {100, 40});
  auto t = TableView::create(&src, {100, 100});
  t->setVerticalFillOrder(TableView::FillOrder::TopDown);
  t->reloadData();
  scene->addChild(t);
  nlohmann::json j = t->dumpJson();
  EXPECT_EQ(j["kind"], "TableView");
  EXPECT_EQ(j["view"], nlohmann::json::array({100, 100}));
  ASSERT_EQ(j["children"].size(), 1u);  // the container
  std::vector<unsigned> idx;
  for (const auto& c : j["children"][0]["children"]) idx.push_back(c["idx"].get<unsigned>());
  std::sort(idx.begin(), idx.end());
  EXPECT_EQ(idx, range(0, 2));
}

TEST_F(TableViewTest, AMenuItemOverTheTableThatTurnsItsTouchesOffLeavesTheTapWhole) {
  // A window's non-swallowing menu over its table: the item under the finger switches the
  // table's touches off when the touch ends. The table claimed that touch too, so it still hears
  // the end: it stops dragging and the cell is touched.
  Source src(10, {100, 40});
  auto t = TableView::create(&src, {100, 100});
  t->setDelegate(&src);
  t->setVerticalFillOrder(TableView::FillOrder::TopDown);
  t->reloadData();
  scene->addChild(t);
  auto item = MenuItem::create([&](MenuItem*) { t->setTouchEnabled(false); });
  item->setContentSize({100, 100});
  item->setAnchorPoint({0, 0});
  auto menu = Menu::create({item.get()});
  menu->setPosition({0, 0});
  menu->setSwallowsTouches(false);
  scene->addChild(menu);
  tap({50, 90});
  EXPECT_EQ(src.touched, (std::vector<unsigned>{0}));
  EXPECT_FALSE(t->isDragging());
  EXPECT_FALSE(Director::shared().touchDispatcher().isRegistered(t.get()));
  tap({50, 90});  // switched off now
  EXPECT_EQ(src.touched, (std::vector<unsigned>{0}));
}
