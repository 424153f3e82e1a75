#pragma once
// DecorationGuide: the answer to a short tap on a decoration that has nothing else to give (no
// payout, no window, no cross-breeding): its name and how to move it, on a small plaque over it
// (under it when the HUD is in the way) that rises a little and fades. A plain decoration
// otherwise answers a tap with nothing, and a player cannot tell a tap that missed from one that
// had nothing to do.
//
// It is shown only while a long press can lift the object (past the tutorial, in Normal mode, the
// move tool armed and nothing lifted), so it never speaks during the tutorial, placement, Move
// mode or a harvest. One at a time: a new one, or the next touch, takes the old one away.
//
// Main thread only.

#include <cstdint>

struct FarmContext;
class TileData;
class VLTileBaseClass;

class DecorationGuide {
 public:
  static constexpr int kTag = 4471;
  // Above the map and the status window, below the HUD's buttons and every window (z 3 and up).
  static constexpr int kZ = 2;
  static constexpr float kShownSeconds = 1.6f, kFadeSeconds = 0.8f, kRise = 10;
  static constexpr float kNameSize = 15, kHintSize = 12;
  // The plaque's room around the text, its gap to the object, and the screen's margin.
  static constexpr float kPadding = 5, kGap = 4, kMargin = 6;
  // The plaque is the game's ink, a little see-through.
  static constexpr uint8_t kPlaqueOpacity = 210;

  // Whether a tapped tile is a decoration with nothing else to answer (state 10 or 13, an item
  // without an effect).
  static bool isPlain(const FarmContext& ctx, const TileData& tile);
  // Whether the farm is where the guide may speak: past the tutorial, Normal mode, the long press
  // armed and nothing lifted.
  static bool mayShow(const FarmContext& ctx);
  // Shows the guide for a tapped tile when both hold; true when shown.
  static bool showFor(FarmContext& ctx, const TileData& tile);
  // Takes a guide still shown away.
  static void remove(VLTileBaseClass& farm);
};
