// The map model owns every cell's state; the "hatake" layer only draws it.
#include "FarmFixture.h"

#include "Farm/TileStateMap.h"

namespace {

using MapTileStates = FarmFixture;

// Every cell of the layer holds the state the model gives it.
void expectLayerDrawsModel(VLMapUtility& u) {
  eng::TileMapLayer* layer = u.hatakeLayer();
  ASSERT_NE(layer, nullptr);
  int differing = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x)
      if (int(layer->tileGIDAt({float(x), float(y)})) != u.cell(x, y)) ++differing;
  EXPECT_EQ(differing, 0);
}

// A 2 x 1 logic layer "hatake" holding `cells` (csv).
fnd::RefPtr<eng::TileMap> smallMap(const std::string& cells) {
  return eng::TileMap::createWithXML(
      "<?xml version=\"1.0\"?>\n<map version=\"1.0\" orientation=\"isometric\" width=\"2\" height=\"1\" "
      "tilewidth=\"80\" tileheight=\"40\">\n<tileset firstgid=\"1\" name=\"hatake\" tilewidth=\"80\" tileheight=\"40\" "
      "tilecount=\"32\"/>\n<layer name=\"hatake\" width=\"2\" height=\"1\"><properties><property name=\"logic\" "
      "value=\"true\"/></properties><data encoding=\"csv\">" +
      cells + "</data></layer>\n</map>\n");
}

}  // namespace

TEST(TileStateMap, StartsFromTheLayersCellsAndDrawsEachChangeOnIt) {
  auto map = smallMap("0,26");
  ASSERT_TRUE(map);
  eng::TileMapLayer* layer = map->layerNamed("hatake");
  TileStateMap states(layer);
  EXPECT_EQ(states.width(), 2);
  EXPECT_EQ(states.height(), 1);
  EXPECT_EQ(states.at(0, 0), TileState::Empty);
  EXPECT_EQ(states.at(1, 0), TileState::MarketPath);
  states.set(0, 0, TileState::Decoration);
  EXPECT_EQ(states.at(0, 0), TileState::Decoration);
  EXPECT_EQ(layer->tileGIDAt({0, 0}), uint32_t(toInt(TileState::Decoration)));
  // Off the map: Empty, none, and a write changes nothing.
  for (auto [x, y] : {std::pair{-1, 0}, {2, 0}, {0, 1}, {0, -1}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(states.at(x, y), TileState::Empty);
    EXPECT_FALSE(states.on(x, y));
    states.set(x, y, TileState::Road);
  }
  EXPECT_EQ(states.at(0, 0), TileState::Decoration);
  EXPECT_EQ(states.at(1, 0), TileState::MarketPath);
  EXPECT_EQ(layer->tileGIDAt({1, 0}), uint32_t(toInt(TileState::MarketPath)));
}

TEST(TileStateMap, WithoutALayerEveryCellIsOffTheMap) {
  TileStateMap states(nullptr);
  EXPECT_EQ(states.width(), 0);
  EXPECT_EQ(states.at(0, 0), TileState::Empty);
  EXPECT_FALSE(states.on(0, 0));
  states.set(0, 0, TileState::Road);  // ignored, no layer to draw on
  EXPECT_EQ(states.at(0, 0), TileState::Empty);
}

TEST_F(MapTileStates, ARecordsNewStateReachesTheRecordItsCellAndTheLayer) {
  auto field = mapU->tileMake(mapU->positionAt({40, 40}), toInt(TileState::Plowed), 120, false);
  ASSERT_TRUE(field);
  mapU->setTileState(*field, TileState::Withered);
  EXPECT_EQ(field->GID(), toInt(TileState::Withered));
  EXPECT_EQ(mapU->stateAt(40, 40), TileState::Withered);
  EXPECT_EQ(map->layerNamed("hatake")->tileGIDAt({40, 40}), uint32_t(toInt(TileState::Withered)));
  // The covers of the 2 x 2 field are cells of their own, untouched by the record's state.
  EXPECT_EQ(mapU->stateAt(39, 39), TileState::CoverCell1);
  EXPECT_EQ(mapU->stateAt(39, 40), TileState::CoverCell2);
  EXPECT_EQ(mapU->stateAt(40, 39), TileState::CoverCell3);
}

TEST_F(MapTileStates, TheLayerDrawsWhatTheModelHoldsThroughALayoutGrowthAndDeletions) {
  mapU->defaultExpandableTile();
  mapU->setupDefaultTree();
  expectLayerDrawsModel(*mapU);
  auto crop = mapU->tileMake(mapU->positionAt({38, 42}), toInt(TileState::Planted), 120, false);
  ASSERT_TRUE(crop);
  advance(400);  // the tree ripens, the crop grows
  EXPECT_EQ(mapU->stateAt(40, 40), TileState::CropsReady);
  EXPECT_EQ(mapU->stateAt(38, 42), TileState(crop->GID()));
  mapU->removeExpandableBlock({46, 40});
  mapU->tileDelete(*crop);
  mapU->tileBlock(mapU->positionAt({42, 38}));
  EXPECT_EQ(mapU->stateAt(42, 38), TileState::Reserved);
  EXPECT_EQ(mapU->stateAt(38, 42), TileState::Empty);
  expectLayerDrawsModel(*mapU);
}

TEST_F(MapTileStates, AStateOnTheMapFileIsTheModelsFromTheStart) {
  map->layerNamed("hatake")->setTileGID(uint32_t(toInt(TileState::Decoration)), {41, 41});
  auto model = VLMapUtility::initWithMap(map.get(), user.get(), tables);
  ASSERT_TRUE(model);
  EXPECT_EQ(model->stateAt(41, 41), TileState::Decoration);
  EXPECT_FALSE(model->AreaEmptyCheck({41, 41}, 11));
}

TEST_F(MapTileStates, StateOnIsNoneOffTheMap) {
  mapU->setCell(0, 0, TileState::MarketPath);
  EXPECT_EQ(mapU->stateOn({0, 0}), TileState::MarketPath);
  EXPECT_EQ(mapU->stateOn({79.5f, 79.5f}), TileState::Empty);
  // A negative position is off the map, though it would truncate to a cell on it.
  EXPECT_FALSE(mapU->stateOn({-0.5f, 0}));
  for (eng::Vec2 off : {eng::Vec2{3, -1}, eng::Vec2{80, 3}, eng::Vec2{3, 80}}) {
    SCOPED_TRACE(std::to_string(off.x) + "," + std::to_string(off.y));
    EXPECT_FALSE(mapU->stateOn(off));
    EXPECT_EQ(mapU->stateAt(int(off.x), int(off.y)), TileState::Empty);
  }
}
