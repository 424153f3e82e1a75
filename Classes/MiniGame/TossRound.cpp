/*
 * Holds the steps of a toss round that need neither the round's rules nor its state: callers pass
 * in the layer, the table and the foods. A lifted touch goes through releaseFoods, which hands a
 * food to the caller's throwOne or to putBack; the caller's throwOne can then use throwFood to
 * swap a copy into the table's array. Fresh copies and foods put back wait off screen, so the
 * caller has to lay the table out again afterwards.
 */
#include "MiniGame/TossRound.h"

#include "Util/VLUtil.h"
#include "crypto/Random.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/SpriteFrame.h"
#include "foundation/Log.h"

namespace tossround {

// Index 0 is the place of a lone plate, 1 and 2 those of a pair, 3 to 5 those of three, so callers
// depend on this order.
std::array<eng::Vec2, 6> platePositions(eng::Size win) {
  const float W = win.width, H = win.height;
  // The row of three is raised by half a cake's height, scaled from a 320-point-high window: with
  // H = 640 and a cake 40 high, c = 10 + 40 * 2 / 2 = 50. Without the frame it stays at H / 64.
  float c = H / 64;
  if (eng::SpriteFrame* cake = eng::FrameCache::shared().spriteFrameByName("cake_birthdaycake.png"))
    c += cake->originalSize().height * (H / 320) / 2;
  return {eng::Vec2{W / 2, 0}, {W / 3, 0}, {2 * W / 3, 0}, {0.3f * W, c}, {0.5f * W, c}, {0.7f * W, c}};
}

fnd::RefPtr<eng::Menu> addExitButton(eng::Node& layer, eng::Size win, int z, int tag, std::function<void()> tap) {
  fnd::RefPtr<eng::Sprite> normal = VLUtil::ccSpriteDirectWithFile("exit_button_sm.png");
  fnd::RefPtr<eng::Sprite> pressed = VLUtil::ccSpriteDirectWithFile("exit_button_sm.png");
  pressed->setScale(1.1f);
  pressed->setPosition(-1, -1);
  auto item = eng::ImageMenuItem::create(normal.get(), pressed.get(), [tap = std::move(tap)](eng::MenuItem*) { tap(); });
  item->setAnchorPoint({1, 1});
  item->setPosition(win.width - 2, win.height - 2);
  fnd::RefPtr<eng::Menu> menu = eng::Menu::create({item.get()});
  menu->setPosition(0, 0);
  layer.addChild(menu.get(), z, tag);
  return menu;
}

Clock addClock(eng::Node& layer, eng::Size win) {
  Clock c;
  c.clock = VLUtil::ccSpriteDirectWithFile("clock.png");
  c.clock->setAnchorPoint({0, 1});
  c.clock->setPosition(0, win.height);
  layer.addChild(c.clock.get(), -180);
  const eng::Size size = c.clock->contentSize();
  c.pointer1 = VLUtil::ccSpriteDirectWithFile("pointer.png");
  c.pointer2 = VLUtil::ccSpriteDirectWithFile("pointer.png");
  for (auto* hand : {c.pointer1.get(), c.pointer2.get()}) {
    hand->setAnchorPoint({0.14f, 0.5f});
    // The face is drawn whole, inside the screen's corner: its hands turn about its centre.
    hand->setPosition(0.5f * size.width, 0.5f * size.height);
  }
  c.clock->addChild(c.pointer1.get(), 1);
  c.clock->addChild(c.pointer2.get(), 2);
  return c;
}

void startClock(const Clock& c, float seconds) {
  c.pointer1->runAction(eng::RotateTo::create(seconds, 90).get());
  // 120 quarter turns of 0.25 s make 30 s, whatever `seconds` is.
  c.pointer2->runAction(eng::Repeat::create(eng::RotateBy::create(0.25f, 90), 120).get());
  // One pulse lasts 0.1 + 0.1 + 0.8 = 1 s, so five of them fill the last 5 s; a 30 s round starts
  // them at 25 s. `seconds` should not be below 5.
  auto pulse = eng::Sequence::create({eng::ScaleTo::create(0.1f, 1.3f), eng::ScaleTo::create(0.1f, 1.0f), eng::DelayTime::create(0.8f)});
  c.clock->runAction(eng::Sequence::create({eng::DelayTime::create(seconds - 5), eng::Repeat::create(pulse, 5)}).get());
}

void stopClock(const Clock& c) {
  for (eng::Sprite* s : {c.clock.get(), c.pointer1.get(), c.pointer2.get()})
    if (s) s->stopAllActions();
}

// The guest leaves its old parent first so that the new layer can add it. The caller must hold a
// reference, as the old layer may have held another.
void freshGuest(MyCharacter& guest, int gameType) {
  guest.removeFromParentAndCleanup(true);
  guest.removeAllChildren(true);
  guest.setVisible(true);
  guest.setRotation(0);
  guest.init();
  guest.setGameType(gameType);
  guest.initCharacterAnimationWithFileName(guest.spriteFile());
}

// Returns the listed object itself, not a copy: asking twice for one id resets and returns the
// same guest.
fnd::RefPtr<MyCharacter> takeGuest(const std::vector<fnd::RefPtr<MyCharacter>>& loaded, int id, int gameType) {
  for (const auto& guest : loaded)
    if (guest->charaId() == id) {
      freshGuest(*guest, gameType);
      return guest;
    }
  fnd::logWarning("MiniGame", "guest ", id, " is not among the characters; its seat stays empty");
  return nullptr;
}

void throwFood(eng::Node& layer, MyTable& table, MyFood& food, size_t index, const std::shared_ptr<EatenList>& eatenList,
               const std::function<void(MyFood& copy)>& stockLeft) {
  // Overwriting the table's slot below drops the table's reference to the food, so this one keeps
  // it alive to the end of the throw.
  fnd::RefPtr<MyFood> keep(&food);
  fnd::RefPtr<MyFood> copy = food.copyMyself();
  if (stockLeft) stockLeft(*copy);
  // From here the thrown food is out of the array, so later touches and layouts of the table reach
  // the copy instead.
  table.foodArray()[index] = copy;
  copy->setPosition(-200, 200);
  layer.addChild(copy.get(), -160);
  food.setMyTouch(nullptr);
  food.startRepeatRotate(0.1f + 0.1f * float(cry::Random::shared().randomUnit()));
  eng::AudioEngine::shared().playEffect("toss.caf");
  const float radius = MyFood::kCollisionRadiusShare * eng::Director::shared().winSize().height;
  // A fast food skips the immediate test; a slow one that already touches a guest goes on to
  // collision detection like a fast one.
  if (food.lastSpeed() < 20 && !food.ifCollisonWithAny(radius))
    food.scheduleFadeOutAndRemoveSelf();
  else
    food.scheduleCollisionDetactAndCallMoveTo(eatenList);
}

void releaseFoods(MyTable& table, eng::Touch* touch, bool aboveLine, const std::function<void(MyFood&, size_t)>& throwOne) {
  FoodList& foods = table.foodArray();
  for (size_t i = 0; i < foods.size(); ++i) {
    // A counted reference, not an alias of the slot: throwOne may replace foods[i] while the food
    // is still in use. The array keeps its length, so the index loop stays valid.
    fnd::RefPtr<MyFood> food = foods[i];
    if (food->myTouch() != touch) continue;
    if (aboveLine) throwOne(*food, i);
    else putBack(*food);
  }
  for (const auto& food : table.foodArray()) food->setMyTouch(nullptr);
}

void cancelFoods(MyTable& table, const eng::TouchSet& touches) {
  for (eng::Touch* touch : touches)
    for (const auto& food : table.foodArray())
      if (food->myTouch() == touch) putBack(*food);
  for (const auto& food : table.foodArray()) food->setMyTouch(nullptr);
}

// The position is set last, so it holds whatever resetSelf leaves behind. The callers here clear
// the food's touch afterwards.
void putBack(MyFood& food) {
  food.setScale(1);
  food.stopScheduleScaling();
  food.stopAllActions();
  food.resetSelf();
  food.setPosition(-200, 200);
}

}  // namespace tossround
