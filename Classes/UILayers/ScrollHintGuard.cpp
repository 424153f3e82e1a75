/*
 * Notes for each new touch whether it lands on a visible hint, and leaves the touch itself to the
 * layers behind.
 */
#include "UILayers/ScrollHintGuard.h"

#include "engine/Touch.h"

namespace {
// Ahead of the tables (priority 0), behind the menus (-128).
constexpr int kGuardPriority = -1;
}  // namespace

fnd::RefPtr<ScrollHintGuard> ScrollHintGuard::create(std::vector<eng::Node*> hints) {
  auto guard = fnd::RefPtr<ScrollHintGuard>(new ScrollHintGuard(std::move(hints)));
  guard->setTouchEnabled(true);
  return guard;
}

void ScrollHintGuard::registerWithTouchDispatcher() { registerTargeted(kGuardPriority, false); }

bool ScrollHintGuard::onTouchBegan(eng::Touch& touch) {
  onHint_ = false;
  for (eng::Node* hint : hints_) {
    if (!hint || !hint->isVisibleInTree()) continue;
    // The point is in the hint's own space, so the unscaled content size fits a scaled or swaying
    // hint too.
    const eng::Vec2 p = hint->convertTouchToNodeSpace(touch);
    const eng::Size s = hint->contentSize();
    if (p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height) onHint_ = true;
  }
  return false;
}
