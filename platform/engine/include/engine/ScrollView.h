#pragma once
// Scroll views: a layer that shows a window (the view size) onto a larger container node that the
// finger drags. The content offset is the container's position: (0, 0) shows the container's
// lower-left corner at the view's lower-left corner; offsets run from minContainerOffset() (the
// container's far end in view) to maxContainerOffset() = (0, 0).
//
// Rules:
// - Like every layer the view's position is its lower-left corner; it scales about its centre.
// - It takes one touch at a time as a targeted, non-swallowing handler (priority 0 unless set), and
//   only touches that begin inside the view rectangle.
// - A drag moves the container by the finger's motion along the scroll direction, as long as the
//   finger stays inside the view and dragging is enabled. Without bounce the offset stays within
//   the bounds; with it the drag may pull past them.
// - Releasing a drag that moved lets the container glide: every frame it moves by the last motion,
//   which shrinks by x 0.95 a frame; it stops when the motion is at most 1 point or the container
//   passes the bounds by more than 0.2 of the view (bounce margin), then slides back inside in 0.15 s.
// - Every change of the container's position (drags, gliding, animated scrolls, setContentOffset,
//   direct setPosition on the container) calls scrollViewDidScroll() and then `onScroll`.
// - With clipsToBounds (the default) children draw only inside the view rectangle.

#include <functional>

#include "engine/Node.h"

namespace eng {

class ScrollView : public Layer {
 public:
  enum class Direction { Horizontal, Vertical, Both };
  static constexpr float kDecelerationRate = 0.95f;
  static constexpr float kStopDistance = 1.0f;
  static constexpr float kBounceMargin = 0.2f;
  static constexpr float kBounceDuration = 0.15f;
  static constexpr int kAnimatedScrollTag = 0x5C011;

  // A container is made (a plain node) when none is given.
  static fnd::RefPtr<ScrollView> create(Size viewSize, Node* container = nullptr);
  ~ScrollView() override;

  Node* container() const { return container_.get(); }
  void setContainer(Node* container);

  void setViewSize(Size size);
  Size viewSize() const { return viewSize_; }
  void setDirection(Direction d) { direction_ = d; }
  Direction direction() const { return direction_; }
  void setBounceable(bool b) { bounceable_ = b; }
  bool isBounceable() const { return bounceable_; }
  // "Dragging switched off": touches are still taken (cells can be touched) but do not scroll.
  void setDraggingEnabled(bool on) { draggingEnabled_ = on; }
  bool isDraggingEnabled() const { return draggingEnabled_; }
  void setClipsToBounds(bool clip) { clipsToBounds_ = clip; }
  bool clipsToBounds() const { return clipsToBounds_; }
  void setTouchPriority(int priority);
  int touchPriority() const { return touchPriority_; }

  // The scrolled content's size is the container's size.
  void setContentSize(Size size) override;
  Size contentSize() const;

  Vec2 contentOffset() const;
  // Without bounce the offset is kept within the bounds. Animated: slides there in 0.15 s.
  void setContentOffset(Vec2 offset, bool animated = false);
  // Slides the container to `offset` in `seconds` (the offset may lie outside the bounds).
  void setContentOffsetInDuration(Vec2 offset, float seconds);
  void stopAnimatedScroll();
  // The flag for an animated scroll: set while one runs; callers may set it themselves.
  void setAnimating(bool on) { animating_ = on; }
  bool isAnimating() const { return animating_; }
  Vec2 minContainerOffset() const;
  Vec2 maxContainerOffset() const;
  bool isDragging() const { return dragging_; }
  bool isTouchMoved() const { return touchMoved_; }
  bool isDecelerating() const;

  // Called after every move of the container (after scrollViewDidScroll).
  std::function<void(ScrollView&)> onScroll;

  void registerWithTouchDispatcher() override;
  bool onTouchBegan(Touch& touch) override;
  void onTouchMoved(Touch& touch) override;
  void onTouchEnded(Touch& touch) override;
  void onTouchCancelled(Touch& touch) override;
  void onExit() override;

  using Node::visit;
  void visit(RenderContext& ctx, const Affine& parentToWorld) override;
  const char* kindName() const override { return "ScrollView"; }
  void describe(nlohmann::json& out) const override;

 protected:
  explicit ScrollView(Size viewSize);
  // Every move of the container ends here; table views lay out their cells.
  virtual void scrollViewDidScroll();
  // Brings the offset back within the bounds (the far end first, then the near one).
  void relocateContainer(bool animated);
  Vec2 clampedOffset(Vec2 offset) const;
  void deaccelerateScrolling(float dt);
  // The touch in view space, or false when it is outside the view rectangle.
  bool touchInView(const Touch& touch, Vec2& local) const;
  Touch* trackedTouch() const { return touch_.get(); }

 private:
  void observeContainer();

  fnd::RefPtr<Node> container_;
  int observerToken_ = 0;
  Size viewSize_;
  Direction direction_ = Direction::Both;
  bool bounceable_ = true;
  bool draggingEnabled_ = true;
  bool clipsToBounds_ = true;
  bool animating_ = false;
  bool dragging_ = false;
  bool touchMoved_ = false;
  bool decelerating_ = false;
  int touchPriority_ = 0;
  fnd::RefPtr<Touch> touch_;  // the touch being followed
  Vec2 touchPoint_;
  Vec2 scrollDistance_;
};

}  // namespace eng
