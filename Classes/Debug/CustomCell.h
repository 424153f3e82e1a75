#pragma once
// The cells of the debug panel's table: a plain cell that knows its section and row, and four
// kinds that each own one platform control (a button, a switch, a segmented control, a slider
// with its value label) and report its changes to the cell's delegate with the section and row,
// whether a finger moved the control or the code played the move. The controls stand
// right-aligned: centre x (across the table) = screen width - half the control's width -
// offset, centre y the cell's middle.
#include <string>
#include <vector>

#include "ui/Controls.h"
#include "ui/TableView.h"

class CustomCellDelegate {
 public:
  virtual ~CustomCellDelegate() = default;
  virtual void customCellButtonDidPushForSection(unsigned section, unsigned row) {}
  virtual void customCellSwitchValueDidChange(bool on, unsigned section, unsigned row) {}
  virtual void customCellSegmentValueDidChange(int index, unsigned section, unsigned row) {}
  virtual void customCellSliderValueDidTouchUp(float value, unsigned section, unsigned row) {}
};

class CustomCell : public ui::TableViewCell {
 public:
  enum class Kind { Plain, Button, Switch, Segment, Slider };
  explicit CustomCell(bool pad = false, const char* identifier = "Cell");
  virtual Kind cellKind() const { return Kind::Plain; }
  // The reuse identifier of the kind ("CellSwitch" ...).
  const char* identifier() const { return reuseIdentifier().c_str(); }

  void setSection(unsigned section, unsigned row) {
    section_ = section;
    row_ = row;
  }
  unsigned section() const { return section_; }
  unsigned row() const { return row_; }
  void setDelegate(CustomCellDelegate* delegate) { delegate_ = delegate; }
  CustomCellDelegate* delegate() const { return delegate_; }
  void setText(const std::string& text) { textLabel().setText(text); }
  const std::string& text() const { return textLabel().text(); }
  // Where a control of this width stands.
  float controlCenterX(float controlWidth) const;

 protected:
  // Puts the cell's control at its place; the text label ends short of it.
  void placeControl(ui::View& control);
  void layoutChanged() override;
  virtual void placeControls() {}

  CustomCellDelegate* delegate_ = nullptr;
  unsigned section_ = 0, row_ = 0;
  float _screenWidth = 480, _rightOffset = 20;
};

class CustomButtonCell : public CustomCell {
 public:
  static constexpr float kWidth = 150, kHeight = 30;
  explicit CustomButtonCell(bool pad = false);
  Kind cellKind() const override { return Kind::Button; }
  void setButtonText(const std::string& title) { button_->setTitle(title, ui::Button::State::Normal); }
  std::string buttonText() const { return button_->title(ui::Button::State::Normal); }
  ui::Button& button() { return *button_; }
  // Touch-up inside.
  void push();

 protected:
  void placeControls() override { placeControl(*button_); }

 private:
  fnd::RefPtr<ui::Button> button_;
};

class CustomSwitchCell : public CustomCell {
 public:
  explicit CustomSwitchCell(bool pad = false);
  Kind cellKind() const override { return Kind::Switch; }
  bool on() const { return switch_->isOn(); }
  void setOn(bool on) { switch_->setOn(on); }
  ui::Switch& control() { return *switch_; }
  // The player flips it.
  void toggle(bool on);

 protected:
  void placeControls() override { placeControl(*switch_); }

 private:
  fnd::RefPtr<ui::Switch> switch_;
};

class CustomSegmentCell : public CustomCell {
 public:
  static constexpr float kWidth = 350, kHeight = 30;
  explicit CustomSegmentCell(bool pad = false);
  Kind cellKind() const override { return Kind::Segment; }
  void setItems(std::vector<std::string> items) { segments_->setItems(std::move(items)); }
  const std::vector<std::string>& items() const { return segments_->items(); }
  int selectedIndex() const { return segments_->selectedSegmentIndex(); }
  void setSelectedIndex(int index) { segments_->setSelectedSegmentIndex(index); }
  ui::SegmentedControl& control() { return *segments_; }
  // The player taps a segment.
  void select(int index);

 protected:
  void placeControls() override { placeControl(*segments_); }

 private:
  fnd::RefPtr<ui::SegmentedControl> segments_;
};

class CustomSliderCell : public CustomCell {
 public:
  static constexpr float kWidth = 240, kHeight = 30, kLabelWidth = 70, kLabelGap = 80;
  explicit CustomSliderCell(bool pad = false);
  Kind cellKind() const override { return Kind::Slider; }
  // The range (whole numbers when discrete); the value moves to the minimum.
  void setMin(float min, float max, bool isDiscrete);
  // At least 0; the range widens to include it; its whole part when discrete.
  void setValue(float value);
  float value() const { return value_; }
  float minimum() const { return min_; }
  float maximum() const { return max_; }
  // The value label: "%i" when discrete, else "%f".
  std::string valueText() const;
  ui::Slider& control() { return *slider_; }
  ui::Label& valueLabel() { return *label_; }
  // The thumb moves (a discrete slider snaps), then is released.
  void slide(float value);
  void release();

 protected:
  void placeControls() override;

 private:
  // The slider and the label show the range and the value.
  void show();
  fnd::RefPtr<ui::Slider> slider_;
  fnd::RefPtr<ui::Label> label_;
  float min_ = 0, max_ = 1, value_ = 0;
  bool _isDiscrete = false;
};
