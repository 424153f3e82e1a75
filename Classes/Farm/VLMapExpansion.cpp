// Expansion blocks, markets and their paths, market mushrooms and the default tree.
#include <algorithm>
#include <cmath>

#include "Farm/VLMapUtility.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "crypto/Random.h"
#include "engine/Actions.h"
#include "engine/SpriteFrame.h"
#include "foundation/Log.h"

namespace {

// Offsets of the nine pieces of a 6 x 6 block from its centre, by piece index (ring order).
constexpr int kPieceOffset[9][2] = {{0, 0}, {-2, -2}, {0, -2}, {2, -2}, {2, 0}, {2, 2}, {0, 2}, {-2, 2}, {-2, 0}};
// From piece i to the next one of the ring.
constexpr int kNextPiece[9][2] = {{-2, -2}, {2, 0}, {2, 0}, {0, 2}, {0, 2}, {-2, 0}, {-2, 0}, {0, -2}, {2, 0}};
constexpr int kMarketCentres[8][2] = {{28, 28}, {28, 52}, {52, 28}, {52, 52}, {64, 40}, {40, 64}, {16, 40}, {40, 16}};
constexpr int kNeighbours[4][2] = {{-6, 0}, {0, -6}, {0, 6}, {6, 0}};

bool isMarketCentre(int x, int y) {
  for (auto& c : kMarketCentres)
    if (c[0] == x && c[1] == y) return true;
  return false;
}

// Which neighbour sides of a block lie outside the expansion area.
std::array<bool, 4> closedSides(int x, int y) {
  std::array<bool, 4> closed{};
  if (x + y <= 56) closed[0] = closed[1] = true;
  if (x + y >= 104) closed[2] = closed[3] = true;
  if (x - y >= 24) closed[1] = closed[3] = true;
  if (x - y <= -24) closed[0] = closed[2] = true;
  return closed;
}

bool inExpansionArea(int x, int y) { return x + y >= 56 && x + y <= 104 && x - y >= -24 && x - y <= 24; }

// The block centre of a piece: its anchor minus its ring offset.
std::pair<int, int> blockCentre(const TileData& piece) {
  const int l = std::clamp(piece.level(), 0, 8);
  return {piece.x() - kPieceOffset[l][0], piece.y() - kPieceOffset[l][1]};
}
}  // namespace

std::string VLMapUtility::marketImageName(int index) {
  static const char* kNames[8] = {"marketAndFog.png",       "market_marchhare.png", "market_rabbithouse.png",
                                  "market_duchess.png",     "market_queenscourtyard.png", "market_dodo.png",
                                  "market_mockturtle.png",  "market_marchhare.png"};
  if (index < 0) index = 0;
  if (index > 7) index = 1;
  return kNames[index];
}

// The discovery puff drops the fog sheet when it ends: a picture of a market loads its sheet again
// when its frame is not cached.
fnd::RefPtr<AnimationDeco> VLMapUtility::marketPicture(int index) {
  const std::string name = marketImageName(index);
  eng::FrameCache& cache = eng::FrameCache::shared();
  if (!cache.spriteFrameByName(name)) {
    const char* sheet = name == marketImageName(0) ? "mirel_fogs" : "mirel_market_place";
    if (!cache.addSpriteFramesWithFile(std::string(sheet) + ".plist", std::string(sheet) + ".pvr.ccz"))
      fnd::logWarning("VLMapUtility", "sheet ", sheet, " cannot be loaded for the market picture ", name);
  }
  return AnimationDeco::animationDecoWithFile(name);
}

void VLMapUtility::defaultExpandableTile() {
  if (!status()) return;
  status()->Tiles().clear();
  status()->expandInfo().clear();
  for (int y = 16; y <= 64; y += 6)
    for (int x = 16; x <= 64; x += 6) {
      if (isMarketCentre(x, y)) addUnknownMarket({float(x), float(y)});
      else if (inExpansionArea(x, y) && !(x == 40 && y == 40)) addExpandableBlock({float(x), float(y)});
    }
  status()->setIsInitializedMap(true);
  status()->setIsInitializedMap2(true);
}

void VLMapUtility::updateExpandableTile() {
  if (!status()) return;
  for (int y = 16; y <= 64; y += 6)
    for (int x = 16; x <= 64; x += 6) {
      const bool outer = (x == 64 && y == 40) || (x == 40 && y == 64) || (x == 16 && y == 40) || (x == 40 && y == 16);
      if (outer) addUnknownMarket({float(x), float(y)});
      else if (!isMarketCentre(x, y) && inExpansionArea(x, y) && !(x == 40 && y == 40) &&
               !(x >= 28 && x <= 52 && y >= 28 && y <= 52))
        addExpandableBlock({float(x), float(y)});
    }
  status()->setIsInitializedMap2(true);
}

void VLMapUtility::addExpandableBlock(eng::Vec2 c) {
  if (!status()) return;
  const int cx = int(c.x), cy = int(c.y);
  const fnd::Value key(expandInfoKey(cx, cy));
  if (status()->expandInfo().contains(key)) return;
  const bool f = cry::Random::shared().random() % 2 != 0;
  auto s = AnimationDeco::animationDecoWithFile("expandable.png");
  s->setFlipX(f);
  s->setPosition(positionAt({c.x - 3, c.y - 3}) + eng::Vec2(0, 40));
  addToMap(s.get(), calcDepth(c) - 1, int(tileTagByTilePosition(c)));
  for (int i = 0; i < 9; ++i) {
    const int x = cx + kPieceOffset[i][0], y = cy + kPieceOffset[i][1];
    if (auto old = recordAt(x, y)) tileDelete(*old);
    auto r = fnd::makeRef<TileData>();
    r->setSize(22);
    r->setFlip(f);
    r->setX(x);
    r->setY(y);
    r->setLevel(i);
    writeCovers(x, y);
    setTileState(*r, TileState::ExpansionBlock);
    costCells(x, y, 22, RouteCost::Blocked);
    storeRecord(r);
  }
  status()->expandInfo().set(key, fnd::Value(1));
}

TileData* VLMapUtility::nextTileBlock(const TileData& piece) const {
  const int l = piece.level();
  if (l < 0 || l > 8) return nullptr;
  const int x = piece.x() + kNextPiece[l][0], y = piece.y() + kNextPiece[l][1];
  if (x < 0 || y < 0) return nullptr;
  return tileDataByTilePosition({float(x), float(y)});
}

TileData* VLMapUtility::centerTileBlock6x6(TileData* piece) const {
  for (int i = 0; i < 9 && piece && piece->level() != 0; ++i) piece = nextTileBlock(*piece);
  return piece;
}

bool VLMapUtility::checkExpandable(TileData& piece) const {
  if (!status()) return false;
  auto [x, y] = blockCentre(piece);
  if (TileData* c = centerTileBlock6x6(&piece)) std::tie(x, y) = std::pair{c->x(), c->y()};
  const auto closed = closedSides(x, y);
  for (int k = 0; k < 4; ++k) {
    if (closed[size_t(k)]) continue;
    const int nx = x + kNeighbours[k][0], ny = y + kNeighbours[k][1];
    if (status()->expandInfo().contains(fnd::Value(expandInfoKey(nx, ny)))) continue;
    const TileData* n = tileDataByTilePosition({float(nx), float(ny)});
    if (n && stateOf(*n) == TileState::Market) continue;
    return true;
  }
  return false;
}

namespace {
// The integer mean of the anchors of a block's pieces reached along the ring.
eng::Vec2 meanPiecePosition(const VLMapUtility& u, TileData* piece) {
  int sx = 0, sy = 0, n = 0;
  for (int i = 0; i < 9 && piece; ++i) {
    sx += piece->x();
    sy += piece->y();
    ++n;
    piece = u.nextTileBlock(*piece);
  }
  return n ? eng::Vec2{float(sx / n), float(sy / n)} : eng::Vec2{};
}
}  // namespace

void VLMapUtility::selectExpandableBlock(TileData& piece) {
  const eng::Vec2 c = meanPiecePosition(*this, &piece);
  if (eng::Node* s = mapChild(int(tileTagByTilePosition(c))))
    s->runAction(eng::RepeatForever::create(eng::Sequence::create({eng::FadeOut::create(0.5f), eng::FadeIn::create(0.5f)})).get());
  expandableSelected_ = true;
}

void VLMapUtility::unselectExpandableBlock(TileData& piece) {
  const eng::Vec2 c = meanPiecePosition(*this, &piece);
  if (auto* s = dynamic_cast<eng::Sprite*>(mapChild(int(tileTagByTilePosition(c))))) {
    s->stopAllActions();
    s->setColor({255, 255, 255});
    s->setOpacity(255);
  }
  expandableSelected_ = false;
}

void VLMapUtility::removeExpandableBlock(eng::Vec2 t) {
  fnd::RefPtr<TileData> piece(tileDataByTilePosition(t));
  int sx = 0, sy = 0, n = 0;
  for (int i = 0; i < 9; ++i) {
    if (!piece) return;  // a broken ring stops here; what was done stays
    fnd::RefPtr<TileData> next(nextTileBlock(*piece));
    sx += piece->x();
    sy += piece->y();
    ++n;
    tileDelete(*piece);
    costCells(piece->x(), piece->y(), 22, RouteCost::FreeLand);
    piece = next;
  }
  const int cx = sx / n, cy = sy / n;
  removeMapChild(int(tileTagByTilePosition({float(cx), float(cy)})));
  if (status()) status()->expandInfo().erase(fnd::Value(expandInfoKey(cx, cy)));
  if (onLandExpanded) onLandExpanded();
}

void VLMapUtility::setupDefaultTree() {
  fnd::RefPtr<TileData> tree = tileMake(positionAt(defaultTreePosition()), TileState::Grown, 101, false);
  if (!tree) return;
  tree->setLevel(1);
  fnd::Value counts = user_->purchaseNumber();
  if (!counts.isDict()) counts = fnd::Value(fnd::Dict{});
  fnd::Dict* d = counts.mutableDict();
  (*d)[fnd::Value(101)] = fnd::Value(d->get(fnd::Value(101)).intValue() + 1);
  user_->setPurchaseNumber(counts);
}

// ---- markets --------------------------------------------------------------------------------

void VLMapUtility::addUnknownMarket(eng::Vec2 c) {
  const int cx = int(c.x), cy = int(c.y);
  auto s = marketPicture(0);
  s->setScale(2);
  s->setPosition(positionAt({c.x - 3, c.y - 3}) + eng::Vec2(0, 40));
  addToMap(s.get(), calcUnknownMarketDepth(c), int(tileTagByTilePosition(c)));
  for (int i = 0; i < 9; ++i) placeMarketPiece(cx + kPieceOffset[i][0], cy + kPieceOffset[i][1], 0, i);
}

void VLMapUtility::placeMarketPiece(int x, int y, int id, int level) {
  if (auto old = recordAt(x, y)) tileDelete(*old);
  auto r = fnd::makeRef<TileData>();
  r->setSize(22);
  r->setID(id);
  r->setX(x);
  r->setY(y);
  r->setLevel(level);
  writeCovers(x, y);
  setTileState(*r, TileState::Market);
  costCells(x, y, 22, RouteCost::Blocked);
  storeRecord(r);
}

bool VLMapUtility::isMarketUnlockable(TileData& piece) const {
  if (stateOf(piece) != TileState::Market || piece.ID() != 0) return false;
  auto [x, y] = blockCentre(piece);
  const auto closed = closedSides(x, y);
  for (int k = 0; k < 4; ++k) {
    if (closed[size_t(k)]) continue;
    if (stateAt(x + kNeighbours[k][0], y + kNeighbours[k][1]) != TileState::ExpansionBlock) return true;
  }
  return false;
}

void VLMapUtility::unlockMarket(TileData& piece) {
  auto [x, y] = blockCentre(piece);
  checkDiscoveringTheMarket(x, y);
}

void VLMapUtility::checkDiscoveringTheMarket(int x, int y) {
  if (isMarketCentre(x, y)) discoverTheMarket(x, y);
}

void VLMapUtility::makeMarketPathCell(int x, int y, int level) {
  auto r = fnd::makeRef<TileData>();
  r->setSize(11);
  r->setX(x);
  r->setY(y);
  r->setLevel(level);
  storeRecord(r);
  setTileState(*r, TileState::MarketPath);
  pathFinder_->changeCost(RouteCost::Road, x, y);
}

void VLMapUtility::discoverTheMarket(int x, int y) {
  if (!status()) return;
  if (!recordAt(x, y)) return;
  if (auto d = recordAt(x + 1, y + 1); d && d->ID() != 0) return;  // already discovered
  fnd::RefPtr<TileData> piece = recordAt(x, y);
  int cx = x, cy = y;
  for (int i = 0; i < 9; ++i) {
    if (!piece) return;
    fnd::RefPtr<TileData> next(nextTileBlock(*piece));
    if (piece->level() != 0) {
      tileDelete(*piece);
    } else {
      cx = piece->x();
      cy = piece->y();
      removeMapChild(int(tileTagByTilePosition({float(cx), float(cy)})));
      tileDelete(*piece);
      // The puff plays its frames while it fades, then leaves the map on its own.
      auto puff = VLUtil::marketDiscoveringSpriteAndAction();
      puff->setScale(puff->scale() * 2);
      puff->setPosition(positionAt({float(x - 3), float(y - 3)}));
      map_->addChild(puff.get(), calcDepth({float(x + 80), float(y + 80)}));
    }
    piece = next;
  }
  const int n = int(status()->discoveredMarket().size());
  const eng::Vec2 M{float(cx + 1), float(cy + 1)};
  status()->discoveredMarket().set(fnd::Value(n), fnd::Value(fnd::Point{M.x, M.y}));
  const int id = n + 1;
  const int anchors[4][2] = {{0, 0}, {-2, 0}, {-2, -2}, {0, -2}};
  for (int k = 0; k < 4; ++k) placeMarketPiece(int(M.x) + anchors[k][0], int(M.y) + anchors[k][1], id, k);
  auto pic = marketPicture(id);
  pic->setPosition(positionAt({float(cx - 2), float(cy - 2)}));
  if (M.x - M.y < 0) pic->setFlipX(true);
  addToMap(pic.get(), marketDepth(M), int(tileTagByTilePosition(M)));
  for (int k = 0; k <= 5; ++k) makeMarketPathCell(cx + 2 - k, cy + 2, 1);
  for (int k = 0; k <= 4; ++k) makeMarketPathCell(cx + 2, cy + 1 - k, 1);
  for (int k = 0; k <= 4; ++k) makeMarketPathCell(cx - 3 + k, cy - 3, 0);
  for (int k = 0; k <= 3; ++k) makeMarketPathCell(cx - 3, cy - 2 + k, 0);
  user_->setLastMarketPosition({double(x), double(y)});
  fnd::Dict& chara = status()->charaUnlockStatus();
  const int m = id;
  if (chara.get(fnd::Value(std::to_string(4 * m + 497))).intValue() < 1)
    for (int c = 496; c <= 499; ++c) chara.set(fnd::Value(std::to_string(4 * m + c)), fnd::Value(int32_t(CharaUnlockState::Appeared)));
  chara.set(fnd::Value("500"), fnd::Value(int32_t(CharaUnlockState::OnFarm)));
  if (status()->tutorialFinished()) user_->saveSettings();
}

// ---- mushrooms ------------------------------------------------------------------------------

void VLMapUtility::mushroomDelete(TileData& r) {
  fnd::RefPtr<TileData> hold(&r);
  const int tx = r.x(), ty = r.y();
  if (auto* m = dynamic_cast<VLPoppingMushroom*>(mapChild(int(tileTagByTilePosition({float(tx), float(ty)})))))
    m->harvest();
  if (status()) {
    const int count = int(status()->discoveredMarket().size());
    for (int i = 0; i < count; ++i) {
      const fnd::Value& v = status()->discoveredMarket().get(fnd::Value(i));
      const fnd::Point P = v.point() ? *v.point() : fnd::Point{};
      const int mx = int(P.x + 1.01), my = int(P.y + 1.01);
      const double d2 = (P.x - tx) * (P.x - tx) + (P.y - ty) * (P.y - ty);
      if (d2 > 30) continue;
      bool onPath = false;
      for (int k = 0; k <= 5 && !onPath; ++k) onPath = (tx == mx - k && ty == my);
      for (int k = 1; k <= 5 && !onPath; ++k) onPath = (tx == mx && ty == my - k);
      if (!onPath) continue;
      r.setID(0);
      r.setLevel(1);
      setTileState(r, TileState::MarketPath);
      pathFinder_->changeCost(RouteCost::Road, tx, ty);
      return;
    }
  }
  tileDelete(r);
}

bool VLMapUtility::allocateMushroomPositionInFreeSpace(eng::Vec2& out) {
  if (!status()) return false;
  const int count = int(status()->discoveredMarket().size());
  if (count == 0) return false;
  std::vector<int> draws;
  for (int i = 0; i < count; ++i) draws.push_back(int(cry::Random::shared().random() % count));
  for (int idx : draws) {
    const fnd::Value& v = status()->discoveredMarket().get(fnd::Value(idx));
    if (!v.point()) continue;
    const int bx = int(v.point()->x + 1), by = int(v.point()->y + 1);
    auto free = [&](int x, int y) {
      const TileData* r = x >= 0 && y >= 0 ? tileDataByTilePosition({float(x), float(y)}) : nullptr;
      return r && stateOf(*r) == TileState::MarketPath && r->level() != 0;
    };
    for (int k = 0; k <= 5; ++k)
      if (free(bx - k, by)) {
        out = {float(bx - k), float(by)};
        return true;
      }
    for (int k = 1; k <= 5; ++k)
      if (free(bx, by - k)) {
        out = {float(bx), float(by - k)};
        return true;
      }
  }
  return false;
}
