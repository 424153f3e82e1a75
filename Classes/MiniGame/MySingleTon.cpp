/*
 * Loads sprite sheets into the shared frame cache and builds the sparkle animation from one of
 * them, so that screens can look both up by name.
 */
#include "MiniGame/MySingleTon.h"

#include <string>

#include "engine/Animation.h"
#include "engine/Director.h"
#include "engine/SpriteFrame.h"
#include "foundation/Log.h"

namespace {
constexpr const char* kLogTag = "MiniGame";
}

// A missing sheet only leaves a warning; the loaders below ignore the result and carry on with the
// rest.
bool MySingleTon::addSheet(const char* name) {
  const std::string stem(name);
  if (eng::FrameCache::shared().addSpriteFramesWithFile(stem + ".plist", stem + ".pvr.ccz")) return true;
  fnd::logWarning(kLogTag, "sprite sheet \"", stem, "\" missing");
  return false;
}

void MySingleTon::loadAllTexture() {
  for (const char* sheet : {"mirel_minigame", "mirel_head_01", "mirel_common", "mirel_characters", "mirel_char_set04"})
    addSheet(sheet);
}

void MySingleTon::makeKiraKiraAnimation() {
  // The sheet must come first, since the frames are looked up by name.
  addSheet("mirel_sparkles");
  fnd::RefPtr<eng::Animation> animation = eng::Animation::create({}, 0.15f);
  for (int i = 1; i <= 5; ++i) animation->addSpriteFrameWithName("feed_effect0" + std::to_string(i) + ".png");
  eng::AnimationCache::shared().addAnimation(animation.get(), kKiraKiraAnimation);
}

bool MySingleTon::ifRetina() { return eng::Director::shared().winSizeInPixels().height >= 640; }
