/*
 * Plays one guest: its heart, its wish for a food, its combo and its end. setParameterForMainScene
 * resets the state and builds the bars, then separate timers drain the heart, redraw the bar,
 * shrink the wish and look for foods at the seat. checkEaten takes a food from the list shared
 * with the round, scores it against cravingFood_, changes currentHP_ and the combo, and picks a
 * new wish. A full heart leads to satisfied, an empty one, after a delay, to gameOverMethod.
 * gameType_ selects between heart and event bar, and between scores and wishes, so it must be set
 * before the setup.
 */
#include "MiniGame/MyCharacter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "MiniGame/MySingleTon.h"
#include "MiniGame/ShadedLabelTTF.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "crypto/Random.h"
#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/SpriteFrame.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Str.h"

namespace {
constexpr const char* kLogTag = "MiniGame";
constexpr const char* kComboFont = "Cochin-BoldItalic";

// Category 0 is cake and 2 is pastry; 1 and unknown values fall through to sweet. nomnom sorts its
// sounds the same way.
const char* plateIcon(int category) {
  switch (category) {
    case 0: return "plate_cake_sm.png";
    case 2: return "plate_pastry_sm.png";
    default: return "plate_sweet_sm.png";
  }
}

const char* nomnom(int category) {
  switch (category) {
    case 0: return "nomnom1.caf";
    case 2: return "nomnom3.caf";
    default: return "nomnom2.caf";
  }
}

void play(const char* sound) { eng::AudioEngine::shared().playEffect(sound); }

// The guests' floating texts come back again and again ("×3", "+25", the three verdicts): each is
// rendered once and later shown as a sprite of that rendering, which looks the same as a new label
// (text renders white and takes the sprite's colour). A bounded cache: the texts are few.
fnd::RefPtr<eng::Sprite> textSprite(const std::string& text, const std::string& font, float size) {
  static std::map<std::string, fnd::RefPtr<eng::TextLabel>> rendered;
  // The separator character keeps font, size and text apart, so different combinations cannot run
  // together into one key.
  const std::string key = font + "\x1f" + std::to_string(size) + "\x1f" + text;
  auto it = rendered.find(key);
  if (it == rendered.end()) {
    // A full cache is emptied as a whole. That invalidates `it`, which the emplace then sets anew.
    if (rendered.size() >= 128) rendered.clear();
    it = rendered.emplace(key, eng::TextLabel::create(text, font, size)).first;
  }
  const eng::TextLabel& label = *it->second;
  // A text without a texture gives an empty sprite and not null, so callers can go on using the
  // result.
  if (!label.texture()) return eng::Sprite::create();
  return eng::Sprite::createWithTexture(label.texture(), label.textureRect());
}

// A number label of the combo font: black, with a white copy one point up and right on it.
fnd::RefPtr<eng::Sprite> comboLabel(const std::string& text) {
  // The black goes on the label itself and the white on a child sprite of the same texture,
  // because one sprite can carry one tint.
  fnd::RefPtr<eng::Sprite> label = textSprite(text, kComboFont, 40);
  label->setColor({0, 0, 0});
  fnd::RefPtr<eng::Sprite> white = label->texture() ? eng::Sprite::createWithTexture(label->texture(), label->textureRect())
                                                    : eng::Sprite::create();
  white->setAnchorPoint({0, 0});
  white->setPosition(1, 1);
  label->addChild(white.get(), 1);
  return label;
}

// A shaded text: the text over a copy tinted in the shade colour, one point right and down.
fnd::RefPtr<eng::Sprite> shadedText(const std::string& text, const std::string& font, float size, eng::Color3B shade) {
  fnd::RefPtr<eng::Sprite> label = textSprite(text, font, size);
  // Without a texture there is nothing to copy, so the text goes out without its shade.
  if (!label->texture()) return label;
  fnd::RefPtr<eng::Sprite> copy = eng::Sprite::createWithTexture(label->texture(), label->textureRect());
  copy->setColor(shade);
  copy->setAnchorPoint({0, 0});
  copy->setPosition(1, -1);
  label->addChild(copy.get(), ShadedLabelTTF::kShadowZ);
  return label;
}
}  // namespace

fnd::RefPtr<MyCharacter> MyCharacter::create() {
  auto c = fnd::makeRef<MyCharacter>();
  c->init();
  return c;
}

fnd::RefPtr<MyCharacter> MyCharacter::createWithSpriteFrameName(std::string_view name) {
  auto c = fnd::makeRef<MyCharacter>();
  c->initWithSpriteFrameName(name);
  return c;
}

// Takes over the guest's table values. setParameterForMainScene begins with this call, so clearing
// the selection and the old wish here serves both screens.
void MyCharacter::setParameterForSelectMenuScene(int charaId, const std::string& spriteFile, float maxHP,
                                                 float decreaseSpeed, std::vector<int> FavoriteFood,
                                                 const std::string& description, const std::string& cardSpriteFile,
                                                 int invitationCoin, int invitationHeart, int shrinking_speed) {
  charaId_ = charaId;
  setSpriteFile(spriteFile);
  maxHP_ = maxHP;
  decreaseSpeed_ = decreaseSpeed;
  favoriteFood_ = std::move(FavoriteFood);
  setDescription(description);
  cardSpriteFile_ = cardSpriteFile;
  invitationCoin_ = invitationCoin;
  invitationHeart_ = invitationHeart;
  shrinkingSpeed_ = shrinking_speed;
  ifSelected_ = false;
  deleteCravingSprite();
}

// Turns this guest into a looping animation and returns the guest itself. For an empty name it
// returns a separate "0.png" sprite instead, so the caller must use the returned sprite.
fnd::RefPtr<eng::Sprite> MyCharacter::initCharacterAnimationWithFileName(const std::string& name) {
  init();
  User* user = VLUtil::sharedUser();
  if (user && user->charaArrayPlist().count() == 0) {
    if (DataTableSource* tables = VLUtil::sharedPlist()) user->setCharaArrayPlist(fnd::Value(tables->getPlistArray("CharaMirel")));
  }
  if (name.empty()) {
    UserData* st = VLUtil::sharedUserData();
    if (st && st->DebugMode())
      fnd::logError(kLogTag, "FileNameError: Picture Name doesn't exist, Please check 'MarketSd.plist' : ", name);
    return VLUtil::ccSpriteWithFile("0.png");
  }
  // Without a matching row the count stays 0, no frame is added and the guest does not animate.
  int frames = 0;
  if (user && user->charaArrayPlist().array())
    for (const fnd::Value& row : *user->charaArrayPlist().array())
      if (row.get("chara_sprite_file").stringValue() == name) {
        frames = row.get("anim_frames").intValue();
        break;
      }
  fnd::RefPtr<eng::Animation> animation = eng::Animation::create({}, 0.1f);
  // Frame numbers start at 1 and have two digits: the name "abc" with 3 frames gives abc01.png to
  // abc03.png, a loop of 0.3 seconds.
  for (int i = 1; i <= frames; ++i) animation->addSpriteFrameWithName(fnd::str::format("%@%02d.png", {name, i}));
  animation->setRestoreOriginalFrame(false);
  eng::AnimationCache::shared().addAnimation(animation.get(), name);
  if (!animation->frames().empty()) {
    setDisplayFrame(animation->frames().front().get());
    runAction(eng::RepeatForever::create(eng::Animate::create(animation.get())).get());
  }
  return fnd::RefPtr<eng::Sprite>(this);
}

// Prepares the guest for a round, and can be called again for the next one. The guest should
// already have its parent, because the bars are added beside it, and gameType_ must be set,
// because it decides the bar and the special food.
void MyCharacter::setParameterForMainScene(int charaId, const std::string& spriteFile, float maxHP, float decreaseSpeed,
                                           std::vector<int> FavoriteFood, eng::Node* tarGetLayer, eng::Vec2 seat,
                                           const std::string& description, FoodList allFoodArray,
                                           const std::string& cardSpriteFile, int index,
                                           FoodList nameArrayOfSelectedFood, int invitationCoin, int invitationHeart,
                                           int shrinking_speed) {
  setParameterForSelectMenuScene(charaId, spriteFile, maxHP, decreaseSpeed, std::move(FavoriteFood), description,
                                 cardSpriteFile, invitationCoin, invitationHeart, shrinking_speed);
  cravingFood_ = nullptr;
  foodArrayLoaded_ = std::move(allFoodArray);
  foodArrayOfSelectedFood_ = std::move(nameArrayOfSelectedFood);
  const eng::Size win = myWinSize();
  const float W = win.width, H = win.height;
  eng::Node* parent = this->parent();

  // The bars are children of the parent, not of the guest, so those of an earlier round have to be
  // taken down here or they would pile up.
  if (hungryBar_) hungryBar_->removeFromParentAndCleanup(true);
  if (fullHeart_) fullHeart_->removeFromParentAndCleanup(true);
  if (dummy_) dummy_->removeFromParentAndCleanup(true);
  if (isEventType(gameType_)) {
    UserData* st = VLUtil::sharedUserData();
    // The special food is read from the first running event; with no event it is 0.
    specialFoodId_ = st && !st->limitedEventInfo().empty()
                         ? st->limitedEventInfo().front().get("special_favorite_food").intValue()
                         : 0;
    fullHeart_ = VLUtil::pictureOrEmpty("hp_bar_bar.png");
    fullHeart_->setPosition(seat.x, seat.y + H / 8 + 8);
    hungryBar_ = eng::ProgressNode::create(VLUtil::pictureOrEmpty("hp_bar_hp.png").get());
    hungryBar_->setType(eng::ProgressNode::Type::Bar);
    // Midpoint and change rate set the direction of filling: the event bar grows from its left
    // edge, the heart below grows from the bottom up.
    hungryBar_->setMidpoint({0, 0.5f});
    hungryBar_->setBarChangeRate({1, 0});
    hungryBar_->setPosition({seat.x, seat.y + H / 8 + 9});
  } else {
    fullHeart_ = VLUtil::ccSpriteDirectWithFile("heartbar_empty.png");
    fullHeart_->setPosition(seat.x + W / 15, seat.y + H / 8);
    hungryBar_ = eng::ProgressNode::create(VLUtil::pictureOrEmpty("heartbar_full.png").get());
    hungryBar_->setType(eng::ProgressNode::Type::Bar);
    hungryBar_->setMidpoint({0.5f, 0});
    hungryBar_->setBarChangeRate({0, 1});
    hungryBar_->setPosition({seat.x + W / 15, seat.y + H / 8 + 1});
  }
  hungryBar_->setAnchorPoint({0.5f, 0.5f});
  // Stays invisible at the seat and serves playSparkle as the sprite on which the animation runs.
  dummy_ = VLUtil::ccSpriteDirectWithFile("heartbar_empty.png");
  dummy_->setPosition(seat);
  dummy_->setVisible(false);
  if (parent) {
    parent->addChild(dummy_.get(), 10000);
    float barScale = 1;
    // The bars take the background's scale: a window height of 320 over a background of 640 gives
    // 0.5. Without a background tagged -240 the scale stays 1.
    if (eng::Node* bg = parent->getChildByTag(-240); bg && bg->contentSize().height > 0)
      barScale = H / bg->contentSize().height;
    barScale_ = barScale;
    fullHeart_->setScale(barScale);
    hungryBar_->setScale(barScale);
    parent->addChild(fullHeart_.get(), -217);
    parent->addChild(hungryBar_.get(), -217);
  }

  ifUnlockedInThisGame_ = false;
  charaIndex_ = index;
  maxHP_ = maxHP;
  // The guest starts half full, so food can raise the heart and the drain can empty it. With a
  // maxHP of 100 it starts at 50, which shows as 50 percent on both kinds of bar.
  currentHP_ = maxHP / 2;
  fatherLayer_ = tarGetLayer;
  // myPosi_ is fixed here and used to match foods, so moving the picture later does not move the
  // spot where the guest eats.
  myPosi_ = seat;
  setPosition(seat);
  comboTime_ = coinEarned_ = totalRight_ = highestCombo_ = 0;
  heartBeatingSwitch_ = false;
  gettingDeathBOOL_ = false;
  gameOver_ = false;
  // Stops the clearing of foods that satisfied or gameOverMethod started in an earlier round;
  // otherwise it would take foods away from checkEaten.
  unschedule(kRemoveEatenKey);
  // Comes after currentHP_ is set, since the percentage is worked out from it.
  hungryBar_->setPercentage(barPercentage());
}

// Shows the final heart on the guest's result card. The bars are children of the guest here, so
// they are placed by shares of the card's size and need no extra scale.
void MyCharacter::setParameterForResultScreen(float maxHp, float currentHp) {
  maxHP_ = maxHp;
  currentHP_ = currentHp;
  const eng::Size card = contentSize();
  fnd::RefPtr<eng::Sprite> back;
  fnd::RefPtr<eng::ProgressNode> bar;
  if (isEventType(gameType_)) {
    back = VLUtil::pictureOrEmpty("cross_bar.png");
    bar = eng::ProgressNode::create(VLUtil::pictureOrEmpty("cross_bar_front.png").get());
    bar->setMidpoint({0, 0.5f});
    bar->setBarChangeRate({1, 0});
    back->setPosition(card.width / 2, card.height * 1.05f);
    bar->setPosition({card.width / 2, card.height * 1.05f});
  } else {
    back = VLUtil::ccSpriteDirectWithFile("heartbar_empty.png");
    bar = eng::ProgressNode::create(VLUtil::pictureOrEmpty("heartbar_full.png").get());
    bar->setMidpoint({0.5f, 0});
    bar->setBarChangeRate({0, 1});
    back->setPosition(card.width * 0.9f, card.height * 0.81f);
    bar->setPosition({card.width * 0.9f, card.height * 0.81f + 1});
  }
  bar->setType(eng::ProgressNode::Type::Bar);
  bar->setAnchorPoint({0.5f, 0.5f});
  // Squeezes the heart into 5 to 100 percent, so an empty one still shows a sliver: 50 of 100
  // gives 52.5. An event bar is reversed, so the same values give 47.5. A maxHp of 0 gives 5 and
  // avoids the division.
  float p = maxHp > 0 ? currentHp / maxHp * 95 + 5 : 5;
  if (isEventType(gameType_)) p = 100 - p;
  bar->setPercentage(p);
  addChild(back.get(), 5);
  addChild(bar.get(), 5);
  hungryBar_ = bar;
  fullHeart_ = back;
  barScale_ = 1;
  if (!isEventType(gameType_) && currentHp >= maxHp) startPulse(bar.get());
}

// --- timers ---

void MyCharacter::scheduleHPDecreasement() {
  schedule(kDrainKey, [this](float dt) { updateBarDecreasement(dt); });
}
void MyCharacter::stopScheduleHPDecreasement() { unschedule(kDrainKey); }
void MyCharacter::scheduleUpdateHPBar() {
  schedule(kBarKey, [this](float dt) { updateHPBar(dt); });
}
void MyCharacter::stopScheduleUpdateHPbar() { unschedule(kBarKey); }
// The list is shared with the thrower and the other guests, so a food erased by one guest is gone
// for all of them.
void MyCharacter::scheduleCheckEaten(std::shared_ptr<EatenList> eatenList) {
  eatenList_ = std::move(eatenList);
  schedule(kEatenKey, [this](float dt) { checkEaten(dt); });
}
void MyCharacter::stopScheduleCheckEaten() { unschedule(kEatenKey); }

// The heart shows what is filled and the event bar what is still missing: 75 HP of 100 gives 75 on
// the heart and 25 in an event.
float MyCharacter::barPercentage() const {
  float p = maxHP_ > 0 ? currentHP_ / maxHP_ * 100 : 0;
  return isEventType(gameType_) ? 100 - p : p;
}

void MyCharacter::updateHPBar(float) {
  if (hungryBar_) hungryBar_->setPercentage(barPercentage());
}

// --- craving ---

void MyCharacter::startCravingForFood(const FoodList& foods, float level) {
  if (gameOver_) return;
  cravingLevel_ = maxCravingTime_ = level;
  // An unsigned draw: the absolute value of the most negative signed draw does not exist.
  const int r = int(cry::Random::shared().arc4random() % 3);
  int craved = 0;
  // These game types wish for the event's special food each time, so the draw is not used.
  if (gameType_ == 2 || gameType_ == 3 || gameType_ == 5 || gameType_ == 6) {
    craved = specialFoodId_;
  } else if (gameType_ == 0) {
    // A list with fewer than three favourites can miss the draw; the id is then 0.
    craved = size_t(r) < favoriteFood_.size() ? favoriteFood_[size_t(r)] : 0;
  } else {
    auto at = [&](int i) { return size_t(i) < tempFavFoodForEvent_.size() ? tempFavFoodForEvent_[size_t(i)] : 0; };
    craved = at(r);
    // Here the wish avoids foods that have run out. If the draw is 1 and category 1 is empty,
    // category 2 is tried, and if that is empty too, 0 is taken without a test. This relies on the
    // event favourites being ordered by category.
    if (gameType_ == 4) {
      auto stockOfCategory = [&](int category) {
        for (const auto& f : foodArrayOfSelectedFood_)
          if (f->categoryId() == category) return f->getFoodAmount();
        return 1;  // a category with no table food is not tested
      };
      if (stockOfCategory(r) < 1) {
        const int r2 = (r + 1) % 3;
        craved = at(r2);
        if (stockOfCategory(r2) < 1) craved = at((r2 + 1) % 3);
      }
    }
  }
  // If no food has the id, cravingFood_ stays null after a clear: the bubble is empty, and
  // getDamage counts whatever is eaten as wrong.
  for (const auto& f : foods)
    if (f->foodId() == craved) {
      cravingFood_ = f;
      break;
    }
  addCravingSprite(charaIndex_);
  schedule(kCravingKey, [this](float dt) { updateCraving(dt); });
}

void MyCharacter::stopCravingForFood() {
  unschedule(kCravingKey);
  deleteCravingSprite();
}

// Stops the countdown but keeps the bubble, the wished food and the remaining level, so
// restartCraving goes on from the same point. stopCravingForFood drops the wish.
void MyCharacter::pauseCraving() { unschedule(kCravingKey); }

void MyCharacter::restartCraving() {
  schedule(kCravingKey, [this](float dt) { updateCraving(dt); });
}

void MyCharacter::addCravingSprite(int index) {
  if (gameOver_) return;
  if (cravingSprite_) cravingSprite_->removeFromParentAndCleanup(true);
  const eng::Size win = myWinSize();
  cravingSprite_ = VLUtil::ccSpriteDirectWithFile("thoughtbubble.png");
  const eng::Size bubble = cravingSprite_->contentSize();
  const int category = cravingFood_ ? cravingFood_->categoryId() : -1;
  // The picture is that of the food on the table in the wished category, which may differ from the
  // wished food itself; the plate below shows the category.
  for (const auto& f : foodArrayOfSelectedFood_)
    if (f->categoryId() == category) {
      fnd::RefPtr<MySprite> picture = MySprite::createWithSpriteFrameName(f->spriteFile());
      picture->setPosition(bubble.width / 2, bubble.height / 2);
      picture->setScale(0.5f);
      cravingSprite_->addChild(picture.get(), 2);
      break;
    }
  if (category >= 0) {
    fnd::RefPtr<eng::Sprite> plate = VLUtil::ccSpriteDirectWithFile(plateIcon(category));
    plate->setPosition(bubble.width / 2, bubble.height / 4);
    cravingSprite_->addChild(plate.get(), 1);
  }
  // Guests 0, 1 and 2 get their bubbles at 0.25, 0.5 and 0.75 of the width, that is 120, 240 and
  // 360 in a 480-point window. In an event the bubble is centred. The index is clamped to stay on
  // screen.
  const float f = isEventType(gameType_) ? 0.5f : 0.25f * float(std::clamp(index, 0, 2) + 1);
  // Anchored at its top, the bubble shrinks upwards as the countdown runs.
  cravingSprite_->setAnchorPoint({0.5f, 1});
  cravingSprite_->setPosition(f * win.width, 0.583f * win.height);
  cravingSprite_->setScale(win.height / 320);
  if (eng::Node* p = parent()) p->addChild(cravingSprite_.get(), -217);
}

void MyCharacter::deleteCravingSprite() {
  if (cravingSprite_) cravingSprite_->removeFromParentAndCleanup(true);
  cravingSprite_ = nullptr;
  cravingFood_ = nullptr;
}

void MyCharacter::updateCraving(float) {
  cravingLevel_ -= kCravingStep;
  // A wish that runs out is replaced by a new one of the same length, and the combo is broken and
  // paid as after a wrong food.
  if (cravingLevel_ <= 0) {
    const float full = maxCravingTime_;
    stopCravingForFood();
    startCravingForFood(foodArrayLoaded_, full);
    comboDown();
    return;
  }
  if (cravingSprite_ && maxCravingTime_ > 0)
    cravingSprite_->setScale((cravingLevel_ / maxCravingTime_ * 0.7f + 0.3f) * myWinSize().height / 320);
}

// --- HP drain and leaving ---

void MyCharacter::updateBarDecreasement(float) {
  // Event guests lose nothing over time; their heart changes through eating.
  if (isEventType(gameType_)) return;
  if (currentHP_ - decreaseSpeed_ <= 0) {
    currentHP_ = 0;
    // The flag lets the leaving start once, although this branch runs again at each call while the
    // heart is empty. During the delay the wish is frozen and the heart blinks, and a right food
    // can still save the guest.
    if (!gettingDeathBOOL_) {
      pauseCraving();
      if (cravingSprite_) cravingSprite_->setScale(1);
      gettingDeathBOOL_ = true;
      auto death = eng::Sequence::create({eng::DelayTime::create(kLeaveDelay), eng::CallFunc::create([this] { gettingDeath(); })});
      death->setTag(kDeathTag);
      runAction(death.get());
      if (fullHeart_) {
        auto blink = eng::RepeatForever::create(eng::Blink::create(0.5f, 3));
        blink->setTag(kHeartBlinkTag);
        fullHeart_->runAction(blink.get());
      }
    }
  } else {
    // Food has refilled the heart during the delay. The leave action is not cancelled here;
    // gettingDeath looks at the heart when it fires and does nothing if it is above 0.
    if (gettingDeathBOOL_) {
      gettingDeathBOOL_ = false;
      if (fullHeart_) {
        fullHeart_->stopActionByTag(kHeartBlinkTag);
        // The blink may have been stopped while the picture was hidden, so it is shown again.
        fullHeart_->setVisible(true);
      }
      restartCraving();
    }
    currentHP_ -= decreaseSpeed_;
  }
  if (currentHP_ > maxHP_ - decreaseSpeed_ && !heartBeatingSwitch_) {
    startPulse(hungryBar_.get());
  } else if (currentHP_ <= maxHP_ - decreaseSpeed_ && heartBeatingSwitch_) {
    stopPulse();
  }
}

void MyCharacter::startPulse(eng::Node* bar) {
  if (!bar) return;
  // The beat grows from the bar's present scale and comes back to it, so repeats do not add up:
  // 0.5 swells to 0.6 and returns, 0.8 seconds a beat with the rest.
  const float s = bar->scale();
  auto pulse = eng::RepeatForever::create(eng::Sequence::create(
      {eng::ScaleTo::create(0.1f, s * 1.2f), eng::ScaleTo::create(0.2f, s), eng::DelayTime::create(0.5f)}));
  pulse->setTag(kPulseTag);
  bar->runAction(pulse.get());
  heartBeatingSwitch_ = true;
}

void MyCharacter::stopPulse() {
  if (hungryBar_) {
    hungryBar_->stopActionByTag(kPulseTag);
    // Stopping may catch the bar in mid-swell, so its resting scale is put back.
    hungryBar_->setScale(barScale_);
  }
  heartBeatingSwitch_ = false;
}

void MyCharacter::gettingDeath() {
  if (currentHP_ > 0) return;
  play("place_object.caf");
  gameOver_ = true;
  setVisible(false);
  gameOverMethod();
}

// Ends the guest's part for good. It is reached when a guest leaves and also, from outside, when
// the round stops, so it may run on a guest that is already done; a repeat pays no more coins,
// since comboDown has set the combo to 0.
void MyCharacter::gameOverMethod() {
  gameOver_ = true;
  stopScheduleCheckEaten();
  stopScheduleHPDecreasement();
  stopScheduleUpdateHPbar();
  stopCravingForFood();
  stopAllActions();
  comboDown();
  // Foods may still land at this seat, so they are cleared from now on without being scored.
  schedule(kRemoveEatenKey, [this](float dt) { onlyRemoveEaten(dt); });
  if (fullHeart_) {
    fullHeart_->stopActionByTag(kHeartBlinkTag);
    fullHeart_->setVisible(true);
  }
}

void MyCharacter::onlyRemoveEaten(float) {
  if (!eatenList_) return;
  // The loop walks a copy because it erases from the shared list; the copy also keeps the foods
  // alive until it is done.
  EatenList snapshot = *eatenList_;
  for (const auto& food : snapshot)
    if (food->ifEatenBy(myPosi_)) {
      food->removeFromParentAndCleanup(true);
      eatenList_->erase(std::remove(eatenList_->begin(), eatenList_->end(), food), eatenList_->end());
    }
}

// --- eating ---

float MyCharacter::getDamage(MyFood* eaten, MyFood* craved) {
  float g;
  int row;
  if (eaten && craved && eaten->foodId() == craved->foodId()) {
    g = craved->exactMatchBonus() + 5;
    row = 0;
  } else if (eaten && craved && eaten->categoryId() == craved->categoryId()) {
    g = 5;
    row = 1;
  } else {
    g = gameType_ == 0 ? -5 : -15;
    row = 2;
  }
  showDamageLabel(g, row);
  if (row < 2) playSparkle();
  return g;
}

void MyCharacter::showDamageLabel(float g, int row) {
  eng::Node* p = parent();
  if (!p) return;
  // Both tables are indexed by `row` from getDamage: 0 the wished food, 1 its category, 2 wrong.
  static constexpr eng::Color3B kColours[] = {{181, 231, 214}, {255, 255, 121}, {231, 91, 80}};
  static constexpr const char* kTexts[] = {"mini_text49", "mini_text50", "mini_text51"};
  std::string text;
  eng::Color3B colour{255, 255, 255};
  if (gameType_ == 0) {
    text = fnd::localized(kTexts[row]);
    colour = kColours[row];
  } else if (g > 0) {
    // Gains need the plus sign added, while a negative number brings its own minus. Gains stay
    // white and losses take the colour of a wrong food.
    text = fnd::str::format("+%d", {int(g)});
  } else {
    text = fnd::str::format("%d", {int(g)});
    colour = kColours[2];
  }
  fnd::RefPtr<eng::Sprite> label = shadedText(text, VLUtil::defaultFontName(), 36, {0, 0, 0});
  label->setColor(colour);
  label->setPosition(myPosi_.x + 100, myPosi_.y);
  p->addChild(label.get(), kLabelZ);
  label->runAction(getGoesUpAndDisappearAction().get());
  // The shade copy is a child and gets its own fade, of the same length as the label's, so that it
  // does not stay behind while the text fades.
  for (const auto& child : label->children()) child->runAction(eng::FadeOut::create(1.0f).get());
}

void MyCharacter::playSparkle() {
  eng::Animation* sparkle = eng::AnimationCache::shared().animationByName(MySingleTon::kKiraKiraAnimation);
  // The sparkle animation must have been put in the cache before the round; without it nothing is
  // shown.
  if (!dummy_ || !sparkle) return;
  // A sparkle still running is cut off, so that its final Hide does not hide the new one.
  dummy_->stopAllActions();
  dummy_->runAction(eng::Sequence::create({eng::Show::create(), eng::Animate::create(sparkle), eng::Hide::create()}).get());
}

fnd::RefPtr<eng::FiniteTimeAction> MyCharacter::getGoesUpAndDisappearAction() {
  return eng::Sequence::create(
      {eng::Spawn::create({eng::MoveBy::create(1.0f, {0, 30}), eng::FadeOut::create(1.0f)}),
       eng::CallFuncN::create([](eng::Node* n) {
         // The node is removed from within its own action, so it is held until the callback ends.
         fnd::RefPtr<eng::Node> keep(n);
         n->removeAllChildren(true);
         n->removeFromParentAndCleanup(true);
       })});
}

void MyCharacter::runShakeHeadEffect() {
  // The four turns add up to 0, so the guest stands as before after 0.2 seconds.
  runAction(eng::Sequence::create({eng::RotateBy::create(0.05f, 3), eng::RotateBy::create(0.05f, -3),
                                   eng::RotateBy::create(0.05f, -3), eng::RotateBy::create(0.05f, 3)})
                .get());
}

void MyCharacter::deleteComboWord() {
  if (comboWord_) comboWord_->removeFromParentAndCleanup(true);
  comboWord_ = nullptr;
}

void MyCharacter::makeComboWord() {
  deleteComboWord();
  eng::Node* p = parent();
  if (!p) return;
  const eng::Size win = myWinSize();
  fnd::RefPtr<eng::Sprite> word = comboLabel("\u00d7" + std::to_string(comboTime_));
  word->setScale(0.8f);
  word->setPosition(position().x - 0.08f * win.width, position().y + 0.1f * win.height);
  p->addChild(word.get(), kLabelZ);
  // The swell grows with the combo: at 5 the word reaches 1.3, then settles back to 0.8. It stays
  // on screen until the next right food replaces it or comboDown spins it away.
  word->runAction(eng::Sequence::create({eng::ScaleTo::create(0.05f, float(comboTime_) * 0.1f + 0.8f),
                                         eng::DelayTime::create(0.3f), eng::ScaleTo::create(0.8f, 0.8f)})
                      .get());
  comboWord_ = word;
}

// Closes the running combo and pays for it. A wrong food, a wish that runs out, satisfaction and
// the end of the round all come through here, also with a combo of 0, which plays the sound but
// pays nothing.
void MyCharacter::comboDown() {
  play("shroom_pop.caf");
  if (comboWord_) {
    fnd::RefPtr<eng::Node> word = comboWord_;
    // The word is given up before its exit starts, so a new combo's makeComboWord does not tear it
    // away in mid-spin.
    comboWord_ = nullptr;
    word->stopAllActions();
    word->runAction(eng::Sequence::create({eng::Spawn::create({eng::RotateBy::create(1.0f, 1000), eng::ScaleTo::create(1.0f, 0)}),
                                           eng::RemoveSelf::create(true)})
                        .get());
  }
  highestCombo_ = std::max(highestCombo_, comboTime_);
  const int n = comboTime_;
  if (n > 0) {
    // A combo of n pays 1 + 2 + ... + n coins, so 4 in a row give 10, while two combos of 2 give 3
    // + 3 = 6.
    const int coins = n * (n + 1) / 2;
    coinEarned_ += coins;
    fnd::RefPtr<eng::Sprite> payout = comboLabel(std::to_string(coins));
    payout->setAnchorPoint({0, 1});
    payout->setPosition(0, contentSize().height);
    addChild(payout.get(), 10);
    payout->runAction(eng::Sequence::create({eng::Spawn::create({eng::MoveBy::create(1.0f, {0, myWinSize().height / 10}),
                                                                 eng::FadeOut::create(1.0f)}),
                                             eng::RemoveSelf::create(true)})
                          .get());
  }
  comboTime_ = 0;
}

// Ends the round for a guest whose heart is full. The combo is paid first, then the timers stop,
// so the heart can no longer drain; gameOver_ is left alone, which lets the round tell satisfied
// guests from those who left.
void MyCharacter::satisfied() {
  ifUnlockedInThisGame_ = true;
  comboDown();
  stopCravingForFood();
  stopScheduleHPDecreasement();
  stopScheduleUpdateHPbar();
  stopScheduleCheckEaten();
  schedule(kRemoveEatenKey, [this](float dt) { onlyRemoveEaten(dt); });
  if (gameType_ == 0 && !heartBeatingSwitch_) startPulse(hungryBar_.get());
  play("use_heart.caf");
}

void MyCharacter::checkEaten(float) {
  if (!eatenList_) return;
  // Holds the guest through the loop, as eating can set off its end.
  fnd::RefPtr<MyCharacter> keep(this);
  // A copy, because eaten foods are erased from the shared list during the loop.
  EatenList snapshot = *eatenList_;
  User* user = VLUtil::sharedUser();
  for (const auto& food : snapshot) {
    if (!food->ifEatenBy(myPosi_)) continue;
    play(nomnom(food->categoryId()));
    effectInit();
    // Must come before stopCravingForFood below, which clears the wish the food is judged by.
    const float g = getDamage(food.get(), cravingFood_.get());
    if (isEventType(gameType_) && !ifUnlockedInThisGame_ && user) {
      // Only what the heart can still take counts: at 90 of 100 a gain of 15 adds 10. A loss
      // passes unchanged and lowers the sum. This has to be worked out before currentHP_ changes.
      const float add = currentHP_ + g <= maxHP_ ? g : maxHP_ - currentHP_;
      user->setTempDamageGivenInEventPlay(int(float(user->tempDamageGivenInEventPlay()) + add));
    }
    if (g > 0) {
      ++comboTime_;
      ++totalRight_;
      makeComboWord();
    } else {
      runShakeHeadEffect();
      comboDown();
    }
    currentHP_ += g;
    // currentHP_ may fall below 0 after a wrong food; the value handed to the player object is cut
    // off at 0.
    if (user) user->setTempCurrentHP(std::max(0, int(currentHP_)));
    if (hungryBar_) hungryBar_->setPercentage(barPercentage());
    food->removeFromParentAndCleanup(true);
    eatenList_->erase(std::remove(eatenList_->begin(), eatenList_->end(), food), eatenList_->end());
    if (currentHP_ >= maxHP_) {
      satisfied();
      // Other foods in the copy are left in the shared list, where the clearing timer started by
      // satisfied picks them up.
      return;
    }
    // Each food brings a new wish with a full countdown, right or wrong. A second food in the same
    // pass is therefore judged by the new wish.
    stopCravingForFood();
    startCravingForFood(foodArrayLoaded_, maxCravingTime_);
  }
}
