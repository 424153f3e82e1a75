#include "ui/AlertView.h"

#include <algorithm>

#include "engine/Director.h"

namespace ui {

using eng::Color4B;
using eng::Rect;
using eng::Vec2;

namespace {
constexpr float kBoxWidth = 270, kPad = 16, kButtonHeight = 40;
eng::text::TextRequest titleRequest(const std::string& t) {
  eng::text::TextRequest q;
  q.text = t;
  q.font = "Helvetica-Bold";
  q.fontSize = 17;
  q.box = {kBoxWidth - 2 * kPad, 0};
  q.hAlign = eng::HAlign::Center;
  q.scale = viewPixelScale();
  return q;
}
eng::text::TextRequest messageRequest(const std::string& t) {
  auto q = titleRequest(t);
  q.font = "Helvetica";
  q.fontSize = 14;
  return q;
}
eng::text::TextRequest buttonRequest(const std::string& t) {
  eng::text::TextRequest q;
  q.text = t;
  q.font = "Helvetica-Bold";
  q.fontSize = 16;
  q.scale = viewPixelScale();
  return q;
}
}  // namespace

AlertView::AlertView(std::string title, std::string message, std::optional<std::string> cancel,
                     std::vector<std::string> others, Delegate delegate)
    : title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
  if (cancel) {
    hasCancel_ = true;
    buttons_.push_back(*cancel);
  }
  for (auto& o : others) buttons_.push_back(o);
  buttonText_.resize(buttons_.size());
}

void AlertView::show() {
  if (shown_) return;
  shown_ = true;
  laidOut_ = false;
  EngineHostView::shared().showAlert(this);
}

bool AlertView::isVisible() const { return EngineHostView::shared().visibleAlert() == this; }

void AlertView::dismissWithClickedButtonIndex(int index, bool) {
  if (!shown_) return;
  fnd::RefPtr<AlertView> keep(this);
  shown_ = false;
  pressed_ = pressId_ = -1;
  EngineHostView::shared().alertDismissed(this);
  if (delegate_) {
    auto d = delegate_;
    d(*this, index);
  }
}

void AlertView::layout() const {
  if (laidOut_) return;
  laidOut_ = true;
  auto* self = const_cast<AlertView*>(this);
  eng::Size t = title_.empty() ? eng::Size{} : self->titleText_.size(titleRequest(title_));
  eng::Size m = message_.empty() ? eng::Size{} : self->messageText_.size(messageRequest(message_));
  titleH_ = title_.empty() ? 0 : std::max(t.height, 20.0f);
  messageH_ = message_.empty() ? 0 : std::max(m.height, 17.0f);
  size_t n = buttons_.size();
  bool row = n == 2;
  float buttonsH = n == 0 ? 0 : (row ? kButtonHeight : kButtonHeight * float(n) + 8 * float(n - 1));
  float h = kPad + titleH_ + (messageH_ > 0 ? 8 + messageH_ : 0) + kPad + buttonsH + (n ? kPad : 0);
  eng::Size win = EngineHostView::shared().frame().size;
  if (win.width <= 0) win = eng::Director::shared().winSize();
  box_ = {(win.width - kBoxWidth) / 2, (win.height - h) / 2, kBoxWidth, h};
  buttonRects_.clear();
  float top = box_.maxY() - kPad - buttonsH;
  float inner = kBoxWidth - 2 * kPad;
  for (size_t i = 0; i < n; ++i) {
    if (row) {
      float w = (inner - 8) / 2;
      buttonRects_.push_back({box_.minX() + kPad + float(i) * (w + 8), top, w, kButtonHeight});
    } else {
      buttonRects_.push_back({box_.minX() + kPad, top + float(i) * (kButtonHeight + 8), inner, kButtonHeight});
    }
  }
}

Rect AlertView::boxFrame() const {
  layout();
  return box_;
}

Rect AlertView::buttonFrame(int index) const {
  layout();
  if (index < 0 || size_t(index) >= buttonRects_.size()) return {};
  return buttonRects_[size_t(index)];
}

void AlertView::touch(eng::TouchPhase phase, int id, Vec2 p) {
  layout();
  auto buttonAt = [&](Vec2 q) {
    for (size_t i = 0; i < buttonRects_.size(); ++i)
      if (buttonRects_[i].contains(q)) return int(i);
    return -1;
  };
  switch (phase) {
    case eng::TouchPhase::Began:
      if (pressId_ < 0) {
        int b = buttonAt(p);
        if (b >= 0) {
          pressed_ = b;
          pressId_ = id;
        }
      }
      break;
    case eng::TouchPhase::Moved: break;
    case eng::TouchPhase::Ended:
      if (id == pressId_) {
        int b = pressed_;
        pressed_ = pressId_ = -1;
        if (b >= 0 && buttonAt(p) == b) dismissWithClickedButtonIndex(b, true);
      }
      break;
    case eng::TouchPhase::Cancelled:
      if (id == pressId_) pressed_ = pressId_ = -1;
      break;
  }
}

void AlertView::draw(UIRenderer& r) {
  layout();
  eng::Size win = EngineHostView::shared().frame().size;
  r.fillRect({0, 0, win.width, win.height}, {0, 0, 0, 100});  // the dimmed screen behind
  r.fillRect(box_, kBoxColor);
  r.strokeRect(box_, {220, 220, 235, 255}, 2);
  float y = box_.minY() + kPad;
  if (const eng::Texture* t = title_.empty() ? nullptr : titleText_.get(titleRequest(title_))) {
    r.drawText(*t, {box_.midX() - t->contentSize().width / 2, y}, {255, 255, 255, 255});
  }
  y += titleH_ + 8;
  if (const eng::Texture* t = message_.empty() ? nullptr : messageText_.get(messageRequest(message_))) {
    r.drawText(*t, {box_.midX() - t->contentSize().width / 2, y}, {235, 235, 245, 255});
  }
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const Rect& b = buttonRects_[i];
    bool down = int(i) == pressed_;
    r.fillRect(b, down ? Color4B{120, 140, 190, 255} : Color4B{70, 88, 140, 255});
    r.strokeRect(b, {200, 205, 225, 255});
    if (const eng::Texture* t = buttonText_[i].get(buttonRequest(buttons_[i]))) {
      eng::Size s = t->contentSize();
      r.drawText(*t, {b.midX() - s.width / 2, b.midY() - s.height / 2}, {255, 255, 255, 255});
    }
  }
}

}  // namespace ui
