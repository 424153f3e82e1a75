#include "engine/Animation.h"

#include "foundation/Log.h"

namespace eng {

fnd::RefPtr<Animation> Animation::create(std::vector<SpriteFrame*> frames, float delay) {
  fnd::RefPtr<Animation> a(new Animation());
  for (auto* f : frames)
    if (f) a->frames_.emplace_back(f);
  a->delay_ = delay;
  return a;
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
  if (frame) frames_.emplace_back(frame);
}

bool Animation::addSpriteFrameWithName(std::string_view name) {
  SpriteFrame* f = FrameCache::shared().spriteFrameByName(name);
  if (!f) {
    fnd::logWarning("frames", "animation frame \"", name, "\" is not cached; skipped");
    return false;
  }
  frames_.emplace_back(f);
  return true;
}

AnimationCache& AnimationCache::shared() {
  static AnimationCache cache;
  return cache;
}

void AnimationCache::addAnimation(Animation* animation, std::string name) {
  if (animation) animations_[std::move(name)] = animation;
  else animations_.erase(name);
}

Animation* AnimationCache::animationByName(std::string_view name) const {
  if (auto it = animations_.find(name); it != animations_.end()) return it->second.get();
  return nullptr;
}

void AnimationCache::removeAnimationByName(std::string_view name) {
  if (auto it = animations_.find(name); it != animations_.end()) animations_.erase(it);
}

}  // namespace eng
