/*
 * Builds a one-button popup over the layer that opened it. The init draws a window picture, an OK
 * button, a picture of the reward and a line of text, all chosen from just two numbers, the
 * decoration id and the jewel count. A positive id selects the decoration's picture and wording,
 * otherwise the heart and the jewel wording are used. The opener stays tied up from openOver until
 * quitLayer, which the OK button calls.
 */
#include "Events/VLLimitedEventReward.h"

#include "Data/DataTableSource.h"
#include "Data/UserLanguage.h"
#include "Util/AnimationDeco.h"
#include "Util/VLUtil.h"
#include "VLPlistClass.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "foundation/Bundle.h"
#include "foundation/Str.h"

fnd::RefPtr<VLLimitedEventReward> VLLimitedEventReward::layerWithLayer(VLUILayer* opener, int decoId, int jewel) {
  auto popup = fnd::makeRef<VLLimitedEventReward>();
  if (!popup->initWithLayer(opener, decoId, jewel)) return nullptr;
  return popup;
}

bool VLLimitedEventReward::initWithLayer(VLUILayer* opener, int decoId, int jewel) {
  if (!VLUILayer::init()) return false;
  // Paired with restoreOpenerInput in quitLayer, so any new way of closing the popup has to go
  // through quitLayer too.
  openOver(opener);
  setTouchEnabled(true);
  const eng::Size win = VLUtil::winSize();
  fnd::RefPtr<eng::Sprite> window = VLUtil::pictureOrEmpty("notification_menu2.png");
  window->setPosition(win.width / 2, win.height / 2);
  addChild(window.get(), 1);
  const eng::Size ws = window->contentSize();
  auto menu = eng::Menu::create();
  menu->setPosition(0, 0);
  window->addChild(menu.get(), 25);

  fnd::RefPtr<eng::Sprite> n = VLUtil::pictureOrEmpty("button_yellow_x.png"), s = VLUtil::pictureOrEmpty("button_yellow_x.png");
  s->setScale(1.05f);
  s->setPosition(-2, -2);
  auto ok = eng::ImageMenuItem::create(n.get(), s.get(), lifetime_.guard([this](eng::MenuItem*) { quitLayer(); }));
  ok->setPosition(ws.width / 2, ws.height / 2 - 80);
  auto okText = eng::TextLabel::create(fnd::localized("button1_OK"), {128, 32}, eng::HAlign::Center, eng::VAlign::Center,
                                       VLUtil::defaultFontName(), 20);
  okText->setColor({64, 55, 34});
  okText->setPosition(n->contentSize().width / 2, n->contentSize().height / 2 - 4);
  n->addChild(okText.get(), 1);
  menu->addChild(ok.get(), 1);
  ok_ = ok.get();

  const eng::Vec2 pictureAt{0.213f * ws.width, 0.517f * ws.height};
  // The heart stands only for a reward without a decoration. When a decoration has no market
  // sprite the window simply stays without a picture, and the text still names the reward.
  if (decoId > 0) {
    if (fnd::RefPtr<eng::Sprite> picture = VLUtil::marketSprite(decoId)) {
      picture->setScale(picture->scale() * 1.2f);
      picture->setPosition(pictureAt);
      window->addChild(picture.get(), 4);
    }
  } else if (fnd::RefPtr<AnimationDeco> heart = VLUtil::animationDecoWithFile("heart_large.png")) {
    heart->setScale(heart->scale() * 2);
    heart->setPosition(pictureAt);
    window->addChild(heart.get(), 4);
  }
  auto heading = eng::TextLabel::create(fnd::localized("mini_text52"), {250, 80}, eng::HAlign::Center, eng::VAlign::Center,
                                        VLUtil::defaultFontName(), 18);
  heading->setColor({0, 0, 0});
  heading->setPosition(ws.width / 2, 0.726f * ws.height);
  window->addChild(heading.get(), 26);

  float textY = 0.431f;
  if (decoId > 0) {
    std::string name;
    if (auto* plist = dynamic_cast<VLPlistClass*>(VLUtil::sharedPlist())) {
      const fnd::Value item = plist->getMarketkeyDictionaryByID(decoId);
      const fnd::Value& own = item.get(UserLanguage().name());
      // An item with no name, or an empty one, in the player's language falls back to its English
      // name. The name stays empty if the shared plist is not a VLPlistClass.
      name = own.isNull() || own.stringValue().empty() ? item.get("name_en").stringValue() : own.stringValue();
    }
    // The argument order matters to the translated strings: the jewel count comes first and the
    // name second, while the wording without jewels takes the name alone.
    text_ = jewel > 0 ? fnd::str::format(fnd::localized("limited_event26"), {jewel, name})
                      : fnd::str::format(fnd::localized("limited_event24"), {name});
    textY = 0.531f;
  } else {
    text_ = fnd::str::format(fnd::localized("limited_event25"), {jewel});
  }
  auto text = eng::TextLabel::create(text_, {240, 120}, eng::HAlign::Left, eng::VAlign::Center, VLUtil::defaultFontName(), 18);
  text->setColor({0, 0, 0});
  text->setPosition(0.638f * ws.width, textY * ws.height);
  window->addChild(text.get(), 26);
  menu->sortAllChildren();
  window->sortAllChildren();
  return true;
}

void VLLimitedEventReward::quitLayer() {
  restoreOpenerInput();
  // Removal from the parent may drop the last reference to the popup, so this one keeps it alive
  // until the method returns.
  fnd::RefPtr<VLLimitedEventReward> keep(this);
  removeFromParentAndCleanup(true);
}
