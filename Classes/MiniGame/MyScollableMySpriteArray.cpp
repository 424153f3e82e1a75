/*
 * Lays food cards side by side on one content layer, puts a pulsing heart on the favourites and
 * keeps scroll steps within the row's two ends. The calls build on each other: setting the
 * parameters reads the round type and builds the heart list, the layout step places the cards by
 * that list and measures the row, and scrolling clamps against the measured width and the stored
 * window size. A card added afterwards has no place on the layer until the layout runs again.
 */
#include "MiniGame/MyScollableMySpriteArray.h"

#include <array>
#include <cmath>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "MiniGame/MyCharacter.h"
#include "MiniGame/MyFood.h"
#include "MiniGame/SelectionScreens.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/SpriteFrame.h"

namespace {

// Entries that are not MyCharacter objects are skipped. The pointer is borrowed from the user's
// list and is null when no character has the id.
const MyCharacter* guestOf(User* user, int charaId) {
  for (const auto& s : user->allChara())
    if (auto* c = dynamic_cast<const MyCharacter*>(s.get()); c && c->charaId() == charaId) return c;
  return nullptr;
}

}  // namespace

// Type 0 takes the favourites of the selected stage's reward character as they stand; every other
// type works from the first limited event and leaves out locked foods. Without a user, a status,
// an event or a matching reward character the list is empty.
std::vector<int> MyScollableMySpriteArray::heartsFor(int gameType) {
  User* user = VLUtil::sharedUser();
  if (!user || !user->status()) return {};
  if (gameType == 0) {
    // The stage table is copied into the user on first need, so later calls find it filled.
    if (user->stageArrayPlist().count() == 0)
      if (DataTableSource* tables = VLUtil::sharedPlist())
        user->setStageArrayPlist(fnd::Value(tables->getPlistArray("StageMirel")));
    const fnd::Value& stage = user->stageArrayPlist().at(size_t(std::max(0, user->selectedStage())));
    const MyCharacter* reward = guestOf(user, stage.get("reward_character").intValue());
    return reward ? reward->favoriteFood() : std::vector<int>{};
  }
  const auto& events = user->status()->limitedEventInfo();
  if (events.empty()) return {};
  const fnd::Value& record = events.front();
  // One slot per food group (100-199, 200-299, 300-399): the event's own foods first, then the
  // event character's favourites where a slot is still empty.
  std::array<int, 3> slots{};
  for (const char* key : {"special_favorite_food", "favorite_food2", "favorite_food3"}) {
    const fnd::Value& v = record.get(key);
    if (v.isNull()) continue;
    const int id = v.intValue();
    // The range check keeps the index within 0 to 2: id 250 gives 250 / 100 - 1 = 1. Of two event
    // foods in one group the later key wins, while the character's favourites below only fill a
    // slot still at 0.
    if (id >= 101 && id <= 399) slots[size_t(id / 100 - 1)] = id;
  }
  if (const MyCharacter* chara = guestOf(user, record.get("chara_id").intValue()))
    for (int id : chara->favoriteFood())
      if (id >= 101 && id <= 399 && slots[size_t(id / 100 - 1)] == 0) slots[size_t(id / 100 - 1)] = id;
  std::vector<int> list;
  for (int id : slots)
    if (id != 0 && MyInfoWindow::isUnlocked(id)) list.push_back(id);
  return list;
}

void MyScollableMySpriteArray::initParameter(int gap, int windowType) {
  myWinSize_ = eng::Director::shared().winSize();
  scrollableLayer_ = eng::Sprite::create();
  setParameter(gap, windowType);
}

void MyScollableMySpriteArray::setParameter(int gap, int windowType) {
  gapSize_ = gap;
  winType_ = windowType;
  if (windowType == kFoodRow) highLightArray_ = heartsFor(gameType_);
}

void MyScollableMySpriteArray::updateItemPosition() {
  if (winType_ != kFoodRow || !scrollableLayer_) return;
  // x is the left edge of the next card. With gap 10 and cards 100 wide the edges are 10 and 120,
  // the positions 60 and 170; floor keeps the edges on whole numbers.
  float x = float(gapSize_);
  for (const auto& card : cards_) {
    // On a repeated layout the card still hangs on the layer; cards_ keeps it alive while it is
    // detached.
    card->removeFromParentAndCleanup(false);
    const eng::Size size = card->contentSize();
    card->setPosition(x + size.width / 2, float(gapSize_));
    scrollableLayer_->addChild(card.get(), kCardZ);
    x = std::floor(x + size.width + float(gapSize_));
    auto* food = dynamic_cast<MyFood*>(card->childItem());
    if (!food) continue;
    for (int id : highLightArray_) {
      if (id != food->foodId()) continue;
      // A heart marks a favourite (the jewel picture is the currency's).
      fnd::RefPtr<eng::Sprite> heart = VLUtil::ccSpriteWithFile("favorite_heart_small.png");
      if (!heart) continue;
      heart->setPosition(0.75f * size.width, 0.75f * size.height);
      heart->runAction(eng::RepeatForever::create(
                           eng::Sequence::create({eng::ScaleTo::create(0.3f, 1.5f), eng::ScaleTo::create(0.3f, 1.0f)}))
                           .get());
      // As a child of the card the heart scrolls along with it.
      card->addChild(heart.get(), kHeartZ);
    }
  }
  updateMyRectSize();
}

// Takes every card to be as wide as the first. At scale 1, gap 10 and three cards of 100 the width
// is 10 + 3 * 110 = 340.
void MyScollableMySpriteArray::updateMyRectSize() {
  if (cards_.empty() || !scrollableLayer_) return;
  eng::Size card = cards_.front()->contentSize();
  if (eng::SpriteFrame* frame = cards_.front()->displayFrame()) card = frame->originalSize();
  const float n = float(cards_.size()), g = float(gapSize_), s = scrollableLayer_->scale();
  myRectSize_ = {s * (g + n * (card.width + g)), s * (2 * g + card.height)};
}

// The point must be in the content layer's coordinates, as the cards' boxes are.
MyInfoWindow* MyScollableMySpriteArray::cardAt(eng::Vec2 layerPoint) const {
  for (const auto& card : cards_)
    if (card->boundingBox().contains(layerPoint)) return card.get();
  return nullptr;
}

MyInfoWindow* MyScollableMySpriteArray::getSelectedObjectFromTouch(const eng::Touch& touch) const {
  return scrollableLayer_ ? cardAt(scrollableLayer_->convertTouchToNodeSpace(touch)) : nullptr;
}

// With W 480, R 1000 and the layer at -500, the left end is -520: a step of -10 is above the
// remaining -20 and gives -510, a step of -30 stops at -520. To the right, a step of 20 from -15
// stops at 0.
eng::Vec2 MyScollableMySpriteArray::getNewPostionInScreen(eng::Vec2 step) const {
  const eng::Vec2 p = scrollableLayer_ ? scrollableLayer_->position() : eng::Vec2{};
  const float W = myWinSize_.width, R = myRectSize_.width;
  if (W > R) return p;
  if (step.x < 0) return step.x > W - R - p.x ? p + step : eng::Vec2{W - R, p.y};
  return step.x < -p.x ? p + step : eng::Vec2{0, p.y};
}

void MyScollableMySpriteArray::setNewPostionInScreen(eng::Vec2 step) {
  if (scrollableLayer_) scrollableLayer_->setPosition(getNewPostionInScreen(step));
}

// With a null exception every card is tinted. The excepted card keeps the colour it has; it is not
// reset.
void MyScollableMySpriteArray::setAllChildColorExceptForOne(eng::Color3B color, MyInfoWindow* except) {
  for (const auto& card : cards_)
    if (card.get() != except) card->setColor(color);
}
