/*
 * Runs a thrown food from flick to landing. getShift turns a drag step into a velocity, and
 * separately scheduled steps then move the food, bend its path with the wind, scale it with height
 * and test it against three target points. A hit stops the flight, slides the food onto the point
 * and enters it in a shared list; a food that leaves the play area fades and removes itself. The
 * steps share the node's position, so those that write it must stop before the slide begins.
 */
#include "MiniGame/MyFood.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Data/UserData.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/Director.h"

fnd::RefPtr<MyFood> MyFood::create() {
  auto f = fnd::makeRef<MyFood>();
  f->init();
  return f;
}

fnd::RefPtr<MyFood> MyFood::createWithSpriteFrameName(std::string_view name) {
  auto f = fnd::makeRef<MyFood>();
  f->initWithSpriteFrameName(name);
  return f;
}

bool MyFood::init() {
  MySprite::init();
  disabled_ = {};
  collided_ = eaten_ = {};
  tempEatenList_.reset();
  lastSpeed_ = 0;
  velocity_ = {};
  windSpeed_ = nullptr;
  myTouch_ = nullptr;
  fading_ = false;
  setOpacity(255);
  return true;
}

// Ids outside both ranges fall to 1: 150 gives 0, 250 gives 2 and 300 gives 1.
int MyFood::categoryForId(int id) {
  if (id >= 100 && id <= 199) return 0;
  if (id >= 200 && id <= 299) return 2;
  return 1;
}

void MyFood::setParameter(int foodId, const std::string& spriteFile, int category, const eng::Vec2* points,
                          eng::Size windowsSize, const std::string& description, float matchBonus) {
  setSpriteFile(spriteFile);
  foodId_ = foodId;
  setMyWinSize(windowsSize);
  categoryId_ = category;
  exactMatchBonus_ = matchBonus;
  setDescription(description);
  // Null keeps the present points; otherwise the array must hold three.
  if (points) setCollisonPoint(points[0], points[1], points[2]);
}

void MyFood::setCollisonPoint(eng::Vec2 p1, eng::Vec2 p2, eng::Vec2 p3) { points_ = {p1, p2, p3}; }

void MyFood::disableCollisonDetactionForPoint(int index) {
  if (index >= 0 && index < 3) disabled_[size_t(index)] = true;
}

// Disabled points and the state of a flight are not carried over, so the copy starts with its
// three points active.
fnd::RefPtr<MyFood> MyFood::copyMyself() const {
  fnd::RefPtr<MyFood> copy = createWithSpriteFrameName(spriteFile());
  copy->setParameter(foodId_, spriteFile(), categoryId_, points_.data(), myWinSize(), description(), exactMatchBonus_);
  copy->setMusoCount(musoCount_);
  return copy;
}

namespace {
std::string idKey(int id) { return std::to_string(id); }
}  // namespace

int MyFood::getFoodAmount() const {
  UserData* st = VLUtil::sharedUserData();
  if (!st) return 0;
  return st->foodPossession().get(fnd::Value(idKey(foodId_))).intValue();
}

void MyFood::setFoodAmount(int amount) {
  if (UserData* st = VLUtil::sharedUserData()) st->foodPossession().set(fnd::Value(idKey(foodId_)), fnd::Value(amount));
}

// --- flight ---

eng::Vec2 MyFood::getShift(eng::Vec2 step) {
  // Growth is roughly quadratic, so quick flicks gain far more than slow ones: a step of (9, 19)
  // gives (100, 400).
  eng::Vec2 v{(step.x + 1) * (std::fabs(step.x) + 1), (step.y + 1) * (std::fabs(step.y) + 1)};
  lastSpeed_ = v.length();
  // Both components shrink by the same factor, which keeps the direction. lastSpeed_ still holds
  // the length before the cap.
  if (lastSpeed_ > kMaxFlickSpeed) v = v * (kMaxFlickSpeed / lastSpeed_);
  return v;
}

void MyFood::startRepeatMoveBy(eng::Vec2 velocity) {
  velocity_ = velocity;
  schedule(kMoveKey, [this](float dt) { moveBy(dt); });
}

void MyFood::stopRepeatMoveBy() { unschedule(kMoveKey); }

// A fixed step per frame: the flight is as long in frames whatever the frame rate.
void MyFood::moveBy(float) { setPosition(position() + velocity_ * (1.0f / 60.0f)); }

void MyFood::startRepeatRotate(float seconds) {
  // Without this, a second call would add another spin on top of the running one.
  stopRepeatRotate();
  auto spin = eng::RepeatForever::create(eng::RotateBy::create(seconds, 360));
  spin->setTag(kRotateTag);
  runAction(spin.get());
}

void MyFood::stopRepeatRotate() { stopActionByTag(kRotateTag); }

void MyFood::scheduleScaling() {
  schedule(kScaleKey, [this](float dt) { scaling(dt); });
}

void MyFood::stopScheduleScaling() { unschedule(kScaleKey); }

float MyFood::perspectiveScale(float y, float windowHeight, float directorHeight) {
  const float device = directorHeight / 320.0f;
  const float y0 = kReleaseLineShare * windowHeight;
  // Up to the release line the size is constant; the test on y0 also prevents a division by zero
  // below. Above it the size falls with the square of the height: at twice y0 the factor is 1.17 -
  // 0.119 = 1.051, at three times 0.694.
  if (y < y0 || y0 <= 0) return 1.17f * device;
  const float r = (y - y0) / y0;
  // Far above the play area the curve would turn negative and mirror the food; it has left the
  // play area by then, so it stays at the smallest positive size instead.
  return std::max(0.01f, 1.17f - 0.119f * r * r) * device;
}

void MyFood::scaling(float) {
  setScale(perspectiveScale(position().y, myWinSize().height, eng::Director::shared().winSize().height));
}

void MyFood::scheduleWindEffect(std::shared_ptr<const float> windSpeed) {
  // The value is shared and read again at each step, so a change by its holder bends a flight
  // already under way.
  windSpeed_ = std::move(windSpeed);
  schedule(kWindKey, [this](float dt) { wind(dt); });
}

void MyFood::stopscheduleWindEffect() { unschedule(kWindKey); }

void MyFood::wind(float) {
  if (!windSpeed_) return;
  eng::Vec2 p = position();
  // Drift grows with height above the release line: 100 units above it, a wind of 0.02 shifts the
  // food 2 units in one frame.
  setPosition(p.x + (p.y - kReleaseLineShare * myWinSize().height) * *windSpeed_, p.y);
}

void MyFood::scheduleCollisionDetactAndCallMoveTo(std::shared_ptr<EatenList> eatenList) {
  tempEatenList_ = std::move(eatenList);
  schedule(kCollisionKey, [this](float dt) { checkCollison(dt); });
}

void MyFood::stopScheduleCollisionDetactAndCallMoveTo() { unschedule(kCollisionKey); }

void MyFood::checkCollison(float) {
  fnd::RefPtr<MyFood> keep(this);
  const float r = kCollisionRadiusShare * eng::Director::shared().winSize().height;
  if (ifCollisonWithAny(r)) {
    // Movement and wind both set the position every frame, so either one left running would pull
    // the food off the point that the exact test in ifEatenBy needs. Scaling goes on, as the size
    // must still follow the height during the slide.
    stopscheduleWindEffect();
    stopScheduleCollisionDetactAndCallMoveTo();
    stopRepeatMoveBy();
    stopRepeatRotate();
    myStopAllAndMoveTo(collided_);
    // The list is held weakly: if its owner has gone, the food still slides but is not recorded.
    // The search prevents a second entry for the same food.
    if (std::shared_ptr<EatenList> list = tempEatenList_.lock();
        list && std::find(list->begin(), list->end(), keep) == list->end())
      list->push_back(keep);
  }
  if (ifOutScreen()) scheduleFadeOutAndRemoveSelf();
}

void MyFood::myStopAllAndMoveTo(eng::Vec2 point) {
  // Has to come before runAction, or it would cancel the new move too.
  stopAllActions();
  auto move = eng::MoveTo::create(kHitMoveTime, point);
  move->setTag(kMoveToTag);
  runAction(move.get());
}

// Wind and scaling are left running; they have their own stop calls.
void MyFood::resetSelf() {
  stopScheduleCollisionDetactAndCallMoveTo();
  stopRepeatMoveBy();
  stopRepeatRotate();
}

void MyFood::scheduleFadeOutAndRemoveSelf() {
  if (fading_) return;
  fading_ = true;
  // Clearing the schedules must precede scheduleOnce, which would otherwise lose the removal. The
  // fade takes 1 s and the removal comes at 3 s, so the food stays a child, invisible, in between.
  unscheduleAllSelectors();
  stopAllActions();
  runAction(eng::FadeOut::create(1.0f).get());
  scheduleOnce(kRemoveKey, [this](float) {
    // Leaving the parent may drop the last other reference, so this one keeps the food alive until
    // the callback returns.
    fnd::RefPtr<MyFood> keep(this);
    removeFromParentAndCleanup(true);
  }, 3.0f);
}

// --- tests ---

bool MyFood::ifCollisonWith(float radius, eng::Vec2 p) const { return (position() - p).length() <= radius; }

// The first enabled point within the radius wins, even if a later one is nearer; checkCollison
// takes the slide's target from collided_.
bool MyFood::ifCollisonWithAny(float radius) {
  for (size_t i = 0; i < 3; ++i) {
    if (disabled_[i]) continue;
    if (ifCollisonWith(radius, points_[i])) {
      collided_ = points_[i];
      return true;
    }
  }
  return false;
}

// Exact equality without tolerance: a food still sliding towards the point does not count.
bool MyFood::ifEatenBy(eng::Vec2 point) const { return position() == point; }

bool MyFood::ifEatenByAny() {
  for (size_t i = 0; i < 3; ++i) {
    if (disabled_[i]) continue;
    if (ifEatenBy(points_[i])) {
      eaten_ = points_[i];
      return true;
    }
  }
  return false;
}

bool MyFood::ifOutScreen() const {
  const eng::Size c = contentSize();
  const float h = c.height * scaleY(), w = c.width * scaleX();
  const eng::Vec2 p = position();
  // The upper limit is the first target point, not the window's top: with a height of 40 and that
  // point at 300, the food is out once its centre is above 320.
  if (p.y - h / 2 > points_[0].y) return true;
  if (p.y + h / 2 < 0) return true;
  if (p.x + w / 2 < 0) return true;
  if (p.x - w / 2 > myWinSize().width) return true;
  return false;
}

bool MyFood::ifInScreen() const {
  const eng::Size c = contentSize();
  const float h = c.height * scaleY(), w = c.width * scaleX();
  const eng::Vec2 p = position();
  const eng::Size win = myWinSize();
  // The whole food must fit, touching edges included. This is not the opposite of ifOutScreen: a
  // food straddling a side edge is neither in nor out.
  return p.y + h / 2 <= win.height && p.y - h / 2 >= 0 && p.x - w / 2 >= 0 && p.x + w / 2 <= win.width;
}

bool MyFood::ifSelected(eng::Vec2 point) const { return boundingBox().contains(point); }
