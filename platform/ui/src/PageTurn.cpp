#include "ui/PageTurn.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"

namespace ui {

namespace {
constexpr eng::Color4B kWhite{255, 255, 255, 255};
// How dark a standing leaf gets, and its shadow at its darkest and widest.
constexpr float kStandingShade = 130, kShadowAlpha = 110, kShadowWidth = 36;
}  // namespace

PageTurnView::PageTurnView(eng::Rect frame, std::vector<fnd::RefPtr<View>> oldPages,
                           std::vector<fnd::RefPtr<View>> newPages, bool forward, bool twoUp)
    : View(frame),
      old_(std::move(oldPages)),
      new_(std::move(newPages)),
      forward_(forward),
      twoUp_(twoUp),
      start_(eng::Director::shared().totalTime()) {
  setUserInteractionEnabled(false);
}

double PageTurnView::progress() const {
  const double p = (eng::Director::shared().totalTime() - start_) / kDuration;
  return std::clamp(p, 0.0, 1.0);
}

PageTurnView::Leaf PageTurnView::leaf() const {
  const float p = float(progress());
  Leaf l;
  if (!twoUp_) {
    l.right = true;
    l.oldPage = forward_;
    l.width = forward_ ? 1 - p : p;
    return l;
  }
  // The leaf leaves from the side the turn goes away from, and the new one arrives on the other.
  const bool leaving = forward_;  // right-hand side for a forward turn
  if (p < 0.5f) {
    l.oldPage = true;
    l.right = leaving;
    l.width = 1 - 2 * p;
  } else {
    l.oldPage = false;
    l.right = !leaving;
    l.width = 2 * p - 1;
  }
  return l;
}

View* PageTurnView::page(const std::vector<fnd::RefPtr<View>>& pages, bool right) const {
  if (!twoUp_) return pages.empty() ? nullptr : pages.front().get();
  const size_t i = right ? 1 : 0;
  return i < pages.size() ? pages[i].get() : nullptr;
}

eng::Rect PageTurnView::slot(bool right) const {
  const eng::Size s = frame().size;
  if (!twoUp_) return {0, 0, s.width, s.height};
  return {right ? s.width / 2 : 0, 0, s.width / 2, s.height};
}

void PageTurnView::drawPage(UIRenderer& r, eng::Vec2 origin, View* page, eng::Rect at, float spine, float width) const {
  const eng::Rect inHost{{origin.x + at.origin.x, origin.y + at.origin.y}, at.size};
  const float pivot = origin.x + spine;
  r.setHorizontalFold(pivot, width);
  r.pushClip(inHost);
  r.fillRect(inHost, kWhite);
  if (page) {
    const eng::Vec2 o{inHost.origin.x - page->frame().origin.x, inHost.origin.y - page->frame().origin.y};
    page->drawTree(r, o);
  }
  r.popClip();
  // The leaf darkens as it stands, more towards the spine where it bends.
  const auto shade = uint8_t(std::lround(kStandingShade * (1 - width)));
  const bool rightOfSpine = at.midX() > spine;
  const eng::Color4B dark{0, 0, 0, shade}, lighter{0, 0, 0, uint8_t(shade / 2)};
  r.fillHorizontalGradient(inHost, rightOfSpine ? dark : lighter, rightOfSpine ? lighter : dark);
  r.clearHorizontalFold();
}

void PageTurnView::draw(UIRenderer& r, eng::Rect hostFrame) {
  if (isFinished()) return;
  const eng::Vec2 o = hostFrame.origin;
  const Leaf l = leaf();
  const float spine = twoUp_ ? frame().size.width / 2 : 0;
  // What lies beneath the leaf and is not yet the new page: the old page on the side the new leaf
  // arrives on (two pages), or the old page under an arriving one (one page, backward).
  if (twoUp_) {
    const bool under = !forward_;  // left for a forward turn
    drawPage(r, o, page(old_, under), slot(under), spine, 1);
  } else if (!forward_) {
    drawPage(r, o, page(old_, true), slot(true), spine, 1);
  }
  const bool right = twoUp_ ? l.right : true;
  View* leafPage = page(l.oldPage ? old_ : new_, right);
  const eng::Rect at = slot(right);
  if (l.width > 0.001f) drawPage(r, o, leafPage, at, spine, l.width);
  // The leaf's shadow on the page beneath, beyond its free edge: widest while it stands.
  const float edge = o.x + spine + (right ? 1 : -1) * at.size.width * l.width;
  const float w = std::min(kShadowWidth * (1 - l.width) + 4, at.size.width * (1 - l.width));
  if (w <= 0) return;
  const auto a = uint8_t(std::lround(kShadowAlpha * (1 - l.width)));
  const eng::Color4B dark{0, 0, 0, a}, clear{0, 0, 0, 0};
  const eng::Rect shadow{right ? edge : edge - w, o.y + at.origin.y, w, at.size.height};
  r.fillHorizontalGradient(shadow, right ? dark : clear, right ? clear : dark);
}

}  // namespace ui
