/*
 * Shows a window onto a larger container node and scrolls by moving that container, so the content
 * offset is simply the container's position. A drag adds each finger movement to the offset; on
 * release a timer keeps applying the last movement, shrinking it each tick, until it dies out or
 * meets an edge, and then slides the container back within its bounds. Moves are noticed through a
 * position observer on the container, which calls onScroll whether a finger, the timer or an
 * action caused them. The container is set in the constructor and cannot be replaced by null,
 * which the other methods depend on.
 */
#include "engine/ScrollView.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/RenderContext.h"
#include "engine/TouchDispatcher.h"
#include "UprightBounds.h"

namespace eng {

namespace {
// The one key under which the timer is scheduled, cancelled and queried, so at most one slow-down
// is meant to run per view.
constexpr const char* kDecelerationTimer = "deaccelerateScrolling";
}

fnd::RefPtr<ScrollView> ScrollView::create(Size viewSize, Node* container) {
  fnd::RefPtr<ScrollView> v(new ScrollView(viewSize));
  if (container) v->setContainer(container);
  return v;
}

// The empty container created here is what lets later methods use container_ without a test. It is
// replaced when create is given one.
ScrollView::ScrollView(Size viewSize) {
  setAnchorAffectsPosition(false);
  setAnchorPoint({0.5f, 0.5f});
  setViewSize(viewSize);
  setContainer(Node::create());
  setTouchEnabled(true);
}

// The container may be held elsewhere and outlive the view. Its observer and the end callback of
// an animated scroll both capture this view as a plain pointer, so both are removed here.
ScrollView::~ScrollView() {
  if (!container_) return;
  if (observerToken_) container_->removePositionObserver(observerToken_);
  container_->stopActionByTag(kAnimatedScrollTag);  // its end callback refers to this view
}

// Null and the present container are ignored. The old container loses its observer before it is
// detached, so it can no longer report to this view.
void ScrollView::setContainer(Node* container) {
  if (!container || container == container_.get()) return;
  if (container_) {
    if (observerToken_) container_->removePositionObserver(observerToken_);
    observerToken_ = 0;
    container_->removeFromParentAndCleanup(true);
  }
  container_ = container;
  container_->setAnchorAffectsPosition(false);
  // With the anchor at the bottom left corner, the container's position is that of its content's
  // corner, as the offset bounds assume.
  container_->setAnchorPoint({0, 0});
  addChild(container_);
  observeContainer();
}

void ScrollView::observeContainer() {
  observerToken_ = container_->observePosition([this](Vec2, Vec2) { scrollViewDidScroll(); });
}

void ScrollView::setViewSize(Size size) {
  viewSize_ = size;
  // Calls the base class by name because this class's own setContentSize resizes the container,
  // not the view.
  Node::setContentSize(size);
}

void ScrollView::setContentSize(Size size) {
  if (container_) container_->setContentSize(size);
}

Size ScrollView::contentSize() const { return container_ ? container_->contentSize() : Size{}; }

void ScrollView::setTouchPriority(int priority) {
  touchPriority_ = priority;
  TouchDispatcher& d = Director::shared().touchDispatcher();
  // Before registration the value is only stored, and registering picks it up later.
  if (d.isRegistered(this)) d.setPriority(priority, this);
}

Vec2 ScrollView::contentOffset() const { return container_->position(); }

Vec2 ScrollView::maxContainerOffset() const { return {0, 0}; }

// The offset at which the content's top and right edges meet the view's. A view 100 high over
// content 300 high at scale 1 gives -200, so y runs from -200 to 0.
Vec2 ScrollView::minContainerOffset() const {
  Size c = contentSize();
  return {viewSize_.width - c.width * container_->scaleX(), viewSize_.height - c.height * container_->scaleY()};
}

// For content 60 high in a view 100 high the lower bound is 40 and the upper 0; the result is 40,
// which puts the content's top at 40 + 60 = 100.
Vec2 ScrollView::clampedOffset(Vec2 offset) const {
  Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
  // The lower bound wins: content smaller than the view ends up with its top at the view's top
  // and its right edge at the view's right edge.
  offset.x = std::max(std::min(offset.x, hi.x), lo.x);
  offset.y = std::max(std::min(offset.y, hi.y), lo.y);
  return offset;
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
  if (animated) {
    setContentOffsetInDuration(offset, kBounceDuration);
    return;
  }
  // With bouncing on, the offset may pass the bounds here, and the slow-down timer brings it back
  // after the finger lifts.
  if (!bounceable_) offset = clampedOffset(offset);
  container_->setPosition(offset);
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float seconds) {
  // An earlier scroll has to go first: its end callback would otherwise clear animating_ while the
  // new one is still running.
  stopAnimatedScroll();
  animating_ = true;
  auto move = Sequence::create({MoveTo::create(seconds, offset), CallFunc::create([this] {
                                  // The flag is cleared before the last notification, so a
                                  // listener can tell that the scroll has come to rest.
                                  animating_ = false;
                                  scrollViewDidScroll();
                                })});
  move->setTag(kAnimatedScrollTag);
  container_->runAction(move);
}

void ScrollView::stopAnimatedScroll() {
  container_->stopActionByTag(kAnimatedScrollTag);
  animating_ = false;
}

bool ScrollView::isDecelerating() const { return isScheduled(kDecelerationTimer); }

// An axis the view does not scroll keeps its present value, even out of bounds. Nothing is started
// when the container is already in place.
void ScrollView::relocateContainer(bool animated) {
  Vec2 now = contentOffset();
  Vec2 target = clampedOffset(now);
  if (direction_ == Direction::Vertical) target.x = now.x;
  if (direction_ == Direction::Horizontal) target.y = now.y;
  if (!(target == now)) setContentOffset(target, animated);
}

void ScrollView::scrollViewDidScroll() {
  if (onScroll) onScroll(*this);
}

// --- touches ---

void ScrollView::registerWithTouchDispatcher() { registerTargeted(touchPriority_, false); }

// Writes local even when the answer is false; onTouchMoved needs the point of a finger outside the
// view too.
bool ScrollView::touchInView(const Touch& touch, Vec2& local) const {
  local = convertTouchToNodeSpace(touch);
  return Rect(0, 0, viewSize_.width, viewSize_.height).contains(local);
}

bool ScrollView::onTouchBegan(Touch& touch) {
  if (!isTouchEnabled() || !isVisibleInTree()) return false;
  Vec2 local;
  if (!touchInView(touch, local)) return false;
  // One touch at a time; a new one (a lost end, touches switched off mid-drag) starts afresh.
  touch_ = &touch;
  touchPoint_ = local;
  touchMoved_ = false;
  dragging_ = true;
  scrollDistance_ = {};
  // A finger put down on coasting content catches it, and the last movement was cleared above so
  // none of the old speed carries over.
  unschedule(kDecelerationTimer);
  return true;
}

void ScrollView::onTouchMoved(Touch& touch) {
  if (touch_.get() != &touch || !dragging_) return;
  Vec2 local;
  bool inside = touchInView(touch, local);
  Vec2 delta = local - touchPoint_;
  if (delta.x == 0 && delta.y == 0) return;
  touchMoved_ = true;
  // The point is updated even while the finger is outside the view or dragging is off; otherwise
  // the content would jump by the whole distance missed when the finger came back.
  touchPoint_ = local;
  if (!draggingEnabled_ || !inside) return;
  if (direction_ == Direction::Vertical) delta.x = 0;
  if (direction_ == Direction::Horizontal) delta.y = 0;
  // Only the latest movement is kept, and it becomes the starting speed when the finger lifts.
  scrollDistance_ = delta;
  setContentOffset(contentOffset() + delta);
}

void ScrollView::onTouchEnded(Touch& touch) {
  if (touch_.get() != &touch) return;
  // A touch that never moved starts no slow-down, so a plain tap leaves the content where it is.
  if (dragging_ && touchMoved_ && draggingEnabled_) schedule(kDecelerationTimer, [this](float dt) { deaccelerateScrolling(dt); });
  dragging_ = false;
  touch_.reset();
}

// A cancelled touch coasts and settles just like a lifted one.
void ScrollView::onTouchCancelled(Touch& touch) { onTouchEnded(touch); }

// Forgetting the touch means a late move or end for it is ignored, as it no longer matches touch_.
void ScrollView::onExit() {
  unschedule(kDecelerationTimer);
  dragging_ = false;
  touch_.reset();
  Layer::onExit();
}

// Runs once per timer tick and ignores the elapsed time, so the speed is a distance per tick. It
// stops itself on a new drag, at an edge, or once the motion is small enough on both axes.
void ScrollView::deaccelerateScrolling(float) {
  if (dragging_) {
    unschedule(kDecelerationTimer);
    return;
  }
  Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
  // With bouncing on, coasting may run past the real bounds by a share of the view's size before
  // it counts as hitting an edge.
  if (bounceable_) {
    lo = lo - Vec2(viewSize_.width, viewSize_.height) * kBounceMargin;
    hi = hi + Vec2(viewSize_.width, viewSize_.height) * kBounceMargin;
  }
  Vec2 now = contentOffset();
  // Pulled past the bounce margin by the finger: slide back from where it is, without a jump.
  bool outX = direction_ != Direction::Vertical && (now.x < lo.x || now.x > hi.x);
  bool outY = direction_ != Direction::Horizontal && (now.y < lo.y || now.y > hi.y);
  if (outX || outY) {
    unschedule(kDecelerationTimer);
    relocateContainer(true);
    return;
  }
  Vec2 next = now + scrollDistance_;
  Vec2 kept = next;
  bool hitEdge = false;
  auto clampAxis = [&](float& v, float l, float h, bool scrolls) {
    if (!scrolls) return;
    // Taking the lower bound last matches clampedOffset, so small content settles at the same
    // place in both.
    float c = std::max(std::min(v, h), l);
    if (c != v) hitEdge = true;
    v = c;
  };
  clampAxis(kept.x, lo.x, hi.x, direction_ != Direction::Vertical);
  clampAxis(kept.y, lo.y, hi.y, direction_ != Direction::Horizontal);
  // What the edge took off the motion is gone; the rest slows down.
  scrollDistance_ = (scrollDistance_ - (next - kept)) * kDecelerationRate;
  container_->setPosition(kept);
  if (hitEdge || (std::fabs(scrollDistance_.x) <= kStopDistance && std::fabs(scrollDistance_.y) <= kStopDistance)) {
    unschedule(kDecelerationTimer);
    // Coasting can end inside the bounce margin, so the container is slid back to the real bounds;
    // if it already lies within them this does nothing.
    relocateContainer(true);
  }
}

// --- drawing ---

void ScrollView::visit(RenderContext& ctx, const Affine& parentToWorld) {
  if (!visible()) return;
  if (!clipsToBounds_) {
    Node::visit(ctx, parentToWorld);
    return;
  }
  const Affine world = nodeToParentTransform().then(parentToWorld);
  // The clip is the view's own rectangle in world space, built from viewSize_ because
  // contentSize() gives the container's size. It has to be popped after the visit, or it would
  // also cut whatever is drawn next.
  ctx.pushClip(uprightBounds(world, Rect({0, 0}, viewSize_)));
  Node::visit(ctx, parentToWorld);
  ctx.popClip();
}

void ScrollView::describe(nlohmann::json& out) const {
  out["view"] = {viewSize_.width, viewSize_.height};
  Vec2 o = contentOffset();
  out["offset"] = {o.x, o.y};
  // Whether a player can bring what lies beyond the view's edges into it: the direction a drag
  // moves the container, whether drags are taken, and the container's size.
  out["direction"] = direction_ == Direction::Horizontal ? "horizontal" : direction_ == Direction::Vertical ? "vertical" : "both";
  out["dragging"] = draggingEnabled_;
  if (container_) out["content"] = {container_->contentSize().width, container_->contentSize().height};
}

}  // namespace eng
