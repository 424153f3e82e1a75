#include "Debug/CustomCell.h"

#include <algorithm>
#include <cmath>

#include "foundation/Str.h"
#include "foundation/Value.h"

CustomCell::CustomCell(bool pad) {
  if (pad) {
    _screenWidth = 540;
    _rightOffset = 50;
  }
}

float CustomCell::controlCenterX(float controlWidth) const {
  return _screenWidth - std::round(controlWidth / 2) - _rightOffset;
}

void CustomButtonCell::push() {
  if (delegate_) delegate_->customCellButtonDidPushForSection(section_, row_);
}

void CustomSwitchCell::toggle(bool on) {
  on_ = on;
  if (delegate_) delegate_->customCellSwitchValueDidChange(on, section_, row_);
}

void CustomSegmentCell::select(int index) {
  if (index < 0 || index >= int(items_.size())) return;
  selectedIndex_ = index;
  if (delegate_) delegate_->customCellSegmentValueDidChange(index, section_, row_);
}

void CustomSliderCell::setMin(float min, float max, bool isDiscrete) {
  _isDiscrete = isDiscrete;
  min_ = isDiscrete ? std::floor(min) : min;
  max_ = isDiscrete ? std::ceil(max) : max;
  value_ = min_;
}

void CustomSliderCell::setValue(float value) {
  value = std::max(value, 0.0f);
  if (value < min_) min_ = _isDiscrete ? std::floor(value) : value;
  if (value > max_) max_ = _isDiscrete ? std::ceil(value) : value;
  value_ = _isDiscrete ? std::trunc(value) : value;
}

std::string CustomSliderCell::valueText() const {
  return _isDiscrete ? fnd::str::format("%i", {int(value_)}) : fnd::str::format("%f", {double(value_)});
}

void CustomSliderCell::slide(float value) {
  value = std::clamp(value, min_, max_);
  value_ = _isDiscrete ? std::round(value) : value;
}

void CustomSliderCell::release() {
  if (delegate_) delegate_->customCellSliderValueDidTouchUp(value_, section_, row_);
}
