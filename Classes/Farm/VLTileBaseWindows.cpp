// The windows the HUD and the status window open over the farm (quest list, status menu, roulette,
// invitation, picture book, character gallery, basket), each at its own z order and tag, and the
// campaign reminders that open the roulette and the invitation once in each third of a campaign.
#include <string>

#include "Data/UserData.h"
#include "Farm/FarmCampaigns.h"
#include "Farm/FarmWindows.h"
#include "Farm/VLTileBaseClass.h"
#include "User.h"
#include "VLEvent.h"
#include "VLEventManager.h"
#include "engine/AudioEngine.h"
#include "foundation/Log.h"

namespace {

struct Placement {
  int z, tag;
};
constexpr Placement kQuestList{10, 35};
constexpr Placement kStatusMenu{255, 60};
constexpr Placement kBookSelection{345, 63};
constexpr Placement kRoulette{200, 72};
constexpr Placement kInvitation{200, 73};
constexpr Placement kGallery{4, 81};
constexpr Placement kBasket{100, -1};
constexpr int kMushroomRefillTab = 1;
constexpr double kDay = 86400;

// One reminder in each third of a campaign [start, end]: before the midpoint, after it, and in the
// last day; the counter says which one is next. No reminder outside the campaign.
bool reminderDue(int32_t& counter, fnd::Date start, fnd::Date end, fnd::Date now) {
  if (now < start || now > end) return false;
  const fnd::Date midpoint = start + (end - start) / 2;
  const fnd::Date lastDay = end - kDay;
  if (counter == 0 && now < midpoint) counter = 1;
  else if (counter == 1 && now > midpoint) counter = 2;
  else if (counter == 2 && now > lastDay) counter = 0;
  else return false;
  return true;
}

void queueReminder(const char* callback) {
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
  if (!reminderDue(counter, start, end, now)) return;
  set(counter);
  queueReminder(callback);
}

}  // namespace

VLUILayer* VLTileBaseClass::presentFarmWindow(fnd::RefPtr<VLUILayer> window, int z, int tag,
                                              void (VLTileBaseClass::*finish)()) {
  if (!window) {
    setIsInputEnabled(true);
    (this->*(finish ? finish : &VLTileBaseClass::windowMake))();
    return nullptr;
  }
  if (finish) window->setCallback(this, finish);
  if (tag >= 0) addChild(window.get(), z, tag);
  else addChild(window.get(), z);
  return window.get();
}

void VLTileBaseClass::questWindowMake(eng::Node*) {
  if (!isInputEnabled() || ctx_.moveFlag || !ctx_.user_ || !ctx_.user_->status()) return;
  stopAllActions();
  ctx_.isQuestAdded = false;
  allWindowDelete();
  setIsInputEnabled(false);
  usageLog("f_quest_icon");
  ctx_.user_->status()->setQuest_icon_tap(true);
  if (!getChildByTag(kQuestList.tag))
    presentFarmWindow(openFarmWindow(FarmWindow::QuestList, this), kQuestList.z, kQuestList.tag, nullptr);
}

void VLTileBaseClass::pushStatusBar() {
  if (!isInputEnabled() || ctx_.moveFlag || !ctx_.user_ || !ctx_.user_->status()) return;
  stopHighlightStatusWindow();
  ctx_.user_->status()->setStatus_tap(true);
  usageLog("menu");
  eng::Node* window = statusWindow();
  eng::Node* name = window ? window->getChildByTag(kStatusFarmNameTag) : nullptr;
  if (!name) {
    allWindowDelete();
    return;
  }
  eng::AudioEngine::shared().playEffect("game_start.caf");
  FarmWindowRequest r;
  r.kind = FarmWindow::StatusMenu;
  r.opener = this;
  r.label = name;
  r.farmName = ctx_.user_->status()->farmName();
  r.openBook = lifetime_.guard([this] { openPictureBook(); });
  r.openCharaPage = lifetime_.guard([this] { MirelCharacterGallaryMake(); });
  fnd::RefPtr<VLUILayer> menu = openFarmWindow(r);
  allWindowDelete();
  presentFarmWindow(menu, kStatusMenu.z, kStatusMenu.tag, &VLTileBaseClass::closeStatusMenu);
}

void VLTileBaseClass::rouletteWindowMake() {
  if (!isInputEnabled() || ctx_.moveFlag || !ctx_.user_ || !ctx_.user_->status()) return;
  removeChildByTag(kRoulette.tag);
  allWindowDeleteWithoutStatus();
  setIsInputEnabled(false);
  presentFarmWindow(openFarmWindow(FarmWindow::Roulette, this), kRoulette.z, kRoulette.tag, &VLTileBaseClass::windowMake);
  usageLog("limitedshop");
  sortAllChildren();
  if (!ctx_.user_->status()->roulette_button_tap()) stopHighlightRouletteIcon();
  ctx_.user_->status()->setRoulette_button_tap(true);
}

void VLTileBaseClass::openInvitation() {
  if (!isInputEnabled() || getChildByTag(kInvitation.tag)) return;
  if (!farmIsValidInvitationCampaign(nullptr, nullptr)) return;
  presentFarmWindow(openFarmWindow(FarmWindow::Invitation, this), kInvitation.z, kInvitation.tag,
                    &VLTileBaseClass::closeInvitation);
}

void VLTileBaseClass::openPictureBook() {
  usageLog("openbook");
  if (getChildByTag(kBookSelection.tag)) return;
  eng::AudioEngine::shared().playEffect("game_start.caf");
  presentFarmWindow(openFarmWindow(FarmWindow::BookSelection, this), kBookSelection.z, kBookSelection.tag,
                    &VLTileBaseClass::windowMake);
}

void VLTileBaseClass::MirelCharacterGallaryMake() {
  stopAllActions();
  if (!isInputEnabled()) return;
  removeChildByTag(kGallery.tag);
  allWindowDelete();
  setIsInputEnabled(false);
  FarmWindowRequest r;
  r.kind = FarmWindow::CharacterGallery;
  r.opener = this;
  r.fromRenameMenu = true;
  presentFarmWindow(openFarmWindow(r), kGallery.z, kGallery.tag, nullptr);
}

void VLTileBaseClass::mushroomWindowMake2() {
  allWindowDelete();
  FarmWindowRequest r;
  r.kind = FarmWindow::Basket;
  r.opener = this;
  r.tab = kMushroomRefillTab;
  if (VLUILayer* basket = presentFarmWindow(openFarmWindow(r), kBasket.z, kBasket.tag, &VLTileBaseClass::windowMake))
    basket->setPosition(0, 0);
}

void VLTileBaseClass::mushroomWindowMake() {
  if (isInputEnabled()) mushroomWindowMake2();
}

void VLTileBaseClass::basketWindowMake() {
  if (!isInputEnabled()) return;
  allWindowDelete();
  if (VLUILayer* basket = presentFarmWindow(openFarmWindow(FarmWindow::Basket, this), kBasket.z, kBasket.tag,
                                            &VLTileBaseClass::windowMake))
    basket->setPosition(0, 0);
}

void VLTileBaseClass::closeStatusMenu() { windowMake(); }
void VLTileBaseClass::closeInvitation() {}
void VLTileBaseClass::closeDecoRoulette() { windowMake(); }
void VLTileBaseClass::closeIconRoulette() { windowMake(); }

// At most one reminder per third of a campaign. A counter goes back to the first third while no
// campaign runs, so the next campaign starts its reminders from the beginning.
void VLTileBaseClass::checkLimitedEvent() {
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

  end = unset;
  start = unset;
  const bool invitation = farmIsValidInvitationCampaign(&end, &start) && start != unset && end != unset;
  stepReminder(d->invitationNotificationCount(), invitation, start, end, now,
               [d](int32_t c) { d->setInvitationNotificationCount(c); }, "openInvitation");
}
