/*
 * Sets up to three foods on the play table with their plates, badges and stock labels, and
 * refreshes them during the round. An adapter fills the food list first, from the player's chosen
 * foods or from three copies of the event's special food; setting the six points then places them.
 * Later updates put the foods back on their points, renew the labels and count the foods that have
 * run out. The game type selects both the source of the foods and where their stock is read, so it
 * has to be set before the adapter runs.
 */
#include "MiniGame/MyTable.h"

#include <algorithm>
#include <string>

#include "Data/UserData.h"
#include "MiniGame/MySingleTon.h"
#include "MiniGame/ShadedLabelTTF.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Director.h"
#include "engine/SpriteFrame.h"
#include "foundation/Log.h"

namespace {
constexpr const char* kLogTag = "MiniGame";

// The layout is measured for a window 320 high: a height of 640 gives a factor of 2.
float deviceFactor() { return eng::Director::shared().winSize().height / 320; }

// The player's food list as foods.
FoodList allFoods() {
  FoodList out;
  if (User* user = VLUtil::sharedUser())
    for (const auto& s : user->allFood())
      if (auto* f = dynamic_cast<MyFood*>(s.get())) out.push_back(fnd::RefPtr<MyFood>(f));
  return out;
}
}  // namespace

fnd::RefPtr<MyTable> MyTable::init(eng::Node* targetLayer) {
  auto t = fnd::makeRef<MyTable>();
  t->targetLayer_ = targetLayer;
  t->myWinSize_ = eng::Director::shared().winSize();
  // Stored unscaled, 30 for a frame 100 high; initFoodPosition multiplies it by the device factor.
  if (eng::SpriteFrame* cake = eng::FrameCache::shared().spriteFrameByName("cake_birthdaycake.png"))
    t->plateDistance_ = 0.3f * cake->originalSize().height;
  return t;
}

// The table follows the order of the ids, not that of the player's list, and an id the player has
// no food for is passed over. points must hold at least three entries, the guests' target points.
int MyTable::prepareChosen(const std::vector<int>& ids, const eng::Vec2* points) {
  for (int id : ids)
    for (const auto& food : foodArrayLoaded_) {
      if (food->foodId() != id) continue;
      // The player's own food objects go on the table, fresh for this round.
      food->removeFromParentAndCleanup(true);
      food->stopAllActions();
      food->unscheduleAllSelectors();
      // This runs MyFood's own init through the virtual call, which enables every target point
      // again, so it stands before the target points are set.
      food->initWithSpriteFrameName(food->spriteFile());
      food->setRotation(0);
      food->setOpacity(255);
      food->setColor({255, 255, 255});
      food->setMyTouch(nullptr);
      food->setCollisonPoint(points[0], points[1], points[2]);
      foodArray_.push_back(food);
    }
  return 0;
}

// Returns 0, or -1 when a paid round finds no special food. Call it once for a table, since foods
// are appended to whatever foodArray_ already holds.
int MyTable::adapterForPlist(const eng::Vec2* points) {
  foodArrayLoaded_ = allFoods();
  if (!isPaidType(gameType_)) {
    foodArraySelected_.clear();
    if (User* user = VLUtil::sharedUser(); user && user->selectedFood().array())
      for (const fnd::Value& id : *user->selectedFood().array()) foodArraySelected_.push_back(id.intValue());
    return prepareChosen(foodArraySelected_, points);
  }
  UserData* st = VLUtil::sharedUserData();
  const int special = st && !st->limitedEventInfo().empty()
                          ? st->limitedEventInfo().front().get("special_favorite_food").intValue()
                          : 0;
  MyFood* model = nullptr;
  for (const auto& food : foodArrayLoaded_)
    if (food->foodId() == special) {
      model = food.get();
      break;
    }
  if (!model) {
    fnd::logError(kLogTag, "the event's special food ", special, " is not among the player's foods");
    return -1;
  }
  // Three separate sprites are needed because a node can stand in only one place. Each carries its
  // own stock of kMusoStock, apart from the player's possession.
  for (int i = 0; i < 3; ++i) {
    fnd::RefPtr<MyFood> food = MyFood::createWithSpriteFrameName(model->spriteFile());
    food->setParameter(model->foodId(), model->spriteFile(), model->categoryId(), points,
                       eng::Director::shared().winSize(), model->description(), model->exactMatchBonus());
    food->setMusoCount(kMusoStock);
    foodArray_.push_back(food);
  }
  return 0;
}

// The tutorial ignores the player's selection and takes one fixed food from each hundred.
int MyTable::adapterForPlistForTutorial(const eng::Vec2* points) {
  foodArrayLoaded_ = allFoods();
  foodArraySelected_ = {101, 201, 301};
  return prepareChosen(foodArraySelected_, points);
}

// points must hold six entries, and the food list must be filled already, because its size selects
// the layout.
void MyTable::setParameter(const eng::Vec2* points) {
  for (size_t i = 0; i < 6; ++i) p_[i] = points[i];
  initFoodPosition();
}

// The six points hold three layouts: p_[0] for one food, p_[1] and p_[2] for two, p_[3] to p_[5]
// for three. With more than three foods only the first three get a place, which is why the loops
// over the foods' places stop at 3.
void MyTable::pickLegalPoints() {
  switch (foodArray_.size()) {
    case 0: break;
    case 1: legalPoint_[0] = p_[0]; break;
    case 2: legalPoint_[0] = p_[1]; legalPoint_[1] = p_[2]; break;
    default: legalPoint_ = {p_[3], p_[4], p_[5]}; break;
  }
}

int MyTable::stockOf(const MyFood& food) const {
  return isPaidType(gameType_) ? food.musoCount() : food.getFoodAmount();
}

fnd::RefPtr<eng::TextLabel> MyTable::stockLabel(const MyFood& food, float size) const {
  return ShadedLabelTTF::shadedlabelShadedWithString(std::to_string(stockOf(food)), VLUtil::defaultFontName(), size,
                                                     {0, 0, 0});
}

void MyTable::initFoodPosition() {
  pickLegalPoints();
  const float s = deviceFactor();
  const size_t n = std::min<size_t>(foodArray_.size(), 3);
  for (size_t i = 0; i < n; ++i) {
    MyFood& food = *foodArray_[i];
    fnd::RefPtr<MyFood> keep(&food);
    food.removeFromParentAndCleanup(false);
    food.setAnchorPoint({0.5f, 0.5f});
    food.setPosition(legalPoint_[i]);
    food.setScale(s);
    if (targetLayer_) targetLayer_->addChild(&food, kFoodZ);
  }
  MySingleTon::addSheet("mirel_minigame");
  for (size_t i = 0; i < n; ++i) {
    MyFood& food = *foodArray_[i];
    amountOfFood_[i] = stockLabel(food, 20 * s);
    // 48 * s equals 0.15 of the window height, for example 96 at a height of 640, so the label
    // lies over the badge and stays there when updateFoodPosition places it.
    amountOfFood_[i]->setPosition(legalPoint_[i] + eng::Vec2{0, 48 * s});
    if (targetLayer_) targetLayer_->addChild(amountOfFood_[i].get(), kLabelZ);
    static constexpr const char* kPlates[] = {"plate_cake.png", "plate_sweet.png", "plate_pastry.png"};
    static constexpr const char* kBadges[] = {"ammo_red.png", "ammo_purple.png", "ammo_blue.png"};
    // The clamp keeps the index inside both picture tables.
    const int c = std::clamp(food.categoryId(), 0, 2);
    fnd::RefPtr<eng::Sprite> plate = VLUtil::ccSpriteDirectWithFile(kPlates[c]);
    plate->setScale(s);
    // The plate stands whole above the screen's bottom edge, however low its food lies.
    const eng::Vec2 under = legalPoint_[i] - eng::Vec2{0, s * plateDistance_};
    // With s = 2 and a plate 40 high, the drawn height is 80 and the centre is kept at 40 or more,
    // so the lower edge does not fall below 0.
    plate->setPosition(under.x, std::max(under.y, s * plate->contentSize().height / 2));
    fnd::RefPtr<eng::Sprite> badge = VLUtil::ccSpriteDirectWithFile(kBadges[c]);
    badge->setAnchorPoint({0.5f, 0.5f});
    badge->setPosition(legalPoint_[i] + eng::Vec2{0, 0.15f * myWinSize_.height});
    badge->setScale(s);
    if (targetLayer_) {
      targetLayer_->addChild(plate.get(), kPlateZ);
      targetLayer_->addChild(badge.get(), kPlateZ);
    }
  }
}

// Counts from zero on each call, so repeated calls do not add up the same empty foods.
void MyTable::updateFoodPosition() {
  pickLegalPoints();
  const float s = deviceFactor();
  int c = 0;
  const size_t n = std::min<size_t>(foodArray_.size(), 3);
  for (size_t i = 0; i < n; ++i) {
    MyFood& food = *foodArray_[i];
    food.setScale(s);
    food.setPosition(legalPoint_[i]);
    // A label showing another number is made anew (its shadow is a copy of the old text); one
    // that still shows the stock stays.
    if (!amountOfFood_[i] || amountOfFood_[i]->string() != std::to_string(stockOf(food))) {
      if (amountOfFood_[i]) amountOfFood_[i]->removeFromParentAndCleanup(true);
      amountOfFood_[i] = stockLabel(food, 20 * s);
      if (targetLayer_) targetLayer_->addChild(amountOfFood_[i].get(), kLabelZ);
    }
    amountOfFood_[i]->setPosition(legalPoint_[i] + eng::Vec2{0, 0.15f * myWinSize_.height});
    // Types that are not paid count, and so does type 2; in the remaining types a food is neither
    // greyed nor counted as run out.
    const bool counts = !isPaidType(gameType_) || gameType_ == 2;
    if (counts && stockOf(food) < 1) {
      food.setColor({80, 80, 80});
      ++c;
    }
  }
  numOfFoodRunOut_ = c;
}

void MyTable::updateFoodPositionTuto() {
  pickLegalPoints();
  const float s = deviceFactor();
  for (size_t i = 0; i < std::min<size_t>(foodArray_.size(), 3); ++i) {
    foodArray_[i]->setScale(s);
    foodArray_[i]->setPosition(legalPoint_[i]);
  }
  hideFoodPositionTuto();
}

// The labels are still made, from the player's possession, but parked at (-200, -200) outside the
// window, so amountOfFood_ keeps a label for each placed food.
void MyTable::hideFoodPositionTuto() {
  pickLegalPoints();
  for (size_t i = 0; i < std::min<size_t>(foodArray_.size(), 3); ++i) {
    foodArray_[i]->setPosition(legalPoint_[i]);
    if (amountOfFood_[i]) amountOfFood_[i]->removeFromParentAndCleanup(true);
    amountOfFood_[i] = ShadedLabelTTF::shadedlabelShadedWithString(std::to_string(foodArray_[i]->getFoodAmount()),
                                                                   VLUtil::defaultFontName(), 20, {0, 0, 0});
    amountOfFood_[i]->setPosition(-200, -200);
    if (targetLayer_) targetLayer_->addChild(amountOfFood_[i].get(), kLabelZ);
  }
}

// Reaches only the foods in the list at this moment, so call it after an adapter has filled the
// table.
void MyTable::disableCollisonPoint(int index) {
  for (const auto& food : foodArray_) food->disableCollisonDetactionForPoint(index);
}
