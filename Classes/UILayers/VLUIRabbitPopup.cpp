/*
 * Builds a character dialog resting on the bottom edge of the screen and sends its button taps
 * through one closing routine. initWithLayer lays out the overlay, panel, optional texts and left
 * face, and the setters then make buttons or swap operations on the live popup. Buttons hold no
 * operation themselves: they call pushOk or pushCancel, which read the stored operation at tap
 * time. The layout assumes a 480-point-wide picture, centred on a pad by offsets from half the
 * window width. Make the buttons before adding a right face or a sprite in OK, since both act on
 * existing buttons.
 */
#include "UILayers/VLUIRabbitPopup.h"

#include "UILayers/StoreWindowSupport.h"
#include "Util/VLUtil.h"
#include "VLPlistClass.h"
#include "foundation/Bundle.h"
#include "foundation/Str.h"

namespace {

constexpr int kButtonLabelZ = 100;

fnd::RefPtr<eng::TextLabel> textBox(const std::string& s, eng::Size box, float size, eng::HAlign h) {
  auto l = eng::TextLabel::create(s, box, h, eng::VAlign::Center, VLUtil::defaultFontName(), size);
  l->setColor(VLUIRabbitPopup::kTextColor);
  l->setAnchorPoint({0, 0.5f});
  return l;
}

}  // namespace

// With fixedFaces false, ids 100 to 103 are looked up in the table like any other.
std::string VLUIRabbitPopup::facePicture(int id, bool fixedFaces) {
  if (fixedFaces && id >= 100 && id <= 103) return fnd::str::format("face%d.png", {id});
  auto* tables = dynamic_cast<VLPlistClass*>(VLUtil::sharedPlist());
  if (!tables) return "";
  const fnd::Array& rows = tables->charaPlistCache();
  // Searching backwards makes the last row win when an id occurs twice.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (it->get("id").intValue() == id) return it->get("face_image").stringValue();
  return "";
}

fnd::RefPtr<VLUIRabbitPopup> VLUIRabbitPopup::layerWithLayer(VLUILayer* opener, int rabbitID,
                                                             const std::optional<std::string>& title,
                                                             const std::optional<std::string>& content, VLSelector ok) {
  auto p = fnd::makeRef<VLUIRabbitPopup>();
  p->initWithLayer(opener, rabbitID, title, content, std::move(ok));
  return p;
}

bool VLUIRabbitPopup::initWithLayer(VLUILayer* opener, int rabbitID, const std::optional<std::string>& title,
                                    const std::optional<std::string>& content, VLSelector ok) {
  if (!VLUILayer::init()) return false;
  openOver(opener);
  rabbitId_ = rabbitID;
  okCallback_ = std::move(ok);
  const eng::Size win = VLUtil::winSize();
  const bool pad = VLUtil::isPad();
  backLayer_ = eng::ColorLayer::create({0, 0, 0, 120});
  addChild(backLayer_.get(), 5);
  backImage_ = storewin::picture("common_029.png");
  backImage_->setAnchorPoint({0.5f, 0.5f});
  const eng::Size ps = backImage_->contentSize();
  // Half the picture's own height as the centre puts its bottom edge at y 0.
  backImage_->setPosition({win.width * 0.5f, ps.height * 0.5f});
  backLayer_->addChild(backImage_.get(), 2);
  menu_ = eng::Menu::create();
  menu_->setPosition({0, 0});
  if (okCallback_) {
    // The whole screen is the OK button until buttons are made.
    auto invisible = eng::ImageMenuItem::create(eng::Node::create().get(), eng::Node::create().get(),
                                                [this](eng::MenuItem*) { pushOk(); });
    invisible->setAnchorPoint(backImage_->anchorPoint());
    invisible->setContentSize({2048, 2048});
    // The position is in the panel's space, because the menu is the panel's child. On a pad 1024
    // wide with a 480-wide picture, x is 512 - 240 = 272, which is 544 on screen, and the 2048
    // square reaches 1024 each way from there.
    invisible->setPosition(pad ? eng::Vec2{backImage_->position().x - ps.width * 0.5f, ps.height * 0.5f}
                               : backImage_->position());
    menu_->addChild(invisible.get(), 5);
    backImage_->addChild(menu_.get(), 1);
  } else {
    backImage_->addChild(menu_.get(), 5);
  }
  if (title) {
    titleLabel_ = textBox(*title, {ps.width, 24}, 16, eng::HAlign::Left);
    titleLabel_->setPosition({120, 128});
    addChild(titleLabel_.get(), 25);
  }
  if (content) {
    contentLabel_ = textBox(*content, {300, 80}, 12, eng::HAlign::Left);
    contentLabel_->setPosition({135, 75});
    addChild(contentLabel_.get(), 25);
    if (pad) {
      // These match the phone positions on a 480-wide screen: 240 - 120 = 120 and 240 - 105 = 135.
      if (titleLabel_) titleLabel_->setPosition({win.width * 0.5f - 120, 128});
      contentLabel_->setPosition({win.width * 0.5f - 105, 75});
    }
  }
  const std::string face = facePicture(rabbitId_);
  if (auto s = face.empty() ? nullptr : VLUtil::ccSpriteWithFile(face)) {
    s->setFlipX(true);
    s->setAnchorPoint({0.5f, 0});
    // The anchor is the bottom centre, so half the width puts the left edge at 0, or on a pad 240
    // left of the middle. A 100-wide face gets x 50, or 322 on a 1024-wide pad.
    const float x = s->contentSize().width * 0.5f + (pad ? win.width * 0.5f - 240 : 0);
    s->setPosition({x, 0});
    addChild(s.get(), 35, kLeftFaceTag);
  }
  return true;
}

// The closure keeps a plain pointer to the popup, so a button does not keep its owner alive.
fnd::RefPtr<eng::ImageMenuItem> VLUIRabbitPopup::yellowButton(void (VLUIRabbitPopup::*action)()) {
  auto b = storewin::button("button_yellow_x.png", 1.0f, 1.05f, [this, action](eng::MenuItem*) { (this->*action)(); });
  return b;
}

void VLUIRabbitPopup::addButtonLabel(eng::MenuItem* button, const std::string& text, float size, eng::Vec2 offset) {
  auto l = eng::TextLabel::create(text, {128, 32}, eng::HAlign::Center, eng::VAlign::Center, VLUtil::defaultFontName(), size);
  l->setColor(kButtonTextColor);
  const eng::Size bs = button->contentSize();
  l->setPosition({bs.width * 0.5f + offset.x, bs.height * 0.5f + offset.y});
  button->addChild(l.get(), kButtonLabelZ);
}

void VLUIRabbitPopup::removeButtons() {
  // Only the menu lets go here; buttonOK_ and buttonCancel_ still hold the old buttons until the
  // caller replaces or resets them.
  for (int tag : {kOkTag, kCancelTag, kYesTag}) menu_->removeChildByTag(tag);
}

// The Yes/No and swap flags are read only while the buttons are made, so set them before this
// call.
void VLUIRabbitPopup::setOkCancelCallback(VLSelector ok, VLSelector cancel) {
  okCallback_ = std::move(ok);
  cancelCallback_ = std::move(cancel);
  removeButtons();
  const eng::Size ps = backImage_->contentSize();
  // On a 480-wide panel, OK sits at x 290 and Cancel at 390, both 45 below the centre.
  eng::Vec2 okAt{ps.width * 0.5f + 50, ps.height * 0.5f - 45}, cancelAt{ps.width * 0.5f + 150, ps.height * 0.5f - 45};
  if (swapOkCancelPosition_) std::swap(okAt, cancelAt);
  auto okButton = yellowButton(&VLUIRabbitPopup::pushOk);
  okButton->setPosition(okAt);
  addButtonLabel(okButton.get(), fnd::localized(isYesNoLabel_ ? "button21_YES" : "button1_OK"), 20, {0, -5});
  menu_->addChild(okButton.get(), 25, kOkTag);
  auto cancelButton = yellowButton(&VLUIRabbitPopup::pushCancel);
  cancelButton->setPosition(cancelAt);
  addButtonLabel(cancelButton.get(), fnd::localized(isYesNoLabel_ ? "button13_NO" : "button2_CANCEL"), 14, {-2, -7});
  menu_->addChild(cancelButton.get(), 25, kCancelTag);
  buttonOK_ = okButton;
  buttonCancel_ = cancelButton;
}

void VLUIRabbitPopup::setOKCallback(VLSelector ok) {
  okCallback_ = std::move(ok);
  cancelCallback_.reset();
  // Without this, AddRightCharacter would go on moving a button that has left the menu.
  buttonCancel_.reset();
  removeButtons();
  const eng::Size ps = backImage_->contentSize();
  auto b = yellowButton(&VLUIRabbitPopup::pushOk);
  b->setPosition({ps.width * 0.5f + 160, ps.height * 0.5f - 45});
  auto l = eng::TextLabel::create("OK", VLUtil::defaultFontName(), 24);
  l->setColor(kButtonTextColor);
  l->setPosition({b->contentSize().width * 0.5f, b->contentSize().height * 0.5f});
  b->addChild(l.get(), 5);
  menu_->addChild(b.get(), 10, kOkTag);
  buttonOK_ = b;
}

// Existing buttons stay as they are and run the new operations from the next tap.
void VLUIRabbitPopup::replaceOkCancelCallback(VLSelector ok, VLSelector cancel) {
  okCallback_ = std::move(ok);
  cancelCallback_ = std::move(cancel);
}

void VLUIRabbitPopup::replaceOkCallback(VLSelector ok) {
  okCallback_ = std::move(ok);
  cancelCallback_.reset();
}

void VLUIRabbitPopup::replaceText(const std::string& title, const std::string& content) {
  // A text left out at opening has no label, so its replacement is dropped.
  if (titleLabel_) titleLabel_->setString(title);
  if (contentLabel_) contentLabel_->setString(content);
}

void VLUIRabbitPopup::replaceRabbit(int id) {
  if (id == rabbitId_) return;
  // The id changes and the old face goes before the lookup, so a character without a picture
  // leaves the left side empty.
  rabbitId_ = id;
  removeChildByTag(kLeftFaceTag);
  const std::string face = facePicture(id, false);
  auto s = face.empty() ? nullptr : VLUtil::ccSpriteWithFile(face);
  if (!s) return;
  s->setFlipX(true);
  s->setAnchorPoint({0.5f, 0});
  const float x = s->contentSize().width * 0.5f + (VLUtil::isPad() ? VLUtil::winSize().width * 0.5f - 240 : 0);
  s->setPosition({x, 0});
  addChild(s.get(), 35, kLeftFaceTag);
}

void VLUIRabbitPopup::AddRightCharacter(int id) {
  if (id == rightRabbit_) return;
  rightRabbit_ = id;
  const std::string face = facePicture(id);
  auto s = face.empty() ? nullptr : VLUtil::ccSpriteWithFile(face);
  if (!s) return;
  const float w = s->contentSize().width;
  s->setAnchorPoint({0.5f, 0});
  // The right edge lands at 480, or on a pad 240 right of the middle: a 100-wide face gets x 430
  // on a phone.
  s->setPosition({VLUtil::isPad() ? VLUtil::winSize().width * 0.5f + 240 - w * 0.5f : 480 - w * 0.5f, 0});
  addChild(s.get(), 35, kRightFaceTag);
  // Buttons move left by the face's width to stay clear of it, so OK at 290 goes to 190 for a
  // 100-wide face.
  for (eng::MenuItem* b : {buttonOK_.get(), buttonCancel_.get()})
    if (b) b->setPosition(b->position() - eng::Vec2{w, 0});
}

void VLUIRabbitPopup::addSpriteInOKButton(eng::Node* sprite) {
  if (!buttonOK_ || !sprite) return;
  const eng::Size bs = buttonOK_->contentSize();
  sprite->setPosition({bs.width * 0.5f + 36, bs.height * 0.5f});
  // Order 66 lies above the plain OK label at 5 but below labels from addButtonLabel at 100.
  buttonOK_->addChild(sprite, 66);
}

// Replaces the label with a new one of the given size, keeping its text. On a pad the position
// returns to the default, so call translateContentLabel afterwards.
void VLUIRabbitPopup::resizeTextArea(eng::Size size) {
  const std::string text = contentLabel_ ? contentLabel_->string() : std::string();
  auto l = textBox(text, size, 12, eng::HAlign::Left);
  if (VLUtil::isPad()) l->setPosition({VLUtil::winSize().width * 0.5f - 105, 75});
  else if (contentLabel_) l->setPosition(contentLabel_->position());
  else l->setPosition({135, 75});
  if (contentLabel_) contentLabel_->removeFromParent();
  contentLabel_ = l;
  addChild(l.get(), 25);
}

// Offsets add up over repeated calls.
void VLUIRabbitPopup::translateContentLabel(eng::Vec2 offset) {
  if (contentLabel_) contentLabel_->setPosition(contentLabel_->position() + offset);
}

void VLUIRabbitPopup::push(const VLSelector& op) {
  if (!isInputEnabled()) return;
  // The flag is read and reset before the operation runs, so setDeleteWithPush(false) spares the
  // popup for one tap only. Called from inside the operation, it applies to the next tap.
  const bool remove = deleteWithPush_;
  deleteWithPush_ = true;
  // Keeps the popup alive to the end of this method even if the operation removes it.
  fnd::RefPtr<VLUIRabbitPopup> hold(this);
  // Runs a copy, because op refers to a member that the operation may replace or cleanup may
  // reset.
  VLSelector run = op;
  run();
  if (remove) {
    restoreOpenerInput();
    removeFromParentAndCleanup(true);
  }
}

void VLUIRabbitPopup::pushOk() { push(okCallback_); }
void VLUIRabbitPopup::pushCancel() { push(cancelCallback_); }

void VLUIRabbitPopup::onExit() {
  // Covers a popup taken away by something other than its own buttons.
  restoreOpenerInput();
  VLUILayer::onExit();
}

void VLUIRabbitPopup::cleanup() {
  // Drops whatever the operations carry once the popup is finished with.
  okCallback_.reset();
  cancelCallback_.reset();
  VLUILayer::cleanup();
}
