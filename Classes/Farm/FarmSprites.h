#pragma once
// The sprites that stand on the farm map: AnimationDeco, a tile's picture with the date its growth
// or reward timer waits for; VLPoppingMushroom, a mushroom to pick on a market path.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Sprite.h"
#include "foundation/Date.h"

class AnimationDeco : public eng::Sprite {
 public:
  // The picture of a name: a frame of the frame cache, else a file; a name neither holds gives an
  // empty sprite (it draws nothing but keeps its place and timers).
  static fnd::RefPtr<AnimationDeco> animationDecoWithFile(std::string_view name);
  // A decoration's picture: a still picture for a ".png", ".jpg", ".tif" or ".tiff" name (any
  // case), else the looping frame animation "<name>_1.png", "<name>_2.png", ... up to the first
  // missing frame, stored in the animation cache under the name; "0.png" for no name (with an
  // alert in debug mode).
  static fnd::RefPtr<AnimationDeco> initWithFileName(std::string_view name);
  // A character's looping animation "<file>01.png" ... "<file>NN.png" (NN = "anim_frames" of the
  // file's row of the character table, missing frames skipped), 0.1 s a frame.
  static fnd::RefPtr<AnimationDeco> initCharacterAnimationWithFileName(std::string_view file);
  // The frame action of initWithFileName, tagged so the sprite can tell it apart.
  static constexpr int kFrameLoopTag = 778;
  // Facing: left shows the picture as drawn, right mirrored.
  void leftWalk() { flipX(false); }
  void rightWalk() { flipX(true); }
  void flipX(bool flip);
  int tileSize() const { return tileSize_; }
  void setTileSize(int size) { tileSize_ = size; }
  int ID() const { return id_; }
  void setID(int id) { id_ = id; }
  // The date the sprite's timer expects the next change (none: now).
  const std::optional<fnd::Date>& nextTime() const { return nextTime_; }
  void setNextTime(std::optional<fnd::Date> t) { nextTime_ = t; }
  const std::string& pictureName() const { return pictureName_; }
  const char* kindName() const override { return "AnimationDeco"; }
  void describe(nlohmann::json& out) const override;

 protected:
  static fnd::RefPtr<AnimationDeco> placeholder(std::string_view name);
  void setPictureName(std::string name) { pictureName_ = std::move(name); }
  // The picture as the only child, centred, the sprite taking its size.
  void showStill(eng::Sprite* picture);
  // Loops the frames for ever, the animation kept in the cache under the name; no frames: nothing.
  void loopFrames(const std::vector<eng::SpriteFrame*>& frames, float delay, const std::string& cacheName);

  std::optional<fnd::Date> nextTime_;
  std::string pictureName_;
  int tileSize_ = 11;
  int id_ = 0;
};

class VLPoppingMushroom : public AnimationDeco {
 public:
  static constexpr int kPictureTag = 4;
  // A mushroom of a kind (0-2; an id of 10-12 from a big mushroom counts as its kind mod 10); with
  // action it grows out of the ground (sound and the cached animation "mushroom<kind + 1>") before
  // it dances, without it (restored from the save) it dances at once.
  static fnd::RefPtr<VLPoppingMushroom> mushroomWithType(int type, bool action = true);
  bool initWithType(int type, bool action);
  int type() const { return type_; }
  // The picture (child kPictureTag).
  eng::Sprite* picture() const;
  // Loops the cached animation "mushroom_dance<kind + 1>" on the picture for ever.
  void swapSprite();
  void growUpScound();
  void harvestSound();
  // The pick: a squash, a jump of 80 points with a stretch, the pluck sound, then the sprite leaves
  // the map.
  void harvest();
  // The tint flashes of a tap before the pick.
  void runeffect();
  bool harvested() const { return harvested_; }
  const char* kindName() const override { return "VLPoppingMushroom"; }

 private:
  int type_ = 0;
  bool harvested_ = false;
};
