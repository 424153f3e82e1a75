#include "Debug/CustomCell.h"

#include <algorithm>
#include <cmath>

#include "foundation/Str.h"
#include "foundation/Value.h"

namespace {
// The text label stops this far short of the leftmost control.
constexpr float kTextGap = 8;
}  // namespace

CustomCell::CustomCell(bool pad, const char* identifier) : ui::TableViewCell(Style::Subtitle, identifier) {
  if (pad) {
    _screenWidth = 540;
    _rightOffset = 50;
  }
}

float CustomCell::controlCenterX(float controlWidth) const {
  return _screenWidth - std::round(controlWidth / 2) - _rightOffset;
}

void CustomCell::placeControl(ui::View& control) {
  // The centre is measured across the table (the screen), from which a grouped row is inset.
  const float x = controlCenterX(control.frame().size.width) - frame().minX();
  control.setCenter({x, frame().size.height / 2});
  setLabelsRightEdge(control.frame().minX() - kTextGap);
}

void CustomCell::layoutChanged() {
  placeControls();
  ui::TableViewCell::layoutChanged();
}

// --- the button ---

CustomButtonCell::CustomButtonCell(bool pad)
    : CustomCell(pad, "CellButton"), button_(ui::Button::create(ui::Button::Type::RoundedRect)) {
  button_->setFrame({0, 0, kWidth, kHeight});
  button_->onTouchUpInside([this] { push(); });
  addSubview(button_.get());
}

void CustomButtonCell::push() {
  if (delegate_) delegate_->customCellButtonDidPushForSection(section_, row_);
}

// --- the switch ---

CustomSwitchCell::CustomSwitchCell(bool pad) : CustomCell(pad, "CellSwitch"), switch_(ui::Switch::create()) {
  switch_->onValueChanged([this](bool on) {
    if (delegate_) delegate_->customCellSwitchValueDidChange(on, section_, row_);
  });
  addSubview(switch_.get());
}

void CustomSwitchCell::toggle(bool on) {
  switch_->setOn(on);
  if (delegate_) delegate_->customCellSwitchValueDidChange(on, section_, row_);
}

// --- the segments ---

CustomSegmentCell::CustomSegmentCell(bool pad)
    : CustomCell(pad, "CellSegment"), segments_(ui::SegmentedControl::create({}, {0, 0, kWidth, kHeight})) {
  segments_->onValueChanged([this](int index) {
    if (delegate_) delegate_->customCellSegmentValueDidChange(index, section_, row_);
  });
  addSubview(segments_.get());
}

void CustomSegmentCell::select(int index) {
  if (index < 0 || index >= int(items().size())) return;
  segments_->setSelectedSegmentIndex(index);
  if (delegate_) delegate_->customCellSegmentValueDidChange(index, section_, row_);
}

// --- the slider ---

CustomSliderCell::CustomSliderCell(bool pad)
    : CustomCell(pad, "CellSlider"), slider_(ui::Slider::create({0, 0, kWidth, kHeight})),
      label_(ui::Label::create({0, 0, kLabelWidth, kHeight})) {
  label_->setFont("Helvetica-Bold", 18);
  label_->setTextColor({0, 0, 0, 255});
  label_->setAlignment(eng::HAlign::Right);
  slider_->onValueChanged([this](float v) { slide(v); });
  slider_->onTouchUp([this](float) { release(); });
  addSubview(slider_.get());
  addSubview(label_.get());
  show();
}

void CustomSliderCell::placeControls() {
  placeControl(*slider_);
  label_->setFrame({slider_->frame().minX() - kLabelGap, slider_->frame().minY(), kLabelWidth, kHeight});
  setLabelsRightEdge(label_->frame().minX() - kTextGap);
}

void CustomSliderCell::show() {
  slider_->setRange(min_, max_);
  slider_->setValue(value_);
  label_->setText(valueText());
}

void CustomSliderCell::setMin(float min, float max, bool isDiscrete) {
  _isDiscrete = isDiscrete;
  min_ = isDiscrete ? std::floor(min) : min;
  max_ = isDiscrete ? std::ceil(max) : max;
  value_ = min_;
  show();
}

void CustomSliderCell::setValue(float value) {
  value = std::max(value, 0.0f);
  if (value < min_) min_ = _isDiscrete ? std::floor(value) : value;
  if (value > max_) max_ = _isDiscrete ? std::ceil(value) : value;
  value_ = _isDiscrete ? std::trunc(value) : value;
  show();
}

std::string CustomSliderCell::valueText() const {
  return _isDiscrete ? fnd::str::format("%i", {int(value_)}) : fnd::str::format("%f", {double(value_)});
}

void CustomSliderCell::slide(float value) {
  value = std::clamp(value, min_, max_);
  value_ = _isDiscrete ? std::round(value) : value;
  show();
}

void CustomSliderCell::release() {
  if (delegate_) delegate_->customCellSliderValueDidTouchUp(value_, section_, row_);
}
