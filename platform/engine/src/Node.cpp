#include "engine/Node.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <nlohmann/json.hpp>

#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/RenderContext.h"
#include "engine/Scheduler.h"
#include "engine/SpriteFrame.h"
#include "engine/TouchDispatcher.h"
#include "foundation/Log.h"
#include "UprightBounds.h"

namespace eng {

fnd::RefPtr<SpriteFrame> Node::shownFrame() const { return fnd::RefPtr<SpriteFrame>(displayFrame()); }

namespace {
// Arrival order of children across the whole tree; only its order matters.
unsigned nextArrival() {
  static unsigned counter = 0;
  return ++counter;
}

// Below this many children a tag lookup walks them; from it on the node keeps a tag index.
constexpr size_t kTagIndexFrom = 32;

bool drawsBefore(const Node* a, const Node* b) {
  return a->zOrder() != b->zOrder() ? a->zOrder() < b->zOrder() : a->orderOfArrival() < b->orderOfArrival();
}
}  // namespace

struct Node::TagIndex {
  std::unordered_map<int, std::vector<Node*>> byTag;

  void add(Node* n) { byTag[n->tag()].push_back(n); }
  void remove(Node* n, int tag) {
    auto it = byTag.find(tag);
    if (it == byTag.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), n), v.end());
    if (v.empty()) byTag.erase(it);
  }
  Node* first(int tag) const {
    auto it = byTag.find(tag);
    if (it == byTag.end()) return nullptr;
    Node* best = nullptr;
    for (Node* n : it->second)
      if (!best || drawsBefore(n, best)) best = n;
    return best;
  }
};

fnd::RefPtr<Node> Node::create() { return fnd::RefPtr<Node>(new Node()); }

Node::Node() = default;

Node::~Node() {
  // Normally stopped by cleanup already; a node dropped without it must not leave timers behind.
  Director& d = Director::shared();
  d.scheduler().unscheduleAll(this);
  d.actionManager().removeAllFromTarget(this);
  closeHole();
  for (auto& c : children_) c->parent_ = nullptr;
}

// --- tree ---

void Node::addChild(Node* child) { addChild(child, child ? child->z_ : 0, child ? child->tag_ : kTagInvalid); }

void Node::addChild(Node* child, int z) { addChild(child, z, child ? child->tag_ : kTagInvalid); }

void Node::addChild(Node* child, int z, int tag) {
  if (!child || child == this) return;
  if (child->parent_) {
    fnd::logWarning("engine", "addChild: the node already has a parent; ignored");
    return;
  }
  if (isDescendantOf(child)) {
    fnd::logWarning("engine", "addChild: a node cannot be added below itself; ignored");
    return;
  }
  child->tag_ = tag;
  insertChild(child, z);
  child->parent_ = this;
  if (running_) {
    child->onEnter();
    child->onEnterTransitionDidFinish();
  }
}

void Node::insertChild(Node* child, int z) {
  child->z_ = z;
  child->arrival_ = nextArrival();
  // Children stay sorted by (z, arrival); the newcomer has the latest arrival.
  auto later = [](int zz, const fnd::RefPtr<Node>& c) { return zz < c->z_; };
  if (hole_ >= 0) {
    // The place is searched on both sides of the hole; the children in between move one step.
    auto h = children_.begin() + hole_;
    auto pos = std::upper_bound(children_.begin(), h, z, later);
    if (pos == h) pos = std::upper_bound(h + 1, children_.end(), z, later);
    if (pos <= h) {
      std::move_backward(pos, h, h + 1);
      *pos = fnd::RefPtr<Node>(child);
    } else {
      std::move(h + 1, pos, h);
      *(pos - 1) = fnd::RefPtr<Node>(child);
    }
    hole_ = -1;
  } else {
    auto pos = std::upper_bound(children_.begin(), children_.end(), z, later);
    children_.insert(pos, fnd::RefPtr<Node>(child));
  }
  if (tagIndex_) tagIndex_->add(child);
}

void Node::closeHole() const {
  if (hole_ < 0) return;
  children_.erase(children_.begin() + hole_);
  hole_ = -1;
}

std::vector<fnd::RefPtr<Node>>::iterator Node::findChild(const Node* child) {
  closeHole();
  // Children are sorted by (z, arrival), and no two share an arrival.
  auto it = std::lower_bound(children_.begin(), children_.end(), child,
                             [](const fnd::RefPtr<Node>& c, const Node* n) { return drawsBefore(c.get(), n); });
  if (it != children_.end() && it->get() == child) return it;
  return std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
}

// `it` comes from findChild, so no hole is open.
void Node::eraseChild(std::vector<fnd::RefPtr<Node>>::iterator it) {
  if (tagIndex_) tagIndex_->remove(it->get(), (*it)->tag_);
  if (children_.size() < kTagIndexFrom) {
    children_.erase(it);
    return;
  }
  it->reset();
  hole_ = it - children_.begin();
}

void Node::setTag(int tag) {
  if (tag == tag_) return;
  if (parent_ && parent_->tagIndex_) {
    parent_->tagIndex_->remove(this, tag_);
    tag_ = tag;
    parent_->tagIndex_->add(this);
    return;
  }
  tag_ = tag;
}

void Node::reorderChild(Node* child, int z) {
  if (!child || child->parent_ != this) return;
  auto it = findChild(child);
  if (it == children_.end()) return;
  fnd::RefPtr<Node> hold = *it;
  eraseChild(it);
  insertChild(child, z);
}

void Node::detachChild(Node* child, size_t index, bool cleanup) {
  fnd::RefPtr<Node> hold(child);  // alive to the end of this call whatever the exit handlers do
  if (running_) {
    child->onExitTransitionDidStart();
    child->onExit();
  }
  if (cleanup) child->cleanup();
  // The exit handlers may have changed the children: find the child again.
  auto it = findChild(child);
  if (it != children_.end()) {
    child->parent_ = nullptr;
    // Alive to the end of the frame: the handler that removed it may still be running in it.
    Director::shared().keepUntilFrameEnd(child);
    eraseChild(it);
  }
}

void Node::removeChild(Node* child, bool cleanup) {
  if (!child || child->parent_ != this) return;
  auto it = findChild(child);
  if (it != children_.end()) detachChild(child, size_t(it - children_.begin()), cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
  if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
  if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
  auto kids = childrenSnapshot();
  for (auto& c : kids) {
    if (c->parent_ != this) continue;
    if (running_) {
      c->onExitTransitionDidStart();
      c->onExit();
    }
    if (cleanup) c->cleanup();
  }
  // The exit handlers may have changed the children: take out those of the snapshot still here.
  std::unordered_set<const Node*> leaving;
  leaving.reserve(kids.size());
  for (auto& c : kids) leaving.insert(c.get());
  closeHole();
  for (auto& c : children_)
    if (leaving.count(c.get())) {
      c->parent_ = nullptr;
      Director::shared().keepUntilFrameEnd(c.get());
    }
  std::erase_if(children_, [&](const fnd::RefPtr<Node>& c) { return leaving.count(c.get()) != 0; });
  tagIndex_.reset();
}

Node* Node::getChildByTag(int tag) const {
  if (children_.size() < kTagIndexFrom && !tagIndex_) {
    closeHole();
    for (auto& c : children_)
      if (c->tag_ == tag) return c.get();
    return nullptr;
  }
  if (!tagIndex_) {
    closeHole();
    tagIndex_ = std::make_unique<TagIndex>();
    for (auto& c : children_) tagIndex_->add(c.get());
  }
  return tagIndex_->first(tag);
}

bool Node::isDescendantOf(const Node* ancestor) const {
  for (const Node* n = this; n; n = n->parent_)
    if (n == ancestor) return true;
  return false;
}

bool Node::isVisibleInTree() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->visible_) return false;
  return true;
}

// --- properties ---

void Node::setPosition(Vec2 p) {
  if (p == position_) return;
  Vec2 old = position_;
  position_ = p;
  localValid_ = false;
  positionDidChange(old);
}

void Node::positionDidChange(Vec2 old) {
  if (positionObservers_.empty()) return;
  auto observers = positionObservers_;  // an observer may remove itself
  for (auto& observer : observers) {
    int token = observer.first;
    bool still = std::any_of(positionObservers_.begin(), positionObservers_.end(),
                             [&](auto& o) { return o.first == token; });
    if (still) observer.second(old, position_);
  }
}

int Node::observePosition(PositionObserver observer) {
  int token = nextObserverToken_++;
  positionObservers_.emplace_back(token, std::move(observer));
  return token;
}

void Node::removePositionObserver(int token) {
  std::erase_if(positionObservers_, [&](auto& o) { return o.first == token; });
}

void Node::setAnchorPoint(Vec2 anchor) {
  anchor_ = anchor;
  localValid_ = false;
}

void Node::setContentSize(Size s) {
  size_ = s;
  localValid_ = false;
}

// --- geometry ---

void Node::makeNodeToParentTransform() const {
  Vec2 ap = anchorPointInPoints();
  // Scale and rotate about the anchor point; the anchor sits at the position, or (for nodes that
  // ignore their anchor for position) the lower-left corner does.
  Vec2 at = anchorAffectsPosition_ ? position_ : position_ + ap;
  Affine m = Affine::translation(-ap.x, -ap.y);
  if (scaleX_ != 1 || scaleY_ != 1) m = m.then(Affine::scaling(scaleX_, scaleY_));
  if (rotation_ != 0) m = m.then(Affine::rotation(rotation_));
  local_ = m.then(Affine::translation(at.x, at.y));
  localValid_ = true;
}

Affine Node::nodeToWorldTransform() const {
  Affine m = nodeToParentTransform();
  for (const Node* p = parent_; p; p = p->parent_) m = m.then(p->nodeToParentTransform());
  return m;
}

Rect Node::boundingBox() const { return uprightBounds(nodeToParentTransform(), Rect({0, 0}, size_)); }

Vec2 Node::convertToNodeSpace(Vec2 world) const { return worldToNodeTransform().apply(world); }

Vec2 Node::convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }

Vec2 Node::convertToNodeSpaceAR(Vec2 world) const { return convertToNodeSpace(world) - anchorPointInPoints(); }

Vec2 Node::convertTouchToNodeSpace(const Touch& touch) const { return convertToNodeSpace(touch.location()); }

// --- actions ---

Action* Node::runAction(Action* action) {
  if (!action) return nullptr;
  Director::shared().actionManager().addAction(action, this, paused_);
  return action;
}

void Node::stopAllActions() { Director::shared().actionManager().removeAllFromTarget(this); }

void Node::stopAction(Action* action) { Director::shared().actionManager().removeAction(action); }

void Node::stopActionByTag(int tag) { Director::shared().actionManager().removeByTag(tag, this); }

Action* Node::getActionByTag(int tag) const { return Director::shared().actionManager().getByTag(tag, this); }

size_t Node::numberOfRunningActions() const {
  return Director::shared().actionManager().numberOfRunningActions(this);
}

// --- timers ---

void Node::schedule(std::string key, std::function<void(float)> callback, float interval) {
  Director::shared().scheduler().schedule(this, std::move(key), std::move(callback), interval, paused_);
}

void Node::scheduleOnce(std::string key, std::function<void(float)> callback, float delay) {
  Director::shared().scheduler().schedule(this, std::move(key), std::move(callback), 0, paused_, 0, delay);
}

void Node::scheduleUpdate() { Director::shared().scheduler().scheduleUpdate(this, paused_); }

void Node::unscheduleUpdate() { Director::shared().scheduler().unscheduleUpdate(this); }

void Node::unschedule(std::string_view key) { Director::shared().scheduler().unschedule(this, key); }

void Node::unscheduleAllSelectors() { Director::shared().scheduler().unscheduleAll(this); }

bool Node::isScheduled(std::string_view key) const { return Director::shared().scheduler().isScheduled(this, key); }

void Node::pauseSchedulerAndActions() {
  paused_ = true;
  Director::shared().scheduler().pauseTarget(this);
  Director::shared().actionManager().pauseTarget(this);
}

void Node::resumeSchedulerAndActions() {
  paused_ = false;
  Director::shared().scheduler().resumeTarget(this);
  Director::shared().actionManager().resumeTarget(this);
}

// --- lifecycle ---

void Node::onEnter() {
  running_ = true;
  resumeSchedulerAndActions();
  for (auto& c : childrenSnapshot())
    if (c->parent_ == this && !c->running_) c->onEnter();
}

void Node::onEnterTransitionDidFinish() {
  for (auto& c : childrenSnapshot())
    if (c->parent_ == this) c->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
  for (auto& c : childrenSnapshot())
    if (c->parent_ == this) c->onExitTransitionDidStart();
}

void Node::onExit() {
  pauseSchedulerAndActions();
  running_ = false;
  for (auto& c : childrenSnapshot())
    if (c->parent_ == this && c->running_) c->onExit();
}

void Node::cleanup() {
  stopAllActions();
  unscheduleAllSelectors();
  for (auto& c : childrenSnapshot()) c->cleanup();
}

// --- drawing ---

void Node::visit(RenderContext& ctx) { visit(ctx, parent_ ? parent_->nodeToWorldTransform() : Affine::identity()); }

void Node::visit(RenderContext& ctx, const Affine& parentToWorld) {
  if (!visible_) return;
  world_ = nodeToParentTransform().then(parentToWorld);
  if (snap_ != Snap::None) world_ = ctx.atWhole(world_, snap_ == Snap::Points);
  closeHole();
  prefetchFirst();
  size_t i = 0;
  // Index walk: drawing does not change the tree, but stay in bounds if it does. Plain pointers: a
  // child taken out while the walk goes on stays alive to the end of the frame (the director keeps
  // it), so the walk needs no count of its own.
  for (; i < children_.size(); ++i) {
    Node* c = children_[i].get();
    if (!c) continue;
    if (c->z_ >= 0) break;
    prefetchAfter(i);
    c->visit(ctx, world_);
  }
  draw(ctx);
  for (; i < children_.size(); ++i)
    if (Node* c = children_[i].get()) {
      prefetchAfter(i);
      c->visit(ctx, world_);
    }
}

namespace {
// What a visit reads of a node: its head (children, z, visibility, transforms) and, for the
// sprites most of a scene is made of, the colour and quad that follow the node's own members.
constexpr size_t kVisitedBytes = sizeof(Node) + 96;

void prefetchNode(const Node* n) { prefetchBytes(n, kVisitedBytes); }
}  // namespace

// Nodes lie all over the heap, and each is reached through its parent's list: waiting for them one
// by one, the walk would spend most of its time on cache misses. So the walk asks ahead, in stages
// that each read only what an earlier stage asked for: the node four places on, the list of children
// of the one two places on, and the first children of the next one.
void Node::prefetchFirst() const {
  const size_t n = std::min<size_t>(children_.size(), kPrefetchAhead);
  for (size_t k = 0; k < n; ++k)
    if (const Node* c = children_[k].get()) prefetchNode(c);
}

void Node::prefetchAfter(size_t i) const {
  const size_t n = children_.size();
  if (i + kPrefetchAhead < n)
    if (const Node* far = children_[i + kPrefetchAhead].get()) prefetchNode(far);
  if (i + 2 < n)
    if (const Node* mid = children_[i + 2].get(); mid && !mid->children_.empty())
      __builtin_prefetch(mid->children_.data());
  if (i + 1 < n)
    if (const Node* next = children_[i + 1].get()) {
      const size_t m = std::min<size_t>(next->children_.size(), 2);
      for (size_t k = 0; k < m; ++k)
        if (const Node* c = next->children_[k].get()) prefetchNode(c);
    }
}

// --- inspection ---

nlohmann::json Node::dumpJson() const {
  Affine parentToWorld = Affine::identity();
  if (parent_) parentToWorld = parent_->nodeToWorldTransform();
  return dumpJsonIn(parentToWorld);
}

nlohmann::json Node::dumpJsonIn(const Affine& parentToWorld) const {
  const Affine world = nodeToParentTransform().then(parentToWorld);
  nlohmann::json j;
  j["kind"] = kindName();
  j["tag"] = tag_;
  j["z"] = z_;
  j["position"] = {position_.x, position_.y};
  j["anchor"] = {anchor_.x, anchor_.y};
  j["size"] = {size_.width, size_.height};
  if (scaleX_ == scaleY_)
    j["scale"] = scaleX_;
  else
    j["scale"] = {scaleX_, scaleY_};
  j["rotation"] = rotation_;
  j["visible"] = visible_;
  {
    // The smallest upright screen rectangle holding a rectangle of the node's content, in
    // hundredths: enough to aim a tap, and free of float noise in the text.
    auto onScreen = [&world](const Rect& rect) {
      const Rect b = uprightBounds(world, rect);
      auto r = [](float v) { return std::round(double(v) * 100) / 100; };
      return nlohmann::json::array({r(b.minX()), r(b.minY()), r(b.size.width), r(b.size.height)});
    };
    j["box"] = onScreen(Rect({0, 0}, size_));
    if (const std::optional<Rect> ink = drawnBounds()) j["ink"] = onScreen(*ink);
  }
  if (auto* t = dynamic_cast<const Tintable*>(this)) {
    Color3B c = t->color();
    j["color"] = {c.r, c.g, c.b};
    j["opacity"] = t->opacity();
  }
  describe(j);
  closeHole();
  if (!children_.empty()) {
    nlohmann::json kids = nlohmann::json::array();
    for (auto& c : children_) kids.push_back(c->dumpJsonIn(world));
    j["children"] = std::move(kids);
  }
  return j;
}

std::string Node::dumpJsonText(int indent) const { return dumpJson().dump(indent); }

// --- Scene ---

fnd::RefPtr<Scene> Scene::create() { return fnd::RefPtr<Scene>(new Scene()); }

Scene::Scene() {
  setAnchorAffectsPosition(false);
  setAnchorPoint({0.5f, 0.5f});
  setContentSize(Director::shared().winSize());
}

// --- Layer ---

fnd::RefPtr<Layer> Layer::create() { return fnd::RefPtr<Layer>(new Layer()); }

Layer::Layer() {
  setAnchorAffectsPosition(false);
  setAnchorPoint({0.5f, 0.5f});
  setContentSize(Director::shared().winSize());
}

Layer::~Layer() {
  if (registered_) Director::shared().touchDispatcher().removeDelegate(this);
}

void Layer::setTouchEnabled(bool enabled) {
  if (touchEnabled_ == enabled) return;
  touchEnabled_ = enabled;
  if (!isRunning()) return;
  if (enabled) {
    registerWithTouchDispatcher();
    registered_ = true;
  } else {
    Director::shared().touchDispatcher().removeDelegate(this);
    registered_ = false;
  }
}

void Layer::registerWithTouchDispatcher() { registerStandard(0); }

void Layer::registerTargeted(int priority, bool swallowsTouches) {
  Director::shared().touchDispatcher().addTargetedDelegate(this, priority, swallowsTouches, this);
}

void Layer::registerStandard(int priority) {
  Director::shared().touchDispatcher().addStandardDelegate(this, priority, this);
}

void Layer::onEnter() {
  // Registered before the children enter, so a child layer entering now is asked first.
  if (touchEnabled_ && !registered_) {
    registerWithTouchDispatcher();
    registered_ = true;
  }
  Node::onEnter();
}

void Layer::onExit() {
  if (registered_) {
    Director::shared().touchDispatcher().removeDelegate(this);
    registered_ = false;
  }
  Node::onExit();
}

}  // namespace eng
