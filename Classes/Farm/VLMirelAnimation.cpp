#include "Farm/VLMirelAnimation.h"

#include "engine/TileMap.h"

fnd::RefPtr<VLMirelAnimation> VLMirelAnimation::mirel() { return fnd::makeRef<VLMirelAnimation>(); }
VLMirelAnimation::VLMirelAnimation() { setAnchorPoint({0.5f, 0.5f}); }
VLMirelAnimation::~VLMirelAnimation() = default;
void VLMirelAnimation::leftWalk() { walkDirection_ = kFacingLeft; }
void VLMirelAnimation::rightWalk() { walkDirection_ = kFacingRight; }
void VLMirelAnimation::turnLeft() { walkDirection_ = kFacingLeft; }
void VLMirelAnimation::turnRight() { walkDirection_ = kFacingRight; }
void VLMirelAnimation::idle() {}
void VLMirelAnimation::stand() {}
void VLMirelAnimation::plow() {
  if (plowed_) plowed_();
}
void VLMirelAnimation::water() { plow(); }
void VLMirelAnimation::plowSound() {}
void VLMirelAnimation::pluck() {}
void VLMirelAnimation::changeDirection() { walkDirection_ = walkDirection_ == kFacingLeft ? kFacingRight : kFacingLeft; }
fnd::RefPtr<eng::Action> VLMirelAnimation::walkAnimation(const fnd::Array&, eng::TileMapLayer*,
                                                         fnd::RefPtr<eng::Action> callback, eng::Vec2) {
  return callback;
}
