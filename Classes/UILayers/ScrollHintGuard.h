#pragma once
// Scroll hints (the arrows over a window's table that say more cards lie that way) are pictures,
// not buttons: a tap on one must not reach the card beneath it. The guard, a child of the window,
// sees every touch as it begins, ahead of the table (taking none, so a drag that starts on a hint
// still scrolls), and tells the window's table delegate whether the last touch began on a hint.
#include <vector>

#include "engine/Node.h"
#include "foundation/Ref.h"

class ScrollHintGuard : public eng::Layer {
 public:
  // Watches `hints` (children of the window, which outlive the guard as its siblings).
  static fnd::RefPtr<ScrollHintGuard> create(std::vector<eng::Node*> hints);
  // Whether the touch that began last began on a hint shown then.
  bool lastTouchOnHint() const { return onHint_; }

  void registerWithTouchDispatcher() override;
  bool onTouchBegan(eng::Touch& touch) override;

 private:
  explicit ScrollHintGuard(std::vector<eng::Node*> hints) : hints_(std::move(hints)) {}
  std::vector<eng::Node*> hints_;
  bool onHint_ = false;
};
