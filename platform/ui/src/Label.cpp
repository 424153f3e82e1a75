// One line of text in a frame.
#include "ui/Controls.h"

namespace ui {

eng::text::TextRequest Label::request() const {
  eng::text::TextRequest q;
  q.text = text_;
  q.font = font_;
  q.fontSize = fontSize_;
  q.scale = viewPixelScale();
  return q;
}

float Label::textWidth() { return text_.empty() ? 0 : cache_.size(request()).width; }

void Label::draw(UIRenderer& r, eng::Rect f) {
  View::draw(r, f);
  if (text_.empty()) return;
  const eng::text::TextRequest q = request();
  const eng::Size s = cache_.size(q);
  const eng::Texture* t = cache_.get(q);
  if (!t) return;
  float x = f.minX();
  if (align_ == eng::HAlign::Center) x = f.midX() - s.width / 2;
  else if (align_ == eng::HAlign::Right) x = f.maxX() - s.width;
  r.pushClip(f);
  r.drawText(*t, {x, f.midY() - s.height / 2}, color_);
  r.popClip();
}

}  // namespace ui
