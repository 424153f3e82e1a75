// Text fields, text views, buttons, switches and activity indicators, and the keyboard path.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/AppWindow.h"
#include "engine/Director.h"
#include "engine/Texture.h"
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
  if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) {
    if (!e.key.repeat) typeEscape();
    return true;
  }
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

static void setTextInput(bool on) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (on) SDL_StartTextInput();
  else SDL_StopTextInput();
}

void EngineHostView::attachWindow(eng::AppWindow& window) {
  window.setEventListener([this](const void* event) { return handleSDLEvent(event); });
  // SDL starts its text input with the video; it runs only while a field is being edited.
  setTextInput(dynamic_cast<TextField*>(responder_) != nullptr);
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

void TextField::cancelEditing() {
  EngineHostView& host = EngineHostView::shared();
  if (host.firstResponder() != this) return;
  fnd::RefPtr<TextField> keep(this);
  host.setFirstResponder(nullptr);
  setTextInput(false);
  if (delegate_) delegate_->didCancelEditing(*this);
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
  const float shownWidth = s.width > 0 ? s.width : 0;
  float x = align_ == eng::HAlign::Center ? f.midX() - shownWidth / 2
            : align_ == eng::HAlign::Right ? f.maxX() - 2 - shownWidth
                                           : f.minX() + 2;
  // Long text keeps its end in view while editing.
  const float over = x + shownWidth + 4 - f.maxX();
  if (editing && over > 0) x -= over;
  x = editing && over > 0 ? x : std::fmax(x, f.minX() + 2);
  const float y = f.midY() - (s.height > 0 ? s.height : fontSize_) / 2;
  r.pushClip(f);
  if (const eng::Texture* t = cache_.get(q)) r.drawText(*t, {x, y}, placeholder ? Color4B{170, 170, 170, 255} : color_);
  if (editing) {
    // The caret stands after the text (before the placeholder), as tall as a line of it.
    const float cx = std::fmin(placeholder ? x : x + shownWidth + 1, f.maxX() - 2);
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

namespace {

// A white rounded bar (a pill, or a disc when it is as wide as high) of `size` points, its edge
// smoothed over one pixel, as a texture to tint; one per size and pixel scale, made once.
const eng::Texture* roundedBar(eng::Size size, float scale) {
  static std::map<std::pair<int, int>, fnd::RefPtr<eng::Texture>> made;
  const int w = std::max(1, int(std::lround(size.width * scale))), h = std::max(1, int(std::lround(size.height * scale)));
  const auto key = std::make_pair(w, h);
  if (auto it = made.find(key); it != made.end()) return it->second.get();
  eng::Image img{w, h, std::vector<uint32_t>(size_t(w) * size_t(h), 0)};
  const float radius = h / 2.0f;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Distance from the bar's middle line segment, less the radius: inside where negative.
      const float px = x + 0.5f, py = y + 0.5f;
      const float cx = std::clamp(px, radius, float(w) - radius);
      const float d = std::hypot(px - cx, py - radius) - radius;
      const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
      img.pixels[size_t(y) * size_t(w) + size_t(x)] = eng::packRGBA(255, 255, 255, uint8_t(std::lround(cover * 255)));
    }
  auto tex = eng::Texture::create(std::move(img), scale);
  return (made[key] = tex).get();
}

void drawBar(UIRenderer& r, Rect f, Color4B color, float scale) {
  if (const eng::Texture* t = roundedBar(f.size, scale)) r.drawText(*t, f.origin, color);
}

}  // namespace

// The switch as a device draws one: a rounded track, green when on and pale grey when off, with a
// white knob in a faint rim at the end it is switched to.
void Switch::draw(UIRenderer& r, Rect f) {
  const float scale = viewPixelScale();
  const Color4B rim{200, 200, 204, 255}, on{76, 196, 100, 255}, off{236, 236, 240, 255};
  drawBar(r, f, on_ ? on : rim, scale);
  if (!on_) drawBar(r, {f.minX() + 1.5f, f.minY() + 1.5f, f.size.width - 3, f.size.height - 3}, off, scale);
  const float knob = f.size.height - 3;
  const float x = on_ ? f.maxX() - knob - 1.5f : f.minX() + 1.5f;
  drawBar(r, {x - 0.5f, f.minY() + 1, knob + 1, knob + 1}, {160, 160, 166, 255}, scale);
  drawBar(r, {x, f.minY() + 1.5f, knob, knob}, {255, 255, 255, 255}, scale);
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
