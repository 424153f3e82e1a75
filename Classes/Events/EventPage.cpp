/*
 * Builds and runs the frame the event pages stand on: a screen-coloured layer, a page node with
 * its picture, and one menu for the buttons. initFrame has to succeed before the add helpers are
 * called, because they use base_ or menu_ unchecked. Button taps pass through a lifetime guard and
 * then acting(), so both disableLayer and the loading overlay stop them. An open dialog stays in
 * dialog_ until it is answered. Leaving the scene gives the opener its input back.
 */
#include "Events/EventPage.h"

#include <algorithm>

#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "MiniGame/EventRank.h"
#include "MiniGame/MySingleTon.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Director.h"
#include "foundation/Bundle.h"
#include "foundation/Clock.h"
#include "foundation/DateFormatter.h"
#include "foundation/Str.h"
#include "foundation/TimeZone.h"
#include "ui/Controls.h"
#include "ui/View.h"

// Guarded callbacks hold a bare `this`, so the guard ends here, before the members they use are
// destroyed.
EventPage::~EventPage() { lifetime_.end(); }

bool EventPage::initPage(VLUILayer* opener) {
  // With the window's size as fallback, fractions given to at() span the whole window when the
  // picture is missing.
  return initFrame(opener, "background01.jpg", {0, 0, 0, uint8_t(VLUtil::isPad() ? 135 : 255)}, VLUtil::winSize());
}

bool EventPage::initFrame(VLUILayer* opener, const std::string& backgroundName, eng::Color4B screen, eng::Size fallback) {
  if (!VLUILayer::init()) return false;
  MySingleTon::loadAllTexture();
  MySingleTon::addSheet("mirel_head_01");
  openOver(opener);
  setTouchEnabled(true);
  const eng::Size win = VLUtil::winSize();
  setContentSize(win);
  addChild(eng::ColorLayer::create(screen).get(), -10);
  background_ = VLUtil::pictureOrEmpty(backgroundName);
  eng::Size size = background_->contentSize();
  // A picture without a size would put every place worked out by at() at 0, 0.
  if (size.width <= 0 || size.height <= 0) size = fallback;
  base_ = eng::Node::create();
  base_->setContentSize(size);
  base_->setAnchorPoint({0.5f, 0.5f});
  base_->setPosition(win.width / 2, win.height / 2);
  addChild(base_.get(), 0);
  background_->setPosition(size.width / 2, size.height / 2);
  // This comes after the size is copied to base_, so the page's measure doesn't depend on how the
  // picture is fitted to the window.
  if (!VLUtil::isPad()) VLUtil::coverWindow(*background_);
  base_->addChild(background_.get(), 0);
  menu_ = eng::Menu::create();
  menu_->setPosition(0, 0);
  base_->addChild(menu_.get(), 30);
  enableLayer();
  return true;
}

eng::Size EventPage::pageSize() const { return base_ ? base_->contentSize() : VLUtil::winSize(); }

// On a page of 480 by 320, at(0.5, 0.25) gives 240, 80.
eng::Vec2 EventPage::at(float fx, float fy) const {
  const eng::Size s = pageSize();
  return {fx * s.width, fy * s.height};
}

eng::ImageMenuItem* EventPage::addButton(const std::string& file, int tag, std::function<void()> action,
                                         const std::optional<std::string>& text, float textSize,
                                         std::optional<eng::Vec2> textAt) {
  fnd::RefPtr<eng::Sprite> normal = VLUtil::ccSpriteWithFile(file);
  fnd::RefPtr<eng::Sprite> pressed = VLUtil::ccSpriteWithFile(file);
  fnd::RefPtr<eng::Sprite> disabled = VLUtil::ccSpriteWithFile(file);
  // One missing picture replaces all three states with empty sprites, since the code below uses
  // each of them unchecked.
  if (!normal) normal = eng::Sprite::create(), pressed = eng::Sprite::create(), disabled = eng::Sprite::create();
  pressed->setScale(1.1f);
  pressed->setPosition(-1, -1);
  disabled->setColor({80, 80, 80});
  auto keep = lifetime_.guard([this, action = std::move(action)] {
    // The gate is asked at the tap, not when the button is built, so a button made during loading
    // works once the overlay is gone.
    if (acting() && action) action();
  });
  auto item = eng::ImageMenuItem::create(normal.get(), pressed.get(), disabled.get(), [keep](eng::MenuItem*) { keep(); });
  if (text) {
    // Under 60 points wide, the text starts 3 points right of the picture; textAt and the
    // shrinking below are then ignored.
    const eng::Size s = normal->contentSize();
    // The text's place on the picture; a small round picture carries it at its side instead.
    const bool beside = s.width < 60;
    // A textAt outside the picture counts as not given, and the text is centred.
    const bool inside = textAt && textAt->x >= 0 && textAt->x <= s.width && textAt->y >= 0 && textAt->y <= s.height;
    // The shut button keeps its words, lighter on its darkened picture.
    for (eng::Sprite* picture : {normal.get(), pressed.get(), disabled.get()}) {
      auto label = eng::TextLabel::create(*text, VLUtil::defaultFontName(), textSize);
      label->setColor(picture == disabled.get() ? eng::Color3B{220, 220, 220} : kBlack);
      if (beside) {
        label->setAnchorPoint({0, 0.5f});
        label->setPosition(s.width + 3, s.height / 2);
      } else {
        const eng::Vec2 place = inside ? *textAt : eng::Vec2{s.width / 2, s.height / 2};
        label->setPosition(place);
        // Kept within the picture on both sides of its place, which need not be the middle.
        const float w = label->contentSize().width;
        // The nearer edge limits the width, less 6 points of margin. On a picture 200 wide with
        // the text at x 60, the room is 2 * 60 - 6 = 114, so a label 150 wide is scaled to 0.76.
        const float room = 2 * std::min(place.x, s.width - place.x) - 6;
        if (w > room && w > 0 && room > 0) label->setScale(room / w);
      }
      picture->addChild(label.get(), 1, kButtonTextTag);
    }
  }
  menu_->addChild(item.get(), 1, tag);
  return item.get();
}

eng::ImageMenuItem* EventPage::addCloseButton(int tag) {
  eng::ImageMenuItem* close = addButton("exit_button.png", tag, [this] { quitLayer(); });
  const eng::Size s = pageSize();
  if (VLUtil::isPad()) {
    close->setPosition(s.width - 28 - close->contentSize().width / 2, s.height - 27 - close->contentSize().height / 2);
  } else {
    // The window's corner, in the page's space.
    const eng::Size win = VLUtil::winSize();
    // The page is centred, so the window's edge lies half the difference beyond the page's own.
    // For a page 480 wide in a window of 568, that is (480 + 568) / 2 = 524.
    const eng::Vec2 corner{(s.width + win.width) / 2, (s.height + win.height) / 2};
    close->setPosition(corner.x - 28 - close->contentSize().width / 2, corner.y - 27 - close->contentSize().height / 2);
  }
  close->setAnchorPoint({0, 0});
  return close;
}

eng::TextLabel* EventPage::addOutlined(const std::string& text, float size, eng::Color3B textColor, eng::Color3B border,
                                       eng::Vec2 anchor, eng::Vec2 where, int z) {
  fnd::RefPtr<eng::TextLabel> label = VLUtil::borderingText(text, textColor, border, size);
  // Callers can get null here and must check before using the label.
  if (!label) return nullptr;
  label->setAnchorPoint(anchor);
  label->setPosition(where);
  base_->addChild(label.get(), z);
  return label.get();
}

eng::TextLabel* EventPage::addPlain(const std::string& text, float size, eng::Color3B color, eng::Vec2 anchor,
                                    eng::Vec2 where, int z) {
  auto label = eng::TextLabel::create(text, VLUtil::defaultFontName(), size);
  label->setColor(color);
  label->setAnchorPoint(anchor);
  label->setPosition(where);
  base_->addChild(label.get(), z);
  return label.get();
}

eng::Sprite* EventPage::addPicture(const std::string& name, eng::Vec2 where, int z) {
  fnd::RefPtr<eng::Sprite> s = VLUtil::ccSpriteWithFile(name);
  if (!s) return nullptr;
  s->setPosition(where);
  base_->addChild(s.get(), z);
  return s.get();
}

void EventPage::enableLayer() {
  setIsInputEnabled(true);
  setTouchEnabled(true);
  if (menu_) menu_->setEnabled(true);
}

// Touch stays enabled here; quitLayer turns that off as well.
void EventPage::disableLayer() {
  setIsInputEnabled(false);
  if (menu_) menu_->setEnabled(false);
}

// Calls are not counted: a second begin adds nothing, and a single endNowLoading removes the
// overlay. Creating nowLoadingBG_ is what makes isLoading() true and shuts the buttons.
void EventPage::beginNowLoading() {
  if (!nowLoadingBG_) {
    nowLoadingBG_ = eng::ColorLayer::create({0, 0, 0, 120});
    addChild(nowLoadingBG_.get(), kLoadingZ);
  }
  if (!kurukuru_) {
    kurukuru_ = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::WhiteLarge);
    const eng::Size win = VLUtil::winSize();
    kurukuru_->setFrame({{win.width / 2 - 18, win.height / 2 - 18}, {37, 37}});
    kurukuru_->startAnimating();
    // The spinner is a subview of the platform view, not a child of the page, so removing the page
    // does not remove it; endNowLoading has to.
    if (ui::View* view = VLUtil::glView()) view->addSubview(kurukuru_.get());
  }
}

void EventPage::endNowLoading() {
  if (kurukuru_) {
    kurukuru_->stopAnimating();
    kurukuru_->removeFromSuperview();
    kurukuru_ = nullptr;
  }
  if (nowLoadingBG_) {
    nowLoadingBG_->removeFromParentAndCleanup(true);
    nowLoadingBG_ = nullptr;
  }
}

void EventPage::beginAlertMessage(const std::optional<std::string>& title, const std::optional<std::string>& content,
                                  std::function<void()> ok) {
  fnd::RefPtr<VLUIConfirmLayer> d = VLUIConfirmLayer::layerWithLayer(this, title, content);
  auto keep = lifetime_.guard([this, ok = std::move(ok)] {
    // Cleared before `ok` runs, so that a dialog opened by `ok` is not forgotten afterwards.
    dialog_ = nullptr;
    if (ok) ok();
  });
  d->setOKCallback(VLSelector([keep] { keep(); }));
  dialog_ = d;
  addChild(d.get(), kDialogZ);
}

void EventPage::beginRetryMessage(const std::string& content, std::function<void()> retry, std::function<void()> back) {
  // Wraps either answer alike: dialog_ is cleared first, then the operation runs. An empty
  // operation is allowed and only clears dialog_.
  auto then = [this](std::function<void()> op) {
    return VLSelector([keep = lifetime_.guard([this, op = std::move(op)] {
                         dialog_ = nullptr;
                         if (op) op();
                       })] { keep(); });
  };
  fnd::RefPtr<VLUIConfirmLayer> d = VLUtil::connectionRetryLayer(this, content, then(std::move(retry)), then(std::move(back)));
  dialog_ = d;
  addChild(d.get(), kConnectionErrorZ);
}

void EventPage::pointsNotLoaded(eng::TextLabel* label, std::function<void()> retry) {
  if (label) label->setString(fnd::localized("limited_event_points_failed"));
  // While another dialog is open, only the label tells of the failure and `retry` is dropped.
  if (!dialog_) beginRetryMessage(fnd::localized("limited_event_points_failed_long"), std::move(retry), nullptr);
}

void EventPage::quitLayer() {
  disableLayer();
  setTouchEnabled(false);
  endNowLoading();
  VLUtil::removePlatformControls(false);
  // The parent may hold the last reference, so this one keeps the page alive until the function
  // returns.
  fnd::RefPtr<EventPage> keep(this);
  removeFromParentAndCleanup(true);
}

void EventPage::onExit() {
  // Done here rather than in quitLayer, so the opener also recovers when the page leaves the scene
  // another way.
  restoreOpenerInput();
  VLUILayer::onExit();
}

// For the stem "title" and the language "name_ja" the key is "title_ja"; languages not listed use
// "en". A missing or null entry gives nullopt, with no second try in English.
std::optional<std::string> EventPage::languageText(const fnd::Value& record, const std::string& stem,
                                                   const std::string& zh) {
  const std::string name = UserLanguage().name();
  std::string suffix = "en";
  if (name == "name_zh") suffix = zh;
  else if (name == "name_ja") suffix = "ja";
  else if (name == "name_ko") suffix = "ko";
  const fnd::Dict* d = record.dict();
  const fnd::Value* v = d ? d->find(fnd::Value(stem + "_" + suffix)) : nullptr;
  if (!v || v->isNull()) return std::nullopt;
  return v->stringValue();
}

// A missing date leaves its side of the "~" empty instead of dropping the line.
std::string EventPage::periodText(const fnd::Value& record) {
  const bool ja = UserLanguage().prefix() == "ja";
  fnd::DateFormatter f(ja ? "yyyy/M/d" : "M/d/yyyy", fnd::TimeZone::defaultZone());
  const fnd::Date* start = record.get("start_date").date();
  const fnd::Date* end = record.get("end_date").date();
  return fnd::localized("period") + ": " + (start ? f.string(*start) : std::string()) + " ~ " +
         (end ? f.string(*end) : std::string());
}

std::string EventPage::rankText(int rank) {
  // Only zero selects the text without a number; a negative rank would be formatted like any
  // other.
  return rank != 0 ? fnd::str::format(fnd::localized("limited_event10"), {rank}) : fnd::localized("limited_event11");
}

bool EventPage::takeOwnRank(const std::optional<fnd::Value>& reply) {
  return takeOwnEventRank(VLUtil::sharedUserData(), reply);
}
