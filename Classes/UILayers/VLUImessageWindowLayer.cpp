/*
 * Builds notice boxes that lie over an opener layer and hold its input until they are answered,
 * with either one OK button or a yes and a no. Both kinds run through begin, buildPanel and
 * openPanel in that order, and differ only in what they put on the panel in between. A button tap
 * goes through closeWith, which plays the shrinking animation and then runs the step that removes
 * the box. For yes/no boxes the callback id stored at creation decides what yes does: sell through
 * the opener, open the jewel shop, or simply close. The jewel shop is reached through one function
 * shared by all boxes, which must be registered beforehand.
 */
#include "UILayers/VLUImessageWindowLayer.h"

#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "engine/Menu.h"
#include "engine/TextLabel.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"

namespace {
// Holding the function in a local static means it is constructed on first use, whatever the order
// in which other globals are set up. It is empty until setJewelShopOpener is called, which is why
// YESCallback tests it.
std::function<void(VLUILayer*)>& jewelShopOpener() {
  static std::function<void(VLUILayer*)> open;
  return open;
}
}  // namespace

void VLUImessageWindowLayer::setJewelShopOpener(std::function<void(VLUILayer* opener)> open) {
  jewelShopOpener() = std::move(open);
}

namespace {
constexpr const char* kTag = "VLUImessageWindowLayer";
constexpr const char* kPanelFrame = "notification_menu.png";
constexpr const char* kButtonFrame = "button_yellow_x.png";
constexpr eng::Color3B kBlack{0, 0, 0};

// A word-wrapped label in a box, centred across it and written from the box's top down: the
// yes/no description's box (216 x 128 at y 48) reaches below the buttons (y 50), so its text
// starts at the top of the box, under the title, and stays clear of them.
fnd::RefPtr<eng::TextLabel> boxLabel(const std::string& text, eng::Size box, float size) {
  auto label = eng::TextLabel::create(text, box, eng::HAlign::Center, eng::VAlign::Top, VLUtil::defaultFontName(), size);
  label->setColor(kBlack);
  return label;
}
}  // namespace

bool VLUImessageWindowLayer::isShowing(const eng::Node* opener, int tag) {
  // A null opener counts as showing no box.
  return opener && opener->getChildByTag(tag) != nullptr;
}

// The caller has to add the returned box to the opener. The result of the init call is not looked
// at, because it is true even when the box was left empty.
fnd::RefPtr<VLUImessageWindowLayer> VLUImessageWindowLayer::messageWithLayer(VLUILayer* opener, const std::string& title,
                                                                             const std::string& description) {
  auto box = create();
  box->initWithMessage(opener, title, description);
  return box;
}

fnd::RefPtr<VLUImessageWindowLayer> VLUImessageWindowLayer::yesNoMessageWithLayer(VLUILayer* opener,
                                                                                  const std::string& title,
                                                                                  const std::string& description,
                                                                                  int callbackID) {
  auto box = create();
  box->initWithYesNoMessage(opener, title, description, callbackID);
  return box;
}

// Links the box to its opener and takes over its input. False tells the init method to stop before
// building anything.
bool VLUImessageWindowLayer::begin(VLUILayer* opener) {
  VLUILayer::init();
  setSendLayer(opener);
  if (isShowing(opener, kPanelTag)) {
    // A box is already open over this opener: this one stays empty and must not take the
    // opener's input away (nothing here would ever give it back).
    fnd::logWarning(kTag, "a message box is already open; the second one is left empty");
    built_ = false;
    return false;
  }
  // Comes after the test for an open box, so the opener's input is taken only by a box that has
  // buttons to give it back.
  openOver(opener);
  built_ = true;
  return true;
}

// Creates the panel without attaching it, so the init methods can measure and fill it first. The
// dimming layer lies at z 15, just below the panel at 16.
void VLUImessageWindowLayer::buildPanel() {
  addChild(eng::ColorLayer::create({0, 0, 0, 160}), 15, kDimTag);
  panel_ = VLUtil::ccSpriteDirectWithFile(kPanelFrame);
  eng::Size win = VLUtil::winSize();
  panel_->setPosition({win.width / 2, win.height / 2});
}

void VLUImessageWindowLayer::openPanel() {
  // Kept hidden until the first action has shrunk it to 0.01, otherwise the panel could flash at
  // full size. It then grows to 1.1 and settles at 1.0, 0.19 seconds in all.
  panel_->setVisible(false);
  addChild(panel_, 16, kPanelTag);
  panel_->runAction(eng::Sequence::create({eng::ScaleTo::create(0, 0.01f), eng::Show::create(),
                                           eng::ScaleTo::create(0.15f, 1.1f), eng::ScaleTo::create(0.04f, 1.0f)}));
}

bool VLUImessageWindowLayer::initWithMessage(VLUILayer* opener, const std::string& title,
                                             const std::string& description) {
  // An empty box still reports success, so the result does not tell whether anything is shown.
  if (!begin(opener)) return true;
  buildPanel();
  eng::Size p = panel_->contentSize();
  const std::string font = VLUtil::defaultFontName();

  auto titleLabel = eng::TextLabel::create(title, font, 18);
  titleLabel->setColor(kBlack);
  titleLabel->setPosition({p.width / 2, 140});
  panel_->addChild(titleLabel);
  auto text = boxLabel(description, {p.width - 20, 60}, 12);
  text->setPosition({p.width / 2, 80});
  panel_->addChild(text);

  auto button = eng::ImageMenuItem::create(VLUtil::ccSpriteDirectWithFile(kButtonFrame),
                                           VLUtil::ccSpriteDirectWithFile(kButtonFrame),
                                           [this](eng::MenuItem* item) { messageCancelCallback(item); });
  eng::Size bs = button->contentSize();
  auto ok = eng::TextLabel::create(fnd::localized("button1_OK"), font, 18);
  ok->setColor(kBlack);
  ok->setPosition({bs.width / 2, bs.height / 2});
  button->addChild(ok, 5);
  button->setPosition({p.width / 2, 46});
  auto menu = eng::Menu::create({button.get()});
  menu->setPosition({0, 0});
  panel_->addChild(menu, 1);
  openPanel();
  return true;
}

bool VLUImessageWindowLayer::initWithYesNoMessage(VLUILayer* opener, const std::string& title,
                                                  const std::string& description, int callbackID) {
  // Stored before begin, so the id is set even when the box stays empty.
  callbackid_ = callbackID;
  if (!begin(opener)) return true;
  buildPanel();
  eng::Size p = panel_->contentSize();

  auto titleLabel = boxLabel(title, {190, 80}, 18);
  titleLabel->setPosition({p.width / 2, 115});
  panel_->addChild(titleLabel);
  auto text = boxLabel(description, {216, 128}, 12);
  text->setPosition({p.width / 2, 48});
  panel_->addChild(text);

  // Builds one button for a given text key and handler. The inner lambda copies the handler
  // pointer, because it is called long after this function has returned.
  auto makeButton = [&](const char* key, void (VLUImessageWindowLayer::*action)(eng::MenuItem*)) {
    auto normal = VLUtil::ccSpriteDirectWithFile(kButtonFrame);
    auto pressed = VLUtil::ccSpriteDirectWithFile(kButtonFrame);
    normal->setScale(0.9f);
    // 0.945 is 0.9 times 1.05, so the button grows by 5 percent while pressed; the small offset
    // set below goes with it.
    pressed->setScale(0.945f);
    auto button = eng::ImageMenuItem::create(normal, pressed, [this, action](eng::MenuItem* item) { (this->*action)(item); });
    pressed->setPosition({-2, -1});
    eng::Size bs = button->contentSize();
    auto label = boxLabel(fnd::localized(key), {bs.width * 0.9f, bs.height * 0.9f}, 16);
    label->setAnchorPoint({0.5f, 0.5f});
    // 0.45 is half of the 0.9 scale, which puts the label in the middle of the scaled picture: at
    // a width of 100 it sits at 45.
    label->setPosition({bs.width * 0.45f, 12});
    button->addChild(label, 5);
    return button;
  };
  auto yes = makeButton("button21_YES", &VLUImessageWindowLayer::YESCallback);
  auto no = makeButton("button13_NO", &VLUImessageWindowLayer::NOCallback);
  yes->setPosition({p.width / 2 + 54, 50});
  no->setPosition({p.width / 2 - 48, 50});
  auto menu = eng::Menu::create({yes.get(), no.get()});
  menu->setPosition({0, 0});
  panel_->addChild(menu, 1);
  openPanel();
  return true;
}

// Plays the closing animation, then runs the given step. The step comes last because it usually
// removes this box.
void VLUImessageWindowLayer::closeWith(std::function<void()> after) {
  // Set before the animation starts, since the button handlers test it: a second tap during the
  // 0.19 seconds would otherwise queue the final step twice.
  closing_ = true;
  setIsInputEnabled(false);
  removeChildByTag(kDimTag, true);
  runAction(eng::Sequence::create({eng::ScaleTo::create(0.04f, 1.1f), eng::ScaleTo::create(0.15f, 0.01f),
                                   eng::Hide::create(), eng::CallFunc::create(std::move(after))}));
}

void VLUImessageWindowLayer::messageCancelCallback(eng::MenuItem*) {
  if (!isInputEnabled() || closing_) return;
  eng::AudioEngine::shared().playEffect("button_tap2.caf");
  // The opener can be used again as soon as the animation starts, unlike with the yes and no
  // answers, which give the input back at the end.
  restoreOpenerInput();
  closeWith([this] { removeFromParentAndCleanup(true); });
}

void VLUImessageWindowLayer::YESCallback(eng::MenuItem*) {
  if (!isInputEnabled() || closing_) return;
  if (callbackid_ == kSellConfirmation) {
    closeWith([this] { sellOutCallback(nullptr); });
  } else if (callbackid_ == kOpenJewelShop) {
    closeWith([this] {
      // Removal may drop the last reference to the box while its members are still needed below,
      // so box and opener are both held until the end of the step.
      fnd::RefPtr<VLUImessageWindowLayer> hold(this);
      VLUILayer* opener = sendLayer();
      fnd::RefPtr<VLUILayer> holdOpener(opener);
      removeFromParentAndCleanup(true);
      // Input is back before the shop function runs; a handler that refuses while input is off, as
      // the market's jewelWindowMake does, would otherwise ignore the request.
      restoreOpenerInput();
      if (opener && jewelShopOpener()) jewelShopOpener()(opener);
    });
  } else {
    closeWith([this] {
      removeFromParentAndCleanup(true);
      restoreOpenerInput();
    });
  }
}

void VLUImessageWindowLayer::NOCallback(eng::MenuItem*) {
  if (!isInputEnabled() || closing_) return;
  eng::AudioEngine::shared().playEffect("button_tap2.caf");
  closeWith([this] {
    // Only a refused sale is reported; the other ids close without an event.
    if (callbackid_ == kSellConfirmation) VLUtil::logEvent("f_popupw2_sell_comfirmation_cancel");
    fnd::RefPtr<VLUImessageWindowLayer> hold(this);
    removeFromParentAndCleanup(true);
    restoreOpenerInput();
  });
}

void VLUImessageWindowLayer::sellOutCallback(eng::Node*) {
  VLUtil::logEvent("f_popupw2_sell_comfirmation_yes");
  fnd::RefPtr<VLUImessageWindowLayer> hold(this);
  VLUILayer* opener = sendLayer();
  fnd::RefPtr<VLUILayer> holdOpener(opener);
  // The sale runs while the box is still attached and the opener's input is still off. The opener
  // is held because the sale may close it. Without an opener the box just closes.
  if (opener) opener->sellOutCallback(nullptr);
  removeFromParentAndCleanup(true);
  restoreOpenerInput();
}
