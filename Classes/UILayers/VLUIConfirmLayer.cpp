#include "UILayers/VLUIConfirmLayer.h"

#include "Util/VLUtil.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "foundation/Bundle.h"

namespace {
constexpr const char* kPanelFile = "notification_menu.png";
constexpr const char* kButtonFile = "button_yellow_x.png";
}  // namespace

fnd::RefPtr<VLUIConfirmLayer> VLUIConfirmLayer::layerWithLayer(VLUILayer* opener, const std::optional<std::string>& title,
                                                               const std::optional<std::string>& content) {
  auto layer = fnd::makeRef<VLUIConfirmLayer>();
  layer->initWithLayer(opener, title, content, 0, 0);
  return layer;
}

bool VLUIConfirmLayer::initWithLayer(VLUILayer* opener, const std::optional<std::string>& title,
                                     const std::optional<std::string>& content, float tSize, float mSize) {
  if (!VLUILayer::init()) return false;
  openOver(opener);
  okCallback_.reset();
  cancelCallback_.reset();
  swapOkCancelPosition_ = false;
  isYesNoLabel_ = false;
  restoreInputWithOK_ = true;
  restoreInputWithCancel_ = true;

  backLayer_ = eng::ColorLayer::create(kDimColor);
  addChild(backLayer_, 5);

  eng::Size win = VLUtil::winSize();
  backImage_ = VLUtil::pictureOrEmpty(kPanelFile);
  backImage_->setPosition({win.width / 2, win.height / 2});
  backLayer_->addChild(backImage_, 2);
  eng::Size panel = backImage_->contentSize();

  menu_ = eng::Menu::create();
  menu_->setPosition({0, 0});
  backImage_->addChild(menu_, 5);

  const std::string font = VLUtil::defaultFontName();
  if (title) {
    titleLabel_ = eng::TextLabel::create(*title, {panel.width - 50, panel.height}, eng::HAlign::Center,
                                         eng::VAlign::Top, font, tSize == 0 ? 16 : tSize);
    titleLabel_->setAnchorPoint({0.5f, 0.5f});
    titleLabel_->setPosition({panel.width / 2, 64});
    titleLabel_->setColor(kTextColor);
    backImage_->addChild(titleLabel_, 25);
  }
  if (content) {
    contentLabel_ = eng::TextLabel::create(*content, {216, panel.height}, eng::HAlign::Center, eng::VAlign::Center,
                                           font, mSize == 0 ? 14 : mSize);
    contentLabel_->setAnchorPoint({0.5f, 0.5f});
    contentLabel_->setPosition({panel.width / 2, 100});
    contentLabel_->setColor(kTextColor);
    backImage_->addChild(contentLabel_, 25);
  }
  return true;
}

void VLUIConfirmLayer::removeButtons() {
  for (int tag : {kOkTag, kCancelTag, kYesTag})
    while (menu_->getChildByTag(tag)) menu_->removeChildByTag(tag, true);
  buttonOK_.reset();
  buttonCancel_.reset();
}

fnd::RefPtr<eng::ImageMenuItem> VLUIConfirmLayer::makeButton(float scale, float pressedScale, eng::Vec2 pressedOffset,
                                                             void (VLUIConfirmLayer::*action)()) {
  auto normal = VLUtil::pictureOrEmpty(kButtonFile);
  auto pressed = VLUtil::pictureOrEmpty(kButtonFile);
  normal->setScale(scale);
  pressed->setScale(pressedScale);
  auto item = eng::ImageMenuItem::create(normal, pressed, [this, action](eng::MenuItem*) { (this->*action)(); });
  pressed->setPosition(pressedOffset);
  return item;
}

void VLUIConfirmLayer::setOKCallback(VLSelector ok) {
  okCallback_ = std::move(ok);
  cancelCallback_.reset();
  removeButtons();
  eng::Size panel = backImage_->contentSize();
  auto button = makeButton(1.0f, 1.05f, {-2, -2}, &VLUIConfirmLayer::pushOk);
  button->setPosition({panel.width / 2, panel.height / 2 - 50});
  menu_->addChild(button, 10, kOkTag);
  eng::Size bs = button->contentSize();
  auto label = eng::TextLabel::create(fnd::localized("button1_OK"), VLUtil::defaultFontName(), 20);
  label->setAnchorPoint({0.5f, 0.5f});
  label->setPosition({bs.width / 2, bs.height / 2});
  label->fitInto({bs.width * kButtonTextShare, bs.height * kButtonTextShare});
  label->setColor(kButtonTextColor);
  button->addChild(label, 5);
  button->setClosesWindow(true);  // a notice's only button is its close
  buttonOK_ = button;
}

void VLUIConfirmLayer::setOkCancelCallback(VLSelector ok, VLSelector cancel) {
  okCallback_ = std::move(ok);
  cancelCallback_ = std::move(cancel);
  // Earlier buttons of either form go, so a second call never leaves two pairs.
  removeButtons();
  eng::Size panel = backImage_->contentSize();
  auto okButton = makeButton(0.9f, 0.945f, {-2, -1}, &VLUIConfirmLayer::pushYes);
  auto cancelButton = makeButton(0.9f, 0.945f, {-2, -1}, &VLUIConfirmLayer::pushCancel);
  eng::Vec2 left{panel.width / 2 - 48, panel.height / 2 - 50};
  eng::Vec2 right{panel.width / 2 + 54, panel.height / 2 - 50};
  okButton->setAnchorPoint({0.5f, 0.5f});
  cancelButton->setAnchorPoint({0.5f, 0.5f});
  okButton->setPosition(swapOkCancelPosition_ ? right : left);
  cancelButton->setPosition(swapOkCancelPosition_ ? left : right);
  menu_->addChild(okButton, 25, kYesTag);
  menu_->addChild(cancelButton, 25, kCancelTag);
  cancelButton->setClosesWindow(true);

  std::string okKey = isYesNoLabel_ ? "button21_YES" : "button1_OK";
  std::string cancelKey = isYesNoLabel_ ? "button13_NO" : "button2_CANCEL";
  if (!okKey_.empty()) okKey = okKey_;
  if (!cancelKey_.empty()) cancelKey = cancelKey_;
  for (auto [button, key] : {std::pair{okButton.get(), okKey}, std::pair{cancelButton.get(), cancelKey}}) {
    eng::Size bs = button->contentSize();
    // The button's picture is drawn at 0.9 from its corner: the text sits in its middle.
    auto label = eng::TextLabel::create(fnd::localized(key), VLUtil::defaultFontName(), 16);
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition({bs.width * 0.45f, bs.height * 0.45f});
    label->fitInto({bs.width * 0.9f * kButtonTextShare, bs.height * 0.9f * kButtonTextShare});
    label->setColor(kButtonTextColor);
    button->addChild(label, 100);
  }
  buttonOK_ = okButton;
  buttonCancel_ = cancelButton;
}

void VLUIConfirmLayer::close(bool restoreInput, const char* sound, VLSelector op) {
  pressed_ = true;
  setIsInputEnabled(false);
  if (restoreInput) restoreOpenerInput();
  if (sound) eng::AudioEngine::shared().playEffect(sound);
  // The dialog leaves the scene first (its finish callback runs), then the operation is performed.
  fnd::RefPtr<VLUIConfirmLayer> hold(this);
  if (parent()) removeFromParentAndCleanup(true);
  op();
}

void VLUIConfirmLayer::pushOk() {
  if (!isInputEnabled() || pressed_) return;
  close(restoreInputWithOK_, "button_tap1.caf", okCallback_);
}

void VLUIConfirmLayer::pushYes() {
  if (!isInputEnabled() || pressed_) return;
  close(restoreInputWithOK_, nullptr, okCallback_);
}

void VLUIConfirmLayer::pushCancel() {
  if (!isInputEnabled() || pressed_) return;
  close(restoreInputWithCancel_, "button_tap2.caf", cancelCallback_);
}

void VLUIConfirmLayer::cleanup() {
  // The target is usually the opener, which holds this dialog as a child: drop it with the dialog.
  okCallback_.reset();
  cancelCallback_.reset();
  VLUILayer::cleanup();
}

// VLUtil's network-error dialog is built here, beside the dialog, so the utilities include no dialog.
fnd::RefPtr<VLUIConfirmLayer> VLUtil::connectionErrorLayer(VLUILayer* layer) {
  eng::AudioEngine::shared().playEffect("knock.caf");
  return VLUIConfirmLayer::layerWithLayer(layer, fnd::localized("n65title"), fnd::localized("n65content"));
}

fnd::RefPtr<VLUIConfirmLayer> VLUtil::connectionRetryLayer(VLUILayer* layer, const std::string& content, VLSelector retry,
                                                           VLSelector back) {
  eng::AudioEngine::shared().playEffect("knock.caf");
  auto dialog = VLUIConfirmLayer::layerWithLayer(layer, fnd::localized("n65title"), content);
  dialog->setOkCancelKeys("n65retry", "n65back");
  dialog->setOkCancelCallback(std::move(retry), std::move(back));
  return dialog;
}
