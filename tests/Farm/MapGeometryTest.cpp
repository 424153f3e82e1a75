#include "FarmFixture.h"

namespace {

using MapGeometry = FarmFixture;

TEST_F(MapGeometry, PointToTileInvertsTileToPointOnEveryCell) {
  int wrong = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) {
      const eng::Vec2 t{float(x), float(y)};
      const eng::Vec2 back = mapU->convertNodeSpaceToTilePosition2(mapU->positionAt(t));
      if (back.x != t.x || back.y != t.y) ++wrong;
      if (mapU->tileTagByTilePosition(t) != unsigned(x + 80 * y)) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(MapGeometry, FarPointsClampToTheEdges) {
  struct Case {
    eng::Vec2 p, want;
  } cases[] = {
      {{-100000, 1600}, {0, 79}},  // far left
      {{100000, 1600}, {79, 0}},   // far right
      {{3200, 100000}, {0, 0}},    // far above
      {{3200, -100000}, {79, 79}}, // far below
  };
  for (auto& c : cases) {
    eng::Vec2 t = mapU->convertNodeSpaceToTilePosition2(c.p);
    EXPECT_EQ(t.x, c.want.x) << c.p.x << "," << c.p.y;
    EXPECT_EQ(t.y, c.want.y) << c.p.x << "," << c.p.y;
  }
  EXPECT_EQ(mapU->tileTagByTilePosition({-3, -2}), 0u);
}

TEST_F(MapGeometry, DepthsTagsAndGaps) {
  EXPECT_EQ(VLMapUtility::calcDepth({3, 4}), 487);
  EXPECT_EQ(VLMapUtility::calcRoadDepth({3, 4}), 327);
  EXPECT_EQ(VLMapUtility::calcCarpetDepth({3, 4}), 167);
  EXPECT_EQ(VLMapUtility::calcGroundDepth({3, 4}), 7);
  EXPECT_EQ(VLMapUtility::calcUnknownMarketDepth({3, 4}), 491);
  EXPECT_EQ(VLMapUtility::marketDepth({3, 4}), 485);
  EXPECT_EQ(VLMapUtility::tileDepth({3, 4}, 13), 167);
  EXPECT_EQ(VLMapUtility::tileDepth({3, 4}, 7), 327);
  EXPECT_EQ(VLMapUtility::tileDepth({3, 4}, 14), 7);
  EXPECT_EQ(VLMapUtility::tileDepth({3, 4}, 2), 487);
  EXPECT_EQ(mapU->rabbitTag(100), 271);
  EXPECT_EQ(VLMapUtility::animDecoTag(1), 10000);
  const eng::Vec2 p{100, 200};
  EXPECT_EQ(mapU->wakuGap(p, 11).y, 200);
  EXPECT_EQ(mapU->wakuGap(p, 22).y, 220);
  const float lifts[] = {0, 20, 60, 60, 80, 0};
  for (int st = 0; st <= 5; ++st) EXPECT_EQ(mapU->tileGap(p, 22, st).y, 200 + lifts[st]) << st;
}

TEST_F(MapGeometry, ScrollClampAndPlayArea) {
  map->setScale(1);
  map->setAnchorPoint({0, 0});
  const eng::Size win = eng::Director::shared().winSize();
  eng::Vec2 lo = mapU->mapFix({-1e6f, -1e6f});
  eng::Vec2 hi = mapU->mapFix({1e6f, 1e6f});
  EXPECT_FLOAT_EQ(lo.x, win.width - 4360);
  EXPECT_FLOAT_EQ(lo.y, win.height - 2310);
  EXPECT_FLOAT_EQ(hi.x, -1950);
  EXPECT_FLOAT_EQ(hi.y, -980);
  user->status()->setMapDebug(true);
  EXPECT_EQ(mapU->mapFix({1e6f, 1e6f}).x, 1e6f);

  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{19, 31, true}, {18, 31, false}, {60, 48, true}, {61, 48, false}, {31, 19, true},
               {31, 18, false}, {48, 60, true}, {48, 61, false}, {20, 30, false}, {40, 40, true}};
  for (auto& c : cases) EXPECT_EQ(VLMapUtility::isInsideMap({float(c.x), float(c.y)}), c.inside) << c.x << "," << c.y;
  EXPECT_FALSE(VLMapUtility::tileCheck({49, 49}, 22));
  EXPECT_TRUE(VLMapUtility::tileCheck({48, 48}, 22));
}

TEST_F(MapGeometry, PlacementAndWalkerChecks) {
  EXPECT_TRUE(mapU->AreaEmptyCheck({40, 40}, 22));
  EXPECT_FALSE(mapU->AreaEmptyCheck({40, 40}, 33));
  mapU->setCell(39, 39, 1);
  EXPECT_FALSE(mapU->AreaEmptyCheck({40, 40}, 22));
  EXPECT_TRUE(mapU->AreaEmptyCheck({40, 40}, 11));
  EXPECT_EQ(mapU->centerTilePosition({39, 39}).x, 40);
  EXPECT_EQ(mapU->centerTilePosition({39, 39}).y, 40);
  for (int v : {4, 5, 8, 12, 17, 22}) {
    mapU->setCell(41, 41, v);
    EXPECT_FALSE(mapU->barrierTileCheck({41, 41}, 11)) << v;
  }
  mapU->setCell(41, 41, 10);  // a decoration without a record: walkable
  EXPECT_TRUE(mapU->barrierTileCheck({41, 41}, 11));
  mapU->setCell(41, 41, 0);
  EXPECT_TRUE(mapU->barrierTileCheck({41, 41}, 11));
  EXPECT_FALSE(mapU->barrierTileCheck({10, 10}, 11));
}

TEST_F(MapGeometry, OwnFarmBorder) {
  user->setExpandLevel(1);
  mapU->setupMapBoundary();
  size_t onBatches = 0;
  for (auto& b : mapU->boundaryBatches()) onBatches += b ? b->childrenCount() : 0;
  EXPECT_EQ(onBatches, 18u);
}

}  // namespace
