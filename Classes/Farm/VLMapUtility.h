#pragma once
// VLMapUtility: the model of one farm map shown on the tiled map "square.tmx" (the player's own
// farm, or a visited one). It owns the map's geometry (point <-> tile, tile tags, drawing depths,
// sprite offsets), the placement checks, the clamp of the scrolled map, the border of the playable
// area, the tiles (records in User.Tiles, sprites on the map, the state of every cell in its
// TileStateMap, which the "hatake" layer draws) with their growth and reward timers, the expansion
// blocks, the markets with their paths and mushrooms, and the route costs its path finder searches.
//
// Tile coordinates are whole numbers carried in floats and truncated before use. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <string>

#include "Data/TileData.h"
#include "Farm/FarmSprites.h"
#include "Farm/FarmTables.h"
#include "Farm/TileState.h"
#include "Farm/TileStateMap.h"
#include "Farm/VLPathFinder.h"
#include "engine/Geometry.h"
#include "engine/Sprite.h"
#include "engine/TileMap.h"
#include "foundation/Lifetime.h"
#include "foundation/Ref.h"
#include "foundation/Value.h"

class User;
class UserData;
class FarmBubbleTaps;
class VLMirelAnimation;

class VLMapUtility : public fnd::Ref {
 public:
  static constexpr int kCursorTag = 14;
  static constexpr int kBubbleMenuTag = 9217;
  static constexpr int kTimerTag = 7001;  // the growth or reward timer action on a tile sprite
  static constexpr float kPollSeconds = 180.0f;
  static constexpr float kPollFloor = 0.05f;
  // Sprite rebuilds (stage changes, the foreground refresh) one frame may do; the others wait for
  // the next frames, in order, so a whole map falling due at once never stalls a frame.
  static constexpr int kRebuildsPerFrame = 400;

  // The map model of a shown map for a player object and the item tables; null without a map.
  static fnd::RefPtr<VLMapUtility> initWithMap(eng::TileMap* map, User* user, std::shared_ptr<const FarmTables> tables);

  // Stops the timers of the tile sprites it drew (they call back into this object).
  ~VLMapUtility() override;

  eng::TileMap* map() const { return map_.get(); }
  eng::TileMapLayer* hatakeLayer() const { return hatake_; }
  eng::TileMapLayer* landLayer() const { return land_; }
  eng::Size ts() const { return ts_; }
  eng::Size ls() const { return ls_; }
  VLPathFinder& pathFinder() { return *pathFinder_; }
  User* user() const { return user_; }
  const FarmTables& tables() const { return *tables_; }
  eng::Node* bubbleMenu() const;
  // Shows or hides every bubble of the map (the tappable ones and those on the tiles' sprites).
  void setBubblesShown(bool shown);
  // The map's child with a tag (tile sprites are found through an index of those added here).
  eng::Node* mapChild(int tag) const;
  void addToMap(eng::Node* child, int z, int tag);
  void removeMapChild(int tag);

  // Geometry.
  eng::Vec2 convertNodeSpaceToTilePosition2(eng::Vec2 point) const;
  eng::Vec2 positionAt(eng::Vec2 tile) const;
  // x + y W; a coordinate below 0 counts as 0.
  unsigned tileTagByTilePosition(eng::Vec2 tile) const;
  unsigned tileTagByPosition(eng::Vec2 point) const { return tileTagByTilePosition(convertNodeSpaceToTilePosition2(point)); }
  TileData* tileDataByTilePosition(eng::Vec2 tile) const;
  eng::Vec2 centerTilePosition(eng::Vec2 tile) const;
  eng::Vec2 nodeSpacePositionToCenterTilePosition(eng::Vec2 point) const {
    return centerTilePosition(convertNodeSpaceToTilePosition2(point));
  }
  eng::Vec2 centerTileWorldPosition(eng::Vec2 point) const { return positionAt(convertNodeSpaceToTilePosition2(point)); }
  eng::Vec2 wakuGap(eng::Vec2 layerPosition, int size) const;
  eng::Vec2 tileGap(eng::Vec2 layerPosition, int size, int sizeType) const;
  // Puts a tile's sprite at tileGap of its layer position, anchored so that its picture's footprint
  // lies on the cells the record covers (where the cursor's grid stands for its size). Expansion
  // blocks, markets, market paths and map mushrooms keep their own anchors.
  void standOnFootprint(eng::Node& sprite, const TileData& record, eng::Vec2 layerPosition) const;
  void tileMirror(TileData& tile);
  int rabbitTag(int n) const { return n + int(ls_.width) + int(ls_.height) + 11; }
  static int animDecoTag(int i) { return i + 9999; }

  // Depths.
  static int calcDepth(eng::Vec2 t) { return int(t.x + t.y + 480); }
  static int calcRoadDepth(eng::Vec2 t) { return int(t.x + t.y + 320); }
  static int calcCarpetDepth(eng::Vec2 t) { return int(t.x + t.y + 160); }
  static int calcGroundDepth(eng::Vec2 t) { return int(t.x + t.y); }
  static int calcUnknownMarketDepth(eng::Vec2 t) { return calcDepth({t.x + 2, t.y + 2}); }
  static int marketDepth(eng::Vec2 t) { return calcDepth(t) - 2; }
  static int tileDepth(eng::Vec2 t, int sdType);

  // Scrolling and zoom.
  eng::Vec2 mapFix(eng::Vec2 proposed) const;
  void setAnchor(eng::Vec2 first, eng::Vec2 second);

  // Placement checks (size 11 one cell; 22 a 2 x 2 anchored at the tile, covering the cells up and left).
  static bool isInsideMap(eng::Vec2 tile);
  static bool tileCheck(eng::Vec2 tile, int tileSize);
  bool AreaEmptyCheck(eng::Vec2 tile, int tileSize) const;
  bool tileCenterCheck(eng::Vec2 tile, int tileSize) const;
  bool barrierTileCheck(eng::Vec2 tile, int tileSize) const;

  // Cell states. The model owns them: every read comes here, and the "hatake" layer draws them.
  // The state of a cell; Empty off the map.
  TileState stateAt(int x, int y) const { return states_.at(x, y); }
  // The state of a cell; none off the map (a tile position is truncated; a negative one is off).
  std::optional<TileState> stateOn(eng::Vec2 tile) const;
  int cell(int x, int y) const { return toInt(stateAt(x, y)); }
  // A record's new state: the record takes it, then its anchor cell (and so the layer).
  void setTileState(TileData& tile, TileState state);
  // The state a record holds.
  static TileState stateOf(const TileData& tile) { return TileState(tile.GID()); }
  // A cell's state of its own: the covers of a 2 x 2 thing, a plot being laid, a cell given up.
  void setCell(int x, int y, TileState state) { states_.set(x, y, state); }
  void setCell(int x, int y, int value) { setCell(x, y, TileState(value)); }

  // Border of the playable area.
  void setupMapBoundary();
  const std::array<fnd::RefPtr<eng::SpriteBatch>, 4>& boundaryBatches() const { return batches_; }

  // Tiles.
  std::string fileNameFromID(int id, TileState state) const;
  fnd::RefPtr<TileData> tileMake(eng::Vec2 point, TileState state, int id, bool flip);
  void tileMakeAndUpdate(eng::Vec2 point, TileState state, int id, bool flip);
  void tileUpdate(TileData& tile, TileState state, int id);
  // The same for callers that hold a state's code (a record's GID).
  std::string fileNameFromID(int id, int gid) const { return fileNameFromID(id, TileState(gid)); }
  fnd::RefPtr<TileData> tileMake(eng::Vec2 point, int gid, int id, bool flip) {
    return tileMake(point, TileState(gid), id, flip);
  }
  void tileMakeAndUpdate(eng::Vec2 point, int gid, int id, bool flip) {
    tileMakeAndUpdate(point, TileState(gid), id, flip);
  }
  void tileUpdate(TileData& tile, int gid, int id) { tileUpdate(tile, TileState(gid), id); }
  void tileDelete(TileData& tile);
  void tileBlock(eng::Vec2 point);
  void tileMove(TileData* tile);
  void putTile(TileData& tile);
  void loadTiles();
  void updateTiles();
  AnimationDeco* tileSprite(const TileData& tile) const;
  void functionDecoClick(TileData& tile);
  int checkEffetArea(const TileData& tile, int decoType, int effectingArea) const;
  void setGlow(eng::Sprite* sprite, const TileData& tile);
  // A big mushroom (18-21) with a sprite loses its spores (the fast mushroom pop-up).
  void stopBigMushroomActivationAction(const TileData& tile);

  // Expansion.
  void defaultExpandableTile();
  void updateExpandableTile();
  void addExpandableBlock(eng::Vec2 centre);
  TileData* nextTileBlock(const TileData& piece) const;
  TileData* centerTileBlock6x6(TileData* piece) const;
  bool checkExpandable(TileData& piece) const;
  void selectExpandableBlock(TileData& piece);
  void unselectExpandableBlock(TileData& piece);
  void removeExpandableBlock(eng::Vec2 tile);
  bool isExpandableAreaselected() const { return expandableSelected_; }
  static unsigned expandInfoKey(int x, int y) { return (unsigned(x) << 16) | unsigned(y); }
  static eng::Vec2 defaultExpandablePosition() { return {46, 40}; }
  static eng::Vec2 defaultTreePosition() { return {40, 40}; }
  void setupDefaultTree();

  // Markets.
  void addUnknownMarket(eng::Vec2 centre);
  bool isMarketUnlockable(TileData& piece) const;
  void unlockMarket(TileData& piece);
  void checkDiscoveringTheMarket(int x, int y);
  void discoverTheMarket(int x, int y);

  // The picture of a market by index: 0 the fogged market, 1-7 the discovered ones (an eighth
  // discovery repeats the first picture).
  static std::string marketImageName(int index);
  // That picture as a sprite, its sheet loaded when its frame is not cached.
  static fnd::RefPtr<AnimationDeco> marketPicture(int index);

  // Mushrooms, routes.
  void mushroomDelete(TileData& mushroom);
  bool allocateMushroomPositionInFreeSpace(eng::Vec2& out);
  void setupPathCost(const TileData& tile);
  // The route's tile tags, or none (already there, or no route).
  std::optional<fnd::Array> findPath(eng::Vec2 start, eng::Vec2 destination);

  // Cross-breeding decoration (item 404, effect code 33): while a cross-breeding runs (both items
  // set) its sprite carries a progress ring (child kHybridRingTag) filled over kHybridSeconds and an
  // invisible bubble-menu item to tap; otherwise a bobbing bubble: the bean when the cross-breeding
  // is ready, the idle speech bubble when none runs. The sprite refreshes itself (action
  // kHybridCheckTag) every 5 s during the first 1 %, then every 600 s.
  static constexpr int kHybridItemId = 404;
  static constexpr int kHybridRingTag = 947422;
  static constexpr int kHybridCheckTag = 936541;
  static constexpr double kHybridSeconds = 86400;
  void hybridizationDecoCheck(AnimationDeco* sprite);
  bool isHybridizationDeco(const TileData& tile) const;

  // The state of a visited farm: nothing grows, no bubbles.
  bool visiting() const;

  // Hooks the farm scene sets: a crop became ready (its bubble), a timed decoration or character
  // has its reward due (its bubble). Not called on a visited farm.
  std::function<void(TileData&, AnimationDeco*)> onCropReady;
  std::function<void(TileData&, AnimationDeco*)> onRewardDue;
  // A tap on the cross-breeding decoration's bubble (the farm scene's cross-breeding window).
  std::function<void(TileData&)> onHybridizationBubbleClick;
  // A bought block: the "land expanded" quest advances.
  std::function<void()> onLandExpanded;

 private:
  VLMapUtility() = default;
  UserData* status() const;
  fnd::Dict& tiles() const;
  fnd::RefPtr<TileData> recordAt(int x, int y) const;
  void storeRecord(const fnd::RefPtr<TileData>& tile);
  int sdType(int id) const { return tables_->itemInt(id, "sd_type"); }
  int sizeType(const TileData& t) const;
  bool isTimedEffect(int effectCode) const;
  void removeBubbleItem(int tag);
  void writeCovers(int x, int y);
  void costCells(int x, int y, int size, uint16_t cost);
  void placeMarketPiece(int ax, int ay, int id, int level);
  void makeMarketPathCell(int x, int y, int level);

  // Timers.
  void runTimer(AnimationDeco* sprite, float delay, void (VLMapUtility::*step)(AnimationDeco*));
  TileData* recordOf(AnimationDeco* sprite) const;
  void plantPoll(AnimationDeco* s);
  void cropPoll(AnimationDeco* s);
  void bigMushroomPoll(AnimationDeco* s);
  bool pollWindow(AnimationDeco* s, float& wait) const;
  bool movingNow() const;
  void plantDue(AnimationDeco* s);
  void cropDue(AnimationDeco* s);
  void bigMushroomDue(AnimationDeco* s);
  void stepTo(AnimationDeco* s, TileState state);
  void functionDecoCallback(AnimationDeco* s);
  void functionDecoGrowed(AnimationDeco* s);
  void startPlantTimer(AnimationDeco* s, fnd::Date next);
  void startCropTimer(AnimationDeco* s, fnd::Date next);
  void startBigMushroomTimer(AnimationDeco* s, fnd::Date next);
  void startDecoTimer(AnimationDeco* s, fnd::Date next);
  void addSpores(eng::Sprite* s);
  bool takeRebuild();
  bool rebuildsLeft() const;
  // A due step over the frame's share waits in a queue for the next frames, in order.
  void deferStep(AnimationDeco* s, void (VLMapUtility::*step)(AnimationDeco*));
  void runDeferredSteps();
  // The foreground refresh of one record: its stage now, then (now or in a later frame) its sprite.
  void refreshRecord(TileData& r);
  void refreshSprite(TileData& r, TileState stage, std::optional<fnd::Date> due);
  void refreshPending();
  void putHybridizationBubble(TileData& tile, AnimationDeco* s, const char* picture, bool bobbing);
  void removeSpores(eng::Sprite* s);

  fnd::RefPtr<eng::TileMap> map_;
  eng::TileMapLayer* hatake_ = nullptr;
  eng::TileMapLayer* base_ = nullptr;
  eng::TileMapLayer* land_ = nullptr;
  TileStateMap states_{nullptr};
  eng::Size ts_, ls_;
  User* user_ = nullptr;
  std::shared_ptr<const FarmTables> tables_;
  std::unique_ptr<VLPathFinder> pathFinder_;
  std::array<fnd::RefPtr<eng::SpriteBatch>, 4> batches_;
  bool expandableSelected_ = false;
  mutable std::unordered_map<int, fnd::RefPtr<eng::Node>> byTag_;
  unsigned long rebuildFrame_ = ~0ul;
  int rebuilds_ = 0;
  struct PendingRefresh {
    fnd::RefPtr<TileData> record;
    TileState stage;
    std::optional<fnd::Date> due;
    fnd::RefPtr<eng::Node> old;  // the sprite shown until then (its timer is ignored)
  };
  std::vector<PendingRefresh> pendingRefresh_;
  std::unordered_set<const eng::Node*> refreshing_;
  bool awaitsRefresh(const eng::Node* sprite) const { return !refreshing_.empty() && refreshing_.count(sprite) != 0; }
  struct DeferredStep {
    fnd::RefPtr<AnimationDeco> sprite;
    void (VLMapUtility::*step)(AnimationDeco*);
  };
  std::vector<DeferredStep> deferredSteps_;
  // Callbacks left on the map (bubble items, refresh actions) are guarded by it.
  fnd::Lifetime lifetime_;

 public:
  eng::Vec2 touchScreenPoint, mapTouchPoint, mapFixedPoint, tilePoint, selectedTilePoint, selectedFixedPoint;
  eng::Vec2 lastOKTilePoint{35, 35};

  // ----- sprites on the map: the rabbit, flying decorations, bubbles (VLMapSprites.cpp) -----
  static constexpr int kFlyingDecoZ = 10000;
  static constexpr int kBubbleRise = 95;  // a decoration's bubble above its tile
  // Draws of randomPoint before it gives up (the map may have no free tile).
  static constexpr int kRandomPointDraws = 12800;
  // The farm scene, as the one who answers the bubbles' taps; none on a map shown without the farm
  // scene.
  void setMainScene(FarmBubbleTaps* scene) { mainScene_ = scene; }
  FarmBubbleTaps* mainScene() const { return mainScene_; }
  // A random free tile a flying decoration may stand on; none after kRandomPointDraws draws.
  std::optional<eng::Vec2> randomPoint() const;
  // The next diagonal step (+-80, +-40) of a flying decoration at a map point, (0, 0) when none.
  eng::Vec2 randomWalk(eng::Vec2 point, int playId) const;
  // One movement of a flying decoration by its id's pattern, then the next, for ever.
  void animationDecoAI(AnimationDeco* sprite);
  void putAnimationDeco(int itemId, int tagId);
  void loadAnimDecos();
  void deleteAnimationDecos();
  void putRabbit(int) {}
  void loadRabbits() {}
  void cropBubble(TileData& field, AnimationDeco* sprite);
  void decoBubble(TileData& tile, AnimationDeco* sprite);
  void removeBubble(int tag) { removeBubbleItem(tag); }
  // The rabbit on the map at tile (36, 31), standing; the map holds it.
  VLMirelAnimation* loadCharacter();

 private:
  eng::Vec2 tileOf(const TileData& tile) const { return {float(tile.x()), float(tile.y())}; }
  void addBubbleItem(TileData& tile, eng::Node* normal, eng::Node* pressed, float rise, bool crop);
  FarmBubbleTaps* mainScene_ = nullptr;
};
