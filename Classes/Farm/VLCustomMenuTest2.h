#pragma once
// VLCustomMenuTest2: the farm map's bubble menu (map child VLMapUtility::kBubbleMenuTag). Its items
// are the bubbles over ripe fields and due decorations. It takes touches at the player's menu
// priority without swallowing them, so the farm scene still sees every touch (and can tell that a
// tap harvested something). A touch follows the menu rules: it begins only on an item while the
// menu is idle, visible with its ancestors and enabled; the item under the finger is tracked and
// held; lifting the finger activates it only if it is still on the map (a bubble removed under the
// finger does nothing). A finger whose moves scroll the map carries its bubble along under it; once
// it has slid further than a tap's tremble the farm says so, the menu lets go of the bubble, and
// the lift activates nothing.

#include "engine/Menu.h"

class VLCustomMenuTest2 : public eng::Menu {
 public:
  static fnd::RefPtr<VLCustomMenuTest2> create();
  VLCustomMenuTest2();

  // Targeted, at the player's menu priority, not swallowing. The four touch handlers are the
  // engine menu's, which keep the rules above.
  void registerWithTouchDispatcher() override;
  bool onTouchBegan(eng::Touch& touch) override;
  // Bubbles of neighbouring objects overlap on a crowded farm: the finger takes the bubble drawn
  // on top, the one the player sees there.
  eng::MenuItem* itemForTouch(const eng::Touch& touch) const override;
  const char* kindName() const override { return "VLCustomMenuTest2"; }

  // Whether this finger began on a bubble. The menu sees every touch before the farm does, so the
  // farm asks this before it acts on the object under a bubble: a tap on a bubble is the bubble's.
  bool tookTouch(const eng::Touch& touch) const { return tookTouch_ && touchId_ == touch.id(); }

  // The farm scrolled the map with this finger's move. Further than kTapSlop points (on the
  // screen) from where it came down the finger is no tap: the bubble it holds is let go, unselected.
  void touchScrolled(eng::Touch& touch);
  static constexpr float kTapSlop = 10;

 private:
  bool tookTouch_ = false;
  int touchId_ = 0;
  int trackedId_ = -1;  // the finger on a bubble, and where it came down in view points
  eng::Vec2 downAt_;
};
