// The farm scene as the store's delegate: it credits a bought jewel or coin pack, saves, reports the
// purchase and thanks the player; closing the thank-you alert after the first purchase ever gives
// the first-purchase gift. Also the farm's openers of the jewel shop, the sale popup and the
// first-purchase offer, and the offer's schedule; the decoration market's opener, to which the
// sale popup and the offer lead. The windows themselves are opened through the
// farm's window seam (FarmWindows.h).
#include <string>

#include "Data/BalanceSum.h"
#include "Data/UserData.h"
#include "Farm/FarmWindows.h"
#include "Farm/VLTileBaseClass.h"
#include "Farm/VLWindowUtility.h"
#include "GameContext.h"
#include "InAppPurchaseClient.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUImessageWindowLayer.h"
#include "User.h"
#include "Data/UserLanguage.h"
#include "Util/VLUtil.h"
#include "VLEvent.h"
#include "VLEventManager.h"
#include "engine/AudioEngine.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "tessaly/NetworkClass.h"
#include "ui/AlertView.h"

namespace {

constexpr const char* kLogTag = "farm";
// The first-purchase offer comes at most once a day during the first eight days after the first
// start, then at most once a week.
constexpr double kOfferDaily = 86400, kOfferWeekly = 604800, kOfferFirstDays = 691200;
constexpr int kPurchaseReportBase = 1800;

void errorEvent(NetworkClass* network, const std::string& name, const std::string& detail) {
  fnd::logWarning(kLogTag, name, ": ", detail);
  if (network) network->errorEvent(name, detail);
}

// The "HeartsMirel" row of an id: the jewel shop's own copy when it lists the row, else the
// table's (null when there is none).
fnd::Value jewelRow(User* user, DataTableSource* tables, int rowId) {
  if (const fnd::Array* shop = user ? user->JewelMarketArray().array() : nullptr)
    for (const fnd::Value& row : *shop)
      if (row.get("id").intValue() == rowId) return row;
  if (tables)
    for (const fnd::Value& row : tables->getPlistArray("HeartsMirel"))
      if (row.get("id").intValue() == rowId) return row;
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The store's delegate

void VLTileBaseClass::inAppPurchaseFailedWithError(int errorCode) {
  errorEvent(ctx_.network_, "InAppPurchaseFailedWithError", "error_code = " + std::to_string(errorCode));
  InAppPurchaseClient* store = GameContext::runningStore();
  if (errorCode == int(InAppPurchaseErrorCode::NotReachable)) {
    if (store && store->buttonPushed()) {
      messageWindowMake(fnd::localized("n7title"), fnd::localized("n7content"));
      store->setButtonPushed(false);
    }
  } else if (errorCode == int(InAppPurchaseErrorCode::PaymentsNotAllowed)) {
    messageWindowMake(fnd::localized("n50title"), fnd::localized("n50content"));
  }
}

void VLTileBaseClass::inAppPurchasePaymentSucceedWithItemIndex(int rowId) {
  UserData* d = ctx_.user_ ? ctx_.user_->status() : nullptr;
  if (!d) return;
  eng::AudioEngine::shared().playEffect("sell_object.caf");
  const fnd::Value row = jewelRow(ctx_.user_, tables_, rowId);
  const std::string cash = row.get("cash").stringValue();
  const int tier = row.get("tier").intValue();
  const int64_t amount = row.get("virtual_currency").longLongValue();
  switch (row.get("spare1").intValue()) {
    case 1:
      d->setJewel(balance::sum(d->Jewel(), amount, "the jewel balance"));
      d->setTotal_jewel_gained(balance::sum(d->total_jewel_gained(), amount, "the jewels gained"));
      break;
    case 2:
      d->setGold(balance::sum(d->Gold(), amount, "the coin balance"));
      d->setTotal_coin_gained(balance::sum(d->total_coin_gained(), amount, "the coins gained"));
      break;
    default:
      fnd::logError(kLogTag, "jewel-shop row ", rowId, " names no currency; the purchase credits nothing");
      break;
  }
  // A paid pack is never counted against a purchase limit: only the shop's free rows are.
  d->setInapp_num(d->inapp_num() + 1);
  ctx_.user_->saveSettings();
  statusUp2();
  if (ctx_.network_)
    ctx_.network_->purchaseEvent("purchase_market_jewel", rowId + kPurchaseReportBase, cash, 0, 0, tier);
  ui::AlertView::create(fnd::localized("n6title"), fnd::localized("n6content"), std::nullopt, {"OK"},
                        lifetime_.guard([this](ui::AlertView&, int index) {
                          alertViewClickedButtonAtIndex(index);
                        }))
      ->show();
}

// The first purchase's alert gives the gift once; the record is saved at once so a purchase never
// loses it.
void VLTileBaseClass::alertViewClickedButtonAtIndex(int) {
  UserData* d = ctx_.user_ ? ctx_.user_->status() : nullptr;
  if (!d) return;
  if (!d->LastPurchaseTime()) {
    stopAllActions();
    for (int tag : {kJewelShopTag, kMarketTag, kGalleryTag}) {
      if (!getChildByTag(tag)) continue;
      removeChildByTag(tag, true);
      setIsInputEnabled(true);
      setTouchEnabled(true);
    }
    sortAllChildren();
    std::string name;
    const std::string key = std::to_string(kFirstPurchaseGiftItem);
    const fnd::Value* row = nullptr;
    fnd::Value gift;
    if (tables_)
      for (const fnd::Value& r : tables_->getPlistArray("MarketSdMirel"))
        if (r.get("id").intValue() == kFirstPurchaseGiftItem) {
          gift = r;
          row = &gift;
          break;
        }
    if (row) {
      const int stock = d->warehouse().get(fnd::Value(key)).intValue();
      d->warehouse().set(fnd::Value(key), fnd::Value(stock + 1));
      if (stock < 1 && !row->get("sell_flag").boolValue() && ctx_.winU_) ctx_.winU_->initMarketArray();
      if (ctx_.user_->language()) name = row->get(fnd::Value(ctx_.user_->language()->name())).stringValue();
    } else {
      fnd::logError(kLogTag, "the first-purchase gift, item ", kFirstPurchaseGiftItem, ", is not in the market table");
    }
    auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized("n121title"),
                                                   fnd::str::format(fnd::localized("limited_event24"), {name}));
    dialog->setOKCallback(VLSelector());
    addChild(dialog.get(), kDialogZ, kDialogTag);
  }
  d->setLastPurchaseTime(fnd::Date::now());
  ctx_.user_->saveSettings();
}

// ---------------------------------------------------------------------------------------------
// The jewel shop

void VLTileBaseClass::jewelWindowMake(eng::Node* sender) {
  if (!isInputEnabled() || ctx_.moveFlag) return;
  usageLog("f_jewel_p");
  jewelWindowMake2(sender);
}

void VLTileBaseClass::jewelWindowMake2(eng::Node*) {
  InAppPurchaseClient* store = GameContext::runningStore();
  if (!store || !store->canMakePayments()) {
    errorEvent(ctx_.network_, "cantMakePayments", "cantMakePayments");
    setIsInputEnabled(true);
    messageWindowMake(fnd::localized("n50title"), fnd::localized("n50content"));
    return;
  }
  stopAllActions();
  fnd::RefPtr<VLUILayer> shop = openFarmWindow(FarmWindow::JewelShop, this);
  if (shop && ctx_.user_->jewelwindowFlag()) {
    setIsInputEnabled(false);
    shop->setCallback(lifetime_.guard([this] {
      changeDefaultMode();
      windowMake();
      setIsInputEnabled(true);
    }));
    addChild(shop.get(), kJewelShopZ, kJewelShopTag);
    return;
  }
  // Not shown (no prices yet, or no shop): the farm must not stay disabled. A message box the shop
  // put over the farm gives the input back when it is closed.
  if (!VLUImessageWindowLayer::isShowing(this, kDialogTag)) setIsInputEnabled(true);
}

void VLTileBaseClass::jewelCancelCallback(eng::Node*) {
  removeChildByTag(kJewelShopTag, true);
  changeDefaultMode();
  windowMake();
  setIsInputEnabled(true);
}

void VLTileBaseClass::messageWindowMake(const std::string& title, const std::string& description) {
  stopAllActions();
  if (VLUImessageWindowLayer::isShowing(this, kDialogTag)) return;
  auto box = VLUImessageWindowLayer::messageWithLayer(this, title, description);
  addChild(box.get(), VLUImessageWindowLayer::kZOrder, kDialogTag);
}

// ---------------------------------------------------------------------------------------------
// The decoration market

void VLTileBaseClass::marketWindowMake(eng::Node*) {
  stopAllActions();
  if (!isInputEnabled() || !ctx_.user_ || !ctx_.user_->status()) return;
  if (!ctx_.user_->status()->tutorialFinished()) removeChildByTag(kTutorialArrowTag, true);
  if (getChildByTag(kMarketTag)) return;
  allWindowDelete();
  setIsInputEnabled(false);
  presentFarmWindow(openFarmWindow(FarmWindow::Market, this), kMarketZ, kMarketTag, nullptr);
}

void VLTileBaseClass::shopCallBack(eng::Node* sender) {
  if (!isInputEnabled() || ctx_.moveFlag) return;
  usageLog("f_shop");
  marketWindowMake(sender);
}

// ---------------------------------------------------------------------------------------------
// The sale popup and the first-purchase offer

void VLTileBaseClass::saleCallback() {
  if (!isInputEnabled() || ctx_.moveFlag || !ctx_.user_ || !ctx_.user_->status()) return;
  UserData& d = *ctx_.user_->status();
  if (!d.saleInfo().empty() && d.saleInfo().back().get("sale_type").intValue() == 1 && d.priceList().empty()) return;
  removeChildByTag(kSalePopupTag, true);
  allWindowDeleteWithoutStatus();
  setIsInputEnabled(false);
  presentFarmWindow(openFarmWindow(FarmWindow::Sale, this), kSalePopupZ, kSalePopupTag, &VLTileBaseClass::windowMake);
  sortAllChildren();
}

void VLTileBaseClass::checkFirstPaidSaleInfo() {
  UserData* d = ctx_.user_ ? ctx_.user_->status() : nullptr;
  if (!d || !d->tutorialFinished()) return;
  if (d->LastPurchaseTime()) {
    setIsInputEnabled(true);
    return;
  }
  const fnd::Date now = fnd::Date::now();
  const double sinceStart = now - d->StartTime().value_or(now);
  const double sinceOffer = now - d->lastFirstPaidSaleDate().value_or(fnd::Date::distantPast());
  if (sinceOffer <= (sinceStart < kOfferFirstDays ? kOfferDaily : kOfferWeekly)) return;
  ctx_.user_->setPopupFirstPaidSaleflag(true);
  d->setLastFirstPaidSaleDate(now);
  VLEventManager::farmEventManager().pushEvent(VLEvent::eventWithValue(0, EventPriority::Normal, "firstPaidSaleEvent"));
}

void VLTileBaseClass::firstPaidSaleEvent() {
  allWindowDeleteWithoutStatus();
  presentFarmWindow(openFarmWindow(FarmWindow::FirstPaidSale, this), kFirstPaidSaleZ, kFirstPaidSaleTag,
                    &VLTileBaseClass::windowMake);
}
