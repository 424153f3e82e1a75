#pragma once
// Where an object's picture meets the ground. Every picture of a thing that stands on the farm map
// (fields and their crops, decorations, animated decorations, characters) draws the footprint it
// stands on as a diamond as wide as the picture and half as deep, along its bottom edge; the
// diamond's centre is a quarter of the picture's width above that edge. The map and the placement
// cursor both stand a picture by that point, so the object is drawn on the cells the cursor shows
// and the map blocks, whatever the picture's height.
#include "engine/Geometry.h"

namespace footprint {

// The anchor point that puts the picture's footprint centre on the node's position.
inline eng::Vec2 anchor(eng::Size picture) {
  if (picture.height <= 0) return {0.5f, 0.5f};
  return {0.5f, picture.width / 4 / picture.height};
}

// The anchor point that puts the footprint centre `lift` points below the node's position (the map
// places its sprites a fixed lift above the footprint's centre).
inline eng::Vec2 anchorBelow(eng::Size picture, float lift) {
  if (picture.height <= 0) return {0.5f, 0.5f};
  return {0.5f, (picture.width / 4 + lift) / picture.height};
}

}  // namespace footprint
