// The rabbit's animations and its walk along a route. Facing left is drawn mirrored; the looping
// animation of the moment is the action tagged kLoopTag, so a turn can swap it while a walk (tagged
// kWalkTag) goes on.
#include "Farm/VLMirelAnimation.h"

#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/AudioEngine.h"
#include "engine/TileMap.h"
#include "foundation/Log.h"

namespace {

constexpr int kSparkleZ = 777;

// The cached animation of a name played once, or null (logged) when the cache lacks it.
fnd::RefPtr<eng::Animate> animateNamed(const char* name) {
  eng::Animation* a = eng::AnimationCache::shared().animationByName(name);
  if (!a || a->frames().empty()) {
    fnd::logWarning("VLMirelAnimation", std::string("no animation \"") + name + "\" in the animation cache");
    return nullptr;
  }
  return eng::Animate::create(a);
}

// Runs something on the rabbit that runs the action: turns and callbacks inside a walk act on the
// node the walk runs on.
fnd::RefPtr<eng::CallFuncN> onRabbit(void (VLMirelAnimation::*operation)()) {
  return eng::CallFuncN::create([operation](eng::Node* n) {
    if (auto* rabbit = dynamic_cast<VLMirelAnimation*>(n)) (rabbit->*operation)();
  });
}

}  // namespace

fnd::RefPtr<VLMirelAnimation> VLMirelAnimation::mirel() {
  auto rabbit = fnd::makeRef<VLMirelAnimation>();
  rabbit->stand();
  return rabbit;
}

VLMirelAnimation::VLMirelAnimation() {
  setAnchorPoint({0.5f, 0.5f});
  // Show the first standing frame at once so the rabbit has its size before any frame is stepped.
  if (eng::Animation* a = eng::AnimationCache::shared().animationByName("mirel_idle"); a && !a->frames().empty())
    setDisplayFrame(a->frames().front().get());
}

VLMirelAnimation::~VLMirelAnimation() = default;

void VLMirelAnimation::loop(const char* animation) {
  if (auto animate = animateNamed(animation)) {
    auto forever = eng::RepeatForever::create(animate);
    forever->setTag(kLoopTag);
    runAction(forever.get());
  }
}

void VLMirelAnimation::runOnce(const char* animation, fnd::RefPtr<eng::FiniteTimeAction> then) {
  std::vector<eng::ActionPtr> parts;
  if (auto animate = animateNamed(animation)) parts.push_back(animate);
  parts.push_back(then);
  auto sequence = eng::Sequence::create(std::move(parts));
  sequence->setTag(kLoopTag);
  runAction(sequence.get());
}

void VLMirelAnimation::walkFacing(int direction, bool keepWalk) {
  setFlipX(direction == kFacingLeft);
  if (keepWalk) stopActionByTag(kLoopTag);
  else stopAllActions();
  loop("mirel_walk");
  walkDirection_ = direction;
}

void VLMirelAnimation::leftWalk() { walkFacing(kFacingLeft, false); }
void VLMirelAnimation::rightWalk() { walkFacing(kFacingRight, false); }
void VLMirelAnimation::turnLeft() { walkFacing(kFacingLeft, true); }
void VLMirelAnimation::turnRight() { walkFacing(kFacingRight, true); }

void VLMirelAnimation::idle() {
  stopAllActions();
  loop("mirel_idle_roop");
}

void VLMirelAnimation::stand() {
  setFlipX(walkDirection_ == kFacingLeft);
  stopAllActions();
  runOnce("mirel_idle", onRabbit(&VLMirelAnimation::idle));
}

void VLMirelAnimation::plow() {
  setFlipX(walkDirection_ == kFacingLeft);
  stopAllActions();
  // One call for the three steps: idle() stops every action, this sequence included, and the job
  // handler must still hear that the planting ended.
  runOnce("mirel_plant", eng::CallFuncN::create([](eng::Node* n) {
            auto* rabbit = dynamic_cast<VLMirelAnimation*>(n);
            if (!rabbit) return;
            fnd::RefPtr<VLMirelAnimation> hold(rabbit);
            rabbit->plowSound();
            rabbit->idle();
            if (rabbit->plowed_) rabbit->plowed_();
          }));
}

void VLMirelAnimation::water() { plow(); }

void VLMirelAnimation::plowSound() {
  auto sparkle = eng::Sprite::create();
  const eng::Size s = contentSize();
  const float dx = isFlipX() ? -0.35f * s.width : 0.2f * s.width;
  sparkle->setPosition(0.5f * s.width + dx, 0.48f * s.height);
  std::vector<eng::ActionPtr> parts;
  if (auto animate = animateNamed("plant_kirakira")) parts.push_back(animate);
  parts.push_back(eng::RemoveSelf::create());
  sparkle->runAction(eng::Sequence::create(std::move(parts)).get());
  addChild(sparkle.get(), kSparkleZ);
  eng::AudioEngine::shared().playEffect("bean_plant.caf");
}

void VLMirelAnimation::pluck() {
  setFlipX(walkDirection_ == kFacingLeft);
  stopAllActions();
  runOnce("mirel_pluck", onRabbit(&VLMirelAnimation::stand));
}

void VLMirelAnimation::changeDirection() {
  const bool mirrored = isFlipX();
  setFlipX(!mirrored);
  walkDirection_ = mirrored ? kFacingRight : kFacingLeft;
}

fnd::RefPtr<eng::Action> VLMirelAnimation::walkAnimation(const fnd::Array& route, eng::TileMapLayer* tileMap,
                                                         fnd::RefPtr<eng::Action> callback, eng::Vec2 targetOffset) {
  stopActionByTag(kWalkTag);
  std::vector<eng::ActionPtr> steps;
  eng::Vec2 prev = position();
  bool facingLeft = walkDirection_ == kFacingLeft;
  if (!tileMap && !route.empty()) fnd::logError("VLMirelAnimation", "a walk needs the map layer its route is on");
  for (size_t i = 0; tileMap && i < route.size(); ++i) {
    const int t = route[i].intValue();
    eng::Vec2 p = tileMap->positionAt({float(t % 80), float(t / 80)});
    if (i + 1 == route.size()) p = p + targetOffset;
    if (p.x > prev.x && facingLeft) {
      steps.push_back(onRabbit(&VLMirelAnimation::turnRight));
      facingLeft = false;
    } else if (p.x < prev.x && !facingLeft) {
      steps.push_back(onRabbit(&VLMirelAnimation::turnLeft));
      facingLeft = true;
    }
    steps.push_back(eng::MoveTo::create(kStepSeconds, p));
    prev = p;
  }
  if (targetOffset.x < 0) steps.push_back(onRabbit(&VLMirelAnimation::turnRight));
  else if (targetOffset.x > 0) steps.push_back(onRabbit(&VLMirelAnimation::turnLeft));
  if (callback) {
    if (auto* finite = dynamic_cast<eng::FiniteTimeAction*>(callback.get()))
      steps.push_back(eng::ActionPtr(finite));
    else
      fnd::logError("VLMirelAnimation", "a walk's callback must end (a repeating action was given)");
  }
  auto walk = eng::Sequence::create(std::move(steps));
  walk->setTag(kWalkTag);
  return walk;
}
