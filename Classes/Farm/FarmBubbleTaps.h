#pragma once
// FarmBubbleTaps: what a tap on one of the map's bubbles asks of whoever tends the farm. The map
// model (VLMapUtility) makes the bubbles over ripe fields, due decorations and the cross-breeding
// decoration; with someone to answer their taps they are tappable items of the bubble menu, without
// (a map shown on its own) plain pictures nobody collects. The farm scene answers them.
//
// Main thread only. Whoever is set on the map (setMainScene) stays alive while it is set, and takes
// itself off before it goes.

class TileData;
namespace eng {
class MenuItem;
}

class FarmBubbleTaps {
 public:
  virtual ~FarmBubbleTaps() = default;
  // The bubble over a ripe field was tapped; the item's user object is the field's record.
  virtual void harvestCropCallback(eng::MenuItem* item) = 0;
  // The bubble over a due decoration was tapped; the item's user object is the decoration's record.
  virtual void harvestDecoCallback(eng::MenuItem* item) = 0;
  // The cross-breeding decoration's bubble was tapped; the record is the one then at its place.
  virtual void hybridizationBubbleClick(TileData& tile) = 0;
};
