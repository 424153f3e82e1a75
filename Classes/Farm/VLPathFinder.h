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
// which of several equal routes is found. Those rules matter only where two nodes reach a route's
// node with the same best score: every node's best score is the same whatever the order of equal
// scores, and a node takes as its parent the first node to reach it with its best score. So a
// route is first searched with a cheaper queue that takes equal scores in any order (one bucket
// per score), and kept when no node on it could have been reached first from another node with
// the same score; the rare route where one could is searched again with the heap. The layout
// below is for speed and keeps the heap's rules.

#include <cstddef>
#include <cstdint>
#include <memory>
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
  static constexpr int kCells = kNodes * kNodes;
  class Search;

  // The route in the order of scores alone; false when a node on it could have been reached
  // first from another node with the same score, or no route was found.
  bool searchByScore(int start, int goal);
  bool routeHasNoTies(int start, int goal) const;
  // The route in the heap's order; false when there is none.
  bool searchInHeapOrder(int start, int goal);
  void forgetReached();

  // The grid, one array per field, index y * kNodes + x. reached_ is the best score a search has
  // given each node so far: kUnreached between searches; the border ring keeps kBorder, below
  // every score, so no step enters it and the neighbour loop needs no bounds test.
  // kUnreached is above every score (a route's score stays below 6400 steps of 67115) and one
  // byte repeated, so that a row is reset with memset.
  static constexpr int kUnreachedByte = 0x7f;
  static constexpr int32_t kUnreached = 0x7f7f7f7f;
  static constexpr int32_t kBorder = -1;
  int32_t reached_[kCells];
  uint16_t cost_[kCells];
  uint16_t parent_[kCells];  // the node a search reached each node from
  // A search's Manhattan distance from each node to its destination, written eight nodes a word
  // (so a word's room past the grid).
  uint8_t remaining_[kCells + 8];

  // The heap's storage: a 64-bit word per entry, the score in the low half and the node in the
  // high half. Word 0 holds a score below every score, so that a rising entry stops at the root
  // without a test of its own; entry i is word i + 1. Every word past the last entry holds
  // kVacant, above every score, so that a falling hole needs no test for missing children.
  using Entry = uint64_t;
  static constexpr Entry kVacant = 0x7f7f7f7f7f7f7f7fULL;
  // The storage starts on a cache line, so that each group of siblings a pop compares (2, 4 and
  // 8 entries from words 2k, 4k and 8k) lies within one line.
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

  // The score-order search's queue: one bucket per score on a ring of kRing scores, wider than
  // the dearest step (so every queued score has a bucket of its own), each bucket a stack of nodes
  // linked through the pool, and one bit per bucket, set while it holds a node.
  static constexpr uint32_t kRing = 1 << 17;
  // A search pushes the start, and at most eight neighbours of each tile it expands: a tile is
  // expanded once, with its best score, since no later push scores below an earlier expansion.
  static constexpr int kMaxPushes = 8 * kTiles * kTiles + 1;
  static constexpr uint16_t kNoLink = 0xffff;
  struct Buckets {
    struct Link {
      uint16_t node, next;
    };
    Link pool[kMaxPushes];
    uint16_t head[kRing];  // the top of each bucket, kNoLink while it is empty
    uint64_t filled[kRing / 64] = {};
  };
  std::unique_ptr<Buckets> buckets_;
  std::vector<std::pair<int16_t, int16_t>> tempResult_;
};
