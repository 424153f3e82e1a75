#include <gtest/gtest.h>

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
