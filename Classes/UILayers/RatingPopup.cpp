/*
 * Shows a popup asking the player to rate the game, with one button that opens the store's review
 * page and one that declines. init() builds the picture, texts and buttons, and a tap leads to
 * pushOK() or pushNO(). Both share the closing_ flag, so the first answer counts and later taps do
 * nothing. Accepting is recorded in the player's data; declining records nothing.
 */
#include "UILayers/RatingPopup.h"

#include <algorithm>

#include "Data/UserData.h"
#include "UILayers/StoreWindowSupport.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "services/Application.h"

namespace {
const eng::Color3B kBlack{0, 0, 0};
}

fnd::RefPtr<RatingPopup> RatingPopup::create() {
  auto p = fnd::makeRef<RatingPopup>();
  p->init();
  return p;
}

// The pattern comes from the settings. With identifier 42, "p/{id}" becomes "p/42", while a
// pattern without the placeholder, "p", becomes "p?id=42". An empty pattern gives an empty result,
// which pushOK() treats as a failure to open.
std::string RatingPopup::reviewPageURL() {
  const fnd::Settings& s = fnd::Settings::shared();
  std::string pattern = s.string("review_page");
  const std::string id = s.string("store_identifier");
  if (pattern.empty()) return {};
  const size_t at = pattern.find("{id}");
  if (at != std::string::npos) return pattern.replace(at, 4, id);
  return pattern + "?id=" + id;
}

// A player who declines at level 8 can be asked again at 13 and 17, since pushNO() leaves the
// rating mark unset.
bool RatingPopup::offeredAfterLevelUp(bool ratingDone, int level) {
  return !ratingDone && (level == 8 || level == 13 || level == 17);
}

bool RatingPopup::init() {
  if (!VLUILayer::init()) return false;
  setIsInputEnabled(true);
  const eng::Size win = VLUtil::winSize();
  auto back = storewin::picture("notification_menu.png");
  back->setPosition({win.width / 2, win.height / 2});
  addChild(back, 1, kBackgroundTag);
  const eng::Size s = back->contentSize();
  auto title = storewin::label(fnd::localized("n40title"), {270, 80}, 18, kBlack);
  title->setPosition({s.width * 0.5f, s.height * 0.612f});
  back->addChild(title, 6);
  auto message = storewin::label(fnd::localized("n40content"), {200, 60}, 12, kBlack);
  message->setPosition({s.width * 0.5f, s.height * 0.5f});
  back->addChild(message, 6);

  auto menu = eng::Menu::create();
  menu->setPosition({0, 0});
  menu->setAnchorPoint({0, 0});
  back->addChild(menu, 5);
  // Each row holds a button's side, its text key and the method it calls, so both buttons go
  // through the same building code.
  struct Button {
    float side;  // -1 left of the middle, +1 right of it
    const char* text;
    void (RatingPopup::*push)();
  } buttons[2] = {{-1, "n40rightb", &RatingPopup::pushNO}, {1, "n40leftb", &RatingPopup::pushOK}};
  // The two buttons stand side by side with a gap between them, however wide their picture.
  constexpr float kGap = 8;
  for (const Button& b : buttons) {
    auto normal = storewin::picture("button_yellow_x.png");
    // A picture 120 wide gives 60 + 4 = 64, leaving 4 on each side of the middle. Narrow pictures
    // keep at least 50 from the middle.
    const float dx = b.side * std::max(50.0f, normal->contentSize().width / 2 + kGap / 2);
    auto pressed = storewin::picture("button_yellow_x.png");
    pressed->setColor({166, 166, 166});
    auto item = eng::ImageMenuItem::create(normal.get(), pressed.get(), [this, push = b.push](eng::MenuItem*) {
      // Input is checked at the moment of the tap, so buttons still visible during the closing
      // animation no longer react.
      if (isInputEnabled()) (this->*push)();
    });
    item->setPosition({s.width * 0.5f + dx, s.height * 0.5f - 50});
    auto text = storewin::label(fnd::localized(b.text), {270, 23}, 16, kBlack);
    text->setPosition({normal->contentSize().width / 2, normal->contentSize().height / 2});
    // Shrinks long translations to the button, with a margin of 6 at each side and 4 above and
    // below.
    text->fitInto({normal->contentSize().width - 12, normal->contentSize().height - 8});
    item->addChild(text, 100);
    menu->addChild(item);
  }
  return true;
}

void RatingPopup::pushOK() {
  if (closing_) return;
  closing_ = true;
  eng::AudioEngine::shared().playEffect("button_tap1.caf");
  // The mark is set before the page is opened, so it stays set even when opening fails.
  if (UserData* d = VLUtil::sharedUserData()) d->setRatingDone(true);
  // Removal may release the last other reference to this popup while its method is still running;
  // this one keeps it alive until the return.
  fnd::RefPtr<RatingPopup> keep(this);
  removeFromParentAndCleanup(true);
  const std::string url = reviewPageURL();
  // An empty address short-circuits the test, so openURL() is not called with it.
  if (url.empty() || !svc::Application::shared().openURL(url))
    fnd::logWarning("rating", "the store's review page could not be opened (", url, ")");
}

void RatingPopup::pushNO() {
  if (closing_) return;
  closing_ = true;
  // Unlike pushOK(), the popup stays on screen until its animation ends, so input is switched off
  // for that time.
  setIsInputEnabled(false);
  // Tablets wait 0.2 s and remove the popup without scaling. Elsewhere it swells briefly, then
  // shrinks almost to nothing. RemoveSelf has to come last in the sequence, as it ends the popup's
  // time on screen.
  if (VLUtil::isPad())
    runAction(eng::Sequence::create({eng::DelayTime::create(0.2f), eng::RemoveSelf::create(true)}));
  else
    runAction(eng::Sequence::create({eng::ScaleTo::create(0.04f, 1.1f), eng::ScaleTo::create(0.15f, 0.01f),
                                     eng::Hide::create(), eng::RemoveSelf::create(true)}));
  eng::AudioEngine::shared().playEffect("button_tap1.caf");
}
