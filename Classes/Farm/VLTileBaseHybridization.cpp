// The farm's side of cross-breeding: the decoration's tap opens the cross-breeding screen, or,
// while a cross-breeding runs and is not due yet, offers to finish it now for jewels; the screen's
// close refreshes the decoration; the decoration's bubble starts the same through the event queue.
#include "Data/UserData.h"
#include "Farm/FarmWindows.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "VLEvent.h"
#include "VLEventManager.h"
#include "engine/AudioEngine.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "services/LocalNotifications.h"

namespace {

constexpr double kLockSeconds = 86400;
constexpr int32_t kMoveMode = 32;

// A hidden node at z -1 under the marker tag holding the tile, on the farm.
void holdTile(VLTileBaseClass& farm, fnd::RefPtr<TileData> tile) {
  farm.removeChildByTag(VLTileBaseClass::kHybridMarkerTag);
  auto marker = eng::Node::create();
  marker->setVisible(false);
  marker->setUserObject(std::move(tile));
  farm.addChild(marker.get(), -1, VLTileBaseClass::kHybridMarkerTag);
}

TileData* heldTile(VLTileBaseClass& farm) {
  eng::Node* marker = farm.getChildByTag(VLTileBaseClass::kHybridMarkerTag);
  return marker ? dynamic_cast<TileData*>(marker->userObject()) : nullptr;
}

}  // namespace

void VLTileBaseClass::hybridStart(TileData* tile) {
  if (!tile || !isInputEnabled() || getChildByTag(kHybridWindowTag) || ctx_.moveFlag ||
      (ctx_.user_ && ctx_.user_->actionMode() == kMoveMode))
    return;
  UserData& d = *ctx_.user_->status();
  const double elapsed = fnd::Date::now() - d.LastFormulaSpent().value_or(fnd::Date::fromUnix(0));
  eng::AudioEngine::shared().playEffect("button_tap1.caf");
  setIsInputEnabled(false);
  if (elapsed >= kLockSeconds || d.hybridizationItem1() == 0 || d.hybridizationItem2() == 0) {
    allWindowDelete();
    FarmWindowRequest r;
    r.kind = FarmWindow::Hybridization;
    r.opener = this;
    r.tile = tile;
    r.mapU = ctx_.mapU_.get();
    presentFarmWindow(openFarmWindow(r), kHybridWindowZ, kHybridWindowTag, &VLTileBaseClass::hybridEnd);
    return;
  }
  // Running and not due: the time left (with a minute's margin) and the boost's price.
  const int left = int(kLockSeconds - elapsed + 60);
  const int hours = left / 3600;
  const int minutes = (left - 3600 * hours) / 60;
  const std::string content =
      fnd::str::format(fnd::localized("n140content"), {fnd::Value(kHybridBoostPrice)}) +
      fnd::str::format("\n%@: %d%@:%d%@", {fnd::Value(fnd::localized("remaining")), fnd::Value(hours),
                                          fnd::Value(fnd::localized("hr")), fnd::Value(minutes),
                                          fnd::Value(fnd::localized("min"))});
  auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized("n140title"), content);
  if (!dialog) {
    setIsInputEnabled(true);
    return;
  }
  dialog->setIsYesNoLabel(true);
  dialog->setSwapOkCancelPosition(true);
  dialog->setOkCancelCallback(VLSelector(lifetime_.guard([this] { hybridizationConfirmToBoostByHeartOK(); })),
                              VLSelector(lifetime_.guard([this] { removeDummyObj(); })));
  addChild(dialog.get(), kHybridWindowZ, kHybridBoostTag);
  holdTile(*this, fnd::RefPtr<TileData>(tile));
}

void VLTileBaseClass::hybridizationConfirmToBoostByHeartOK() {
  UserData& d = *ctx_.user_->status();
  if (d.Jewel() < kHybridBoostPrice) {
    // The way to the jewel shop; when the shop cannot show, jewelWindowMake2 gives the farm its
    // input back, and a No gives it back at once.
    removeDummyObj();
    auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized("n81title"), fnd::localized("n81content"));
    if (!dialog) {
      setIsInputEnabled(true);
      return;
    }
    dialog->setIsYesNoLabel(true);
    dialog->setSwapOkCancelPosition(true);
    dialog->setRestoreInputWithOK(false);
    dialog->setOkCancelCallback(VLSelector(lifetime_.guard([this] { jewelWindowMake2(nullptr); })), VLSelector());
    addChild(dialog.get(), kDialogZ, kDialogTag);
    return;
  }
  fnd::RefPtr<TileData> tile(heldTile(*this));
  if (!tile) return;
  removeDummyObj();
  statusJewel(0, -kHybridBoostPrice);
  svc::LocalNotifications::shared().cancelWithUserInfo("crossbreed_limit");
  d.setLastFormulaSpent(fnd::Date::fromUnix(0));
  setIsInputEnabled(true);
  hybridStart(tile.get());
}

void VLTileBaseClass::removeDummyObj() { removeChildByTag(kHybridMarkerTag); }

void VLTileBaseClass::hybridEnd() {
  if (TileData* held = heldTile(*this)) {
    if (ctx_.mapU_) {
      TileData* live = ctx_.mapU_->tileDataByTilePosition({float(held->x()), float(held->y())});
      if (AnimationDeco* sprite = live ? ctx_.mapU_->tileSprite(*live) : nullptr) ctx_.mapU_->hybridizationDecoCheck(sprite);
    }
    removeDummyObj();
  }
  windowMake();
}

void VLTileBaseClass::hybridizationBubbleClick(TileData& tile) {
  if (!isInputEnabled() || ctx_.moveFlag || ctx_.bubbleClicked || (ctx_.user_ && ctx_.user_->actionMode() == kMoveMode)) return;
  ctx_.bubbleClicked = true;
  selectedHybridPoint_ = eng::Vec2{float(tile.x()), float(tile.y())};
  VLEventManager::farmEventManager().pushEvent(
      VLEvent::eventWithValue(0, EventPriority::Normal, "hybridizationBubbleClick2"));
}

void VLTileBaseClass::hybridizationBubbleClick2() {
  TileData* tile = selectedHybridPoint_ && ctx_.mapU_ ? ctx_.mapU_->tileDataByTilePosition(*selectedHybridPoint_) : nullptr;
  selectedHybridPoint_.reset();
  ctx_.bubbleClicked = false;
  if (tile && ctx_.mapU_->isHybridizationDeco(*tile)) hybridStart(tile);
  else fnd::logInfo("farm", "the cross-breeding decoration of the tapped bubble is gone");
}
