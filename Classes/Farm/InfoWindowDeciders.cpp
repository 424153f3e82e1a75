/*
 * Decides what a tap on a field, function decoration or character leads to, and pays decoration
 * rewards on the way. For decorations tileSince gives the time left: a negative value selects the
 * full reward or the harvest, zero or more the share worked out by accrued. Where a reward is paid
 * here, the usage log comes first, then functionDecoClick, then the host's reward call. No state
 * is kept between calls; the next tap is judged by the due date the sprite then carries.
 */
#include "Farm/InfoWindowDeciders.h"

#include <algorithm>

#include "Data/TileData.h"
#include "Farm/FarmSprites.h"
#include "Farm/VLMapUtility.h"
#include "foundation/Date.h"
#include "tessaly/NetworkClass.h"

namespace {

void usage(const InfoWindowHost& farm, const char* event, int id) {
  if (NetworkClass* n = farm.network()) n->logEventWithID(event, id);
}

}  // namespace

double InfoWindowDeciders::tileSince(const TileData& tile, const VLMapUtility& mapU) {
  const AnimationDeco* sprite = mapU.tileSprite(tile);
  if (!sprite || !sprite->nextTime()) return 0;
  return sprite->nextTime()->timeIntervalSince(fnd::Date::now());
}

bool InfoWindowDeciders::needCropInfoWindow(const TileData& tile) {
  const int gid = tile.GID();
  const bool crops = isRipening(gid) || gid == toInt(TileState::CropsReady);
  const std::optional<fnd::Date>& due = crops ? tile.TimeCrops() : tile.Time();
  if (!due) return true;
  const double d = due->timeIntervalSince(fnd::Date::now());
  // Around the due moment the stage would change under an open window: 0.5 s left or 0.5 s overdue
  // answers false, 2 s left or 5 s overdue answers true.
  return !(d > -1.0 && d < 1.1);
}

int InfoWindowDeciders::accrued(int reward, int seconds, double remaining) {
  // A period of no length has nothing to share out.
  if (seconds <= 0) return 0;
  const float s = float(seconds);
  // With 25 s of 100 s left the share is 0.75, so a reward of 10 gives int(7.5) = 7. The cap
  // matters once `remaining` is negative.
  const float share = std::min(1.0f, (s - float(remaining)) / s);
  if (share <= 0) return 0;
  return int(share * float(reward));
}

bool InfoWindowDeciders::needFunctionDecoInfoWindow(InfoWindowHost& farm, VLMapUtility& mapU, TileData& tile) {
  const FarmTables& tables = mapU.tables();
  const int id = tile.ID();
  const int code = tables.itemInt(id, "effect_code");
  if (code == 0) return false;
  // Read before any payout, because a payout restarts the timer this is measured from.
  const double t = tileSince(tile, mapU);
  const int xp = tables.itemInt(id, "regular_xp");
  const int coin = tables.itemInt(id, "regular_coin");
  const int seconds = tables.itemInt(id, "seconds");
  // Before the due time only codes 1 and 2 pay a share; the other codes just open the window. At t
  // = 0 the share is the whole reward. A share that truncates to 0 leaves the timer running, so
  // early taps do not throw away progress.
  if (t >= 0) {
    if (code == 2) {
      if (const int e = accrued(coin, seconds, t); e > 0) {
        usage(farm, "baloon_coin", id);
        mapU.functionDecoClick(tile);
        farm.statusUp(0, e);
      }
    } else if (code == 1) {
      if (const int e = accrued(xp, seconds, t); e > 0) {
        usage(farm, "baloon_xp", id);
        mapU.functionDecoClick(tile);
        farm.statusUp(e, 0);
      }
    }
    return true;
  }
  switch (code) {
    case 1:
      usage(farm, "baloon_xp", id);
      mapU.functionDecoClick(tile);
      farm.statusUp(xp, 0);
      break;
    case 2:
      usage(farm, "baloon_coin", id);
      mapU.functionDecoClick(tile);
      farm.statusUp(0, coin);
      break;
    case 3:
      usage(farm, "baloon_xp_coin", id);
      mapU.functionDecoClick(tile);
      farm.statusUp(xp, coin);
      break;
    case 4:
      usage(farm, "baloon_jewel", id);
      mapU.functionDecoClick(tile);
      farm.statusJewel(0, tables.itemInt(id, "regular_jewel"));
      break;
    case 13:
    case 14:
    case 15:
    case 16: {
      const int area = tables.itemInt(id, "field_effecting_area");
      if (area <= 0) break;
      const int bonus = mapU.checkEffetArea(tile, code, area);
      if (xp > 0) usage(farm, "baloon_xp", id);
      if (coin > 0) usage(farm, "baloon_coin", id);
      mapU.functionDecoClick(tile);
      // The bonus only raises a reward the item already has: xp 5, coin 0 and bonus 3 pay 8 xp and
      // no coins.
      farm.statusUp(xp > 0 ? xp + bonus : xp, coin > 0 ? coin + bonus : coin);
      break;
    }
    default:
      break;  // no timed reward: nothing paid, the timer is left as it is
  }
  return true;
}

bool InfoWindowDeciders::needCharaDecoInfoWindow(InfoWindowHost& farm, VLMapUtility& mapU, TileData& tile) {
  if (tile.GID() != toInt(TileState::CharacterDecoration)) return false;
  const double t = tileSince(tile, mapU);
  // Strictly negative: at exactly 0, which also stands for a missing sprite or due date, there is
  // no harvest and the share below is the full coin reward.
  if (t < 0) {
    farm.harvestDeco(&tile);
    return false;
  }
  const int id = tile.ID();
  const int e = accrued(mapU.tables().itemInt(id, "regular_coin"), mapU.tables().itemInt(id, "seconds"), t);
  if (e > 0) {
    usage(farm, "baloon_coin", id);
    mapU.functionDecoClick(tile);
    farm.statusUp(0, e);
  }
  return true;
}
