#include "Farm/VLPathFinder.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace {
// ifRight when left >= right, else ifLeft, without a branch: which child is smaller is a coin
// toss that a branch would guess wrong half the time. The compilers turn the plain form into a
// branch when its operands are loads, so on x86-64 it is spelt out as a conditional move.
inline size_t rightIfNotLess(int32_t left, int32_t right, size_t ifRight, size_t ifLeft) {
#if defined(__GNUC__) && defined(__x86_64__)
  asm("cmpl %3, %2\n\tcmovge %1, %0" : "+r"(ifLeft) : "r"(ifRight), "r"(left), "rm"(right) : "cc");
  return ifLeft;
#else
  return left >= right ? ifRight : ifLeft;
#endif
}
constexpr int kRow = VLPathFinder::kNodes;
bool onMap(int x, int y) { return x >= 1 && x <= VLPathFinder::kTiles && y >= 1 && y <= VLPathFinder::kTiles; }
}  // namespace

VLPathFinder::VLPathFinder() : buckets_(std::make_unique<Buckets>()) {
  std::fill(std::begin(buckets_->head), std::end(buckets_->head), kNoLink);
  for (int y = 0; y < kNodes; ++y)
    for (int x = 0; x < kNodes; ++x) reached_[y * kRow + x] = onMap(x, y) ? kUnreached : kBorder;
  std::fill(std::begin(parent_), std::end(parent_), uint16_t(0));
  // The queue grows by doubling in the first long searches and keeps its size after them.
  queue_.assign(2 * 256 + 2, kVacant);
  queue_[0] = 0x80000000u;  // the score INT32_MIN, below every score
  clearCostData();
}

void VLPathFinder::clearCostData() {
  for (int y = 0; y < kNodes; ++y)
    for (int x = 0; x < kNodes; ++x)
      cost_[y * kRow + x] = x >= 26 && x <= 55 && y >= 26 && y <= 55 ? kOpenCost : kUnknownCost;
}

int VLPathFinder::nodeCost(int tileX, int tileY) const {
  tileX = std::clamp(tileX, 0, kTiles - 1);
  tileY = std::clamp(tileY, 0, kTiles - 1);
  return cost_[(tileY + 1) * kRow + tileX + 1];
}

void VLPathFinder::changeCost(uint16_t cost, int tileX, int tileY) {
  if (tileX < 0 || tileX >= kTiles || tileY < 0 || tileY >= kTiles) return;
  cost_[(tileY + 1) * kRow + tileX + 1] = cost;
}

// Between searches the queue is empty and no node is reached: a search keeps its entries and
// counts in its own working set.
std::vector<VLPathData> VLPathFinder::pathQueue() const { return {}; }
std::vector<std::pair<int16_t, int16_t>> VLPathFinder::usedPathArray() const { return {}; }

// One search's working set: the grid's arrays and the heap, with the counts in members of its own
// so that they stay in registers through the search's inner loop.
class VLPathFinder::Search {
 public:
  explicit Search(VLPathFinder& pf)
      : pf_(pf),
        w_(pf.queue_.data()),
        capacity_(pf.queue_.size() / 2 - 1) {}
  // Every word the search queued back to kVacant.
  ~Search() { std::fill_n(w_ + 1, queued_, kVacant); }
  bool empty() const { return queued_ == 0; }
  // Room for the eight entries an expansion can add, so that a push needs no test of its own
  // (the start's entry has the room of the first storage).
  void makeRoom() {
    if (queued_ + 8 > capacity_) grow();
  }

  // Appended at the end and moved up past every parent with a greater score. The words are
  // counted from 1 here, so the parent of word j is word j / 2 and word 0 stops the climb.
  void push(int32_t score, int at) {
    size_t j = ++queued_;
    Entry parent = w_[j / 2];
    while (scoreOf(parent) > score) {
      w_[j] = parent;
      j /= 2;
      parent = w_[j / 2];
    }
    w_[j] = uint32_t(score) | Entry(uint32_t(at)) << 32;
  }

  // The root out; the hole walks down along the smaller child (the right one on a tie) to the
  // bottom, and the former last entry fills it and moves up past every greater parent.
  //
  // That is done here in one walk from the top: a child moves up into the hole while its score
  // is no greater than the last entry's, and the last entry takes the hole where one is
  // greater. The scores along the walk only rise, so once the last entry is placed the rest of
  // the walk leaves every entry where it is. The walk always goes the full height of the heap,
  // through vacant words past the last entry (they are greater than every entry, so the last
  // entry is placed above them), and the smaller child is picked without a branch: so no branch
  // depends on the scores. It goes three levels a turn, comparing all seven pairs at once, so
  // that it waits on memory once every three levels.
  // Inlined into the search loop, so that the counts stay in registers across it.
  [[gnu::always_inline]] int pop(int32_t& score) {
    Entry* q = w_ + 1;
    const Entry top = q[0];
    score = scoreOf(top);
    const size_t n = --queued_;
    const Entry last = q[n];
    q[n] = kVacant;
    if (n == 0) return int(top >> 32);
    const int32_t lastScore = scoreOf(last);
    bool placed = false;  // the last entry is in a word above the hole
    Entry above = last;   // what the hole's word takes when the last entry is placed above it
    auto step = [&](size_t to, size_t from) {
      const Entry child = q[from];
      const bool beyond = scoreOf(child) > lastScore;
      const Entry moved = beyond ? last : child;
      q[to] = placed ? above : moved;
      placed = beyond;
      above = child;
    };
    size_t hole = 0;
    const int levels = std::bit_width(n) - 1;
    // The smaller-child walk over the next `depth` levels below node i, as the node it ends on.
    auto walk = [&](auto&& self, size_t i, int depth) -> size_t {
      const size_t l = 2 * i + 1;
      if (depth == 1) return rightIfNotLess(scoreOf(q[l]), scoreOf(q[l + 1]), l + 1, l);
      return rightIfNotLess(scoreOf(q[l]), scoreOf(q[l + 1]), self(self, l + 1, depth - 1), self(self, l, depth - 1));
    };
    for (int k = levels / 3; k > 0; --k) {
      const size_t gg = walk(walk, hole, 3);
      const size_t g = (gg - 1) / 2, child = (g - 1) / 2;
      step(hole, child);
      step(child, g);
      step(g, gg);
      hole = gg;
    }
    for (int k = levels % 3; k > 0; --k) {
      const size_t child = walk(walk, hole, 1);
      step(hole, child);
      hole = child;
    }
    q[hole] = placed ? above : last;
    return int(top >> 32);
  }

  // One neighbour of the entry (score, node at): its score adds the neighbour's cost and its
  // remaining distance at the direction's weight. Reached more cheaply than before, it takes the
  // entry's node as its parent and goes into the queue.
  template <int Offset, int Weight>
  void relax(int32_t score, int at) {
    const int to = at + Offset;
    const int32_t reached = score + pf_.cost_[to] + Weight * pf_.remaining_[to];
    if (reached >= pf_.reached_[to]) return;  // no better, or the border ring
    pf_.reached_[to] = reached;
    pf_.parent_[to] = uint16_t(at);
    push(reached, to);
  }

 private:
  static int32_t scoreOf(Entry e) { return int32_t(uint32_t(e)); }
  // Twice the entries and one word more than the capacity, so that a falling hole's children
  // are always in the storage.
  void grow() {
    capacity_ *= 2;
    pf_.queue_.resize(2 * capacity_ + 2, kVacant);
    w_ = pf_.queue_.data();
  }

  VLPathFinder& pf_;
  Entry* w_;
  size_t capacity_;
  size_t queued_ = 0;
};

void VLPathFinder::forgetReached() {
  for (int y = 1; y <= kTiles; ++y) std::memset(reached_ + y * kRow + 1, kUnreachedByte, kTiles * sizeof(int32_t));
}

// Dijkstra's order on the bucket ring: the buckets are taken in rising score, each one's nodes in
// any order. A step adds the node's cost and at most ten times the longest remaining distance, so
// every queued score lies within kRing of the last one taken out and no two scores share a bucket.
bool VLPathFinder::searchByScore(int start, int goal) {
  static_assert(kRing > 65535 + 10 * 2 * (kTiles - 1), "a step's score outruns the ring");
  static_assert(kMaxPushes < kNoLink, "a push's link does not fit the pool's index");
  constexpr uint32_t kMask = kRing - 1;
  Buckets& q = *buckets_;
  int pushed = 0, filledBuckets = 0;
  auto push = [&](uint32_t score, int node) {
    const uint32_t b = score & kMask;
    const uint16_t below = q.head[b];
    q.pool[pushed] = {uint16_t(node), below};
    q.head[b] = uint16_t(pushed++);
    q.filled[b >> 6] |= uint64_t(1) << (b & 63);
    filledBuckets += below == kNoLink;
  };
  // The start's best score is 0: no step can improve on it, so it is expanded once.
  reached_[start] = 0;
  push(0, start);
  uint32_t last = 0;  // the score of the bucket last taken from
  bool settled = false;
  while (filledBuckets > 0) {
    // The first filled bucket at or after the last one; the queue is not empty, so there is one.
    const uint32_t from = last & kMask;
    uint32_t word = from >> 6;
    uint64_t bits = q.filled[word] & (~uint64_t(0) << (from & 63));
    while (bits == 0) {
      word = (word + 1) & (kRing / 64 - 1);
      bits = q.filled[word];
    }
    const uint32_t b = word * 64 + uint32_t(std::countr_zero(bits));
    last += (b - from) & kMask;
    const Buckets::Link top = q.pool[q.head[b]];
    q.head[b] = top.next;
    if (top.next == kNoLink) {
      q.filled[word] &= ~(uint64_t(1) << (b & 63));
      --filledBuckets;
    }
    const int32_t score = int32_t(last);
    const size_t at = top.node;
    // A node reached more cheaply since this push was expanded with its better score.
    if (score > reached_[at]) continue;
    // The neighbours' fields at fixed distances from the node's own.
    int32_t* const reached = reached_ + at;
    const uint16_t* const cost = cost_ + at;
    const uint8_t* const remaining = remaining_ + at;
    auto relax = [&]<int Offset, int Weight>() {
      const int32_t s = score + cost[Offset] + Weight * remaining[Offset];
      if (s >= reached[Offset]) return;  // no better, or the border ring
      reached[Offset] = s;
      parent_[at + Offset] = uint16_t(at);
      push(uint32_t(s), int(at) + Offset);
    };
    relax.template operator()<-1, 7>();
    relax.template operator()<-kRow - 1, 10>();
    relax.template operator()<-kRow, 7>();
    relax.template operator()<-kRow + 1, 10>();
    relax.template operator()<1, 7>();
    relax.template operator()<kRow + 1, 10>();
    relax.template operator()<kRow, 7>();
    relax.template operator()<kRow - 1, 10>();
    // Reached from its first neighbour to be expanded, the destination is settled, as in the
    // heap's search.
    if (reached_[goal] != kUnreached) {
      settled = routeHasNoTies(start, goal);
      break;
    }
  }
  // The buckets still filled lie at or after the last one taken: each is emptied, word by word.
  for (uint32_t word = (last & kMask) >> 6; filledBuckets > 0; word = (word + 1) & (kRing / 64 - 1)) {
    for (uint64_t bits = q.filled[word]; bits != 0; bits &= bits - 1, --filledBuckets)
      q.head[word * 64 + uint32_t(std::countr_zero(bits))] = kNoLink;
    q.filled[word] = 0;
  }
  return settled;
}

// Whether the heap's order would give the same route. Every step into a node other than the
// destination adds at least 7, so when the destination is first reached every node scoring
// below the expanded one has been expanded, and every node scoring the same already has that
// score. A node takes its parent from the first neighbour to reach it with its best score; of
// those neighbours the ones with the lowest score come first, so the parent is beyond doubt
// when no other neighbour has the parent's score with a step that gives the same best score.
// For the destination every step gives the same score, so no other neighbour may have the
// parent's score at all.
bool VLPathFinder::routeHasNoTies(int start, int goal) const {
  static constexpr int kStep[8] = {-1, -kRow - 1, -kRow, -kRow + 1, 1, kRow + 1, kRow, kRow - 1};
  static constexpr int kWeight[8] = {7, 10, 7, 10, 7, 10, 7, 10};
  const int32_t parentScore = reached_[parent_[goal]];
  int ties = 0;
  for (int step : kStep) ties += reached_[goal + step] == parentScore;
  if (ties > 1) return false;
  for (int at = parent_[goal], guard = 0; at != start && guard < kCells; at = parent_[at], ++guard) {
    const int from = parent_[at];
    const int32_t score = reached_[from];
    for (int k = 0; k < 8; ++k) {
      const int other = at + kStep[k];
      if (other != from && reached_[other] == score &&
          score + cost_[at] + kWeight[k] * remaining_[at] == reached_[at])
        return false;
    }
  }
  return true;
}

bool VLPathFinder::searchInHeapOrder(int start, int goal) {
  Search search(*this);
  search.push(0, start);
  while (!search.empty()) {
    int32_t score = 0;
    const int at = search.pop(score);
    // The destination's route is settled as soon as the destination is reached: every step
    // into it costs the same, its cost, with no distance remaining, and no entry still queued
    // or queued later scores below the one that reached it, so nothing can reach it more
    // cheaply; and every node on the route was expanded before. So the search ends there,
    // with the route it would find by running on until it takes the destination out.
    if (at == goal || reached_[goal] != kUnreached) return true;
    // An entry whose node has since been reached more cheaply was expanded already with the
    // better score; expanding it again could improve no neighbour, so it is only taken out.
    if (score > reached_[at]) continue;
    search.makeRoom();
    // The eight directions in the order they are tried, each with its weight of the
    // remaining distance: 7 straight, 10 diagonal.
    search.relax<-1, 7>(score, at);
    search.relax<-kRow - 1, 10>(score, at);
    search.relax<-kRow, 7>(score, at);
    search.relax<-kRow + 1, 10>(score, at);
    search.relax<1, 7>(score, at);
    search.relax<kRow + 1, 10>(score, at);
    search.relax<kRow, 7>(score, at);
    search.relax<kRow - 1, 10>(score, at);
  }
  return false;
}

bool VLPathFinder::findPath(fnd::Point source, fnd::Point destination, fnd::Array& result) {
  const int sx = int(source.x + 1), sy = int(source.y + 1);
  const int dx = int(destination.x + 1), dy = int(destination.y + 1);
  // A start on or beyond the border has no route; neither has a destination off the map.
  if (!onMap(sx, sy) || !onMap(dx, dy)) return false;
  const int start = sy * kRow + sx, goal = dy * kRow + dx;
  // The remaining distance of every node, once per search, so that a step reads it instead of
  // working it out from the node's coordinates. Eight nodes a word: the sums stay below 256, so
  // no byte carries into the next. Each row's last word runs into the next row, which overwrites
  // it; the array has a word's room at the end for the last row.
  uint8_t column[kRow + 6];
  for (int x = 0; x < kRow + 6; ++x) column[x] = uint8_t(std::abs(x - dx));
  uint64_t columnWords[(kRow + 6) / 8];
  std::memcpy(columnWords, column, sizeof columnWords);
  for (int y = 0; y < kNodes; ++y) {
    const uint64_t row = uint64_t(std::abs(y - dy)) * 0x0101010101010101ULL;
    uint8_t* r = remaining_ + y * kRow;
    for (int i = 0; i < (kRow + 6) / 8; ++i) {
      const uint64_t sum = columnWords[i] + row;
      std::memcpy(r + 8 * i, &sum, 8);
    }
  }
  bool found = true;
  if (start != goal && !searchByScore(start, goal)) {
    forgetReached();
    found = searchInHeapOrder(start, goal);
  }
  if (found) {
    tempResult_.clear();
    int at = goal;
    // At most one step per node: a parent chain can never be longer than the grid.
    for (int guard = 0; at != start && guard < kCells; ++guard) {
      tempResult_.emplace_back(int16_t(at % kRow), int16_t(at / kRow));
      at = parent_[at];
    }
  }
  forgetReached();
  if (found) {
    result.reserve(result.size() + tempResult_.size());
    for (auto it = tempResult_.rbegin(); it != tempResult_.rend(); ++it)
      result.push_back(fnd::Value(int32_t((it->second - 1) * kTiles + (it->first - 1))));
  }
  return found;
}
