// The map's drawn ground and the sprites the map model places line up: the model's tile (x, y) is
// the diamond around its layer position, which the isometric layer fills with cell (x, y + 1); the
// built farm map's ground, its cleared plots and the block art cover the tiles the model gives them.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "Data/TileData.h"
#include "Farm/VLMapUtility.h"
#include "HeadlessGame.h"
#include "TestGameContext.h"
#include "TestSupport.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "crypto/Random.h"
#include "engine/Director.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "engine/TileMap.h"

namespace {

constexpr uint32_t kRed = 0xFF0000u;

bool near(uint32_t p, uint32_t rgb, int tolerance) {
  for (int s : {16, 8, 0})
    if (std::abs(int(p >> s & 0xff) - int(rgb >> s & 0xff)) > tolerance) return false;
  return true;
}

// The pixels (x, y up) of a picture that show a colour.
std::set<std::pair<int, int>> pixelsOf(const eng::SoftwareRenderer& r, uint32_t rgb) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < r.pixelHeight(); ++y)
    for (int x = 0; x < r.pixelWidth(); ++x)
      if ((r.pixel(x, r.pixelHeight() - 1 - y) & 0xFFFFFFu) == rgb) out.insert({x, y});
  return out;
}

// A 6 x 6 isometric map of 80 x 40-point tiles whose one tile picture is a red 80 x 40 diamond,
// with an empty logic layer "hatake" and a layer "base" holding that picture in cell `cell` only.
class SmallMapAlignment : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director::shared().reset();
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 80; ++x) {
        const bool in = std::abs((x + 0.5f) / 80 - 0.5f) * 2 + std::abs((y + 0.5f) / 40 - 0.5f) * 2 <= 1;
        rgba.insert(rgba.end(), {uint8_t(in ? 255 : 0), 0, 0, uint8_t(in ? 255 : 0)});
      }
    tilePath = dir / "diamond.png";
    ASSERT_TRUE(eng::writePNG(tilePath, rgba.data(), 80, 40));
  }
  void TearDown() override { eng::Director::shared().reset(); }

  fnd::RefPtr<eng::TileMap> mapWithCell(int cx, int cy) {
    std::string base, empty;
    for (int i = 0; i < 36; ++i) {
      base += (i ? "," : "") + std::string(i == cx + 6 * cy ? "1" : "0");
      empty += i ? ",0" : "0";
    }
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<map version=\"1.0\" orientation=\"isometric\" width=\"6\" height=\"6\" "
        "tilewidth=\"80\" tileheight=\"40\">\n<tileset firstgid=\"1\" name=\"base\" tilewidth=\"80\" tileheight=\"40\">"
        "<image source=\"diamond.png\" width=\"80\" height=\"40\"/></tileset>\n"
        "<layer name=\"base\" width=\"6\" height=\"6\"><data encoding=\"csv\">" + base + "</data></layer>\n"
        "<layer name=\"hatake\" width=\"6\" height=\"6\"><properties><property name=\"logic\" value=\"true\"/></properties>"
        "<data encoding=\"csv\">" + empty + "</data></layer>\n</map>\n";
    return eng::TileMap::createWithXML(xml, dir.path().string());
  }

  testsupport::ScratchDir dir;
  std::filesystem::path tilePath;
};

}  // namespace

TEST_F(SmallMapAlignment, ASpriteAtTheModelsTileCoversTheCellDrawnBelowItAndTouchesThereFindTheTile) {
  const eng::Vec2 tile{2, 2};
  auto map = mapWithCell(2, 3);
  ASSERT_TRUE(map);
  auto user = User::initForRestart();
  auto mapU = VLMapUtility::initWithMap(map.get(), user.get(), nullptr);
  ASSERT_TRUE(mapU);

  eng::SoftwareRenderer r({480, 240}, 1);
  r.beginFrame({0, 0, 0, 255});
  map->visit(r);
  const auto ground = pixelsOf(r, kRed);
  ASSERT_GT(ground.size(), 1400u);  // most of an 80 x 40 diamond (1600 points)

  // The same diamond as a sprite (anchor at its centre) at the model's position of the tile.
  map->layerNamed("base")->setVisible(false);
  auto sprite = eng::Sprite::createWithTexture(eng::TextureCache::shared().addImage(tilePath.string()));
  ASSERT_TRUE(sprite);
  sprite->setPosition(mapU->positionAt(tile));
  map->addChild(sprite.get(), VLMapUtility::calcDepth(tile));
  r.beginFrame({0, 0, 0, 255});
  map->visit(r);
  EXPECT_EQ(pixelsOf(r, kRed), ground);

  // Every point well inside the drawn diamond is the model's tile.
  int inner = 0, wrong = 0;
  for (auto [x, y] : ground) {
    if (!ground.count({x - 1, y}) || !ground.count({x + 1, y}) || !ground.count({x, y - 1}) || !ground.count({x, y + 1}))
      continue;
    ++inner;
    const eng::Vec2 t = mapU->convertNodeSpaceToTilePosition2({x + 0.5f, y + 0.5f});
    if (t.x != tile.x || t.y != tile.y) ++wrong;
  }
  EXPECT_GT(inner, 1200);
  EXPECT_EQ(wrong, 0);
}

namespace {

// The built farm map "square.tmx" with the block and fog pictures, for a fresh player, drawn around
// a tile by the software renderer on a phone-sized screen.
class BuiltMapAlignment : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director::shared().reset();
    eng::DeviceProfile p;
    eng::DeviceProfile::byName("phone", p);
    eng::Director::shared().configure(p);
    savedPaths_ = eng::resourceSearchPaths();
    testsupport::useBuiltPackage();
    user = User::initForRestart();
    user->setTiles(&user->status()->Tiles());
    testsupport::gameContext().user = user;
    for (const char* sheet : {"mirel_expandable.plist", "mirel_fogs.plist"})
      ASSERT_TRUE(eng::FrameCache::shared().addSpriteFramesWithFile(sheet)) << sheet;
    map = eng::TileMap::create("square.tmx");
    ASSERT_TRUE(map);
    mapU = VLMapUtility::initWithMap(map.get(), user.get(), nullptr);
    ASSERT_TRUE(mapU);
    cry::Random::shared().seed(3);
  }
  void TearDown() override {
    mapU = nullptr;
    map = nullptr;
    testsupport::resetGameContext();
    eng::FrameCache::shared().removeAll();
    VLUtil::usePackageFolders(savedPaths_);
    eng::Director::shared().reset();
  }
  // Draws the map with the model's position of `tile` at the screen's centre.
  void drawAround(eng::Vec2 tile) {
    const eng::Vec2 at = mapU->positionAt(tile);
    map->setPosition(240 - at.x, 160 - at.y);
    picture.beginFrame({0, 0, 0, 255});
    map->visit(picture);
  }
  // The colour on the picture at the model's position of a tile (or a point in map space).
  uint32_t colourAtPoint(eng::Vec2 p) const {
    const eng::Vec2 w = map->convertToWorldSpace(p);
    const int x = int(w.x), y = picture.pixelHeight() - 1 - int(w.y);
    EXPECT_TRUE(x >= 0 && y >= 0 && x < picture.pixelWidth() && y < picture.pixelHeight()) << "off the picture";
    if (x < 0 || y < 0 || x >= picture.pixelWidth() || y >= picture.pixelHeight()) return 0;
    return picture.pixel(x, y) & 0xFFFFFFu;
  }
  uint32_t colourAt(eng::Vec2 tile) const { return colourAtPoint(mapU->positionAt(tile)); }
  // Draws the map around a tile and answers the colour at it.
  uint32_t drawnAt(eng::Vec2 tile) {
    drawAround(tile);
    return colourAt(tile);
  }

  fnd::RefPtr<User> user;
  fnd::RefPtr<eng::TileMap> map;
  fnd::RefPtr<VLMapUtility> mapU;
  eng::SoftwareRenderer picture{{480, 320}, 1};

 private:
  std::vector<std::filesystem::path> savedPaths_;
};

constexpr uint32_t kGrass = 0x8CC85Au, kGrassLight = 0x9CD468u, kMeadow = 0xBACD65u;
constexpr uint32_t kSoil = 0xA07850u, kBlock = 0x9CCF5Eu, kFog = 0xD8DDE0u;

}  // namespace

// At the edge of the farm the ground under a tile is the tile's own: grass inside, meadow beyond.
TEST_F(BuiltMapAlignment, TheGroundUnderTheFarmsEdgeTilesIsTheirOwn) {
  struct Case {
    eng::Vec2 tile;
    bool grass;
  } cases[] = {{{31, 60}, true}, {{31, 61}, false}, {{60, 48}, true}, {{61, 49}, false}};
  for (const Case& c : cases) {
    drawAround(c.tile);
    const uint32_t p = colourAt(c.tile);
    if (c.grass)
      EXPECT_TRUE(p == kGrass || p == kGrassLight) << c.tile.x << "," << c.tile.y << ": " << std::hex << p;
    else
      EXPECT_EQ(p, kMeadow) << c.tile.x << "," << c.tile.y;
  }
}

// A cleared 2 x 2 plot shows its soil under its four tiles and under the point a 2 x 2 sprite of
// the plot stands on, and not under the tiles around it.
TEST_F(BuiltMapAlignment, AClearedPlotsSoilCoversItsFourTiles) {
  const int x = 42, y = 38;
  auto r = fnd::makeRef<TileData>();
  r->setX(x);
  r->setY(y);
  r->setSize(22);
  r->setGID(4);
  mapU->putTile(*r);
  drawAround({float(x), float(y)});
  for (auto [tx, ty] : {std::pair{x, y}, {x - 1, y}, {x, y - 1}, {x - 1, y - 1}})
    EXPECT_TRUE(near(colourAt({float(tx), float(ty)}), kSoil, 2)) << tx << "," << ty;
  EXPECT_TRUE(near(colourAtPoint(mapU->tileGap(mapU->positionAt({float(x), float(y)}), 22, 1)), kSoil, 2));
  for (auto [tx, ty] : {std::pair{x + 1, y}, {x, y + 1}, {x - 2, y - 1}, {x - 1, y - 2}, {x + 1, y - 2}, {x - 2, y + 1}}) {
    const uint32_t p = colourAt({float(tx), float(ty)});
    EXPECT_TRUE(p == kGrass || p == kGrassLight) << tx << "," << ty << ": " << std::hex << p;
  }
}

// An offered block and a fogged market cover their 6 x 6 tiles up to the corners, and not the
// tiles beyond their top, bottom and left corners.
TEST_F(BuiltMapAlignment, BlockAndFogArtCoverTheirSixBySixTiles) {
  struct Case {
    const char* what;
    eng::Vec2 centre;
    uint32_t colour;
  } cases[] = {{"block", {46, 40}, kBlock}, {"fogged market", {52, 52}, kFog}};
  for (const Case& c : cases) {
    if (std::string(c.what) == "block")
      mapU->addExpandableBlock(c.centre);
    else
      mapU->addUnknownMarket(c.centre);
    const float cx = c.centre.x, cy = c.centre.y;
    for (eng::Vec2 t : {eng::Vec2{cx - 3, cy - 3}, {cx + 2, cy + 2}, {cx - 3, cy}, {cx + 2, cy - 1}}) {
      const uint32_t p = drawnAt(t);
      EXPECT_TRUE(near(p, c.colour, 3)) << c.what << " at " << t.x << "," << t.y << ": " << std::hex << p;
    }
    for (eng::Vec2 t : {eng::Vec2{cx - 4, cy - 4}, {cx + 3, cy + 3}, {cx - 4, cy + 3}}) {
      const uint32_t p = drawnAt(t);
      EXPECT_FALSE(near(p, c.colour, 3)) << c.what << " beyond, at " << t.x << "," << t.y << ": " << std::hex << p;
    }
  }
}
