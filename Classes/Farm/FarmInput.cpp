// The farm scene's fingers: map scrolling with its deceleration, pinch zoom, dragging of the
// placement cursor or of a lifted object, the long press that lifts a placed object into Move mode,
// the tool bar beside the cursor, and the tap dispatch by the state of the tile under the finger.
#include "Farm/FarmInput.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Data/UserData.h"
#include "Farm/DecorationGuide.h"
#include "Farm/FarmHarvest.h"
#include "Farm/FarmHud.h"
#include "Farm/FarmMushrooms.h"
#include "Farm/FarmPlacement.h"
#include "Farm/FarmSprites.h"
#include "Farm/FarmWork.h"
#include "Farm/PopupSelector.h"
#include "Farm/SelectorAnimations.h"
#include "Farm/VLCustomMenuTest2.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/EngineView.h"
#include "engine/TextLabel.h"
#include "engine/TileMap.h"
#include "engine/Touch.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "tessaly/NetworkClass.h"

namespace {

constexpr const char* kTouchLog = "farm-touch";
constexpr int kDebugIdLabelTag = 2;
constexpr int kDebugTileLabelTag = 3;
constexpr float kExpandGlideSeconds = 0.5f;
constexpr int32_t kTutorialExpansion = 4;

int gidOf(TileState s) { return toInt(s); }
constexpr int barInt(PopupSelectorMode m) { return static_cast<int>(m); }

bool tutorialAllows(const UserData& data, int32_t step) {
  return data.tutorialFinished() || data.tutorialStatus() == step;
}

}  // namespace

FarmInput::FarmInput(FarmContext& ctx) : ctx_(ctx) {}

// ---------------------------------------------------------------------------------------------
// The four touch phases

bool FarmInput::inPlacementMode() const { return ctx_.user_ && isPlacementMode(ctx_.user_->actionMode()); }

bool FarmInput::onTouchBegan(eng::Touch& touch) {
  // A new gesture starts with this finger alone; a second finger makes it a multi-touch one.
  multiTouch_ = eng::Director::shared().view().touchesDown() > 1;
  // The guide of the last tap has said its piece once the next touch begins.
  DecorationGuide::remove(scene());
  if (!scene().isInputEnabled()) return true;
  touchBegan_ = true;
  liftedByThisTouch_ = false;
  scrollDistance_ = {};
  eng::TileMap* m = scene().map();
  if (!m || !ctx_.mapU_) return true;
  VLMapUtility& u = *ctx_.mapU_;
  u.mapTouchPoint = m->convertTouchToNodeSpace(touch);
  u.tilePoint = u.convertNodeSpaceToTilePosition2(u.mapTouchPoint);
  u.mapFixedPoint = u.positionAt(u.tilePoint);

  const bool moveMode = ctx_.user_->actionMode() == toInt(ActionMode::Move);
  if ((inPlacementMode() || moveMode) && ctx_.waku_) {
    ctx_.waku_->show();
    const eng::Vec2 t = u.convertNodeSpaceToTilePosition2(u.mapTouchPoint);
    u.selectedTilePoint = u.convertNodeSpaceToTilePosition2(ctx_.waku_->position());
    const eng::Vec2 sel = u.selectedTilePoint;
    // The 2 x 2 footprint of the cursor, for both sizes.
    const bool onFootprint = sel.x - 1 <= t.x && t.x <= sel.x && sel.y - 1 <= t.y && t.y <= sel.y;
    if (onFootprint) {
      if (moveMode) ctx_._isMovableMapAtEditMode = true;
      else plowDragFlag = true;
    } else {
      ctx_._isMovableMapAtEditMode = false;
    }
  }

  if (ctx_.moveFlag || !ctx_.enableMoveTool_ || !ctx_.user_->status()->tutorialFinished()) return true;
  scene().unschedule(VLTileBaseClass::kLongTouchKey);
  scene().schedule(VLTileBaseClass::kLongTouchKey, scene().lifetime().guard([this](float dt) { longTouch(dt); }),
                   VLTileBaseClass::kLongTouchSeconds);
  return true;
}

void FarmInput::onTouchMoved(eng::Touch& touch) {
  // A finger that moves is no long press, whatever the input's state.
  scene().unschedule(VLTileBaseClass::kLongTouchKey);
  if (!scene().isInputEnabled()) return;
  isDragging_ = true;
  eng::TileMap* m = scene().map();
  if (!m || !ctx_.mapU_) return;
  VLMapUtility& u = *ctx_.mapU_;
  const eng::Vec2 point = m->convertTouchToNodeSpace(touch);
  u.tilePoint = u.convertNodeSpaceToTilePosition2(point);
  u.touchScreenPoint = touch.location();

  if (inPlacementMode() && plowDragFlag) {
    scene().stopAllActions();
    const int sd = u.tables().itemInt(ctx_.user_->selectedID(), "sd_type");
    ctx_.work->plowCheck(u.tilePoint, sd);
    wakuSetPositionBytouchPosition(point);
  } else if (ctx_.user_->actionMode() == toInt(ActionMode::Move) && ctx_.moveFlag && ctx_._isMovableMapAtEditMode) {
    wakuSetPositionBytouchPosition(point);
    if (ctx_.waku_) ctx_.waku_->setOK(u.tileCenterCheck(u.tilePoint, ctx_.waku_->tileSize()));
  } else {
    touchPoint_ = touch.previousLocation();
    const eng::Vec2 delta = u.touchScreenPoint - touchPoint_;
    m->setPosition(u.mapFix(m->position() + delta));
    scrollDistance_ = delta;
    // A finger that came down on a bubble and scrolls the map is no tap on that bubble.
    if (auto* bubbles = dynamic_cast<VLCustomMenuTest2*>(u.bubbleMenu())) bubbles->touchScrolled(touch);
  }
  moveSelectorMenu();
}

void FarmInput::onTouchEnded(eng::Touch& touch) {
  // A lifted finger never becomes a long press, also when its lift found the input off (a bubble
  // under it opened a window).
  scene().unschedule(VLTileBaseClass::kLongTouchKey);
  if (!scene().isInputEnabled()) {
    // Nor does a harvest mark outlive its touch: a bubble that paid and opened a window under
    // this finger switched the input off.
    ctx_._harvestTouch = false;
    return;
  }
  plowDragFlag = false;
  // A finger of a pinch is never a tap, also the last one to lift when it did not move itself.
  if (isPinching || isDragging_ || multiTouch_) {
    isPinching = false;
    isDragging_ = false;
    // A bubble this gesture ended on has harvested; the gesture is over, and the mark must not
    // swallow the next, separate tap.
    ctx_._harvestTouch = false;
    scene().schedule(VLTileBaseClass::kDeaccelerateKey,
                     scene().lifetime().guard([this](float dt) { deaccelerateScrolling(dt); }), 0);
    return;
  }
  eng::TileMap* m = scene().map();
  if (!m || !ctx_.mapU_) return;
  VLMapUtility& u = *ctx_.mapU_;
  u.mapTouchPoint = m->convertTouchToNodeSpace(touch);
  u.tilePoint = u.convertNodeSpaceToTilePosition2(u.mapTouchPoint);
  u.mapFixedPoint = u.positionAt(u.tilePoint);

  if (ctx_.user_->actionMode() == toInt(ActionMode::Move) && ctx_.moveFlag) {
    if (liftedByThisTouch_) {
      // The finger that lifted the object lets go of it where it stands.
      liftedByThisTouch_ = false;
      moveSelectorMenu();
      return;
    }
    if (ctx_.waku_) ctx_.waku_->setOK(u.tileCenterCheck(u.tilePoint, ctx_.waku_->tileSize()));
    wakuSetPositionBytouchPosition(u.mapTouchPoint);
    moveSelectorMenu();
    return;
  }
  if (inPlacementMode()) {
    if (!ctx_.waku_) return;
    const eng::Vec2 tap = u.tilePoint, sel = u.selectedTilePoint;
    bool hit = false;
    if (ctx_.waku_->tileSize() == 22) {
      hit = tap.x <= sel.x && sel.x <= tap.x + 1 && tap.y <= sel.y && sel.y <= tap.y + 1;
    } else if (ctx_.waku_->tileSize() == 11) {
      hit = tap.x == sel.x && tap.y == sel.y;
    }
    if (hit) ctx_.placement->btnAcceptCallback(nullptr);
    return;
  }
  const int mode = ctx_.popup_ ? ctx_.popup_->currentPopupMode() : 0;
  if (mode == barInt(PopupSelectorMode::Present) || mode == barInt(PopupSelectorMode::Roulette)) return;
  // A tap on a bubble belongs to the bubble, also when the bubble's answer was to do nothing; the
  // object drawn under it is not touched.
  auto* bubbles = dynamic_cast<VLCustomMenuTest2*>(u.bubbleMenu());
  if (ctx_._harvestTouch || (bubbles && bubbles->tookTouch(touch))) {
    ctx_._harvestTouch = false;
    return;
  }
  toObjectPointedAt();
  selectedByGID();
  // A harvest run by this very tap marks the tap as used; it is over now, and the mark must not
  // swallow the next tap.
  ctx_._harvestTouch = false;
}

void FarmInput::onTouchCancelled(eng::Touch&) {
  scene().unschedule(VLTileBaseClass::kLongTouchKey);
  if (!scene().isInputEnabled()) return;
  isPinching = false;
}

// ---------------------------------------------------------------------------------------------
// Deceleration and pinch

void FarmInput::deaccelerateScrolling(float) {
  eng::TileMap* m = scene().map();
  if (isDragging_ || !m || !ctx_.mapU_) {
    scene().unschedule(VLTileBaseClass::kDeaccelerateKey);
    return;
  }
  m->setPosition(ctx_.mapU_->mapFix(m->position() + scrollDistance_));
  scrollDistance_ = {scrollDistance_.x * VLTileBaseClass::kScrollDecay, scrollDistance_.y * VLTileBaseClass::kScrollDecay};
  if (std::fabs(scrollDistance_.x) <= 1 && std::fabs(scrollDistance_.y) <= 1)
    scene().unschedule(VLTileBaseClass::kDeaccelerateKey);
}

void FarmInput::makepinch(eng::PinchGestureRecognizer& recognizer) {
  if (!scene().isInputEnabled()) return;
  scene().unschedule(VLTileBaseClass::kLongTouchKey);
  eng::TileMap* m = scene().map();
  if (!m || !ctx_.mapU_) return;
  if (recognizer.state() == eng::PinchGestureRecognizer::Ended) {
    isPinching = false;
    ctx_.currentScale = recognizer.scale();
  } else if (recognizer.state() == eng::PinchGestureRecognizer::Began && ctx_.currentScale != 0) {
    isPinching = true;
    multiTouch_ = true;
    ctx_.mapU_->setAnchor(recognizer.locationOfTouch(0), recognizer.locationOfTouch(1));
    recognizer.setScale(ctx_.currentScale);
  }
  float s = recognizer.scale();
  if (s == 0 || !std::isfinite(s)) return;
  const float low = VLUtil::isPad() ? VLTileBaseClass::kPadMinScale : VLTileBaseClass::kPhoneMinScale;
  s = std::clamp(s, low, VLTileBaseClass::kMaxScale);
  m->setScale(s);
  moveSelectorMenu();
  m->setPosition(ctx_.mapU_->mapFix(m->position()));
  ctx_.currentScale = s;
}

// ---------------------------------------------------------------------------------------------
// Long press: lifting an object

void FarmInput::longTouch(float) {
  scene().unschedule(VLTileBaseClass::kLongTouchKey);
  if (ctx_.moveFlag || !scene().isInputEnabled() || !ctx_.mapU_) return;
  const int mode = ctx_.popup_ ? ctx_.popup_->currentPopupMode() : 0;
  if (mode >= barInt(PopupSelectorMode::Present) && mode <= barInt(PopupSelectorMode::TutorialBuy)) return;
  VLMapUtility& u = *ctx_.mapU_;
  u.tilePoint = u.nodeSpacePositionToCenterTilePosition(u.mapFixedPoint);
  fnd::RefPtr<TileData> tile(u.tileDataByTilePosition(u.tilePoint));
  if (!tile) return;
  const int gid = tile->GID();
  if (gid == gidOf(TileState::ExpansionBlock) || gid == gidOf(TileState::Market) ||
      gid == gidOf(TileState::MarketPath))
    return;
  if (gid == gidOf(TileState::Mushroom)) {
    if (auto* sprite = dynamic_cast<VLPoppingMushroom*>(u.mapChild(TileData::tileTag(tile->x(), tile->y()))))
      sprite->runeffect();
    ctx_.mushrooms->harvestMushroom(tile.get());
    return;
  }
  if (scene().getActionByTag(VLTileBaseClass::kMushroomPopActionTag) && gid >= gidOf(TileState::BigMushroomActive1) &&
      gid <= gidOf(TileState::BigMushroomIdle)) {
    showNotice("shroom20", "shroom21");
    return;
  }
  const bool coverOrReserved = gid == gidOf(TileState::CoverCell1) || gid == gidOf(TileState::CoverCell2) || gid == gidOf(TileState::CoverCell3) ||
                               gid == gidOf(TileState::Reserved);
  if ((coverOrReserved && tile->ID() != 0) || (gid == gidOf(TileState::Empty) && tile->ID() == 0)) return;
  pickUp(*tile);
}

void FarmInput::pickUp(TileData& tile) {
  VLMapUtility& u = *ctx_.mapU_;
  fnd::RefPtr<TileData> hold(&tile);
  ctx_.user_->setActionMode(toInt(ActionMode::Move));
  ctx_.moveFlag = true;
  ctx_._isMovableMapAtEditMode = true;
  if (ctx_.waku_) {
    ctx_.waku_->setOK(true);
    ctx_.waku_->setInitialFlip(tile.flip());
    ctx_.waku_->setScaleMode(tile.size());
    ctx_.waku_->setNormalMode();
  }
  putCursorOnTile(u.tilePoint, tile.size());

  // The record is saved while the object still stands at its place: whatever happens during the
  // move, the stored farm keeps it.
  ctx_.user_->saveSettings();
  ctx_.hud->allWindowDelete2();
  ctx_.movingtile = TileData::initWithTileData(tile);

  if (ctx_.waku_) {
    const std::string picture = u.fileNameFromID(tile.ID(), tile.GID());
    const int sizeType = u.tables().itemInt(tile.ID(), "size_type");
    if (tile.GID() == gidOf(TileState::AnimatedDecoration)) ctx_.waku_->setAnimationDecoMode(picture, tile.size(), sizeType);
    else if (tile.GID() == gidOf(TileState::CharacterDecoration)) ctx_.waku_->setCharaDecoMode(picture);
    else ctx_.waku_->setDecoMode(picture, tile.size(), sizeType);
    ctx_.waku_->setFlipOn(!tile.flip());
    ctx_.waku_->flip();
  }
  int barMode = barInt(PopupSelectorMode::Warehouse);
  if (tile.GID() == gidOf(TileState::CharacterDecoration)) {
    barMode = barInt(PopupSelectorMode::Standard);
  } else {
    const int sd = u.tables().itemInt(tile.ID(), "sd_type");
    const int effect = u.tables().itemInt(tile.ID(), "effect_code");
    for (int fixed : {6, 7, 8, 12, 33, 99})
      if (effect == fixed) barMode = barInt(PopupSelectorMode::Standard);
    if (sd == 1) barMode = barInt(PopupSelectorMode::Standard);
  }
  if (ctx_.popup_) ctx_.popup_->popupMode(barMode);
  moveSelectorMenu();
  if (ctx_.waku_) ctx_.waku_->setOK(true);
  touchPlaySound("pick_up.caf");
  u.tileDelete(tile);
  liftedByThisTouch_ = true;
}

// ---------------------------------------------------------------------------------------------
// Cursor and tool bar

void FarmInput::wakuSetPositionBytouchPosition(eng::Vec2 point) {
  if (ctx_.waku_) selectTileAt(point);
}

void FarmInput::selectTileAt(eng::Vec2 point) {
  if (!ctx_.mapU_) return;
  VLMapUtility& u = *ctx_.mapU_;
  u.selectedTilePoint = u.convertNodeSpaceToTilePosition2(point);
  u.selectedFixedPoint = u.positionAt(u.selectedTilePoint);
  if (ctx_.waku_) ctx_.waku_->setPosition(u.wakuGap(u.selectedFixedPoint, ctx_.waku_->tileSize()));
}

// The start of a placement: the screen centre is taken as if it had been touched, and the cursor
// goes to its tile. Knowing the size of what is placed, the cursor starts on the free place nearest
// the centre instead, so that a crowded centre does not greet the player with a red cursor; a place
// is taken only when the whole cursor would stand on the screen, clear of its edges.
void FarmInput::cursorToScreenCentre(int size) {
  if (!ctx_.mapU_) return;
  eng::Node* mapNode = scene().getChildByTag(VLTileBaseClass::kMapTag);
  if (!mapNode) mapNode = scene().map();
  if (!mapNode) return;
  VLMapUtility& u = *ctx_.mapU_;
  const eng::Size win = eng::Director::shared().winSize();
  const eng::Size c = mapNode->contentSize();
  const eng::Vec2 a = mapNode->anchorPoint(), p = mapNode->position();
  const float s = mapNode->scale() != 0 ? mapNode->scale() : 1;
  u.mapTouchPoint = {a.x * c.width + (win.width * 0.5f - p.x) / s, a.y * c.height + (win.height * 0.5f - p.y) / s};
  u.tilePoint = u.convertNodeSpaceToTilePosition2(u.mapTouchPoint);
  if ((size == 11 || size == 22) && !u.AreaEmptyCheck(u.tilePoint, size)) {
    if (const std::optional<eng::Vec2> free = freePlaceNear(*mapNode, u.tilePoint, size)) u.tilePoint = *free;
  }
  u.mapFixedPoint = u.positionAt(u.tilePoint);
  selectTileAt(u.mapFixedPoint);
}

std::optional<eng::Vec2> FarmInput::freePlaceNear(eng::Node& mapNode, eng::Vec2 centre, int size) const {
  const VLMapUtility& u = *ctx_.mapU_;
  const eng::Size win = eng::Director::shared().winSize();
  const eng::Vec2 screenCentre{win.width / 2, win.height / 2};
  // A margin of a cell's width: the cursor, its tool bar and the HUD's corner buttons all fit.
  constexpr float kMargin = 80;
  std::optional<eng::Vec2> best;
  float bestDistance = 0;
  for (int dy = -kFreePlaceReach; dy <= kFreePlaceReach; ++dy)
    for (int dx = -kFreePlaceReach; dx <= kFreePlaceReach; ++dx) {
      const eng::Vec2 t{centre.x + float(dx), centre.y + float(dy)};
      if (!VLMapUtility::isInsideMap(t) || !u.AreaEmptyCheck(t, size)) continue;
      const eng::Vec2 at = mapNode.convertToWorldSpace(u.wakuGap(u.positionAt(t), size));
      if (at.x < kMargin || at.x > win.width - kMargin || at.y < kMargin || at.y > win.height - kMargin) continue;
      const float d = (at - screenCentre).length();
      if (!best || d < bestDistance) {
        best = t;
        bestDistance = d;
      }
    }
  return best;
}

void FarmInput::putCursorOnTile(eng::Vec2 tile, int size) {
  VLMapUtility& u = *ctx_.mapU_;
  u.mapFixedPoint = u.positionAt(tile);
  const int cursorSize = ctx_.waku_ ? ctx_.waku_->tileSize() : size;
  const eng::Vec2 at = u.wakuGap(u.mapFixedPoint, cursorSize);
  if (ctx_.waku_) ctx_.waku_->setPosition(at);
  u.selectedFixedPoint = u.centerTileWorldPosition(at);
  u.selectedTilePoint = tile;
}

void FarmInput::moveSelectorMenu() {
  const int mode = ctx_.user_ ? ctx_.user_->actionMode() : 0;
  if (mode == toInt(ActionMode::Normal)) return;
  if (mode == toInt(ActionMode::Move) && !ctx_.moveFlag) return;
  if (!ctx_.popup_) return;
  eng::TileMap* m = scene().map();
  if (!m || !ctx_.waku_) {
    ctx_.popup_->setPosition({0, 60});
    ctx_.popup_->flip(false);
    return;
  }
  const eng::Vec2 p = m->convertToWorldSpace(ctx_.waku_->position());
  if (p.y > 80) {
    ctx_.popup_->setPosition({p.x, p.y - 60});
    ctx_.popup_->flip(true);
  } else {
    ctx_.popup_->setPosition({p.x, p.y + 60});
    ctx_.popup_->flip(false);
  }
}

// ---------------------------------------------------------------------------------------------
// Tap dispatch

void FarmInput::selectedByGID() {
  if (!ctx_.mapU_) return;
  VLMapUtility& u = *ctx_.mapU_;
  u.tilePoint = u.nodeSpacePositionToCenterTilePosition(u.mapFixedPoint);
  const eng::Vec2 at = u.tilePoint;
  const int gid = u.cell(int(at.x), int(at.y));
  fnd::RefPtr<TileData> tile(u.tileDataByTilePosition(at));

  if (ctx_.waku_) {
    ctx_.waku_->setScaleMode(tile ? tile->size() : 0);
    ctx_.waku_->setNormalMode();
  }
  putCursorOnTile(at, tile ? tile->size() : 0);

  if (ctx_.user_->status()->MapDebug() && tile && tile->ID() != 0) {
    const int cost = u.pathFinder().nodeCost(int(at.x), int(at.y));
    if (auto* label = dynamic_cast<eng::TextLabel*>(scene().getChildByTag(kDebugIdLabelTag)))
      label->setString(fnd::str::format("ID %d:Cost[%d]", {tile->ID(), cost}));
    if (auto* label = dynamic_cast<eng::TextLabel*>(scene().getChildByTag(kDebugTileLabelTag)))
      label->setString(fnd::str::format("Tile: %.f , %.f", {u.selectedTilePoint.x, u.selectedTilePoint.y}));
  }

  if (ctx_.waku_) ctx_.waku_->hide();
  const int sd = tile ? u.tables().itemInt(tile->ID(), "sd_type") : 0;
  auto showCursor = [this] { if (ctx_.waku_) ctx_.waku_->show(); };

  if (gid == gidOf(TileState::Empty) || gid == gidOf(TileState::MarketPath) || sd == 7 || sd == 13 || sd == 14) {
    bool idle = false;
    {
      std::lock_guard<std::recursive_mutex> lock(ctx_.user_->status()->plowCueLock());
      idle = ctx_.user_->status()->plowCue().empty();
    }
    if (VLMapUtility::isInsideMap(at) && !ctx_.plantLock && idle) ctx_.work->fufuMove(u.selectedFixedPoint);
    return;
  }

  switch (static_cast<TileState>(gid)) {
    case TileState::Planted:
    case TileState::Growing1:
    case TileState::Growing2: {
      static const char* const kLogs[] = {"f_crop1", "f_crop2", "f_crop3"};
      touchLog(kLogs[gid - gidOf(TileState::Planted)]);
      scene().cropInfoWindowMake(tile.get());
      showCursor();
      break;
    }
    case TileState::Grown:
    case TileState::CropsGrowing1:
    case TileState::CropsGrowing2:
      scene().cropInfoWindowMake(tile.get());
      showCursor();
      break;
    case TileState::Plowed:
      if (!tile) {
        fnd::logWarning(kTouchLog, "a plowed cell without a tile record was tapped");
        break;
      }
      ctx_.hud->statusUp(0, 0);
      touchPlaySound("set_down.caf");
      u.tileUpdate(*tile, gidOf(TileState::Cleared), 0);
      ctx_.placement->changeDefaultMode();
      showCursor();
      break;
    case TileState::Decoration:
    case TileState::AnimatedDecoration:
      scene().functionDecoCheck(tile.get());
      // A decoration with nothing else to answer says what it is and how to move it.
      if (tile) DecorationGuide::showFor(ctx_, *tile);
      break;
    case TileState::Withered:
      if (!tile) {
        fnd::logWarning(kTouchLog, "a withered cell without a tile record was tapped");
        break;
      }
      if (ctx_.network_) ctx_.network_->logEventWithID("f_wither_tap", tile->ID());
      touchPlaySound("collect_food.caf");
      ctx_.placement->changeDefaultMode();
      u.tileUpdate(*tile, gidOf(TileState::Cleared), 0);
      showCursor();
      break;
    case TileState::CropsReady:
      ctx_.harvest->harvestCrop(tile.get());
      break;
    case TileState::BigMushroomActive1:
    case TileState::BigMushroomActive2:
    case TileState::BigMushroomActive3:
    case TileState::BigMushroomIdle:
      touchLog("f_crop1");
      scene().diaInfoWindowMake(tile.get());
      showCursor();
      break;
    case TileState::CharacterDecoration:
      scene().charaDecoCheck(tile.get());
      break;
    case TileState::ExpansionBlock:
      if (!tile || !tutorialAllows(*ctx_.user_->status(), kTutorialExpansion)) break;
      if (!u.checkExpandable(*tile)) {
        // Land is bought only next to the farm's own: the player is told so.
        showNotice("bake01", "exp04");
        break;
      }
      u.selectExpandableBlock(*tile);
      scene().expandInfoWindowMake(tile.get());
      glideToExpansion(*tile);
      break;
    case TileState::Market:
      scene().selectMarket(tile.get());
      break;
    case TileState::Mushroom:
      if (!tile) break;
      if (auto* sprite = dynamic_cast<VLPoppingMushroom*>(u.mapChild(TileData::tileTag(tile->x(), tile->y()))))
        sprite->runeffect();
      ctx_.mushrooms->harvestMushroom(tile.get());
      break;
    default:
      break;  // cover cells, reserved cells and roads answer nothing
  }
}

// A dialog with an OK button that only closes it, over the farm.
void FarmInput::showNotice(const char* title, const char* content) {
  auto dialog = VLUIConfirmLayer::layerWithLayer(&scene(), fnd::localized(title), fnd::localized(content));
  if (!dialog) return;
  dialog->setOKCallback(VLSelector());
  scene().addChild(dialog.get(), VLTileBaseClass::kDialogZ, VLTileBaseClass::kDialogTag);
}

// In the tutorial the object the arrow stands on takes a tap anywhere on its drawn picture: a
// tree's crown is drawn over cells behind its own, and a tap there picks the tree rather than
// walking the rabbit to the ground under it. The tap is then a tap on the object's own tile.
void FarmInput::toObjectPointedAt() {
  eng::TileMap* m = scene().map();
  if (!m || !ctx_.mapU_ || ctx_.user_->status()->tutorialFinished()) return;
  VLMapUtility& u = *ctx_.mapU_;
  const int width = int(u.ls().width);
  for (const auto& child : m->children()) {
    if (child->tag() < 0 || !child->isVisible() || !child->getChildByTag(VLTileBaseClass::kTutorialArrowTag)) continue;
    if (!child->boundingBox().contains(u.mapTouchPoint) || width <= 0) continue;
    u.tilePoint = {float(child->tag() % width), float(child->tag() / width)};
    u.mapFixedPoint = u.positionAt(u.tilePoint);
    return;
  }
}

// The map glides so that the tapped expansion block comes to the screen centre.
void FarmInput::glideToExpansion(TileData& tile) {
  eng::TileMap* m = scene().map();
  if (!m || !ctx_.mapU_) return;
  const eng::Size win = eng::Director::shared().winSize();
  const eng::Vec2 c{win.width / 2, win.height / 2};
  // The block's centre is the position of its centre piece (the piece itself without one).
  TileData* centre = ctx_.mapU_->centerTileBlock6x6(&tile);
  const TileData& piece = centre ? *centre : tile;
  const eng::Vec2 b = ctx_.mapU_->positionAt({float(piece.x()), float(piece.y())});
  const eng::Vec2 e = m->convertToNodeSpace(c);
  const eng::Vec2 p0 = m->position();
  m->setPosition(p0 + (e - b));
  const eng::Vec2 f = m->convertToNodeSpace(c);
  m->setPosition(p0);
  eng::Vec2 offset = b - f;
  if (m->scale() < 0.5f) offset = {offset.x * m->scale(), offset.y * m->scale()};
  const eng::Vec2 target = ctx_.mapU_->mapFix(p0 + offset);
  m->runAction(eng::MoveBy::create(kExpandGlideSeconds, target - p0).get());
}

// ---------------------------------------------------------------------------------------------

void FarmInput::touchPlaySound(const char* name) { eng::AudioEngine::shared().playEffect(name); }

void FarmInput::touchLog(const char* event) {
  if (ctx_.network_) ctx_.network_->logEvent(event);
}
