#include "Farm/FarmMapScene.h"

#include "User.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "engine/SpriteFrame.h"
#include "engine/TileMap.h"
#include "foundation/Log.h"

namespace {
// The sheets that hold the pictures the map draws: fields, blocks, markets and their fog, crops,
// decorations, roads, mushrooms.
constexpr const char* kSheets[] = {"mirel_common",  "mirel_expandable", "mirel_fogs",  "mirel_market_place",
                                   "mirel_sparkles", "mirel_snacks",    "mirel_cake",  "mirel_decos",
                                   "mirel_decos2",  "mirel_roads_fences", "mirel_sweet_beans_01", "mirel_characters"};
}  // namespace

FarmMapScene buildFarmMapScene(User* user, DataTableSource* tables) {
  FarmMapScene out;
  out.scene = eng::Scene::create();
  if (!user || !user->status()) return out;
  for (const char* sheet : kSheets) eng::FrameCache::shared().addSpriteFramesWithFile(std::string(sheet) + ".plist");
  auto map = eng::TileMap::create("square.tmx");
  if (!map) {
    fnd::logError("farm", "the farm map \"square.tmx\" could not be loaded");
    return out;
  }
  user->setTiles(&user->status()->Tiles());
  user->setFriendsMode(false);
  auto farmTables = std::make_shared<FarmTables>(tables);
  out.mapU = VLMapUtility::initWithMap(map.get(), user, farmTables);
  if (!out.mapU) return out;
  VLMapUtility& u = *out.mapU;
  UserData& st = *user->status();
  if (!st.isInitializedMap()) {
    u.defaultExpandableTile();
    u.setupDefaultTree();
  } else if (!st.isInitializedMap2()) {
    u.updateExpandableTile();
  }
  u.loadTiles();
  u.setupMapBoundary();

  auto background = eng::ColorLayer::create({40, 70, 30, 255});
  out.scene->addChild(background.get(), -1);
  out.scene->addChild(map.get(), 0);
  // Scroll so that the centre of the farm (its free starting block) is in the middle of the window.
  const eng::Size win = eng::Director::shared().winSize();
  const float scale = eng::Director::shared().isPad() ? 1.0f : 0.65f;
  map->setScale(scale);
  map->setAnchorPoint({0, 0});
  const eng::Vec2 centre = u.positionAt(VLMapUtility::defaultTreePosition()) + eng::Vec2(40, 20);
  map->setPosition(u.mapFix({win.width / 2 - centre.x * scale, win.height / 2 - centre.y * scale}));
  return out;
}
