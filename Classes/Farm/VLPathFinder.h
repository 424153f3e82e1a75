#pragma once
// VLPathFinder: the rabbit's routes across the farm map. One cost per tile of the 80 x 80 map (the
// map utility writes them from what stands on each tile) and a best-first search over the eight
// neighbours whose score adds the node costs along the route and a direction-weighted Manhattan
// distance at every step. Routes come back as tile tags (x + 80 y), from the tile after the start
// up to the destination.
//
// The grid has a border ring of nodes around the tiles (node (x, y) is tile (x - 1, y - 1)). The
// border is never entered: a route always stays on the map.

#include <cstdint>
#include <vector>

#include "foundation/Value.h"

struct VLPathData {
  int16_t x = 0, y = 0;
  int32_t score = 0;
};

class VLPathFinder {
 public:
  static constexpr int kTiles = 80;
  static constexpr int kNodes = kTiles + 2;
  static constexpr uint16_t kUnknownCost = 65500;
  static constexpr uint16_t kOpenCost = 500;

  VLPathFinder();

  // Every node back to the default: 500 on tiles 25..54 in both axes, 65500 elsewhere.
  void clearCostData();
  void clearShortestPathQueue() { queue_.clear(); }
  // The cost of a tile's node, each coordinate clamped to 0..79 first.
  int nodeCost(int tileX, int tileY) const;
  // Sets a tile's cost; a tile outside 0..79 is ignored.
  void changeCost(uint16_t cost, int tileX, int tileY);
  // True when a route was found; it is then appended to result (integer tile tags).
  bool findPath(fnd::Point source, fnd::Point destination, fnd::Array& result);

  const std::vector<VLPathData>& pathQueue() const { return queue_; }
  const std::vector<std::pair<int16_t, int16_t>>& resultArray() const { return tempResult_; }
  const std::vector<std::pair<int16_t, int16_t>>& usedPathArray() const { return tempPath_; }

 private:
  struct Node {
    uint16_t cost = kUnknownCost;
    uint8_t x = 0, y = 0;  // parent node in the running search
    int32_t accumulateCost = 0;
  };
  void push(VLPathData entry);
  VLPathData pop();
  void siftUp(size_t i);

  Node node_[kNodes][kNodes];  // [y][x]
  std::vector<VLPathData> queue_;
  std::vector<std::pair<int16_t, int16_t>> tempPath_;
  std::vector<std::pair<int16_t, int16_t>> tempResult_;
};
