#pragma once
// Menus of tappable items.
//
// Tracking: a touch begins on the menu only when it is waiting (no other touch tracked), visible
// with every ancestor, and enabled; the item under the touch is then selected and held. Moving onto
// another item switches the tracked item (moving off every item leaves none); the end unselects the
// item and activates it if it is still in the scene; a cancel only unselects.
// The item under a touch is the first child in drawing order that is visible and enabled and whose
// rectangle (0, 0, content size), in the item's own space, holds the point.
// The handlers are public so that a layer can hand a touch to a menu itself.

#include <functional>
#include <vector>

#include "engine/Node.h"

namespace eng {

class MenuItem : public Node, public TintState {
 public:
  using Callback = std::function<void(MenuItem*)>;
  // An item with no picture; give it a content size to make it tappable.
  static fnd::RefPtr<MenuItem> create(Callback callback = {});
  MenuItem();

  void setCallback(Callback callback) { callback_ = std::move(callback); }
  // Runs the callback with this item when enabled.
  virtual void activate();
  virtual void selected() { selected_ = true; }
  virtual void unselected() { selected_ = false; }
  virtual void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }
  bool isSelected() const { return selected_; }
  // The item the Escape key presses: its window's close or cancel button. Marked, or told so by the
  // test the game gives for every item (its close pictures).
  void setClosesWindow(bool on) { closesWindow_ = on; }
  bool closesWindow() const;
  static void setCloseButtonTest(std::function<bool(const MenuItem&)> test);
  // The item's rectangle in its parent's space (position minus the anchor's offset, content size).
  Rect rect() const;

  const char* kindName() const override { return "MenuItem"; }
  void describe(nlohmann::json& out) const override;

 private:
  Callback callback_;
  bool enabled_ = true;
  bool selected_ = false;
  bool closesWindow_ = false;
};

// An item showing one of three nodes: the normal one, the selected one while pressed, the disabled
// one while disabled (each falls back to the normal one when missing). The nodes sit at the item's
// origin with anchor (0, 0); the item's content size is the normal node's. Colour and opacity go to
// the nodes that are tintable.
class ImageMenuItem : public MenuItem {
 public:
  static constexpr int kNormalTag = 1, kSelectedTag = 2, kDisabledTag = 3;
  static fnd::RefPtr<ImageMenuItem> create(Node* normal, Node* selected, Node* disabled = nullptr, Callback callback = {});
  static fnd::RefPtr<ImageMenuItem> create(Node* normal, Node* selected, Callback callback) {
    return create(normal, selected, nullptr, std::move(callback));
  }

  void setNormalImage(Node* image);
  void setSelectedImage(Node* image);
  void setDisabledImage(Node* image);
  Node* normalImage() const { return normal_.get(); }
  Node* selectedImage() const { return selected_.get(); }
  Node* disabledImage() const { return disabled_.get(); }

  void selected() override;
  void unselected() override;
  void setEnabled(bool enabled) override;
  void setColor(Color3B c) override;
  void setOpacity(uint8_t o) override;
  const char* kindName() const override { return "ImageMenuItem"; }

 private:
  void replaceImage(fnd::RefPtr<Node>& slot, Node* image, int tag);
  void updateImages();

  fnd::RefPtr<Node> normal_, selected_, disabled_;
};

class Menu : public Layer, public TintState {
 public:
  static constexpr int kDefaultPriority = -128;
  static fnd::RefPtr<Menu> create(std::vector<MenuItem*> items = {});
  Menu();

  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }
  // Default -128, swallowing. Changes apply at once when registered.
  void setHandlerPriority(int priority);
  int handlerPriority() const { return priority_; }
  void setSwallowsTouches(bool swallows);
  bool swallowsTouches() const { return swallows_; }
  bool isTracking() const { return tracked_ != nullptr || tracking_; }
  MenuItem* trackedItem() const { return tracked_.get(); }

  // The item a touch takes: the first visible, enabled item under it in drawing order. A menu
  // whose items overlap may choose otherwise.
  virtual MenuItem* itemForTouch(const Touch& touch) const;
  MenuItem* itemAt(Vec2 worldPoint) const;
  // Whether a visible, enabled item covers the point (in world space).
  static bool takesPoint(const MenuItem& item, Vec2 worldPoint);

  void registerWithTouchDispatcher() override;
  bool onTouchBegan(Touch& touch) override;
  void onTouchMoved(Touch& touch) override;
  void onTouchEnded(Touch& touch) override;
  void onTouchCancelled(Touch& touch) override;
  // Escape presses the menu's close item (see MenuItem::closesWindow) when the menu would take a
  // tap on it: running, visible, enabled and not tracking a touch.
  bool onEscape() override;
  void onExit() override;

  // Colour and opacity pass to every tintable child.
  void setColor(Color3B c) override;
  void setOpacity(uint8_t o) override;
  const char* kindName() const override { return "Menu"; }
  void describe(nlohmann::json& out) const override;

 private:
  bool enabled_ = true;
  int priority_ = kDefaultPriority;
  bool swallows_ = true;
  bool tracking_ = false;
  fnd::RefPtr<MenuItem> tracked_;
};

}  // namespace eng
