/*
 * Keeps the foods in an ordered list where a food's index is also the index of its place on the
 * table. Adding, removing and swapping change the list alone; updatePostion then re-attaches the
 * foods to the layer in that order, so it must follow an edit before the screen shows it.
 */
#include "MiniGame/MyDragableMyspriteArray.h"

#include <algorithm>

#include "engine/SpriteFrame.h"

void MyDragableMyspriteArray::initParameter(const std::array<eng::Vec2, kPlates>& places, eng::Node* targetLayer,
                                            int winType) {
  setParameter(places, targetLayer, winType);
  eng::SpriteFrame* cake = eng::FrameCache::shared().spriteFrameByName("cake_birthdaycake.png");
  // One picture's height sets the distance for all foods; without that frame in the cache it is 0,
  // so the frame has to be loaded before this call.
  plateDistance_ = cake ? 0.3f * cake->originalSize().height : 0;
}

void MyDragableMyspriteArray::setParameter(const std::array<eng::Vec2, kPlates>& places, eng::Node* targetLayer,
                                           int winType) {
  placeHolder_ = places;
  targetLayer_ = targetLayer;
  windowType_ = winType;
}

void MyDragableMyspriteArray::updatePostion() {
  if (!targetLayer_) return;
  for (size_t i = 0; i < foods_.size(); ++i) {
    MyFood& food = *foods_[i];
    fnd::RefPtr<MyFood> keep(&food);
    food.removeFromParentAndCleanup(false);
    eng::Sprite* plate = food.plate();
    if (plate) plate->removeFromParentAndCleanup(false);
    targetLayer_->addChild(&food, kFoodZ);
    food.setPosition(placeHolder_[i]);
    if (plate) {
      food.addChild(plate, kPlateZ);
      const eng::Size s = food.contentSize();
      // Measured in the food's own coordinates: for a 100 by 80 food and a distance of 30, the
      // plate goes to (50, 10).
      plate->setPosition(s.width / 2, s.height / 2 - plateDistance_);
    }
  }
}

MyFood* MyDragableMyspriteArray::foodAt(eng::Vec2 p, const MyFood* except) const {
  // Where foods overlap, list order decides, not drawing order.
  for (const auto& food : foods_)
    if (food.get() != except && food->boundingBox().contains(p)) return food.get();
  return nullptr;
}

MyFood* MyDragableMyspriteArray::getSelectedObjectFromTouchExcept(const eng::Touch& touch, const MyFood* except) const {
  return targetLayer_ ? foodAt(targetLayer_->convertTouchToNodeSpace(touch), except) : nullptr;
}

bool MyDragableMyspriteArray::addObject(fnd::RefPtr<MyFood> food) {
  if (!food || foods_.size() >= kPlates) return false;
  foods_.push_back(std::move(food));
  return true;
}

int MyDragableMyspriteArray::indexOf(const MyFood* food) const {
  for (size_t i = 0; i < foods_.size(); ++i)
    if (foods_[i].get() == food) return int(i);
  return -1;
}

void MyDragableMyspriteArray::removeObject(const MyFood* food) {
  // Later foods move down one index, and so one place at the next updatePostion. The removed food
  // is not detached from the layer here.
  foods_.erase(std::remove_if(foods_.begin(), foods_.end(), [food](const fnd::RefPtr<MyFood>& f) { return f.get() == food; }),
               foods_.end());
}

void MyDragableMyspriteArray::exchange(const MyFood* a, const MyFood* b) {
  const int i = indexOf(a), j = indexOf(b);
  if (i >= 0 && j >= 0) std::swap(foods_[size_t(i)], foods_[size_t(j)]);
}
