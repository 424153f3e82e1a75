#include "ui/Controls.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"
#include "engine/EngineView.h"
#include "engine/TouchDispatcher.h"
#include "engine/RenderContext.h"
#include "foundation/Log.h"
#include "ui/AlertView.h"

namespace ui {

using eng::Color4B;
using eng::Rect;
using eng::Vec2;

float viewPixelScale() {
  const float s = eng::Director::shared().contentScaleFactor();
  return s > 0 ? s : 1;
}

// --- UIRenderer ---

Color4B UIRenderer::faded(Color4B c) const {
  c.a = uint8_t(std::lround(c.a * alpha_));
  return c;
}

Rect UIRenderer::folded(const Rect& r) const {
  if (foldScale_ == 1) return r;
  const float a = foldX(r.minX()), b = foldX(r.maxX());
  return {std::min(a, b), r.minY(), std::fabs(b - a), r.size.height};
}

void UIRenderer::fillRect(const Rect& rect, Color4B color) { fillHorizontalGradient(rect, color, color); }

void UIRenderer::fillHorizontalGradient(const Rect& rect, Color4B left, Color4B right) {
  Color4B l = faded(left), rc = faded(right);
  const Rect r = folded(rect);
  if ((l.a == 0 && rc.a == 0) || r.size.width <= 0 || r.size.height <= 0) return;
  Vec2 corners[4] = {{r.minX(), height_ - r.maxY()}, {r.maxX(), height_ - r.maxY()},
                     {r.maxX(), height_ - r.minY()}, {r.minX(), height_ - r.minY()}};
  Color4B colors[4] = {l, rc, rc, l};
  ctx_.fillQuad(corners, colors);
}

void UIRenderer::strokeRect(const Rect& r, Color4B color, float w) {
  fillRect({r.minX(), r.minY(), r.size.width, w}, color);
  fillRect({r.minX(), r.maxY() - w, r.size.width, w}, color);
  fillRect({r.minX(), r.minY() + w, w, r.size.height - 2 * w}, color);
  fillRect({r.maxX() - w, r.minY() + w, w, r.size.height - 2 * w}, color);
}

void UIRenderer::drawText(const eng::Texture& t, Vec2 tl, Color4B color) {
  eng::Size s = t.contentSize();
  const float x0 = foldX(tl.x), x1 = foldX(tl.x + s.width);
  if (std::fabs(x1 - x0) < 0.01f) return;
  Vec2 corners[4] = {{x0, height_ - tl.y - s.height}, {x1, height_ - tl.y - s.height},
                     {x1, height_ - tl.y}, {x0, height_ - tl.y}};
  Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  ctx_.drawTexturedQuad(t, corners, uv, faded(color));
}

void UIRenderer::pushClip(const Rect& rect) {
  const Rect r = folded(rect);
  ctx_.pushClip({r.minX(), height_ - r.maxY(), r.size.width, r.size.height});
}
void UIRenderer::popClip() { ctx_.popClip(); }

// --- TextCache ---

static std::string requestKey(const eng::text::TextRequest& q) {
  return q.text + '\x1f' + q.font + '\x1f' + std::to_string(q.fontSize) + '\x1f' + std::to_string(q.box.width) + '\x1f' +
         std::to_string(q.box.height) + '\x1f' + std::to_string(int(q.hAlign)) + std::to_string(int(q.vAlign)) +
         std::to_string(q.scale);
}

const eng::Texture* TextCache::get(const eng::text::TextRequest& q) {
  std::string key = requestKey(q);
  if (!made_ || key != key_) {
    key_ = key;
    made_ = true;
    texture_ = nullptr;
    size_ = {};
    if (!q.text.empty()) {
      if (auto img = eng::text::render(q)) {
        texture_ = eng::Texture::create(std::move(*img), q.scale);
        size_ = texture_->contentSize();
      }
    }
  }
  return texture_.get();
}

eng::Size TextCache::size(const eng::text::TextRequest& q) {
  get(q);
  return size_;
}

// --- View ---

View::~View() {
  for (auto& v : subviews_) v->superview_ = nullptr;
  if (EngineHostView::shared().firstResponder() == this) EngineHostView::shared().setFirstResponder(nullptr);
}

void View::setCenter(Vec2 c) { setFrame({c.x - frame_.size.width / 2, c.y - frame_.size.height / 2, frame_.size.width, frame_.size.height}); }
Vec2 View::center() const { return {frame_.midX(), frame_.midY()}; }

void View::addSubview(View* view) {
  if (!view || view == this) return;
  fnd::RefPtr<View> keep(view);
  if (view->superview_) view->removeFromSuperview();
  subviews_.push_back(keep);
  view->superview_ = this;
}

void View::removeFromSuperview() {
  View* parent = superview_;
  if (!parent) return;
  fnd::RefPtr<View> keep(this);
  // Kept to the end of the frame, so a caller inside this view's own handler can finish.
  eng::Director::shared().keepUntilFrameEnd(this);
  auto& list = parent->subviews_;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const fnd::RefPtr<View>& v) { return v.get() == this; }),
             list.end());
  superview_ = nullptr;
  // A first responder taken off screen stops editing.
  EngineHostView& host = EngineHostView::shared();
  View* responder = host.firstResponder();
  for (View* r = responder; r; r = r->superview_) {
    if (r == this) {
      if (auto* tf = dynamic_cast<TextField*>(responder)) tf->resignFirstResponder();
      else host.setFirstResponder(nullptr);
      break;
    }
  }
  if (responder == this) {
    if (auto* tf = dynamic_cast<TextField*>(this)) tf->resignFirstResponder();
  }
}

void View::bringSubviewToFront(View* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const fnd::RefPtr<View>& v) { return v.get() == view; });
  if (it == subviews_.end()) return;
  fnd::RefPtr<View> keep = *it;
  subviews_.erase(it);
  subviews_.push_back(keep);
}

View* View::viewWithTag(int tag) const {
  if (tag_ == tag) return const_cast<View*>(this);
  for (auto& v : subviews_)
    if (View* found = v->viewWithTag(tag)) return found;
  return nullptr;
}

void View::walk(const std::function<void(View&)>& visit) const {
  auto list = subviews_;  // the visitor may change the tree
  for (auto& v : list) {
    visit(*v);
    v->walk(visit);
  }
}

Rect View::frameInHost() const {
  Vec2 o = frame_.origin;
  for (View* p = superview_; p; p = p->superview_) {
    o.x += p->frame_.origin.x;
    o.y += p->frame_.origin.y;
  }
  return {o, frame_.size};
}

Vec2 View::convertFromHost(Vec2 p) const {
  Rect f = frameInHost();
  return {p.x - f.origin.x, p.y - f.origin.y};
}

bool View::isShown() const {
  for (const View* v = this; v; v = v->superview_)
    if (v->hidden_ || v->alpha_ <= 0.01f) return false;
  return true;
}

bool View::isControl() const {
  switch (kind()) {
    case Kind::Button:
    case Kind::Switch:
    case Kind::Slider:
    case Kind::Segmented:
    case Kind::TextField: return true;
    default: return false;
  }
}

bool View::pointInside(Vec2 p) const { return bounds().contains(p); }

View* View::hitTest(Vec2 p) {
  if (hidden_ || alpha_ <= 0.01f || !interactive_ || !pointInside(p)) return nullptr;
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    View* v = it->get();
    if (View* hit = v->hitTest({p.x - v->frame_.origin.x, p.y - v->frame_.origin.y})) return hit;
  }
  return this;
}

void View::draw(UIRenderer& r, Rect f) { r.fillRect(f, background_); }

void View::drawTree(UIRenderer& r, Vec2 origin) {
  if (hidden_ || alpha_ <= 0.01f) return;
  float saved = r.alpha();
  r.setAlpha(saved * alpha_);
  Rect f{{origin.x + frame_.origin.x, origin.y + frame_.origin.y}, frame_.size};
  draw(r, f);
  auto list = subviews_;
  if (clips_) r.pushClip(f);
  for (auto& v : list) v->drawTree(r, f.origin);
  if (clips_) r.popClip();
  r.setAlpha(saved);
}

// --- EngineHostView ---

EngineHostView& EngineHostView::shared() {
  static EngineHostView* host = [] {
    auto* h = new EngineHostView();
    h->retain();  // lives for the program
    return h;
  }();
  return *host;
}

EngineHostView::EngineHostView() {}

void EngineHostView::attach() {
  eng::Director& d = eng::Director::shared();
  eng::Size win = d.winSize();
  setFrame({0, 0, win.width, win.height});
  d.addOverlayDrawer([this](eng::RenderContext& ctx) { drawOverlay(ctx); });
  d.view().setPlatformViewInput([this](eng::TouchPhase ph, int id, Vec2 p) { return routeTouch(ph, id, p); });
}

void EngineHostView::reset() {
  auto list = subviews();
  for (auto& v : list) v->removeFromSuperview();
  responder_ = nullptr;
  auto alerts = alerts_;
  alerts_.clear();
  tracking_.clear();
  swallowed_.clear();
}

void EngineHostView::setFirstResponder(View* v) { responder_ = v; }

AlertView* EngineHostView::visibleAlert() const { return alerts_.empty() ? nullptr : alerts_.front().get(); }
size_t EngineHostView::queuedAlerts() const { return alerts_.empty() ? 0 : alerts_.size() - 1; }

void EngineHostView::showAlert(AlertView* a) {
  alerts_.push_back(fnd::RefPtr<AlertView>(a));
  if (alerts_.size() == 1) {
    // The alert takes over: touches in flight on views are cancelled, and their ends swallowed.
    for (auto& [id, v] : tracking_) {
      v->touchCancelled();
      swallowed_[id] = true;
    }
    tracking_.clear();
  }
}

void EngineHostView::alertDismissed(AlertView* a) {
  fnd::RefPtr<AlertView> keep(a);
  alerts_.erase(std::remove_if(alerts_.begin(), alerts_.end(), [&](const fnd::RefPtr<AlertView>& x) { return x.get() == a; }),
                alerts_.end());
}

bool EngineHostView::routeTouch(eng::TouchPhase phase, int id, Vec2 p) {
  if (AlertView* alert = visibleAlert()) {
    // Every touch belongs to the alert while one is up. A touch the engine already holds keeps
    // going to the engine only for its end, so its handlers are not left with a touch down.
    if (phase == eng::TouchPhase::Began) swallowed_[id] = true;
    if (!swallowed_.count(id) && phase != eng::TouchPhase::Moved) return false;
    fnd::RefPtr<AlertView> keep(alert);
    alert->touch(phase, id, p);
    if (phase == eng::TouchPhase::Ended || phase == eng::TouchPhase::Cancelled) swallowed_.erase(id);
    return true;
  }
  if (phase == eng::TouchPhase::Began) {
    swallowed_.erase(id);
    View* hit = nullptr;
    auto list = subviews();
    for (auto it = list.rbegin(); it != list.rend() && !hit; ++it) {
      View* v = it->get();
      hit = v->hitTest({p.x - v->frame().origin.x, p.y - v->frame().origin.y});
    }
    // A tap outside the field being edited ends its editing (without sending) and then goes on
    // to what lies under it, as the page's close button.
    if (auto* field = dynamic_cast<TextField*>(responder_); field && hit != field) {
      fnd::RefPtr<TextField> keep(field);
      field->cancelEditing();
    }
    if (!hit) return false;
    tracking_[id] = fnd::RefPtr<View>(hit);
    hit->touchBegan(hit->convertFromHost(p));
    return true;
  }
  auto sw = swallowed_.find(id);
  if (sw != swallowed_.end()) {
    if (phase != eng::TouchPhase::Moved) swallowed_.erase(sw);
    return true;
  }
  auto it = tracking_.find(id);
  if (it == tracking_.end()) return false;
  fnd::RefPtr<View> v = it->second;
  if (phase != eng::TouchPhase::Moved) tracking_.erase(it);
  Vec2 local = v->convertFromHost(p);
  switch (phase) {
    case eng::TouchPhase::Moved: v->touchMoved(local); break;
    case eng::TouchPhase::Ended: v->touchEnded(local); break;
    default: v->touchCancelled(); break;
  }
  return true;
}

bool EngineHostView::typeEscape() {
  if (AlertView* alert = visibleAlert()) {
    fnd::RefPtr<AlertView> keep(alert);
    const int index = alert->cancelButtonIndex() >= 0 ? alert->cancelButtonIndex() : alert->numberOfButtons() == 1 ? 0 : -1;
    if (index < 0) return false;
    alert->dismissWithClickedButtonIndex(index);
    return true;
  }
  if (auto* field = dynamic_cast<TextField*>(responder_)) {
    fnd::RefPtr<TextField> keep(field);
    field->cancelEditing();
    return true;
  }
  return eng::Director::shared().touchDispatcher().dispatchEscape();
}

bool EngineHostView::typeText(const std::string& utf8) {
  if (visibleAlert() || !responder_) return false;
  fnd::RefPtr<View> keep(responder_);
  responder_->insertText(utf8);
  return true;
}
bool EngineHostView::typeBackspace() {
  if (visibleAlert() || !responder_) return false;
  fnd::RefPtr<View> keep(responder_);
  responder_->deleteBackward();
  return true;
}
bool EngineHostView::typeReturn() {
  if (visibleAlert() || !responder_) return false;
  fnd::RefPtr<View> keep(responder_);
  responder_->returnKey();
  return true;
}

void EngineHostView::drawOverlay(eng::RenderContext& ctx) {
  UIRenderer r(ctx, frame().size.height);
  auto list = subviews();
  for (auto& v : list) v->drawTree(r, {0, 0});
  if (AlertView* a = visibleAlert()) {
    fnd::RefPtr<AlertView> keep(a);
    r.setAlpha(1);
    a->draw(r);
  }
}

}  // namespace ui
