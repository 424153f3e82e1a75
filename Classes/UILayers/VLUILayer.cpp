/*
 * Keeps the state that popups and screens share: a weak link to the opener, an input flag, a menu
 * for image buttons and a callback for the end. A layer is set up by init or initWithLayer, which
 * clears the callback, so a callback has to be set afterwards. Opening over another layer moves
 * input from the opener to the new layer, and restoreOpenerInput gives it back. Buttons from
 * makeMenuItem read the flag at each tap. Leaving the scene fires the callback, from onExit.
 */
#include "UILayers/VLUILayer.h"

#include "Util/VLUtil.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "foundation/Log.h"

namespace {
constexpr const char* kTag = "VLUILayer";
constexpr float kPressedScale = 1.05f;
constexpr eng::Color3B kDisabledTint{180, 180, 180};
constexpr float kButtonFontSize = 18;
}  // namespace

fnd::RefPtr<VLUILayer> VLUILayer::create() {
  fnd::RefPtr<VLUILayer> layer = fnd::makeRef<VLUILayer>();
  layer->init();
  return layer;
}

fnd::RefPtr<VLUILayer> VLUILayer::layerWithLayer(VLUILayer* opener) {
  fnd::RefPtr<VLUILayer> layer = fnd::makeRef<VLUILayer>();
  layer->initWithLayer(opener);
  return layer;
}

VLUILayer::VLUILayer() = default;

// A layer destroyed with its callback still pending drops it without running it.
VLUILayer::~VLUILayer() { finish_ = nullptr; }

bool VLUILayer::init() {
  finish_ = nullptr;
  touchPriority_ = 0;
  ensureMenu();
  return true;
}

// Safe to repeat: a second call keeps the existing menu and its buttons. makeMenuItem calls it
// too, so a button can be made before init has run.
void VLUILayer::ensureMenu() {
  if (defaultMenu_) return;
  defaultMenu_ = eng::Menu::create();
  defaultMenu_->setAnchorPoint({0, 0});
  defaultMenu_->setPosition({0, 0});
  // No method of this class enables the menu again; that is left to its user through
  // defaultMenu().
  defaultMenu_->setEnabled(false);
  addChild(defaultMenu_, kDefaultMenuZ);
}

// init is virtual, so a subclass's own set-up runs here; if it fails, the opener is not stored.
bool VLUILayer::initWithLayer(VLUILayer* opener) {
  if (!init()) return false;
  setSendLayer(opener);
  return true;
}

VLUILayer* VLUILayer::sendLayer() const { return sendLayer_.get(); }

void VLUILayer::setSendLayer(VLUILayer* opener) { sendLayer_ = opener; }

// Without an opener, this layer still gets its input switched on.
void VLUILayer::openOver(VLUILayer* opener) {
  setSendLayer(opener);
  if (opener) opener->setIsInputEnabled(false);
  setIsInputEnabled(true);
}

void VLUILayer::restoreOpenerInput() {
  if (VLUILayer* opener = sendLayer()) opener->setIsInputEnabled(true);
}

void VLUILayer::setCallback(std::function<void()> callback) { finish_ = std::move(callback); }

void VLUILayer::onExit() {
  eng::Layer::onExit();
  if (!finish_) return;
  // Dropped before it runs, so that it runs once even if it re-adds or removes this layer.
  auto callback = std::move(finish_);
  finish_ = nullptr;
  // The callback may release the last other reference to this layer, so it is held until the call
  // returns.
  fnd::RefPtr<VLUILayer> hold(this);
  callback();
}

// Builds the sprites, wraps the action in the input gate and adds the item to the default menu,
// which keeps it; the returned pointer is not owned.
eng::ImageMenuItem* VLUILayer::makeMenuItem(std::string_view file, eng::MenuItem::Callback callback,
                                            const std::optional<std::string>& text, bool withDisabled,
                                            std::optional<int> tag) {
  // Two separate sprites, because a node can have only one parent and the pressed one is scaled.
  auto normal = VLUtil::ccSpriteWithFile(file);
  auto pressed = VLUtil::ccSpriteWithFile(file);
  if (!normal || !pressed) {
    fnd::logWarning(kTag, "button picture \"", file, "\" is missing; the button is an empty sprite");
    // If either one is missing both are replaced, so the button still exists and the caller gets a
    // valid item.
    normal = eng::Sprite::create();
    pressed = eng::Sprite::create();
  }
  fnd::RefPtr<eng::Sprite> disabled;
  if (withDisabled) {
    disabled = VLUtil::pictureOrEmpty(file);
    disabled->setColor(kDisabledTint);
  }
  eng::Size size = pressed->contentSize();
  pressed->setScale(kPressedScale);

  // The flag is tested when the tap comes, not when the button is made, so switching input off
  // silences existing buttons.
  eng::MenuItem::Callback gated = [this, callback = std::move(callback)](eng::MenuItem* item) {
    if (!isInputEnabled() || !callback) return;
    callback(item);
  };
  auto item = eng::ImageMenuItem::create(normal, pressed, disabled.get(), std::move(gated));
  // The image menu item puts its pictures at its origin; the pressed one grows about its centre.
  pressed->setPosition({(size.width - kPressedScale * size.width) / 2, (size.height - kPressedScale * size.height) / 2});

  if (text) {
    eng::Size ns = normal->contentSize();
    auto label = eng::TextLabel::create(*text, VLUtil::defaultFontName(), kButtonFontSize);
    label->setColor({0, 0, 0});
    label->setPosition({ns.width / 2, ns.height / 2});
    normal->addChild(label, 5, kButtonTextTag);
    // The pressed picture shows the same rendered text, so it grows with it.
    auto copy = eng::Sprite::createWithTexture(label->texture(), label->textureRect());
    // Both pictures come from the same file, so the label's centre on the normal one fits the
    // pressed one too.
    copy->setPosition(label->position());
    copy->setAnchorPoint(label->anchorPoint());
    copy->setColor(label->color());
    pressed->addChild(copy, 5, kButtonTextTag);
  }
  ensureMenu();
  defaultMenu_->addChild(item, 1, tag ? *tag : eng::kTagInvalid);
  return item.get();
}

eng::ImageMenuItem* VLUILayer::menuItemWithSprite(std::string_view file, eng::MenuItem::Callback callback,
                                                  const std::optional<std::string>& text, int tag) {
  return makeMenuItem(file, std::move(callback), text, true, tag);
}

eng::ImageMenuItem* VLUILayer::menuItemWithSprite(std::string_view file, eng::MenuItem::Callback callback,
                                                  const std::optional<std::string>& text) {
  return makeMenuItem(file, std::move(callback), text, false, std::nullopt);
}

eng::ImageMenuItem* VLUILayer::menuItemWithSprite(std::string_view file, eng::MenuItem::Callback callback) {
  return makeMenuItem(file, std::move(callback), std::nullopt, false, std::nullopt);
}
