// The market's card tap: the lock, limit and balance tests, then the hand-over of the item to the
// farm's placing mode of its kind (the farm's accept step charges the price, checking the balance
// again at that moment, and reports the purchase once), the flying decorations bought at once,
// the unlock of a locked item for jewels, and the shortage questions that lead to the shop.
#include <algorithm>

#include "Data/BalanceSum.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "Farm/PopupSelector.h"
#include "Farm/SelectorAnimations.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLTileBaseClass.h"
#include "Farm/VLWindowUtility.h"
#include "GameContext.h"
#include "InAppPurchaseClient.h"
#include "UILayers/VLSaleLayer.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUImarketLayer.h"
#include "UILayers/VLUImessageWindowLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "Util/VLUtilRules.h"
#include "VLPlistClass.h"
#include "engine/AudioEngine.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "tessaly/NetworkClass.h"

namespace {

// Category under which log lines from this part of the market would be grouped.
constexpr const char* kLogTag = "market";

// These values go to User::setActionMode as plain ints, so the numbers themselves are what the
// rest of the game receives; renumbering one here alone would change the mode the user record
// holds. None of them is 0, the value the card tap tests to see that no mode is set yet.
enum class Mode : int {
  Plant = 4,
  PlaceDecoration = 128,
  PlaceAnimatedDecoration = 256,
  PlaceRoad = 512,
  PlantBigMushroom = 4096,
  PlaceSdType15 = 16384
};

void playEffect(const char* name) { eng::AudioEngine::shared().playEffect(name); }
NetworkClass* network() { return VLUtil::sharedNetWork(); }
// Sends a usage event through the network client when there is one, and through VLUtil::logEvent
// otherwise, so callers need no null test.
void usage(std::string_view event) {
  if (NetworkClass* n = network()) n->logEvent(event);
  else VLUtil::logEvent(event);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The tap

void VLUImarketLayer::table(eng::TableView&, eng::TableViewCell& cell) {
  // Handles a card tap as a chain of refusals, each returning before the action mode is touched:
  // input, scroll hint, tutorial, lock, then limit. Only an item that passes them all reaches the
  // branch of its tab or sd_type, where the balance is tested.
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  VLTileBaseClass* farm = mainFarmScene();
  if (!isInputEnabled() || !d || !farm) return;
  if (hintGuard_ && hintGuard_->lastTouchOnHint()) return;  // a tap on a scroll hint
  // Until the tutorial is finished only the first card reacts.
  if (!d->tutorialFinished() && cell.idx() != 0) return;
  const fnd::Value* found = row(user->selectedList(), int(cell.idx()));
  if (!found) return;
  const fnd::Value r = *found;  // the lists may be rebuilt while the tap is handled
  const int id = r.get("id").intValue();
  // The selection is stored before the lock and limit tests, so it also changes when the tap is
  // refused below.
  user->setSelectedID(id);
  const int stock = stockOf(id);

  PopupSelector* popup = farm->popup();
  // The flag is cleared first and set again only for a sale item, so the sale of an earlier tap
  // does not carry over to this item.
  if (popup) popup->setSaleFlag(false);
  if (isSaleItem(id) && popup) {
    popup->setSaleFlag(true);
    // saleRatio_ counts whole percents while the argument is in tenths of a percent: 25 is passed
    // as 250.
    popup->setSaleRate(VLSaleLayer::saleRate(saleRatio_ * 10));
  }

  if (!isAvailable(r)) {
    confirmToUnlock(r);
    return;
  }
  const int limit = r.get("purchase_limit").intValue();
  // Items in the warehouse are exempt from the limit: with a limit of 3 already reached, a player
  // who has one in stock can still place it, and one with none gets the message. A purchase_limit
  // below 1 means unlimited.
  if (limit >= 1 && stock < 1 && isAtLimit(r)) {
    playEffect("ding.caf");
    messageWindowMake(fnd::localized("n46title"), fnd::str::format(fnd::localized("n46content"), {nameOf(r)}));
    return;
  }

  // Must run before the mode is set below, because it depends on mode 0. When a mode is already
  // running, the cursor stays where the player left it.
  if (user->actionMode() == 0) farm->cursorToScreenCentre(r.get("size").intValue());

  const int tab = user->selectedList();
  if (tab >= 0 && tab <= 2) {
    // For crops the mode is set only after putDeco has accepted the item. Id 0 is not plantable
    // and is ignored.
    if (id == 0 || !putDeco(r, limit, "anime3_file")) return;
    updateLastUnlockedItem(id);
    user->setActionMode(int(Mode::Plant));
    // This branch closes by itself instead of through closeTowardsFarm, because the tutorial needs
    // a different call to clear the farm's windows.
    if (d->tutorialFinished()) farm->allWindowDeleteForSellOut();
    else farm->allWindowDeleteForTutorialBuy();
    farm->moveSelectorMenu();
    marketCancelCallback2(nullptr);
    return;
  }

  user->setActionMode(int(Mode::PlaceDecoration));
  // The sd_type picks the mode and the picture field used for the preview: thmb_file for 12,
  // anime3_file for the other kinds that go through putDeco. Cases 4 and 5 return because their
  // methods close the market themselves.
  switch (r.get("sd_type").intValue()) {
    case 4:
      startAnimatedDeco(r, stock);
      return;
    case 5:
      buyFlyingDeco(r, stock);
      return;
    case 12:
      updateLastUnlockedItem(id);
      if (!putDeco(r, limit, "thmb_file")) return;
      user->setActionMode(int(Mode::PlantBigMushroom));
      break;
    case 7:
      user->setActionMode(int(Mode::PlaceRoad));
      if (!putDeco(r, limit, "anime3_file")) return;
      break;
    case 15:
      user->setActionMode(int(Mode::PlaceSdType15));
      if (!putDeco(r, limit, "anime3_file")) return;
      break;
    default:
      if (!putDeco(r, limit, "anime3_file")) return;
      break;
  }
  closeTowardsFarm();
}

// The common end of a placement start: the tool bar with cancel, accept and flip beside the
// cursor, and the market out of the way.
void VLUImarketLayer::closeTowardsFarm() {
  if (VLTileBaseClass* farm = mainFarmScene()) {
    farm->allWindowDeleteForSellOut();
    farm->moveSelectorMenu();
  }
  marketCancelCallback2(nullptr);
}

// The balance test and the cursor's preview. Nothing is charged or reported here: the farm's
// accept step pays (checking the balance again) and reports the purchase once, so a placement
// the player cancels costs nothing and is not reported.
bool VLUImarketLayer::putDeco(const fnd::Value& r, int, const std::string& fileName) {
  // An item costing at least 1 coin is priced in coins even if it also has a jewel cost; otherwise
  // the jewel cost counts. For example, 101 coins at a sale ratio of 50 gives 50.5, truncated to
  // 50, so a balance of 50 passes and 49 opens the coin question. One item in stock passes
  // whatever the balance is. False means that nothing was prepared and the caller must stop.
  UserData* d = VLUtil::sharedUserData();
  VLTileBaseClass* farm = mainFarmScene();
  if (!d || !farm) return false;
  const int id = r.get("id").intValue();
  const int stock = stockOf(id);
  const bool onSale = isSaleItem(id);
  const int coin = r.get("cost_coin").intValue();
  if (coin >= 1) {
    const int price = onSale ? salePrice(coin, saleRatio_) : coin;
    if (d->Gold() < int64_t(price) && stock < 1) {
      confirmToGoCoinShop();
      return false;
    }
  } else {
    const int jewel = r.get("cost_jewel").intValue();
    const int price = onSale ? salePrice(jewel, saleRatio_) : jewel;
    if (d->Jewel() < int64_t(price) && stock < 1) {
      confirmToGoJewelShop();
      return false;
    }
  }
  // Done only once the balance test has passed, so a refused item stays in the record's list of
  // recently unlocked items.
  updateLastUnlockedItem(id);
  const int size = r.get("size").intValue();
  if (SelectorAnimations* waku = farm->waku()) {
    waku->setDecoMode(r.get(fnd::Value(fileName)).stringValue(), size, r.get("size_type").intValue());
    farm->allWindowDeleteForSellOut();
    // Gives the preview its first accept state from the tiles under the current cursor position,
    // before the player has moved it.
    if (VLMapUtility* m = farm->mapU()) waku->setOK(m->AreaEmptyCheck(m->tilePoint, size));
  }
  return true;
}

// Works like putDeco, but with the cursor's animated preview and its own mode. User, record and
// farm are used without a null test, so it may only be called after the checks at the top of the
// card tap.
void VLUImarketLayer::startAnimatedDeco(const fnd::Value& r, int stock) {
  User* user = VLUtil::sharedUser();
  UserData* d = user->status();
  VLTileBaseClass* farm = mainFarmScene();
  const int id = r.get("id").intValue();
  const bool onSale = isSaleItem(id);
  const int coin = r.get("cost_coin").intValue(), jewel = r.get("cost_jewel").intValue();
  const bool coinItem = coin >= 1;
  int price = coinItem ? coin : jewel;
  if (onSale) price = salePrice(price, saleRatio_);
  if ((coinItem ? d->Gold() : d->Jewel()) < int64_t(price) && stock < 1) {
    if (coinItem) confirmToGoCoinShop();
    else confirmToGoJewelShop();
    return;
  }
  updateLastUnlockedItem(id);
  // Replaces the PlaceDecoration mode that the card tap set before branching on sd_type.
  user->setActionMode(int(Mode::PlaceAnimatedDecoration));
  const int size = r.get("size").intValue();
  if (SelectorAnimations* waku = farm->waku()) {
    waku->setAnimationDecoMode(r.get("thmb_file").stringValue(), size, r.get("size_type").intValue());
    farm->allWindowDelete();
    if (VLMapUtility* m = farm->mapU()) waku->setOK(m->AreaEmptyCheck(m->tilePoint, size));
  }
  closeTowardsFarm();
}

// A flying decoration needs no place: it is paid (or taken from the warehouse) here, joins the
// others over the farm at once, and the record is saved.
void VLUImarketLayer::buyFlyingDeco(const fnd::Value& r, int stock) {
  // Relies on the card tap having checked user, record and farm for null.
  User* user = VLUtil::sharedUser();
  UserData* d = user->status();
  VLTileBaseClass* farm = mainFarmScene();
  const int id = r.get("id").intValue();
  const int coin = r.get("cost_coin").intValue(), jewel = r.get("cost_jewel").intValue();
  const bool coinItem = coin >= 1;
  // An item with neither a coin nor a jewel cost is ignored, even if it is in stock.
  if (!coinItem && jewel == 0) return;
  int price = coinItem ? coin : jewel;
  if (isSaleItem(id)) price = salePrice(price, saleRatio_);
  if (PopupSelector* popup = farm->popup()) {
    // No placement follows, so the sale state set by the card tap is reset to no sale, with a rate
    // of 1.
    popup->setSaleFlag(false);
    popup->setSaleRate(1.0f);
  }
  if ((coinItem ? d->Gold() : d->Jewel()) < int64_t(price) && stock < 1) {
    if (coinItem) confirmToGoCoinShop();
    else confirmToGoJewelShop();
    return;
  }
  updateLastUnlockedItem(id);
  // Stock is used up before money: the price is charged only when the warehouse holds none.
  if (stock < 1) {
    if (coinItem) farm->statusUp(0, -price);
    else farm->statusJewel(0, -price);
  } else {
    d->warehouse().set(fnd::Value(std::to_string(id)), fnd::Value(stock - 1));
    // Taking the last one asks for the market lists to be built again. The row is still read
    // below, which works because the card tap passes its own copy and not a reference into those
    // lists.
    if (stock - 1 == 0)
      if (VLWindowUtility* winU = farm->winU()) winU->initMarketArray();
  }
  playEffect("put.m4a");
  // Purchases are counted only for items that have a limit, since only they are tested against it.
  if (r.get("purchase_limit").intValue() >= 1) {
    const fnd::Value key(id);
    d->purchaseNumber().set(key, fnd::Value(d->purchaseNumber().get(key).intValue() + 1));
  }
  fnd::Array& decos = d->AnimationDecos();
  decos.push_back(fnd::Value(std::to_string(id)));
  // The entry was just appended, so its index is the new size minus one: the fifth decoration gets
  // index 4.
  if (VLMapUtility* m = farm->mapU()) m->putAnimationDeco(id, int(decos.size()) - 1);
  if (coinItem) VLUtil::questCheck(id, QuestType::BuyItem);
  // Saved after balance or stock, purchase count and decoration list have all changed, so the
  // record on disk holds them together.
  user->saveSettings();
  marketCancelCallback(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Unlocking

void VLUImarketLayer::confirmToUnlock(const fnd::Value& r) {
  // The yes callback takes no arguments, so the id is kept in this member until confirmOKToUnlock
  // reads it.
  unlockDecoID_ = r.get("id").intValue();
  playEffect("knock.caf");
  // Rows with sd_type 1 get the crop wording, the rest the decoration wording.
  const bool crop = r.get("sd_type").intValue() == 1;
  const std::string body = fnd::str::format(fnd::localized(crop ? "n43content" : "n44content"),
                                            {nameOf(r), r.get("unlock_jewel").intValue()});
  auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized(crop ? "n43title" : "n44title"), body);
  dialog->setIsYesNoLabel(true);
  dialog->setSwapOkCancelPosition(true);
  dialog->setOkCancelCallback(VLSelector(this, &VLUImarketLayer::confirmOKToUnlock), VLSelector());
  addChild(dialog.get(), kUnlockZ);
}

// The unlock is paid, reported and saved at once, so a crash right after it loses nothing.
void VLUImarketLayer::confirmOKToUnlock() {
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  // An id of 0 means that no unlock was asked for.
  if (!d || !d->tutorialFinished() || unlockDecoID_ == 0) return;
  const int id = unlockDecoID_;
  // The question kept only the id, so the price is looked up again in the table by that id.
  int price = 0;
  if (User* u = VLUtil::sharedUser(); u)
    if (DataTableSource* tables = VLUtil::sharedPlist())
      for (const fnd::Value& r : tables->getPlistArray("MarketSdMirel"))
        if (r.get("id").intValue() == id) price = r.get("unlock_jewel").intValue();
  // On a shortage the method leaves before anything is changed; the player has to tap the card
  // again after buying jewels.
  if (d->Jewel() < int64_t(price)) {
    confirmToGoJewelShop();
    return;
  }
  playEffect("item_unlocked.caf");
  d->marketUnlock().set(fnd::Value(id), fnd::Value(true));
  d->setJewel(d->Jewel() - price);
  d->setTotal_jewel_spent(balance::sum(d->total_jewel_spent(), price, "the jewels spent"));
  user->saveSettings();
  statusUpdate();
  // The base of 2000 is added to the id in the report, so unlocking item 37 is sent as 2037.
  if (NetworkClass* n = network()) n->purchaseEvent("unlock_item", id + kUnlockReportBase, "0", 0, price, 0);
  // The cards show the lock state, so they are drawn again now that it has changed.
  if (tableView_) tableView_->reloadData();
}

// ---------------------------------------------------------------------------------------------
// Shortages and the shop

void VLUImarketLayer::confirmToGoJewelShop() {
  playEffect("button_tap1.caf");
  usage("s_popupw5_need_jewel");
  targetJewelTab_ = 0;
  auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized("n81title"), fnd::localized("n81content"));
  dialog->setIsYesNoLabel(true);
  dialog->setSwapOkCancelPosition(true);
  dialog->setOkCancelCallback(VLSelector([this] { jewelWindowMake(nullptr); }), VLSelector());
  addChild(dialog.get(), kShortageZ);
}

// Twin of the jewel question with the coin texts; its yes answer leads to the same
// jewelWindowMake.
void VLUImarketLayer::confirmToGoCoinShop() {
  playEffect("button_tap1.caf");
  usage("s_popupw4_need_coin");
  targetJewelTab_ = 1;
  auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized("n80title"), fnd::localized("n80content"));
  dialog->setIsYesNoLabel(true);
  dialog->setSwapOkCancelPosition(true);
  dialog->setOkCancelCallback(VLSelector([this] { jewelWindowMake(nullptr); }), VLSelector());
  addChild(dialog.get(), kShortageZ);
}

void VLUImarketLayer::jewelWindowMake(eng::Node*) {
  // The dialogs' yes answers arrive here, so the market's input must be on again by then or the
  // answer has no effect.
  if (!isInputEnabled()) return;
  VLTileBaseClass* farm = mainFarmScene();
  InAppPurchaseClient* store = GameContext::runningStore();
  // Without a store, or when payments are not allowed, the market stays open and shows a message
  // instead.
  if (!store || !store->canMakePayments()) {
    if (NetworkClass* n = network()) n->errorEvent("cantMakePayments", "cantMakePayments");
    messageWindowMake(fnd::localized("n50title"), fnd::localized("n50content"));
    return;
  }
  usage("s_add");
  // The farm is fetched and held before the market closes, so it can still be used for opening the
  // shop afterwards.
  fnd::RefPtr<VLTileBaseClass> keep(farm);
  closeForFarmWindow();
  if (farm) farm->jewelWindowMake2(nullptr);
}

// Removes each entry with this id from the record's list, so 12, 40, 12 becomes 40 for id 12. When
// the market's own lastUnlockedItem_ is empty, the record is left alone.
void VLUImarketLayer::updateLastUnlockedItem(int id) {
  UserData* d = VLUtil::sharedUserData();
  if (lastUnlockedItem_.empty() || !d) return;
  fnd::Array& list = d->lastUnlockedDeco();
  list.erase(std::remove_if(list.begin(), list.end(), [id](const fnd::Value& v) { return v.intValue() == id; }),
             list.end());
}

void VLUImarketLayer::messageWindowMake(const std::string& title, const std::string& description) {
  // One message at a time: a request made while a box is up is dropped, not queued.
  if (getChildByTag(kMessageTag)) return;
  auto box = VLUImessageWindowLayer::messageWithLayer(this, title, description);
  addChild(box.get(), kMessageZ, kMessageTag);
}
