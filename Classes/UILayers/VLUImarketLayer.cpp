/*
 * Builds the farm's market window and runs it until it closes. Opening gathers the sale and the
 * newly unlocked items, marks the tabs they touch, and only then builds the window, whose
 * measurements the buttons and the banner need. The selected tab and each tab's scroll position
 * live in User, not in the layer, so the table callbacks, the tab buttons and the next opening all
 * read the same state. Cards are drawn afresh from the player's market rows whenever the table
 * asks for them. The farm's input is off while the market is open, and the last step of closing
 * returns it.
 */
#include "UILayers/VLUImarketLayer.h"

#include <algorithm>

#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "Farm/FarmSprites.h"
#include "Farm/PopupSelector.h"
#include "Farm/SelectorAnimations.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLTileBaseClass.h"
#include "Farm/VLWindowUtility.h"
#include "InAppPurchaseClient.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLSaleLayer.h"
#include "UILayers/VLUIFlyingDecoInventoryLayer.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUImessageWindowLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "Util/VLUtilRules.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "tessaly/NetworkClass.h"

namespace {

constexpr const char* kLogTag = "market";
// Indexed by tab number. The same number picks the rows in marketArray, the sale and new marks and
// the remembered scroll position, so the order here has to match the order of the rows.
constexpr const char* kTabIcons[VLUImarketLayer::kTabs] = {"cakes_icon.png",  "candy_icon.png",
                                                          "pastries_icon.png", "tables_icon.png",
                                                          "gates_fences_icon.png", "nature_icon.png"};
const eng::Color3B kBlack{0, 0, 0};

using storewin::label;
using storewin::picture;

void playEffect(const char* name) { eng::AudioEngine::shared().playEffect(name); }
NetworkClass* network() { return VLUtil::sharedNetWork(); }
// Logs through the network client when there is one, otherwise through VLUtil, so the event is
// passed on in both cases.
void usage(std::string_view event) {
  if (NetworkClass* n = network()) n->logEvent(event);
  else VLUtil::logEvent(event);
}

// Tabs 0 to 2 use the crop layout of a card, tabs 3 to 5 the decoration layout with a description.
bool isCropTab(int tab) { return tab >= 0 && tab <= 2; }

// "%d %@" of a growth time: seconds, minutes, hours or days, whole units.
std::string growthText(int seconds) {
  // Whole-number division drops the remainder: 90 seconds reads as 1 minute and 5400 seconds as 1
  // hour. A value equal to a limit moves to the larger unit, so 60 is already 1 minute.
  if (seconds < 60) return fnd::str::format("%d %@", {seconds, fnd::localized("sec")});
  if (seconds < 3600) return fnd::str::format("%d %@", {seconds / 60, fnd::localized("min")});
  if (seconds < 86400) return fnd::str::format("%d %@", {seconds / 3600, fnd::localized("hr")});
  return fnd::str::format("%d %@", {seconds / 86400, fnd::localized("day")});
}

// Where a card's parts stand, top to bottom, inside its rim: the name, the picture (a decoration's
// fitted to its room), the price or stock row, and a decoration's description in the room left
// below. Each text is kept inside its own row.
struct CardRows {
  // Heights in the card's own coordinates, measured from its bottom edge. A zero marks a part that
  // the layout does not use: crops have a fixed picture scale and no description, decorations have
  // no growing time.
  float name, picture, pictureFit, growth, price, description;
};
constexpr CardRows kCropRows{105, 67, 0, 34, 20, 0};
constexpr CardRows kDecoRows{107, 75, 48, 0, 46, 21};
constexpr eng::Size kNameBox{92, 22}, kPriceBox{44, 14}, kDescriptionBox{94, 26};
// The growing time's line under a crop's picture.
constexpr eng::Size kGrowthBox{80, 12};
constexpr int kLockedPictureFit = 30;  // a locked card's picture, set aside for its level

}  // namespace

// ---------------------------------------------------------------------------------------------
// Prices

int VLUImarketLayer::saleRatioOf(int salePercentage) { return std::clamp(salePercentage / 10, 0, 100); }

// The ratio is the whole percentage that saleRatioOf made by dividing the stored one by 10, so it
// is multiplied back for VLSaleLayer. A stored 250 becomes 25 on the badge and 250 here; a stored
// 255 also ends as 250, so badge and price agree.
int VLUImarketLayer::salePrice(int cost, int ratio) { return VLSaleLayer::salePrice(cost, ratio * 10); }

// ---------------------------------------------------------------------------------------------
// Opening

fnd::RefPtr<VLUImarketLayer> VLUImarketLayer::layerWithMapLayer(VLTileBaseClass* farm) {
  auto layer = fnd::makeRef<VLUImarketLayer>();
  // A failed start gives the opener null, and the half-made layer is released with the local
  // reference.
  if (!layer->initWithMapLayer(farm)) return nullptr;
  return layer;
}

VLUImarketLayer::~VLUImarketLayer() {
  // The table points back at this layer as its data source, delegate and scroll listener. The
  // links are cut here so that a table still held elsewhere cannot call into a destroyed layer.
  if (tableView_) {
    tableView_->onScroll = nullptr;
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

// Null when there is no opener or it is not a farm, so callers test the result before using it.
VLTileBaseClass* VLUImarketLayer::mainFarmScene() const { return dynamic_cast<VLTileBaseClass*>(sendLayer()); }

bool VLUImarketLayer::initWithMapLayer(VLTileBaseClass* farm) {
  if (!VLUILayer::init()) return false;
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  // Tested before anything is changed: a refused opening leaves the farm's input as it was.
  if (!farm || !user || !d) {
    fnd::logError(kLogTag, "the market needs a farm and a player");
    return false;
  }
  setSendLayer(farm);
  if (SelectorAnimations* waku = farm->waku()) waku->setFlipOn(false);
  // Has to come before addAnnouncement, whose banner reads the series number that is set here.
  markSeriesSeen();
  VLSaleLayer::checkValidation();
  setIsInputEnabled(true);
  // From here on the farm ignores taps. marketDeleteCallback2 or closeForFarmWindow gives the
  // input back, so a new way of closing must do the same.
  farm->setIsInputEnabled(false);

  lastUnlockedItem_.clear();
  for (const fnd::Value& v : d->lastUnlockedDeco()) {
    // Only the first 14 unlocked ids are taken; items after them get no "new" mark on the card or
    // the tab.
    if (lastUnlockedItem_.size() >= 14) break;
    lastUnlockedItem_.push_back(v.intValue());
  }
  // Only the first sale entry counts. It supplies up to three item ids and one percentage shared
  // by them.
  if (VLSaleLayer::checkSaleType(int(SaleType::MarketItems)) && !d->saleInfo().empty()) {
    const fnd::Value& sale = d->saleInfo().front();
    saleID_ = {sale.get("sale_id1").intValue(), sale.get("sale_id2").intValue(), sale.get("sale_id3").intValue()};
    saleRatio_ = saleRatioOf(sale.get("sale_percentage").intValue());
    // One matching row is enough to mark its tab. The rows are read without a null test because
    // the index stays below rowCount of the same tab. The marks must be complete before
    // buildWindow, which puts the badges on the tab buttons.
    for (int t = 0; t < kTabs; ++t)
      for (int i = 0, n = rowCount(t); i < n; ++i)
        if (std::find(saleID_.begin(), saleID_.end(), row(t, i)->get("id").intValue()) != saleID_.end())
          tabSale_[size_t(t)] = true;
  }
  for (int t = 0; t < kTabs; ++t)
    for (int i = 0, n = rowCount(t); i < n; ++i)
      if (std::find(lastUnlockedItem_.begin(), lastUnlockedItem_.end(), row(t, i)->get("id").intValue()) !=
          lastUnlockedItem_.end())
        tabNew_[size_t(t)] = true;

  // The order matters: buildWindow sets the frame, the origin and the status bar, and the two
  // calls after it place their parts by these. The banner in turn must exist before it is updated
  // and its ticks start.
  buildWindow();
  addFunctionButtons();
  addAnnouncement();
  updateLayer();
  announcement_->startTicks();
  built_ = true;

  setVisible(false);
  // Taps are ignored during the appearing motion; initialCallback turns input on at its end. The
  // callback holds a reference, so the layer lives at least as long as the pending action.
  setIsInputEnabled(false);
  fnd::RefPtr<VLUImarketLayer> keep(this);
  runAction(VLUtil::popupAppearAction(eng::CallFunc::create([keep] { keep->initialCallback(); })));
  playEffect("button_tap1.caf");
  return true;
}

void VLUImarketLayer::buildWindow() {
  User* user = VLUtil::sharedUser();
  UserData* d = user->status();
  const eng::Size win = VLUtil::winSize();
  const bool pad = VLUtil::isPad();
  // On a pad the market is a panel over a dimmed farm, so the cover is half transparent. On a
  // phone it fills the window and the cover is opaque.
  addChild(eng::ColorLayer::create(pad ? eng::Color4B{0, 0, 0, 135} : eng::Color4B{234, 240, 206, 255}), 0);
  background_ = picture("shop_background.jpg");
  background_->setPosition({win.width / 2, win.height / 2});
  if (!pad) VLUtil::coverWindow(*background_);
  addChild(background_, 1, kBackgroundTag);
  const eng::Size bs = background_->contentSize();
  // The frame is the area the controls keep to: the background picture on a pad, the whole window
  // on a phone. For example, a 480 by 320 picture in a 1024 by 768 pad window gives an origin of
  // (272, 224).
  frame_ = pad ? bs : win;
  origin_ = pad ? eng::Vec2(win.width / 2 - bs.width / 2, win.height / 2 - bs.height / 2) : eng::Vec2();
  // The picture's own corner, which on a phone can lie outside the window because the picture is
  // enlarged to cover it. The top banner and the tabs are placed by the picture, not by the frame,
  // to stay aligned with its artwork.
  const eng::Vec2 picOrigin{win.width / 2 - bs.width / 2, win.height / 2 - bs.height / 2};

  const storewin::ShopBorders borders = storewin::addShopBorders(*this, origin_, frame_, 4);
  const float lw = borders.left, rw = borders.right;
  auto banner = picture("top_banner.png");
  banner->setPosition({picOrigin.x + bs.width / 2, picOrigin.y + 0.74f * bs.height});
  addChild(banner, 5);

  const storewin::CardRow row = storewin::cardRow(origin_.x + lw, origin_.x + frame_.width - rw, kCellSize.width);
  const storewin::ScrollHints hints = storewin::addScrollHints(*this, row, origin_.y + 0.4375f * frame_.height, 9);
  arrowL_ = hints.left, arrowR_ = hints.right, hintGuard_ = hints.guard;

  auto menu = eng::Menu::create();
  menu->setPosition({0, 0});
  addChild(menu, 5, kMenuTag);
  // Until the tutorial is finished there is no basket, jewel shop or exit button, so the player
  // cannot leave through them.
  if (d->tutorialFinished()) {
    auto basket = storewin::button("mushroom_icon.png", 1.1f, 1.21f, [this](eng::MenuItem* s) { satchelWindowMake(s); });
    basket->setPosition({origin_.x + 34, origin_.y + 31});
    menu->addChild(basket);
    auto jewel = storewin::button("heart_icon.png", 1.0f, 1.1f, [this](eng::MenuItem* s) { jewelWindowMake(s); });
    jewel->setPosition({origin_.x + frame_.width - 37, origin_.y + 33});
    menu->addChild(jewel);
    auto close = storewin::button("exit_button.png", 1.0f, 1.1f, [this](eng::MenuItem* s) { marketCancelCallback(s); });
    close->setAnchorPoint({1, 1});
    close->setPosition({origin_.x + frame_.width - 8, origin_.y + frame_.height - 7});
    menu->addChild(close);
  }

  for (int t = 0; t < kTabs; ++t) {
    auto normal = picture(kTabIcons[t]);
    normal->setScale(0.9f);
    auto pressed = picture(kTabIcons[t]);
    pressed->setScale(1.05f);
    // The badges go on both the normal and the pressed picture, otherwise they would vanish while
    // a tab is shown as selected.
    for (eng::Sprite* s : {normal.get(), pressed.get()}) {
      if (tabSale_[size_t(t)]) storewin::addTabSaleBadge(*s, 7);
      if (tabNew_[size_t(t)]) {
        auto mark = VLUtil::createNewIconWithAction();
        mark->setScale(0.75f);
        mark->setPosition({30, 50});
        s->addChild(mark, 7);
      }
    }
    auto item = eng::ImageMenuItem::create(normal.get(), pressed.get(), [this, t](eng::MenuItem*) { reloadTab(t); });
    // Subtracting 2.5 centres the six tabs on the picture: tab 0 stands at 0.1775 of its width and
    // tab 5 at 0.8225. A different number of tabs needs a different offset.
    item->setPosition({picOrigin.x + 0.5f * bs.width + (float(t) - 2.5f) * 0.129f * bs.width, picOrigin.y + 0.75f * bs.height});
    menu->addChild(item, 6, t);
    tabMenu_[size_t(t)] = item;
  }
  drawTabs();

  tableView_ = eng::TableView::create(this, {row.width, kCellSize.height});
  tableView_->setDirection(eng::ScrollView::Direction::Horizontal);
  storewin::restOnWholeCards(*tableView_, kCellSize.width);
  tableView_->setDelegate(this);
  // The table is placed by its bottom-left corner, as layers are.
  tableView_->setPosition({row.x, origin_.y + 0.203f * frame_.height});
  addChild(tableView_, 2);
  tableView_->reloadData();
  // The stored tab is brought into 0 to 5 and written back, since it is used as an index just
  // below and by the other methods.
  const int tab = std::clamp(user->selectedList(), 0, kTabs - 1);
  user->setSelectedList(tab);
  const fnd::Point at = user->memoryList()[size_t(tab)];
  tableView_->container()->setPosition({float(at.x), float(at.y)});
  // Attached after the remembered position is restored; the direct call at the end of this method
  // sets the arrows for that starting position.
  tableView_->onScroll = [this](eng::ScrollView&) { observePosition(); };
  statusUpdate();
  observePosition();
}

void VLUImarketLayer::initialCallback() {
  if (User* user = VLUtil::sharedUser()) user->saveSettings();
  setIsInputEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Rows and cards

const fnd::Value* VLUImarketLayer::row(int tab, int index) const {
  // Gives a pointer into the player's own array, not a copy, so use it at once and do not keep it
  // across a change of the rows. A bad tab or index, or a missing array, gives null.
  User* user = VLUtil::sharedUser();
  if (!user || tab < 0 || tab >= kTabs || index < 0) return nullptr;
  const fnd::Array* rows = user->marketArray()[size_t(tab)].array();
  if (!rows || index >= int(rows->size())) return nullptr;
  return &(*rows)[size_t(index)];
}

int VLUImarketLayer::rowCount(int tab) const {
  User* user = VLUtil::sharedUser();
  if (!user || tab < 0 || tab >= kTabs) return 0;
  const fnd::Array* rows = user->marketArray()[size_t(tab)].array();
  return rows ? int(rows->size()) : 0;
}

int VLUImarketLayer::stockOf(int id) const {
  UserData* d = VLUtil::sharedUserData();
  // The warehouse is keyed by the id written as text, while the unlock and purchase tables below
  // are keyed by the number. The two forms are not interchangeable.
  return d ? d->warehouse().get(fnd::Value(std::to_string(id))).intValue() : 0;
}

bool VLUImarketLayer::isSaleItem(int id) const {
  // A zero ratio means no sale, whatever the ids hold.
  return saleRatio_ != 0 && std::find(saleID_.begin(), saleID_.end(), id) != saleID_.end();
}

bool VLUImarketLayer::isAvailable(const fnd::Value& r) const {
  UserData* d = VLUtil::sharedUserData();
  const int id = r.get("id").intValue();
  // Holding at least one piece makes an item available even if it was never unlocked; otherwise
  // the unlock-all setting or the item's own unlock entry decides.
  return stockOf(id) >= 1 || (d && (d->UnlockAll() || d->marketUnlock().get(fnd::Value(id)).boolValue()));
}

bool VLUImarketLayer::isAtLimit(const fnd::Value& r) const {
  UserData* d = VLUtil::sharedUserData();
  const int limit = r.get("purchase_limit").intValue();
  // A limit of zero or less means unlimited. With a limit of 3, the third purchase reaches it and
  // the card is veiled.
  return d && limit >= 1 && d->purchaseNumber().get(fnd::Value(r.get("id").intValue())).intValue() >= limit;
}

std::string VLUImarketLayer::nameOf(const fnd::Value& r) const {
  User* user = VLUtil::sharedUser();
  // The language supplies the name of the row's field to read; without a language the English
  // field is used.
  const std::string key = user && user->language() ? user->language()->name() : "name_en";
  return r.get(fnd::Value(key)).stringValue();
}

unsigned VLUImarketLayer::numberOfCellsInTableView(eng::TableView&) {
  User* user = VLUtil::sharedUser();
  return user ? unsigned(rowCount(user->selectedList())) : 0;
}

fnd::RefPtr<eng::TableViewCell> VLUImarketLayer::table(eng::TableView& table, unsigned index) {
  // Cells are reused while scrolling, so the former card is removed before a new one is added;
  // otherwise cards would pile up in one cell. An index without a row leaves the cell empty.
  fnd::RefPtr<eng::TableViewCell> cell = table.dequeueCell();
  if (!cell) cell = eng::TableViewCell::create();
  cell->removeAllChildren();
  User* user = VLUtil::sharedUser();
  const fnd::Value* r = user ? row(user->selectedList(), int(index)) : nullptr;
  if (!r) return cell;
  auto card = picture("frame_back.png");
  card->setAnchorPoint({0, 0});
  cell->addChild(card, 0);
  fillCell(card.get(), *r, int(index));
  return cell;
}

void VLUImarketLayer::fillCell(eng::Node* card, const fnd::Value& r, int index) {
  // Relies on the caller having checked the user, and on the row belonging to the selected tab,
  // because the layout is chosen by that tab and not by the row.
  User* user = VLUtil::sharedUser();
  UserData* d = user->status();
  const int tab = user->selectedList();
  const int id = r.get("id").intValue();
  const int stock = stockOf(id);
  const bool available = isAvailable(r);
  const eng::Size cs = card->contentSize().width > 0 ? card->contentSize() : kCellSize;
  const int sd = r.get("sd_type").intValue();

  const CardRows& rows = isCropTab(tab) ? kCropRows : kDecoRows;
  const float mid = cs.width / 2;

  // Picture.
  fnd::RefPtr<eng::Sprite> pic;
  if (isCropTab(tab)) {
    // A locked crop hides behind a common dark picture, whereas a locked decoration still shows
    // its own.
    pic = VLUtil::animationDecoWithFile(available ? r.get("thmb_file").stringValue() : "dark_bean.png");
    pic->setScale(0.72f);
  } else {
    std::string file = r.get("anime3_file").stringValue();
    // These two kinds show their thumbnail instead of the animation picture. Whichever file is
    // chosen is then scaled to fit the decoration row's 48 points.
    if (sd == 5 || sd == 4) file = r.get("thmb_file").stringValue();
    pic = VLUtil::animationDecoWithFile(file);
    pic->setScale(VLUtil::autoScaleSprite(pic.get(), int(rows.pictureFit)));
  }
  pic->setPosition({mid, rows.picture});
  card->addChild(pic, 1);

  std::string name = r.get(fnd::Value(user->language() ? user->language()->name() : "name_en")).stringValue();
  // The rows hold a line break as a backslash followed by the letter n; it is turned into a real
  // break before the text is fitted.
  name = fnd::str::replace(name, "\\n", "\n");
  auto nameLabel = label(name, kNameBox, 10, kBlack);
  nameLabel->setPosition({mid, rows.name});
  nameLabel->fitInto(kNameBox);
  // A decoration with a function carries its band across the card's top corner: the name keeps
  // to the room left of it.
  if (const eng::Node* band = addFunctionBand(*card, r)) {
    // Example on a card 118 wide: the name's room runs from 13 to 105. If the band begins at 80,
    // the right end becomes 78, so the name is centred at 45.5 and fitted into a width of 65.
    const float left = mid - kNameBox.width / 2, right = std::min(mid + kNameBox.width / 2, band->boundingBox().minX() - 2);
    nameLabel->setPosition({(left + right) / 2, rows.name});
    nameLabel->fitInto({right - left, kNameBox.height / 2});  // one line, clear of the picture
  }
  card->addChild(nameLabel, 3);

  const bool onSale = isSaleItem(id);
  // A card carries one mark at most: an item that is both on sale and newly unlocked shows only
  // the sale badge.
  if (onSale) {
    auto badge = picture("sale_percent_icon.png");
    badge->setScale(0.5f);
    badge->setPosition({95, 45});
    storewin::addSaleBallWords(*badge, *label(fnd::str::format("%d%%\noff !", {saleRatio_}), {56, 50}, 16, kBlack), 10);
    // The badge swings between full size and 0.45 for as long as the card exists; the 0.5 set
    // above is only where it starts.
    badge->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::ScaleTo::create(0.5f, 1.0f), eng::ScaleTo::create(0.5f, 0.45f)})));
    card->addChild(badge, 25, kSaleBadgeTag);
  } else if (std::find(lastUnlockedItem_.begin(), lastUnlockedItem_.end(), id) != lastUnlockedItem_.end()) {
    auto mark = VLUtil::createNewIconWithAction();
    mark->setPosition({115, 35});
    card->addChild(mark, 25, kNewBadgeTag);
  }

  // The price row: the stock, the price, or for a locked card its regular price.
  const int coin = r.get("cost_coin").intValue(), jewel = r.get("cost_jewel").intValue();
  auto rowIcon = [&](const char* file, float scale) { storewin::addRowIcon(*card, file, {mid - 14, rows.price}, 3, scale); };
  auto rowText = [&](const std::string& text, float size) {
    return storewin::rowText(text, size, {mid - 4, rows.price}, kPriceBox);
  };
  // Pieces already held take the place of the price: the row shows their number beside a box, even
  // for an item on sale.
  if (stock >= 1) {
    rowIcon("box_icon.png", 0.45f);
    card->addChild(rowText(std::to_string(stock), 13), 3, kStockTag);
  } else if (available) {
    rowIcon(coin >= 1 ? "coin_small.png" : "heart_small.png", 1);
    // Coins are the currency when the coin cost is at least 1, otherwise jewels. The icon above
    // uses the same test, and the two must stay in step.
    int price = coin >= 1 ? coin : jewel;
    if (onSale) price = salePrice(price, saleRatio_);
    card->addChild(rowText(std::to_string(price), 10), 3, kPriceTag);
  } else {
    // A locked card shows its regular price; the sale ratio is not applied here.
    rowIcon(jewel != 0 ? "heart_small.png" : "coin_small.png", 1);
    card->addChild(rowText(std::to_string(jewel != 0 ? jewel : coin), 10), 3);
  }
  if (!isCropTab(tab)) {
    auto text = label(r.get(fnd::Value(user->language() ? user->language()->description() : "description_en")).stringValue(),
                      kDescriptionBox, 10, kBlack);
    text->setPosition({mid, rows.description});
    text->fitInto(kDescriptionBox);
    card->addChild(text, 3);
  } else if (id != 0 && available && sd == 1) {
    // Only a crop grows: a decoration listed among the crops (a cake stand with the cakes) shows
    // no growing time.
    auto text = label(growthText(r.get("seconds").intValue()), {kGrowthBox.width, 14}, 10, kBlack);
    text->setPosition({mid, rows.growth});
    text->fitInto(kGrowthBox);
    card->addChild(text, 3, kGrowthTag);
  }

  // A locked card: veiled, its lock and its level over the picture's row, the jewels that unlock
  // it under them.
  if (!available) {
    // The veil shares the picture's level 1 and is added after it, so it darkens the picture while
    // the name and price on level 3 stay readable.
    auto veil = picture("frame_back.png");
    veil->setAnchorPoint({0, 0});
    veil->setColor(kBlack);
    veil->setOpacity(90);
    card->addChild(veil, 1, kLockTag);
    const int lv = r.get("required_lv").intValue();
    // A required level below 999 is shown as a number, such as "LV 12"; from 999 up the card says
    // that it is locked instead of naming a level.
    storewin::addLockedRow(*card, *pic, lv < 999 ? fnd::str::format("LV %d", {lv}) : fnd::localized("button21_LOCKED"),
                           r.get("unlock_jewel").intValue(), cs.width, rows.picture, kLockedPictureFit);
  } else if (isAtLimit(r)) {
    auto veil = picture("frame_back.png");
    veil->setAnchorPoint({0, 0});
    veil->setColor(kBlack);
    veil->setOpacity(90);
    card->addChild(veil, 1, kLimitTag);
    storewin::addBadge(*card, "tick_green.png", {cs.width - 17, rows.price}, 3);
  }
  // During the tutorial only the first card of the second tab gets the pointing arrow. That tab
  // has the crop layout, so the growth row used below has a real height.
  if (!d->tutorialFinished() && tab == 1 && index == 0) {
    auto arrow = VLUtil::arrowSpriteWithAction(true, true);
    arrow->setRotation(90);
    arrow->setScale(0.556f);
    // It points up at the crop's picture from just above the growing time: at the low end of its
    // bob (it rises from where it is set) it stays clear of the card's words under it.
    arrow->setPosition({0.47f * cs.width, 0});
    // Half the height after turning and scaling, which is why it is measured only now. With a
    // reach of 15 the arrow's centre lands at 34 + 6 + 15 + 1 = 56.
    const float reach = arrow->boundingBox().size.height / 2;
    arrow->setPosition({0.47f * cs.width, rows.growth + kGrowthBox.height / 2 + reach + 1});
    card->addChild(arrow, 777, kTutorialArrowTag);
  }
}

// ---------------------------------------------------------------------------------------------
// Tabs, hints and the status bar

void VLUImarketLayer::drawTabs() {
  User* user = VLUtil::sharedUser();
  // All buttons are released first and then one is pressed, so exactly one tab at most looks
  // selected whatever the state before.
  for (int t = 0; t < kTabs; ++t)
    if (tabMenu_[size_t(t)]) tabMenu_[size_t(t)]->unselected();
  const int tab = user ? user->selectedList() : 0;
  if (tab >= 0 && tab < kTabs && tabMenu_[size_t(tab)]) tabMenu_[size_t(tab)]->selected();
}

void VLUImarketLayer::reloadTab(int tab) {
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  // Tabs do not change while another window or a motion has input off, nor during the tutorial,
  // which keeps the player on the tab it set out with.
  if (!isInputEnabled() || !d || !d->tutorialFinished() || tab < 0 || tab >= kTabs) return;
  // Tapping the open tab only redraws the buttons, so its highlight remains; the list keeps its
  // place.
  if (tab == user->selectedList()) {
    drawTabs();
    return;
  }
  // Must run before the selection changes, because memoryList files the position under the
  // selected tab. Going from tab 0 to tab 3 in the other order would store tab 0's position as tab
  // 3's.
  memoryList();
  user->setSelectedList(tab);
  drawTabs();
  if (tableView_) {
    tableView_->reloadData();
    // The cells are reloaded for the new tab first, then its own remembered position is put back.
    const fnd::Point at = user->memoryList()[size_t(tab)];
    tableView_->container()->setPosition({float(at.x), float(at.y)});
  }
  observePosition();
  playEffect("button_tap1.caf");
}

void VLUImarketLayer::memoryList() {
  User* user = VLUtil::sharedUser();
  // Without a table there is no position to read, and the remembered one is left as it is.
  if (!user || !tableView_) return;
  const int tab = user->selectedList();
  if (tab < 0 || tab >= kTabs) return;
  const eng::Vec2 at = tableView_->container()->position();
  user->memoryList()[size_t(tab)] = fnd::Point{at.x, at.y};
}

void VLUImarketLayer::observePosition() {
  if (tableView_) storewin::showScrollHints(arrowL_.get(), arrowR_.get(), *tableView_, kCellSize.width);
}

void VLUImarketLayer::statusUpdate() {
  // The bar is built anew each time rather than changed, so the old one has to leave the layer
  // first or both would be drawn. If no bar can be made, the corner stays empty.
  if (statusBar_) statusBar_->removeFromParentAndCleanup(true);
  statusBar_ = VLUtil::marketStatusBar();
  if (!statusBar_) return;
  statusBar_->setAnchorPoint({0, 1});
  statusBar_->setPosition({origin_.x + 8, origin_.y + frame_.height - 8});
  addChild(statusBar_, 5);
}

// ---------------------------------------------------------------------------------------------
// Other windows and closing

void VLUImarketLayer::satchelWindowMake(eng::Node*) { openBasket(true); }

void VLUImarketLayer::finishBasketLayer() {
  statusUpdate();
  // Undoes what openBasket switched off in the market. The farm's input stays off, since the
  // market is still open over it.
  setIsInputEnabled(true);
  if (tableView_) tableView_->setTouchEnabled(true);
}

void VLUImarketLayer::flyingDecoLayerMake() {
  // The tag test prevents a second inventory from being put over the first.
  if (!isInputEnabled() || getChildByTag(kFlyingInventoryTag)) return;
  auto inventory = VLUIFlyingDecoInventoryLayer::layerWithLayer(this, mainFarmScene());
  if (!inventory) return;
  inventory->setCallback(this, &VLUImarketLayer::backFromFlyingDecoInventory);
  addChild(inventory.get(), kFlyingInventoryZ, kFlyingInventoryTag);
}

void VLUImarketLayer::backFromFlyingDecoInventory() {
  statusUpdate();
  // The cards show stock counts, which may differ after the inventory was used, so they are drawn
  // again.
  if (tableView_) tableView_->reloadData();
}

void VLUImarketLayer::marketCancelCallback(eng::Node*) {
  // Input goes off a few lines below, so a second tap during the disappearing motion ends here and
  // the closing steps run once.
  if (!isInputEnabled()) return;
  usage("s_close");
  memoryList();
  setIsInputEnabled(false);
  fnd::RefPtr<VLUImarketLayer> keep(this);
  runAction(VLUtil::popupDisappearAction(eng::CallFunc::create([keep] { keep->marketDeleteCallback2(); })));
  playEffect("button_tap2.caf");
  // The farm gets its mode and its own window back while the market is still disappearing, but its
  // input only in marketDeleteCallback2, after the motion.
  if (VLTileBaseClass* farm = mainFarmScene()) {
    farm->changeDefaultMode();
    farm->windowMake();
  }
}

void VLUImarketLayer::marketDeleteCallback2() {
  VLTileBaseClass* farm = mainFarmScene();
  // Removal with cleanup may drop the last other reference to the layer, so one is held until the
  // method ends. The farm is fetched beforehand for the same reason.
  fnd::RefPtr<VLUImarketLayer> hold(this);
  removeFromParentAndCleanup(true);
  if (farm) farm->setIsInputEnabled(true);
}

void VLUImarketLayer::marketCancelCallback2(eng::Node*) {
  if (!isInputEnabled()) return;
  // A quicker close than marketCancelCallback: the layer swells briefly and shrinks away. It ends
  // in the same deletion step but does not reset the farm's mode or ask it to make its window.
  if (tableView_) tableView_->setTouchEnabled(false);
  memoryList();
  setIsInputEnabled(false);
  fnd::RefPtr<VLUImarketLayer> keep(this);
  runAction(eng::Sequence::create({eng::ScaleTo::create(0.04f, 1.1f), eng::ScaleTo::create(0.15f, 0.01f),
                                   eng::Hide::create(),
                                   eng::CallFunc::create([keep] { keep->marketDeleteCallback2(); })}));
  playEffect("button_tap1.caf");
}

void VLUImarketLayer::onExit() {
  // The scroll listener holds a bare pointer to this layer, so it is dropped as soon as the layer
  // leaves the scene, without waiting for the destructor.
  if (tableView_) tableView_->onScroll = nullptr;
  VLUILayer::onExit();
}
