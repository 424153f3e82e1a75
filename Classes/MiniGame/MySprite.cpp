/*
 * Builds a sprite from a picture name, storing the window size first and then searching the cached
 * frames before the files.
 */
#include "MiniGame/MySprite.h"

#include "Util/VLUtil.h"
#include "engine/Director.h"
#include "engine/SpriteFrame.h"

fnd::RefPtr<MySprite> MySprite::create() {
  auto s = fnd::makeRef<MySprite>();
  s->init();
  return s;
}

fnd::RefPtr<MySprite> MySprite::createWithSpriteFrameName(std::string_view name) {
  auto s = fnd::makeRef<MySprite>();
  s->initWithSpriteFrameName(name);
  return s;
}

bool MySprite::init() {
  myWinSize_ = eng::Director::shared().winSize();
  return true;
}

bool MySprite::initWithSpriteFrameName(std::string_view name) {
  // A virtual call: a derived class's own reset runs here, before the picture is shown.
  init();
  return showPicture(name);
}

// When neither source has the picture, the sprite keeps what it showed before.
bool MySprite::showPicture(std::string_view name) {
  if (eng::SpriteFrame* frame = eng::FrameCache::shared().spriteFrameByName(name)) {
    setDisplayFrame(frame);
    return true;
  }
  fnd::RefPtr<eng::Sprite> file = VLUtil::ccSpriteWithFile(name);
  if (!file || !file->texture()) return false;
  setTexture(file->texture());
  setTextureRect(file->textureRect());
  return true;
}

void MySprite::removeFromParentAndCleanupYES() { removeFromParentAndCleanup(true); }
