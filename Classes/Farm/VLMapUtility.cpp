/*
 * Joins a tiled map to the player's tile records and answers geometry questions about both. A
 * tile's column and row become one number, which serves as the key of its record and as the tag of
 * its sprite on the map, so either is reachable from a position. The placement checks read cell
 * states from a view over the "hatake" layer, while item details come from the records.
 * initWithMap fills in the layers, layer size and sprite batches that the other methods rely on.
 */
#include "Farm/VLMapUtility.h"

#include <algorithm>
#include <cmath>

#include "Farm/Footprint.h"
#include "Farm/VLCustomMenuTest2.h"
#include "User.h"
#include "crypto/Random.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/SpriteFrame.h"
#include "foundation/Log.h"

namespace {
std::string keyOf(int tag) { return std::to_string(tag); }
}  // namespace

// Returns null without a map or player, but a missing "hatake" layer is only logged and the object
// is still built. Missing tables are replaced by an empty set, so later lookups need no null
// check.
fnd::RefPtr<VLMapUtility> VLMapUtility::initWithMap(eng::TileMap* map, User* user,
                                                   std::shared_ptr<const FarmTables> tables) {
  if (!map || !user) {
    fnd::logError("VLMapUtility", "a farm map needs a tiled map and a player");
    return nullptr;
  }
  fnd::RefPtr<VLMapUtility> u(new VLMapUtility());
  u->map_ = map;
  u->user_ = user;
  u->tables_ = tables ? std::move(tables) : std::make_shared<FarmTables>();
  u->hatake_ = map->layerNamed("hatake");
  u->base_ = map->layerNamed("base");
  u->land_ = map->layerNamed("land");
  if (u->hatake_) u->ls_ = u->hatake_->layerSize();
  u->states_ = TileStateMap(u->hatake_);
  u->ts_ = map->tileSize();
  if (!u->hatake_) fnd::logError("VLMapUtility", "the map has no \"hatake\" layer");
  u->pathFinder_ = std::make_unique<VLPathFinder>();
  // The border sprites share the texture of the "expandable.png" picture.
  eng::Texture* border = nullptr;
  if (eng::SpriteFrame* f = eng::FrameCache::shared().spriteFrameByName("expandable.png")) border = f->texture();
  for (int i = 0; i < 4; ++i) {
    auto batch = eng::SpriteBatch::createWithTexture(border);
    // A batch that could not be made leaves its slot empty, and setupMapBoundary then adds those
    // pieces straight to the map.
    if (!batch) continue;
    u->batches_[size_t(i)] = batch;
    map->addChild(batch.get(), i == 0 ? calcDepth({0, 0}) : calcDepth({80, 80}));
  }
  auto menu = VLCustomMenuTest2::create();
  menu->setPosition(0, 0);
  menu->setAnchorPoint({0, 0});
  map->addChild(menu.get(), 640, kBubbleMenuTag);
  // Ripe fields and due decorations show their bubbles unless the scene hooks in otherwise.
  VLMapUtility* raw = u.get();
  // The callbacks are stored in the object they call, so they capture a plain pointer; a counted
  // one would form a cycle and keep the object alive for good.
  u->onCropReady = [raw](TileData& t, AnimationDeco* s) { raw->cropBubble(t, s); };
  u->onRewardDue = [raw](TileData& t, AnimationDeco* s) { raw->decoBubble(t, s); };
  return u;
}

// The map and its sprites can outlive this object, so the scheduled callbacks and the timer
// actions on indexed nodes are stopped here, before they could run against a destroyed helper.
VLMapUtility::~VLMapUtility() {
  if (map_) {
    map_->unschedule("refreshTiles");
    map_->unschedule("deferredSteps");
  }
  for (auto& [tag, node] : byTag_) node->stopActionByTag(kTimerTag);
}

// The menu was added to the map directly, not through addToMap, so it is found by the tag search
// in mapChild rather than by the index.
eng::Node* VLMapUtility::bubbleMenu() const { return mapChild(kBubbleMenuTag); }

// Looks in the byTag_ index first and falls back to the map's own tag search. An entry counts only
// while its node is still a child of the map with the same tag; a stale one is dropped on lookup,
// which is why removeMapChild need not touch the index.
eng::Node* VLMapUtility::mapChild(int tag) const {
  if (auto it = byTag_.find(tag); it != byTag_.end()) {
    if (it->second->parent() == map_.get() && it->second->tag() == tag) return it->second.get();
    byTag_.erase(it);
  }
  return map_->getChildByTag(tag);
}

void VLMapUtility::addToMap(eng::Node* child, int z, int tag) {
  if (!child) return;
  map_->addChild(child, z, tag);
  // Indexed only if the map really took the child. A later node with the same tag replaces the
  // earlier entry.
  if (child->parent() == map_.get()) byTag_[tag] = child;
}

void VLMapUtility::removeMapChild(int tag) {
  if (eng::Node* n = mapChild(tag)) n->removeFromParent();
}

UserData* VLMapUtility::status() const { return user_->status(); }
fnd::Dict& VLMapUtility::tiles() const { return user_->Tiles(); }
bool VLMapUtility::visiting() const { return user_->friendsMode(); }

// ---- geometry -------------------------------------------------------------------------------

eng::Vec2 VLMapUtility::convertNodeSpaceToTilePosition2(eng::Vec2 p) const {
  const double W = ls_.width, H = ls_.height;
  const double px = double(p.x) - 0.49, py = double(p.y) - 0.49;
  double tx = std::trunc(px / 80 - py / 40 + 1.5 * W - H);
  double ty = std::trunc(0.5 * H + W - px / 80 - py / 40) - 1;
  // The inner max keeps the upper bound from falling below the lower one on a layer of size zero,
  // which std::clamp does not allow.
  tx = std::clamp(tx, 0.0, std::max(0.0, W - 1));
  ty = std::clamp(ty, 0.0, std::max(0.0, H - 1));
  return {float(tx), float(ty)};
}

eng::Vec2 VLMapUtility::positionAt(eng::Vec2 tile) const { return hatake_ ? hatake_->positionAt(tile) : eng::Vec2{}; }

// Row times layer width plus column: (35, 40) on a layer 80 wide gives 3235. Negative coordinates
// count as 0, so callers that must tell them apart check first, as recordAt does.
unsigned VLMapUtility::tileTagByTilePosition(eng::Vec2 t) const {
  unsigned x = t.x > 0 ? unsigned(t.x) : 0u, y = t.y > 0 ? unsigned(t.y) : 0u;
  return unsigned(float(x) + float(y) * ls_.width);
}

TileData* VLMapUtility::tileDataByTilePosition(eng::Vec2 tile) const {
  return tiles().get(keyOf(int(tileTagByTilePosition(tile)))).objectAs<TileData>();
}

fnd::RefPtr<TileData> VLMapUtility::recordAt(int x, int y) const {
  if (x < 0 || y < 0) return nullptr;
  return fnd::RefPtr<TileData>(tileDataByTilePosition({float(x), float(y)}));
}

// The key comes from the record's own coordinates, so they must be set before storing. A record
// already under that key is replaced.
void VLMapUtility::storeRecord(const fnd::RefPtr<TileData>& t) {
  tiles().set(keyOf(int(tileTagByTilePosition({float(t->x()), float(t->y())}))), fnd::Value(t));
}

std::optional<TileState> VLMapUtility::stateOn(eng::Vec2 t) const {
  // Tested before the cast, since -0.5 would truncate to 0 and pass for a real cell.
  if (t.x < 0 || t.y < 0) return std::nullopt;
  return states_.on(int(t.x), int(t.y));
}

// Writes the state to both the record and the layer cell, so that the two agree.
void VLMapUtility::setTileState(TileData& tile, TileState state) {
  tile.setGID(toInt(state));
  setCell(tile.x(), tile.y(), state);
}

// Maps a covered cell of a two-by-two object to the cell that holds its record, the one with the
// highest column and row. A CoverCell1 at (39, 39) leads to (40, 40); any other state returns the
// tile itself.
eng::Vec2 VLMapUtility::centerTilePosition(eng::Vec2 t) const {
  switch (stateAt(int(t.x), int(t.y))) {
    case TileState::CoverCell1: return {t.x + 1, t.y + 1};
    case TileState::CoverCell2: return {t.x + 1, t.y};
    case TileState::CoverCell3: return {t.x, t.y + 1};
    default: return t;
  }
}

eng::Vec2 VLMapUtility::wakuGap(eng::Vec2 p, int size) const {
  const float h = ts_.height * (eng::Director::shared().isRetina() ? 0.25f : 0.5f);
  return size == 22 ? eng::Vec2{p.x, p.y + h} : p;
}

eng::Vec2 VLMapUtility::tileGap(eng::Vec2 p, int, int sizeType) const {
  const float h = ts_.height * (eng::Director::shared().isRetina() ? 0.25f : 0.5f);
  switch (sizeType) {
    case 1: return {p.x, p.y + h};
    case 2:
    case 3: return {p.x, p.y + 3 * h};
    case 4: return {p.x, p.y + 4 * h};
    default: return p;
  }
}

// Places the sprite at its raised position, then moves the anchor by the lift so the picture rests
// on the footprint's centre. With a step h of 20, size 22 and kind 2, the sprite goes 60 up, the
// grid centre is 20 up, and the lift is 40. The four states tested below keep the anchor they
// have.
void VLMapUtility::standOnFootprint(eng::Node& sprite, const TileData& record, eng::Vec2 layerPosition) const {
  const int size = record.size(), kind = sizeType(record);
  const eng::Vec2 at = tileGap(layerPosition, size, kind);
  sprite.setPosition(at);
  const TileState g = stateOf(record);
  if (g == TileState::ExpansionBlock || g == TileState::Market || g == TileState::MarketPath || g == TileState::Mushroom) return;
  // The footprint's centre is where the cursor's grid is centred for this size.
  const float lift = at.y - wakuGap(layerPosition, size).y;
  sprite.setAnchorPoint(footprint::anchorBelow(sprite.contentSize(), lift));
}

void VLMapUtility::tileMirror(TileData& tile) {
  auto* s = dynamic_cast<eng::Sprite*>(mapChild(int(tileTagByTilePosition({float(tile.x()), float(tile.y())}))));
  // Without a sprite the record's flip stays unchanged too, so picture and data don't drift apart.
  if (!s) return;
  s->stopAllActions();
  tile.setFlip(!tile.flip());
  s->setFlipX(tile.flip());
}

int VLMapUtility::tileDepth(eng::Vec2 t, int sdType) {
  switch (sdType) {
    case 13: return calcCarpetDepth(t);
    case 7: return calcRoadDepth(t);
    case 14: return calcGroundDepth(t);
    default: return calcDepth(t);
  }
}

// ---- scrolling ------------------------------------------------------------------------------

eng::Vec2 VLMapUtility::mapFix(eng::Vec2 p) const {
  if (status() && status()->MapDebug()) return p;
  const float s = map_->scale();
  const eng::Size win = eng::Director::shared().winSize();
  const eng::Size c = map_->contentSize();
  const eng::Vec2 a = map_->anchorPoint();
  p.x = std::max(p.x, win.width + s * (a.x * c.width - 4360));
  p.x = std::min(p.x, s * (a.x * c.width - 1950));
  p.y = std::min(p.y, s * (a.y * c.height - 980));
  p.y = std::max(p.y, win.height + s * (a.y * c.height - 2310));
  return p;
}

// Moves the anchor to the midpoint of two touches, so later scaling is centred there. Changing the
// anchor shifts the map, so its origin is measured in world space before and after, and the
// difference is added back to keep the picture still.
void VLMapUtility::setAnchor(eng::Vec2 first, eng::Vec2 second) {
  auto& d = eng::Director::shared();
  const eng::Vec2 a = d.viewToEngine(first), b = d.viewToEngine(second);
  const eng::Vec2 mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
  const eng::Vec2 m = map_->convertToNodeSpace(mid);
  const eng::Size c = map_->contentSize();
  const eng::Vec2 w0 = map_->convertToWorldSpace({0, 0});
  float ax = c.width > 0 ? std::min(1.0f, m.x / c.width) : 0, ay = c.height > 0 ? std::min(1.0f, m.y / c.height) : 0;
  map_->setAnchorPoint({std::max(0.0f, ax), std::max(0.0f, ay)});
  const eng::Vec2 w1 = map_->convertToWorldSpace({0, 0});
  map_->setPosition(map_->position() + (w0 - w1));
}

// ---- placement checks -----------------------------------------------------------------------

bool VLMapUtility::isInsideMap(eng::Vec2 t) {
  const int x = int(t.x), y = int(t.y);
  return (x >= 19 && x <= 60 && y >= 31 && y <= 48) || (x >= 31 && x <= 48 && y >= 19 && y <= 60);
}

// Size 11 is a single cell. Other sizes are tested as two by two, reaching from t towards lower
// columns and rows.
bool VLMapUtility::tileCheck(eng::Vec2 t, int size) {
  if (size == 11) return isInsideMap(t);
  return isInsideMap(t) && isInsideMap({t.x - 1, t.y}) && isInsideMap({t.x, t.y - 1}) && isInsideMap({t.x - 1, t.y - 1});
}

bool VLMapUtility::AreaEmptyCheck(eng::Vec2 t, int size) const {
  if (!tileCheck(t, size)) return false;
  const int x = int(t.x), y = int(t.y);
  const auto empty = [&](int cx, int cy) { return stateAt(cx, cy) == TileState::Empty; };
  if (size == 11) return empty(x, y);
  if (size == 22) return empty(x, y) && empty(x - 1, y - 1) && empty(x - 1, y) && empty(x, y - 1);
  return false;
}

bool VLMapUtility::tileCenterCheck(eng::Vec2 t, int size) const {
  return tileCheck(t, size) && stateAt(int(t.x), int(t.y)) == TileState::Empty && AreaEmptyCheck(t, size);
}

// An empty cell passes, and the listed state ranges fail at once. For other states the covering
// object's record decides: it fails only when its "move_type" is 3, and a cell with no record
// passes.
bool VLMapUtility::barrierTileCheck(eng::Vec2 t, int size) const {
  if (!tileCheck(t, size)) return false;
  const int x = int(t.x), y = int(t.y);
  const TileState v = stateAt(x, y);
  if (v == TileState::Empty) return true;
  if ((v >= TileState::Cleared && v <= TileState::Plowed) || v == TileState::Withered ||
      (v >= TileState::CropsGrowing1 && v <= TileState::CharacterDecoration))
    return false;
  eng::Vec2 anchor = t;
  if (v == TileState::CoverCell1) anchor = {t.x + 1, t.y + 1};
  else if (v == TileState::CoverCell2) anchor = {t.x + 1, t.y};
  else if (v == TileState::CoverCell3) anchor = {t.x, t.y + 1};
  const TileData* rec = tileDataByTilePosition(anchor);
  if (!rec) return true;
  return tables_->itemInt(rec->ID(), "move_type") != 3;
}

// ---- border ---------------------------------------------------------------------------------

void VLMapUtility::setupMapBoundary() {
  auto sprite = [&](eng::Vec2 tile, eng::Vec2 offset, eng::Node* parent, int z) {
    auto s = AnimationDeco::animationDecoWithFile("expandable.png");
    s->setColor({210, 210, 210});
    s->setScale(1.0f);
    s->setPosition(positionAt(tile) + offset);
    if (parent) parent->addChild(s.get(), z);
  };
  auto batch = [&](int i) -> eng::Node* { return batches_[size_t(i)] ? static_cast<eng::Node*>(batches_[size_t(i)].get()) : static_cast<eng::Node*>(map_.get()); };
  if (user_->expandLevel() == 1) {
    for (int k = 0; k < 6; ++k) sprite({float(36 - 6 * k), float(6 + 6 * k)}, {}, batch(0), 48);
    for (int k = 0; k < 6; ++k) sprite({float(36 - 6 * k), float(6 * k)}, {}, batch(0), 42);
    for (int k = 0; k < 6; ++k) sprite({float(66 - 6 * k), float(36 + 6 * k)}, {}, batch(1), 118);
    // These pieces go on the map itself with a depth of their own, so other map children can be
    // drawn between them, which a shared batch would not allow.
    for (int d = 12; d <= 30; d += 6) {
      sprite({float(d), float(d + 30)}, {}, map_.get(), calcDepth({float(d + 3), float(d + 33)}));
      sprite({float(d + 30), float(d)}, {}, map_.get(), calcDepth({float(d + 33), float(d + 3)}));
    }
    return;
  }
  for (int k = 0; k < 5; ++k) sprite({float(31 - 6 * k), float(7 + 6 * k)}, {0, -5}, batch(0), 44);
  for (int k = 0; k < 5; ++k) sprite({float(67 - 6 * k), float(43 + 6 * k)}, {0, 40}, batch(0), 116);
  const int S[4][2] = {{23, 29}, {29, 23}, {52, 58}, {58, 52}};
  const int A[4][2] = {{0, 6}, {6, 0}, {-6, 0}, {0, -6}};
  const int B[4][2] = {{-6, 0}, {0, -6}, {0, 6}, {6, 0}};
  const int R[4][2] = {{0, 12}, {12, 0}, {-12, 0}, {0, -12}};
  const int counts[3] = {5, 3, 1};
  // Fills four corners with rows of 5, 3 and 1 pieces. Each row is a staircase alternating the
  // steps in A and B: for i = 0 the first runs (23, 29), (23, 35), (17, 35), (17, 41), (11, 41),
  // and the next starts at (23, 41). Pieces are drawn three tiles back from these points, while
  // depth uses the points themselves, 51 for the first.
  for (int i = 0; i < 4; ++i) {
    const eng::Vec2 off = i < 2 ? eng::Vec2{0, 40} : eng::Vec2{0, 20};
    for (int row = 0; row < 3; ++row) {
      int px = S[i][0] + row * R[i][0], py = S[i][1] + row * R[i][1];
      for (int n = 0; n < counts[row]; ++n) {
        sprite({float(px - 3), float(py - 3)}, off, batch(i), px + py - 1);
        const int* step = (n % 2 == 0) ? A[i] : B[i];
        px += step[0];
        py += step[1];
      }
    }
  }
}
