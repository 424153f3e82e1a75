#include "Farm/VLPathFinder.h"

#include <algorithm>
#include <cstdlib>

namespace {
struct Step {
  int dx, dy, w;
};
constexpr Step kSteps[8] = {{-1, 0, 7}, {-1, -1, 10}, {0, -1, 7}, {1, -1, 10},
                            {1, 0, 7},  {1, 1, 10},   {0, 1, 7},  {-1, 1, 10}};
}  // namespace

VLPathFinder::VLPathFinder() {
  queue_.reserve(1024);
  tempPath_.reserve(1024);
  clearCostData();
}

void VLPathFinder::clearCostData() {
  for (int y = 0; y < kNodes; ++y)
    for (int x = 0; x < kNodes; ++x) {
      Node& n = node_[y][x];
      n = Node{};
      if (x >= 26 && x <= 55 && y >= 26 && y <= 55) n.cost = kOpenCost;
    }
}

int VLPathFinder::nodeCost(int tileX, int tileY) const {
  tileX = std::clamp(tileX, 0, kTiles - 1);
  tileY = std::clamp(tileY, 0, kTiles - 1);
  return node_[tileY + 1][tileX + 1].cost;
}

void VLPathFinder::changeCost(uint16_t cost, int tileX, int tileY) {
  if (tileX < 0 || tileX >= kTiles || tileY < 0 || tileY >= kTiles) return;
  node_[tileY + 1][tileX + 1].cost = cost;
}

void VLPathFinder::siftUp(size_t i) {
  while (i > 0) {
    size_t parent = (i - 1) / 2;
    if (queue_[parent].score <= queue_[i].score) break;
    std::swap(queue_[parent], queue_[i]);
    i = parent;
  }
}

void VLPathFinder::push(VLPathData entry) {
  queue_.push_back(entry);
  siftUp(queue_.size() - 1);
}

// The root out; the hole walks down along the smaller child (the right one on a tie) while it
// has two children, takes a lone child, and the former last entry fills it and moves up.
VLPathData VLPathFinder::pop() {
  VLPathData top = queue_.front();
  VLPathData last = queue_.back();
  queue_.pop_back();
  if (queue_.empty()) return top;
  size_t hole = 0, n = queue_.size();
  while (2 * hole + 2 < n) {
    size_t l = 2 * hole + 1, r = l + 1;
    size_t child = queue_[l].score < queue_[r].score ? l : r;
    queue_[hole] = queue_[child];
    hole = child;
  }
  if (2 * hole + 1 < n) {
    queue_[hole] = queue_[2 * hole + 1];
    hole = 2 * hole + 1;
  }
  queue_[hole] = last;
  siftUp(hole);
  return top;
}

bool VLPathFinder::findPath(fnd::Point source, fnd::Point destination, fnd::Array& result) {
  clearShortestPathQueue();
  const int sx = int(source.x + 1), sy = int(source.y + 1);
  const int dx = int(destination.x + 1), dy = int(destination.y + 1);
  // A start on or beyond the border has no route; neither has a destination off the map.
  auto onMap = [](int x, int y) { return x >= 1 && x <= kTiles && y >= 1 && y <= kTiles; };
  bool found = false;
  if (onMap(sx, sy) && onMap(dx, dy)) {
    push({int16_t(sx), int16_t(sy), 0});
    while (!queue_.empty()) {
      VLPathData e = pop();
      if (e.x == dx && e.y == dy) {
        found = true;
        break;
      }
      // An entry whose node has since been reached more cheaply was expanded already with the
      // better score; expanding it again could improve no neighbour, so it is only taken out.
      if (e.score > node_[e.y][e.x].accumulateCost && !(e.x == sx && e.y == sy)) continue;
      for (const Step& s : kSteps) {
        int nx = e.x + s.dx, ny = e.y + s.dy;
        if (!onMap(nx, ny)) continue;  // the border ring is never entered
        Node& n = node_[ny][nx];
        int32_t score = e.score + n.cost + (std::abs(nx - dx) + std::abs(ny - dy)) * s.w;
        if (n.accumulateCost == 0) {
          tempPath_.emplace_back(int16_t(nx), int16_t(ny));
        } else if (score >= n.accumulateCost) {
          continue;
        }
        n.accumulateCost = score;
        n.x = uint8_t(e.x);
        n.y = uint8_t(e.y);
        push({int16_t(nx), int16_t(ny), score});
      }
    }
  }
  if (found) {
    tempResult_.clear();
    int x = dx, y = dy;
    // At most one step per node: a parent chain can never be longer than the grid.
    for (int guard = 0; !(x == sx && y == sy) && guard < kNodes * kNodes; ++guard) {
      tempResult_.emplace_back(int16_t(x), int16_t(y));
      const Node& n = node_[y][x];
      x = n.x;
      y = n.y;
    }
    for (auto it = tempResult_.rbegin(); it != tempResult_.rend(); ++it)
      result.push_back(fnd::Value(int32_t((it->second - 1) * kTiles + (it->first - 1))));
  }
  for (auto [x, y] : tempPath_) {
    Node& n = node_[y][x];
    n.accumulateCost = 0;
    n.x = n.y = 0;
  }
  tempPath_.clear();
  clearShortestPathQueue();
  return found;
}
