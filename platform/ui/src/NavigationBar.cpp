// The navigation bar: the tint with a lighter upper half and a dark bottom line, the title, and
// the right button drawn as a bordered button in a darker shade of the tint.
#include "ui/NavigationBar.h"

#include <algorithm>

namespace ui {

using eng::Color4B;
using eng::Rect;

namespace {
constexpr float kButtonHeight = 24, kButtonPad = 10, kEdge = 5;

Color4B shade(Color4B c, float by) {
  auto one = [by](uint8_t v) { return uint8_t(std::clamp(float(v) * by, 0.0f, 255.0f)); };
  return {one(c.r), one(c.g), one(c.b), c.a};
}
}  // namespace

NavigationBar::NavigationBar(float width) : View(Rect{0, 0, width, kHeight}), title_(Label::create()) {
  title_->setFont("Helvetica-Bold", 18);
  title_->setTextColor({255, 255, 255, 255});
  title_->setAlignment(eng::HAlign::Center);
  addSubview(title_.get());
  layoutChanged();
}

void NavigationBar::setRightButton(const std::string& title, std::function<void()> action) {
  if (right_) right_->removeFromSuperview();
  right_ = nullptr;
  if (title.empty()) return;
  right_ = Button::create(Button::Type::Custom);
  right_->setTitle(title, Button::State::Normal);
  right_->setFont("Helvetica-Bold", 13);
  right_->onTouchUpInside(std::move(action));
  addSubview(right_.get());
  layoutChanged();
}

void NavigationBar::layoutChanged() {
  const eng::Size size = frame().size;
  float buttonWidth = 0;
  if (right_) {
    Label measure;
    measure.setFont("Helvetica-Bold", 13);
    measure.setText(right_->title(Button::State::Normal));
    buttonWidth = std::max(50.0f, measure.textWidth() + 2 * kButtonPad);
    right_->setFrame({size.width - kEdge - buttonWidth, (size.height - kButtonHeight) / 2, buttonWidth, kButtonHeight});
  }
  // The title stays centred on the bar and clear of the button.
  const float side = buttonWidth + 2 * kEdge;
  title_->setFrame({side, 0, std::max(0.0f, size.width - 2 * side), size.height});
}

void NavigationBar::draw(UIRenderer& r, Rect f) {
  r.fillRect(f, tint_);
  r.fillRect({f.minX(), f.minY(), f.size.width, f.size.height / 2}, shade(tint_, 1.15f));
  r.fillRect({f.minX(), f.maxY() - 1, f.size.width, 1}, shade(tint_, 0.6f));
  if (right_) {
    const Rect b = right_->frame();
    const Rect at{f.minX() + b.minX(), f.minY() + b.minY(), b.size.width, b.size.height};
    r.fillRect(at, shade(tint_, right_->isHighlighted() ? 0.55f : 0.75f));
    r.strokeRect(at, shade(tint_, 0.45f));
  }
}

}  // namespace ui
