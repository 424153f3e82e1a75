/*
 * Opens the shop window that sells jewel and coin packs, and grants its free rows on the spot.
 * Opening sorts the market rows into tabs, reads the running sale and then builds the window,
 * whose table draws its cards from the current tab's rows. A tapped card either sends a request to
 * the store client or raises the balance directly, and a free grant also closes the window.
 * Scrolling and balance changes meet in one handler that refreshes the scroll hints and the status
 * strip. The user's purchasing flag is shared by buying and closing: while it is false, neither a
 * card nor the close button responds.
 */
#include "UILayers/VLUIjewelLayer.h"

#include <algorithm>

#include "Data/BalanceSum.h"
#include "Data/UserLanguage.h"
#include "GameContext.h"
#include "InAppPurchaseClient.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLFirstPaidSaleLayer.h"
#include "UILayers/VLSaleLayer.h"
#include "UILayers/VLUImessageWindowLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "tessaly/NetworkClass.h"

namespace {

constexpr const char* kTabIcons[3] = {"heart_large.png", "coin_large.png", "satchel_icon.png"};
// The upper limit of each tab's picture scale, in the same tab order as the file names above;
// fillCell lowers it further when the picture would measure more than kIconFit.
constexpr float kTabIconScale[3] = {1.4f, 1.4f, 0.75f};
constexpr float kIconFit = 40;  // the most a card's picture may measure, to leave the bonus its room
// The sale tag's pulse: between these scales of its 40-point picture it stays in its corner.
constexpr float kSaleBadgeSmallest = 0.6f, kSaleBadgeLargest = 0.75f;
const eng::Color3B kBrown{84, 39, 4}, kRed{255, 0, 0}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

using storewin::label;
using storewin::picture;

void playEffect(const char* name) { eng::AudioEngine::shared().playEffect(name); }

// May be null, so each use tests it. The tap and close events then fall back to VLUtil::logEvent,
// which for a tap leaves out the row's id, while the purchase event of a free grant is simply not
// sent.
NetworkClass* network() { return VLUtil::sharedNetWork(); }

}  // namespace

// Hands the layer back whatever initWithLayer answered. With an empty price list the caller gets a
// layer that has no window, and the message stands on the opener instead.
fnd::RefPtr<VLUIjewelLayer> VLUIjewelLayer::layerWithLayer(VLUILayer* opener) {
  auto layer = fnd::makeRef<VLUIjewelLayer>();
  layer->initWithLayer(opener);
  return layer;
}

VLUIjewelLayer::~VLUIjewelLayer() {
  // Normally onExit has already done this, but a layer that never went on stage gets no onExit,
  // and the observers capture a plain `this`. The table likewise was given this layer as data
  // source and delegate, so both are cleared in case something else still holds the table.
  stopObserving();
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

// False means there was no base layer, user or player record. An empty price list still gives
// true, but leaves built_ unset, and observeChange, the first-purchase offer and onExit's flag
// reset all depend on built_.
bool VLUIjewelLayer::initWithLayer(VLUILayer* opener) {
  if (!VLUILayer::init()) return false;
  setSendLayer(opener);
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  if (!user || !d) return false;
  if (d->priceList().empty()) {
    // isShowing keeps a second message from being stacked on an opener that already has one.
    if (opener && !VLUImessageWindowLayer::isShowing(opener)) {
      auto box = VLUImessageWindowLayer::messageWithLayer(opener, fnd::localized("n137title"), fnd::localized("n137content"));
      opener->addChild(box.get(), VLUImessageWindowLayer::kZOrder, VLUImessageWindowLayer::kPanelTag);
    }
  } else {
    user->setJewelwindowFlag(true);
    openOver(opener);
    selectedTab_ = currentTab_ = 0;

    if (const fnd::Array* all = user->JewelMarketArray().array())
      for (const fnd::Value& r : *all) {
        // Column values 1 to 3 become tabs 0 to 2, so a row with 2 lands in rows_[1], the coin
        // tab. Rows with other values are dropped and appear nowhere.
        const int group = r.get("spare1").intValue();
        if (group >= 1 && group <= 3) rows_[size_t(group - 1)].push_back(r);
      }

    VLSaleLayer::checkValidation();
    // The sale must be read before buildWindow, because the tab badges, the card tags and the
    // product ids all come from these fields. Within the block, saleIds_ has to be filled before
    // tabSale_, since isSaleRow searches it.
    existSale_ = VLSaleLayer::checkSaleType(int(SaleType::JewelPacks));
    if (existSale_ && !d->saleInfo().empty()) {
      const fnd::Value& record = d->saleInfo().front();
      salePercentage_ = record.get("sale_percentage").intValue();
      for (const char* key : {"sale_id1", "sale_id2", "sale_id3"}) saleIds_.push_back(record.get(key).intValue());
      for (int tab = 0; tab < 3; ++tab)
        tabSale_[size_t(tab)] = std::any_of(rows_[size_t(tab)].begin(), rows_[size_t(tab)].end(),
                                            [this](const fnd::Value& r) { return isSaleRow(r); });
    }
    buildWindow();
    built_ = true;
  }
  // The offer goes over a built shop when no purchase time is recorded and the flag is down. The
  // flag is lowered below on each opening that gets this far, so raising it holds the offer back
  // for one opening only.
  if (!d->LastPurchaseTime() && !user->popupFirstPaidSaleflag() && built_) {
    auto offer = VLFirstPaidSaleLayer::layerWithLayer2(this);
    addChild(offer.get(), kFirstPaidSaleZ, kFirstPaidSaleTag);
  }
  user->setPopupFirstPaidSaleflag(false);
  return true;
}

void VLUIjewelLayer::buildWindow() {
  const storewin::ShopWindow window = storewin::addShopWindow(*this, kBackgroundTag);
  background_ = window.background;
  const eng::Size bs = background_->contentSize();
  const eng::Size frame = window.frame;
  const eng::Vec2 origin = window.origin;
  const float lw = window.borders.left, rw = window.borders.right;
  auto banner = picture("top_banner2.png");
  banner->setPosition({0.5f * bs.width, 0.74f * bs.height});
  background_->addChild(banner, 5);

  // Tabs.
  auto tabs = eng::Menu::create();
  tabs->setPosition({0, 0});
  background_->addChild(tabs, 150, kTabMenuTag);
  struct Tab {
    const char* file;
    float selected;
    eng::Vec2 at;
    void (VLUIjewelLayer::*push)();
  } tabDefs[2] = {{"heart_icon.png", 1.1f, {0.4125f, 0.75f}, &VLUIjewelLayer::pushGemTab},
                  {"coin_icon.png", 1.2f, {0.5875f, 0.74f}, &VLUIjewelLayer::pushCoinTab}};
  // Only two buttons are made, so tabMenu_[2] gets no item here and updateTabMenu has to test its
  // entries for null.
  for (int i = 0; i < 2; ++i) {
    const Tab& t = tabDefs[i];
    auto normal = picture(t.file);
    auto selected = picture(t.file);
    selected->setScale(t.selected);
    // The item shows one of the two sprites at a time, so both carry the badge; otherwise it would
    // vanish when the tab is selected.
    if (tabSale_[size_t(i)])
      for (eng::Sprite* s : {normal.get(), selected.get()}) storewin::addTabSaleBadge(*s, 1);
    // The method pointer is copied into the callback because `t` refers to a local array that is
    // gone by the time the button is tapped.
    auto item = eng::ImageMenuItem::create(normal.get(), selected.get(),
                                           [this, push = t.push](eng::MenuItem*) { (this->*push)(); });
    item->setPosition({t.at.x * bs.width, t.at.y * bs.height});
    tabs->addChild(item);
    tabMenu_[size_t(i)] = item;
  }
  // currentTab_ is already 0, so no tab change will highlight the first button; it is done by
  // hand.
  tabMenu_[0]->selected();

  auto closeMenu = eng::Menu::create();
  closeMenu->setPosition({0, 0});
  addChild(closeMenu, 5, kCloseMenuTag);
  auto close = storewin::button("exit_button.png", 1.0f, 1.1f, [this](eng::MenuItem* s) { jewelCancelCallback(s); });
  close->setAnchorPoint({1, 1});
  close->setPosition({origin.x + frame.width - 8, origin.y + frame.height - 7});
  closeMenu->addChild(close);

  // The scroll hints at the frame's edges, drawn over the cards (the table is a later child of
  // the window than the background), as the decoration shop shows its own.
  const storewin::CardRow row = storewin::cardRow(origin.x + lw, origin.x + frame.width - rw, kCellSize.width);
  const storewin::ScrollHints hints = storewin::addScrollHints(*this, row, origin.y + 0.4375f * frame.height, kScrollHintZ);
  arrowL_ = hints.left, arrowR_ = hints.right, hintGuard_ = hints.guard;

  statusUpdate();

  tableView_ = eng::TableView::create(this, {row.width, kCellSize.height});
  tableView_->setDirection(eng::ScrollView::Direction::Horizontal);
  // The table is as wide as a row of whole cards and comes to rest on card edges, so no card stays
  // cut at the frame. The scroll hints use the same card width.
  storewin::restOnWholeCards(*tableView_, kCellSize.width);
  tableView_->setDelegate(this);
  tableView_->setPosition({row.x, origin.y + 0.203f * frame.height});
  addChild(tableView_, 6);
  // The handler is set before the first load, but observeChange returns at once until
  // initWithLayer sets built_, after this method is done.
  tableView_->onScroll = [this](eng::ScrollView&) { observeChange(); };
  tableView_->reloadData();
  playEffect("ding.caf");

  if (UserData* d = VLUtil::sharedUserData()) {
    for (const char* key : {"Jewel", "Gold"})
      observers_.push_back(d->observe(key, [this](std::string_view, int64_t, int64_t) { observeChange(); }));
  }
  // The window starts hidden and tiny, then pops to 1.1 and settles at 1.0, 0.19 s in all.
  setVisible(false);
  setScale(0.01f);
  runAction(eng::Sequence::create({eng::Show::create(), eng::ScaleTo::create(0.15f, 1.1f), eng::ScaleTo::create(0.04f, 1.0f)}));
}

// May be called repeatedly: the tokens are cleared after use, so the destructor's call after
// onExit finds nothing left to remove.
void VLUIjewelLayer::stopObserving() {
  if (UserData* d = VLUtil::sharedUserData())
    for (UserData::ObserverToken t : observers_) d->unobserve(t);
  observers_.clear();
}

// ---------------------------------------------------------------------------------------------
// Rows

const fnd::Value* VLUIjewelLayer::row(int tab, int index) const {
  if (tab < 0 || tab > 2 || index < 0 || index >= int(rows_[size_t(tab)].size())) return nullptr;
  return &rows_[size_t(tab)][size_t(index)];
}

bool VLUIjewelLayer::isSaleRow(const fnd::Value& r) const {
  return existSale_ && std::find(saleIds_.begin(), saleIds_.end(), r.get("id").intValue()) != saleIds_.end();
}

// The card's price and the store request both go through here, so the player is charged for the
// product whose price was shown. The sale figure is in tenths of a percent: 200, shown as 20% off,
// takes "spare4" and 400 takes "spare5". Any other figure keeps the ordinary product.
std::string VLUIjewelLayer::productOf(const fnd::Value& r) const {
  if (isSaleRow(r)) {
    if (salePercentage_ == 400) return r.get("spare5").stringValue();
    if (salePercentage_ == 200) return r.get("spare4").stringValue();
  }
  return r.get("product_id").stringValue();
}

// A limit below 1 means no limit. With a limit of 1, a count of 0 leaves the row open and the
// first counted purchase closes it. The count is keyed by the integer id, the same key the free
// grant writes.
bool VLUIjewelLayer::isSoldOut(const fnd::Value& r) const {
  const int limit = r.get("purchase_limit").intValue();
  UserData* d = VLUtil::sharedUserData();
  return limit >= 1 && d && d->jewelPurchaseNumber().get(fnd::Value(r.get("id").intValue())).intValue() >= limit;
}

// ---------------------------------------------------------------------------------------------
// Tabs

void VLUIjewelLayer::setSelectedTab(int tab) {
  if (tab == selectedTab_) return;
  selectedTab_ = tab;
  updateTabMenu(tab);
}

void VLUIjewelLayer::updateTabMenu(int tab) {
  if (tab < 0 || tab > 2) return;
  // Tapping the tab already shown only restores its highlight; the cards are not reloaded and the
  // scroll position stays.
  if (tab == currentTab_) {
    if (tabMenu_[size_t(tab)]) tabMenu_[size_t(tab)]->selected();
    return;
  }
  if (tabMenu_[size_t(currentTab_)]) tabMenu_[size_t(currentTab_)]->unselected();
  if (tabMenu_[size_t(tab)]) tabMenu_[size_t(tab)]->selected();
  // Must change before reloadData, because the cell count and the cells are both read from
  // currentTab_. The offset goes back to x = 0 so that the new tab starts at its first card
  // instead of at a place the old, perhaps longer, row had reached.
  currentTab_ = tab;
  if (!tableView_) return;
  tableView_->setContentOffset({0, tableView_->contentOffset().y});
  tableView_->reloadData();
}

void VLUIjewelLayer::pushGemTab() {
  if (!isInputEnabled()) return;
  if (currentTab_ != 0) playEffect("button_tap1.caf");
  updateTabMenu(0);
}

void VLUIjewelLayer::pushCoinTab() {
  if (!isInputEnabled()) return;
  if (currentTab_ != 1) playEffect("button_tap1.caf");
  updateTabMenu(1);
}

void VLUIjewelLayer::pushCropTab() {
  if (!isInputEnabled()) return;
  playEffect("button_tap1.caf");
  updateTabMenu(2);
}

// ---------------------------------------------------------------------------------------------
// Cells

unsigned VLUIjewelLayer::numberOfCellsInTableView(eng::TableView&) {
  return unsigned(rows_[size_t(currentTab_)].size());
}

fnd::RefPtr<eng::TableViewCell> VLUIjewelLayer::table(eng::TableView& table, unsigned index) {
  fnd::RefPtr<eng::TableViewCell> cell = table.dequeueCell();
  if (!cell) cell = eng::TableViewCell::create();
  // A reused cell still carries its former card, perhaps with a sold-out cover or a sale tag, so
  // it is emptied before being filled.
  cell->removeAllChildren();
  const fnd::Value* r = row(currentTab_, int(index));
  if (!r) return cell;
  auto content = eng::Node::create();
  // The 110-point card in the middle of its cell: whole inside a row of whole cells.
  content->setPosition({4, 0});
  cell->addChild(content, 0, kCellContentTag);
  fillCell(content.get(), *r);
  return cell;
}

void VLUIjewelLayer::fillCell(eng::Node* content, const fnd::Value& r) {
  UserData* d = VLUtil::sharedUserData();
  User* user = VLUtil::sharedUser();
  UserLanguage* language = user ? user->language() : nullptr;
  const int tab = currentTab_;
  auto back = picture("frame_back.png");
  back->setAnchorPoint({0, 0});
  content->addChild(back, 0);

  // Top to bottom inside the rim: the pack's name, its picture (with the bonus beside it, never
  // over it), the amount and the price; each text fitted to its row.
  const std::string descriptionKey = language ? language->description() : "description_en";
  auto caption = label(r.get(fnd::Value(descriptionKey)).stringValue(), {90, 22}, 10, kBrown);
  caption->setPosition({55, 106});
  caption->fitInto({90, 22});
  content->addChild(caption, 2);
  const int bonus = r.get("discount_percentage").intValue();
  auto icon = picture(kTabIcons[tab]);
  const eng::Size is = icon->contentSize();
  const float longer = std::max(is.width, is.height);
  // A heart picture 50 points long gets min(1.4, 40 / 50) = 0.8 and measures 40; one of 20 points
  // stops at 1.4 and measures 28. An empty picture keeps the tab's scale, which avoids a division
  // by zero.
  icon->setScale(longer > 0 ? std::min(kTabIconScale[tab], kIconFit / longer) : kTabIconScale[tab]);
  // Beside a bonus, a 40-point picture centred at 36 ends at 56, and the 42-point bonus text
  // centred at 81 begins at 60.
  icon->setPosition({bonus != 0 ? 36.0f : 55.0f, 78});
  content->addChild(icon, 1);
  // A pack on sale moves its figures left of the sale's tag, which pulses on their right.
  const bool onSale = isSaleRow(r) && salePercentage_ / 10 != 0;
  // On sale the figures span 42 ± 34, from 8 to 76. The 40-point tag at its largest scale, 0.75,
  // is 30 wide and centred at 92, so it begins at 77. Changing a width, a position or the pulse
  // limits means redoing this sum.
  const float figuresX = onSale ? 42 : 55, figuresWidth = onSale ? 68 : 94;
  auto amount = label("+" + std::to_string(r.get("virtual_currency").intValue()), {figuresWidth, 22}, 18, kBrown);
  amount->setPosition({figuresX, 48});
  amount->fitInto({figuresWidth, 22});
  content->addChild(amount, 2);
  const std::string product = productOf(r);
  // A free grant (no store tier) says it is free where a pack shows its price, the word the bean
  // pot's free mix uses.
  const std::string price = r.get("tier").intValue() == 0 ? fnd::localized("hybrid08")
                            : d && !product.empty()       ? d->priceList().get(fnd::Value(product)).stringValue()
                                                          : "";
  auto priceLabel = label(price, {figuresWidth, 18}, 15, kBrown);
  priceLabel->setPosition({figuresX, 27});
  priceLabel->fitInto({figuresWidth, 18});
  content->addChild(priceLabel, 2, kCellPriceTag);

  if (bonus != 0) {
    const std::string prefix = language ? language->prefix() : "en";
    const std::string text = fnd::str::format("%d\xEF\xBC\x85\n %@", {bonus, r.get(fnd::Value("discount_" + prefix)).stringValue()});
    if (auto l = VLUtil::borderingText(text, kRed, kWhite, 10)) {
      l->setPosition({81, 78});
      l->fitInto({42, 30});
      content->addChild(l, 3);
    }
  }
  // The cover at z 8 dims the texts and the picture, and the sold-out word lies above it at z 9. A
  // sale tag, at z 10, stays in front of both.
  if (isSoldOut(r)) {
    back->setColor({0, 0, 0});
    auto cover = picture("frame_back.png");
    cover->setOpacity(120);
    cover->setPosition({50, 53});
    content->addChild(cover, 8, kCellSoldOutTag);
    auto sold = label(fnd::localized("sh1text3"), {110, 30}, 20, kWhite);
    sold->setPosition({50, 53});
    content->addChild(sold, 9);
  }
  if (onSale) {
    // The tag pulses right of the jewels and the price it marks, never as large as to cover them.
    auto badge = picture("sale_percent_icon.png");
    badge->setScale(kSaleBadgeSmallest);
    badge->setPosition({92, 38});
    if (auto text = VLUtil::borderingText(fnd::str::format("%d%%\noff !", {salePercentage_ / 10}), kWhite, kBlack, 16))
      storewin::addSaleBallWords(*badge, *text, 1);
    badge->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::ScaleTo::create(0.5f, kSaleBadgeLargest), eng::ScaleTo::create(0.5f, kSaleBadgeSmallest)})));
    content->addChild(badge, 10, kCellBadgeTag);
  }
}

void VLUIjewelLayer::table(eng::TableView&, eng::TableViewCell& cell) {
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  // purchasingFlag is true when the player is free to buy and false while a store request is under
  // way, the reverse of what its name suggests.
  if (!d || !user->purchasingFlag() || !isInputEnabled()) return;
  if (hintGuard_ && hintGuard_->lastTouchOnHint()) return;  // a tap on a scroll hint
  const fnd::Value* found = row(currentTab_, int(cell.idx()));
  if (!found) return;
  const fnd::Value r = *found;  // the rows may be rebuilt while the purchase is told
  const int id = r.get("id").intValue();
  // A sold-out card answers with a sound only; the tap is neither logged nor sent to the store.
  if (isSoldOut(r)) {
    playEffect("ding.caf");
    return;
  }
  if (NetworkClass* net = network()) net->logEventWithID("j_ipa", id);
  else VLUtil::logEvent("j_ipa");
  if (r.get("tier").intValue() != 0) {
    InAppPurchaseClient* store = GameContext::runningStore();
    if (!store) {
      fnd::logError("shop", "a paid row was tapped but the game has no store client");
      return;
    }
    // Lowered before the request goes out, so that no second card can be bought and the window
    // cannot be closed while the store is at work.
    user->setPurchasingFlag(false);
    store->setButtonPushed(true);
    store->inAppPurchaseRequest(id, productOf(r));
    return;
  }
  playEffect("sell_object.caf");
  const int64_t amount = r.get("virtual_currency").longLongValue();
  if (currentTab_ == 0) {
    d->setJewel(balance::sum(d->Jewel(), amount, "the jewel balance"));
    d->setTotal_jewel_gained(balance::sum(d->total_jewel_gained(), amount, "the jewels gained"));
  } else if (currentTab_ == 1) {
    d->setGold(balance::sum(d->Gold(), amount, "the coin balance"));
    d->setTotal_coin_gained(balance::sum(d->total_coin_gained(), amount, "the coins gained"));
  }
  // Only the free grant is counted here; a paid row has already returned above, with its count
  // untouched.
  if (r.get("purchase_limit").intValue() >= 1) {
    const fnd::Value key(id);
    d->jewelPurchaseNumber().set(key, fnd::Value(d->jewelPurchaseNumber().get(key).intValue() + 1));
  }
  if (NetworkClass* net = network()) net->purchaseEvent("purchase_market_sale", id, "", 0, 0, 0);
  user->setPurchasingFlag(true);
  // Closing turns the window's input off at once, so a further tap during the closing animation
  // cannot grant the row again. The purchasing flag has to be true by now, or the close would be
  // refused.
  jewelCancelCallback(nullptr);
  statusUpdate();
}

// ---------------------------------------------------------------------------------------------
// Hints, strip and closing

void VLUIjewelLayer::observeChange() {
  if (!built_) return;
  if (tableView_) storewin::showScrollHints(arrowL_.get(), arrowR_.get(), *tableView_, kCellSize.width);
  statusUpdate();
}

void VLUIjewelLayer::statusUpdate() {
  // The strip is rebuilt only when a figure on it changed (scrolling asks on every frame).
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  // Only the first two figures have observers. A change in the other two reaches the strip with
  // the next scroll or balance change.
  const std::array<int64_t, 4> shown = {d ? d->Gold() : 0, d ? d->Jewel() : 0, d ? d->mushroomMirel() : 0,
                                        user ? user->satchelCapacity() : 0};
  if (statusBar_ && statusBar_->parent() && shown == stripFigures_) return;
  stripFigures_ = shown;
  if (statusBar_) statusBar_->removeFromParentAndCleanup(true);
  statusBar_ = VLUtil::marketStatusBar();
  // Without a bar the next call tries again, even with equal figures, because the test above also
  // asks for a bar that is in place.
  if (!statusBar_) return;
  statusBar_->setAnchorPoint({0, 1});
  const eng::Size win = VLUtil::winSize();
  // On a pad the strip sits 8 points inside the top-left corner of the centred background: with a
  // 1024-point screen and an 800-point background, x is 512 - 400 + 8 = 120. Elsewhere it takes
  // the corner of the screen.
  if (VLUtil::isPad() && background_) {
    const eng::Size bs = background_->contentSize();
    statusBar_->setPosition({win.width / 2 - bs.width / 2 + 8, win.height / 2 + bs.height / 2 - 8});
  } else {
    statusBar_->setPosition({8, win.height - 8});
  }
  addChild(statusBar_, kStatusBarZ);
}

void VLUIjewelLayer::jewelCancelCallback(eng::Node*) {
  // Input goes off further down, so a second tap on the close button ends here and the closing
  // action runs once.
  if (!isInputEnabled()) return;
  User* user = VLUtil::sharedUser();
  if (user && !user->purchasingFlag()) return;
  if (tableView_) tableView_->onScroll = nullptr;
  if (NetworkClass* net = network()) net->logEvent("j_close");
  else VLUtil::logEvent("j_close");
  if (tableView_) tableView_->setTouchEnabled(false);
  setIsInputEnabled(false);
  playEffect("button_tap2.caf");
  // The callback's reference keeps the layer alive until the animation has ended and
  // marketDeleteCallback has run.
  fnd::RefPtr<VLUIjewelLayer> keep(this);
  runAction(VLUtil::popupDisappearAction(eng::CallFunc::create([keep] { keep->marketDeleteCallback(); })));
}

void VLUIjewelLayer::marketDeleteCallback() {
  restoreOpenerInput();
  if (User* user = VLUtil::sharedUser()) user->setJewelwindowFlag(false);
  if (tableView_) tableView_->setTouchEnabled(false);
  // Leaving the parent may release the last other reference, so this one keeps the object valid
  // until the method returns.
  fnd::RefPtr<VLUIjewelLayer> hold(this);
  removeFromParentAndCleanup(true);
}

void VLUIjewelLayer::onExit() {
  // A layer without a window never raised the flag, so built_ is tested below to keep it from
  // clearing the flag of another shop that is open.
  stopObserving();
  // However the shop leaves (closed, or taken away by the farm), no shop is open any more.
  if (User* user = VLUtil::sharedUser(); user && built_) user->setJewelwindowFlag(false);
  VLUILayer::onExit();
}
