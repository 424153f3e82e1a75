#pragma once
// AnimationDeco: a picture sprite that knows its picture name, with the date its growth or reward
// timer waits for; the farm's tiles, decorations and characters, and the pictures of the windows.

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
  // Whether initWithFileName shows a name as a still picture (by its ending).
  static bool isStillPicture(std::string_view name);
  // Whether initWithFileName finds a frame animation for a name: its first frame is cached.
  static bool hasFrameAnimation(std::string_view name);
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
