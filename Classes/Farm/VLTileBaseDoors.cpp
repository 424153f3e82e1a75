// The farm as the door to the mini-game and the limited event: the mini-game's foods and guests
// built from the tables, the mini-game menu (HUD button 53) and the event pages (HUD button 96)
// over the farm, and the music handed over meanwhile: the farm's music fades out and the title
// music, which the mini-game and event screens play, starts; coming back, the reverse.
#include "Data/UserData.h"
#include "Farm/FarmDoors.h"
#include "Farm/FarmWindows.h"
#include "Farm/LimitedEventSale.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"

namespace {

constexpr const char* kLogTag = "farm";
constexpr const char* kFadeOutKey = "BGMSwap";
constexpr const char* kFadeInKey = "BGMSwap2";
constexpr int kDebugFoodStock = 100;

// The pop-in of a screen opened over the farm.
void popIn(eng::Node* screen) {
  screen->setScale(0.01f);
  screen->runAction(eng::Sequence::create({eng::ScaleTo::create(0.1f, 1.1f), eng::ScaleTo::create(0.04f, 1.0f)}).get());
}

// One tick of a fade of the music: false once the fade is over (the music stopped, the next
// music to be started).
bool fadeTick(float& volume, bool soundOff, bool& stopOnly) {
  eng::AudioEngine& audio = eng::AudioEngine::shared();
  const bool playing = audio.isBackgroundMusicPlaying();
  stopOnly = false;
  if (playing && soundOff) {
    audio.stopBackgroundMusic();
    stopOnly = true;
    return false;
  }
  if (playing && volume > 0) {
    volume = float(double(volume) - double(VLTileBaseClass::kMusicFadeStep));
    audio.setBackgroundMusicVolume(volume);
    return true;
  }
  if (playing) audio.stopBackgroundMusic();
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The mini-game

void VLTileBaseClass::miniGameInitialize() {
  UserData* d = ctx_.user_ ? ctx_.user_->status() : nullptr;
  if (!d) return;
  ctx_.user_->saveSettings();
  if (d->DebugMode())
    for (const char* food : {"101", "201", "301"}) d->foodPossession().set(fnd::Value(food), fnd::Value(kDebugFoodStock));
  const auto& build = farmDoors().buildMiniGameRoster;
  if (!build) {
    fnd::logWarning(kLogTag, "the mini-game's roster is not built yet: no foods and guests for the mini-game");
    return;
  }
  build(ctx_.user_, LimitedEventSale::isExistSale(d));
}

void VLTileBaseClass::miniGameCallback() {
  if (!isInputEnabled() || !ctx_.user_ || !ctx_.user_->status()) return;
  eng::AudioEngine::shared().playEffect("button_tap1.caf");
  UserData& d = *ctx_.user_->status();
  if (d.discoveredMarket().empty() && !d.minigameDebug()) {
    // Until a market is found the mini-game stays shut; the dialog says what opens it.
    auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized("n136title"), fnd::localized("n136minigame"));
    dialog->setOKCallback(VLSelector());
    addChild(dialog.get(), kDialogZ, kDialogTag);
    return;
  }
  fnd::RefPtr<VLUILayer> menu = openFarmWindow(FarmWindow::MiniGameMenu, this);
  if (!menu) {
    // No menu to go to: the farm and its music stay as they are.
    setIsInputEnabled(true);
    windowMake();
    return;
  }
  stopAllActions();
  tempVolume = eng::AudioEngine::shared().backgroundMusicVolume();
  schedule(kFadeOutKey, lifetime_.guard([this](float dt) { BGMSwap(dt); }), kMusicFadeInterval);
  miniGameInitialize();
  removeChildByTag(kMiniGameMenuTag);
  allWindowDelete();
  setIsInputEnabled(false);
  addChild(menu.get(), kMiniGameMenuZ, kMiniGameMenuTag);
  popIn(menu.get());
}

// ---------------------------------------------------------------------------------------------
// The event pages

void VLTileBaseClass::eventPlayFromTileBase() {
  if (!isInputEnabled() || getChildByTag(kWebNoticeTag)) return;
  eventPlayFromTileBase2();
}

void VLTileBaseClass::eventPlayFromTileBase2() {
  UserData* d = ctx_.user_ ? ctx_.user_->status() : nullptr;
  if (!d) return;
  ctx_.user_->setTempGold(int32_t(d->Gold()));
  ctx_.user_->setTempJewel(int32_t(d->Jewel()));
  miniGameInitialize();
  FarmWindowRequest r;
  r.kind = FarmWindow::LimitedEventTop;
  r.opener = this;
  fnd::RefPtr<VLUILayer> pages = openFarmWindow(r);
  if (!pages) {
    eventPagesClosed();
    return;
  }
  stopAllActions();
  tempVolume = eng::AudioEngine::shared().backgroundMusicVolume();
  schedule(kFadeOutKey, lifetime_.guard([this](float dt) { BGMSwap(dt); }), kMusicFadeInterval);
  removeChildByTag(kEventPagesTag);
  allWindowDelete();
  setIsInputEnabled(false);
  pages->setCallback(this, &VLTileBaseClass::eventPagesClosed);
  addChild(pages.get(), kEventPagesZ, kEventPagesTag);
  popIn(pages.get());
  // Opening the pages marks the event's highlight as seen, for the half of the event it is in.
  if (LimitedEventSale::isExistSale(d)) {
    const fnd::Value& record = d->limitedEventInfo().front();
    const fnd::Date start = *record.get("start_date").date(), end = *record.get("end_date").date();
    d->setEventButtonHighlight(fnd::Date::now() < start + (end - start) / 2 ? 2 : 4);
  }
}

void VLTileBaseClass::eventPagesClosed() {
  windowMake();
  setTouchEnabled(true);
  setIsInputEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// The music

void VLTileBaseClass::BGMSwap(float) {
  bool stopOnly = false;
  if (fadeTick(tempVolume, ctx_.user_ && ctx_.user_->status() && ctx_.user_->status()->SoundOFF(), stopOnly)) return;
  unschedule(kFadeOutKey);
  if (!stopOnly) VLUtil::globalAudioMethodForTitleMusic();
}

void VLTileBaseClass::BGMSwap2(float) {
  bool stopOnly = false;
  if (fadeTick(tempVolume, ctx_.user_ && ctx_.user_->status() && ctx_.user_->status()->SoundOFF(), stopOnly)) return;
  unschedule(kFadeInKey);
  if (!stopOnly) VLUtil::globalAudioMethodForMainMusic();
}

void VLTileBaseClass::remoteSwap() {
  tempVolume = eng::AudioEngine::shared().backgroundMusicVolume();
  schedule(kFadeInKey, lifetime_.guard([this](float dt) { BGMSwap2(dt); }), kMusicFadeInterval);
}
