// The windows a tap on an object opens over the farm: the info windows of fields, big mushrooms,
// expansion blocks, function and character decorations, and the bake sale of a discovered market
// (or the discovery of a new one). Each decides first whether it opens; a window that could not
// be made (null from openFarmWindow) leaves the farm as it was.
#include "Data/UserData.h"
#include "Farm/FarmWindows.h"
#include "Farm/InfoWindowDeciders.h"
#include "Farm/SelectorAnimations.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "engine/TileMap.h"
#include "foundation/Bundle.h"

namespace {

constexpr int kInfoWindowZ = 3;
constexpr int kExpandInfoZ = 569;
constexpr int32_t kTutorialSpeedUp = 6;

bool tutorialAllows(const UserData& data, int32_t step) {
  return data.tutorialFinished() || data.tutorialStatus() == step;
}

// The info window of a kind for a tile over the farm, or null when it could not be made.
fnd::RefPtr<VLUILayer> openInfoWindow(VLTileBaseClass* farm, VLMapUtility* mapU, FarmWindow kind, TileData* tile) {
  FarmWindowRequest r;
  r.kind = kind;
  r.opener = farm;
  r.tile = tile;
  r.mapU = mapU;
  return openFarmWindow(r);
}

}  // namespace

// What closing a speed-up info window does: logged, the HUD back, normal mode, and the input on
// again when the tutorial allows it.
// The tutorial's arrow on the map gives way to the arrow of a window opened from it, so that one
// arrow shows at a time, and comes back when the window closes.
void VLTileBaseClass::showMapTutorialArrow(bool shown) {
  if (eng::TileMap* m = map())
    if (eng::Node* arrow = m->getChildByTag(kTutorialArrowTag)) arrow->setVisible(shown);
}

std::function<void()> VLTileBaseClass::speedUpWindowClosed() {
  return lifetime_.guard([this] {
    showMapTutorialArrow(true);
    touchLog("f_speedup_close");
    windowMake();
    changeDefaultMode();
    if (tutorialAllows(*ctx_.user_->status(), kTutorialSpeedUp)) setIsInputEnabled(true);
  });
}

void VLTileBaseClass::cropInfoWindowMake(TileData* tile) {
  if (!tile || !tutorialAllows(*ctx_.user_->status(), kTutorialSpeedUp)) return;
  if (!InfoWindowDeciders::needCropInfoWindow(*tile)) return;
  auto window = openInfoWindow(this, ctx_.mapU_.get(), FarmWindow::CropInfo, tile);
  if (!window) return;
  window->setCallback(speedUpWindowClosed());
  addChild(window.get(), kInfoWindowZ, kInfoWindowTag);
  showMapTutorialArrow(false);
  changeDefaultMode();
  allWindowDeleteWithoutStatus();
}

void VLTileBaseClass::diaInfoWindowMake(TileData* tile) {
  if (!tile) return;
  auto window = openInfoWindow(this, ctx_.mapU_.get(), FarmWindow::BigMushroomInfo, tile);
  if (!window) return;
  window->setCallback(lifetime_.guard([this] {
    touchLog("f_speedup_close");
    windowMake();
    changeDefaultMode();
    if (ctx_.user_->status()->tutorialFinished()) setIsInputEnabled(true);
  }));
  addChild(window.get(), kInfoWindowZ, kBigMushroomInfoTag);
  changeDefaultMode();
  allWindowDeleteWithoutStatus();
}

void VLTileBaseClass::expandInfoWindowMake(TileData* tile) {
  if (!tile || !isInputEnabled()) return;
  auto window = openInfoWindow(this, ctx_.mapU_.get(), FarmWindow::ExpandInfo, tile);
  if (!window) {
    // No window to hold the selection: the block is shown unselected again.
    if (ctx_.mapU_) ctx_.mapU_->unselectExpandableBlock(*tile);
    return;
  }
  changeDefaultMode();
  allWindowDeleteWithoutStatus();
  window->setCallback(lifetime_.guard([this] {
    showMapTutorialArrow(true);
    windowMake();
    changeDefaultMode();
  }));
  addChild(window.get(), kExpandInfoZ, kInfoWindowTag);
  showMapTutorialArrow(false);
}

void VLTileBaseClass::functionDecoCheck(TileData* tile) {
  if (!tile || !ctx_.mapU_) return;
  const int effect = ctx_.mapU_->tables().itemInt(tile->ID(), "effect_code");
  if (effect == 33) {
    // The cross-breeding decoration starts a cross-breeding.
    hybridStart(tile);
    return;
  }
  // The decider pays what the tap earns first; a decoration without an effect shows nothing.
  if (!InfoWindowDeciders::needFunctionDecoInfoWindow(*this, *ctx_.mapU_, *tile)) return;
  auto window = openInfoWindow(this, ctx_.mapU_.get(), FarmWindow::FunctionDecoInfo, tile);
  if (!window) return;
  changeDefaultMode();
  allWindowDelete();
  setIsInputEnabled(false);
  window->setCallback(speedUpWindowClosed());
  addChild(window.get(), kInfoWindowZ, kInfoWindowTag);
}

void VLTileBaseClass::charaDecoCheck(TileData* tile) {
  if (!tile || !ctx_.mapU_) return;
  fnd::RefPtr<TileData> hold(tile);
  if (!InfoWindowDeciders::needCharaDecoInfoWindow(*this, *ctx_.mapU_, *tile)) return;
  auto window = openInfoWindow(this, ctx_.mapU_.get(), FarmWindow::CharaDecoInfo, tile);
  if (!window) return;
  changeDefaultMode();
  allWindowDeleteWithoutStatus();
  if (ctx_.waku_) ctx_.waku_->show();
  window->setCallback(speedUpWindowClosed());
  addChild(window.get(), kInfoWindowZ, kInfoWindowTag);
}

void VLTileBaseClass::selectMarket(TileData* tile) {
  if (!tile || !isInputEnabled() || !ctx_.mapU_) return;
  UserData& data = *ctx_.user_->status();
  if (!data.tutorialFinished() && data.tutorialStatus() != 2 && data.tutorialStatus() != 3) return;
  if (tile->ID() != 0) {
    if (!data.tutorialFinished() && data.tutorialStatus() != 3) return;
    FarmWindowRequest r;
    r.kind = FarmWindow::BakeSale;
    r.opener = this;
    r.marketId = tile->ID();
    r.tile = tile;
    r.mapU = ctx_.mapU_.get();
    auto window = openFarmWindow(r);
    if (!window) return;
    if (eng::TileMap* m = map()) m->removeChildByTag(kTutorialArrowTag);
    allWindowDelete();
    if (data.firstMarketDiscover()) {
      window->setCallback(lifetime_.guard([this] { windowMake(); }));
    } else {
      performCallback("finishStoryforQuest");
      window->setCallback(lifetime_.guard([this] { performCallback("miniGameIntroTutorial"); }));
    }
    addChild(window.get(), kDialogZ, kBakeSaleTag);
    return;
  }
  // An undiscovered market: discovered now when the map allows it and fewer than six are known.
  const size_t known = data.discoveredMarket().size();
  const char* title = nullptr;
  const char* content = nullptr;
  if (!ctx_.mapU_->isMarketUnlockable(*tile)) {
    title = "bake01";
    content = "bake02";
  } else if (known >= 6) {
    title = "bake107";
    content = "bake108";
  } else if (known == 4 && !data.seenQueen()) {
    title = "bake105";
    content = "bake106";
  }
  if (title) {
    auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized(title), fnd::localized(content));
    if (dialog) {
      dialog->setOKCallback(VLSelector());
      addChild(dialog.get(), kDialogZ, kDialogTag);
    }
    return;
  }
  touchPlaySound("quest_complete.caf");
  ctx_.mapU_->unlockMarket(*tile);
  scheduleOnce("deferredMarketStory", lifetime_.guard([this](float) {
    performCallback("deferredMarketStory");
  }), 0.5f);
}
