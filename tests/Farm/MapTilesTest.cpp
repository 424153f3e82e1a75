/*
 * Drives the map model of FarmFixture and checks that its separate views of a tile agree: the
 * stored record in user->Tiles(), the value in cell(), the route cost in pathFinder() and the
 * sprite on the map. Tiles get in by two routes: tileMake, tileUpdate and tileMove change a live
 * farm, while records written straight into user->Tiles() stand for a saved farm and are taken up
 * by loadTiles, putTile or updateTiles. Growth and rewards are tested by stepping time with
 * advance to just before and just after a due moment. Tests that need other item rows replace
 * tables and then build mapU anew.
 */
#include "FarmFixture.h"

#include "TestSupport.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"

#include <map>

namespace {

using MapTiles = FarmFixture;

// Takes whole cells and returns null where no record is found, which several tests use to prove a
// removal. Where a record must exist, assert the pointer before using it.
TileData* at(VLMapUtility& u, int x, int y) { return u.tileDataByTilePosition({float(x), float(y)}); }

TEST_F(MapTiles, NewFarmLayout) {
  mapU->defaultExpandableTile();
  mapU->setupDefaultTree();
  // A market can be stored as four records of gid 24 with levels 0 to 3, as MarketDiscovery shows,
  // so counting level 0 alone gives one per object.
  std::map<int, int> pieces;  // gid -> count of level-0 pieces
  for (auto& [k, v] : user->Tiles())
    if (auto* t = v.objectAs<TileData>(); t && t->level() == 0) ++pieces[t->GID()];
  EXPECT_EQ(pieces[23], 32);
  EXPECT_EQ(pieces[24], 8);
  EXPECT_EQ(user->status()->expandInfo().size(), 32u);
  EXPECT_FALSE(user->status()->expandInfo().contains(fnd::Value(VLMapUtility::expandInfoKey(40, 40))));
  TileData* tree = at(*mapU, 40, 40);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->ID(), 101);
  // The starting tree counts as a purchase of item 101, just as if the player had bought it.
  EXPECT_EQ(user->purchaseNumber().get(fnd::Value(101)).intValue(), 1);
  EXPECT_TRUE(user->status()->isInitializedMap());
  // The tree's zero crop time ripens it at the poll floor.
  advance(0.5);
  EXPECT_EQ(at(*mapU, 40, 40)->GID(), 17);
  // Blocks and markets block the rabbit; the free block does not.
  EXPECT_EQ(mapU->pathFinder().nodeCost(46, 40), 9999);
  EXPECT_EQ(mapU->pathFinder().nodeCost(45, 39), 9999);
  EXPECT_EQ(mapU->pathFinder().nodeCost(28, 28), 9999);
  // The anchor cell holds the object's gid, while another cell under the same object holds 1. Both
  // cost 9999 to enter, so route checks do not depend on hitting the anchor.
  EXPECT_EQ(mapU->cell(46, 40), 23);
  EXPECT_EQ(mapU->cell(45, 39), 1);
}

TEST_F(MapTiles, BlockRulesAndPurchase) {
  mapU->defaultExpandableTile();
  // An inner-edge block (x + y = 56) next to the bought start block.
  TileData* b = at(*mapU, 34, 22);
  ASSERT_TRUE(b);
  EXPECT_FALSE(mapU->checkExpandable(*b));  // its open sides lead to blocks still offered
  // Blocks lie 6 cells apart, so 46,40 touches the start block at 40,40 and can be bought at once.
  TileData* near = at(*mapU, 46, 40);
  ASSERT_TRUE(near);
  EXPECT_TRUE(mapU->checkExpandable(*near));
  // Two steps out from the start (40 + 2 * 6). It opens only when 46,40 between them is gone,
  // which the last check of this test confirms.
  TileData* far = at(*mapU, 52, 40);
  EXPECT_FALSE(mapU->checkExpandable(*far));
  mapU->removeExpandableBlock({46, 40});
  EXPECT_FALSE(at(*mapU, 46, 40));
  EXPECT_FALSE(user->status()->expandInfo().contains(fnd::Value(VLMapUtility::expandInfoKey(46, 40))));
  // A cell beside the anchor is read here, to show that the purchase frees the block's ground and
  // not just its anchor: 500 is the cost of open land, against 9999 for a blocked cell.
  EXPECT_EQ(mapU->pathFinder().nodeCost(47, 41), 500);
  EXPECT_EQ(mapU->cell(46, 40), 0);
  EXPECT_TRUE(mapU->checkExpandable(*at(*mapU, 52, 40)));
}

TEST_F(MapTiles, OlderLayoutUpgrade) {
  for (int y = 28; y <= 52; y += 6)
    for (int x = 28; x <= 52; x += 6)
      if (!(x == 40 && y == 40) && !((x == 28 || x == 52) && (y == 28 || y == 52))) mapU->addExpandableBlock({float(x), float(y)});
  // The loop visits a 5 by 5 grid and skips the centre and the four corners, which leaves 20
  // blocks. The 12 that the update adds bring that to 32, the number a new farm starts with.
  const size_t before = user->status()->expandInfo().size();
  mapU->updateExpandableTile();
  EXPECT_EQ(user->status()->expandInfo().size() - before, 12u);
  for (auto [x, y] : {std::pair{34, 22}, {58, 46}, {22, 40}, {40, 58}})
    EXPECT_TRUE(user->status()->expandInfo().contains(fnd::Value(VLMapUtility::expandInfoKey(x, y)))) << x << "," << y;
  // The update brings more than blocks: a market of gid 24 now stands out at 64,40, and the second
  // map flag is set.
  EXPECT_EQ(at(*mapU, 64, 40)->GID(), 24);
  EXPECT_TRUE(user->status()->isInitializedMap2());
}

TEST_F(MapTiles, MarketDiscovery) {
  mapU->defaultExpandableTile();
  TileData* fog = at(*mapU, 28, 28);
  ASSERT_TRUE(fog);
  EXPECT_FALSE(mapU->isMarketUnlockable(*fog));
  // Block 34,28 is the neighbour 6 cells to the right of the market's block. Removing it gives the
  // market an open side, which is what makes it unlockable.
  mapU->removeExpandableBlock({34, 28});
  EXPECT_TRUE(mapU->isMarketUnlockable(*at(*mapU, 28, 28)));
  mapU->unlockMarket(*at(*mapU, 28, 28));
  UserData& st = *user->status();
  ASSERT_EQ(st.discoveredMarket().size(), 1u);
  // Two positions are kept for one market: discoveredMarket holds 29,29, the cell of its level 0
  // piece, while lastMarketPosition further down holds the block's own 28,28. Code that reads one
  // must not expect the other.
  EXPECT_EQ(*st.discoveredMarket().get(fnd::Value(0)).point(), (fnd::Point{29, 29}));
  // Each piece covers 2 x 2 cells up to and including its own, so the probe at x - 1, y - 1 tests
  // its far corner. Together the four fill 26 to 29 on both axes.
  for (auto [x, y, level] : {std::tuple{29, 29, 0}, {27, 29, 1}, {27, 27, 2}, {29, 27, 3}}) {
    TileData* p = at(*mapU, x, y);
    ASSERT_TRUE(p) << x << "," << y;
    EXPECT_EQ(p->GID(), 24);
    EXPECT_EQ(p->ID(), 1);
    EXPECT_EQ(p->level(), level);
    EXPECT_EQ(mapU->pathFinder().nodeCost(x - 1, y - 1), 9999);
  }
  // Gives -1 for a cell with no path, since 0 is a real path level and could not mark absence.
  auto pathLevel = [&](int x, int y) {
    TileData* t = at(*mapU, x, y);
    return t && t->GID() == 26 ? t->level() : -1;
  };
  // The path is the outer ring of the 6 x 6 block, cells 25 to 30. Row 30 and column 30 have level
  // 1 (6 + 5 = 11 cells), row 25 and column 25 the rest at level 0 (5 + 4 = 9), so the 20 cells
  // are each checked once and the corners 30,25 and 25,30 belong to level 1.
  for (int x = 25; x <= 30; ++x) EXPECT_EQ(pathLevel(x, 30), 1) << x;
  for (int y = 25; y <= 29; ++y) EXPECT_EQ(pathLevel(30, y), 1) << y;
  for (int x = 25; x <= 29; ++x) EXPECT_EQ(pathLevel(x, 25), 0) << x;
  for (int y = 26; y <= 29; ++y) EXPECT_EQ(pathLevel(25, y), 0) << y;
  EXPECT_EQ(mapU->pathFinder().nodeCost(30, 30), 1);
  EXPECT_EQ(st.charaUnlockStatus().get("501").intValue(), 1);
  EXPECT_EQ(st.charaUnlockStatus().get("503").intValue(), 1);
  EXPECT_EQ(st.charaUnlockStatus().get("500").intValue(), 3);
  EXPECT_EQ(user->lastMarketPosition(), (fnd::Point{28, 28}));
  // Taken after the first discovery, so that a repeat that adds pieces or path cells again would
  // show up as a larger count.
  const size_t records = user->Tiles().size();
  mapU->discoverTheMarket(28, 28);  // a second time: nothing changes
  EXPECT_EQ(st.discoveredMarket().size(), 1u);
  EXPECT_EQ(user->Tiles().size(), records);

  // Mushrooms on the level-1 path: a pick leaves the path cell; elsewhere it leaves land.
  eng::Vec2 cellFree;
  ASSERT_TRUE(mapU->allocateMushroomPositionInFreeSpace(cellFree));
  EXPECT_EQ(cellFree.x, 30);
  EXPECT_EQ(cellFree.y, 30);
  auto shroom = mapU->tileMake(mapU->positionAt(cellFree), 25, 1, false);
  ASSERT_TRUE(shroom);
  mapU->mushroomDelete(*shroom);
  EXPECT_EQ(pathLevel(30, 30), 1);
  auto stray = mapU->tileMake(mapU->positionAt({40, 44}), 25, 1, false);
  mapU->mushroomDelete(*stray);
  EXPECT_FALSE(at(*mapU, 40, 44));
  EXPECT_EQ(mapU->cell(40, 44), 0);
}

TEST_F(MapTiles, ADiscoveredMarketsPictureStaysWhereItWasDiscoveredAfterAReload) {
  mapU->defaultExpandableTile();
  mapU->removeExpandableBlock({34, 28});
  mapU->unlockMarket(*at(*mapU, 28, 28));
  // The tag is worked out from the cell, so the same number finds the picture on the second map
  // too.
  const int tag = int(mapU->tileTagByTilePosition({29, 29}));
  eng::Node* discovered = mapU->mapChild(tag);
  ASSERT_NE(discovered, nullptr);
  // The picture covers the market's 6 x 6 block, drawn from the tile three up and left of M.
  EXPECT_EQ(discovered->position(), mapU->positionAt({26, 26}));
  const int z = discovered->zOrder();

  // The same records drawn on a new map, as after a restart.
  auto map2 = eng::TileMap::createWithXML(farmTmx());
  ASSERT_TRUE(map2);
  scene->addChild(map2.get());
  auto reloaded = VLMapUtility::initWithMap(map2.get(), user.get(), tables);
  ASSERT_TRUE(reloaded);
  // The new model shares the user's records but has drawn nothing so far; loadTiles has to rebuild
  // the picture from those records alone, at the same place and depth.
  reloaded->loadTiles();
  eng::Node* drawn = reloaded->mapChild(tag);
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->position(), mapU->positionAt({26, 26}));
  EXPECT_EQ(drawn->zOrder(), z);
  // The other three pieces draw nothing of their own.
  for (auto [x, y] : {std::pair{27, 29}, {27, 27}, {29, 27}})
    EXPECT_EQ(reloaded->mapChild(int(reloaded->tileTagByTilePosition({float(x), float(y)}))), nullptr) << x << "," << y;
}

TEST_F(MapTiles, APlantGrowsInThirdsThenItsCrops) {
  // The tile starts at gid 11, the reserved state without a sprite, and tileUpdate below turns it
  // into gid 5, the first growing stage, once the durations are set.
  auto r = mapU->tileMake(mapU->positionAt({40, 40}), 11, 120, false);
  ASSERT_TRUE(r);
  r->setTime(fnd::Date::now());
  r->setTimeLeft(300);
  r->setTimeLeftCrops(600);
  mapU->tileUpdate(*r, 5, 120);
  EXPECT_EQ(mapU->cell(40, 40), 5);
  // The steps bracket each third of 300 s: 5 at 99 s and 6 at 101 s, 6 at 199 s and 7 at 201 s, 7
  // at 299 s and 8 at 301 s.
  advance(99);
  EXPECT_EQ(r->GID(), 5);
  advance(2);
  EXPECT_EQ(r->GID(), 6);
  advance(98);
  EXPECT_EQ(r->GID(), 6);
  advance(2);
  EXPECT_EQ(r->GID(), 7);
  advance(98);
  EXPECT_EQ(r->GID(), 7);
  advance(2);
  EXPECT_EQ(r->GID(), 8);
  EXPECT_EQ(mapU->tileSprite(*r)->pictureName(), "crop120_3.png");
  // The crops: thirds of 600 s.
  advance(199);
  EXPECT_EQ(r->GID(), 8);
  // 502 s after the start, so about 200 s into the crops. The crop stages run 8, 15, 16, 17 and
  // are not consecutive, so a stage cannot be advanced by adding one to the gid.
  advance(2);
  EXPECT_EQ(r->GID(), 15);
  advance(200);
  EXPECT_EQ(r->GID(), 16);
  advance(200);
  EXPECT_EQ(r->GID(), 17);
  EXPECT_EQ(mapU->tileSprite(*r)->pictureName(), "crop120_5.png");
  EXPECT_EQ(mapU->cell(40, 40), 17);
}

TEST_F(MapTiles, NothingGrowsDuringAMoveOrOnAVisit) {
  auto r = mapU->tileMake(mapU->positionAt({40, 40}), 11, 120, false);
  r->setTimeLeft(300);
  mapU->tileUpdate(*r, 5, 120);
  user->setActionMode(toInt(ActionMode::Move));
  // Longer than the whole 300 s of growth, so a plant that ignored the move mode would be ripe by
  // now.
  advance(400);
  EXPECT_EQ(r->GID(), 5);
  user->setActionMode(0);
  advance(61);  // the next poll after the move, at most 180 s after the last one
  // 461 s have passed in all, yet the plant gains a single stage: a late poll moves it on by one
  // step and does not catch up the time spent in the move.
  EXPECT_EQ(r->GID(), 6);
  user->setFriendsMode(true);
  advance(400);
  EXPECT_EQ(r->GID(), 6);
}

// Saves a plant in a given stage with given times left, puts it on the map and expects the stage
// that the times call for. A stored stage is not taken back: with 250 s left, gid 5 stays 5 but
// gid 6 stays 6, and a crop at 16 with 500 s left stays 16. Gid 18 goes to 19 or 20 with the time
// left, as gid 5 goes to 6 or 7.
TEST_F(MapTiles, LoadTimeStageRules) {
  struct Case {
    int gid;
    double left;     // seconds until Time
    double cropLeft; // seconds until TimeCrops
    int want;
  } cases[] = {
      {5, 100, 1000, 7}, {5, 180, 1000, 6}, {5, 250, 1000, 5}, {6, 250, 1000, 6},
      {5, 0, 1000, 8},  // due: grown, and its crops judged by TimeCrops (1000 s of 600 left: still 8)
      {5, -10, -1, 17}, {8, 0, 250, 16}, {15, 0, 350, 15}, {16, 0, 500, 16},
      {12, -1000, -1000, 12},  // a withered plant stays withered
      {21, -10, 0, 21}, {18, 100, 0, 20}, {18, 180, 0, 19},
  };
  int i = 0;
  for (auto& c : cases) {
    // Ten cases to a row, two cells apart, because records of size 22 cover 2 x 2 cells and must
    // not overlap. Case 12 lands at x = 30 + 2 * 2 = 34, y = 36 + 2 * 1 = 38.
    const int x = 30 + 2 * (i % 10), y = 36 + 2 * (i / 10);
    ++i;
    auto r = fnd::makeRef<TileData>();
    r->setGID(c.gid);
    r->setID(120);
    r->setSize(22);
    r->setX(x);
    r->setY(y);
    r->setTime(fnd::Date::now() + c.left);
    r->setTimeCrops(fnd::Date::now() + c.cropLeft);
    user->Tiles().set(TileData::tileKey(x, y), fnd::Value(r));
    // The record goes into the user's tiles first, then putTile corrects its stage and fills the
    // cell. Both are compared below, because they have to show the same gid.
    mapU->putTile(*r);
    const int want = c.want;
    EXPECT_EQ(r->GID(), want) << "case " << i - 1;
    EXPECT_EQ(mapU->cell(x, y), want) << "case " << i - 1;
  }
}

TEST_F(MapTiles, ReservedCellAndHighMarketAfterLoad) {
  auto r = fnd::makeRef<TileData>();
  r->setGID(11);
  r->setID(120);
  r->setSize(22);
  r->setX(40);
  r->setY(40);
  user->Tiles().set(TileData::tileKey(40, 40), fnd::Value(r));
  auto m = fnd::makeRef<TileData>();
  m->setGID(24);
  m->setID(7);
  m->setSize(22);
  m->setX(53);
  m->setY(53);
  user->Tiles().set(TileData::tileKey(53, 53), fnd::Value(m));
  mapU->loadTiles();
  // A reserved record fills its cell with 4 and not with its own gid 11, keeps gid 11 in the
  // record and gets no sprite.
  EXPECT_EQ(mapU->cell(40, 40), 4);
  EXPECT_EQ(r->GID(), 11);
  EXPECT_FALSE(mapU->tileSprite(*r));
  // A seventh market keeps its cells and stays blocked even though it has no picture to draw.
  EXPECT_EQ(mapU->cell(53, 53), 24);
  EXPECT_EQ(mapU->cell(52, 52), 1);
  EXPECT_EQ(mapU->pathFinder().nodeCost(52, 52), 9999);
}

TEST_F(MapTiles, MovingOntoMushroomsCountsThemDown) {
  mapU->tileMake(mapU->positionAt({40, 40}), 25, 1, false);
  mapU->tileMake(mapU->positionAt({39, 39}), 25, 1, false);
  // An arbitrary start above 2, so that the expected 3 shows exactly one count taken off for each
  // of the two mushrooms.
  user->status()->setPoppedMushrooms(5);
  auto deco = fnd::makeRef<TileData>();
  deco->setGID(10);
  deco->setID(800);
  deco->setSize(22);
  deco->setX(40);
  deco->setY(40);
  // The decoration covers 39 to 40 on both axes, so it lands on one mushroom with its anchor and
  // on the other with its far corner.
  mapU->tileMove(deco.get());
  EXPECT_EQ(user->status()->poppedMushrooms(), 3);
  // Compares pointers: the map must hold the very record that was moved, not a copy of it.
  EXPECT_EQ(at(*mapU, 40, 40), deco.get());
  EXPECT_FALSE(at(*mapU, 39, 39));
  EXPECT_EQ(mapU->cell(39, 39), 1);
  EXPECT_EQ(mapU->pathFinder().nodeCost(39, 39), 9999);
}

// A saved mushroom that lies under a 2 x 2 object is crushed as the farm loads, whichever of the
// two records comes first: neither its record nor its sprite is left, and the cell stays the
// object's.
TEST_F(MapTiles, AMushroomUnderAnObjectIsCrushedAsTheFarmLoadsWhicheverComesFirst) {
  // Writes the saved record only; no cell, route cost or sprite changes until loadTiles runs, so
  // crushing has to happen during the load.
  auto record = [&](int gid, int id, int size, int x, int y) {
    auto r = fnd::makeRef<TileData>();
    r->setGID(gid);
    r->setID(id);
    r->setSize(size);
    r->setX(x);
    r->setY(y);
    user->Tiles().set(TileData::tileKey(x, y), fnd::Value(r));
    return r;
  };
  auto first = record(10, 800, 22, 40, 40);  // before the mushroom under it
  record(25, 1, 11, 39, 39);
  record(25, 1, 11, 44, 43);
  // Covers 44 to 45 across and 43 to 44 down, which puts the mushroom at 44,43 under the corner
  // away from the anchor.
  auto second = record(10, 800, 22, 45, 44);  // after the mushroom under it
  record(25, 1, 11, 50, 50);                  // a mushroom on open ground stays
  mapU->loadTiles();
  for (auto [x, y] : {std::pair{39, 39}, {44, 43}}) {
    EXPECT_FALSE(at(*mapU, x, y)) << x << "," << y;
    EXPECT_EQ(mapU->mapChild(int(mapU->tileTagByTilePosition({float(x), float(y)}))), nullptr) << x << "," << y;
    EXPECT_EQ(mapU->cell(x, y), 1) << x << "," << y;
  }
  EXPECT_EQ(at(*mapU, 40, 40), first.get());
  EXPECT_EQ(at(*mapU, 45, 44), second.get());
  EXPECT_TRUE(at(*mapU, 50, 50));
  EXPECT_NE(mapU->mapChild(int(mapU->tileTagByTilePosition({50, 50}))), nullptr);
  // Five records went in and two mushrooms were crushed, which leaves the two objects and the
  // mushroom at 50,50.
  EXPECT_EQ(user->Tiles().size(), 3u);
}

TEST_F(MapTiles, RouteCostsByItemAndFindPath) {
  mapU->tileMake(mapU->positionAt({41, 40}), 14, 700, false);
  mapU->tileMake(mapU->positionAt({42, 40}), 14, 701, false);
  mapU->tileMake(mapU->positionAt({43, 40}), 14, 702, false);
  // The three roads share gid 14, so the cost must come from the item id: 1, 30 and 50, each
  // cheaper than the 500 of open ground.
  EXPECT_EQ(mapU->pathFinder().nodeCost(41, 40), 1);
  EXPECT_EQ(mapU->pathFinder().nodeCost(42, 40), 30);
  EXPECT_EQ(mapU->pathFinder().nodeCost(43, 40), 50);
  // A route from a cell to itself is reported as no route, not as an empty list, so callers have
  // to test the result before using it.
  EXPECT_FALSE(mapU->findPath({40, 40}, {40, 40}));
  auto r = mapU->findPath({40, 40}, {41, 40});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 1u);
  // The list leaves out the start and includes the goal. Cells are given as one number, here 40 *
  // 80 + 41 = 3241 for x = 41, y = 40.
  EXPECT_EQ((*r)[0].intValue(), 3241);
  TileData* road = at(*mapU, 41, 40);
  mapU->tileDelete(*road);
  EXPECT_EQ(mapU->pathFinder().nodeCost(41, 40), 500);
}

TEST_F(MapTiles, EffectAreaWindow) {
  tables = std::make_shared<FarmTables>(
      fnd::Array{itemRow(120, 1, 22, 300, 600), fnd::Value::dict({{"id", 900}, {"sd_type", 2}, {"size", 11}, {"effect_code", 12},
                                                                 {"whole_effect_percentage", 40}, {"anime3_file", "d.png"}})},
      fnd::Array{});
  // Replacing tables does not reach a model that already exists, so it is built again with the new
  // rows before any tile is placed.
  mapU = VLMapUtility::initWithMap(map.get(), user.get(), tables);
  // The field is only handed to the check and never stored as a tile, so it adds nothing to the
  // sum.
  auto field = fnd::makeRef<TileData>();
  field->setID(120);
  field->setX(40);
  field->setY(40);
  field->setSize(22);
  int inside = 0;
  // The field covers 39 to 40, and the window reaches two cells further on each side, 37 to 42.
  // Two decorations sit on its opposite corners and two just outside it, at 36 and 43.
  for (auto [x, y] : {std::pair{37, 37}, {42, 42}, {36, 40}, {43, 40}}) {
    mapU->tileMake(mapU->positionAt({float(x), float(y)}), 10, 900, false);
    if (x >= 37 && x <= 42 && y >= 37 && y <= 42) inside += 40;
  }
  EXPECT_EQ(mapU->checkEffetArea(*field, 12, 2), inside);
  // Guards the test's own sum: two decorations of 40 percent must have been counted, or the
  // comparison above could pass with 0 on both sides.
  EXPECT_EQ(inside, 80);
}

}  // namespace

namespace {

// Runs updateTiles on saved records without loading them first. The refresh does not pick stages
// as the load does: 290 s before its time the plant goes to 7, whereas putTile leaves one at 5
// with 250 s left. Only the last step, to 8, still waits for the stored time.
TEST_F(MapTiles, ForegroundRefresh) {
  auto plant = fnd::makeRef<TileData>();
  plant->setGID(5);
  plant->setID(120);
  plant->setSize(22);
  plant->setX(40);
  plant->setY(40);
  plant->setTimeLeft(300);
  plant->setTime(fnd::Date::now() + 290);  // planted 10 s ago
  plant->setTimeLeftCrops(600);
  auto crop = fnd::makeRef<TileData>();
  crop->setGID(8);
  crop->setID(120);
  crop->setSize(22);
  crop->setX(44);
  crop->setY(40);
  crop->setTimeLeftCrops(600);
  crop->setTimeCrops(fnd::Date::now() + 500);
  user->Tiles().set(TileData::tileKey(40, 40), fnd::Value(plant));
  user->Tiles().set(TileData::tileKey(44, 40), fnd::Value(crop));
  mapU->updateTiles();
  EXPECT_EQ(plant->GID(), 7);
  EXPECT_EQ(crop->GID(), 16);
  // The stored time is 290 s away, so the plant is still at 7 after 289 s and ripe after 291 s.
  advance(289);
  EXPECT_EQ(plant->GID(), 7);
  advance(2);
  EXPECT_EQ(plant->GID(), 8);
}

}  // namespace

namespace {

TEST_F(MapTiles, BigMushroomSporesOnlyOnAStageChange) {
  auto r = mapU->tileMake(mapU->positionAt({40, 40}), 11, 120, false);
  r->setTimeLeft(300);
  r->setTime(fnd::Date::now() + 300);
  mapU->tileUpdate(*r, 18, 120);
  EXPECT_EQ(mapU->tileSprite(*r)->childrenCount(), 2u);
  // Clears the spores of the first stage, so that the two children found after the next stage
  // change must be new ones.
  mapU->stopBigMushroomActivationAction(*r);
  EXPECT_EQ(mapU->tileSprite(*r)->childrenCount(), 0u);
  advance(101);
  EXPECT_EQ(r->GID(), 19);
  EXPECT_EQ(mapU->tileSprite(*r)->childrenCount(), 2u);
  // 301 s in all, past the full 300 s: the mushroom has gone through its stages to 21, the idle
  // one, which carries no spores.
  advance(200);
  EXPECT_EQ(r->GID(), 21);
  EXPECT_EQ(mapU->tileSprite(*r)->childrenCount(), 0u);
  // A load leaves an idle big mushroom idle and draws an active one without spores.
  auto idle = fnd::makeRef<TileData>(*r);
  idle->setX(44);
  user->Tiles().set(TileData::tileKey(44, 40), fnd::Value(idle));
  mapU->putTile(*idle);
  EXPECT_EQ(idle->GID(), 21);
}

TEST_F(MapTiles, MirrorFlipsAndStopsTheTimer) {
  auto r = mapU->tileMake(mapU->positionAt({40, 40}), 11, 120, false);
  r->setTimeLeft(300);
  mapU->tileUpdate(*r, 5, 120);
  mapU->tileMirror(*r);
  EXPECT_TRUE(r->flip());
  EXPECT_TRUE(mapU->tileSprite(*r)->isFlipX());
  // Growth runs as an action on the sprite, so a count of 0 means that this sprite will not bring
  // on the next stage.
  EXPECT_EQ(mapU->tileSprite(*r)->numberOfRunningActions(), 0u);
}

}  // namespace

namespace {

TEST_F(MapTiles, TimersEndWithTheMapModel) {
  auto r = mapU->tileMake(mapU->positionAt({40, 40}), 11, 120, false);
  r->setTimeLeft(300);
  mapU->tileUpdate(*r, 5, 120);
  // Drops the model while a growth timer is running. The sprites outlive it, so a timer must not
  // reach back into the model; 400 s would have ripened the 300 s plant.
  mapU = nullptr;  // the map and its sprites stay on the stage
  advance(400);
  EXPECT_EQ(r->GID(), 5);
}

}  // namespace

namespace {

TEST_F(MapTiles, TimedDecorationRewardAndRestart) {
  tables = std::make_shared<FarmTables>(
      fnd::Array{fnd::Value::dict({{"id", 801}, {"sd_type", 2}, {"size", 11}, {"effect_code", 2}, {"seconds", 400},
                                   {"anime3_file", "deco801.png"}})},
      fnd::Array{});
  mapU = VLMapUtility::initWithMap(map.get(), user.get(), tables);
  int due = 0;
  mapU->onRewardDue = [&](TileData& t, AnimationDeco*) { ++due; EXPECT_EQ(t.ID(), 801); };
  auto r = mapU->tileMake(mapU->positionAt({40, 40}), 10, 801, false);
  ASSERT_TRUE(r);
  // The waiting time is filled in from the item's seconds when the tile is made; the test sets
  // none itself.
  EXPECT_EQ(r->TimeLeft(), 400);
  advance(399);
  EXPECT_EQ(due, 0);
  advance(2);
  EXPECT_EQ(due, 1);
  advance(600);
  EXPECT_EQ(due, 1);  // one bubble until the reward is taken
  // Taking the reward starts a new 400 s wait from this moment, and the 600 s that went by under
  // the waiting bubble do not count towards it.
  mapU->functionDecoClick(*r);
  advance(399);
  EXPECT_EQ(due, 1);
  advance(2);
  EXPECT_EQ(due, 2);
  // Nothing is due on a visited farm.
  mapU->functionDecoClick(*r);
  user->setFriendsMode(true);
  advance(500);
  EXPECT_EQ(due, 2);
}

// A stored record whose picture the package lacks is left undrawn at load, and said so in the log:
// no sprite, so no timer and no reward bubble over an empty cell; the record and its cells stay.
// Characters are drawn whatever their picture (their animation is read from their own row).
TEST_F(MapTiles, AStoredTileWithoutItsPictureIsLeftUndrawnAndKept) {
  // Frames of one animated decoration; every other picture named here exists nowhere.
  eng::Image image{40, 30, std::vector<uint32_t>(40 * 30, eng::packRGBA(200, 120, 40, 255))};
  // One small picture serves all three frames, since the test only asks whether a frame of that
  // name exists.
  auto texture = eng::Texture::create(image);
  for (const char* f : {"testmill_1.png", "testmill_2.png", "deco802.png"})
    eng::FrameCache::shared().addSpriteFrame(eng::SpriteFrame::createWithTexture(texture.get()).get(), f);
  auto row = [](int id, int sd, const char* anime3, const char* thumb) {
    return fnd::Value::dict({{"id", id}, {"sd_type", sd}, {"size", 11}, {"effect_code", 2}, {"seconds", 60},
                             {"anime3_file", anime3}, {"thmb_file", thumb}});
  };
  tables = std::make_shared<FarmTables>(
      fnd::Array{row(801, 2, "gone801.png", ""), row(802, 2, "deco802.png", ""), row(803, 4, "", "nomill"),
                 row(804, 4, "", "testmill")},
      fnd::Array{});
  mapU = VLMapUtility::initWithMap(map.get(), user.get(), tables);
  int due = 0;
  mapU->onRewardDue = [&](TileData&, AnimationDeco*) { ++due; };
  struct Case {
    int id, gid, x;
    bool drawn;
  } cases[] = {{801, 10, 30, false}, {802, 10, 32, true}, {803, 13, 34, false}, {804, 13, 36, true}};
  for (const Case& c : cases) {
    auto r = fnd::makeRef<TileData>();
    r->setGID(c.gid);
    r->setID(c.id);
    r->setSize(11);
    r->setX(c.x);
    r->setY(40);
    // Due in 30 s although the full wait is 60 s, so the step of 31 s below shows that a load
    // keeps the saved time and does not restart the wait.
    r->setTime(fnd::Date::now() + 30);
    r->setTimeLeft(60);
    user->Tiles().set(TileData::tileKey(c.x, 40), fnd::Value(r));
  }
  // Has to exist before loadTiles, because the warnings are written during the load.
  testsupport::LogCapture log;
  mapU->loadTiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TileData* r = at(*mapU, c.x, 40);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GID(), c.gid);
    EXPECT_EQ(mapU->cell(c.x, 40), c.gid);
    EXPECT_EQ(mapU->pathFinder().nodeCost(c.x, 40), 9999);
    EXPECT_EQ(mapU->tileSprite(*r) != nullptr, c.drawn);
  }
  EXPECT_TRUE(log.contains(fnd::LogLevel::Warning, "gone801.png"));
  EXPECT_TRUE(log.contains(fnd::LogLevel::Warning, "nomill"));
  // Only the two drawn decorations fall due.
  advance(31);
  EXPECT_EQ(due, 2);
  // The frame cache is shared by the whole process, so frames left in it would be found by later
  // tests.
  for (const char* f : {"testmill_1.png", "testmill_2.png", "deco802.png"}) eng::FrameCache::shared().removeSpriteFrameByName(f);
}

}  // namespace
