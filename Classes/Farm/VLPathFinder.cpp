#include "Farm/VLPathFinder.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr int kRow = VLPathFinder::kNodes;
bool onMap(int x, int y) { return x >= 1 && x <= VLPathFinder::kTiles && y >= 1 && y <= VLPathFinder::kTiles; }
}  // namespace

VLPathFinder::VLPathFinder() {
  // The queue grows by doubling in the first long searches and keeps its size after them.
  queue_.resize(256 + 1);
  clearCostData();
}

void VLPathFinder::clearCostData() {
  for (int y = 0; y < kNodes; ++y)
    for (int x = 0; x < kNodes; ++x) {
      Node& n = node_[y * kRow + x];
      n = Node{};
      if (!onMap(x, y)) n.accumulateCost = kBorder;
      if (x >= 26 && x <= 55 && y >= 26 && y <= 55) n.cost = kOpenCost;
    }
}

int VLPathFinder::nodeCost(int tileX, int tileY) const {
  tileX = std::clamp(tileX, 0, kTiles - 1);
  tileY = std::clamp(tileY, 0, kTiles - 1);
  return node_[(tileY + 1) * kRow + tileX + 1].cost;
}

void VLPathFinder::changeCost(uint16_t cost, int tileX, int tileY) {
  if (tileX < 0 || tileX >= kTiles || tileY < 0 || tileY >= kTiles) return;
  node_[(tileY + 1) * kRow + tileX + 1].cost = cost;
}

// Between searches the queue and the touched list are empty: a search keeps its entries and
// counts in its own working set.
std::vector<VLPathData> VLPathFinder::pathQueue() const { return {}; }
std::vector<std::pair<int16_t, int16_t>> VLPathFinder::usedPathArray() const { return {}; }

// One search's working set: the grid, the heap's arrays and the touched list, with the counts in
// locals of its own so that they stay in registers through the search's inner loop.
class VLPathFinder::Search {
 public:
  explicit Search(VLPathFinder& pf)
      : pf_(pf), node_(pf.node_), q_(pf.queue_.data() + 1), capacity_(pf.queue_.size() - 1), touched_(pf.touched_) {}
  ~Search() {
    for (size_t i = 0; i < touchedCount_; ++i) {
      Node& n = node_[touched_[i]];
      n.accumulateCost = 0;
      n.parent = 0;
    }
  }
  bool empty() const { return queued_ == 0; }

  // Appended at the end and moved up past every parent with a greater score.
  void push(int32_t score, int at) {
    if (queued_ == capacity_) grow();
    size_t i = queued_++;
    while (i > 0) {
      const size_t parent = (i - 1) / 2;
      if (q_[parent].score <= score) break;
      move(i, parent);
      i = parent;
    }
    q_[i] = {score, uint32_t(at)};
  }

  // The root out; the hole walks down along the smaller child (the right one on a tie) while it
  // has two children, takes a lone child, and the former last entry fills it and moves up.
  //
  // Which child is smaller is a coin toss, so it is picked by arithmetic, not a branch; and while
  // all eight great-grandchildren exist the walk goes three levels a turn, comparing all seven
  // pairs at once, so that it waits on one load every three levels instead of every level.
  int pop(int32_t& score) {
    Entry* q = q_;
    score = q[0].score;
    const int top = int(q[0].node);
    const size_t n = --queued_;
    if (n == 0) return top;
    const Entry last = q[n];
    size_t hole = 0;
    while (8 * hole + 14 < n) {
      const size_t l = 2 * hole + 1, a = 2 * l + 1, b = 2 * a + 1;
      const size_t t1 = size_t(q[l].score >= q[l + 1].score);
      const size_t m2 = size_t(q[a].score >= q[a + 1].score) | size_t(q[a + 2].score >= q[a + 3].score) << 1;
      const size_t m3 = size_t(q[b].score >= q[b + 1].score) | size_t(q[b + 2].score >= q[b + 3].score) << 1 |
                        size_t(q[b + 4].score >= q[b + 5].score) << 2 | size_t(q[b + 6].score >= q[b + 7].score) << 3;
      const size_t child = l + t1;
      const size_t gi = 2 * t1 + ((m2 >> t1) & 1);  // the chosen grandchild, counted from a
      const size_t ggi = 2 * gi + ((m3 >> gi) & 1);  // the chosen great-grandchild, from b
      move(hole, child);
      move(child, a + gi);
      move(a + gi, b + ggi);
      hole = b + ggi;
    }
    while (2 * hole + 2 < n) {
      const size_t l = 2 * hole + 1;
      const size_t child = l + size_t(q[l].score >= q[l + 1].score);
      move(hole, child);
      hole = child;
    }
    if (2 * hole + 1 < n) {
      move(hole, 2 * hole + 1);
      hole = 2 * hole + 1;
    }
    // The last entry against the hole's parent, the smaller of two leaves, is a coin toss too:
    // the first step up is taken by arithmetic (the parent's copy in the hole is overwritten
    // when the step is not taken), the rare further ones by the loop.
    if (hole > 0) {
      const size_t parent = (hole - 1) / 2;
      const size_t up = size_t(q[parent].score > last.score);
      move(hole, parent);
      hole -= (hole - parent) & (0 - up);
    }
    while (hole > 0) {
      const size_t parent = (hole - 1) / 2;
      if (q[parent].score <= last.score) break;
      move(hole, parent);
      hole = parent;
    }
    q[hole] = last;
    return top;
  }

  // One neighbour of the entry (score, node at) with the remaining distance d: reached for the
  // first time, or more cheaply than before, it takes the entry's node as its parent and goes
  // into the queue.
  template <int Offset>
  void relax(int32_t score, int at, int d) {
    Node& n = node_[at + Offset];
    const int32_t reached = score + n.cost + d;
    if (n.accumulateCost == 0) {
      touched_[touchedCount_++] = uint16_t(at + Offset);
    } else if (reached >= n.accumulateCost) {
      return;  // no better, or the border ring
    }
    n.accumulateCost = reached;
    n.parent = uint16_t(at);
    push(reached, at + Offset);
  }

 private:
  void move(size_t to, size_t from) { q_[to] = q_[from]; }
  void grow() {
    pf_.queue_.resize(2 * capacity_ + 1);
    q_ = pf_.queue_.data() + 1;
    capacity_ *= 2;
  }

  VLPathFinder& pf_;
  Node* node_;
  Entry* q_;
  size_t capacity_;
  size_t queued_ = 0;
  uint16_t* touched_;
  size_t touchedCount_ = 0;
};

bool VLPathFinder::findPath(fnd::Point source, fnd::Point destination, fnd::Array& result) {
  const int sx = int(source.x + 1), sy = int(source.y + 1);
  const int dx = int(destination.x + 1), dy = int(destination.y + 1);
  // A start on or beyond the border has no route; neither has a destination off the map.
  if (!onMap(sx, sy) || !onMap(dx, dy)) return false;
  const int start = sy * kRow + sx, goal = dy * kRow + dx;
  bool found = false;
  {
    Search search(*this);
    search.push(0, start);
    while (!search.empty()) {
      int32_t score = 0;
      const int at = search.pop(score);
      if (at == goal) {
        found = true;
        break;
      }
      // An entry whose node has since been reached more cheaply was expanded already with the
      // better score; expanding it again could improve no neighbour, so it is only taken out.
      if (score > node_[at].accumulateCost && at != start) continue;
      const int x = at % kRow, y = at / kRow;
      // The remaining distance of the three columns and rows around the entry.
      const int rx0 = std::abs(x - 1 - dx), rx1 = std::abs(x - dx), rx2 = std::abs(x + 1 - dx);
      const int ry0 = std::abs(y - 1 - dy), ry1 = std::abs(y - dy), ry2 = std::abs(y + 1 - dy);
      // The eight directions in the order they are tried, each with its weight of the
      // remaining distance: 7 straight, 10 diagonal.
      search.relax<-1>(score, at, (rx0 + ry1) * 7);
      search.relax<-kRow - 1>(score, at, (rx0 + ry0) * 10);
      search.relax<-kRow>(score, at, (rx1 + ry0) * 7);
      search.relax<-kRow + 1>(score, at, (rx2 + ry0) * 10);
      search.relax<1>(score, at, (rx2 + ry1) * 7);
      search.relax<kRow + 1>(score, at, (rx2 + ry2) * 10);
      search.relax<kRow>(score, at, (rx1 + ry2) * 7);
      search.relax<kRow - 1>(score, at, (rx0 + ry2) * 10);
    }
    if (found) {
      tempResult_.clear();
      int at = goal;
      // At most one step per node: a parent chain can never be longer than the grid.
      for (int guard = 0; at != start && guard < kNodes * kNodes; ++guard) {
        tempResult_.emplace_back(int16_t(at % kRow), int16_t(at / kRow));
        at = node_[at].parent;
      }
    }
  }  // the search resets every node it reached
  if (found)
    for (auto it = tempResult_.rbegin(); it != tempResult_.rend(); ++it)
      result.push_back(fnd::Value(int32_t((it->second - 1) * kTiles + (it->first - 1))));
  return found;
}
