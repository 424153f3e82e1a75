#include "MiniGame/MyInfoWindow.h"

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "MiniGame/MyFood.h"
#include "MiniGame/SelectionScreens.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/TextLabel.h"
#include "foundation/Bundle.h"

fnd::RefPtr<MyInfoWindow> MyInfoWindow::create() {
  auto card = fnd::makeRef<MyInfoWindow>();
  card->init();
  return card;
}

const char* MyInfoWindow::starsFor(float bonus) {
  if (bonus >= 50) return "stars_x5.png";
  if (bonus >= 35) return "stars_x4.png";
  if (bonus >= 25) return "stars_x3.png";
  if (bonus >= 10) return "stars_x2.png";
  return "stars_x1.png";
}

bool MyInfoWindow::isUnlocked(int foodId) {
  UserData* st = VLUtil::sharedUserData();
  if (!st) return false;
  // The game writes its ids as numbers; a record edited by hand may hold them as text.
  const fnd::Dict& unlock = st->marketUnlock();
  return unlock.get(fnd::Value(foodId)).boolValue() || unlock.get(fnd::Value(std::to_string(foodId))).boolValue();
}

namespace {

// The food's name in the player's language (its item row's name column).
std::string foodName(int foodId) {
  DataTableSource* tables = VLUtil::sharedPlist();
  User* user = VLUtil::sharedUser();
  if (!tables) return "";
  return tables->getMarketkeyvalueByID(foodId, user && user->language() ? user->language()->name() : "name_en").stringValue();
}

}  // namespace

bool MyInfoWindow::initParameter(fnd::RefPtr<MySprite> item, int, const std::string& spriteFile, int type) {
  initWithSpriteFrameName(spriteFile);
  childItem_ = std::move(item);
  if (type != kFoodCard) return true;
  auto* food = dynamic_cast<MyFood*>(childItem_.get());
  const eng::Size size = contentSize();
  const float w = size.width, h = size.height;
  if (food && isUnlocked(food->foodId())) {
    food->removeFromParentAndCleanup(false);
    // The picture's window holds the food over its stars (left) and its amount (right); the name
    // strip below holds its name.
    food->setPosition(0.5f * w, 0.67f * h);
    food->setScale(VLUtil::autoScaleSprite(food, 48));
    addChild(food, 1);
    fnd::RefPtr<eng::Sprite> stars = selection::picture(starsFor(food->exactMatchBonus()));
    stars->setScale(VLUtil::autoScaleSprite(stars.get(), 18));
    stars->setPosition(0.3f * w, 0.37f * h);
    addChild(stars.get(), 1);
    stars_ = stars.get();
    const int owned = food->getFoodAmount();
    const std::string text = "\u00d7" + std::to_string(owned);
    const std::string font = VLUtil::defaultFontName();
    // The grey copy goes first, so the amount itself is drawn over it.
    auto shade = eng::TextLabel::create(text, font, 14);
    shade->setAnchorPoint({1, 0});
    shade->setPosition(0.8f * w + 0.5f, 0.3f * h - 0.5f);
    shade->setColor({80, 80, 80});
    addChild(shade.get(), 1);
    auto amount = eng::TextLabel::create(text, font, 14);
    amount->setAnchorPoint({1, 0});
    amount->setPosition(0.8f * w, 0.3f * h);
    amount->setColor(owned < 1 ? eng::Color3B{255, 0, 0} : eng::Color3B{0, 0, 0});
    addChild(amount.get(), 1);
    amount_ = amount.get();
    VLUtil::writeOnCardStrip(*this, foodName(food->foodId()));
  } else {
    locked_ = true;
    setColor(kLockedTint);
    fnd::RefPtr<eng::Sprite> mark = selection::picture("questionmark.png");
    mark->setScale(0.5f);
    mark->setPosition(0.5f * w, 0.6f * h);
    addChild(mark.get(), 1);
    VLUtil::writeOnCardStrip(*this, fnd::localized("button21_LOCKED"));
  }
  return true;
}
