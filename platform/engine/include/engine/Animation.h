#pragma once
// Frame animations (a list of sprite frames shown one after another, a fixed delay each) and the
// shared cache of named animations. The Animate action plays them on a sprite.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/SpriteFrame.h"
#include "foundation/Ref.h"

namespace eng {

class Animation : public fnd::Ref {
 public:
  static fnd::RefPtr<Animation> create(std::vector<SpriteFrame*> frames = {}, float delayPerUnit = 0);

  void addSpriteFrame(SpriteFrame* frame);
  // A frame of the cache by name; a name missing from the cache is skipped (logged); false then.
  bool addSpriteFrameWithName(std::string_view frameName);
  const std::vector<fnd::RefPtr<SpriteFrame>>& frames() const { return frames_; }
  float delayPerUnit() const { return delay_; }
  void setDelayPerUnit(float d) { delay_ = d; }
  float duration() const { return delay_ * float(frames_.size()); }
  // Whether the sprite gets back the frame it showed before the animation when it ends.
  void setRestoreOriginalFrame(bool restore) { restore_ = restore; }
  bool restoreOriginalFrame() const { return restore_; }

 private:
  Animation() = default;
  std::vector<fnd::RefPtr<SpriteFrame>> frames_;
  float delay_ = 0;
  bool restore_ = false;
};

class AnimationCache {
 public:
  static AnimationCache& shared();
  // Stores under the name, replacing an animation of the same name.
  void addAnimation(Animation* animation, std::string name);
  Animation* animationByName(std::string_view name) const;
  void removeAnimationByName(std::string_view name);
  void removeAll() { animations_.clear(); }
  size_t count() const { return animations_.size(); }

 private:
  std::map<std::string, fnd::RefPtr<Animation>, std::less<>> animations_;
};

}  // namespace eng
