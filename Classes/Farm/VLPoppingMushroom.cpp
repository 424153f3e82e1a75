// The mushroom sprite on the farm map: its picture grows out of the ground and dances, flashes
// when tapped and jumps away when picked.
#include "Farm/FarmSprites.h"

#include <string>

#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/AudioEngine.h"
#include "engine/SpriteFrame.h"

namespace {

// Kinds count from 0 in the code and from 1 in the names: prefix "mushroom", kind 2 and suffix
// "_01.png" give "mushroom3_01.png".
std::string kindFrame(const char* prefix, int kind, const char* suffix) {
  return prefix + std::to_string(kind + 1) + suffix;
}

}  // namespace

fnd::RefPtr<VLPoppingMushroom> VLPoppingMushroom::mushroomWithType(int type, bool action) {
  auto s = fnd::makeRef<VLPoppingMushroom>();
  s->initWithType(type, action);
  return s;
}

bool VLPoppingMushroom::initWithType(int type, bool action) {
  // The second remainder brings negative types into 0..9 as well: 13 gives 3, and -3 % 10 is -3,
  // which plus 10 gives 7.
  type_ = ((type % 10) + 10) % 10;
  // An earlier picture goes first, so that a repeated call leaves one child under the tag that
  // picture() looks up.
  removeChildByTag(kPictureTag);
  const std::string frame = kindFrame("mushroom", type_, action ? "_01.png" : "_07.png");
  pictureName_ = frame;
  // A frame of the mushroom sheet; an empty sprite (logged) when the sheet lacks it.
  auto picture = VLUtil::ccSpriteDirectWithFile(frame);
  addChild(picture.get(), 1, kPictureTag);
  if (!action) {
    swapSprite();
    return true;
  }
  // The pop sound, the growth if its animation is cached, then the dance. A missing growth
  // animation only shortens the sequence.
  std::vector<eng::ActionPtr> steps{eng::CallFunc::create([this] { growUpScound(); })};
  if (eng::Animation* grow = eng::AnimationCache::shared().animationByName(kindFrame("mushroom", type_, "")))
    steps.push_back(eng::Animate::create(grow));
  steps.push_back(eng::CallFunc::create([this] { swapSprite(); }));
  picture->runAction(eng::Sequence::create(std::move(steps)).get());
  return true;
}

eng::Sprite* VLPoppingMushroom::picture() const { return dynamic_cast<eng::Sprite*>(getChildByTag(kPictureTag)); }

// The dance never ends, so it runs as an action of its own and not as a step of the growth
// sequence.
void VLPoppingMushroom::swapSprite() {
  eng::Sprite* p = picture();
  if (!p) return;
  if (eng::Animation* dance = eng::AnimationCache::shared().animationByName(kindFrame("mushroom_dance", type_, "")))
    p->runAction(eng::RepeatForever::create(eng::Animate::create(dance)).get());
}

void VLPoppingMushroom::growUpScound() { eng::AudioEngine::shared().playEffect("shroom_pop.caf"); }
void VLPoppingMushroom::harvestSound() { eng::AudioEngine::shared().playEffect("shroom_pluck.caf"); }

void VLPoppingMushroom::runeffect() {
  if (children().empty()) return;
  eng::Node* first = children().front().get();
  // Each flash takes 0.2 s and ends bluish, so after three of them a last tint brings back white.
  auto flash = eng::Sequence::create({eng::TintTo::create(0.1f, 255, 255, 255), eng::TintTo::create(0.1f, 196, 196, 255)});
  first->runAction(eng::Sequence::create({eng::Repeat::create(flash, 3), eng::TintTo::create(0.1f, 255, 255, 255)}).get());
}

void VLPoppingMushroom::harvest() {
  // A second call would start a second jump and removal on the same sprite.
  if (harvested_) return;
  harvested_ = true;
  eng::Sprite* p = picture();
  const float quarter = p ? p->contentSize().height / 4 : 0;
  // Wait, stretch, hold, jump, sound, removal: 0.6 + 0.05 + 0.3 + 0.15 = 1.1 s, as each pair run
  // together lasts as long as its longer half.
  runAction(eng::Sequence::create({eng::DelayTime::create(0.6f),
                                   eng::Spawn::create({eng::ScaleTo::create(0.05f, 0.75f, 1.5f),
                                                       eng::MoveBy::create(0.05f, {0, quarter})}),
                                   eng::DelayTime::create(0.3f),
                                   eng::Spawn::create({eng::MoveBy::create(0.15f, {0, 80}),
                                                       eng::ScaleTo::create(0.05f, 1.05f, 0.75f)}),
                                   eng::CallFunc::create([this] { harvestSound(); }), eng::RemoveSelf::create(true)})
                .get());
}
