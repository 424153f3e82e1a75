#pragma once
// Table views: scroll views whose container holds equal cells asked for from a data source, only
// those in view (and reused when they scroll out).
//
// Layout: cell i lies on line i / lanes, in lane i % lanes (lanes = 1 for a plain table). A
// vertical table stacks lines upwards from the container's bottom (BottomUp: cell 0 is the lowest)
// or downwards from its top (TopDown), lanes left to right. A horizontal table puts lines left to
// right and its lanes from the bottom (BottomUp) or from the top (TopDown). The container is as
// long as the lines need and as wide as the view (or the lanes, when wider).
//
// Cells in use: after every move of the container the cells of the lines from the one at the
// view's start to the one at its end (both included, indexes floored and clamped) are in use; the
// others go to the reuse queue (removed from the container, index reset) and missing ones are
// asked for. `cellsInUse()` is sorted by index.
//
// A cell is touched when a touch that began inside the view ends without having moved; the delegate
// is told with the cell under the finger (if any).
// The first layout of a direction scrolls to the start: a vertical table to the container's top
// (minContainerOffset().y), a horizontal one to (0, 0); later reloads keep the offset.

#include <deque>
#include <limits>
#include <optional>
#include <vector>

#include "engine/ScrollView.h"

namespace eng {

class TableViewCell : public Node {
 public:
  static constexpr unsigned kInvalidIndex = std::numeric_limits<unsigned>::max();
  static fnd::RefPtr<TableViewCell> create();
  TableViewCell();
  unsigned idx() const { return idx_; }
  void setIdx(unsigned idx) { idx_ = idx; }
  // Forgets the index (done when the cell goes to the reuse queue).
  void reset() { idx_ = kInvalidIndex; }
  const char* kindName() const override { return "TableViewCell"; }
  void describe(nlohmann::json& out) const override;

 private:
  unsigned idx_ = kInvalidIndex;
};

class TableView;

// The table's questions. `table(table, cellAtIndex)` returns a dequeued cell filled anew, or a new one.
class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual Size cellSizeForTable(TableView& table) = 0;
  virtual fnd::RefPtr<TableViewCell> table(TableView& table, unsigned cellAtIndex) = 0;
  virtual unsigned numberOfCellsInTableView(TableView& table) = 0;
};

class TableViewDelegate {
 public:
  virtual ~TableViewDelegate() = default;
  virtual void table(TableView& table, TableViewCell& cellTouched) {}
};

class TableView : public ScrollView {
 public:
  enum class FillOrder { TopDown, BottomUp };

  // `lanes` > 1 makes a multi-column table (columns of a vertical one, rows of a horizontal one).
  // The data source is asked for the layout at once; it must outlive the table (or be cleared).
  static fnd::RefPtr<TableView> create(TableViewDataSource* dataSource, Size viewSize, unsigned lanes = 1);

  void setDataSource(TableViewDataSource* ds) { dataSource_ = ds; }
  TableViewDataSource* dataSource() const { return dataSource_; }
  void setDelegate(TableViewDelegate* delegate) { delegate_ = delegate; }
  TableViewDelegate* delegate() const { return delegate_; }
  void setVerticalFillOrder(FillOrder order);
  FillOrder verticalFillOrder() const { return fillOrder_; }
  void setLanes(unsigned lanes);
  unsigned lanes() const { return lanes_; }

  // Sends every cell to the reuse queue, lays the container out again and asks for the cells in view.
  void reloadData();
  // A cell of the reuse queue, or null.
  fnd::RefPtr<TableViewCell> dequeueCell();
  // The cell in use with that index, or null.
  TableViewCell* cellAtIndex(unsigned idx) const;
  // Asks the data source for that cell again (when it is in view).
  void updateCellAtIndex(unsigned idx);
  std::vector<TableViewCell*> cellsInUse() const;
  size_t reuseQueueSize() const { return freed_.size(); }

  // The lower-left corner of cell `idx` in the container.
  Vec2 offsetFromIndex(unsigned idx) const;
  // The cell index under a point of the container, if a cell lies there.
  std::optional<unsigned> indexFromOffset(Vec2 containerPoint) const;

  void onTouchEnded(Touch& touch) override;
  const char* kindName() const override { return "TableView"; }

 protected:
  TableView(TableViewDataSource* dataSource, Size viewSize, unsigned lanes);
  void scrollViewDidScroll() override;

 private:
  void updateContentSize();
  void moveCellOutOfSight(TableViewCell* cell);
  unsigned cellCount() const;
  unsigned lineCount(unsigned cells) const { return (cells + lanes_ - 1) / lanes_; }
  // The line at a position along the scroll axis of the container, clamped to [0, lines - 1].
  unsigned lineAt(float along, unsigned lines) const;

  TableViewDataSource* dataSource_ = nullptr;
  TableViewDelegate* delegate_ = nullptr;
  FillOrder fillOrder_ = FillOrder::BottomUp;
  unsigned lanes_ = 1;
  Size cellSize_;
  std::vector<fnd::RefPtr<TableViewCell>> used_;  // sorted by index
  std::deque<fnd::RefPtr<TableViewCell>> freed_;
  std::optional<Direction> laidOutDirection_;
  bool culling_ = false;
};

}  // namespace eng
