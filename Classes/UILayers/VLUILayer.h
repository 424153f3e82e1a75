#pragma once
// VLUILayer: the base of every scene layer and popup of the game.
//
// It gives a screen four things: the layer that opened it (`sendLayer`, never owned: it reads as
// null once the opener is gone), an input gate (`isInputEnabled`, NO in a new layer), a button menu
// (`defaultMenu`, a disabled empty menu at z 100) with an image-button factory, and a finish callback
// that runs once when the layer leaves the scene.
//
// The modal convention of the interface rests on it: a popup made over an opener switches the
// opener's input off (`openOver`) and its own on; on closing it switches the opener's input on
// again (`restoreOpenerInput`) and removes itself, which runs its finish callback. Every button and
// touch handler returns at once while its own layer's input is off: buttons made by the factory
// below check the gate before they act.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Menu.h"
#include "engine/Node.h"
#include "foundation/Lifetime.h"

// A target and an operation with no argument. The target is kept alive while the selector is held;
// an empty selector performs nothing.
class VLSelector {
 public:
  VLSelector() = default;
  explicit VLSelector(std::function<void()> fn) : fn_(std::move(fn)) {}
  template <class T>
  VLSelector(T* target, void (T::*op)()) {
    if (!target || !op) return;
    keep_ = fnd::RefPtr<fnd::Ref>(target);
    fn_ = [target, op] { (target->*op)(); };
  }
  explicit operator bool() const { return static_cast<bool>(fn_); }
  void operator()() const {
    if (fn_) fn_();
  }
  void reset() {
    fn_ = nullptr;
    keep_.reset();
  }

 private:
  fnd::RefPtr<fnd::Ref> keep_;
  std::function<void()> fn_;
};

class VLUILayer : public eng::Layer {
 public:
  static constexpr int kDefaultMenuZ = 100;
  static constexpr int kButtonTextTag = 255;

  static fnd::RefPtr<VLUILayer> create();
  // A plain layer over an opener (stored as sendLayer; no input change).
  static fnd::RefPtr<VLUILayer> layerWithLayer(VLUILayer* opener);
  VLUILayer();
  ~VLUILayer() override;

  // Base set-up: no callback, touchPriority 0, the disabled default menu at (0, 0), z 100.
  virtual bool init();
  // init, then the opener as sendLayer.
  virtual bool initWithLayer(VLUILayer* opener);

  // --- properties ---
  VLUILayer* sendLayer() const;
  void setSendLayer(VLUILayer* opener);
  // The layer's lifetime: weak references to the layer (a sendLayer) and the callbacks it guards
  // end with it.
  const fnd::Lifetime& lifetime() const { return lifetime_; }
  eng::Menu* defaultMenu() const { return defaultMenu_.get(); }
  bool isInputEnabled() const { return inputEnabled_; }
  virtual void setIsInputEnabled(bool enabled) { inputEnabled_ = enabled; }
  int touchPriority() const { return touchPriority_; }

  // --- the modal convention ---
  // This layer opens over `opener`: sendLayer = opener, the opener's input off, this layer's on.
  void openOver(VLUILayer* opener);
  // Switches the opener's input on again (nothing when there is no opener any more).
  void restoreOpenerInput();

  // --- finish callback ---
  // Drops the previous callback and keeps a copy of the new one (none clears it).
  void setCallback(std::function<void()> callback);
  // The callback performs the operation on the target (held until the callback ran or was
  // dropped); a missing target or operation clears the callback.
  template <class T>
  void setCallback(T* target, void (T::*selector)()) {
    if (!target || !selector) {
      setCallback(std::function<void()>{});
      return;
    }
    fnd::RefPtr<T> keep(target);
    setCallback(std::function<void()>([keep, selector] { (keep.get()->*selector)(); }));
  }
  bool hasCallback() const { return static_cast<bool>(finish_); }
  // The finish callback itself (empty when none), for a window that hands it on to another.
  const std::function<void()>& finishCallback() const { return finish_; }

  // --- image buttons ---
  // A button from one picture: normal, pressed (scale 1.05 about its centre) and, with a tag, a
  // disabled picture tinted (180, 180, 180); added to defaultMenu at z 1 (with the tag). With a
  // text, the text (default font, 18 pt, black) is centred on the normal and the pressed picture.
  // The action runs only while this layer's input is on.
  eng::ImageMenuItem* menuItemWithSprite(std::string_view file, eng::MenuItem::Callback callback,
                                         const std::optional<std::string>& text, int tag);
  eng::ImageMenuItem* menuItemWithSprite(std::string_view file, eng::MenuItem::Callback callback,
                                         const std::optional<std::string>& text);
  eng::ImageMenuItem* menuItemWithSprite(std::string_view file, eng::MenuItem::Callback callback);
  template <class T>
  eng::ImageMenuItem* menuItemWithSprite(std::string_view file, T* target, void (T::*callback)(eng::MenuItem*),
                                         const std::optional<std::string>& text = std::nullopt) {
    return menuItemWithSprite(file, [target, callback](eng::MenuItem* item) { (target->*callback)(item); }, text);
  }

  // The farm's sale confirmation performs this on the message box's opener; screens that sell
  // override it.
  virtual void sellOutCallback(eng::Node* sender) {}

  // Runs the engine's exit handling, then the finish callback once (it is dropped first).
  void onExit() override;
  const char* kindName() const override { return "VLUILayer"; }

 protected:
  // Guards the callbacks the layer leaves with timers, actions and dialogs; a subclass whose
  // destructor does more than release members ends it first.
  fnd::Lifetime lifetime_;
  eng::ImageMenuItem* makeMenuItem(std::string_view file, eng::MenuItem::Callback callback,
                                   const std::optional<std::string>& text, bool withDisabled,
                                   std::optional<int> tag);

 private:
  void ensureMenu();
  fnd::RefPtr<eng::Menu> defaultMenu_;
  fnd::WeakRef<VLUILayer> sendLayer_;
  std::function<void()> finish_;
  int touchPriority_ = 0;
  bool inputEnabled_ = false;
};
