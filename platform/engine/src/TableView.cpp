#include "engine/TableView.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "foundation/Log.h"

namespace eng {

namespace {
constexpr const char* kTag = "tableview";
}

// --- TableViewCell ---

fnd::RefPtr<TableViewCell> TableViewCell::create() { return fnd::RefPtr<TableViewCell>(new TableViewCell()); }

TableViewCell::TableViewCell() {}

void TableViewCell::describe(nlohmann::json& out) const {
  if (idx_ != kInvalidIndex) out["idx"] = idx_;
}

// --- TableView ---

fnd::RefPtr<TableView> TableView::create(TableViewDataSource* dataSource, Size viewSize, unsigned lanes) {
  fnd::RefPtr<TableView> t(new TableView(dataSource, viewSize, lanes));
  t->updateContentSize();
  return t;
}

TableView::TableView(TableViewDataSource* dataSource, Size viewSize, unsigned lanes)
    : ScrollView(viewSize), dataSource_(dataSource), lanes_(std::max(1u, lanes)) {
  setDirection(Direction::Vertical);
}

void TableView::setVerticalFillOrder(FillOrder order) {
  if (fillOrder_ == order) return;
  fillOrder_ = order;
  if (!used_.empty()) reloadData();
}

void TableView::setLanes(unsigned lanes) { lanes_ = std::max(1u, lanes); }

unsigned TableView::cellCount() const {
  return dataSource_ ? dataSource_->numberOfCellsInTableView(const_cast<TableView&>(*this)) : 0;
}

void TableView::updateContentSize() {
  cellSize_ = dataSource_ ? dataSource_->cellSizeForTable(*this) : Size{};
  float lines = float(lineCount(cellCount()));
  Size view = viewSize();
  Size size = direction() == Direction::Horizontal
                  ? Size{lines * cellSize_.width, std::max(view.height, float(lanes_) * cellSize_.height)}
                  : Size{std::max(view.width, float(lanes_) * cellSize_.width), lines * cellSize_.height};
  setContentSize(size);
  if (laidOutDirection_ != direction()) {
    laidOutDirection_ = direction();
    if (direction() == Direction::Horizontal)
      setContentOffset({0, 0});
    else
      setContentOffset({0, minContainerOffset().y});
  }
}

void TableView::reloadData() {
  for (auto& cell : used_) {
    cell->reset();
    container()->removeChild(cell, true);
    freed_.push_back(cell);
  }
  used_.clear();
  updateContentSize();
  if (cellCount() > 0) scrollViewDidScroll();
}

fnd::RefPtr<TableViewCell> TableView::dequeueCell() {
  if (freed_.empty()) return nullptr;
  fnd::RefPtr<TableViewCell> cell = freed_.front();
  freed_.pop_front();
  return cell;
}

TableViewCell* TableView::cellAtIndex(unsigned idx) const {
  auto it = std::lower_bound(used_.begin(), used_.end(), idx, [](const auto& c, unsigned i) { return c->idx() < i; });
  return it != used_.end() && (*it)->idx() == idx ? it->get() : nullptr;
}

std::vector<TableViewCell*> TableView::cellsInUse() const {
  std::vector<TableViewCell*> out;
  out.reserve(used_.size());
  for (const auto& c : used_) out.push_back(c.get());
  return out;
}

Vec2 TableView::offsetFromIndex(unsigned idx) const {
  unsigned line = idx / lanes_, lane = idx % lanes_;
  float contentH = contentSize().height;
  float cw = cellSize_.width, ch = cellSize_.height;
  if (direction() == Direction::Horizontal) {
    float y = fillOrder_ == FillOrder::TopDown ? contentH - float(lane + 1) * ch : float(lane) * ch;
    return {float(line) * cw, y};
  }
  float y = fillOrder_ == FillOrder::TopDown ? contentH - float(line + 1) * ch : float(line) * ch;
  return {float(lane) * cw, y};
}

std::optional<unsigned> TableView::indexFromOffset(Vec2 p) const {
  unsigned count = cellCount();
  float cw = cellSize_.width, ch = cellSize_.height;
  if (count == 0 || cw <= 0 || ch <= 0) return std::nullopt;
  float contentH = contentSize().height;
  if (p.x < 0 || p.y < 0 || p.y > contentH) return std::nullopt;
  bool topDown = fillOrder_ == FillOrder::TopDown;
  float down = std::floor((contentH - p.y) / ch), up = std::floor(p.y / ch);
  float line, lane;
  if (direction() == Direction::Horizontal) {
    line = std::floor(p.x / cw);
    lane = topDown ? down : up;
  } else {
    lane = std::floor(p.x / cw);
    line = topDown ? down : up;
  }
  if (lane >= float(lanes_) || line >= float(lineCount(count))) return std::nullopt;
  unsigned idx = unsigned(line) * lanes_ + unsigned(lane);
  if (idx >= count) return std::nullopt;
  return idx;
}

unsigned TableView::lineAt(float along, unsigned lines) const {
  float line;
  if (direction() == Direction::Horizontal) {
    line = cellSize_.width > 0 ? std::floor(along / cellSize_.width) : 0;
  } else {
    float ch = cellSize_.height;
    if (ch <= 0) return 0;
    line = fillOrder_ == FillOrder::TopDown ? std::floor((contentSize().height - along) / ch) : std::floor(along / ch);
  }
  if (!(line >= 0)) return 0;
  return line >= float(lines) ? lines - 1 : unsigned(line);
}

void TableView::scrollViewDidScroll() {
  if (!culling_) {
    culling_ = true;
    unsigned count = cellCount();
    if (count == 0) {
      while (!used_.empty()) moveCellOutOfSight(used_.back());
    } else {
      Vec2 off = contentOffset();
      Size view = viewSize();
      float start, end;
      if (direction() == Direction::Horizontal) {
        start = -off.x / container()->scaleX();
        end = start + view.width / container()->scaleX();
      } else {
        start = -off.y / container()->scaleY();
        end = start + view.height / container()->scaleY();
      }
      unsigned lines = lineCount(count);
      unsigned a = lineAt(start, lines), b = lineAt(end, lines);
      if (a > b) std::swap(a, b);
      unsigned first = a * lanes_;
      unsigned last = std::min(count - 1, b * lanes_ + lanes_ - 1);
      std::vector<TableViewCell*> gone;
      for (const auto& c : used_)
        if (c->idx() < first || c->idx() > last) gone.push_back(c.get());
      for (TableViewCell* c : gone) moveCellOutOfSight(c);
      for (unsigned i = first; i <= last; ++i)
        if (!cellAtIndex(i)) updateCellAtIndex(i);
    }
    culling_ = false;
  }
  ScrollView::scrollViewDidScroll();
}

void TableView::updateCellAtIndex(unsigned idx) {
  if (!dataSource_ || idx >= cellCount()) return;
  if (TableViewCell* old = cellAtIndex(idx)) moveCellOutOfSight(old);
  fnd::RefPtr<TableViewCell> cell = dataSource_->table(*this, idx);
  if (!cell) {
    fnd::logWarning(kTag, "the data source gave no cell for index ", idx);
    return;
  }
  // A cell handed back while still in use under another index moves here.
  used_.erase(std::remove(used_.begin(), used_.end(), cell), used_.end());
  freed_.erase(std::remove(freed_.begin(), freed_.end(), cell), freed_.end());
  cell->setIdx(idx);
  cell->setAnchorPoint({0, 0});
  cell->setPosition(offsetFromIndex(idx));
  if (cell->parent() != container()) {
    if (cell->parent()) cell->removeFromParentAndCleanup(false);
    container()->addChild(cell);
  }
  auto at = std::lower_bound(used_.begin(), used_.end(), idx, [](const auto& c, unsigned i) { return c->idx() < i; });
  used_.insert(at, cell);
}

void TableView::moveCellOutOfSight(TableViewCell* c) {
  fnd::RefPtr<TableViewCell> cell(c);
  used_.erase(std::remove(used_.begin(), used_.end(), cell), used_.end());
  cell->reset();
  if (cell->parent()) cell->removeFromParentAndCleanup(true);
  freed_.push_back(cell);
}

void TableView::onTouchEnded(Touch& touch) {
  bool tap = trackedTouch() == &touch && !isTouchMoved() && isVisibleInTree();
  ScrollView::onTouchEnded(touch);
  if (!tap || !delegate_) return;
  if (auto idx = indexFromOffset(container()->convertTouchToNodeSpace(touch))) {
    if (TableViewCell* c = cellAtIndex(*idx)) {
      fnd::RefPtr<TableViewCell> cell(c);
      delegate_->table(*this, *cell);
    }
  }
}

}  // namespace eng
