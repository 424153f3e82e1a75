// The frame every info window shares: opening over the farm, the panel, the one-second countdown,
// completing a period, touches, closing, and the two "not enough" confirmations.
#include "UILayers/VLUIInfoWindow.h"

#include "Data/TileData.h"
#include "Data/UserData.h"
#include "Farm/InfoWindowDeciders.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLTileBaseClass.h"
#include "GameContext.h"
#include "UILayers/InfoWindowRules.h"
#include "InAppPurchaseClient.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUIjewelLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/TileMap.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "tessaly/NetworkClass.h"

namespace {
constexpr const char* kLog = "infowindow";
// Both kinds of countdown run under this one key, so unscheduling it stops whichever was started.
constexpr const char* kCountdownKey = "remainCount";
constexpr int kFarmMapTag = 1;
constexpr int kCoverZ = 4;
}  // namespace

void VLUIInfoWindow::setTile(TileData* tile) { tile_ = fnd::RefPtr<TileData>(tile); }

// Null when the opener is missing or is not a farm, so callers test the result before they use it.
VLTileBaseClass* VLUIInfoWindow::farm() const { return dynamic_cast<VLTileBaseClass*>(sendLayer()); }

// Finds the panel only after finishOpening has given it its tag; before that it still carries -1.
eng::Node* VLUIInfoWindow::panel() const { return getChildByTag(diaWindow_ ? kBigMushroomPanelTag : kPanelTag); }

// The running close animation is itself the mark of a closing window; there is no separate flag to
// keep in step. Countdown, touches and both quit methods test it, so a window closes once.
bool VLUIInfoWindow::isClosing() const { return getActionByTag(kCloseActionTag) != nullptr; }

void VLUIInfoWindow::sound(const char* name) { eng::AudioEngine::shared().playEffect(name); }

bool VLUIInfoWindow::farmShowsDialog() const {
  VLTileBaseClass* f = farm();
  return f && f->getChildByTag(kFarmDialogTag);
}

void VLUIInfoWindow::saveGame() {
  VLTileBaseClass* f = farm();
  User* user = f ? f->user() : nullptr;
  // A failed save is only logged. The caller is not told, and the change stays in memory for a
  // later save.
  if (user && !user->saveSettings()) fnd::logError(kLog, "the purchase could not be saved now; it is kept for the next save");
}

void VLUIInfoWindow::report(const char* event, int id, int64_t coin, int64_t jewel) {
  VLTileBaseClass* f = farm();
  if (NetworkClass* n = f ? f->network() : nullptr) n->purchaseEvent(event, id, "0", coin, jewel, 0);
}

// Steps 1 and the farm's side of opening: the farm's input off, the window's on, touches on.
bool VLUIInfoWindow::openCommon(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile) {
  if (!VLUILayer::init()) return false;
  // Tested before the farm is touched, so a refused opening does not leave the farm without input.
  if (!farm || !mapU || !tile) {
    fnd::logError(kLog, "an info window was asked for without its farm, map or tile; nothing opens");
    return false;
  }
  // The farm stays deaf while the window is open. quitLayer turns its input back on once the
  // tutorial is finished, and onTouchBegan does so at two tutorial steps.
  farm->setIsInputEnabled(false);
  setIsInputEnabled(true);
  setSendLayer(farm);
  mapU_ = mapU;
  setTile(tile);
  setTouchEnabled(true);
  return true;
}

eng::Sprite* VLUIInfoWindow::makePanel() {
  fnd::RefPtr<eng::Sprite> p = VLUtil::ccSpriteDirectWithFile("crop_status.png");
  // A missing picture gives an empty sprite, so the window still opens and its content has
  // something to stand on.
  if (!p) p = eng::Sprite::create();
  p->setPosition({VLUtil::winSize().width * 0.5f, 0});
  // Held by the window from here on; added under its tag when the content is in.
  addChild(p.get(), kCoverZ, -1);
  return p.get();
}

// The last step of opening, after the content is in: the panel rises 38 units in 0.2 seconds, gets
// its tag and starts its countdown.
void VLUIInfoWindow::finishOpening(eng::Sprite* panel, int tag, bool countdown, bool dia) {
  diaWindow_ = dia;
  if (VLUtil::isPad()) panel->setScale(1.0f);
  panel->runAction(eng::EaseSineOut::create(eng::MoveBy::create(0.2f, {0, 38})).get());
  // The tag has to agree with dia, because panel() looks for kBigMushroomPanelTag when diaWindow_
  // is set and for kPanelTag otherwise.
  panel->setTag(tag);
  sound("button_tap1.caf");
  if (!countdown) return;
  if (dia) {
    remainCountDia();
    schedule(kCountdownKey, [this](float) { remainCountDia(); }, 1.0f);
  } else {
    // Counted once right away, since the timer's first tick comes a second later and the labels
    // would stay blank until then.
    remainCount();
    schedule(kCountdownKey, [this](float) { remainCount(); }, 1.0f);
  }
}

// Adds the bar, the percentage and the time left. They start blank and are filled by the count,
// which tests for them, so a window without a countdown simply leaves this out.
void VLUIInfoWindow::addCountdown(eng::Node* panel, float timeLabelX, eng::Vec2 barAt) {
  auto back = VLUtil::ccSpriteDirectWithFile("xp_bar_back.png");
  if (!back) back = eng::Sprite::create();
  back->setPosition(barAt);
  panel->addChild(back.get(), 1);
  auto front = VLUtil::ccSpriteDirectWithFile("xp_bar_front.png");
  if (!front) front = eng::Sprite::create();
  remainBar_ = eng::ProgressNode::create(front.get());
  remainBar_->setType(eng::ProgressNode::Type::Bar);
  remainBar_->setMidpoint({0, 0.5f});
  remainBar_->setBarChangeRate({1, 0});
  remainBar_->setPosition(back->position());
  panel->addChild(remainBar_.get(), 2, kBarTag);
  labelRemain_ = eng::TextLabel::create(" ", VLUtil::defaultFontName(), 12);
  labelRemain_->setColor({0, 0, 0});
  // Anchored at the left edge, so a longer text grows to the right and its start stays put.
  labelRemain_->setAnchorPoint({0, 0.5f});
  labelRemain_->setPosition({200, back->position().y});
  panel->addChild(labelRemain_.get(), 1, kPercentTag);
  labelTileLeft_ = eng::TextLabel::create(" ", {200, 30}, eng::HAlign::Left, eng::VAlign::Center,
                                          VLUtil::defaultFontName(), 12);
  labelTileLeft_->setColor({0, 0, 0});
  labelTileLeft_->setAnchorPoint({0, 0.5f});
  labelTileLeft_->setPosition({timeLabelX, 32});
  panel->addChild(labelTileLeft_.get(), 1, kTimeTag);
}

// One tick of the countdown: refreshes the price, the bar and the time left, and completes the
// period when it is over. It stops early once the window is closing or has let go of its tile.
void VLUIInfoWindow::remainCount(float) {
  if (!tile_ || isClosing()) return;
  refreshSpeedUpPrice();
  // Seconds until the end, negative once it has passed. Without an end time it is 0.
  const double a = time_ ? time_->timeIntervalSince(fnd::Date::now()) : 0;
  if (remainBar_) {
    // Catches a period that ended while the window had no parent yet: that count filled the bar
    // and left the completion to the next tick.
    if (remainBar_->percentage() >= 100) {
      forceGrowUp();
      return;
    }
    // Before the end the bar shows the share elapsed: with 150 of 600 seconds left it is (600 -
    // 150) / 600, or 75 percent.
    if (a < 0) {
      remainBar_->setPercentage(100);
      if (parent()) {
        forceGrowUp();
        return;
      }
    } else {
      // A period of no length has no share to show.
      remainBar_->setPercentage(timeLeft_ > 0 ? float((timeLeft_ - a) / timeLeft_ * 100.0) : 0.0f);
    }
    if (labelRemain_) labelRemain_->setString(fnd::str::format("%.f%%", {double(remainBar_->percentage())}));
  }
  if (!labelTileLeft_) return;
  const std::string text = inforules::countdownText(a);
  // A tile in Growing2 closes its window just before the period ends. Ticks come about a second
  // apart, so 1.4 seconds left passes this test and the next reading, near 0.4, closes the window.
  if (!text.empty() && a < 1.1 && tile_->GID() == toInt(TileState::Growing2)) {
    quitLayer();
    return;
  }
  if (!text.empty()) {
    // The two texts take different arguments: the crop text the lowest and highest harvest and the
    // time, the other one amount and the time. Translations have to keep to that order.
    labelTileLeft_->setString(cropInfo_ == 1
                                  ? fnd::str::format(fnd::localized("crop_remain"), {minHarvest_, maxHarvest_, text})
                                  : fnd::str::format(fnd::localized("deco_remain"), {minHarvest_, text}));
    return;
  }
  // Reached when countdownText gives nothing to show. A tile already in the Grown state is then
  // completed from here.
  labelTileLeft_->setString(fnd::localized("fa1_text4"));
  if (tile_->GID() == toInt(TileState::Grown)) forceGrowUp();
}

// Ends the current period at once and closes the window. The times are written before tileUpdate,
// so the map gets a record that is already up to date.
void VLUIInfoWindow::forceGrowUp() {
  if (!tile_ || isClosing()) return;
  const FarmTables& tables = mapU_->tables();
  const int id = tile_->ID();
  const int gid = tile_->GID();
  const fnd::Date now = fnd::Date::now();
  tile_->setTime(now);
  tile_->setTimeLeft(0);
  // A plant goes straight into its next period: a mature_time of 3600 sets the crop's end an hour
  // from now and its length to 3600.
  if (isPlant(gid)) {
    const int mature = tables.itemInt(id, "mature_time");
    tile_->setTimeCrops(now + double(mature));
    tile_->setTimeLeftCrops(mature);
    mapU_->tileUpdate(*tile_, TileState::CropsReady, id);
  } else if (tables.itemInt(id, "sd_type") == 1) {
    mapU_->tileUpdate(*tile_, TileState::CropsReady, id);
  }
  // Closing also ends the count, since later ticks return as soon as isClosing() is true.
  quitLayer();
}

void VLUIInfoWindow::registerWithTouchDispatcher() { registerTargeted(touchPriority(), true); }

// Lets a tap on the decoration this window belongs to act on it again while the window stays open.
// handled tells onTouchBegan whether the tap was used up.
void VLUIInfoWindow::tapSameDecoration(eng::Touch& touch, bool& handled) {
  handled = false;
  VLTileBaseClass* f = farm();
  eng::Node* mapNode = f ? f->getChildByTag(kFarmMapTag) : nullptr;
  if (!mapNode || !tile_) return;
  const int code = mapU_->tables().itemInt(tile_->ID(), "effect_code");
  if (code != 2 && tile_->GID() != toInt(TileState::CharacterDecoration)) return;
  const eng::Vec2 p = mapNode->convertTouchToNodeSpace(touch);
  const eng::Vec2 cell = mapU_->nodeSpacePositionToCenterTilePosition(
      mapU_->positionAt(mapU_->convertNodeSpaceToTilePosition2(p)));
  // Compares the records themselves, not their ids, so another decoration of the same kind does
  // not count.
  if (mapU_->tileDataByTilePosition(cell) != tile_.get()) return;
  handled = true;
  // Keeps the record alive through the call below: if the window leaves the scene meanwhile,
  // onExit lets go of tile_. The test for tile_ after saving is there for the same reason.
  fnd::RefPtr<TileData> hold = tile_;
  if (code == 2) InfoWindowDeciders::needFunctionDecoInfoWindow(*f, *mapU_, *hold);
  else InfoWindowDeciders::needCharaDecoInfoWindow(*f, *mapU_, *hold);
  saveGame();
  if (!tile_) return;
  // The window counts from its own copies of the time, so they are read again in case the action
  // changed them.
  time_ = tile_->Time();
  timeLeft_ = tile_->TimeLeft();
  restartCountdown();
}

void VLUIInfoWindow::restartCountdown() {
  // Stopping the old timer first makes the next tick come a full second after this count.
  unschedule(kCountdownKey);
  remainCount();
  schedule(kCountdownKey, [this](float) { remainCount(); }, 1.0f);
}

// Each path returns true, so the window claims the touch even when it does nothing with it. The
// order matters: an open dialog or shop blocks everything, then comes the window's own decoration,
// then the panel, and a tap elsewhere closes the window.
bool VLUIInfoWindow::onTouchBegan(eng::Touch& touch) {
  if (isClosing()) return true;
  VLTileBaseClass* f = farm();
  if (!isInputEnabled() || getChildByTag(kConfirmTag) ||
      (f && (f->getChildByTag(kFarmJewelShopTag) || f->getChildByTag(kFarmDialogTag))))
    return true;
  bool handled = false;
  tapSameDecoration(touch, handled);
  if (handled) return true;
  // A tap on the panel's strip must not close the window.
  if (convertTouchToNodeSpace(touch).y <= kPanelStrip) return true;
  sound("toss.caf");
  UserData* d = f && f->user() ? f->user()->status() : nullptr;
  // quitLayer gives the farm its input back only after the tutorial, so at these two steps it has
  // to be done here.
  if (f && d && !d->tutorialFinished() && (d->tutorialStatus() == 6 || d->tutorialStatus() == 4))
    f->setIsInputEnabled(true);
  quitLayer();
  return true;
}

// The ordinary way out: releases a selected expansion block and gives the farm its input back,
// then hands over to quitLayer2 for the animation.
void VLUIInfoWindow::quitLayer() {
  if (isClosing()) return;
  VLTileBaseClass* f = farm();
  if (tile_ && tile_->GID() == toInt(TileState::ExpansionBlock) && mapU_) mapU_->unselectExpandableBlock(*tile_);
  UserData* d = f && f->user() ? f->user()->status() : nullptr;
  if (f && d && d->tutorialFinished()) f->setIsInputEnabled(true);
  quitLayer2();
}

// Only the animation and the removal. The tag is what isClosing() looks for, so it has to be set
// before the action runs.
void VLUIInfoWindow::quitLayer2() {
  if (isClosing()) return;
  auto close = eng::Sequence::create({eng::MoveBy::create(0.25f, {0, -100}), eng::CallFunc::create([this] { closeLayer(); })});
  close->setTag(kCloseActionTag);
  runAction(close.get());
}

void VLUIInfoWindow::closeLayer() {
  // Removal can drop the last reference to the window while this method is still running; the
  // extra one keeps it alive until the end.
  fnd::RefPtr<VLUIInfoWindow> hold(this);
  removeFromParentAndCleanup(true);
}

void VLUIInfoWindow::onExit() {
  VLUILayer::onExit();
  // Released here, so a tick or tap that still arrives finds no tile and returns.
  tile_.reset();
  time_.reset();
}

// Puts the "not enough" question on the farm and closes this window beneath it. As the farm's
// child, the dialog survives the window that asked for it.
void VLUIInfoWindow::shopConfirm(const char* title, const char* content, bool farmInputOff) {
  VLTileBaseClass* f = farm();
  if (!f) return;
  if (farmInputOff) f->setIsInputEnabled(false);
  auto dialog = VLUIConfirmLayer::layerWithLayer(f, fnd::localized(title), fnd::localized(content));
  if (!dialog) return;
  dialog->setIsYesNoLabel(true);
  dialog->setSwapOkCancelPosition(true);
  dialog->setRestoreInputWithOK(false);
  // The dialog is the farm's child, so the farm outlives it.
  dialog->setOkCancelCallback(VLSelector([f] { f->jewelWindowMake2(nullptr); }), VLSelector([f] { f->windowMake(); }));
  f->addChild(dialog.get(), kFarmDialogZ, kFarmDialogTag);
  // The dialog takes over the farm: the farm's close of this window must not run.
  setCallback(std::function<void()>{});
  // Not quitLayer, which would turn the farm's input back on beneath the dialog.
  quitLayer2();
}

void VLUIInfoWindow::coinShopConfirmInSendLayer() { shopConfirm("n80title", "n80content", false); }
void VLUIInfoWindow::jewelShopConfirmInSendLayer() { shopConfirm("n81title", "n81content", true); }

namespace {
constexpr int kOwnShopZ = 432, kOwnShopTag = 48, kCoinTab = 1;
}  // namespace

// Opens the shop on top of this window, unlike shopConfirm, which hands over to the farm. Without
// a store or permission to pay, nothing happens.
void VLUIInfoWindow::jewelWindowMake() {
  InAppPurchaseClient* store = GameContext::runningStore();
  if (!store || !store->canMakePayments()) return;
  setIsInputEnabled(false);
  fnd::RefPtr<VLUIjewelLayer> shop = VLUIjewelLayer::layerWithLayer(this);
  User* user = VLUtil::sharedUser();
  if (shop && user && user->jewelwindowFlag()) addChild(shop.get(), kOwnShopZ, kOwnShopTag);
}

void VLUIInfoWindow::coinWindowMake() {
  jewelWindowMake();
  // The shop is looked up by its tag because jewelWindowMake returns nothing; if it did not open,
  // there is no tab to choose.
  if (auto* shop = dynamic_cast<VLUIjewelLayer*>(getChildByTag(kOwnShopTag))) shop->setSelectedTab(kCoinTab);
}
