#pragma once
// A vertically scrolled table of sections and rows, filled from a data source, and its cells.
// The plain style runs rows the table's full width under thin section bars; the grouped style
// sets each section's rows in an inset white block under its header text, on the table's
// background colour. The table asks for every row's cell once a reload (tables here hold a few
// dozen rows) and keeps them. A drag that begins off a control scrolls the table, following the
// finger; a touch that begins on a control in a cell goes to the control.
#include <string>
#include <vector>

#include "ui/Controls.h"
#include "ui/View.h"

namespace ui {

class TableViewCell : public View {
 public:
  enum class Style { Default, Subtitle };
  explicit TableViewCell(Style style = Style::Default, std::string reuseIdentifier = {});
  Style style() const { return style_; }
  const std::string& reuseIdentifier() const { return identifier_; }
  // The title at the left (bold); the subtitle style adds a smaller grey line under it when the
  // detail has text. The labels are laid out when the cell's frame is set (the table sets it).
  Label& textLabel() { return *text_; }
  const Label& textLabel() const { return *text_; }
  Label& detailTextLabel() { return *detail_; }
  // The labels' right edge, in the cell's coordinates (a cell whose control stands on the right
  // keeps its text clear of it); 0 is the cell's width less the margin.
  void setLabelsRightEdge(float x) {
    labelsRight_ = x;
    layOutLabels();
  }

 protected:
  void layoutChanged() override { layOutLabels(); }

 private:
  void layOutLabels();
  Style style_;
  std::string identifier_;
  fnd::RefPtr<Label> text_, detail_;
  float labelsRight_ = 0;
};

class TableView : public View {
 public:
  enum class Style { Plain, Grouped };
  struct DataSource {
    virtual ~DataSource() = default;
    virtual unsigned numberOfSections(TableView&) { return 1; }
    virtual unsigned numberOfRowsInSection(TableView&, unsigned section) = 0;
    virtual std::string titleForHeaderInSection(TableView&, unsigned /*section*/) { return {}; }
    virtual fnd::RefPtr<TableViewCell> cellForRow(TableView&, unsigned section, unsigned row) = 0;
  };
  // Grouped: the space above the first section, a header's height and the space after a
  // section. Plain: a header bar's height.
  static constexpr float kGroupedTop = 10, kGroupedHeader = 36, kGroupedGap = 10, kGroupedInset = 10;
  static constexpr float kPlainHeader = 22;

  TableView(eng::Rect frame, Style style);
  static fnd::RefPtr<TableView> create(eng::Rect frame, Style style) { return fnd::makeRef<TableView>(frame, style); }
  Style style() const { return style_; }
  void setDataSource(DataSource* d) { dataSource_ = d; }
  void setRowHeight(float h) { rowHeight_ = h; }
  float rowHeight() const { return rowHeight_; }
  // Asks the data source for the sections and every row's cell, and lays them out.
  void reloadData();
  unsigned numberOfSections() const { return unsigned(sections_.size()); }
  unsigned numberOfRowsInSection(unsigned section) const;
  // The cell of a row since the last reload, null when there is none.
  TableViewCell* cellForRow(unsigned section, unsigned row) const;
  // In the content's coordinates (0 is the top of the content, unscrolled).
  eng::Rect rectForRow(unsigned section, unsigned row) const;
  eng::Rect rectForHeaderInSection(unsigned section) const;
  float contentHeight() const;
  // How far the content is scrolled up, kept between 0 and what the content overhangs.
  void setContentOffset(float y);
  float contentOffset() const { return offset_; }

  View* hitTest(eng::Vec2 p) override;
  void draw(UIRenderer& r, eng::Rect hostFrame) override;
  void touchBegan(eng::Vec2 p) override;
  void touchMoved(eng::Vec2 p) override;

 protected:
  void layoutChanged() override { place(); }

 private:
  struct Section {
    fnd::RefPtr<Label> header;
    std::vector<fnd::RefPtr<TableViewCell>> cells;
    float top = 0;  // the header's top in the content
  };
  float rowsTop(const Section& s) const;
  float headerHeight(const Section& s) const;
  // Sets every cell and header where the offset puts it.
  void place();
  Style style_;
  DataSource* dataSource_ = nullptr;
  float rowHeight_ = 44;
  std::vector<Section> sections_;
  float offset_ = 0, height_ = 0;
  float dragStartY_ = 0, dragStartOffset_ = 0;
};

}  // namespace ui
