/*
 * Turns touches and the escape key into calls of menu item callbacks. A touch that begins on a
 * visible, enabled item makes the menu track it; moves shift the highlight between items, and the
 * end of the touch activates the item then tracked. Image items show one of up to three child
 * nodes, chosen again whenever their enabled or selected state changes. Touches reach a menu only
 * while it is registered with the dispatcher, which Layer arranges on entering and undoes on
 * leaving.
 */
#include "engine/Menu.h"

#include <nlohmann/json.hpp>

#include "engine/Director.h"
#include "engine/TouchDispatcher.h"

namespace eng {

// --- MenuItem ---

fnd::RefPtr<MenuItem> MenuItem::create(Callback callback) {
  auto item = fnd::RefPtr<MenuItem>(new MenuItem());
  item->setCallback(std::move(callback));
  return item;
}

MenuItem::MenuItem() { setAnchorPoint({0.5f, 0.5f}); }

void MenuItem::activate() {
  if (!enabled_ || !callback_) return;
  fnd::RefPtr<MenuItem> hold(this);
  auto cb = callback_;  // the callback may replace itself or drop the item
  cb(this);
}

namespace {
// One test shared by all items, built on first use, so it can be set at any point during start-up.
std::function<bool(const MenuItem&)>& closeButtonTest() {
  static std::function<bool(const MenuItem&)> test;
  return test;
}
}  // namespace

// The item's own flag settles it first; the shared test runs only when that flag is off and a test
// has been set.
bool MenuItem::closesWindow() const { return closesWindow_ || (closeButtonTest() && closeButtonTest()(*this)); }

void MenuItem::setCloseButtonTest(std::function<bool(const MenuItem&)> test) { closeButtonTest() = std::move(test); }

// In the parent's space, without scale or rotation: at position (100, 50), with size 40 x 20 and
// the anchor at (20, 10) points, the result starts at (80, 40).
Rect MenuItem::rect() const {
  Size s = contentSize();
  Vec2 a = anchorPointInPoints();
  return Rect(position().x - a.x, position().y - a.y, s.width, s.height);
}

void MenuItem::describe(nlohmann::json& out) const {
  out["enabled"] = enabled_;
  if (selected_) out["selected"] = true;
}

// --- ImageMenuItem ---

fnd::RefPtr<ImageMenuItem> ImageMenuItem::create(Node* normal, Node* selected, Node* disabled, Callback callback) {
  auto item = fnd::RefPtr<ImageMenuItem>(new ImageMenuItem());
  item->setNormalImage(normal);
  item->setSelectedImage(selected);
  item->setDisabledImage(disabled);
  item->setCallback(std::move(callback));
  return item;
}

void ImageMenuItem::replaceImage(fnd::RefPtr<Node>& slot, Node* image, int tag) {
  if (slot.get() == image) return;
  if (slot) removeChild(slot, true);
  // The slot takes its reference before the image leaves any old parent, so that removal cannot
  // free it. It has to leave first because addChild ignores a node that has a parent.
  slot = image;
  if (image) {
    if (image->parent()) image->removeFromParentAndCleanup(false);
    image->setAnchorPoint({0, 0});
    image->setPosition({0, 0});
    addChild(image, 0, tag);
  }
  updateImages();
}

void ImageMenuItem::setNormalImage(Node* image) {
  replaceImage(normal_, image, kNormalTag);
  // The normal image alone sets the size, and with it the area that takes touches; without one the
  // size is empty.
  setContentSize(normal_ ? normal_->contentSize() : Size());
}

void ImageMenuItem::setSelectedImage(Node* image) { replaceImage(selected_, image, kSelectedTag); }

void ImageMenuItem::setDisabledImage(Node* image) { replaceImage(disabled_, image, kDisabledTag); }

// Disabled outranks selected, and a missing image falls back to the normal one: a disabled item
// without a disabled image shows normal even while selected.
void ImageMenuItem::updateImages() {
  Node* show = normal_.get();
  if (!isEnabled()) {
    if (disabled_) show = disabled_.get();
  } else if (isSelected()) {
    if (selected_) show = selected_.get();
  }
  for (Node* n : {normal_.get(), selected_.get(), disabled_.get()})
    if (n) n->setVisible(n == show);
}

void ImageMenuItem::selected() {
  MenuItem::selected();
  updateImages();
}

void ImageMenuItem::unselected() {
  MenuItem::unselected();
  updateImages();
}

void ImageMenuItem::setEnabled(bool enabled) {
  MenuItem::setEnabled(enabled);
  updateImages();
}

void ImageMenuItem::setColor(Color3B c) {
  MenuItem::setColor(c);
  for (Node* n : {normal_.get(), selected_.get(), disabled_.get()})
    if (auto* t = dynamic_cast<Tintable*>(n)) t->setColor(c);
}

void ImageMenuItem::setOpacity(uint8_t o) {
  MenuItem::setOpacity(o);
  for (Node* n : {normal_.get(), selected_.get(), disabled_.get()})
    if (auto* t = dynamic_cast<Tintable*>(n)) t->setOpacity(o);
}

// --- Menu ---

fnd::RefPtr<Menu> Menu::create(std::vector<MenuItem*> items) {
  auto menu = fnd::RefPtr<Menu>(new Menu());
  for (MenuItem* item : items)
    if (item) menu->addChild(item);
  return menu;
}

// The menu is not running yet, so this only records the wish; Layer::onEnter does the registering.
Menu::Menu() { setTouchEnabled(true); }

void Menu::registerWithTouchDispatcher() { registerTargeted(priority_, swallows_); }

void Menu::setHandlerPriority(int priority) {
  if (priority_ == priority) return;
  priority_ = priority;
  TouchDispatcher& d = Director::shared().touchDispatcher();
  if (d.isRegistered(this)) d.setPriority(priority, this);
}

void Menu::setSwallowsTouches(bool swallows) {
  if (swallows_ == swallows) return;
  swallows_ = swallows;
  TouchDispatcher& d = Director::shared().touchDispatcher();
  // Swallowing is passed only at registration, so a registered menu has to register anew.
  if (d.isRegistered(this)) {
    d.removeDelegate(this);
    registerWithTouchDispatcher();
  }
}

bool Menu::takesPoint(const MenuItem& item, Vec2 world) {
  if (!item.visible() || !item.isEnabled()) return false;
  // Testing in the item's own space makes its scale and rotation count, unlike rect().
  Vec2 local = item.convertToNodeSpace(world);
  Size s = item.contentSize();
  return Rect(0, 0, s.width, s.height).contains(local);
}

// Children are sorted by z, then arrival, so where items overlap the one drawn first wins.
MenuItem* Menu::itemAt(Vec2 world) const {
  for (auto& c : children()) {
    auto* item = dynamic_cast<MenuItem*>(c.get());
    if (item && takesPoint(*item, world)) return item;
  }
  return nullptr;
}

MenuItem* Menu::itemForTouch(const Touch& touch) const { return itemAt(touch.location()); }

bool Menu::onTouchBegan(Touch& touch) {
  // One touch at a time: a second is refused until the first ends or is cancelled.
  if (tracking_ || !enabled_ || !isVisibleInTree()) return false;
  MenuItem* item = itemForTouch(touch);
  if (!item) return false;
  tracked_ = item;
  tracking_ = true;
  item->selected();
  return true;
}

void Menu::onTouchMoved(Touch& touch) {
  if (!tracking_) return;
  if (tracked_ && !tracked_->isRunning()) tracked_.reset();  // the item left the scene
  MenuItem* now = itemForTouch(touch);
  if (now == tracked_.get()) return;
  if (tracked_) tracked_->unselected();
  // May become null when the touch slides off; tracking_ stays set, so sliding back onto an item
  // selects it again.
  tracked_ = now;
  if (tracked_) tracked_->selected();
}

void Menu::onTouchEnded(Touch&) {
  if (!tracking_) return;
  // Tracking is cleared before the callback runs, so a callback that takes the menu out of the
  // scene finds no touch in progress in onExit.
  fnd::RefPtr<MenuItem> item = std::move(tracked_);
  tracked_.reset();
  tracking_ = false;
  if (!item) return;
  item->unselected();
  if (item->isRunning()) item->activate();
}

void Menu::onTouchCancelled(Touch&) {
  if (!tracking_) return;
  fnd::RefPtr<MenuItem> item = std::move(tracked_);
  tracked_.reset();
  tracking_ = false;
  if (item) item->unselected();
}

bool Menu::onEscape() {
  if (tracking_ || !enabled_ || !isRunning() || !isVisibleInTree()) return false;
  for (auto& c : children()) {
    auto* item = dynamic_cast<MenuItem*>(c.get());
    if (!item || !item->visible() || !item->isEnabled() || !item->closesWindow()) continue;
    fnd::RefPtr<MenuItem> hold(item);
    item->activate();
    // The key counts as handled even if the item has no callback.
    return true;
  }
  return false;
}

void Menu::onExit() {
  // A touch still held here would otherwise leave tracking_ set, and the menu would refuse every
  // new touch after entering again.
  if (tracking_) {
    if (tracked_) tracked_->unselected();
    tracked_.reset();
    tracking_ = false;
  }
  Layer::onExit();
}

void Menu::setColor(Color3B c) {
  TintState::setColor(c);
  for (auto& child : children())
    if (auto* t = dynamic_cast<Tintable*>(child.get())) t->setColor(c);
}

void Menu::setOpacity(uint8_t o) {
  TintState::setOpacity(o);
  for (auto& child : children())
    if (auto* t = dynamic_cast<Tintable*>(child.get())) t->setOpacity(o);
}

void Menu::describe(nlohmann::json& out) const { out["enabled"] = enabled_; }

}  // namespace eng
