#pragma once
// The cells of the debug panel's table: a plain cell that knows its section and row, and four
// kinds that each own one control (a button, a switch, a segmented control, a slider with its
// value label) and report its changes to the cell's delegate with the section and row. The
// controls stand right-aligned: centre x = screen width - half the control's width - offset.
#include <string>
#include <vector>

#include "foundation/Ref.h"

class CustomCellDelegate {
 public:
  virtual ~CustomCellDelegate() = default;
  virtual void customCellButtonDidPushForSection(unsigned section, unsigned row) {}
  virtual void customCellSwitchValueDidChange(bool on, unsigned section, unsigned row) {}
  virtual void customCellSegmentValueDidChange(int index, unsigned section, unsigned row) {}
  virtual void customCellSliderValueDidTouchUp(float value, unsigned section, unsigned row) {}
};

class CustomCell : public fnd::Ref {
 public:
  enum class Kind { Plain, Button, Switch, Segment, Slider };
  explicit CustomCell(bool pad = false);
  virtual Kind kind() const { return Kind::Plain; }
  // The reuse identifier of the kind ("CellSwitch" ...).
  virtual const char* identifier() const { return "Cell"; }

  void setSection(unsigned section, unsigned row) {
    section_ = section;
    row_ = row;
  }
  unsigned section() const { return section_; }
  unsigned row() const { return row_; }
  void setDelegate(CustomCellDelegate* delegate) { delegate_ = delegate; }
  CustomCellDelegate* delegate() const { return delegate_; }
  void setText(const std::string& text) { text_ = text; }
  const std::string& text() const { return text_; }
  // Where a control of this width stands.
  float controlCenterX(float controlWidth) const;

 protected:
  CustomCellDelegate* delegate_ = nullptr;
  unsigned section_ = 0, row_ = 0;
  float _screenWidth = 480, _rightOffset = 20;
  std::string text_;
};

class CustomButtonCell : public CustomCell {
 public:
  using CustomCell::CustomCell;
  Kind kind() const override { return Kind::Button; }
  const char* identifier() const override { return "CellButton"; }
  void setButtonText(const std::string& title) { title_ = title; }
  const std::string& buttonText() const { return title_; }
  // Touch-up inside.
  void push();
  static constexpr float kWidth = 150;

 private:
  std::string title_;
};

class CustomSwitchCell : public CustomCell {
 public:
  using CustomCell::CustomCell;
  Kind kind() const override { return Kind::Switch; }
  const char* identifier() const override { return "CellSwitch"; }
  bool on() const { return on_; }
  void setOn(bool on) { on_ = on; }
  // The player flips it.
  void toggle(bool on);

 private:
  bool on_ = false;
};

class CustomSegmentCell : public CustomCell {
 public:
  using CustomCell::CustomCell;
  Kind kind() const override { return Kind::Segment; }
  const char* identifier() const override { return "CellSegment"; }
  void setItems(std::vector<std::string> items) {
    items_ = std::move(items);
    selectedIndex_ = -1;
  }
  const std::vector<std::string>& items() const { return items_; }
  int selectedIndex() const { return selectedIndex_; }
  void setSelectedIndex(int index) { selectedIndex_ = index; }
  // The player taps a segment.
  void select(int index);

 private:
  std::vector<std::string> items_;
  int selectedIndex_ = -1;
};

class CustomSliderCell : public CustomCell {
 public:
  using CustomCell::CustomCell;
  Kind kind() const override { return Kind::Slider; }
  const char* identifier() const override { return "CellSlider"; }
  // The range (whole numbers when discrete); the value moves to the minimum.
  void setMin(float min, float max, bool isDiscrete);
  // At least 0; the range widens to include it; its whole part when discrete.
  void setValue(float value);
  float value() const { return value_; }
  float minimum() const { return min_; }
  float maximum() const { return max_; }
  // The value label: "%i" when discrete, else "%f".
  std::string valueText() const;
  // The thumb moves (a discrete slider snaps), then is released.
  void slide(float value);
  void release();

 private:
  float min_ = 0, max_ = 1, value_ = 0;
  bool _isDiscrete = false;
};
