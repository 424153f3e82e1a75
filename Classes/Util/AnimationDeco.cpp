/*
 * Builds the sprites for decorations and characters out of a picture name. A name with an image
 * ending gets a still picture as a child sprite; other names get a frame loop that runs on the
 * sprite itself. Frames are only looked up in the shared frame cache here, so they must be cached
 * before a sprite is made. The name is recorded before the lookup, and a sprite comes back even
 * when no picture or frame was found.
 */
#include "Util/AnimationDeco.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>
#include <vector>

#include "User.h"
#include "Util/VLUtil.h"
#include "crypto/Random.h"
#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "foundation/Log.h"
#include "ui/AlertView.h"

fnd::RefPtr<AnimationDeco> AnimationDeco::animationDecoWithFile(std::string_view name) {
  auto s = fnd::makeRef<AnimationDeco>();
  s->pictureName_ = std::string(name);
  if (name.empty()) return s;
  if (eng::SpriteFrame* f = eng::FrameCache::shared().spriteFrameByName(name)) {
    // The picture goes on the sprite itself here, not on a child as showStill does it.
    s->setDisplayFrame(f);
  } else if (eng::Texture* t = eng::TextureCache::shared().textureForKey(name)) {
    s->setTexture(t);
  }
  return s;
}

// A picture name that the game shows as one still picture, whatever the case of its ending.
bool AnimationDeco::isStillPicture(std::string_view name) {
  std::string upper(name);
  // toupper is undefined for negative values, hence the cast to unsigned char for bytes above 127.
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  // The size check must come first, since the start position would wrap around for a name shorter
  // than the ending. "a.jpg" has 5 characters, so the comparison with "JPG" starts at position 2.
  for (std::string_view end : {"PNG", "JPG", "TIFF", "TIF"})
    if (upper.size() >= end.size() && upper.compare(upper.size() - end.size(), end.size(), end) == 0) return true;
  return false;
}

// A decoration without a picture name: the placeholder, and in debug mode an alert naming the table
// to check.
fnd::RefPtr<AnimationDeco> AnimationDeco::placeholder(std::string_view name) {
  fnd::logWarning("AnimationDeco", "a decoration sprite was asked for without a picture name");
  // Without a running game or a record there is no debug mode to ask for, and only the log line is
  // written.
  if (UserData* status = VLUtil::sharedUserData(); status && status->DebugMode()) {
    ui::AlertView::create("FileNameError",
                          "Picture Name doesn't exist, Please check 'MarketSd.plist' : " + std::string(name), "OK", {})
        ->show();
  }
  auto deco = fnd::makeRef<AnimationDeco>();
  // The sprite reports "0.png" as its name from here on, not the empty name it was asked for. If
  // that picture cannot be loaded either, the sprite stays empty but is still returned.
  deco->setPictureName("0.png");
  if (auto picture = VLUtil::ccSpriteWithFile("0.png")) deco->showStill(picture.get());
  return deco;
}

namespace {

// The frames of a decoration's animation, in the order shown.
std::vector<eng::SpriteFrame*> decorationFrames(std::string_view name) {
  eng::FrameCache& cache = eng::FrameCache::shared();
  auto frame = [&](int i) { return cache.spriteFrameByName(VLUtil::HDFile(std::string(name) + "_" + std::to_string(i))); };
  std::vector<eng::SpriteFrame*> frames;
  // This decoration has a playing order of its own: frame 1 three times, 4 once, 6 five times and
  // 10 once. With all of them cached that makes 10 steps, or 3 s a loop at the 0.3 s delay. A
  // missing frame is skipped here, whereas the loop below stops at the first gap.
  if (name == "nature_bandersnatch") {
    for (int i : {1, 1, 1, 4, 6, 6, 6, 6, 6, 10})
      if (eng::SpriteFrame* f = frame(i)) frames.push_back(f);
    return frames;
  }
  // The null frame ends the loop, so with _1, _2 and _4 cached only two frames are shown.
  for (int i = 1; eng::SpriteFrame* f = frame(i); ++i) frames.push_back(f);
  return frames;
}

float decorationDelay(std::string_view name) {
  // Drawn anew on each call, so two windmills can turn at different speeds; a draw of 0.4 gives
  // 0.1 + 0.2 = 0.3 s a frame.
  if (name == "windmill") return float(0.1 + 0.5 * cry::Random::shared().randomUnit());
  if (name == "manmade_note") return 0.2f;
  return 0.3f;
}

// The character rows, read from the table once when the player object has none yet.
const fnd::Value& characterRows() {
  // Static, because the function returns a reference and needs something lasting to refer to when
  // there is no player.
  static const fnd::Value none;
  User* user = VLUtil::sharedUser();
  if (!user) return none;
  const fnd::Value& rows = user->charaArrayPlist();
  // An empty table counts as not read yet, so the next call tries again. The reference returned
  // points into the player object and must not outlive it.
  if (!rows.array() || rows.array()->empty()) {
    if (DataTableSource* source = VLUtil::sharedPlist())
      user->setCharaArrayPlist(fnd::Value(source->getPlistArray("CharaMirel")));
  }
  return user->charaArrayPlist();
}

}  // namespace

void AnimationDeco::showStill(eng::Sprite* picture) {
  const eng::Size size = picture->contentSize();
  setContentSize(size);
  picture->setPosition(size.width / 2, size.height / 2);
  addChild(picture);
}

void AnimationDeco::loopFrames(const std::vector<eng::SpriteFrame*>& frames, float delay, const std::string& cacheName) {
  if (frames.empty()) {
    // An animation without frames would take no time and loop without end: show nothing instead.
    fnd::logWarning("AnimationDeco", "no frames for \"" + cacheName + "\" in the sprite-frame cache");
    return;
  }
  // Gives the sprite a picture at once, before the action takes its first step.
  setDisplayFrame(frames.front());
  auto animation = eng::Animation::create(frames, delay);
  animation->setRestoreOriginalFrame(false);
  eng::AnimationCache::shared().addAnimation(animation.get(), cacheName);
  // The action runs on the animation made here, not on one read back from the cache by name, so
  // each sprite keeps its own delay.
  auto forever = eng::RepeatForever::create(eng::Animate::create(animation.get()));
  forever->setTag(kFrameLoopTag);
  runAction(forever.get());
}

bool AnimationDeco::hasFrameAnimation(std::string_view name) {
  return !name.empty() && eng::FrameCache::shared().spriteFrameByName(VLUtil::HDFile(std::string(name) + "_1"));
}

fnd::RefPtr<AnimationDeco> AnimationDeco::initWithFileName(std::string_view name) {
  if (name.empty()) return placeholder(name);
  auto deco = fnd::makeRef<AnimationDeco>();
  deco->pictureName_ = std::string(name);
  if (isStillPicture(name)) {
    if (auto picture = VLUtil::ccSpriteWithFile(name)) deco->showStill(picture.get());
    return deco;
  }
  std::vector<eng::SpriteFrame*> frames = decorationFrames(name);
  // The size comes from frame _1 whatever the playing order is; without that frame the size is
  // left alone.
  if (eng::SpriteFrame* first = eng::FrameCache::shared().spriteFrameByName(VLUtil::HDFile(std::string(name) + "_1")))
    deco->setContentSize(first->originalSize());
  deco->loopFrames(frames, decorationDelay(name), std::string(name));
  return deco;
}

fnd::RefPtr<AnimationDeco> AnimationDeco::initCharacterAnimationWithFileName(std::string_view file) {
  const fnd::Value& rows = characterRows();
  if (file.empty()) return placeholder(file);
  auto deco = fnd::makeRef<AnimationDeco>();
  deco->pictureName_ = std::string(file);
  // Stays 0 for a file without a row, which leaves the frame list empty and the sprite without a
  // loop.
  int n = 0;
  if (const fnd::Array* list = rows.array()) {
    for (const fnd::Value& row : *list) {
      // The first row with this file decides; later duplicates are not looked at.
      if (row.get(fnd::Value("chara_sprite_file")).stringValue() == file) {
        n = row.get(fnd::Value("anim_frames")).intValue();
        break;
      }
    }
  }
  std::vector<eng::SpriteFrame*> frames;
  eng::FrameCache& cache = eng::FrameCache::shared();
  for (int i = 1; i <= n; ++i) {
    char suffix[8];
    // Character frames have two digits and no underscore: frame 7 of "cat" is "cat07.png", where a
    // decoration would use "cat_7.png". The buffer holds numbers up to 999, as "999.png" and its
    // terminator fill the 8 bytes.
    std::snprintf(suffix, sizeof suffix, "%02d.png", i);
    if (eng::SpriteFrame* f = cache.spriteFrameByName(std::string(file) + suffix)) frames.push_back(f);
  }
  deco->loopFrames(frames, 0.1f, std::string(file));
  return deco;
}

void AnimationDeco::flipX(bool flip) { runAction(eng::FlipX::create(flip).get()); }

void AnimationDeco::describe(nlohmann::json& out) const {
  Sprite::describe(out);
  out["picture"] = pictureName_;
}
