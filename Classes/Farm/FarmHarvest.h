#pragma once
// FarmHarvest: harvest on the farm. A ripe field (17) gives snacks and XP and grows its next crop;
// a due character decoration pays its coins and starts its next period; a due function decoration
// goes to its info window. Reached by a tap on the field, by the bubbles over ripe fields and due
// decorations, and by the character-decoration window. Also the hand-off that starts placing a
// character won elsewhere. The farm scene owns it and forwards its operations of the same names.
//
// Main thread only.

#include "foundation/Value.h"

struct FarmContext;
class TileData;
namespace eng {
class MenuItem;
class Node;
}  // namespace eng

class FarmHarvest {
 public:
  explicit FarmHarvest(FarmContext& ctx);
  FarmHarvest(const FarmHarvest&) = delete;
  FarmHarvest& operator=(const FarmHarvest&) = delete;

  void harvestCrop(TileData* field);
  void harvestCropCallback(eng::MenuItem* item);
  void harvestDeco(TileData* tile);
  void harvestDecoCallback(eng::MenuItem* item);
  void placeCharaCallBackTest(const fnd::Dict& chara);
  void removeSelf(eng::Node* node);

 private:
  // The snacks of one harvest: the field level's yield range with the nearby-decoration bonus.
  int harvestYield(const TileData& field);
  // The sparkle over a harvested field.
  void harvestSparkle(const TileData& field);
  // Whether a bubble tap may act now (input on, no placement or move mode, a tile behind it).
  TileData* bubbleTile(eng::MenuItem* item) const;

  FarmContext& ctx_;
};
