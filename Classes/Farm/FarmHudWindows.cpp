// The windows the HUD and the status window open over the farm (quest list, status menu, roulette,
// invitation, picture book, character gallery, basket), each at its own z order and tag, and the
// campaign reminders that open the roulette and the invitation once in each third of a campaign.
#include "Farm/FarmHud.h"

#include <string>

#include "Data/UserData.h"
#include "Farm/FarmCampaigns.h"
#include "Farm/FarmContext.h"
#include "Farm/FarmWindows.h"
#include "Farm/VLTileBaseClass.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "VLEvent.h"
#include "VLEventManager.h"
#include "engine/AudioEngine.h"
#include "foundation/Log.h"

namespace {

// Opens windows over the farm and queues the reminders that open two of them. An opener usually
// checks that the input is on, clears the HUD where its window needs that, gets the window from
// openFarmWindow and hands it to presentFarmWindow, which puts it on the scene and can tie its
// closing to a scene operation, often windowMake to rebuild the HUD. The tags also serve to find a
// window that is already there. checkLimitedEvent opens nothing itself: it steps counters in the
// player's record and queues an opener's name as a farm event.
struct Placement {
  int z, tag;
};
constexpr Placement kQuestList{10, 35};
constexpr Placement kStatusMenu{255, 60};
// The status menu can open the book, so this z has to stay above the menu's 255 for the book to be
// seen while both are on the scene.
constexpr Placement kBookSelection{345, 63};
constexpr Placement kRoulette{200, 72};
constexpr Placement kInvitation{200, 73};
constexpr Placement kGallery{4, 81};
// Without a tag the basket cannot be looked up on the scene, so its openers make no check for one
// already there.
constexpr Placement kBasket{100, -1};
constexpr int kMushroomRefillTab = 1;
constexpr double kDay = 86400;

// One reminder in each third of a campaign [start, end]: before the midpoint, after it, and in the
// last day; the counter says which one is next. No reminder outside the campaign.
bool reminderDue(int32_t& counter, fnd::Date start, fnd::Date end, fnd::Date now) {
  if (now < start || now > end) return false;
  const fnd::Date midpoint = start + (end - start) / 2;
  const fnd::Date lastDay = end - kDay;
  // The chain takes at most one step a call. In a campaign of 9 days the counter goes from 0 to 1
  // before day 4.5, to 2 after it, and back to 0 once 8 days have passed. The midpoint is over by
  // then, so the first test fails and no fourth reminder comes.
  if (counter == 0 && now < midpoint) counter = 1;
  else if (counter == 1 && now > midpoint) counter = 2;
  else if (counter == 2 && now > lastDay) counter = 0;
  else return false;
  return true;
}

void queueReminder(const char* callback) {
  // The event carries the name of a scene operation as text, so renaming rouletteWindowMake or
  // openInvitation means changing the strings in checkLimitedEvent as well.
  VLEventManager::farmEventManager().pushEvent(VLEvent::eventWithValue(0, EventPriority::LevelUp, callback));
}

// Steps one campaign's reminder counter: while the campaign is `running`, a due reminder moves the
// counter on (`set`) and queues `callback`; once it is not, a counter left over goes back to 0.
template <class Set>
void stepReminder(int32_t counter, bool running, fnd::Date start, fnd::Date end, fnd::Date now, Set set,
                  const char* callback) {
  if (!running) {
    if (counter != 0) set(0);
    return;
  }
  // reminderDue moves only this local copy on. It reaches the record through set before the event
  // is queued, so another check in the same stage queues nothing.
  if (!reminderDue(counter, start, end, now)) return;
  set(counter);
  queueReminder(callback);
}

}  // namespace

VLUILayer* FarmHud::presentFarmWindow(fnd::RefPtr<VLUILayer> window, int z, int tag,
                                      void (VLTileBaseClass::*finish)()) {
  VLTileBaseClass& scene = *ctx_.scene;
  if (!window) {
    // An opener may have switched the input off and cleared the HUD before it learned that there
    // is no window; without these two calls the farm would stay locked and bare.
    scene.setIsInputEnabled(true);
    (scene.*(finish ? finish : &VLTileBaseClass::windowMake))();
    return nullptr;
  }
  if (finish) window->setCallback(&scene, finish);
  if (tag >= 0) scene.addChild(window.get(), z, tag);
  else scene.addChild(window.get(), z);
  return window.get();
}

void FarmHud::questWindowMake() {
  VLTileBaseClass& scene = *ctx_.scene;
  // While the input is off or an object is being moved, the tap is dropped before anything is
  // cleared or stored.
  if (!scene.isInputEnabled() || ctx_.moveFlag || !ctx_.user_ || !ctx_.user_->status()) return;
  scene.stopAllActions();
  // The list is being opened, so the next HUD build has no new quests to highlight.
  isQuestAdded = false;
  allWindowDelete();
  scene.setIsInputEnabled(false);
  usageLog("f_quest_icon");
  ctx_.user_->status()->setQuest_icon_tap(true);
  if (!scene.getChildByTag(kQuestList.tag))
    presentFarmWindow(openFarmWindow(FarmWindow::QuestList, &scene), kQuestList.z, kQuestList.tag, nullptr);
}

void FarmHud::pushStatusBar() {
  VLTileBaseClass& scene = *ctx_.scene;
  if (!scene.isInputEnabled() || ctx_.moveFlag || !ctx_.user_ || !ctx_.user_->status()) return;
  stopHighlightStatusWindow();
  ctx_.user_->status()->setStatus_tap(true);
  usageLog("menu");
  eng::Node* window = statusWindow();
  eng::Node* name = window ? window->getChildByTag(VLTileBaseClass::kStatusFarmNameTag) : nullptr;
  if (!name) {
    allWindowDelete();
    return;
  }
  eng::AudioEngine::shared().playEffect("game_start.caf");
  FarmWindowRequest r;
  r.kind = FarmWindow::StatusMenu;
  r.opener = &scene;
  r.label = name;
  r.farmName = VLUtil::farmNameOrDefault(ctx_.user_->status()->farmName());
  // The menu may call back later, and both calls use this object, which the scene owns; the guard
  // ties them to the scene's lifetime.
  r.openBook = scene.lifetime().guard([this] { openPictureBook(); });
  r.openCharaPage = scene.lifetime().guard([this] { MirelCharacterGallaryMake(); });
  // Made before the clearing, because the request carries the farm name label, a child of the
  // status window that allWindowDelete takes down.
  fnd::RefPtr<VLUILayer> menu = openFarmWindow(r);
  allWindowDelete();
  presentFarmWindow(menu, kStatusMenu.z, kStatusMenu.tag, &VLTileBaseClass::closeStatusMenu);
}

void FarmHud::rouletteWindowMake() {
  VLTileBaseClass& scene = *ctx_.scene;
  if (!scene.isInputEnabled() || ctx_.moveFlag || !ctx_.user_ || !ctx_.user_->status()) return;
  scene.removeChildByTag(kRoulette.tag);
  allWindowDeleteWithoutStatus();
  scene.setIsInputEnabled(false);
  presentFarmWindow(openFarmWindow(FarmWindow::Roulette, &scene), kRoulette.z, kRoulette.tag,
                    &VLTileBaseClass::windowMake);
  usageLog("limitedshop");
  scene.sortAllChildren();
  // The flag is read before it is set below; the other way round the first tap would not stop the
  // highlight.
  if (!ctx_.user_->status()->roulette_button_tap()) stopHighlightRouletteIcon();
  ctx_.user_->status()->setRoulette_button_tap(true);
}

void FarmHud::openInvitation() {
  VLTileBaseClass& scene = *ctx_.scene;
  if (!scene.isInputEnabled() || scene.getChildByTag(kInvitation.tag)) return;
  // Only the yes or no matters here, so no dates are asked for. A queued reminder can run after
  // the campaign has ended, hence the new check.
  if (!farmIsValidInvitationCampaign(nullptr, nullptr)) return;
  presentFarmWindow(openFarmWindow(FarmWindow::Invitation, &scene), kInvitation.z, kInvitation.tag,
                    &VLTileBaseClass::closeInvitation);
}

void FarmHud::openPictureBook() {
  VLTileBaseClass& scene = *ctx_.scene;
  usageLog("openbook");
  if (scene.getChildByTag(kBookSelection.tag)) return;
  eng::AudioEngine::shared().playEffect("game_start.caf");
  presentFarmWindow(openFarmWindow(FarmWindow::BookSelection, &scene), kBookSelection.z, kBookSelection.tag,
                    &VLTileBaseClass::windowMake);
}

void FarmHud::MirelCharacterGallaryMake() {
  VLTileBaseClass& scene = *ctx_.scene;
  scene.stopAllActions();
  if (!scene.isInputEnabled()) return;
  scene.removeChildByTag(kGallery.tag);
  allWindowDelete();
  scene.setIsInputEnabled(false);
  FarmWindowRequest r;
  r.kind = FarmWindow::CharacterGallery;
  r.opener = &scene;
  r.fromRenameMenu = true;
  presentFarmWindow(openFarmWindow(r), kGallery.z, kGallery.tag, nullptr);
}

void FarmHud::mushroomWindowMake2() {
  allWindowDelete();
  FarmWindowRequest r;
  r.kind = FarmWindow::Basket;
  r.opener = ctx_.scene;
  r.tab = kMushroomRefillTab;
  if (VLUILayer* basket = presentFarmWindow(openFarmWindow(r), kBasket.z, kBasket.tag, &VLTileBaseClass::windowMake))
    basket->setPosition(0, 0);
}

// The input check is the only difference from mushroomWindowMake2, which opens the basket even
// while the input is off.
void FarmHud::mushroomWindowMake() {
  if (ctx_.scene->isInputEnabled()) mushroomWindowMake2();
}

void FarmHud::basketWindowMake() {
  if (!ctx_.scene->isInputEnabled()) return;
  allWindowDelete();
  if (VLUILayer* basket = presentFarmWindow(openFarmWindow(FarmWindow::Basket, ctx_.scene), kBasket.z, kBasket.tag,
                                            &VLTileBaseClass::windowMake))
    basket->setPosition(0, 0);
}

// At most one reminder per third of a campaign. A counter goes back to the first third while no
// campaign runs, so the next campaign starts its reminders from the beginning.
void FarmHud::checkLimitedEvent() {
  UserData* d = ctx_.user_ ? ctx_.user_->status() : nullptr;
  if (!d) return;
  const fnd::Date now = fnd::Date::now();
  const fnd::Date unset = fnd::Date::distantPast();

  fnd::Date end = unset, start = unset;
  const int series = farmValidSeriesOfLimitedDecoRoulette(&end, &start);
  const bool roulette =
      series != kNoDecoRouletteSeries && start != unset && end != unset && start <= now && now <= end;
  stepReminder(d->decoNotificationCount(), roulette, start, end, now,
               [d](int32_t c) { d->setDecoNotificationCount(c); }, "rouletteWindowMake");

  // The variables still hold the roulette's dates, which would pass for the invitation's if the
  // next call left them alone.
  end = unset;
  start = unset;
  // Whether now lies between the dates is not tested here; reminderDue refuses a moment outside
  // them, and the counter then stays as it is.
  const bool invitation = farmIsValidInvitationCampaign(&end, &start) && start != unset && end != unset;
  stepReminder(d->invitationNotificationCount(), invitation, start, end, now,
               [d](int32_t c) { d->setInvitationNotificationCount(c); }, "openInvitation");
}

// ---------------------------------------------------------------------------------------------
// The scene's operations of the HUD's windows

VLUILayer* VLTileBaseClass::presentFarmWindow(fnd::RefPtr<VLUILayer> window, int z, int tag,
                                              void (VLTileBaseClass::*finish)()) {
  return hud_->presentFarmWindow(std::move(window), z, tag, finish);
}
void VLTileBaseClass::questWindowMake(eng::Node*) { hud_->questWindowMake(); }
void VLTileBaseClass::pushStatusBar() { hud_->pushStatusBar(); }
void VLTileBaseClass::rouletteWindowMake() { hud_->rouletteWindowMake(); }
void VLTileBaseClass::openInvitation() { hud_->openInvitation(); }
void VLTileBaseClass::openPictureBook() { hud_->openPictureBook(); }
void VLTileBaseClass::MirelCharacterGallaryMake() { hud_->MirelCharacterGallaryMake(); }
void VLTileBaseClass::mushroomWindowMake2() { hud_->mushroomWindowMake2(); }
void VLTileBaseClass::mushroomWindowMake() { hud_->mushroomWindowMake(); }
void VLTileBaseClass::basketWindowMake() { hud_->basketWindowMake(); }
void VLTileBaseClass::closeStatusMenu() { windowMake(); }
// openInvitation clears nothing, so there is no HUD to rebuild. Passing this instead of null also
// keeps presentFarmWindow from falling back to windowMake when no window is made.
void VLTileBaseClass::closeInvitation() {}
void VLTileBaseClass::closeDecoRoulette() { windowMake(); }
void VLTileBaseClass::closeIconRoulette() { windowMake(); }
void VLTileBaseClass::checkLimitedEvent() { hud_->checkLimitedEvent(); }
