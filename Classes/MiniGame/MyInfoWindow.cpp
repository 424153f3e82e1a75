#include "MiniGame/MyInfoWindow.h"

#include "Data/UserData.h"
#include "MiniGame/MyFood.h"
#include "MiniGame/SelectionScreens.h"
#include "Util/VLUtil.h"
#include "engine/TextLabel.h"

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

bool MyInfoWindow::initParameter(fnd::RefPtr<MySprite> item, int, const std::string& spriteFile, int type) {
  initWithSpriteFrameName(spriteFile);
  childItem_ = std::move(item);
  if (type != kFoodCard) return true;
  auto* food = dynamic_cast<MyFood*>(childItem_.get());
  const eng::Size size = contentSize();
  const float w = size.width, h = size.height;
  if (food && isUnlocked(food->foodId())) {
    food->removeFromParentAndCleanup(false);
    food->setPosition(0.5f * w, 0.6f * h);
    addChild(food, 1);
    fnd::RefPtr<eng::Sprite> stars = selection::picture(starsFor(food->exactMatchBonus()));
    stars->setPosition(0.5f * w, 0.25f * h);
    addChild(stars.get(), 1);
    stars_ = stars.get();
    const int owned = food->getFoodAmount();
    const std::string text = "\u00d7" + std::to_string(owned);
    const std::string font = VLUtil::defaultFontName();
    // The grey copy goes first, so the amount itself is drawn over it.
    auto shade = eng::TextLabel::create(text, font, 14);
    shade->setAnchorPoint({1, 0});
    shade->setPosition(0.75f * w + 0.5f, 0.36f * h - 0.5f);
    shade->setColor({80, 80, 80});
    addChild(shade.get(), 1);
    auto amount = eng::TextLabel::create(text, font, 14);
    amount->setAnchorPoint({1, 0});
    amount->setPosition(0.75f * w, 0.36f * h);
    amount->setColor(owned < 1 ? eng::Color3B{255, 0, 0} : eng::Color3B{0, 0, 0});
    addChild(amount.get(), 1);
    amount_ = amount.get();
  } else {
    locked_ = true;
    setColor(kLockedTint);
    fnd::RefPtr<eng::Sprite> mark = selection::picture("questionmark.png");
    mark->setScale(0.5f);
    mark->setPosition(0.5f * w, 0.6f * h);
    addChild(mark.get(), 1);
  }
  return true;
}
