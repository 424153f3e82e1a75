#pragma once
// VLPathFinder: the rabbit's routes across the farm map. One cost per tile of the 80 x 80 map (the
// map utility writes them from what stands on each tile) and a best-first search over the eight
// neighbours whose score adds the node costs along the route and a direction-weighted Manhattan
// distance at every step. Routes come back as tile tags (x + 80 y), from the tile after the start
// up to the destination.
//
// The grid has a border ring of nodes around the tiles (node (x, y) is tile (x - 1, y - 1)). The
// border is never entered: a route always stays on the map.
//
// The search queue is a binary heap whose push and pop rules decide between equal scores, and so
// which of several equal routes is found; the layout below is for speed and keeps those rules.

#include <cstddef>
#include <cstdint>
#include <new>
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
  // The cost of a tile's node, each coordinate clamped to 0..79 first.
  int nodeCost(int tileX, int tileY) const;
  // Sets a tile's cost; a tile outside 0..79 is ignored.
  void changeCost(uint16_t cost, int tileX, int tileY);
  // True when a route was found; it is then appended to result (integer tile tags).
  bool findPath(fnd::Point source, fnd::Point destination, fnd::Array& result);

  // The queue's entries, and the nodes a search has reached: both empty between searches.
  std::vector<VLPathData> pathQueue() const;
  const std::vector<std::pair<int16_t, int16_t>>& resultArray() const { return tempResult_; }
  std::vector<std::pair<int16_t, int16_t>> usedPathArray() const;

 private:
  // One grid node, 8 bytes. The parent is the node's index in the flat grid. Nodes of the border
  // ring keep accumulateCost -1 for good: no score is ever below it, so they are never entered and
  // the neighbour loop needs no bounds test.
  struct Node {
    int32_t accumulateCost = 0;
    uint16_t cost = kUnknownCost;
    uint16_t parent = 0;
  };
  static constexpr int32_t kBorder = -1;
  class Search;

  Node node_[kNodes * kNodes];  // index y * kNodes + x
  // The heap's storage: entry i is queue_[i + 1]. It starts one entry into storage aligned to a
  // cache line, so that each group of siblings a pop compares (2, 4 and 8 entries of 8 bytes)
  // lies within one line.
  struct Entry {
    int32_t score;
    uint32_t node;
  };
  template <class T>
  struct LineAligned {
    using value_type = T;
    LineAligned() = default;
    template <class U>
    LineAligned(const LineAligned<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64))); }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(64)); }
    bool operator==(const LineAligned&) const { return true; }
  };
  std::vector<Entry, LineAligned<Entry>> queue_;
  // The nodes whose accumulateCost the running search set, to be reset after it: each node at
  // most once, so the grid's size bounds it.
  uint16_t touched_[kNodes * kNodes];
  std::vector<std::pair<int16_t, int16_t>> tempResult_;
};
