#pragma once
// The scene graph: nodes with children ordered by z, tags, geometry, lifecycle, timers and actions.
//
// Rules every caller may rely on:
// - Children are drawn in ascending z; children with the same z in order of arrival. Adding a child
//   or reordering it (even to the same z) gives it a new, latest arrival, so it draws after siblings
//   that already had that z. `children()` is always in drawing order.
// - `getChildByTag` returns the first child in drawing order with that tag.
// - Children with negative z draw before the node's own content, the others after it.
// - Plain nodes have anchor (0, 0) and size 0. A node that ignores its anchor for position (layers,
//   scenes, menus) has its position at its lower-left corner but still scales and rotates about
//   its anchor point (for a window-sized layer: the screen centre).
// - Colour and opacity belong to the node only; they do not pass to children (menus and image menu
//   items forward them on purpose).
// - Removing a running node runs its `onExit` (and its subtree's) before the call returns; with
//   cleanup it also stops its timers and actions. A removed node stays alive at least to the end
//   of the frame (the director keeps it), so the handler that removed it can finish; after that it
//   lives while anyone holds a RefPtr.
// - Timers and actions given to a node that is not running wait (paused) until it enters the scene.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Geometry.h"
#include "engine/Touch.h"
#include "foundation/Ref.h"

namespace eng {

class Action;
class RenderContext;
class SpriteFrame;

constexpr int kTagInvalid = -1;

// Asks for the cache lines of the `bytes` bytes at `p` ahead of their use; a hint, nothing is read.
inline void prefetchBytes(const void* p, size_t bytes) {
  const char* at = static_cast<const char*>(p);
  for (size_t k = 0; k < bytes; k += 64) __builtin_prefetch(at + k);
}

// Colour and opacity of one node, not passed on to children.
class Tintable {
 public:
  virtual ~Tintable() = default;
  virtual void setColor(Color3B) = 0;
  virtual Color3B color() const = 0;
  virtual void setOpacity(uint8_t) = 0;
  virtual uint8_t opacity() const = 0;
};

class Node : public fnd::Ref {
 public:
  static fnd::RefPtr<Node> create();
  Node();
  ~Node() override;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // --- tree ---
  void addChild(Node* child);
  void addChild(Node* child, int z);
  void addChild(Node* child, int z, int tag);
  void removeChild(Node* child, bool cleanup = true);
  void removeChildByTag(int tag, bool cleanup = true);
  void removeFromParentAndCleanup(bool cleanup = true);
  void removeFromParent() { removeFromParentAndCleanup(true); }
  void removeAllChildren(bool cleanup = true);
  // First child in drawing order with that tag, or null.
  Node* getChildByTag(int tag) const;
  const std::vector<fnd::RefPtr<Node>>& children() const {
    closeHole();
    return children_;
  }
  size_t childrenCount() const { return children_.size() - (hole_ >= 0 ? 1 : 0); }
  Node* parent() const { return parent_; }
  // Moves a child to z with a new arrival order (it then draws after siblings at that z).
  void reorderChild(Node* child, int z);
  // Children are kept sorted at all times; kept for callers that ask for a re-sort.
  void sortAllChildren() {}
  int zOrder() const { return z_; }
  unsigned orderOfArrival() const { return arrival_; }
  // True if `ancestor` is this node or one of its parents.
  bool isDescendantOf(const Node* ancestor) const;

  // --- properties ---
  void setTag(int tag);
  int tag() const { return tag_; }
  void setPosition(Vec2 p);
  void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
  Vec2 position() const { return position_; }
  virtual void setAnchorPoint(Vec2 anchor);
  Vec2 anchorPoint() const { return anchor_; }
  Vec2 anchorPointInPoints() const { return {anchor_.x * size_.width, anchor_.y * size_.height}; }
  virtual void setContentSize(Size s);
  Size contentSize() const { return size_; }
  // When true the position is the lower-left corner, whatever the anchor (layers, scenes, menus).
  void setAnchorAffectsPosition(bool affects) {
    anchorAffectsPosition_ = affects;
    localValid_ = false;
  }
  bool anchorAffectsPosition() const { return anchorAffectsPosition_; }
  void setScale(float s) {
    scaleX_ = scaleY_ = s;
    localValid_ = false;
  }
  // The common scale; scaleX when the two differ.
  float scale() const { return scaleX_; }
  void setScaleX(float s) {
    scaleX_ = s;
    localValid_ = false;
  }
  void setScaleY(float s) {
    scaleY_ = s;
    localValid_ = false;
  }
  float scaleX() const { return scaleX_; }
  float scaleY() const { return scaleY_; }
  // Degrees, clockwise.
  void setRotation(float degrees) {
    rotation_ = degrees;
    localValid_ = false;
  }
  float rotation() const { return rotation_; }
  virtual void setVisible(bool v) { visible_ = v; }
  bool visible() const { return visible_; }
  bool isVisible() const { return visible_; }
  // True when this node and every ancestor is visible.
  bool isVisibleInTree() const;

  void setUserData(std::any data) { userData_ = std::move(data); }
  const std::any& userData() const { return userData_; }
  void setUserObject(fnd::RefPtr<fnd::Ref> object) { userObject_ = std::move(object); }
  fnd::Ref* userObject() const { return userObject_.get(); }

  // Called after every change of the position (also by actions), with the old and the new value.
  using PositionObserver = std::function<void(Vec2 oldPosition, Vec2 newPosition)>;
  int observePosition(PositionObserver observer);
  void removePositionObserver(int token);

  // --- geometry ---
  // Made from the position, anchor, size, scale and rotation when one of them changed since it was
  // last asked for, else the same value again.
  Affine nodeToParentTransform() const {
    if (!localValid_) makeNodeToParentTransform();
    return local_;
  }
  Affine parentToNodeTransform() const { return nodeToParentTransform().inverted(); }
  Affine nodeToWorldTransform() const;
  Affine worldToNodeTransform() const { return nodeToWorldTransform().inverted(); }
  // The node's rectangle (0, 0, content size) in the parent's space.
  Rect boundingBox() const;
  Vec2 convertToNodeSpace(Vec2 world) const;
  Vec2 convertToWorldSpace(Vec2 local) const;
  // Relative to the anchor point rather than the lower-left corner.
  Vec2 convertToNodeSpaceAR(Vec2 world) const;
  Vec2 convertTouchToNodeSpace(const Touch& touch) const;

  // --- actions ---
  // Runs the action on this node (held paused until the node is running). Returns the action.
  Action* runAction(Action* action);
  void stopAllActions();
  void stopAction(Action* action);
  void stopActionByTag(int tag);
  Action* getActionByTag(int tag) const;
  size_t numberOfRunningActions() const;

  // --- timers ---
  // `key` names the timer: scheduling the same key again changes its interval (and callback).
  // Interval 0 fires every frame. A timer fires at most once a frame, with the time since its last
  // fire, and then starts counting from 0 again.
  void schedule(std::string key, std::function<void(float dt)> callback, float interval = 0);
  void scheduleOnce(std::string key, std::function<void(float dt)> callback, float delay);
  // Calls the virtual update(dt) every frame.
  void scheduleUpdate();
  void unscheduleUpdate();
  virtual void update(float dt) {}
  void unschedule(std::string_view key);
  void unscheduleAllSelectors();
  bool isScheduled(std::string_view key) const;
  void pauseSchedulerAndActions();
  void resumeSchedulerAndActions();

  // --- lifecycle ---
  virtual void onEnter();
  virtual void onEnterTransitionDidFinish();
  virtual void onExit();
  virtual void onExitTransitionDidStart();
  // Stops the actions and timers of this node and of its subtree.
  virtual void cleanup();
  bool isRunning() const { return running_; }

  // --- drawing ---
  // Draws this subtree. The transform of the node's space to the world is computed on the way down
  // and is available to draw() as worldTransform().
  void visit(RenderContext& ctx);
  virtual void visit(RenderContext& ctx, const Affine& parentToWorld);
  // The node's own content (nothing for a plain node).
  virtual void draw(RenderContext& ctx) {}
  const Affine& worldTransform() const { return world_; }
  // Drawn with its place moved to the nearest whole pixel: a subtree that glides then moves by
  // whole pixels, all of its pictures at once, and changes the frame only when it has moved a
  // pixel. Drawing only; its place and touches are as they were.
  void setDrawnAtWholePixels(bool on) { snap_ = on ? Snap::Pixels : Snap::None; }
  bool drawnAtWholePixels() const { return snap_ == Snap::Pixels; }
  // The same at whole points (whole pixels where a point is less than two): for ambient motion (a
  // bobbing bubble) that need not be finer than the scene's own unit, so that a frame at two
  // pixels a point changes half as often.
  void setDrawnAtWholePoints(bool on) { snap_ = on ? Snap::Points : Snap::None; }
  bool drawnAtWholePoints() const { return snap_ == Snap::Points; }

  // --- hooks for sprites and progress nodes (used by frame animations and progress actions) ---
  virtual void setDisplayFrame(SpriteFrame* frame) {}
  virtual SpriteFrame* displayFrame() const { return nullptr; }
  // What the node shows now, as a frame that can be shown again later (a frame animation that
  // restores the original frame keeps it): the frame it shows, or one made of its picture.
  virtual fnd::RefPtr<SpriteFrame> shownFrame() const;
  virtual void setPercentage(float percentage) {}
  virtual float percentage() const { return 0; }
  virtual void setFlipX(bool flip) {}
  virtual bool isFlipX() const { return false; }
  virtual void setFlipY(bool flip) {}
  virtual bool isFlipY() const { return false; }

  // --- inspection ---
  // A short kind name for the scene-graph dump ("Node", "Sprite", "Label" ...).
  virtual const char* kindName() const { return "Node"; }
  // Adds this kind's own fields ("text", "image", "frame", "enabled" ...) to the dump of the node.
  virtual void describe(nlohmann::json& out) const {}
  // The rectangle this node's own drawing covers in its content points, when the kind knows it
  // tighter than its content box (a label: its drawn glyphs); dumped as "ink" in screen points.
  virtual std::optional<Rect> drawnBounds() const { return std::nullopt; }
  // The whole subtree as JSON: kind, tag, z, position, anchor, size, scale, rotation, visible,
  // colour and opacity (tintable nodes), the kind's own fields, children. "box" is the node's
  // content rectangle on the screen, [x, y, width, height] in engine points (the smallest upright
  // rectangle holding it), so a script can tell where to tap.
  nlohmann::json dumpJson() const;
  std::string dumpJsonText(int indent = 2) const;

 protected:
  nlohmann::json dumpJsonIn(const Affine& parentToWorld) const;
  // Called when the position changed; notifies the observers.
  void positionDidChange(Vec2 oldPosition);
  // The children as held RefPtrs, for walks that may change the tree.
  std::vector<fnd::RefPtr<Node>> childrenSnapshot() const { return children(); }
  // Ask for the memory of the children (in drawing order) ahead of their visits: the first few
  // as a walk of the children begins, then those after the i-th as the i-th is visited.
  static constexpr size_t kPrefetchAhead = 4;
  void prefetchFirst() const;
  void prefetchAfter(size_t i) const;

 private:
  void insertChild(Node* child, int z);
  void detachChild(Node* child, size_t index, bool cleanup);
  // The child's place in children_ (found by its z and arrival), or end().
  std::vector<fnd::RefPtr<Node>>::iterator findChild(const Node* child);
  void eraseChild(std::vector<fnd::RefPtr<Node>>::iterator it);
  void closeHole() const;
  void makeNodeToParentTransform() const;

  // What the draw walk reads of every node each frame comes first (after the vtable pointer and the
  // count), so that it lies in one or two cache lines: a full farm walks thousands of nodes a frame.
  //
  // A removed child leaves an empty slot (hole_) that the next insertion fills by shifting only the
  // children between the two places; any other use of the children closes it first. So replacing
  // one child of thousands (the farm's tiles) does not move all the others twice.
  mutable std::vector<fnd::RefPtr<Node>> children_;
  mutable std::ptrdiff_t hole_ = -1;
  int z_ = 0;
  mutable bool localValid_ = false;
  Affine world_;
  mutable Affine local_;  // nodeToParentTransform, while localValid_
  bool visible_ = true;
  enum class Snap : uint8_t { None, Pixels, Points } snap_ = Snap::None;
  bool running_ = false;
  bool paused_ = true;  // timers and actions wait until the node runs
  std::any userData_;
  fnd::RefPtr<fnd::Ref> userObject_;
  std::vector<std::pair<int, PositionObserver>> positionObservers_;
  int nextObserverToken_ = 1;
  Vec2 position_;
  Vec2 anchor_;
  Size size_;
  bool anchorAffectsPosition_ = true;
  float scaleX_ = 1, scaleY_ = 1;
  float rotation_ = 0;
  Node* parent_ = nullptr;
  unsigned arrival_ = 0;
  int tag_ = kTagInvalid;
  // Children by tag, for nodes with many children (the farm map holds thousands): made by the first
  // tag lookup past a few dozen children, then kept up to date by every change of the children.
  struct TagIndex;
  mutable std::unique_ptr<TagIndex> tagIndex_;
};

// A node with a colour and opacity of its own (for subclasses that are tintable).
class TintState : public Tintable {
 public:
  void setColor(Color3B c) override { color_ = c; }
  Color3B color() const override { return color_; }
  void setOpacity(uint8_t o) override { opacity_ = o; }
  uint8_t opacity() const override { return opacity_; }

 protected:
  Color3B color_{255, 255, 255};
  uint8_t opacity_ = 255;
};

// The root of what the director shows: window-sized, anchor (0.5, 0.5), positioned at its corner.
class Scene : public Node {
 public:
  static fnd::RefPtr<Scene> create();
  Scene();
  const char* kindName() const override { return "Scene"; }
};

// A window-sized node that can take touches. It registers with the touch dispatcher when it enters
// the scene with touches enabled and unregisters when it leaves.
class Layer : public Node, public TargetedTouchDelegate, public StandardTouchDelegate {
 public:
  static fnd::RefPtr<Layer> create();
  Layer();
  ~Layer() override;

  // Registers or unregisters at once when running.
  void setTouchEnabled(bool enabled);
  bool isTouchEnabled() const { return touchEnabled_; }
  // Registers this layer with the dispatcher; called on enter when touches are enabled. The default
  // registers a standard (multi-touch) handler at priority 0. Override to register a targeted one
  // (see registerTargeted).
  virtual void registerWithTouchDispatcher();
  void registerTargeted(int priority, bool swallowsTouches);
  void registerStandard(int priority);

  void onEnter() override;
  void onExit() override;
  const char* kindName() const override { return "Layer"; }

 private:
  bool touchEnabled_ = false;
  bool registered_ = false;
};

}  // namespace eng
