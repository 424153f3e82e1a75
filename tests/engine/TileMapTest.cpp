// Tiled maps: the isometric geometry the farm relies on, the layer data encodings, damaged maps,
// cells, logic layers, drawing order, anchor and properties.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <numeric>
#include <sstream>

#include "HeadlessScene.h"
#include "TestSupport.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/Texture.h"
#include "engine/TileMap.h"
#include "foundation/Json.h"

using namespace eng;

namespace {

using TileMapTest = testsupport::PhoneDirectorTest;

// The farm's conversion of a point in map space to the tile under it (80 x 40 point tiles).
Vec2 farmTileAt(Vec2 p, float W, float H) {
  float px = p.x - 0.49f, py = p.y - 0.49f;
  float tx = std::trunc(px / 80 - py / 40 + 1.5f * W - H);
  float ty = std::trunc(0.5f * H + W - px / 80 - py / 40) - 1;
  return {std::clamp(tx, 0.0f, W - 1), std::clamp(ty, 0.0f, H - 1)};
}

std::string mapXML(const std::string& orientation, int w, int h, int tw, int th, const std::string& body) {
  std::ostringstream s;
  s << "<?xml version=\"1.0\"?>\n<map version=\"1.0\" orientation=\"" << orientation << "\" width=\"" << w
    << "\" height=\"" << h << "\" tilewidth=\"" << tw << "\" tileheight=\"" << th << "\">\n"
    << body << "</map>\n";
  return s.str();
}

std::vector<uint8_t> littleEndian(const std::vector<uint32_t>& gids) {
  std::vector<uint8_t> b;
  for (uint32_t g : gids)
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(g >> (8 * i)));
  return b;
}

// zlib (windowBits 15) or gzip (31) compression of raw bytes.
std::vector<uint8_t> compress(const std::vector<uint8_t>& in, int windowBits) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<uint8_t> out(in.size() + 128);
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = uInt(in.size());
  zs.next_out = out.data();
  zs.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(out.size() - zs.avail_out);
  deflateEnd(&zs);
  return out;
}

std::string layerXML(const std::string& name, int w, int h, const std::string& dataAttrs, const std::string& data,
                     const std::string& extra = {}) {
  if (dataAttrs.empty() && data.empty())  // a layer without data: every cell empty
    return "<layer name=\"" + name + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\">" +
           extra + "</layer>\n";
  return "<layer name=\"" + name + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\">" +
         extra + "<data" + dataAttrs + ">" + data + "</data></layer>\n";
}

// A two-tile image in dir, tile 1 red and tile 2 green, 4 x 4 points each, and its tileset (gids
// 1 and 2).
std::string redGreenTileset(const testsupport::ScratchDir& dir) {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) rgba.insert(rgba.end(), {uint8_t(x < 4 ? 255 : 0), uint8_t(x < 4 ? 0 : 255), 0, 255});
  EXPECT_TRUE(writePNG(dir / "tiles.png", rgba.data(), 8, 4));
  return "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"4\" tileheight=\"4\"><image source=\"tiles.png\" width=\"8\" "
         "height=\"4\"/></tileset>";
}

}  // namespace

TEST_F(TileMapTest, IsometricPositionAtInvertsTheFarmConversionForEveryCell) {
  auto map = TileMap::createWithXML(mapXML("isometric", 80, 80, 80, 40, layerXML("hatake", 80, 80, "", "")));
  ASSERT_TRUE(map);
  TileMapLayer* layer = map->layerNamed("hatake");
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->layerSize(), Size(80, 80));
  EXPECT_EQ(map->contentSize(), Size(6400, 3200));
  int mismatches = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) {
      Vec2 t{float(x), float(y)};
      Vec2 back = farmTileAt(layer->positionAt(t), 80, 80);
      if (!(back == t)) {
        ++mismatches;
        ADD_FAILURE() << "tile (" << x << ", " << y << ") comes back as (" << back.x << ", " << back.y << ")";
      }
      EXPECT_EQ(layer->positionAt(t), map->positionAt(t));
    }
  EXPECT_EQ(mismatches, 0);
  // The corners of the diamond: (0, 0) at the top, (79, 79) at the bottom.
  EXPECT_EQ(layer->positionAt({0, 0}), Vec2(3160, 3160));
  EXPECT_EQ(layer->positionAt({79, 79}), Vec2(3160, 0));
  EXPECT_EQ(layer->positionAt({79, 0}), Vec2(6320, 1580));
  // Points far outside clamp to the edge rows and columns.
  EXPECT_EQ(farmTileAt({3200, -10000}, 80, 80), Vec2(79, 79));
  EXPECT_EQ(farmTileAt({3200, 20000}, 80, 80), Vec2(0, 0));
  EXPECT_EQ(farmTileAt({-10000, 1600}, 80, 80), Vec2(0, 79));
}

TEST_F(TileMapTest, TileSizeIsReportedInPixels) {
  auto map = TileMap::createWithXML(mapXML("isometric", 4, 4, 80, 40, layerXML("a", 4, 4, "", "")));
  ASSERT_TRUE(map);
  EXPECT_EQ(map->tileSize(), Size(80, 40));
  DeviceProfile p;
  DeviceProfile::byName("phone-retina", p);
  Director::shared().configure(p);
  ASSERT_TRUE(Director::shared().enableRetina(true));
  EXPECT_EQ(map->tileSize(), Size(160, 80));
  EXPECT_EQ(map->tileSizeInPoints(), Size(80, 40));
  EXPECT_EQ(map->tileOrientation(), TileOrientation::Isometric);
}

TEST_F(TileMapTest, LayerDataEncodings) {
  const std::vector<uint32_t> gids = {1, 0, 2, 0x80000001u, 3, 70000};
  std::string csv = "\n1,0,2,\n2147483649,3,70000\n";
  auto raw = littleEndian(gids);
  struct Case {
    const char* name;
    std::string attrs;
    std::string data;
  } cases[] = {
      {"csv", " encoding=\"csv\"", csv},
      {"base64", " encoding=\"base64\"", "\n   " + fnd::json::base64(raw) + "\n  "},
      {"zlib", " encoding=\"base64\" compression=\"zlib\"", fnd::json::base64(compress(raw, 15))},
      {"gzip", " encoding=\"base64\" compression=\"gzip\"", fnd::json::base64(compress(raw, 31))},
      {"xml", "",
       "<tile gid=\"1\"/><tile/><tile gid=\"2\"/><tile gid=\"2147483649\"/><tile gid=\"3\"/><tile gid=\"70000\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto map = TileMap::createWithXML(mapXML("orthogonal", 3, 2, 8, 8, layerXML("L", 3, 2, c.attrs, c.data)));
    ASSERT_TRUE(map);
    TileMapLayer* l = map->layerNamed("L");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->cells(), gids);
    EXPECT_EQ(l->tileGIDAt({0, 1}), 1u);  // the flip bit is not part of the gid
    EXPECT_EQ(l->tileFlagsAt({0, 1}), kTileFlippedHorizontally);
    EXPECT_EQ(l->tileGIDAt({2, 1}), 70000u);
    EXPECT_EQ(l->tileGIDAt({1, 0}), 0u);
  }
}

TEST_F(TileMapTest, DamagedLayerDataFailsTheMap) {
  auto raw = littleEndian({1, 2, 3, 4, 5, 6});
  auto longer = littleEndian(std::vector<uint32_t>(100000, 7));  // inflates far beyond 6 cells
  auto z = compress(raw, 15);
  std::vector<uint8_t> truncated(z.begin(), z.begin() + long(z.size() / 2));
  struct Case {
    const char* name;
    std::string attrs;
    std::string data;
  } cases[] = {
      {"csv too short", " encoding=\"csv\"", "1,2,3"},
      {"csv too long", " encoding=\"csv\"", "1,2,3,4,5,6,7"},
      {"csv not a number", " encoding=\"csv\"", "1,2,x,4,5,6"},
      {"csv negative", " encoding=\"csv\"", "1,2,-3,4,5,6"},
      {"base64 bad character", " encoding=\"base64\"", "AQAA*AAA"},
      {"base64 short", " encoding=\"base64\"", fnd::json::base64(std::vector<uint8_t>(raw.begin(), raw.end() - 4))},
      {"zlib truncated", " encoding=\"base64\" compression=\"zlib\"", fnd::json::base64(truncated)},
      {"zlib too large", " encoding=\"base64\" compression=\"zlib\"", fnd::json::base64(compress(longer, 15))},
      {"gzip given zlib", " encoding=\"base64\" compression=\"gzip\"", fnd::json::base64(z)},
      {"unknown compression", " encoding=\"base64\" compression=\"zstd\"", fnd::json::base64(raw)},
      {"unknown encoding", " encoding=\"hex\"", "00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(TileMap::createWithXML(mapXML("orthogonal", 3, 2, 8, 8, layerXML("L", 3, 2, c.attrs, c.data))));
  }
  EXPECT_FALSE(TileMap::createWithXML("<map"));
  EXPECT_FALSE(TileMap::createWithXML("<notamap/>"));
  EXPECT_FALSE(TileMap::createWithXML(mapXML("hexagonal", 3, 2, 8, 8, "")));
  EXPECT_FALSE(TileMap::createWithXML(mapXML("orthogonal", 0, 2, 8, 8, "")));
  EXPECT_FALSE(TileMap::createWithXML(mapXML("orthogonal", 100000, 100000, 8, 8, "")));
  EXPECT_FALSE(TileMap::create("no-such-map.tmx"));
}

TEST_F(TileMapTest, ReadsTheTiledEditorsIsometricExample) {
  auto map = TileMap::create(testsupport::testData("tmx/isometric_grass_and_water.tmx").string());
  ASSERT_TRUE(map);
  EXPECT_EQ(map->tileOrientation(), TileOrientation::Isometric);
  EXPECT_EQ(map->mapSize(), Size(25, 25));
  EXPECT_EQ(map->tileSizeInPoints(), Size(64, 32));
  ASSERT_EQ(map->tilesets().size(), 1u);
  const TileSet& ts = *map->tilesets()[0];
  EXPECT_EQ(ts.firstGid, 1u);
  EXPECT_EQ(ts.tileSize, Size(64, 64));
  EXPECT_EQ(ts.tileOffset, Vec2(0, 16));
  EXPECT_EQ(ts.imageSource, "isometric_grass_and_water.png");
  EXPECT_FALSE(ts.texture);  // the image is not shipped: the layer still loads
  EXPECT_EQ(ts.tileCount, 24u);
  TileMapLayer* l = map->layerNamed("Tile Layer 1");
  ASSERT_TRUE(l);
  ASSERT_EQ(l->cells().size(), 625u);
  std::vector<uint32_t> first(l->cells().begin(), l->cells().begin() + 10);
  EXPECT_EQ(first, (std::vector<uint32_t>{24, 24, 23, 11, 19, 19, 12, 23, 24, 24}));
  EXPECT_EQ(std::accumulate(l->cells().begin(), l->cells().end(), uint64_t(0)), 4390u);
  EXPECT_EQ(l->tileGIDAt({3, 0}), 11u);
  EXPECT_EQ(l->tileset(), &ts);
  EXPECT_EQ(map->tilesetForGID(24), &ts);
  EXPECT_EQ(map->tilesetForGID(25), nullptr);  // beyond the image's 24 tiles
  // Drawing a map without art draws nothing and does not fail.
  SoftwareRenderer r({64, 64}, 1);
  r.beginFrame({0, 0, 0, 255});
  map->visit(r);
  EXPECT_EQ(r.stats().quads, 0u);
}

TEST_F(TileMapTest, CellsGetSetAndRemove) {
  auto map = TileMap::createWithXML(mapXML("isometric", 4, 3, 80, 40, layerXML("land", 4, 3, " encoding=\"csv\"",
                                                                                 "0,0,0,0,0,0,0,0,0,0,0,5")));
  ASSERT_TRUE(map);
  TileMapLayer* l = map->layerNamed("land");
  EXPECT_EQ(map->layerNamed("nope"), nullptr);
  EXPECT_EQ(l->tileGIDAt({3, 2}), 5u);
  l->setTileGID(9, {1.7f, 2.2f});  // coordinates are truncated
  EXPECT_EQ(l->tileGIDAt({1, 2}), 9u);
  l->setTileGID(0, {1, 2});
  EXPECT_EQ(l->tileGIDAt({1, 2}), 0u);
  l->setTileGID(4, {3, 2});
  l->removeTileAt({3, 2});
  EXPECT_EQ(l->tileGIDAt({3, 2}), 0u);
  // Outside the layer: reads give 0, writes change nothing.
  EXPECT_EQ(l->tileGIDAt({4, 0}), 0u);
  EXPECT_EQ(l->tileGIDAt({-1, 0}), 0u);
  l->setTileGID(3, {0, 3});
  EXPECT_EQ(std::accumulate(l->cells().begin(), l->cells().end(), 0u), 0u);
}

TEST_F(TileMapTest, LogicLayerKeepsRawValuesAndIsNotDrawn) {
  testsupport::ScratchDir dir;
  // A 2-tile image: tile 1 red, tile 2 green, 4 x 4 points each.
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      bool red = x < 4;
      rgba.insert(rgba.end(), {uint8_t(red ? 255 : 0), uint8_t(red ? 0 : 255), 0, 255});
    }
  ASSERT_TRUE(writePNG(dir / "tiles.png", rgba.data(), 8, 4));
  std::string tileset =
      "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"4\" tileheight=\"4\">"
      "<image source=\"tiles.png\" width=\"8\" height=\"4\"/>"
      "<tile id=\"1\"><properties><property name=\"kind\" value=\"grass\"/></properties></tile></tileset>";
  std::string logicProps = "<properties><property name=\"logic\" value=\"true\"/></properties>";
  std::string xml = mapXML("orthogonal", 2, 1, 4, 4,
                           "<properties><property name=\"owner\" value=\"me\"/></properties>" + tileset +
                               layerXML("base", 2, 1, " encoding=\"csv\"", "1,2",
                                        "<properties><property name=\"depth\" value=\"low\"/></properties>") +
                               layerXML("hatake", 2, 1, " encoding=\"csv\"", "2,26", logicProps));
  auto map = TileMap::createWithXML(xml, dir.path().string());
  ASSERT_TRUE(map);
  EXPECT_EQ(map->propertyNamed("owner"), "me");
  EXPECT_EQ(map->layerNamed("base")->propertyNamed("depth"), "low");
  EXPECT_EQ(map->propertiesForGID(2).at("kind"), "grass");
  EXPECT_TRUE(map->propertiesForGID(1).empty());
  TileMapLayer* hatake = map->layerNamed("hatake");
  ASSERT_TRUE(hatake->isLogicLayer());
  hatake->setTileGID(0xE0000011u, {0, 0});  // raw codes keep every bit
  EXPECT_EQ(hatake->tileGIDAt({0, 0}), 0xE0000011u);
  EXPECT_EQ(map->layerNamed("base")->zOrder(), 0);
  EXPECT_EQ(hatake->zOrder(), 1);

  SoftwareRenderer r({8, 4}, 1);
  r.beginFrame({0, 0, 0, 255});
  map->visit(r);
  EXPECT_EQ(r.stats().quads, 2u);  // the two cells of "base" only
  EXPECT_EQ(r.pixel(1, 1), 0xFF0000u);
  EXPECT_EQ(r.pixel(5, 1), 0x00FF00u);
  // The tileset's frame of a gid shows that tile.
  auto frame = map->tilesets()[0]->frameForGID(2);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->rect(), Rect(4, 0, 4, 4));
  EXPECT_FALSE(map->tilesets()[0]->frameForGID(3));

  // A child at a z below the layers still draws above them.
  auto cover = ColorLayer::create({0, 0, 255, 255}, {4, 4});
  map->addChild(cover, -5);
  map->layerNamed("base")->setTileGID(1, {1, 0});
  r.beginFrame({0, 0, 0, 255});
  map->visit(r);
  EXPECT_EQ(r.pixel(1, 1), 0x0000FFu);
  EXPECT_EQ(r.pixel(5, 1), 0xFF0000u);
}

TEST_F(TileMapTest, MapHonoursItsAnchor) {
  auto map = TileMap::createWithXML(mapXML("orthogonal", 4, 2, 10, 10, layerXML("a", 4, 2, "", "")));
  ASSERT_TRUE(map);
  map->setAnchorPoint({0.5f, 0.5f});
  map->setPosition(100, 50);
  EXPECT_EQ(map->boundingBox(), Rect(80, 40, 40, 20));
  EXPECT_EQ(map->convertToWorldSpace({0, 0}), Vec2(80, 40));
  map->setScale(0.5f);
  EXPECT_EQ(map->convertToWorldSpace({0, 0}), Vec2(90, 45));
}

TEST_F(TileMapTest, LayerTilesetByPropertyNameOrCells) {
  std::string sets =
      "<tileset firstgid=\"1\" name=\"ground\" tilewidth=\"80\" tileheight=\"40\"/>"
      "<tileset firstgid=\"30\" name=\"land\" tilewidth=\"80\" tileheight=\"40\"/>"
      "<tileset firstgid=\"40\" name=\"plots\" tilewidth=\"80\" tileheight=\"40\"/>";
  std::string layers =
      layerXML("land", 2, 2, "", "") + layerXML("base", 2, 2, " encoding=\"csv\"", "0,0,0,31") +
      layerXML("other", 2, 2, "", "", "<properties><property name=\"tileset\" value=\"plots\"/></properties>") +
      layerXML("empty", 2, 2, "", "");
  auto map = TileMap::createWithXML(mapXML("isometric", 2, 2, 80, 40, sets + layers));
  ASSERT_TRUE(map);
  ASSERT_TRUE(map->layerNamed("land")->tileset());
  EXPECT_EQ(map->layerNamed("land")->tileset()->firstGid, 30u);
  EXPECT_EQ(map->layerNamed("base")->tileset()->name, "land");
  EXPECT_EQ(map->layerNamed("other")->tileset()->firstGid, 40u);
  EXPECT_EQ(map->layerNamed("empty")->tileset(), nullptr);
  // Tilesets without an image hold any gid from their first one up to the next set's.
  EXPECT_EQ(map->tilesetForGID(29)->name, "ground");
  EXPECT_EQ(map->tilesetForGID(1000)->name, "plots");
  EXPECT_EQ(map->tilesetForGID(0), nullptr);
}

TEST_F(TileMapTest, IsometricCellsDrawBackToFrontWithTheirOffset) {
  testsupport::ScratchDir dir;
  // Four 8 x 4 tiles side by side: red, green, blue, white.
  const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 32; ++x) rgba.insert(rgba.end(), {colours[x / 8][0], colours[x / 8][1], colours[x / 8][2], 255});
  ASSERT_TRUE(writePNG(dir / "iso.png", rgba.data(), 32, 4));
  auto xml = [](int offsetY) {
    return mapXML("isometric", 2, 2, 8, 4,
                  "<tileset firstgid=\"1\" name=\"iso\" tilewidth=\"8\" tileheight=\"4\"><tileoffset x=\"0\" y=\"" +
                      std::to_string(offsetY) + "\"/><image source=\"iso.png\" width=\"32\" height=\"4\"/></tileset>" +
                      layerXML("g", 2, 2, " encoding=\"csv\"", "1,2,3,4"));
  };
  auto map = TileMap::createWithXML(xml(0), dir.path().string());
  ASSERT_TRUE(map);
  SoftwareRenderer r({16, 8}, 1);
  r.beginFrame({0, 0, 0, 255});
  map->visit(r);
  // Cell boxes: (0,0) at (4,4), (1,0) at (8,2), (0,1) at (0,2), (1,1) at (4,0); 8 x 4 each.
  auto at = [&](float x, float y) { return r.pixel(int(x), 8 - 1 - int(y)); };
  EXPECT_EQ(at(8, 7), 0xFF0000u);   // only (0,0) is up there
  EXPECT_EQ(at(13, 4), 0x00FF00u);  // (1,0)
  EXPECT_EQ(at(6, 5), 0x0000FFu);   // (0,0) and (0,1) overlap: the nearer (0,1) wins
  EXPECT_EQ(at(8, 1), 0xFFFFFFu);   // (1,1), the nearest, over both middle cells
  // A tile offset of 2 (down in the file's terms) lowers every cell by 2 points.
  auto lowered = TileMap::createWithXML(xml(2), dir.path().string());
  ASSERT_TRUE(lowered);
  r.beginFrame({0, 0, 0, 255});
  lowered->visit(r);
  EXPECT_EQ(at(8, 7), 0x000000u);
  EXPECT_EQ(at(8, 5), 0xFF0000u);
}

// The Tiled editor's own isometric map (64 x 32 cells, 64 x 64 pictures lowered 16 by the tileset's
// offset), given a picture of one flat colour per tile: each drawn cell's picture lands where the
// editor puts it (top corner of cell (x, y) at ((x - y) * 32 + 25 * 32, (x + y) * 16) from the
// map's top left, the picture standing on the cell's bottom corner, then the offset).
TEST_F(TileMapTest, TheTiledEditorsIsometricMapDrawsWhereTheEditorDoes) {
  testsupport::ScratchDir dir;
  const std::string tmx = testsupport::readFile(testsupport::testData("tmx/isometric_grass_and_water.tmx"));
  testsupport::writeFile(dir / "iso.tmx", tmx);
  auto colourOf = [](uint32_t id) { return 0x100000u * (id + 1) + 0x0800u * (id + 1) + 0x40u; };
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 384; ++y)
    for (int x = 0; x < 256; ++x) {
      const uint32_t c = colourOf(uint32_t(y / 64 * 4 + x / 64));
      rgba.insert(rgba.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255});
    }
  ASSERT_TRUE(writePNG(dir / "isometric_grass_and_water.png", rgba.data(), 256, 384));
  auto map = TileMap::create((dir / "iso.tmx").string());
  ASSERT_TRUE(map);
  TileMapLayer* layer = map->layerNamed("Tile Layer 1");
  ASSERT_TRUE(layer);
  ASSERT_TRUE(map->tilesets()[0]->texture);
  const uint32_t kept[][2] = {{3, 0}, {7, 12}, {20, 4}, {24, 24}};
  std::vector<uint32_t> gids;
  for (auto [x, y] : kept) gids.push_back(layer->tileGIDAt({float(x), float(y)}));
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 25; ++x) layer->removeTileAt({float(x), float(y)});
  for (size_t i = 0; i < gids.size(); ++i) layer->setTileGID(gids[i], {float(kept[i][0]), float(kept[i][1])});

  SoftwareRenderer r({1600, 832}, 1);
  map->setPosition(0, 32);  // room below the map for the lowered bottom row
  r.beginFrame({0, 0, 0, 255});
  map->visit(r);
  // A point of the editor's picture (y down from the map's top), read on our picture (y up).
  auto at = [&](float x, float yDown) { return r.pixel(int(x), int(yDown)) & 0xFFFFFFu; };
  for (size_t i = 0; i < gids.size(); ++i) {
    const float x = float(kept[i][0]), y = float(kept[i][1]);
    SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
    const float left = (x - y) * 32 + 25 * 32 - 32, bottom = (x + y) * 16 + 32 + 16, top = bottom - 64, right = left + 64;
    const uint32_t c = colourOf(gids[i] - 1);
    for (auto [px, py] : {std::pair{left + 1, top + 1}, {right - 1, top + 1}, {left + 1, bottom - 1}, {right - 1, bottom - 1}})
      EXPECT_EQ(at(px, py), c) << px << "," << py;
    for (auto [px, py] : {std::pair{left - 1, top + 32}, {right + 1, top + 32}, {left + 32, top - 1}, {left + 32, bottom + 1}})
      EXPECT_NE(at(px, py), c) << px << "," << py;
  }
}

// A map far larger than the frame hands the renderer only the cells that can show; the frame
// is the same as if every cell were drawn.
TEST_F(TileMapTest, CellsOutsideTheFrameAreLeftOut) {
  testsupport::ScratchDir dir;
  const std::string tileset = redGreenTileset(dir);
  std::string cells;
  for (int i = 0; i < 100 * 100; ++i) cells += std::string(i ? "," : "") + (i % 2 ? "2" : "1");
  auto map = TileMap::createWithXML(
      mapXML("orthogonal", 100, 100, 4, 4, tileset + layerXML("base", 100, 100, " encoding=\"csv\"", cells)),
      dir.path().string());
  ASSERT_TRUE(map);
  map->setPosition(-150, -150);  // the frame shows cells 37..42 of rows and columns
  SoftwareRenderer r({20, 20}, 2);
  r.beginFrame({0, 0, 0, 255});
  map->visit(r);
  EXPECT_LE(r.stats().quads, 8u * 8u);
  EXPECT_GE(r.stats().quads, 5u * 5u);
  // Pixel rows run from the top; world x 2 (cell column 38, even: red), x 6 (column 39: green).
  EXPECT_EQ(r.pixel(4, 20), 0xFF0000u);
  EXPECT_EQ(r.pixel(12, 20), 0x00FF00u);
}

// A still layer lists the quads it listed before; a cell written since, or a map moved since,
// shows at once.
TEST_F(TileMapTest, AStillLayerDrawsAgainWhatItShowsAndAChangeShowsAtOnce) {
  testsupport::ScratchDir dir;
  const std::string tileset = redGreenTileset(dir);
  auto map = TileMap::createWithXML(mapXML("orthogonal", 3, 1, 4, 4, tileset + layerXML("base", 3, 1, " encoding=\"csv\"", "1,1,0")),
                                    dir.path().string());
  ASSERT_TRUE(map);
  SoftwareRenderer r({12, 4}, 1);
  auto frame = [&] {
    r.beginFrame({0, 0, 0, 255});
    map->visit(r);
    r.endFrame();
  };
  frame();
  frame();
  EXPECT_EQ(r.stats().quads, 2u);
  EXPECT_EQ(r.pixel(5, 1), 0xFF0000u);
  map->layerNamed("base")->setTileGID(2, {1, 0});
  map->layerNamed("base")->setTileGID(1, {2, 0});
  frame();
  EXPECT_EQ(r.stats().quads, 3u);
  EXPECT_EQ(r.pixel(5, 1), 0x00FF00u);
  EXPECT_EQ(r.pixel(9, 1), 0xFF0000u);
  map->setPosition(-4, 0);
  frame();
  EXPECT_EQ(r.pixel(1, 1), 0x00FF00u);
  EXPECT_EQ(r.pixel(9, 1), 0u);
}

// A map's tileset pictures read ahead draw as the ones read when the map is made; a missing or
// damaged map file is not reported ahead (its create says what is wrong).
TEST_F(TileMapTest, TilesetPicturesReadAheadDrawAsThoseReadWithTheMap) {
  testsupport::ScratchDir dir;
  testsupport::writeFile(dir / "farm.tmx", mapXML("orthogonal", 2, 1, 4, 4,
                                                  redGreenTileset(dir) + layerXML("base", 2, 1, " encoding=\"csv\"", "2,1")));
  testsupport::writeFile(dir / "broken.tmx", "<map");
  setResourceSearchPaths({dir.path()});
  auto drawn = [](bool ahead) {
    if (ahead) TileMap::prefetchTilesetPictures("farm.tmx");
    auto map = TileMap::create("farm.tmx");
    std::vector<uint32_t> pixels;
    if (!map) return pixels;
    SoftwareRenderer r({8, 4}, 1);
    r.beginFrame({0, 0, 0, 255});
    map->visit(r);
    for (int x = 0; x < 8; ++x) pixels.push_back(r.pixel(x, 1));
    TextureCache::shared().removeAll();
    return pixels;
  };
  const std::vector<uint32_t> onTheSpot = drawn(false);
  ASSERT_EQ(onTheSpot.size(), 8u);
  EXPECT_EQ(onTheSpot[1], 0x00FF00u);
  EXPECT_EQ(onTheSpot[5], 0xFF0000u);
  EXPECT_EQ(drawn(true), onTheSpot);

  testsupport::LogCapture log;
  TileMap::prefetchTilesetPictures("nowhere.tmx");
  TileMap::prefetchTilesetPictures("broken.tmx");
  EXPECT_TRUE(log.lines().empty());
  setResourceSearchPaths({});
}
