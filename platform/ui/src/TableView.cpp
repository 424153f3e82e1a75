// The table: sections laid out top to bottom, the cells placed by the scroll offset, the grouped
// style's white blocks and the rows' separators drawn under the cells.
#include "ui/TableView.h"

#include <algorithm>

namespace ui {

using eng::Color4B;
using eng::Rect;
using eng::Vec2;

namespace {
constexpr float kMargin = 10;
constexpr Color4B kGroupedBackground = {197, 204, 212, 255};
constexpr Color4B kGroupedHeaderText = {76, 86, 108, 255};
constexpr Color4B kPlainHeaderBar = {150, 160, 175, 255};
constexpr Color4B kBlockBorder = {171, 171, 171, 255};
constexpr Color4B kSeparator = {210, 210, 210, 255};
constexpr Color4B kWhite = {255, 255, 255, 255};
}  // namespace

// --- TableViewCell ---

TableViewCell::TableViewCell(Style style, std::string reuseIdentifier)
    : style_(style), identifier_(std::move(reuseIdentifier)), text_(Label::create()), detail_(Label::create()) {
  text_->setFont("Helvetica-Bold", 17);
  detail_->setFont("Helvetica", 14);
  detail_->setTextColor({128, 128, 128, 255});
  addSubview(text_.get());
  addSubview(detail_.get());
}

void TableViewCell::layOutLabels() {
  const eng::Size size = frame().size;
  const float right = labelsRight_ > 0 ? labelsRight_ : size.width - kMargin;
  const float width = std::max(0.0f, right - kMargin);
  const bool twoLines = style_ == Style::Subtitle && !detail_->text().empty();
  if (twoLines) {
    text_->setFrame({kMargin, 2, width, size.height * 0.55f});
    detail_->setFrame({kMargin, size.height * 0.55f, width, size.height * 0.4f});
  } else {
    text_->setFrame({kMargin, 0, width, size.height});
    detail_->setFrame({kMargin, size.height, width, 0});
  }
}

// --- TableView ---

TableView::TableView(Rect frame, Style style) : View(frame), style_(style) {
  setBackgroundColor(style == Style::Grouped ? kGroupedBackground : kWhite);
  setClipsToBounds(true);
}

unsigned TableView::numberOfRowsInSection(unsigned section) const {
  return section < sections_.size() ? unsigned(sections_[section].cells.size()) : 0;
}

TableViewCell* TableView::cellForRow(unsigned section, unsigned row) const {
  if (section >= sections_.size() || row >= sections_[section].cells.size()) return nullptr;
  return sections_[section].cells[row].get();
}

float TableView::headerHeight(const Section& s) const {
  if (s.header->text().empty()) return 0;
  return style_ == Style::Grouped ? kGroupedHeader : kPlainHeader;
}

float TableView::rowsTop(const Section& s) const { return s.top + headerHeight(s); }

Rect TableView::rectForRow(unsigned section, unsigned row) const {
  if (section >= sections_.size()) return {};
  const bool grouped = style_ == Style::Grouped;
  const float x = grouped ? kGroupedInset : 0;
  return {x, rowsTop(sections_[section]) + rowHeight_ * float(row), frame().size.width - 2 * x, rowHeight_};
}

Rect TableView::rectForHeaderInSection(unsigned section) const {
  if (section >= sections_.size()) return {};
  return {0, sections_[section].top, frame().size.width, headerHeight(sections_[section])};
}

float TableView::contentHeight() const { return height_; }

void TableView::setContentOffset(float y) {
  offset_ = std::clamp(y, 0.0f, std::max(0.0f, height_ - frame().size.height));
  place();
}

void TableView::reloadData() {
  for (Section& s : sections_) {
    s.header->removeFromSuperview();
    for (auto& c : s.cells) c->removeFromSuperview();
  }
  sections_.clear();
  const bool grouped = style_ == Style::Grouped;
  float y = grouped ? kGroupedTop : 0;
  const unsigned count = dataSource_ ? dataSource_->numberOfSections(*this) : 0;
  for (unsigned s = 0; s < count; ++s) {
    Section section;
    section.header = Label::create();
    section.header->setFont("Helvetica-Bold", 17);
    section.header->setTextColor(grouped ? kGroupedHeaderText : kWhite);
    section.header->setText(dataSource_->titleForHeaderInSection(*this, s));
    section.top = y;
    addSubview(section.header.get());
    const unsigned rows = dataSource_->numberOfRowsInSection(*this, s);
    for (unsigned r = 0; r < rows; ++r) {
      fnd::RefPtr<TableViewCell> cell = dataSource_->cellForRow(*this, s, r);
      if (!cell) cell = fnd::makeRef<TableViewCell>();  // a row without a cell stays empty
      addSubview(cell.get());
      section.cells.push_back(cell);
    }
    y = rowsTop(section) + rowHeight_ * float(rows) + (grouped ? kGroupedGap : 0);
    sections_.push_back(std::move(section));
  }
  height_ = y;
  setContentOffset(offset_);
}

void TableView::place() {
  const float visible = frame().size.height;
  for (unsigned s = 0; s < sections_.size(); ++s) {
    Section& section = sections_[s];
    const Rect head = rectForHeaderInSection(s);
    if (style_ == Style::Grouped) section.header->setFrame({2 * kMargin, head.minY() + 8 - offset_, head.size.width - 4 * kMargin, head.size.height - 8});
    else section.header->setFrame({kMargin, head.minY() - offset_, head.size.width - 2 * kMargin, head.size.height});
    for (unsigned r = 0; r < section.cells.size(); ++r) {
      Rect at = rectForRow(s, r);
      at.origin.y -= offset_;
      section.cells[r]->setFrame(at);
      // Rows wholly out of sight are hidden, so they take no touches.
      section.cells[r]->setHidden(at.maxY() <= 0 || at.minY() >= visible);
    }
  }
}

View* TableView::hitTest(Vec2 p) {
  View* hit = View::hitTest(p);
  if (!hit) return nullptr;
  return hit->isControl() ? hit : this;
}

void TableView::touchBegan(Vec2 p) {
  dragStartY_ = p.y;
  dragStartOffset_ = offset_;
}

void TableView::touchMoved(Vec2 p) { setContentOffset(dragStartOffset_ - (p.y - dragStartY_)); }

void TableView::draw(UIRenderer& r, Rect f) {
  View::draw(r, f);
  r.pushClip(f);
  for (unsigned s = 0; s < sections_.size(); ++s) {
    const unsigned rows = unsigned(sections_[s].cells.size());
    if (style_ == Style::Plain && headerHeight(sections_[s]) > 0) {
      const Rect head = rectForHeaderInSection(s);
      r.fillRect({f.minX(), f.minY() + head.minY() - offset_, f.size.width, head.size.height}, kPlainHeaderBar);
    }
    if (rows == 0) continue;
    const Rect first = rectForRow(s, 0);
    const Rect block{f.minX() + first.minX(), f.minY() + first.minY() - offset_, first.size.width, rowHeight_ * float(rows)};
    if (block.maxY() < f.minY() || block.minY() > f.maxY()) continue;
    r.fillRect(block, kWhite);
    for (unsigned row = 1; row < rows; ++row)
      r.fillRect({block.minX(), block.minY() + rowHeight_ * float(row), block.size.width, 1}, kSeparator);
    if (style_ == Style::Grouped) r.strokeRect(block, kBlockBorder);
    else r.fillRect({block.minX(), block.maxY() - 1, block.size.width, 1}, kSeparator);
  }
  r.popClip();
}

}  // namespace ui
