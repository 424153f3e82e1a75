#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <queue>
#include <random>
#include <tuple>
#include <vector>

#include "Farm/VLPathFinder.h"

namespace {

std::vector<int> route(VLPathFinder& pf, fnd::Point s, fnd::Point d, bool* found = nullptr) {
  fnd::Array out;
  bool ok = pf.findPath(s, d, out);
  if (found) *found = ok;
  std::vector<int> tags;
  for (auto& v : out) tags.push_back(v.intValue());
  return tags;
}

std::vector<int> tagsOf(std::initializer_list<std::pair<int, int>> tiles) {
  std::vector<int> t;
  for (auto [x, y] : tiles) t.push_back(x + 80 * y);
  return t;
}

TEST(PathFinder, RoutesOnTheDefaultGrid) {
  VLPathFinder pf;
  struct Case {
    fnd::Point s, d;
    std::vector<int> want;
  } cases[] = {
      {{40, 40}, {41, 40}, {3241}},
      {{40, 40}, {43, 43}, {3321, 3402, 3483}},
      {{0, 0}, {5, 5}, {81, 162, 243, 324, 405}},
  };
  for (auto& c : cases) {
    for (int run = 0; run < 2; ++run) {  // the same search twice gives the same route
      bool found = false;
      EXPECT_EQ(route(pf, c.s, c.d, &found), c.want) << c.s.x << "," << c.s.y << " run " << run;
      EXPECT_TRUE(found);
      EXPECT_TRUE(pf.usedPathArray().empty());
    }
  }
}

TEST(PathFinder, FollowsARoad) {
  VLPathFinder pf;
  for (int x = 30; x <= 50; ++x) pf.changeCost(1, x, 40);
  std::vector<int> want = tagsOf({{31, 40}});
  for (int x = 32; x <= 49; ++x) want.push_back(x + 80 * 40);
  want.push_back(50 + 80 * 41);
  for (int run = 0; run < 2; ++run) EXPECT_EQ(route(pf, {30, 41}, {50, 41}), want);
  std::vector<int> along;
  for (int x = 31; x <= 50; ++x) along.push_back(x + 80 * 40);
  EXPECT_EQ(route(pf, {30, 40}, {50, 40}), along);
}

TEST(PathFinder, SameTileAndUnreachableDestinations) {
  VLPathFinder pf;
  bool found = false;
  EXPECT_TRUE(route(pf, {40, 40}, {40, 40}, &found).empty());
  EXPECT_TRUE(found);
  fnd::Array out{fnd::Value(7)};
  EXPECT_FALSE(pf.findPath({40, 40}, {90, 90}, out));
  ASSERT_EQ(out.size(), 1u);  // untouched
  EXPECT_EQ(out[0].intValue(), 7);
  // The border ring around the map is not a destination either.
  EXPECT_FALSE(pf.findPath({40, 40}, {-1, 40}, out));
  EXPECT_FALSE(pf.findPath({40, 40}, {80, 40}, out));
  EXPECT_EQ(out.size(), 1u);
}

void expectWalkable(const std::vector<int>& r, fnd::Point s, fnd::Point d) {
  int px = int(s.x), py = int(s.y);
  for (int tag : r) {
    ASSERT_GE(tag, 0);
    ASSERT_LT(tag, 6400);
    int x = tag % 80, y = tag / 80;
    EXPECT_LE(std::abs(x - px), 1) << "jump at " << tag;
    EXPECT_LE(std::abs(y - py), 1) << "jump at " << tag;
    px = x;
    py = y;
  }
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r.back(), int(d.x) + 80 * int(d.y));
}

// Beside the map's edge the ring of nodes around the map (cost 65500) would be the cheapest way
// past the dearest tiles (65535), but a route never leaves the map: such a step would come out as
// a tag of the far side of the map, or a negative one.
TEST(PathFinder, NeverLeavesTheMap) {
  VLPathFinder pf;
  for (int y = 41; y <= 44; ++y)
    for (int x = 0; x <= 2; ++x) {
      pf.changeCost(65535, x, y);
      pf.changeCost(65535, 79 - x, y);
      pf.changeCost(65535, y, x);
    }
  struct Case {
    fnd::Point s, d;
  } cases[] = {{{0, 40}, {0, 45}}, {{79, 40}, {79, 45}}, {{40, 0}, {45, 0}}, {{0, 0}, {79, 79}}};
  for (auto& c : cases) {
    bool found = false;
    auto r = route(pf, c.s, c.d, &found);
    ASSERT_TRUE(found);
    expectWalkable(r, c.s, c.d);
  }
}

TEST(PathFinder, CostsAreClampedAndBounded) {
  VLPathFinder pf;
  EXPECT_EQ(pf.nodeCost(40, 40), 500);
  EXPECT_EQ(pf.nodeCost(10, 40), 65500);
  pf.changeCost(1, 0, 0);
  EXPECT_EQ(pf.nodeCost(-5, -5), 1);
  pf.changeCost(7, 80, 80);  // ignored
  pf.changeCost(7, -1, 3);   // ignored
  EXPECT_EQ(pf.nodeCost(79, 79), 65500);
  EXPECT_EQ(pf.nodeCost(0, 3), 65500);
  pf.changeCost(9, 79, 79);
  EXPECT_EQ(pf.nodeCost(200, 200), 9);
  pf.clearCostData();
  EXPECT_EQ(pf.nodeCost(0, 0), 65500);
}

}  // namespace

// The search read plainly: the grid as 82 x 82 records, every popped entry expanded with its own
// score, a fresh grid per search. The game's finder must give the same answer and the same route
// for every pair, since the order of equal scores is what picks among equal routes.
class PlainSearch {
 public:
  explicit PlainSearch(const VLPathFinder& costs) {
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x) cost_[y + 1][x + 1] = uint16_t(costs.nodeCost(x, y));
  }
  bool find(int sx, int sy, int dx, int dy, std::vector<int>& out) {
    struct E {
      int x, y, score;
    };
    std::vector<E> q;
    int acc[82][82] = {};
    int px[82][82] = {}, py[82][82] = {};
    auto up = [&](size_t i) {
      while (i > 0 && q[(i - 1) / 2].score > q[i].score) {
        std::swap(q[(i - 1) / 2], q[i]);
        i = (i - 1) / 2;
      }
    };
    auto pop = [&] {
      E top = q.front(), last = q.back();
      q.pop_back();
      if (q.empty()) return top;
      size_t hole = 0;
      while (2 * hole + 2 < q.size()) {
        size_t l = 2 * hole + 1, r = l + 1, c = q[l].score < q[r].score ? l : r;
        q[hole] = q[c];
        hole = c;
      }
      if (2 * hole + 1 < q.size()) {
        q[hole] = q[2 * hole + 1];
        hole = 2 * hole + 1;
      }
      q[hole] = last;
      up(hole);
      return top;
    };
    static constexpr int kStep[8][3] = {{-1, 0, 7}, {-1, -1, 10}, {0, -1, 7}, {1, -1, 10},
                                        {1, 0, 7},  {1, 1, 10},   {0, 1, 7},  {-1, 1, 10}};
    ++sx, ++sy, ++dx, ++dy;
    q.push_back({sx, sy, 0});
    while (!q.empty()) {
      E e = pop();
      if (e.x == dx && e.y == dy) {
        std::vector<int> back;
        for (int x = dx, y = dy; !(x == sx && y == sy);) {
          back.push_back((y - 1) * 80 + (x - 1));
          int nx = px[y][x], ny = py[y][x];
          x = nx, y = ny;
        }
        out.assign(back.rbegin(), back.rend());
        return true;
      }
      for (auto& s : kStep) {
        int nx = e.x + s[0], ny = e.y + s[1];
        if (nx < 1 || nx > 80 || ny < 1 || ny > 80) continue;
        int score = e.score + cost_[ny][nx] + (std::abs(nx - dx) + std::abs(ny - dy)) * s[2];
        if (acc[ny][nx] != 0 && score >= acc[ny][nx]) continue;
        acc[ny][nx] = score;
        px[ny][nx] = e.x, py[ny][nx] = e.y;
        q.push_back({nx, ny, score});
        up(q.size() - 1);
      }
    }
    return false;
  }

 private:
  uint16_t cost_[82][82] = {};
};

// Farm-like grids: roads, carpets, open land, blocked objects, and the dearest untouched land.
TEST(PathFinder, FurnishedGridsGiveThePlainSearchsRoutes) {
  struct Grid {
    const char* name;
    uint32_t seed;
    int blockedOneIn;
  } grids[] = {{"default costs", 0, 0}, {"a sparse farm", 11, 7}, {"a crowded farm", 42, 3}};
  for (const Grid& g : grids) {
    VLPathFinder pf;
    std::mt19937 rng(g.seed);
    if (g.seed != 0)
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
          uint16_t c = 500;
          if (x < 8 || y > 72) c = 65500;
          else if (rng() % g.blockedOneIn == 0) c = 9999;
          else if (rng() % 5 == 0) c = 30;
          if (x % 8 == 0 || y % 8 == 0) c = 1;
          pf.changeCost(c, x, y);
        }
    PlainSearch plain(pf);
    for (int i = 0; i < 500; ++i) {
      int sx = int(rng() % 80), sy = int(rng() % 80), dx = int(rng() % 80), dy = int(rng() % 80);
      std::vector<int> want;
      bool wantFound = plain.find(sx, sy, dx, dy, want);
      bool found = false;
      auto got = route(pf, {double(sx), double(sy)}, {double(dx), double(dy)}, &found);
      ASSERT_EQ(found, wantFound) << g.name << " route " << i;
      ASSERT_EQ(got, want) << g.name << " route " << i << " from " << sx << "," << sy << " to " << dx << "," << dy;
    }
  }
}

// A search ends as soon as it reaches the destination, which for a dear destination is long
// before the destination would come out of the queue; free tiles (cost 0) add steps that score
// only their distance. The routes are still the plain search's.
TEST(PathFinder, DearDestinationsAndFreeTilesGiveThePlainSearchsRoutes) {
  static constexpr uint16_t kCosts[] = {0, 0, 1, 500, 9999, 65535};
  for (uint32_t seed : {5u, 6u}) {
    VLPathFinder pf;
    std::mt19937 rng(seed);
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x) pf.changeCost(kCosts[rng() % 6], x, y);
    PlainSearch plain(pf);
    for (int i = 0; i < 300; ++i) {
      int sx = int(rng() % 80), sy = int(rng() % 80), dx = 0, dy = 0;
      do {
        dx = int(rng() % 80), dy = int(rng() % 80);
      } while (pf.nodeCost(dx, dy) < 9999);
      std::vector<int> want;
      bool wantFound = plain.find(sx, sy, dx, dy, want);
      bool found = false;
      auto got = route(pf, {double(sx), double(sy)}, {double(dx), double(dy)}, &found);
      ASSERT_EQ(found, wantFound) << "seed " << seed << " route " << i;
      ASSERT_EQ(got, want) << "seed " << seed << " route " << i << " from " << sx << "," << sy << " to " << dx << "," << dy;
    }
  }
}

namespace {

// A textbook search with a queue that takes equal scores first come, first served: its least score
// is the one every order of equal scores reaches, its route the one that order picks.
struct FirstComeSearch {
  int64_t score = -1;
  std::vector<int> route;
};
FirstComeSearch firstComeSearch(const VLPathFinder& pf, int sx, int sy, int dx, int dy) {
  using Entry = std::tuple<int64_t, int64_t, int>;  // score, push count, tile
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> q;
  std::vector<int64_t> best(6400, INT64_MAX);
  std::vector<int> parent(6400, -1);
  const int start = sy * 80 + sx, goal = dy * 80 + dx;
  int64_t pushes = 0;
  best[start] = 0;
  q.push({0, pushes++, start});
  FirstComeSearch out;
  while (!q.empty()) {
    auto [score, order, at] = q.top();
    q.pop();
    if (score > best[at]) continue;
    if (at == goal) {
      out.score = score;
      for (int t = goal; t != start; t = parent[t]) out.route.insert(out.route.begin(), t);
      return out;
    }
    for (int ny = at / 80 - 1; ny <= at / 80 + 1; ++ny)
      for (int nx = at % 80 - 1; nx <= at % 80 + 1; ++nx) {
        if (nx < 0 || nx >= 80 || ny < 0 || ny >= 80 || ny * 80 + nx == at) continue;
        const int weight = nx != at % 80 && ny != at / 80 ? 10 : 7;
        const int64_t s = score + pf.nodeCost(nx, ny) + weight * (std::abs(nx - dx) + std::abs(ny - dy));
        if (s >= best[ny * 80 + nx]) continue;
        best[ny * 80 + nx] = s;
        parent[ny * 80 + nx] = at;
        q.push({s, pushes++, ny * 80 + nx});
      }
  }
  return out;
}

// The score a route's steps add up to: each step's tile cost and its remaining distance at the
// step's weight.
int64_t scoreOf(const VLPathFinder& pf, int sx, int sy, int dx, int dy, const std::vector<int>& route) {
  int64_t score = 0;
  for (int tag : route) {
    const int x = tag % 80, y = tag / 80;
    const int weight = x != sx && y != sy ? 10 : 7;
    score += pf.nodeCost(x, y) + weight * (std::abs(x - dx) + std::abs(y - dy));
    sx = x, sy = y;
  }
  return score;
}

}  // namespace

// Maps of few distinct costs, where many routes tie: every route is the plain search's, with the
// least score; and on some of them another order of equal scores picks another route, so the
// finder's own queue order is what keeps those routes.
TEST(PathFinder, TiedMapsGiveThePlainSearchsRoutesAtTheLeastScore) {
  struct Palette {
    const char* name;
    std::vector<uint16_t> costs;
  } palettes[] = {{"level land", {500}},
                  {"roads through land", {1, 1, 500}},
                  {"free and cheap tiles", {0, 1}},
                  {"every kind of tile", {0, 1, 30, 50, 500, 9999, 65535}},
                  {"near costs", {7, 10, 14, 20}}};
  int decidedByOrder = 0;
  for (const Palette& p : palettes)
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      VLPathFinder pf;
      std::mt19937 rng(seed * 7919 + uint32_t(p.costs.size()));
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) pf.changeCost(p.costs[rng() % p.costs.size()], x, y);
      PlainSearch plain(pf);
      for (int i = 0; i < 120; ++i) {
        int sx = int(rng() % 80), sy = int(rng() % 80);
        // Every fourth route is a short one, where the first steps decide most.
        int dx = i % 4 == 0 ? std::clamp(sx + int(rng() % 7) - 3, 0, 79) : int(rng() % 80);
        int dy = i % 4 == 0 ? std::clamp(sy + int(rng() % 7) - 3, 0, 79) : int(rng() % 80);
        std::vector<int> want;
        ASSERT_TRUE(plain.find(sx, sy, dx, dy, want));
        bool found = false;
        auto got = route(pf, {double(sx), double(sy)}, {double(dx), double(dy)}, &found);
        ASSERT_TRUE(found);
        ASSERT_EQ(got, want) << p.name << " map " << seed << " route " << i << " from " << sx << "," << sy << " to " << dx
                             << "," << dy;
        const FirstComeSearch other = firstComeSearch(pf, sx, sy, dx, dy);
        EXPECT_EQ(scoreOf(pf, sx, sy, dx, dy, got), other.score) << p.name << " map " << seed << " route " << i;
        decidedByOrder += other.route != want;
      }
    }
  EXPECT_GT(decidedByOrder, 0);
}
