#pragma once
// The answers the farm asks before it opens the info window of a tapped field, function
// decoration or character: whether the window opens at all, and for decorations what the tap pays
// first (the reward earned so far, or the full reward once due). Payments go through the farm's
// reward display; a payout restarts the decoration's timer.

class NetworkClass;
class TileData;
class VLMapUtility;

// What the deciders need of the farm: its reward display, the harvest of a due character and the
// game server's client for the usage log (null: nothing is logged). The farm scene is one.
class InfoWindowHost {
 public:
  virtual void statusUp(int xp, int upGold) = 0;
  virtual void statusJewel(int xp, int jewel) = 0;
  virtual void harvestDeco(TileData* tile) = 0;
  virtual NetworkClass* network() const = 0;

 protected:
  ~InfoWindowHost() = default;
};

class InfoWindowDeciders {
 public:
  InfoWindowDeciders() = delete;

  // Seconds until the decoration's sprite falls due (its next time); negative once due. A tile
  // without a sprite or a due date counts as due now (0).
  static double tileSince(const TileData& tile, const VLMapUtility& mapU);
  // NO within a second of a stage change (-1 < due - now < 1.1); the due date is the crops' for
  // states 8, 15, 16 and 17, the tile's own otherwise. A tile without one opens.
  static bool needCropInfoWindow(const TileData& tile);
  // NO for an item without an effect; otherwise pays what the tap earns and answers YES.
  static bool needFunctionDecoInfoWindow(InfoWindowHost& farm, VLMapUtility& mapU, TileData& tile);
  // NO for anything but a character; a due character is harvested (NO); otherwise pays the share
  // of its coins earned so far and answers YES.
  static bool needCharaDecoInfoWindow(InfoWindowHost& farm, VLMapUtility& mapU, TileData& tile);
  // The part of a reward earned in a period of `seconds` with `remaining` seconds left (truncated;
  // nothing when more than a period is left).
  static int accrued(int reward, int seconds, double remaining);
};
