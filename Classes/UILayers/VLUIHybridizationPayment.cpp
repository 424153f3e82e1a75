// The cross-breeding screen's payment: the free choice (a 24-hour lock and a reminder, the result
// collected on reopening), the special choice for jewels with its shortage path, the event tries,
// and what the screen does once its entrance has played.
#include <algorithm>

#include "Data/BalanceSum.h"
#include "Data/UserData.h"
#include "GameContext.h"
#include "InAppPurchaseClient.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLBeanSaleLayer.h"
#include "UILayers/VLBeanXSaleLayer.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUIHybridizationLayer.h"
#include "UILayers/VLUIjewelLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "foundation/TimeZone.h"
#include "services/LocalNotifications.h"

namespace {

constexpr const char* kLog = "crossbreeding";
const eng::Color3B kGrey{166, 166, 166}, kBlack{0, 0, 0};
// The text box of a choice, as large as its texts are laid out for.
constexpr eng::Size kTextBox{210, 64};
// The text boxes' centre across the popup.
constexpr float kBoxX = 170;

void play(const char* sound) { eng::AudioEngine::shared().playEffect(sound); }
UserData& record() { return *VLUtil::sharedUserData(); }

}  // namespace

// True while the free choice is barred: always in the tutorial, otherwise until kLockSeconds have
// passed since the stored time. A missing time counts as Unix time 0, so a player who has not used
// the free choice yet finds it open. The comparison is strict: with a 24-hour lock, a use at 10:00
// still bars 09:59 the next day, and 10:00 is free.
bool VLUIHybridizationLayer::freeLocked() const {
  if (isTutorial_) return true;
  const fnd::Date spent = record().LastFormulaSpent().value_or(fnd::Date::fromUnix(0));
  return fnd::Date::now() < spent + kLockSeconds;
}

// ---------------------------------------------------------------------------------------------
// The payment popup

void VLUIHybridizationLayer::hybridButton() {
  // Step 4 is the step this button works at. paymentPopup moves to step 5, so a second press is
  // ignored, and cancelHybrid goes back to 4.
  if (!isInputEnabled() || flagnum_ != 4) return;
  paymentPopup(false);
}

// Opens the popup without the input and step checks of hybridButton; the true flag sends the
// choices to the event handlers and lets the exit close the whole screen.
void VLUIHybridizationLayer::specialHybridButton() { paymentPopup(true); }

// Builds the popup with its two choices and the exit, shows it, and holds the screen behind it
// still. Whichever button is pressed, the outcome goes through pushNormal, pushSpecial,
// eventNormal, eventSpecial, cancelHybrid or quitLayer; nothing is charged or stored here.
void VLUIHybridizationLayer::paymentPopup(bool event) {
  // A popup of the farm's own is showing: the screen stays at its step.
  if (VLUILayer* opener = sendLayer(); opener && opener->getChildByTag(kPopupTag)) {
    fnd::logInfo(kLog, "the farm shows a popup of its own: no payment popup");
    return;
  }
  // These three switches and the step are what cancelHybrid reverses, so a new switch added here
  // needs its counterpart there.
  setIsInputEnabled(false);
  defaultMenu()->setEnabled(false);
  setSlotMenusEnabled(false);
  flagnum_ = 5;
  play("use_heart.caf");
  // An event offer gets no dimmer from here, which is why getBeen tests for one before fading it.
  if (!event) addChild(eng::ColorLayer::create({0, 0, 0, 160}), kDimmerZ, kDimmerTag);

  const eng::Size win = VLUtil::winSize();
  auto popup = storewin::picture("pay_popup.png");
  popup->setPosition({win.width / 2, win.height / 2});
  const eng::Size ps = popup->contentSize();
  if (auto title = VLUtil::borderingText(fnd::localized("hybrid02"), kInk, kInkBorder, 20)) {
    title->setPosition({ps.width / 2, 190});
    popup->addChild(title, 2);
  }
  // Makes the callback of one choice. The popup's kind and the choice are copied into it, because
  // both go out of scope long before the press.
  auto act = [this, event](bool special) {
    return lifetime_.guard([this, event, special](eng::MenuItem*) {
      if (event) special ? eventSpecial() : eventNormal();
      else special ? pushSpecial() : pushNormal();
    });
  };
  // Each choice is one button: its text box with its icon on the box's left end, pressed as one
  // (the icon grows and shifts as it is pressed), so no part of the row takes another's taps.
  struct Row {
    fnd::RefPtr<eng::MenuItem> item;
    eng::Vec2 box;  // the text box's lower left corner in the button
  };
  // Builds one button around the union of the text box and the icon, worked out in popup
  // coordinates. Example for y = 138: the box spans 65 to 275 across and 106 to 170 up; an icon of
  // 60 x 60 at (54, 144) spans 24 to 84 and 114 to 174. The union starts at (24, 106) and measures
  // 251 x 68, and everything inside is shifted by that corner.
  auto row = [&](float y, const char* iconFile, eng::Vec2 iconAt, bool special) {
    const eng::Size iconSize = storewin::picture(iconFile)->contentSize();
    const float left = std::min(kBoxX - kTextBox.width / 2, iconAt.x - iconSize.width / 2);
    const float bottom = std::min(y - kTextBox.height / 2, iconAt.y - iconSize.height / 2);
    const float right = std::max(kBoxX + kTextBox.width / 2, iconAt.x + iconSize.width / 2);
    const float top = std::max(y + kTextBox.height / 2, iconAt.y + iconSize.height / 2);
    const eng::Size size{right - left, top - bottom};
    // Called twice, since the normal and the pressed face need nodes of their own. Both get the
    // full union size, so pressing moves only the icon: 2 units left and down, at 1.1 times its
    // size.
    auto face = [&](bool pressed) {
      auto sprite = eng::Sprite::create();
      sprite->setContentSize(size);
      auto box = fitted("pay_popup_textbox.png", kTextBox);
      box->setPosition({kBoxX - left, y - bottom});
      sprite->addChild(box.get(), 0);
      auto icon = storewin::picture(iconFile);
      icon->setPosition({iconAt.x - left - (pressed ? 2.0f : 0.0f), iconAt.y - bottom - (pressed ? 2.0f : 0.0f)});
      if (pressed) icon->setScale(1.1f);
      sprite->addChild(icon, 1);
      return sprite;
    };
    auto normal = face(false), pressed = face(true);
    fnd::RefPtr<eng::MenuItem> item = eng::ImageMenuItem::create(normal.get(), pressed.get(), act(special));
    item->setContentSize(size);
    // The position is the middle of the union, so the shifted parts land where they were laid out:
    // left 24 and width 251 give 149.5.
    item->setPosition({left + size.width / 2, bottom + size.height / 2});
    // The corner handed back is the text box's, not the button's: with the union at (24, 106) it
    // is (41, 0). The texts are placed from it, so a wider icon does not move them against the
    // box.
    return Row{item, {kBoxX - kTextBox.width / 2 - left, y - kTextBox.height / 2 - bottom}};
  };
  // Leaving an event offer closes the screen, while leaving the player's own choice returns to the
  // filled slots.
  auto exit = storewin::button("exit_button.png", 1.0f, 1.1f, lifetime_.guard([this, event](eng::MenuItem*) {
    if (event) quitLayer();
    else cancelHybrid();
  }));
  exit->setPosition({262, 216});
  const Row free = row(138, "formula_normal.png", {54, 144}, false);
  const Row paid = row(58, "formula_special.png", {54, 62}, true);
  // The order matters: index 0 must stay the free choice, which is greyed and disabled by that
  // index just below.
  payItems_ = {free.item, paid.item, exit};
  // A locked free choice stays on view, grey and dead to taps. In the tutorial that is always the
  // case, which leaves the special choice and the exit.
  if (freeLocked()) {
    tintTree(payItems_[0].get(), kGrey);
    payItems_[0]->setEnabled(false);
  }
  // Texts in the text box's own coordinates.
  auto text = [](const Row& on, const std::string& s, eng::Vec2 at, eng::Size sz, eng::HAlign align) {
    auto l = storewin::label(s, sz, 10, kBlack, align);
    l->fitInto(sz);
    // Positions count from the text box's corner. With that corner at (41, 0), a text at {78, 43}
    // lies at (119, 43) in the button.
    l->setPosition({on.box.x + at.x, on.box.y + at.y});
    on.item->addChild(l, 2);
  };
  text(free, fnd::localized("hybrid03"), {78, 43}, {150, 30}, eng::HAlign::Center);
  text(free, fnd::localized("hybrid05"), {78, 24}, {150, 30}, eng::HAlign::Center);
  text(paid, fnd::localized("hybrid04"), {78, 43}, {150, 30}, eng::HAlign::Center);
  text(paid, fnd::localized("hybrid06"), {78, 24}, {150, 30}, eng::HAlign::Center);
  VLBeanSaleLayer::checkValidation();
  const std::string cost = fnd::localized("hybrid07");
  const std::string freeLine = fnd::str::format("%@: %@", {fnd::Value(cost), fnd::Value(fnd::localized("hybrid08"))});
  const std::string paidLine = fnd::str::format(
      "%@: %d %@", {fnd::Value(cost), fnd::Value(kSpecialPrice), fnd::Value(fnd::localized("hybrid09"))});
  // The cost lines sit below the second line of text, in the box's plain middle (its right end is
  // its rim): "Cost: 10 jewels" left at the box's right ran over the rim.
  text(free, freeLine, {115, 11}, {140, 16}, eng::HAlign::Center);
  // The tutorial's special row carries the free wording because chargeSpecial takes no jewels
  // while isTutorial_ is set.
  text(paid, isTutorial_ && !event ? freeLine : paidLine, {115, 11}, {140, 16}, eng::HAlign::Center);
  auto menu = eng::Menu::create();
  menu->setPosition({0, 0});
  for (auto& i : payItems_) menu->addChild(i.get(), 1);
  popup->addChild(menu, 3);
  popup->setVisible(false);
  addChild(popup, kPopupZ, kPopupTag);
  popIn(popup.get());
}

void VLUIHybridizationLayer::popIn(eng::Node* popup) {
  popup->runAction(eng::Sequence::create({eng::ScaleTo::create(0, 0.01f), eng::Show::create(),
                                          eng::ScaleTo::create(0.15f, 1.1f), eng::ScaleTo::create(0.04f, 1.0f)})
                       .get());
}

// Takes the popup down and undoes what paymentPopup switched off. The selected crops are left
// alone, and step 4 lets hybridButton open the popup again.
void VLUIHybridizationLayer::cancelHybrid() {
  setSlotMenusEnabled(true);
  play("button_tap2.caf");
  setIsInputEnabled(true);
  defaultMenu()->setEnabled(true);
  removeChildByTag(kPopupTag);
  removeChildByTag(kDimmerTag);
  // Drops the references to the buttons, which would otherwise outlive the popup they belonged to.
  payItems_ = {};
  flagnum_ = 4;
}

// ---------------------------------------------------------------------------------------------
// The free choice

void VLUIHybridizationLayer::leaveMarker() {
  // Hangs an invisible node carrying decoTile_ on the opener, so the tile stays reachable there
  // under kMarkerTag after this screen has gone. needObservation_ is set even when there is no
  // opener or tile to mark.
  needObservation_ = true;
  VLUILayer* opener = sendLayer();
  if (!opener || !decoTile_) return;
  // The earlier marker goes first, so repeated calls do not pile up nodes under one tag.
  opener->removeChildByTag(kMarkerTag);
  auto marker = eng::Node::create();
  marker->setVisible(false);
  marker->setUserObject(decoTile_);
  opener->addChild(marker, -1, kMarkerTag);
}

// Call this after setLastFormulaSpent: the reminder carries the stored time in its userInfo, and
// an earlier call would send the previous one. Both callers keep that order.
void VLUIHybridizationLayer::scheduleReminder() {
  UserData& d = record();
  // With the setting off no reminder is made; the lock itself does not depend on it.
  if (!d.NotificationOthers()) return;
  svc::LocalNotification n;
  // The same span as in freeLocked, so the reminder comes due as the free choice opens again.
  n.fireDate = fnd::Date::now() + kLockSeconds;
  n.timeZone = fnd::TimeZone::defaultZone().name();
  n.alertBody = fnd::localized("notification_crossbreed");
  n.alertAction = "";
  n.hasAction = true;
  n.userInfo = fnd::Value::dict({{"crossbreed_limit", fnd::Value(d.LastFormulaSpent().value_or(fnd::Date::now()))}});
  n.applicationIconBadgeNumber = 1;
  n.soundName = svc::LocalNotifications::kDefaultSoundName;
  svc::LocalNotifications::shared().schedule(std::move(n));
}

// Serves both the press in the popup and the collection on reopening, told apart by the stored
// pair. Both kEventConsolation: an event's free try is collected. Either one 0: nothing is
// waiting, so the wait starts and the screen closes. Otherwise the waiting cross-breeding is
// decided.
void VLUIHybridizationLayer::pushNormal() {
  UserData& d = record();
  leaveMarker();
  int result = CrossBreedingRules::kNoResult;
  if (d.hybridizationItem1() == CrossBreedingRules::kEventConsolation &&
      d.hybridizationItem2() == CrossBreedingRules::kEventConsolation) {
    result = rules_->eventResult(false);
  } else if (d.hybridizationItem1() == 0 || d.hybridizationItem2() == 0) {
    // The time is stored first because scheduleReminder reads it back.
    d.setLastFormulaSpent(fnd::Date::now());
    scheduleReminder();
    // Two ids other than 0 are the sign of a waiting cross-breeding that deferredInit looks for at
    // the next opening.
    d.setHybridizationItem1(selectedIndexA_);
    d.setHybridizationItem2(selectedIndexB_);
    quitLayer();
    return;
  } else {
    // The result comes from the selected indexes, not from the stored ids, so deferredInit has to
    // copy the ids into the slots before it calls here.
    result = rules_->decide(selectedIndexA_, selectedIndexB_, false);
  }
  // Cleared whether or not there is a result, or the next opening would collect the same
  // cross-breeding again.
  d.setHybridizationItem1(0);
  d.setHybridizationItem2(0);
  if (result == CrossBreedingRules::kNoResult) {
    // No refund: this path took no jewels.
    refuse(false);
    return;
  }
  getBeen(result);
}

// Starts the event's free wait. No crops are chosen for it, so kEventConsolation stands in both
// places of the pair, and pushNormal later turns that into eventResult(false).
void VLUIHybridizationLayer::eventNormal() {
  UserData& d = record();
  leaveMarker();
  d.setLastFormulaSpent(fnd::Date::now());
  scheduleReminder();
  d.setHybridizationItem1(CrossBreedingRules::kEventConsolation);
  d.setHybridizationItem2(CrossBreedingRules::kEventConsolation);
  quitLayer();
}

// ---------------------------------------------------------------------------------------------
// The special choice

bool VLUIHybridizationLayer::chargeSpecial() {
  // Remembers whether jewels were really taken. Clearing it first means that a tutorial try, which
  // passes without paying, gets nothing back from refuse.
  charged_ = false;
  if (isTutorial_) return true;
  VLBeanSaleLayer::checkValidation();
  UserData& d = record();
  // A balance equal to the price is enough: at a price of 10, 10 jewels leave 0, while 9 lead to
  // the shop question. The false result makes the caller stop before it asks the rules for a bean.
  if (d.Jewel() < kSpecialPrice) {
    play("knock.caf");
    confirmToGoJewelShop();
    return false;
  }
  play("use_heart.caf");
  d.setJewel(d.Jewel() - kSpecialPrice);
  charged_ = true;
  return true;
}

// Ends a try that gave no bean. Jewels come back only if the caller asks for it and chargeSpecial
// took them; charged_ is then cleared, so a second call cannot pay them out twice. The stored pair
// is emptied too, so nothing waits for the next opening.
void VLUIHybridizationLayer::refuse(bool refund) {
  UserData& d = record();
  if (refund && charged_) d.setJewel(balance::sum(d.Jewel(), kSpecialPrice, "the jewel balance"));
  charged_ = false;
  d.setHybridizationItem1(0);
  d.setHybridizationItem2(0);
  removeChildByTag(kPopupTag);
  quitLayer();
}

void VLUIHybridizationLayer::pushSpecial() {
  // Step 6 means the shop question or the shop is in front. Presses are ignored until
  // jewelWindowCancel sets step 5 again.
  if (flagnum_ == 6) return;
  if (!chargeSpecial()) return;
  // Payment comes before the decision, so a missing result has to go through refuse(true) to
  // return the jewels.
  const int result = rules_->decide(selectedIndexA_, selectedIndexB_, true);
  if (result == CrossBreedingRules::kNoResult) {
    refuse(true);
    return;
  }
  getBeen(result);
}

void VLUIHybridizationLayer::eventSpecial() {
  if (flagnum_ == 6) return;
  // Puts the first crop in both slots; with an empty list they stay as they are. This comes before
  // the charge, so it also happens when the jewels do not suffice. eventResult is passed no crop
  // ids.
  if (!treelist_.empty()) {
    selectItem(*treelist_.front(), true);
    selectItem(*treelist_.front(), false);
  }
  if (!chargeSpecial()) return;
  const int result = rules_->eventResult(true);
  if (result == CrossBreedingRules::kNoResult) {
    refuse(true);
    return;
  }
  getBeen(result);
}

void VLUIHybridizationLayer::confirmToGoJewelShop() {
  // Set before the dialog is made, so the special choice behind it is already ignored.
  flagnum_ = 6;
  play("button_tap1.caf");
  dialog(fnd::localized("n81title"), fnd::localized("n81content"), &VLUIHybridizationLayer::jewelWindowMake,
         &VLUIHybridizationLayer::jewelWindowCancel, true);
  VLUtil::logEvent("s_popupw5_need_jewel");
}

// The jewel shop over the screen. When it cannot open (no payments, no prices), the special choice
// works again rather than staying ignored until the popup is left.
void VLUIHybridizationLayer::jewelWindowMake() {
  play("button_tap1.caf");
  InAppPurchaseClient* store = GameContext::runningStore();
  if (!store || !store->canMakePayments()) {
    auto d = VLUIConfirmLayer::layerWithLayer(this, fnd::localized("cantMakePayments"), fnd::localized("cantMakePayments"));
    if (!d) return;
    d->setIsYesNoLabel(true);
    d->setSwapOkCancelPosition(true);
    // The first callback leaves the screen altogether; the second returns to the popup with the
    // special choice working again.
    d->setOkCancelCallback(VLSelector(lifetime_.guard([this] { quitLayer(); })),
                           VLSelector(lifetime_.guard([this] { jewelWindowCancel(); })));
    addChild(d.get(), kDialogZ);
    return;
  }
  VLUtil::logEvent("s_add");
  stopAllActions();
  fnd::RefPtr<VLUIjewelLayer> shop = VLUIjewelLayer::layerWithLayer(this);
  User* user = VLUtil::sharedUser();
  // The shop opens only when it was made, the user's flag is set and there are prices to show. If
  // one of these fails, control falls through to jewelWindowCancel.
  if (shop && user && user->jewelwindowFlag() && !record().priceList().empty()) {
    shop->setSelectedTab(0);
    // Closing the shop brings step 5 back, so the special choice can be pressed again and
    // chargeSpecial reads the balance afresh.
    shop->setCallback(lifetime_.guard([this] { jewelWindowCancel(); }));
    addChild(shop.get(), kJewelShopZ, kJewelShopTag);
    return;
  }
  jewelWindowCancel();
}

// Returns to the step of the open payment popup, not to 4, because that popup still stands behind
// the shop or the dialog.
void VLUIHybridizationLayer::jewelWindowCancel() { flagnum_ = 5; }

// ---------------------------------------------------------------------------------------------
// The event offer

void VLUIHybridizationLayer::eventHybrid() {
  initwindow();
  // Needed for the case where paymentPopup returns early because the farm shows a popup: input
  // then stays on. Otherwise paymentPopup turns it off again.
  setIsInputEnabled(true);
  rules_->isEventSelected = true;
  inputA_->setVisible(false);
  inputB_->setVisible(false);
  specialHybridButton();
}

// ---------------------------------------------------------------------------------------------
// After the entrance

void VLUIHybridizationLayer::deferredInit() {
  defaultMenu()->setEnabled(true);
  UserData& d = record();
  const int item1 = d.hybridizationItem1(), item2 = d.hybridizationItem2();
  if (item1 != 0 && item2 != 0) {
    // A due cross-breeding reopened: its crops go back in the slots (fresh records when they no
    // longer stand on the farm) and it is collected at once.
    selectedIndexA_ = selectedIndexB_ = 0;
    // The slots were set to 0 to mean "not found yet". If both ids are equal, say 7 and 7, a match
    // goes to the first branch each time, so side B stays 0 and gets a fresh record below.
    for (const auto& t : treelist_) {
      if (t->ID() == item1) {
        flagnum_ = 2;
        selectItem(*t, true);
        selectedIndexA_ = t->ID();
      } else if (t->ID() == item2) {
        flagnum_ = 3;
        selectItem(*t, false);
        selectedIndexB_ = t->ID();
      }
    }
    for (bool sideA : {true, false}) {
      int& slot = sideA ? selectedIndexA_ : selectedIndexB_;
      if (slot != 0) continue;
      fnd::RefPtr<TileData> fresh = fnd::makeRef<TileData>();
      fresh->setID(sideA ? item1 : item2);
      selectItem(*fresh, sideA);
      slot = fresh->ID();
    }
    // The rules' sort and the second list are rebuilt from the stored ids before pushNormal asks
    // for the result.
    rules_->selectedSort = CrossBreedingRules::sortOf(item2);
    treelistB_ = ofCropType(itemValue(item1, "crop_type").intValue());
    inputA_->setVisible(false);
    inputB_->setVisible(false);
    // The stored pair is still filled here, so pushNormal collects instead of starting a new wait.
    pushNormal();
    // Turned off after the collection, because the default menu was enabled at the top of this
    // method and must not answer during the reveal.
    setIsInputEnabled(false);
    defaultMenu()->setEnabled(false);
  }
  // getBeen sets this flag, so a first bean collected just above already takes this branch. Sale
  // type 1 wins over type 2, so at most one sale layer appears.
  if (d.alreadyHybrid()) {
    VLBeanSaleLayer::checkValidation();
    fnd::RefPtr<VLUILayer> sale;
    if (VLBeanSaleLayer::checkSaleType(1)) sale = VLBeanSaleLayer::layerWithLayer(this);
    else if (VLBeanSaleLayer::checkSaleType(2)) sale = VLBeanXSaleLayer::layerWithLayer(this);
    // The collection above may have closed the screen, hence the test for a parent here and in the
    // other branch.
    if (sale && parent()) addChild(sale.get(), kBeanSaleZ);
  } else if (parent()) {
    dialog(fnd::localized("n149title"), fnd::localized("n149content"), nullptr, nullptr, false);
  }
}
