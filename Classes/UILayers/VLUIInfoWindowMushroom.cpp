// The big-mushroom window: the activation time left and the charge button. Three charges a day
// (one per slot) cost coins; every further charge that day costs 3 jewels.
#include <any>

#include "Data/TileData.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/InfoWindowRules.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLUIInfoWindow.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "VLEvent.h"
#include "VLEventManager.h"
#include "foundation/Bundle.h"
#include "foundation/Str.h"
#include "tessaly/NetworkClass.h"

namespace {

constexpr eng::Color3B kBlack{0, 0, 0};
// In this state the tile takes no further charge: the window shows no charge button and the tap
// handler returns at once.
constexpr int kFull = toInt(TileState::BigMushroomActive1);

UserData* statusOf(VLTileBaseClass* farm) { return farm && farm->user() ? farm->user()->status() : nullptr; }

// A slot that was never stamped reads as Unix time 0, so the slot rule gets three ordinary dates
// and no empty ones.
fnd::Date slotDate(const std::optional<fnd::Date>& d) { return d.value_or(fnd::Date::fromUnix(0)); }

// The position in this array is the slot number that stampSlot takes, so the two must keep the
// same order.
std::array<fnd::Date, 3> slots(const UserData& d) {
  return {slotDate(d.bigMushroomActivateDate1()), slotDate(d.bigMushroomActivateDate2()),
          slotDate(d.bigMushroomActivateDate3())};
}

// A slot outside 0 to 2, such as the -1 that stands for "no free slot", stamps nothing.
void stampSlot(UserData& d, int slot, fnd::Date now) {
  if (slot == 0) d.setBigMushroomActivateDate1(now);
  else if (slot == 1) d.setBigMushroomActivateDate2(now);
  else if (slot == 2) d.setBigMushroomActivateDate3(now);
}

fnd::RefPtr<eng::TextLabel> text(const std::string& s) {
  auto l = eng::TextLabel::create(s, VLUtil::defaultFontName(), 12);
  l->setColor(kBlack);
  l->setAnchorPoint({0, 0.5f});
  return l;
}

}  // namespace

fnd::RefPtr<VLUIInfoWindow> VLUIInfoWindow::diaInfoWindow(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile) {
  auto w = fnd::makeRef<VLUIInfoWindow>();
  if (!w->initDiaInfoWindowWithLayer(farm, mapU, tile)) return {};
  return w;
}

// The returned number alone does not tell its currency. A slot of 0 to 2 in freeSlot means coins,
// and -1 means the jewel price applies; without user data the slot is -1 too. The coin price
// builds on tileBasicPrice_, which createDiaChargeMenuItem fills when it first makes the menu.
int VLUIInfoWindow::chargePrice(int* freeSlot) const {
  const UserData* d = statusOf(farm());
  const int slot = d ? inforules::freeChargeSlot(slots(*d), fnd::Date::now()) : -1;
  if (freeSlot) *freeSlot = slot;
  if (slot < 0 || !tile_) return inforules::kJewelChargePrice;
  return inforules::chargeCoinPrice(tileBasicPrice_, tile_->GID());
}

bool VLUIInfoWindow::initDiaInfoWindowWithLayer(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile) {
  if (!openCommon(farm, mapU, tile)) return false;
  eng::Sprite* p = makePanel();
  const FarmTables& tables = mapU->tables();
  const int id = tile->ID();
  time_ = tile->Time();
  // The full length of one activation, against which remainCountDia measures the time still left.
  timeLeft_ = tables.itemInt(id, "seconds");
  User* user = farm->user();
  auto name = text(tables.itemString(id, user->language() ? user->language()->name() : "name_en"));
  name->setPosition({90, 64});
  p->addChild(name.get(), 1);
  if (auto thumb = VLUtil::ccSpriteWithFile(tables.itemString(id, "thmb_file"))) {
    thumb->setScale(0.4f);
    thumb->setPosition({55, 50});
    p->addChild(thumb.get(), 1, 1);
  }
  addCountdown(p, 150);
  // The big mushroom's caption sits where the shared time label would, which moves right.
  auto caption = text(fnd::localized("remaining"));
  caption->setPosition({90, 32});
  p->addChild(caption.get(), 1);
  labelTileLeft_->removeFromParent();
  // The replacement stays in the same field, so remainCountDia writes the countdown into this
  // label.
  labelTileLeft_ = text(" ");
  labelTileLeft_->setPosition({150, 32});
  p->addChild(labelTileLeft_.get(), 1, kTimeTag);
  diaWindow_ = true;
  // createDiaChargeMenuItem finds the panel by this tag, so the tag has to be set before that
  // call.
  p->setTag(kBigMushroomPanelTag);
  createDiaChargeMenuItem();
  finishOpening(p, kBigMushroomPanelTag, true, true);
  return true;
}

// Makes the button with a blank price, which remainCountDia fills in. The same tag marks the menu
// in the panel, the button in the menu and the price label in the button, so a lookup has to go
// down level by level.
eng::ImageMenuItem* VLUIInfoWindow::addChargeButton(eng::Menu* menu, bool coins) {
  auto button = storewin::button(coins ? "use_coins_button.png" : "use_hearts_button.png", 1.0f, 1.1f,
                                 [this](eng::MenuItem*) { diaChargeCallback(); });
  auto price = text("");
  price->setAnchorPoint({0.5f, 0.5f});
  price->setPosition({17, 13});
  button->addChild(price.get(), 1, kChargeMenuTag);
  button->setPosition({382, 48});
  // Records the button's currency, 0 for coins and 1 for jewels. createDiaChargeMenuItem reads it
  // back as an int, so the stored type has to stay int.
  button->setUserData(coins ? 0 : 1);
  menu->addChild(button.get(), 1, kChargeMenuTag);
  return button.get();
}

// Brings the charge button in line with the tile and the slots: removed when the tile is full,
// made on the first call, and changed from coins to jewels once no free slot is left. It runs on
// opening and again after a coin charge.
void VLUIInfoWindow::createDiaChargeMenuItem() {
  eng::Node* p = getChildByTag(kBigMushroomPanelTag);
  if (!p || !tile_) return;
  if (tile_->GID() == kFull) {
    p->removeChildByTag(kChargeMenuTag);
    return;
  }
  int slot = -1;
  // Only the slot is wanted here; on the first call the basic price has not been read yet.
  chargePrice(&slot);
  auto* menu = dynamic_cast<eng::Menu*>(p->getChildByTag(kChargeMenuTag));
  if (!menu) {
    tileBasicPrice_ = mapU_->tables().itemInt(tile_->ID(), "price");
    auto m = eng::Menu::create();
    m->setPosition({0, 0});
    p->addChild(m.get(), 1, kChargeMenuTag);
    addChargeButton(m.get(), slot >= 0);
    return;
  }
  eng::Node* button = menu->getChildByTag(kChargeMenuTag);
  // The pointer form of any_cast gives null for another stored type instead of throwing, so such a
  // button is left alone.
  const int* shown = button ? std::any_cast<int>(&button->userData()) : nullptr;
  if (slot < 0 && shown && *shown == 0) {
    menu->removeChild(button, true);
    addChargeButton(menu, false);
  }
}

// Refreshes the bar, the countdown and the price from the clock, without changing the tile.
void VLUIInfoWindow::remainCountDia(float) {
  if (!tile_) return;
  const double a = time_ ? time_->timeIntervalSince(fnd::Date::now()) : 0;
  if (remainBar_) {
    float pct = 0;
    // The share of the activation still left: with timeLeft_ 3600 and 900 seconds to go, 100 -
    // 2700 / 3600 * 100 = 25 percent. An activation that has ended, or a length of 0, shows 0,
    // which also avoids a division by zero.
    if (a >= 0 && timeLeft_ > 0) pct = float(100.0 - (timeLeft_ - a) / timeLeft_ * 100.0);
    remainBar_->setPercentage(pct);
    labelRemain_->setString(fnd::str::format("%.f%%", {double(remainBar_->percentage())}));
  }
  const std::string t = inforules::countdownText(a);
  // A finished activation, or an empty countdown text, shows the fixed caption instead.
  if (labelTileLeft_) labelTileLeft_->setString(a > 0 && !t.empty() ? t : fnd::localized("fa1_text4"));
  eng::Node* p = getChildByTag(kBigMushroomPanelTag);
  if (!p) return;
  if (tile_->GID() == kFull) {
    p->removeChildByTag(kChargeMenuTag);
    return;
  }
  eng::Node* menu = p->getChildByTag(kChargeMenuTag);
  eng::Node* button = menu ? menu->getChildByTag(kChargeMenuTag) : nullptr;
  if (!button) return;
  if (auto* price = dynamic_cast<eng::TextLabel*>(button->getChildByTag(kChargeMenuTag)))
    price->setString(fnd::str::format("%d", {chargePrice()}));
  if (auto* item = dynamic_cast<eng::ImageMenuItem*>(button)) item->setColor({255, 255, 255});
}

namespace {
// One charge of the tile: its new end of activation; gives the new state, which the map model
// then gives the tile.
int charge(TileData& tile, int seconds) {
  // One reading of the clock serves both the remaining time and the new end, so no time slips in
  // between the two.
  const fnd::Date now = fnd::Date::now();
  const double remaining = tile.Time() ? tile.Time()->timeIntervalSince(now) : 0;
  const inforules::ChargeResult r = inforules::chargeRule(remaining, seconds);
  tile.setTime(now + r.secondsFromNow);
  return r.gid;
}

void activationEvent(const TileData& tile, VLMapUtility& mapU) {
  const int tag = int(mapU.tileTagByTilePosition({float(tile.x()), float(tile.y())}));
  VLEventManager::farmEventManager().pushEventAndExecute(
      VLEvent::eventWithValue(tag, EventPriority::Immediate, "mushroomActivationEvent"));
}
}  // namespace

// Handles a tap on the charge button. Slot and price are taken together before anything is
// stamped, since stamping the slot changes what chargePrice answers.
void VLUIInfoWindow::diaChargeCallback() {
  VLTileBaseClass* f = farm();
  UserData* d = statusOf(f);
  if (!isInputEnabled() || getChildByTag(kConfirmTag) || !tile_ || !d || tile_->GID() == kFull) return;
  int slot = -1;
  const int price = chargePrice(&slot);
  if (slot < 0) {
    // The jewel balance is tested here, because confirmOKToUseJewelForDiaCharge deducts without
    // testing it.
    if (d->Jewel() < inforules::kJewelChargePrice) {
      if (NetworkClass* n = f->network()) n->logEvent("s_popupw5_need_jewel");
      sound("knock.caf");
      jewelShopConfirmInSendLayer();
      return;
    }
    confirmOKToUseJewelForDiaCharge();
    return;
  }
  if (d->Gold() < price) {
    if (NetworkClass* n = f->network()) n->logEvent("s_popupw5_need_jewel");
    sound("knock.caf");
    coinShopConfirmInSendLayer();
    return;
  }
  // Keeps the tile alive through the calls below, whatever becomes of tile_.
  fnd::RefPtr<TileData> hold = tile_;
  stampSlot(*d, slot, fnd::Date::now());
  f->statusUp(0, -price);
  report("d_speedup", 800, price, 0);
  sound("use_heart.caf");
  activationEvent(*hold, *mapU_);
  const int charged = charge(*hold, mapU_->tables().itemInt(hold->ID(), "seconds"));
  // The countdown reads time_ and not the tile, so the new end has to be copied over.
  time_ = hold->Time();
  mapU_->tileUpdate(*hold, charged, hold->ID());
  VLUtil::questCheck(0, 12);
  // Runs after the slot is stamped and the tile updated, so the button reflects the new state; the
  // save comes last and takes in the whole charge.
  createDiaChargeMenuItem();
  saveGame();
}

// Charges the tile for jewels at once, without asking. The caller has already made sure of the
// balance.
void VLUIInfoWindow::confirmOKToUseJewelForDiaCharge() {
  VLTileBaseClass* f = farm();
  if (!f || !tile_) return;
  fnd::RefPtr<TileData> hold = tile_;
  const int charged = charge(*hold, mapU_->tables().itemInt(hold->ID(), "seconds"));
  // A jewel charge starts the day of the second or third slot again, by the state it reached, so
  // coin charges come back a day after the last charge of any kind.
  if (UserData* d = statusOf(f)) stampSlot(*d, charged == kFull ? 2 : 1, fnd::Date::now());
  f->statusJewel(0, -inforules::kJewelChargePrice);
  time_ = hold->Time();
  mapU_->tileUpdate(*hold, charged, hold->ID());
  sound("use_heart.caf");
  activationEvent(*hold, *mapU_);
  VLUtil::questCheck(0, 12);
  saveGame();
}
