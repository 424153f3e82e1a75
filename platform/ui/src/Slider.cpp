// The slider: a track, the part left of the thumb in the tint, and the thumb.
#include <algorithm>

#include "ui/Controls.h"

namespace ui {

using eng::Color4B;
using eng::Rect;
using eng::Vec2;

void Slider::setRange(float minimum, float maximum) {
  min_ = minimum;
  max_ = std::max(minimum, maximum);
  setValue(value_);
}

void Slider::setValue(float value) { value_ = std::clamp(value, min_, max_); }

float Slider::valueAt(float x) const {
  const float track = frame().size.width - kThumb;
  if (track <= 0) return min_;
  const float share = std::clamp((x - kThumb / 2) / track, 0.0f, 1.0f);
  return min_ + share * (max_ - min_);
}

void Slider::follow(Vec2 p) {
  setValue(valueAt(p.x));
  if (changed_) {
    auto action = changed_;
    fnd::RefPtr<Slider> keep(this);
    action(value_);
  }
}

void Slider::touchBegan(Vec2 p) {
  tracking_ = true;
  follow(p);
}

void Slider::touchMoved(Vec2 p) {
  if (tracking_) follow(p);
}

void Slider::touchEnded(Vec2 p) {
  if (!tracking_) return;
  follow(p);
  tracking_ = false;
  if (up_) {
    auto action = up_;
    fnd::RefPtr<Slider> keep(this);
    action(value_);
  }
}

void Slider::draw(UIRenderer& r, Rect f) {
  View::draw(r, f);
  const float share = max_ > min_ ? (value_ - min_) / (max_ - min_) : 0;
  const float left = f.minX() + kThumb / 2, track = std::max(0.0f, f.size.width - kThumb);
  const float thumbX = left + share * track;
  const float y = f.midY() - 4.5f;
  r.fillRect({left, y, thumbX - left, 9}, {60, 130, 230, 255});
  r.fillRect({thumbX, y, left + track - thumbX, 9}, {250, 250, 250, 255});
  r.strokeRect({left, y, track, 9}, {120, 120, 120, 255});
  const Rect thumb{thumbX - kThumb / 2, f.midY() - kThumb / 2, kThumb, kThumb};
  r.fillRect(thumb, tracking_ ? Color4B{225, 225, 225, 255} : Color4B{245, 245, 245, 255});
  r.strokeRect(thumb, {130, 130, 130, 255});
}

}  // namespace ui
