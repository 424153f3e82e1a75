#pragma once
// The sprites that stand on the farm map: AnimationDeco (the picture sprite of the utilities) and
// VLPoppingMushroom, a mushroom to pick on a market path.

#include "Util/AnimationDeco.h"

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
