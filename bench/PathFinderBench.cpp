// The rabbit's route search on a crowded 80 x 80 grid: 500 fixed routes through our path finder,
// and the same routes through Boost.Graph's A* on the same 8-connected grid as a yardstick (node
// costs as the weights of the edges into them, the straight step's weighted Manhattan distance as
// the heuristic): the two "items_per_second" are the figure to compare.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include "Farm/VLPathFinder.h"
#include "crypto/Random.h"

namespace {

// Roads every 8 rows and columns, decorations scattered over a third of the cells, and blocked
// 6 x 6 blocks in a checker pattern.
void furnish(VLPathFinder& pf, cry::Random& rng) {
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) {
      uint16_t c = 500;
      if ((x / 6 + y / 6) % 3 == 0) c = 9999;
      else if (rng.random() % 3 == 0) c = 9999;
      else if (rng.random() % 5 == 0) c = 30;
      if (x % 8 == 0 || y % 8 == 0) c = 1;
      pf.changeCost(c, x, y);
    }
}

struct Routes {
  VLPathFinder pf;
  std::vector<std::pair<fnd::Point, fnd::Point>> pairs;
  Routes() {
    cry::Random rng(42);
    furnish(pf, rng);
    for (int i = 0; i < 500; ++i)
      pairs.push_back({{double(rng.random() % 80), double(rng.random() % 80)},
                       {double(rng.random() % 80), double(rng.random() % 80)}});
  }
};

void reportRoutes(benchmark::State& state, std::vector<double>& times, size_t found) {
  std::sort(times.begin(), times.end());
  state.counters["median_us"] = times[times.size() / 2];
  state.counters["p99_us"] = times[times.size() * 99 / 100];
  state.counters["worst_us"] = times.back();
  state.counters["found"] = double(found) / double(times.size());
  state.SetItemsProcessed(int64_t(times.size()));
}

void BM_PathFinderRoute(benchmark::State& state) {
  Routes r;
  std::vector<double> times;
  times.reserve(r.pairs.size() * 64);
  size_t found = 0;
  for (auto _ : state) {
    for (auto& [s, d] : r.pairs) {
      fnd::Array route;
      auto t0 = std::chrono::steady_clock::now();
      found += r.pf.findPath(s, d, route);
      auto t1 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(route);
      times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
  }
  reportRoutes(state, times, found);
}
// Worst case: a third of the cells blocked at random, so routes wind round most of the map.
BENCHMARK(BM_PathFinderRoute)->Unit(benchmark::kMillisecond);

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, int>>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

struct GoalReached {};

class StopAtGoal : public boost::default_astar_visitor {
 public:
  explicit StopAtGoal(Vertex goal) : goal_(goal) {}
  void examine_vertex(Vertex v, const Graph&) const {
    if (v == goal_) throw GoalReached{};
  }

 private:
  Vertex goal_;
};

class WeightedManhattan : public boost::astar_heuristic<Graph, int> {
 public:
  explicit WeightedManhattan(Vertex goal) : gx_(int(goal % 80)), gy_(int(goal / 80)) {}
  int operator()(Vertex v) const { return 7 * (std::abs(int(v % 80) - gx_) + std::abs(int(v / 80) - gy_)); }

 private:
  int gx_, gy_;
};

void BM_BoostAStarRoute(benchmark::State& state) {
  Routes r;
  Graph g(80 * 80);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int nx = x + dx, ny = y + dy;
          if ((dx == 0 && dy == 0) || nx < 0 || nx >= 80 || ny < 0 || ny >= 80) continue;
          boost::add_edge(Vertex(y * 80 + x), Vertex(ny * 80 + nx), r.pf.nodeCost(nx, ny), g);
        }
  std::vector<Vertex> parent(80 * 80);
  std::vector<int> distance(80 * 80), rank(80 * 80);
  std::vector<boost::default_color_type> color(80 * 80);
  std::vector<double> times;
  times.reserve(r.pairs.size() * 64);
  size_t found = 0;
  for (auto _ : state) {
    for (auto& [s, d] : r.pairs) {
      const Vertex from = Vertex(int(s.y) * 80 + int(s.x)), to = Vertex(int(d.y) * 80 + int(d.x));
      std::vector<int> route;
      auto t0 = std::chrono::steady_clock::now();
      try {
        boost::astar_search(g, from, WeightedManhattan(to),
                            boost::visitor(StopAtGoal(to))
                                .predecessor_map(boost::make_iterator_property_map(parent.begin(), boost::get(boost::vertex_index, g)))
                                .distance_map(boost::make_iterator_property_map(distance.begin(), boost::get(boost::vertex_index, g)))
                                .rank_map(boost::make_iterator_property_map(rank.begin(), boost::get(boost::vertex_index, g)))
                                .color_map(boost::make_iterator_property_map(color.begin(), boost::get(boost::vertex_index, g))));
      } catch (const GoalReached&) {
        for (Vertex v = to; v != from; v = parent[v]) route.push_back(int(v));
        std::reverse(route.begin(), route.end());
        ++found;
      }
      auto t1 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(route);
      times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
  }
  reportRoutes(state, times, found);
}
BENCHMARK(BM_BoostAStarRoute)->Unit(benchmark::kMillisecond);

}  // namespace
