#pragma once
// Snapshots of other players' farms for the visit's tests and benchmark: a full farm (every one of
// the map's 6,400 cells holds a one-cell decoration) and small ones, as the archive bytes the game
// server's "/farm2/dl" sends.
#include <cstdint>
#include <string>
#include <vector>

#include "Data/FarmSnapshot.h"
#include "Data/TileData.h"

namespace testsupport {

// A snapshot whose tiles are the cells [0, width) x [0, height), each a decoration of `itemId`.
inline FarmSnapshot gridSnapshot(int width, int height, int itemId = 403, int gid = 10) {
  FarmSnapshot s;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      auto t = fnd::makeRef<TileData>();
      t->setX(x);
      t->setY(y);
      t->setID(itemId);
      t->setGID(gid);
      t->setFlip((x + y) % 2 == 0);
      s.tiles.set(TileData::tileKey(x, y), fnd::Value(t));
    }
  s.appversion = "1.5";
  return s;
}

// The full farm: 80 x 80 tiles.
inline std::vector<uint8_t> fullFarmArchive() { return gridSnapshot(80, 80).archive(); }

}  // namespace testsupport
