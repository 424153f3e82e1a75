#include "Farm/FarmSprites.h"

#include <nlohmann/json.hpp>

#include "engine/Actions.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"

fnd::RefPtr<AnimationDeco> AnimationDeco::animationDecoWithFile(std::string_view name) {
  auto s = fnd::makeRef<AnimationDeco>();
  s->pictureName_ = std::string(name);
  if (name.empty()) return s;
  if (eng::SpriteFrame* f = eng::FrameCache::shared().spriteFrameByName(name)) {
    s->setDisplayFrame(f);
  } else if (eng::Texture* t = eng::TextureCache::shared().textureForKey(name)) {
    s->setTexture(t);
  }
  return s;
}

fnd::RefPtr<AnimationDeco> AnimationDeco::initWithFileName(std::string_view name) { return animationDecoWithFile(name); }
fnd::RefPtr<AnimationDeco> AnimationDeco::initCharacterAnimationWithFileName(std::string_view file) {
  return animationDecoWithFile(file);
}

void AnimationDeco::describe(nlohmann::json& out) const {
  Sprite::describe(out);
  out["picture"] = pictureName_;
}

fnd::RefPtr<VLPoppingMushroom> VLPoppingMushroom::mushroomWithType(int type, bool action) {
  auto s = fnd::makeRef<VLPoppingMushroom>();
  s->type_ = type;
  std::string name = "mushroom" + std::to_string(type < 1 ? 1 : type) + "_01.png";
  s->pictureName_ = name;
  if (eng::SpriteFrame* f = eng::FrameCache::shared().spriteFrameByName(name)) s->setDisplayFrame(f);
  if (action) {
    s->setScale(0.1f);
    s->runAction(eng::ScaleTo::create(0.3f, 1.0f).get());
  }
  return s;
}

void VLPoppingMushroom::harvest() {
  if (harvested_) return;
  harvested_ = true;
  stopAllActions();
  runAction(eng::Sequence::create({eng::JumpBy::create(0.4f, eng::Vec2(0, 0), 30, 1), eng::FadeOut::create(0.2f),
                                   eng::CallFuncN::create([](eng::Node* n) { n->removeFromParent(); })})
                .get());
}

void VLPoppingMushroom::runeffect() {
  runAction(eng::Sequence::create({eng::ScaleTo::create(0.1f, 1.15f), eng::ScaleTo::create(0.1f, 1.0f)}).get());
}
