// The farm scene's placements: what the tool bar beside the placement cursor does (accept,
// cancel, flip, warehouse, sell), the checks that guard a placement (free area, warehouse stock,
// coins, jewels), the placement of presents and roulette prizes, and the return to normal mode.
//
// Money is charged once and only for a placement that is made: the accept path sets the tool
// bar's result to "placed" after the payment went through, so a refused payment keeps the market's
// sale price for the next try, and the purchase-limit count rises only for a placement made. Each
// purchase is reported once to the purchase log: the money and jewel checks write that line, the
// spending paths here do not write a second one.
#include "Farm/FarmPlacement.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "Data/UserData.h"
#include "Farm/FarmEventLoop.h"
#include "Farm/FarmHud.h"
#include "Farm/FarmInput.h"
#include "Farm/FarmWindows.h"
#include "Farm/FarmWork.h"
#include "Farm/PopupSelector.h"
#include "Farm/SelectorAnimations.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLTileBaseClass.h"
#include "Farm/VLWindowUtility.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUImessageWindowLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "tessaly/NetworkClass.h"

namespace {
constexpr const char* kTag = "placement";

// Children of the scene this concern removes or tests.
constexpr int kExitButtonTag = 23;   // the exit button of the edit mode
constexpr int kLevelLabelTag = 51;   // the level labels shown beside it
constexpr int kSellWindowTag = 18;   // a sell window already open
constexpr int kTutorialShopButtonTag = 956317;
constexpr int kStoryZ = 100;

// Besides 0, this value also stands for "no series": takePrizeFromSeries returns quietly on either
// one, before it looks anything up.
constexpr int kNoSeries = 2147483647;
constexpr int kQueenId = 515;
constexpr int kSecretCharaId = 599;
// changeDefaultMode parks the tool bar here. The bar is moved, not removed, so ctx_.popup_ can
// still be asked for its mode and result flag.
const eng::Vec2 kToolBarOffScreen{1600, 1600};

constexpr int pm(PopupSelectorMode m) { return static_cast<int>(m); }
constexpr int toInt(EffectCode c) { return static_cast<int>(c); }
constexpr int toInt(CharaUnlockState c) { return static_cast<int>(c); }

// A piece with one of these three effect codes can be neither stored nor put up for sale: the
// warehouse button and the sell question both answer with a message and stop.
bool isInfoWindowItem(int effectCode) {
  return effectCode == toInt(EffectCode::InfoWindow30) || effectCode == toInt(EffectCode::InfoWindow31) ||
         effectCode == toInt(EffectCode::InfoWindow32);
}

// Field states whose sale gives a field back to the player's allowance.
bool isFieldState(int gid) {
  // The range test leans on the numeric order of TileState: a new state inserted between Cleared
  // and Grown would count as a field, and its sale would lower hatake_num.
  return gid == toInt(TileState::Empty) || (gid >= toInt(TileState::Cleared) && gid <= toInt(TileState::Grown)) || gid == toInt(TileState::Withered);
}

void playSound(const char* name) { eng::AudioEngine::shared().playEffect(name); }

// Gives null when there is no user and otherwise whatever status() holds, so callers test the
// result before they use it.
UserData* recordOf(User* user) { return user ? user->status() : nullptr; }
}  // namespace

FarmPlacement::FarmPlacement(FarmContext& ctx) : ctx_(ctx) {}

const fnd::Lifetime& FarmPlacement::lifetime() const { return scene().lifetime(); }

void FarmPlacement::windowMake() { ctx_.hud->windowMake(); }

// ---- small shared pieces --------------------------------------------------------------------

const fnd::Value& FarmPlacement::placementItem(int id) const {
  // The function returns a reference, so without a map it hands out the null value instead of a
  // row. enterGiftPlacement recognises a missing row by isDict().
  if (!ctx_.mapU_) return fnd::Value::null();
  return ctx_.mapU_->tables().item(id);
}

int FarmPlacement::placementItemInt(int id, std::string_view key) const {
  return placementItem(id).get(fnd::Value(key)).intValue();
}

void FarmPlacement::placementLog(std::string_view event) {
  if (ctx_.network_) ctx_.network_->logEvent(event);
  else VLUtil::logEvent(event);
}

void FarmPlacement::placementPurchaseLog(int itemId, int64_t coin, int64_t jewel) {
  // The scene's own client comes first, then the shared one. With neither, the purchase leaves
  // just a line in the local log; it is not queued for later.
  NetworkClass* net = ctx_.network_ ? ctx_.network_ : VLUtil::sharedNetWork();
  if (net) net->purchaseEvent("purchase_market", itemId, "0", coin, jewel, 0);
  else fnd::logInfo(kTag, "purchase_market " + std::to_string(itemId) + " not reported: no game-server client");
}

void FarmPlacement::placementMessage(const std::string& titleKey, const std::string& contentKey) {
  // The scene's actions are stopped even when the message itself is then dropped because a message
  // window is already up. The confirm dialogs in this file are added under the same tag.
  scene().stopAllActions();
  if (VLUImessageWindowLayer::isShowing(&scene(), VLTileBaseClass::kDialogTag)) return;
  auto box = VLUImessageWindowLayer::messageWithLayer(&scene(), fnd::localized(titleKey), fnd::localized(contentKey));
  scene().addChild(box.get(), VLUImessageWindowLayer::kZOrder, VLTileBaseClass::kDialogTag);
}

void FarmPlacement::placementJewelShop() {
  placementLog("f_jewel_p");
  scene().jewelWindowMake2(nullptr);
}

void FarmPlacement::placementCountPurchase(int itemId) {
  UserData* d = recordOf(ctx_.user_);
  // Items whose purchase_limit is 0 or less are unlimited and get no entry.
  if (!d || placementItemInt(itemId, "purchase_limit") <= 0) return;
  fnd::Dict& counts = d->purchaseNumber();
  // This dictionary is keyed by the integer id, while warehouse() and charaUnlockStatus() are
  // keyed by the id as text. sellOutCallback takes the count back under the same integer key, so
  // the two must change together.
  const fnd::Value key(itemId);
  counts.set(key, fnd::Value(counts.get(key).intValue() + 1));
}

// ---- return to normal -----------------------------------------------------------------------

void FarmPlacement::changeDefaultMode() {
  // Ends the action mode, the cursor and the tool bar together. The selected id and the tool bar's
  // result flag are left alone, so the outcome of the last placement can still be read afterwards.
  if (ctx_.user_) ctx_.user_->setActionMode(toInt(ActionMode::Normal));
  if (ctx_.waku_) ctx_.waku_->hide();
  if (ctx_.popup_) {
    ctx_.popup_->setPopupMode(pm(PopupSelectorMode::SellOut));
    ctx_.popup_->setPosition(kToolBarOffScreen);
  }
}

// ---- checks ---------------------------------------------------------------------------------

bool FarmPlacement::areaEmptyCheck(eng::Vec2 point, int tileSize) {
  // The point is a position on the map, not a tile, hence the conversion before the test. A
  // missing map counts as a refusal, with the same message and result flag 2 as an occupied area.
  if (ctx_.mapU_ && ctx_.mapU_->AreaEmptyCheck(ctx_.mapU_->convertNodeSpaceToTilePosition2(point), tileSize)) return true;
  placementLog("f_popupw1_unplaceable");
  if (ctx_.popup_) ctx_.popup_->setResultFlag(2);
  placementMessage("n1title", "n1content");
  playSound("knock.caf");
  if (ctx_.waku_) ctx_.waku_->setOK(false);
  // A present stays in placement after a refusal, so another spot can be tried at once. The other
  // modes, roulette included, are ended here, which is why callers simply return on false and do
  // not reset the mode themselves.
  if (!ctx_.popup_ || ctx_.popup_->currentPopupMode() != pm(PopupSelectorMode::Present)) {
    ctx_.hud->windowMake();
    changeDefaultMode();
  }
  return false;
}

// Takes one piece out of the warehouse if there is one. True means that the count is already
// lowered and effectCheck has run, so the caller has to put the piece on the map and save; false
// has changed nothing.
bool FarmPlacement::stockCheck(int itemId) {
  UserData* d = recordOf(ctx_.user_);
  if (!d) return false;
  fnd::Dict& stock = d->warehouse();
  const int n = stock.get(fnd::Value(std::to_string(itemId))).intValue();
  if (n < 1) return false;
  if (ctx_.winU_) ctx_.winU_->effectCheck(itemId);
  // The count was read under itemId and is written back under the selected id, so both must name
  // the same item. acceptDecoration meets this, since btnAcceptCallback hands it the selected id.
  const int selected = ctx_.user_->selectedID();
  stock.set(fnd::Value(std::to_string(selected)), fnd::Value(n - 1));
  // The last piece of an item without sell_flag has just left the warehouse (1 becomes 0), so the
  // market list is built again. btnWareHouseCallback does the same when a count rises from 0 to 1.
  if (n - 1 == 0 && !placementItem(selected).get("sell_flag").boolValue() && ctx_.winU_) ctx_.winU_->initMarketArray();
  // The record is saved by the caller once the piece stands on the map: a save here would store
  // the warehouse without the piece before the piece is anywhere.
  placementLogWithID("f_warehouse", itemId);
  if (ctx_.popup_) ctx_.popup_->setPopupMode(pm(PopupSelectorMode::Standard));
  return true;
}

void FarmPlacement::placementLogWithID(std::string_view event, int id) {
  if (ctx_.network_) ctx_.network_->logEventWithID(event, id);
  else if (NetworkClass* net = VLUtil::sharedNetWork()) net->logEventWithID(event, id);
  else VLUtil::logEvent(event);
}

// Checks and reports, but takes no coins: the caller must charge the same price right after a true
// result, as acceptDecoration does with statusUp. A missing record fails even at price 0. The last
// argument is not used.
bool FarmPlacement::moneyCheck(int price, int seedId, const std::string&) {
  UserData* d = recordOf(ctx_.user_);
  const int64_t gold = d ? d->Gold() : 0;
  if (d && gold >= int64_t(price)) {
    placementPurchaseLog(seedId, price, 0);
    return true;
  }
  placementLog("s_popupw4_need_coin");
  playSound("knock.caf");
  placementMessage("n86title", "n86content");
  return false;
}

// Same contract as moneyCheck: true means reported but not yet charged. A shortage asks whether to
// open the jewel shop instead of showing a plain message, and the placement is refused whatever
// the answer.
bool FarmPlacement::jewelCheck(int price, int seedId, const std::string&) {
  UserData* d = recordOf(ctx_.user_);
  const int64_t jewel = d ? d->Jewel() : 0;
  if (d && jewel >= int64_t(price)) {
    placementPurchaseLog(seedId, 0, price);
    return true;
  }
  placementLog("s_popupw5_need_jewel");
  playSound("knock.caf");
  // The tool bar's button handlers return early while input is off, so the placement cannot be
  // accepted or cancelled underneath the open question.
  scene().setIsInputEnabled(false);
  auto dialog = VLUIConfirmLayer::layerWithLayer(&scene(), fnd::localized("n81title"), fnd::localized("n81content"));
  dialog->setIsYesNoLabel(true);
  dialog->setSwapOkCancelPosition(true);
  // The yes button holds the scene, as a selector on the scene would.
  fnd::RefPtr<VLTileBaseClass> holdScene(&scene());
  dialog->setOkCancelCallback(VLSelector([holdScene, this] { placementJewelShop(); }), VLSelector());
  scene().addChild(dialog.get(), VLTileBaseClass::kDialogZ, VLTileBaseClass::kDialogTag);
  return false;
}

// ---- making the tile ------------------------------------------------------------------------

void FarmPlacement::tileMakeCheck(int itemId) {
  // The action mode, not the item's row, decides the tile state. Decorations and sort-15 pieces
  // become Decoration, roads become Road, and the remaining modes give AnimatedDecoration. The
  // mode must therefore still be set when this runs; changeDefaultMode comes afterwards.
  const int mode = ctx_.user_ ? ctx_.user_->actionMode() : 0;
  int state = toInt(TileState::AnimatedDecoration);
  if (mode == toInt(ActionMode::PlaceDecoration) || mode == toInt(ActionMode::PlaceSdType15))
    state = toInt(TileState::Decoration);
  else if (mode == toInt(ActionMode::PlaceRoad))
    state = toInt(TileState::Road);
  if (ctx_.mapU_) ctx_.mapU_->tileMake(ctx_.mapU_->selectedFixedPoint, state, itemId, ctx_.waku_ && ctx_.waku_->flipOn());
  if (ctx_.waku_) ctx_.waku_->setOK(true);
  playSound("set_down.caf");
}

void FarmPlacement::putObject(int itemId) {
  // Unlike tileMakeCheck, this has no case for PlaceSdType15, which falls through to
  // AnimatedDecoration, and it chooses the sound by whether a road was laid.
  const int mode = ctx_.user_ ? ctx_.user_->actionMode() : 0;
  int state = toInt(TileState::AnimatedDecoration);
  if (mode == toInt(ActionMode::PlaceDecoration)) state = toInt(TileState::Decoration);
  else if (mode == toInt(ActionMode::PlaceRoad)) state = toInt(TileState::Road);
  if (ctx_.mapU_) ctx_.mapU_->tileMake(ctx_.mapU_->selectedFixedPoint, state, itemId, ctx_.waku_ && ctx_.waku_->flipOn());
  if (ctx_.waku_) ctx_.waku_->setOK(true);
  playSound(state == toInt(TileState::Road) ? "build.m4a" : "put.m4a");
}

// ---- characters -----------------------------------------------------------------------------

void FarmPlacement::dynaCheck(int itemId) {
  UserData* d = recordOf(ctx_.user_);
  // Apart from the queen's first placement there is nothing to tell, so the windows come straight
  // back. In the story branch they return later, through the follow-up stored in "after".
  if (itemId != kQueenId || !d || d->seenQueen()) {
    ctx_.hud->windowMake();
    return;
  }
  // Marked before the story window is opened, so the story is not tried a second time even if no
  // window could be made.
  d->setSeenQueen(true);
  FarmWindowRequest request;
  request.kind = FarmWindow::Story;
  request.opener = &scene();
  request.storyId = 99;
  request.storyType = 1;
  auto story = openFarmWindow(request);
  // The queen's story is followed by the secret character's notice the very first time; without
  // a story window the flow goes on as if the story had closed at once.
  void (VLTileBaseClass::*after)() = &VLTileBaseClass::windowMake;
  if (!d->secretCharaUnlock()) {
    d->setSecretCharaUnlock(true);
    d->charaUnlockStatus().set(fnd::Value(std::to_string(kSecretCharaId)),
                               fnd::Value(toInt(CharaUnlockState::Unlocked)));
    // The notice takes over from windowMake as the follow-up. The windows still return, because
    // the cancel button of the notice calls windowMake.
    after = &VLTileBaseClass::secretPopup;
  }
  if (story) {
    story->setCallback(&scene(), after);
    scene().addChild(story.get(), VLTileBaseClass::kDialogZ);
    ctx_.hud->allWindowDelete();
  } else {
    // With no story window nobody would call the follow-up, and the windows have just been
    // removed, so it is called here directly through the member pointer.
    ctx_.hud->allWindowDelete();
    (scene().*after)();
  }
}

void FarmPlacement::secretPopup() {
  // The notice counts as given once it is shown, whichever button is pressed.
  if (UserData* d = recordOf(ctx_.user_)) d->setSecretCharaUnlockNotified(true);
  auto dialog = VLUIConfirmLayer::layerWithLayer(&scene(), fnd::localized("mini_text52"), fnd::localized("mini_text53"));
  dialog->setOkCancelCallback(VLSelector(&scene(), &VLTileBaseClass::MirelCharacterGallaryMake),
                              VLSelector(&scene(), &VLTileBaseClass::windowMake));
  scene().addChild(dialog.get(), VLTileBaseClass::kDialogZ, VLTileBaseClass::kDialogTag);
}

// ---- accept ---------------------------------------------------------------------------------

void FarmPlacement::btnAcceptCallback(eng::Node*) {
  // Accept branches on the action mode: planting, a character, a decoration or road, and for every
  // other mode the move of a picked-up object. Id, mode and size are read first, because
  // changeDefaultMode resets the mode on the way.
  if (!scene().isInputEnabled() || !ctx_.user_ || !ctx_.mapU_) return;
  scene().removeChildByTag(kExitButtonTag);
  placementLog("f_done");
  const int id = ctx_.user_->selectedID();
  const int mode = ctx_.user_->actionMode();
  const int size = placementItemInt(id, "size");
  // areaEmptyCheck wants a map position and converts it back to a tile itself, so the selected
  // tile is turned into a position here.
  const eng::Vec2 point = ctx_.mapU_->positionAt(ctx_.mapU_->selectedTilePoint);
  UserData* d = recordOf(ctx_.user_);

  if (mode == toInt(ActionMode::Plant) || mode == toInt(ActionMode::PlantBigMushroom)) {
    if (!areaEmptyCheck(point, size)) {
      // Refused: the status bar is brought up to date all the same.
      ctx_.hud->statusUp2();
      return;
    }
    if (d && !d->tutorialFinished()) {
      if (eng::Node* hud = scene().getChildByTag(VLTileBaseClass::kHudMenuTag)) hud->removeChildByTag(kTutorialShopButtonTag);
      scene().tutorialPlacementHintEnd();
    }
    // Copied before planting, so that the cell looked at afterwards is the one the planting
    // started from. That cell's state is the sign of success; the planting calls are not asked for
    // a result.
    const eng::Vec2 anchor = ctx_.mapU_->selectedTilePoint;
    if (mode == toInt(ActionMode::Plant)) {
      ctx_.work->plantTry(ctx_.mapU_->selectedFixedPoint);
    } else {
      VLUtil::questCheck(id, QuestType::PlaceItem);
      ctx_.work->diaTry(ctx_.mapU_->selectedFixedPoint);
    }
    // The planting pays before it reserves its plot; a refused payment leaves the plot empty and
    // must not use up a purchase-limit slot.
    if (ctx_.mapU_->cell(int(anchor.x), int(anchor.y)) != toInt(TileState::Empty)) placementCountPurchase(id);
    playSound("set_down.caf");
    if (ctx_.waku_) ctx_.waku_->setOK(true);
    ctx_.hud->windowMake();
    changeDefaultMode();
  } else if (mode == toInt(ActionMode::PlaceCharacter)) {
    if (areaEmptyCheck(point, size)) {
      ctx_.mapU_->tileMake(ctx_.mapU_->selectedFixedPoint, toInt(TileState::CharacterDecoration), id, ctx_.waku_ && ctx_.waku_->flipOn());
      if (ctx_.waku_) ctx_.waku_->setOK(true);
      playSound("set_down.caf");
      // OnFarm is the state sellOutCallback turns back into Unlocked when the character is taken
      // off the farm.
      if (d) d->charaUnlockStatus().set(fnd::Value(std::to_string(id)), fnd::Value(toInt(CharaUnlockState::OnFarm)));
      // The save follows both the new tile and the new state; saved earlier, the record would
      // still list the character as not placed.
      ctx_.user_->saveSettings();
      VLUtil::placeCharacterQuestCheck(id);
      dynaCheck(id);
      changeDefaultMode();
    }
  } else if (mode == toInt(ActionMode::PlaceDecoration) || mode == toInt(ActionMode::PlaceAnimatedDecoration) ||
             mode == toInt(ActionMode::PlaceRoad) || mode == toInt(ActionMode::PlaceSdType15)) {
    // The return value is not needed: acceptDecoration ends the mode itself where it has to end,
    // and keeps it after a refused payment or for pieces laid in a row.
    if (areaEmptyCheck(point, size)) acceptDecoration(id, mode);
  } else {
    acceptMove();
  }
  // Reached after refusals in the character, decoration and move branches too, so the status bar
  // is refreshed either way.
  ctx_.hud->statusUp2();
}

// Looks for the cheapest way to place the piece: a present or prize is free, next a piece from the
// warehouse is used, and only then is one bought. False is returned for a refused payment alone;
// the free area was checked by the caller.
bool FarmPlacement::acceptDecoration(int id, int mode) {
  const int group = placementItemInt(id, "group_code");
  const int popupMode = ctx_.popup_ ? ctx_.popup_->currentPopupMode() : 0;
  // Cleared first, so that a result left over from an earlier try cannot be taken for this one. It
  // ends as 1 when the piece is placed and as 2 when the payment is refused.
  if (ctx_.popup_) ctx_.popup_->setResultFlag(0);

  if (popupMode == pm(PopupSelectorMode::Present) || popupMode == pm(PopupSelectorMode::Roulette)) {
    if (ctx_.winU_) ctx_.winU_->effectCheck(id);
    placeDecoration(id, group);
    if (ctx_.popup_) ctx_.popup_->setResultFlag(1);
    // The prize is used up only now that it stands on the map, so cancelling the placement leaves
    // its count as it was.
    if (popupMode == pm(PopupSelectorMode::Roulette)) takePrizeFromSeries();
    placementLogWithID("f_place", id);
    if (ctx_._isCrossBreedingTutorial) {
      // Cleared before the story opens, so a later present or prize takes the ordinary path and
      // the tutorial's end is not raised twice from here.
      ctx_._isCrossBreedingTutorial = false;
      FarmWindowRequest request;
      request.kind = FarmWindow::Story;
      request.opener = &scene();
      request.storyId = 12;
      request.storyType = 0;
      if (auto story = openFarmWindow(request)) {
        scene().setIsInputEnabled(false);
        ctx_.hud->allWindowDelete();
        story->setCallback(scene().lifetime().guard([this] {
          ctx_.eventLoop->performCallback("tutorialCrossBreedingEnd2");
        }));
        scene().addChild(story.get(), kStoryZ);
      } else {
        // Without a story window the event is raised at once; otherwise the tutorial would wait
        // for a window that never closes.
        ctx_.eventLoop->performCallback("tutorialCrossBreedingEnd2");
      }
    } else {
      ctx_.hud->windowMake();
    }
    changeDefaultMode();
    return true;
  }

  // A warehouse piece goes straight to tileMakeCheck and not through placeDecoration: it was
  // counted when it was first placed, so the decoration total, the purchase count and the item
  // quests stay as they are.
  if (stockCheck(id)) {
    tileMakeCheck(id);
    ctx_.user_->saveSettings();
  } else {
    // A coin price of 1 or more wins; the jewel price is read only for items without one.
    const int coin = placementItemInt(id, "cost_coin");
    const bool byCoins = coin >= 1;
    int price = byCoins ? coin : placementItemInt(id, "cost_jewel");
    // The sale rate is the share still to pay, and fractions are dropped: a price of 25 at a rate
    // of 0.5 gives 12.5 and costs 12.
    if (ctx_.popup_ && ctx_.popup_->saleFlag()) price = int(float(price) * ctx_.popup_->saleRate());
    const bool paid = byCoins ? moneyCheck(price, id, "MarketSdMirel") : jewelCheck(price, id, "MarketSdMirel");
    // The mode is kept after a refusal, so the player can accept again once there is enough money.
    if (!paid) {
      if (ctx_.popup_) ctx_.popup_->setResultFlag(2);
      return false;
    }
    if (ctx_.winU_) ctx_.winU_->effectCheck(id);
    // This is where the money is taken. Buying with coins also earns the item's xp, while a jewel
    // purchase passes 0.
    if (byCoins) ctx_.hud->statusUp(placementItemInt(id, "xp"), -price);
    else ctx_.hud->statusJewel(0, -price);
    placeDecoration(id, group);
  }
  if (ctx_.popup_) ctx_.popup_->setResultFlag(1);
  // Roads and sort-15 pieces are laid one after another: the mode stays for the next piece.
  if (mode != toInt(ActionMode::PlaceRoad) && mode != toInt(ActionMode::PlaceSdType15)) {
    ctx_.hud->windowMake();
    changeDefaultMode();
  }
  return true;
}

void FarmPlacement::placeDecoration(int id, int group) {
  // Shared by purchases, presents and prizes, so all three raise the decoration total and the
  // purchase count of limited items. The quests are checked twice, once for the item itself and
  // once for its group.
  if (UserData* d = recordOf(ctx_.user_)) d->setTotal_deco(d->total_deco() + 1);
  placementCountPurchase(id);
  VLUtil::questCheck(id, QuestType::PlaceItem);
  VLUtil::questCheck(group, QuestType::PlaceGroupItem);
  tileMakeCheck(id);
}

void FarmPlacement::takePrizeFromSeries() {
  UserData* d = recordOf(ctx_.user_);
  if (!d) return;
  const int series = d->lastAccessLimitedDecoSeriesID();
  if (series == 0 || series == kNoSeries) return;
  // For a prize the selection is read as a position in the series' item list, not as an item id.
  // No selection becomes -1, which the range check below rejects.
  const int index = ctx_.user_->_selectedID() ? fnd::Value(*ctx_.user_->_selectedID()).intValue() : -1;
  fnd::Dict& info = d->decoInfomation();
  fnd::Value* entry = info.find(fnd::Value(std::to_string(series)));
  fnd::Dict* seriesInfo = entry ? entry->mutableDict() : nullptr;
  fnd::Value* list = seriesInfo ? seriesInfo->find(fnd::Value("item_list")) : nullptr;
  fnd::Array* items = list ? list->mutableArray() : nullptr;
  // The test for a negative index must come before the cast: as a size_t, -1 would turn into a
  // huge number.
  if (!items || index < 0 || size_t(index) >= items->size()) {
    fnd::logError(kTag, "roulette prize " + std::to_string(index) + " not in series " + std::to_string(series));
    return;
  }
  fnd::Dict* prize = (*items)[size_t(index)].mutableDict();
  if (!prize) {
    fnd::logError(kTag, "roulette prize " + std::to_string(index) + " of series " + std::to_string(series) + " is not a record");
    return;
  }
  const int left = prize->get(fnd::Value("unset_count")).intValue();
  // "prize" points into the user's record, so this changes the stored series directly. The count
  // stops at zero: 3 becomes 2, and 0 stays 0.
  prize->set(fnd::Value("unset_count"), fnd::Value(std::max(0, left - 1)));
  ctx_.user_->saveSettings();
}

void FarmPlacement::acceptMove() {
  // The cursor's own verdict is asked first and a refusal is explained to the player. The object
  // stays picked up, so it can be tried elsewhere.
  if (!ctx_.waku_ || !ctx_.waku_->placable()) {
    placementLog("f_popupw1_unplaceable");
    placementMessage("n1title", "n1content");
    playSound("knock.caf");
    return;
  }
  // The map is asked again with the object's own size. If it disagrees with the cursor, the accept
  // ends silently and the object is still in hand.
  if (!ctx_.movingtile || !ctx_.mapU_->AreaEmptyCheck(ctx_.mapU_->selectedTilePoint, ctx_.movingtile->size())) return;
  scene().stopAllActions();
  fnd::RefPtr<TileData> tile = ctx_.movingtile;
  // The new tile has to be in the record before tileMove, which is given nothing but the record.
  tile->setX(int(ctx_.mapU_->selectedTilePoint.x));
  tile->setY(int(ctx_.mapU_->selectedTilePoint.y));
  ctx_.mapU_->tileMove(tile.get());
  VLUtil::questCheck(0, QuestType::MoveOrFlip);
  ctx_.hud->windowMake();
  changeDefaultMode();
  playSound("set_down.caf");
  ctx_.movingtile = nullptr;
  ctx_.moveFlag = false;
}

// ---- cancel and flip ------------------------------------------------------------------------

void FarmPlacement::superCancelCallback(eng::Node* sender) {
  if (!scene().isInputEnabled()) return;
  scene().removeChildByTag(kExitButtonTag);
  placementLog("f_deco_select_close");
  // A move has to be undone here and not in btnCancelCallback, because in that mode the other
  // handler opens the sell question instead.
  if (ctx_.user_ && ctx_.user_->actionMode() == toInt(ActionMode::Move)) {
    if (ctx_.moveFlag && ctx_.movingtile && ctx_.mapU_) {
      fnd::RefPtr<TileData> tile = ctx_.movingtile;
      // Only the flip needs restoring: acceptMove alone writes a new x and y, so the record still
      // holds the old place and tileMove puts the object back there.
      tile->setFlip(ctx_.waku_ && ctx_.waku_->initialFlip());
      ctx_.mapU_->tileMove(tile.get());
      ctx_.movingtile = nullptr;
    }
    scene().removeChildByTag(kLevelLabelTag);
    ctx_.hud->windowMake();
    changeDefaultMode();
  } else {
    btnCancelCallback(sender);
  }
  ctx_.moveFlag = false;
  ctx_.enableMoveTool_ = true;
}

void FarmPlacement::btnCancelCallback(eng::Node*) {
  if (!scene().isInputEnabled()) return;
  playSound("button_tap2.caf");
  placementLog("f_cancel");
  const int mode = ctx_.user_ ? ctx_.user_->actionMode() : 0;
  // Read before the mode ends: leaving the placement resets the tool bar's mode.
  const bool prize = ctx_.popup_ && ctx_.popup_->currentPopupMode() == pm(PopupSelectorMode::Roulette);
  // The same button has two meanings: while something new is being placed it gives up the
  // placement, and while an object is being moved it asks whether to sell it.
  if (isPlacementMode(mode)) {
    changeDefaultMode();
    ctx_.hud->windowMake();
  } else if (mode == toInt(ActionMode::Move)) {
    sellCheckWindowMake();
  }
  // A given-up prize gets an explanation. Its unset_count has not been touched, since that is
  // lowered only on accept.
  if (prize) {
    scene().setIsInputEnabled(true);
    auto dialog = VLUIConfirmLayer::layerWithLayer(&scene(), fnd::localized("n116title"), fnd::localized("n116content"));
    dialog->setOKCallback(VLSelector());
    scene().addChild(dialog.get(), VLTileBaseClass::kDialogZ, VLTileBaseClass::kDialogTag);
  }
}

void FarmPlacement::btnFlipCallback(eng::Node*) {
  if (!scene().isInputEnabled()) return;
  placementLog("f_lotate");
  const int mode = ctx_.user_ ? ctx_.user_->actionMode() : 0;
  if (isPlacementMode(mode)) {
    // There is no tile yet, so only the cursor turns; accept reads flipOn() when it makes the
    // tile.
    if (ctx_.waku_) ctx_.waku_->flip();
  } else if (mode == toInt(ActionMode::Move)) {
    if (ctx_.movingtile && ctx_.mapU_) {
      // The picked-up object has left the map, so the mirror may find no sprite to turn; the
      // record turns all the same, or the object would go down unflipped.
      const bool before = ctx_.movingtile->flip();
      ctx_.mapU_->tileMirror(*ctx_.movingtile);
      // Turned by hand only if the mirror left the record unchanged; doing it in both cases would
      // turn the object back again.
      if (ctx_.movingtile->flip() == before) ctx_.movingtile->setFlip(!before);
    }
    if (ctx_.waku_) ctx_.waku_->flip();
    VLUtil::questCheck(0, QuestType::MoveOrFlip);
  }
  playSound("toss.caf");
}

// ---- warehouse and sale ---------------------------------------------------------------------

void FarmPlacement::btnWareHouseCallback(eng::Node*) {
  if (!scene().isInputEnabled() || !ctx_.user_) return;
  // With an object in hand its own id counts; the selected id may belong to something chosen
  // earlier.
  const int id = ctx_.movingtile ? ctx_.movingtile->ID() : ctx_.user_->selectedID();
  const int effect = placementItemInt(id, "effect_code");
  if (isInfoWindowItem(effect) || placementItemInt(id, "sd_type") <= 1) {
    placementMessage("n136title", "n136content");
    return;
  }
  // Counterpart of the effectCheck call made when a piece is placed: the stored piece has left the
  // farm.
  if (ctx_.winU_) ctx_.winU_->effectDeleteCheck(id);
  if (UserData* d = recordOf(ctx_.user_)) {
    fnd::Dict& stock = d->warehouse();
    const fnd::Value key(std::to_string(id));
    const int n = stock.get(key).intValue();
    stock.set(key, fnd::Value(n + 1));
    // n is the count before this piece was added, so the list is rebuilt only for the first one (0
    // becomes 1) of an item without sell_flag.
    if (n < 1 && !placementItem(id).get("sell_flag").boolValue() && ctx_.winU_) ctx_.winU_->initMarketArray();
  }
  ctx_.user_->saveSettings();
  ctx_.enableMoveTool_ = true;
  scene().removeChildByTag(kLevelLabelTag);
  ctx_.hud->windowMake();
  changeDefaultMode();
  scene().sortAllChildren();
  // The object left the map when it was picked up; the warehouse holds it now.
  ctx_.movingtile = nullptr;
  ctx_.moveFlag = false;
}

// Only asks the question; the map, the record and the coins do not change until sellOutCallback
// runs.
void FarmPlacement::sellCheckWindowMake() {
  scene().stopAllActions();
  if (scene().getChildByTag(kSellWindowTag) || !ctx_.user_) return;
  const int id = ctx_.movingtile ? ctx_.movingtile->ID() : ctx_.user_->selectedID();
  playSound("button_tap1.caf");
  if (isInfoWindowItem(placementItemInt(id, "effect_code"))) {
    placementMessage("n94title", "n94content");
    return;
  }
  scene().setIsInputEnabled(false);
  if (VLUImessageWindowLayer::isShowing(&scene(), VLTileBaseClass::kDialogTag)) return;
  auto box = VLUImessageWindowLayer::yesNoMessageWithLayer(&scene(), fnd::localized("n2title"), fnd::localized("n2content"),
                                                           VLUImessageWindowLayer::kSellConfirmation);
  scene().addChild(box.get(), VLUImessageWindowLayer::kZOrder, VLTileBaseClass::kDialogTag);
}

void FarmPlacement::sellOutCallback(eng::Node*) {
  if (!ctx_.user_) return;
  scene().removeChildByTag(kExitButtonTag);
  UserData* d = recordOf(ctx_.user_);
  // Holds its own reference, because ctx_.movingtile is cleared below while the tile is still
  // being worked with. It is null when nothing was picked up, and then no tile is deleted.
  fnd::RefPtr<TileData> copy = ctx_.movingtile;
  const int r = copy ? copy->ID() : ctx_.user_->selectedID();
  if (copy) {
    // Selling a field lowers the number of fields held, never below zero.
    if (isFieldState(copy->GID()) && d) d->setHatake_num(std::max(0, d->hatake_num() - 1));
    if (copy->GID() == toInt(TileState::CharacterDecoration)) {
      // A character goes back to the gallery: it is unlocked again and gives no coins.
      if (d) d->charaUnlockStatus().set(fnd::Value(std::to_string(r)), fnd::Value(toInt(CharaUnlockState::Unlocked)));
      ctx_.user_->saveSettings();
      if (ctx_.winU_) ctx_.winU_->effectDeleteCheck(r);
      if (ctx_.mapU_) ctx_.mapU_->tileDelete(*copy);
      ctx_.movingtile = nullptr;
      ctx_.hud->windowMake();
      changeDefaultMode();
      scene().setIsInputEnabled(true);
      ctx_.moveFlag = false;
      return;
    }
    // Selling a limited item frees one purchase slot, undoing placementCountPurchase: with a count
    // of 2, one sale leaves 1.
    if (d && placementItemInt(r, "purchase_limit") > 0) {
      fnd::Dict& counts = d->purchaseNumber();
      const fnd::Value key(r);
      counts.set(key, fnd::Value(std::max(0, counts.get(key).intValue() - 1)));
    }
  }
  // Half the coin price, whatever the piece cost when it was bought.
  const int refund = placementItemInt(r, "cost_coin") / 2;
  playSound("bur_sell.m4a");
  if (copy) {
    if (ctx_.winU_) ctx_.winU_->effectDeleteCheck(r);
    if (ctx_.mapU_) ctx_.mapU_->tileDelete(*copy);
  }
  playSound("sell_object.caf");
  scene().removeChildByTag(kLevelLabelTag);
  VLUtil::questCheck(r, QuestType::SellItem);
  ctx_.hud->windowMake();
  changeDefaultMode();
  // No xp is given for a sale. The halving drops the remainder, so a cost_coin of 101 pays back
  // 50, and an item without a coin price pays back 0.
  ctx_.hud->statusUp(0, refund);
  scene().setIsInputEnabled(true);
  ctx_.moveFlag = false;
  ctx_.movingtile = nullptr;
}

// ---- presents and roulette prizes -----------------------------------------------------------

bool FarmPlacement::changePresentMode(int itemId) { return enterGiftPlacement(itemId, false); }

bool FarmPlacement::changeRouletteMode(int itemId) { return enterGiftPlacement(itemId, true); }

// True means the player now has the piece at the cursor and has to accept or cancel it. False does
// not always mean failure: a flying decoration is already on the map at that point.
bool FarmPlacement::enterGiftPlacement(int itemId, bool prize) {
  if (itemId == 0 || !ctx_.user_) return false;
  scene().setIsInputEnabled(true);
  const fnd::Value& row = placementItem(itemId);
  if (!row.isDict()) {
    fnd::logError(kTag, "no item " + std::to_string(itemId) + " to place");
    return false;
  }
  const int sd = row.get("sd_type").intValue();
  const int sizeType = row.get("size_type").intValue();
  const int size = row.get("size").intValue();
  const std::string picture = row.get("anime3_file").stringValue();
  ctx_.user_->setSelectedID(itemId);

  // Must come before the action mode is set below, as the test needs the old mode. The cursor is
  // centred only when coming from normal mode; during a running placement it stays where the
  // player left it.
  if (ctx_.user_->actionMode() == toInt(ActionMode::Normal)) ctx_.input->cursorToScreenCentre(size);

  // The default for sort 2; sorts 4 and 7 replace it in their own cases. Accept later derives the
  // tile state from this mode, so a wrong mode here would make the wrong kind of tile.
  ctx_.user_->setActionMode(toInt(ActionMode::PlaceDecoration));
  switch (sd) {
    case 2:
      if (ctx_.waku_) ctx_.waku_->setDecoMode(picture, size, sizeType);
      break;
    case 4:
      ctx_.user_->setActionMode(toInt(ActionMode::PlaceAnimatedDecoration));
      if (ctx_.waku_) ctx_.waku_->setAnimationDecoMode(row.get("thmb_file").stringValue(), size, sizeType);
      break;
    case 7:
      ctx_.user_->setActionMode(toInt(ActionMode::PlaceRoad));
      if (ctx_.waku_) ctx_.waku_->setDecoMode(picture, size, sizeType);
      break;
    case 5: {
      // A flying decoration needs no place: it joins the others on the map at once.
      if (UserData* d = recordOf(ctx_.user_)) {
        fnd::Array& decos = d->AnimationDecos();
        decos.push_back(fnd::Value(std::to_string(itemId)));
        // The index is that of the entry just added: with three decorations before, the list has
        // four and the new one is number 3.
        if (ctx_.mapU_) ctx_.mapU_->putAnimationDeco(itemId, int(decos.size()) - 1);
      }
      return false;
    }
    default:
      fnd::logWarning(kTag, "item " + std::to_string(itemId) + " of sort " + std::to_string(sd) + " cannot be placed");
      return false;
  }
  // Shows at once whether the starting tile is free, before the cursor has been moved.
  if (ctx_.waku_ && ctx_.mapU_) ctx_.waku_->setOK(ctx_.mapU_->AreaEmptyCheck(ctx_.mapU_->tilePoint, size));
  if (prize) {
    ctx_.input->moveSelectorMenu();
    ctx_.hud->allWindowDeleteForRoulette();
  } else {
    ctx_.hud->allWindowDeleteForPresent();
    if (ctx_.popup_) ctx_.popup_->setSelectorFlag(5);
    ctx_.input->moveSelectorMenu();
  }
  return true;
}
