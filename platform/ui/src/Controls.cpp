// Text fields, text views, buttons, switches and activity indicators, and the keyboard path.
#include <SDL.h>

#include <cmath>

#include "engine/AppWindow.h"
#include "engine/Director.h"
#include "foundation/Log.h"
#include "ui/Controls.h"

namespace ui {

using eng::Color4B;
using eng::Rect;
using eng::Vec2;

static size_t utf16Length(std::u32string_view s) {
  size_t n = 0;
  for (char32_t c : s) n += c > 0xFFFF ? 2 : 1;
  return n;
}

// --- keyboard ---

bool EngineHostView::handleSDLEvent(const void* raw) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
  if (!responder_) return false;
  if (e.type == SDL_TEXTINPUT) {
    typeText(e.text.text);
    return true;
  }
  if (e.type == SDL_KEYDOWN) {
    switch (e.key.keysym.sym) {
      case SDLK_BACKSPACE: typeBackspace(); return true;
      case SDLK_RETURN:
      case SDLK_KP_ENTER: typeReturn(); return true;
      default: return false;
    }
  }
  return false;
}

void EngineHostView::attachWindow(eng::AppWindow& window) {
  window.setEventListener([this](const void* event) { return handleSDLEvent(event); });
}

static void setTextInput(bool on) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (on) SDL_StartTextInput();
  else SDL_StopTextInput();
}

// --- TextField ---

bool TextField::isFirstResponder() const { return EngineHostView::shared().firstResponder() == this; }

bool TextField::becomeFirstResponder() {
  EngineHostView& host = EngineHostView::shared();
  if (host.firstResponder() == this) return true;
  if (!isShown() || !superview()) return false;
  if (auto* other = dynamic_cast<TextField*>(host.firstResponder())) other->resignFirstResponder();
  host.setFirstResponder(this);
  setTextInput(true);
  return true;
}

bool TextField::resignFirstResponder() {
  EngineHostView& host = EngineHostView::shared();
  if (host.firstResponder() != this) return true;
  fnd::RefPtr<TextField> keep(this);
  host.setFirstResponder(nullptr);
  setTextInput(false);
  if (delegate_) delegate_->didEndEditing(*this);
  return true;
}

void TextField::touchEnded(Vec2 p) {
  if (pointInside(p)) becomeFirstResponder();
}

void TextField::insertText(const std::string& utf8) {
  std::u32string typed = eng::text::decodeUTF8(utf8), kept;
  for (char32_t c : typed) {
    if (c < 0x20 || c == 0x7F) continue;                        // control characters are not text
    if (keyboard_ == Keyboard::ASCIICapable && c > 0x7E) continue;  // that keyboard has no such keys
    if (capitalize_ == Capitalize::AllCharacters && c >= 'a' && c <= 'z') c = c - 'a' + 'A';
    kept.push_back(c);
  }
  if (kept.empty()) return;
  std::string repl = eng::text::encodeUTF8(kept);
  size_t loc = utf16Length(eng::text::decodeUTF8(text_));
  if (delegate_ && !delegate_->shouldChange(*this, loc, 0, repl)) return;
  text_ += repl;
}

void TextField::deleteBackward() {
  std::u32string t = eng::text::decodeUTF8(text_);
  if (t.empty()) return;
  size_t len = t.back() > 0xFFFF ? 2 : 1;
  size_t loc = utf16Length(t) - len;
  if (delegate_ && !delegate_->shouldChange(*this, loc, len, "")) return;
  t.pop_back();
  text_ = eng::text::encodeUTF8(t);
}

void TextField::returnKey() {
  if (returnAuto_ && text_.empty()) return;  // the return key is off while there is no text
  fnd::RefPtr<TextField> keep(this);
  if (delegate_) delegate_->shouldReturn(*this);
}

void TextField::draw(UIRenderer& r, Rect f) {
  View::draw(r, f);
  bool editing = isFirstResponder();
  bool placeholder = text_.empty() && !placeholder_.empty();
  eng::text::TextRequest q;
  q.text = placeholder ? placeholder_ : text_;
  q.font = font_;
  q.fontSize = fontSize_;
  q.scale = viewPixelScale();
  eng::Size s = cache_.size(q);
  float x = f.minX() + 2, y = f.midY() - (s.height > 0 ? s.height : fontSize_) / 2;
  r.pushClip(f);
  if (const eng::Texture* t = cache_.get(q)) {
    Color4B c = placeholder ? Color4B{170, 170, 170, 255} : color_;
    // Long text keeps its end in view while editing.
    float over = s.width + 4 - f.size.width;
    r.drawText(*t, {editing && over > 0 ? x - over : x, y}, c);
  }
  if (editing) {
    float cx = std::fmin(f.minX() + 2 + (placeholder ? 0 : s.width), f.maxX() - 2);
    r.fillRect({cx, f.midY() - fontSize_ * 0.6f, 2, fontSize_ * 1.2f}, {60, 110, 220, 255});
  }
  r.popClip();
}

// --- TextView ---

void TextView::draw(UIRenderer& r, Rect f) {
  View::draw(r, f);
  eng::text::TextRequest q;
  q.text = text_;
  q.font = font_;
  q.fontSize = fontSize_;
  q.box = {f.size.width - 16, 0};
  q.hAlign = align_;
  q.scale = viewPixelScale();
  r.pushClip(f);
  if (const eng::Texture* t = cache_.get(q)) r.drawText(*t, {f.minX() + 8, f.minY() + 8}, color_);
  r.popClip();
}

// --- Button ---

Button::Button(Type t) : type_(t) {
  if (t == Type::InfoLight) {
    setFrame({0, 0, 18, 19});
  } else if (t == Type::RoundedRect) {
    setBackgroundColor({255, 255, 255, 255});
  }
  colors_[State::Normal] = t == Type::Custom ? Color4B{255, 255, 255, 255} : Color4B{50, 79, 133, 255};
}

Button::State Button::state() const {
  if (highlighted_) return State::Highlighted;
  if (selected_) return State::Selected;
  return State::Normal;
}

std::string Button::title(State s) const {
  auto it = titles_.find(s);
  if (it != titles_.end()) return it->second;
  it = titles_.find(State::Normal);
  return it != titles_.end() ? it->second : std::string();
}

Color4B Button::titleColor(State s) const {
  auto it = colors_.find(s);
  if (it != colors_.end()) return it->second;
  return colors_.at(State::Normal);
}

void Button::touchEnded(Vec2 p) {
  bool inside = pointInside(p);
  highlighted_ = false;
  if (inside && action_) {
    auto action = action_;
    fnd::RefPtr<Button> keep(this);
    action();
  }
}

void Button::draw(UIRenderer& r, Rect f) {
  View::draw(r, f);
  if (type_ == Type::RoundedRect) r.strokeRect(f, {170, 170, 170, 255});
  std::string t = title(state());
  if (type_ == Type::InfoLight && t.empty()) {
    // A light ring with an "i".
    Color4B c = highlighted_ ? Color4B{200, 200, 200, 255} : Color4B{255, 255, 255, 255};
    r.strokeRect(f, c, 2);
    r.fillRect({f.midX() - 1, f.minY() + 4, 2, 2}, c);
    r.fillRect({f.midX() - 1, f.minY() + 8, 2, f.size.height - 12}, c);
    return;
  }
  if (t.empty()) return;
  eng::text::TextRequest q;
  q.text = t;
  q.font = font_;
  q.fontSize = fontSize_;
  q.scale = viewPixelScale();
  eng::Size s = cache_.size(q);
  if (const eng::Texture* tex = cache_.get(q))
    r.drawText(*tex, {f.midX() - s.width / 2, f.midY() - s.height / 2}, titleColor(state()));
}

// --- Switch ---

Switch::Switch(Vec2 origin) : View(Rect{origin.x, origin.y, 79, 27}) {}

void Switch::layoutChanged() {
  Rect f = frame();
  if (f.size.width != 79 || f.size.height != 27) setFrame({f.origin.x, f.origin.y, 79, 27});
}

void Switch::touchEnded(Vec2 p) {
  if (!pointInside(p)) return;
  on_ = !on_;
  if (action_) {
    auto action = action_;
    fnd::RefPtr<Switch> keep(this);
    action(on_);
  }
}

void Switch::draw(UIRenderer& r, Rect f) {
  r.fillRect(f, on_ ? Color4B{0, 127, 234, 255} : Color4B{238, 238, 238, 255});
  r.strokeRect(f, {150, 150, 150, 255});
  float knob = f.size.height - 2;
  float x = on_ ? f.maxX() - knob - 1 : f.minX() + 1;
  r.fillRect({x, f.minY() + 1, knob, knob}, {255, 255, 255, 255});
  r.strokeRect({x, f.minY() + 1, knob, knob}, {180, 180, 180, 255});
}

// --- ActivityIndicator ---

ActivityIndicator::ActivityIndicator(Style s) : style_(s) {
  float side = s == Style::WhiteLarge ? 37 : 20;
  setFrame({0, 0, side, side});
}

void ActivityIndicator::draw(UIRenderer& r, Rect f) {
  if (!animating_ && hidesWhenStopped_) return;
  View::draw(r, f);
  Color4B base = style_ == Style::Gray ? Color4B{128, 128, 128, 255} : Color4B{255, 255, 255, 255};
  // Twelve spokes; the bright one goes round once a second.
  int lead = int(eng::Director::shared().totalTime() * 12) % 12;
  float radius = f.size.width / 2, dot = f.size.width / 8;
  for (int i = 0; i < 12; ++i) {
    double a = i * M_PI / 6;
    float cx = f.midX() + float(std::sin(a)) * (radius - dot), cy = f.midY() - float(std::cos(a)) * (radius - dot);
    Color4B c = base;
    int age = (lead - i + 12) % 12;
    c.a = uint8_t(animating_ ? 255 - age * 17 : 120);
    r.fillRect({cx - dot / 2, cy - dot / 2, dot, dot}, c);
  }
}

}  // namespace ui
