/*
 * Shows a window with two tabs, satchel grades to unlock with jewels or switch to for coins, and
 * mushroom refills sold for jewels. One table serves both tabs: currentTab_ decides which rows it
 * counts and draws and how a tap is read. touchRow copies the tapped row into pending_ and asks a
 * question; the confirm methods then act on pending_, check the balance again, pay, save and
 * redraw the status bar. Input stays off while the window appears, while the shop is open over it
 * and while it closes, and the opener gets its input back at the end.
 */
#include "UILayers/VLUIBasketLayer.h"

#include <algorithm>
#include <cmath>

#include "Data/BalanceSum.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUIjewelLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "Util/VLUtilRules.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "tessaly/NetworkClass.h"

namespace {

// Slightly more than one hundredth, so that a product which should be whole does not land just
// below it and lose one when truncated. The surplus grows with the capacity: 75 percent of 2000
// gives 1501, not 1500.
constexpr double kRefillFactor = 0.01001;
const eng::Color3B kBlack{0, 0, 0};

using storewin::label;
using storewin::picture;

void playEffect(const char* name) { eng::AudioEngine::shared().playEffect(name); }

// Does nothing when there is no network object, so callers need not check. One of coin and jewel
// is the price paid and the other is 0.
void report(std::string_view event, int id, int64_t coin, int64_t jewel) {
  if (NetworkClass* n = VLUtil::sharedNetWork()) n->purchaseEvent(event, id, "0", coin, jewel, 0);
}

// Where a card's parts stand, top to bottom, inside its rim: the name (or a refill's rate), the
// capacity row, the picture, the price row. Each text is kept inside its row.
constexpr float kNameY = 107, kCapacityY = 86, kPictureY = 58, kPictureFit = 44, kLockedPictureFit = 30, kPriceY = 24;
constexpr eng::Size kNameBox{92, 22}, kRowBox{44, 14};

// The veil is the card's own frame picture tinted black, anchored at the same corner so that it
// covers the card exactly. At z 1 it stays below the texts at z 2 and the price at z 3, which
// remain readable.
void darken(eng::Node* card) {
  auto veil = picture("frame_back.png");
  veil->setAnchorPoint({0, 0});
  veil->setColor(kBlack);
  veil->setOpacity(90);
  card->addChild(veil, 1);
}

// The refill offers: percent of the capacity and their price in jewels, with their reports.
struct Refill {
  int rate, cost, reportId;
  const char* event;
};
// The rates must differ from one another, because confirmOKToFillSatchel finds the report to send
// by the rate alone.
constexpr Refill kRefills[4] = {{25, 1, 1906, "purchase_mushroom1"},
                                {50, 2, 1907, "purchase_mushroom2"},
                                {75, 3, 1908, "purchase_mushroom3"},
                                {100, 4, 1909, "purchase_mushroom4"}};

}  // namespace

// Works in double, so a large capacity cannot overflow the product, and truncates: 25 percent of
// 30 is 7.5075 and gives 7. The cap matters for the full refill, where 100 percent of 1000 comes
// to about 1001 and is cut to 1000.
int VLUIBasketLayer::refillAmount(int rate, int capacity) {
  const double amount = std::trunc(double(rate) * kRefillFactor * double(capacity));
  return int(std::min(amount, double(capacity)));
}

// Returns null when initWithLayer fails, which includes the case of no user or no user data.
fnd::RefPtr<VLUIBasketLayer> VLUIBasketLayer::layerWithLayer(VLUILayer* opener) {
  auto layer = fnd::makeRef<VLUIBasketLayer>();
  if (!layer->initWithLayer(opener)) return nullptr;
  return layer;
}

// The table is reference counted and may outlive this layer, while its scroll callback, data
// source and delegate point back here without owning it. They are cleared so that the table cannot
// call a destroyed layer.
VLUIBasketLayer::~VLUIBasketLayer() {
  if (tableView_) {
    tableView_->onScroll = nullptr;
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

// openOver comes after the user checks, so a failure for lack of user data returns before the
// opener is involved. The rows must be filled before buildWindow, which loads the table from them.
bool VLUIBasketLayer::initWithLayer(VLUILayer* opener) {
  if (!VLUILayer::init()) return false;
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  if (!user || !d) return false;
  openOver(opener);
  for (const auto& [key, row] : user->mushroomSatchel()) basketInfo_.push_back(row);
  // Cards stand in the sequence of "orders", not of id or map key; rows with equal "orders" keep
  // the sequence the map gave them.
  std::stable_sort(basketInfo_.begin(), basketInfo_.end(), [](const fnd::Value& a, const fnd::Value& b) {
    return a.get("orders").intValue() < b.get("orders").intValue();
  });
  // currentGrade_ holds the "orders" of the satchel in use, not its id, since grades are compared
  // by rank. If no row has the id in use, it keeps its initial value.
  for (const fnd::Value& g : basketInfo_)
    if (g.get("id").intValue() == d->satchel()) currentGrade_ = g.get("orders").intValue();
  // The offers are turned into the same kind of rows as the grades, so the table and pending_ can
  // treat both tabs alike.
  for (const Refill& r : kRefills) mushroomInfo_.push_back(fnd::Value::dict({{"rate", r.rate}, {"cost", r.cost}}));
  buildWindow();
  playEffect("button_tap1.caf");
  setIsInputEnabled(false);
  setVisible(false);
  // The callback holds a reference, so the layer is still alive when the appear action ends and
  // deferredInit turns input on.
  fnd::RefPtr<VLUIBasketLayer> keep(this);
  runAction(VLUtil::popupAppearAction(eng::CallFunc::create([keep] { keep->deferredInit(); })));
  return true;
}

void VLUIBasketLayer::deferredInit() { setIsInputEnabled(true); }

// The order counts: statusUpdate needs background_, frame_ and origin_, and observePosition needs
// both arrows and the table.
void VLUIBasketLayer::buildWindow() {
  const eng::Size win = VLUtil::winSize();
  const bool pad = VLUtil::isPad();
  // The page the banner, tabs and arrows stand on: the backdrop's size at the window's centre; the
  // backdrop itself covers the whole window on a phone, as the market's does.
  auto back = picture("shop_background.jpg");
  const eng::Size bs = back->contentSize();
  background_ = eng::Node::create();
  background_->setContentSize(bs);
  background_->setAnchorPoint({0.5f, 0.5f});
  background_->setPosition({win.width / 2, win.height / 2});
  addChild(background_, 1, kBackgroundTag);
  back->setPosition({bs.width / 2, bs.height / 2});
  if (!pad) VLUtil::coverWindow(*back);
  background_->addChild(back, 0);
  const eng::Vec2 pageOrigin{win.width / 2 - bs.width / 2, win.height / 2 - bs.height / 2};
  // The frame: round the page on a pad, along the window's edges on a phone.
  const eng::Size frame = pad ? bs : win;
  const eng::Vec2 o = pad ? pageOrigin : eng::Vec2();
  // Kept as members because statusUpdate places a new bar at the frame's top left corner long
  // after this method has returned.
  frame_ = frame;
  origin_ = o;

  const storewin::ShopBorders borders = storewin::addShopBorders(*this, o, frame, 4);
  const float lw = borders.left, rw = borders.right;
  auto banner = picture("top_banner2.png");
  banner->setPosition({bs.width / 2, 0.74f * bs.height});
  background_->addChild(banner, 5);

  auto tabs = eng::Menu::create();
  tabs->setPosition({0, 0});
  background_->addChild(tabs, 150, 1);
  const char* icons[2] = {"satchel_icon.png", "mushroom_icon.png"};
  for (int t = 0; t < 2; ++t) {
    auto normal = picture(icons[t]);
    auto selected = picture(icons[t]);
    // Both states use the same picture, so the larger scale is what marks the open tab.
    selected->setScale(1.2f);
    auto item = eng::ImageMenuItem::create(normal.get(), selected.get(), [this, t](eng::MenuItem*) {
      if (t == 0) pushSatchelTab();
      else pushShroomTab();
    });
    // The two icons stand evenly about the middle of the page, 0.0875 of its width to either side.
    item->setPosition({(t == 0 ? 0.4125f : 0.5875f) * bs.width, 0.75f * bs.height});
    tabs->addChild(item, 0, t + 1);
    tabMenu_[size_t(t)] = item;
  }
  // Tab 0 is already the current one, so updateTabMenu has not run yet and its icon is marked here
  // by hand.
  tabMenu_[0]->selected();

  // The scroll hints at the frame's edges, drawn over the cards, as the decoration shop shows its own.
  const storewin::CardRow row = storewin::cardRow(o.x + lw, o.x + frame.width - rw, kCellSize.width);
  // The hints and the table below take their place from the same row, so the arrows stay aligned
  // with the visible cards.
  const storewin::ScrollHints hints = storewin::addScrollHints(*this, row, o.y + 0.4375f * frame.height, kScrollHintZ);
  arrowL_ = hints.left, arrowR_ = hints.right, hintGuard_ = hints.guard;

  auto closeMenu = eng::Menu::create();
  closeMenu->setPosition({0, 0});
  addChild(closeMenu, 50);
  auto close = storewin::button("exit_button.png", 1.0f, 1.1f, [this](eng::MenuItem*) { finishLayer(); });
  close->setAnchorPoint({1, 1});
  close->setPosition({o.x + frame.width - 8, o.y + frame.height - 7});
  closeMenu->addChild(close);

  statusUpdate();

  tableView_ = eng::TableView::create(this, {row.width, kCellSize.height});
  tableView_->setDirection(eng::ScrollView::Direction::Horizontal);
  storewin::restOnWholeCards(*tableView_, kCellSize.width);
  tableView_->setDelegate(this);
  tableView_->setPosition({row.x, 0.203f * win.height});
  addChild(tableView_, 1);
  tableView_->reloadData();
  // Set only after the first load; the direct call that follows gives the arrows their starting
  // state without waiting for a scroll.
  tableView_->onScroll = [this](eng::ScrollView&) { observePosition(); };
  observePosition();
}

// The language object's name serves as the key of the column to read; without a user or a language
// the key is "name_en".
std::string VLUIBasketLayer::nameOf(const fnd::Value& row) const {
  User* user = VLUtil::sharedUser();
  return row.get(fnd::Value(user && user->language() ? user->language()->name() : "name_en")).stringValue();
}

// Either the player's level reaches the required one or the id is a key in unlockedSatchel. Only
// the key's presence counts, not its value. Without user data a grade counts as locked.
bool VLUIBasketLayer::isUnlocked(const fnd::Value& g) const {
  UserData* d = VLUtil::sharedUserData();
  if (!d) return false;
  return d->Lv() >= g.get("required_lv").intValue() || d->unlockedSatchel().contains(fnd::Value(g.get("id").intValue()));
}

// ---------------------------------------------------------------------------------------------
// Tabs, hints and the status bar

void VLUIBasketLayer::pushSatchelTab() {
  // The tab does not change while input is off, for instance behind the open shop. Tapping the
  // open tab again makes no sound but still goes to updateTabMenu, which marks its icon again.
  if (!isInputEnabled()) return;
  if (currentTab_ != 0) playEffect("button_tap1.caf");
  updateTabMenu(0);
}

void VLUIBasketLayer::pushShroomTab() {
  if (!isInputEnabled()) return;
  if (currentTab_ != 1) playEffect("button_tap1.caf");
  updateTabMenu(1);
}

// currentTab_ must change before reloadData, because the data source methods read it to choose
// their rows. The horizontal offset returns to 0, so a list scrolled far to the right does not
// leave the other tab scrolled too.
void VLUIBasketLayer::updateTabMenu(int tab) {
  if (tab < 0 || tab > 1) return;
  if (tab != currentTab_) {
    if (tabMenu_[size_t(currentTab_)]) tabMenu_[size_t(currentTab_)]->unselected();
    currentTab_ = tab;
    if (tableView_) {
      tableView_->setContentOffset({0, tableView_->contentOffset().y});
      tableView_->reloadData();
    }
    observePosition();
  }
  // Done even when the tab did not change, so the icon of the open tab ends up marked after a tap
  // on it.
  if (tabMenu_[size_t(tab)]) tabMenu_[size_t(tab)]->selected();
}

// Runs on each scroll and after a tab change. The refill tab shows no scroll hints; for the
// grades, showScrollHints sets the arrows from the table's position.
void VLUIBasketLayer::observePosition() {
  if (!arrowL_ || !arrowR_ || !tableView_) return;
  if (currentTab_ == 1) {
    arrowL_->setVisible(false);
    arrowR_->setVisible(false);
    return;
  }
  storewin::showScrollHints(arrowL_.get(), arrowR_.get(), *tableView_, kCellSize.width);
}

// The bar is built anew rather than updated, so call this after a change of coins, jewels or
// mushrooms. The old bar is removed first, otherwise the two would lie on top of each other.
void VLUIBasketLayer::statusUpdate() {
  if (statusBar_) statusBar_->removeFromParentAndCleanup(true);
  statusBar_ = VLUtil::marketStatusBar();
  if (!statusBar_ || !background_) return;
  statusBar_->setAnchorPoint({0, 1});
  statusBar_->setPosition({origin_.x + 8, origin_.y + frame_.height - 8});
  addChild(statusBar_, kStatusBarZ);
}

// ---------------------------------------------------------------------------------------------
// Cards

unsigned VLUIBasketLayer::numberOfCellsInTableView(eng::TableView&) {
  return unsigned(currentTab_ == 0 ? basketInfo_.size() : mushroomInfo_.size());
}

// A recycled cell may still carry the card of another row or of the other tab, so its children are
// removed before it is filled. An index past the end gets an empty cell.
fnd::RefPtr<eng::TableViewCell> VLUIBasketLayer::table(eng::TableView& table, unsigned index) {
  fnd::RefPtr<eng::TableViewCell> cell = table.dequeueCell();
  if (!cell) cell = eng::TableViewCell::create();
  cell->removeAllChildren();
  const std::vector<fnd::Value>& rows = currentTab_ == 0 ? basketInfo_ : mushroomInfo_;
  if (index >= rows.size()) return cell;
  auto card = picture("frame_back.png");
  card->setAnchorPoint({0, 0});
  cell->addChild(card, 0);
  if (currentTab_ == 0) fillGrade(card.get(), rows[index]);
  else fillRefill(card.get(), rows[index], int(index));
  return cell;
}

// The index only sets the icon's size, which grows with the offer: 1.0, 1.12, 1.24 and 1.36 for
// the four refills. If the card picture has no width, the cell size stands in for it.
void VLUIBasketLayer::fillRefill(eng::Node* card, const fnd::Value& r, int index) {
  const eng::Size cs = card->contentSize().width > 0 ? card->contentSize() : kCellSize;
  const float mid = cs.width / 2;
  auto icon = picture("mushroom_icon.png");
  icon->setScale(1.0f + 0.12f * float(index));
  icon->setPosition({mid, cs.height / 2});
  card->addChild(icon, 1);
  auto text = label(fnd::str::format(fnd::localized("shroom07"), {r.get("rate").intValue()}), kNameBox, 12, kBlack);
  text->setPosition({mid, kNameY});
  text->fitInto(kNameBox);
  card->addChild(text, 2);
  storewin::addRowIcon(*card, "heart_small.png", {mid - 14, kPriceY}, 2);
  card->addChild(storewin::rowText(std::to_string(r.get("cost").intValue()), 10, {mid - 4, kPriceY}, kRowBox), 2);
}

// Lock state is tested first, then use, then rank, so a card gets one mark at most. A higher grade
// that is unlocked but not in use gets none. touchRow tests in the same sequence, so change both
// together.
void VLUIBasketLayer::fillGrade(eng::Node* card, const fnd::Value& g) {
  UserData* d = VLUtil::sharedUserData();
  const eng::Size cs = card->contentSize().width > 0 ? card->contentSize() : kCellSize;
  const float mid = cs.width / 2;
  auto name = label(nameOf(g), kNameBox, 10, kBlack);
  name->setPosition({mid, kNameY});
  name->fitInto(kNameBox);
  card->addChild(name, 2);
  auto pic = picture(g.get("satchel_file").stringValue());
  pic->setScale(VLUtil::autoScaleSprite(pic.get(), int(kPictureFit)));
  pic->setPosition({mid, kPictureY});
  card->addChild(pic, 1);
  storewin::addRowIcon(*card, "mushroom_small.png", {mid - 14, kCapacityY}, 2);
  card->addChild(storewin::rowText(std::to_string(g.get("shroom_limit").intValue()), 13, {mid - 4, kCapacityY}, kRowBox), 2);
  // A mark (in use, passed) is a badge beside the capacity, not over the picture.
  const eng::Vec2 badge{cs.width - 17, kCapacityY};
  if (!isUnlocked(g)) {
    // Locked: veiled, the picture aside for its level and the jewels that unlock it.
    darken(card);
    storewin::addLockedRow(*card, *pic, fnd::str::format("LV %d", {g.get("required_lv").intValue()}), g.get("cost_heart").intValue(),
                           cs.width, kPictureY, int(kLockedPictureFit));
  } else if (d && g.get("id").intValue() == d->satchel()) {
    storewin::addBadge(*card, "tick_green.png", badge, 3);
  } else if (g.get("orders").intValue() < currentGrade_) {
    // Grades ranked below the one in use are veiled and crossed out; touchRow answers a tap on
    // them with a message and offers no switch.
    darken(card);
    storewin::addBadge(*card, "red_x.png", badge, 3);
  }
  // The coin price is drawn for locked cards too, since unlocking with jewels does not pay for the
  // switch. A price of 0 leaves the row empty.
  if (const int coin = g.get("cost_coin").intValue(); coin != 0) {
    storewin::addRowIcon(*card, "coin_small.png", {mid - 14, kPriceY}, 3);
    card->addChild(storewin::rowText(std::to_string(coin), 12, {mid - 4, kPriceY}, kRowBox), 3);
  }
}

// ---------------------------------------------------------------------------------------------
// Touches and dialogs

void VLUIBasketLayer::table(eng::TableView&, eng::TableViewCell& cell) {
  if (!isInputEnabled()) return;
  if (hintGuard_ && hintGuard_->lastTouchOnHint()) return;  // a tap on a scroll hint
  touchRow(int(cell.idx()));
}

// The title is a localization key, but the body must already be localized and formatted. Only the
// yes answer has an effect here; cancel gets an empty selector.
void VLUIBasketLayer::askYesNo(const std::string& title, const std::string& body, int z, void (VLUIBasketLayer::*yes)()) {
  auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized(title), body);
  dialog->setIsYesNoLabel(true);
  dialog->setSwapOkCancelPosition(true);
  dialog->setOkCancelCallback(VLSelector(this, yes), VLSelector());
  addChild(dialog.get(), z);
}

// Takes a key for the title and finished text for the body, as askYesNo does. Without an ok
// function the dialog gets an empty selector.
void VLUIBasketLayer::tell(const std::string& title, const std::string& body, int z, std::function<void()> ok) {
  auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized(title), body);
  dialog->setOKCallback(ok ? VLSelector(std::move(ok)) : VLSelector());
  addChild(dialog.get(), z);
}

void VLUIBasketLayer::touchRow(int index) {
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  const std::vector<fnd::Value>& rows = currentTab_ == 0 ? basketInfo_ : mushroomInfo_;
  if (!d || index < 0 || index >= int(rows.size())) return;
  // A copy of the row is kept because the answer arrives later through a callback without
  // arguments; the confirm methods read the row and its price from here.
  pending_ = rows[size_t(index)];
  const fnd::Value& r = pending_;
  if (currentTab_ == 1) {
    const int rate = r.get("rate").intValue(), cost = r.get("cost").intValue();
    if (d->Jewel() < cost) {
      lackOfHeartPopup();
      return;
    }
    const int capacity = user->satchelCapacity();
    // A refill must fit whole or it is refused: with a capacity of 100 and 60 held, the 50 percent
    // offer would make 110. The sum is taken in 64 bits so that it cannot overflow.
    if (int64_t(d->mushroomMirel()) + refillAmount(rate, capacity) > capacity) {
      tell("shroom18", fnd::localized("shroom19"), kRefillDialogZ);
      return;
    }
    askYesNo("shroom10", fnd::str::format(fnd::localized("shroom11"), {cost, rate}), kRefillDialogZ,
             &VLUIBasketLayer::confirmOKToFillSatchel);
    return;
  }
  const int heart = r.get("cost_heart").intValue(), coin = r.get("cost_coin").intValue();
  // A locked grade can only be unlocked here, for jewels; switching to it takes another tap and
  // its coin price.
  if (!isUnlocked(r)) {
    if (d->Jewel() < heart) {
      lackOfHeartPopup();
      return;
    }
    playEffect("knock.caf");
    askYesNo("n44title", fnd::str::format(fnd::localized("n44content"), {nameOf(r), heart}), kGradeDialogZ,
             &VLUIBasketLayer::confirmOKToBuy);
    return;
  }
  playEffect("button_tap1.caf");
  // The satchel in use and lower grades are answered before the coins are compared, so a player
  // short of coins is not sent to the shop for a grade that cannot be taken.
  if (r.get("id").intValue() == d->satchel()) tell("shroom16", fnd::localized("shroom17"), kGradeDialogZ);
  else if (r.get("orders").intValue() < currentGrade_) tell("shroom12", fnd::localized("shroom13"), kGradeDialogZ);
  else if (d->Gold() < coin) askYesNo("n80title", fnd::localized("n80content"), kGradeDialogZ, &VLUIBasketLayer::gotoCoinShop);
  else
    askYesNo("shroom08", fnd::str::format(fnd::localized("shroom09"), {nameOf(r), coin}), kGradeDialogZ,
             &VLUIBasketLayer::confirmOKToUpgrade);
}

void VLUIBasketLayer::lackOfHeartPopup() {
  playEffect("button_tap1.caf");
  askYesNo("n81title", fnd::localized("n81content"), kRefillDialogZ, &VLUIBasketLayer::gotoJewelShop);
}

// Unlocks the grade without switching to it: the satchel in use, its capacity and the coins stay
// as they are. The jewels are checked again, and if they no longer suffice nothing happens.
void VLUIBasketLayer::confirmOKToBuy() {
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  if (!d || !pending_.isDict()) return;
  const int price = pending_.get("cost_heart").intValue(), id = pending_.get("id").intValue();
  if (d->Jewel() < price) return;
  d->setJewel(d->Jewel() - price);
  d->setTotal_jewel_spent(balance::sum(d->total_jewel_spent(), price, "the jewels spent"));
  d->unlockedSatchel().set(fnd::Value(id), fnd::Value(true));
  user->saveSettings();
  statusUpdate();
  // The card is drawn again to lose its veil and its unlock price.
  if (tableView_) tableView_->reloadData();
  report("unlock_satchel", id, 0, price);
}

// The switch is paid when it is made: the coins are checked again here, since they may have
// changed since the question was asked.
void VLUIBasketLayer::confirmOKToUpgrade() {
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  if (!d || !pending_.isDict()) return;
  const int id = pending_.get("id").intValue(), price = pending_.get("cost_coin").intValue();
  if (d->Gold() < price) {
    askYesNo("n80title", fnd::localized("n80content"), kGradeDialogZ, &VLUIBasketLayer::gotoCoinShop);
    return;
  }
  playEffect("sell_object.caf");
  d->setSatchel(id);
  // The capacity is stored apart from the satchel id and must change with it, since the refills
  // are computed from satchelCapacity.
  user->setSatchelCapacity(pending_.get("shroom_limit").intValue());
  d->setGold(d->Gold() - price);
  d->setTotal_coin_spent(balance::sum(d->total_coin_spent(), price, "the coins spent"));
  // Lower ids are unlocked along with the new one: switching to id 3 records 1, 2 and 3. The loop
  // goes by id, not by "orders".
  for (int i = 1; i <= id; ++i) d->unlockedSatchel().set(fnd::Value(i), fnd::Value(true));
  VLUtil::satchelQuestCheck(id);
  user->saveSettings();
  // The switch is reported under two event names, here and at the end, each adding its own base to
  // the id.
  report("purchase_basket", id + kUpgradeReportBase, price, 0);
  fnd::RefPtr<VLUIBasketLayer> keep(this);
  // The table is reloaded when the player confirms the message, by which time currentGrade_ below
  // has its new value and the marks come out right. The captured reference keeps the layer alive
  // until then.
  tell("shroom14", fnd::localized("shroom15"), kUpgradeDoneZ, [keep] {
    if (keep->tableView_) keep->tableView_->reloadData();
  });
  currentGrade_ = pending_.get("orders").intValue();
  statusUpdate();
  report("upgrade_satchel", id + kSwitchReportBase, price, 0);
}

// Checks the jewels again but not the room, which touchRow tested before asking; the cap at the
// capacity below keeps the satchel from overfilling if the amount held has grown since.
void VLUIBasketLayer::confirmOKToFillSatchel() {
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  if (!d || !pending_.isDict()) return;
  const int cost = pending_.get("cost").intValue(), rate = pending_.get("rate").intValue();
  if (d->Jewel() < cost) return;
  playEffect("button_tap1.caf");
  // The pending row carries only rate and cost, so the event name and report id are looked up by
  // rate.
  for (const Refill& r : kRefills)
    if (r.rate == rate) report(r.event, r.reportId, 0, cost);
  const int capacity = user->satchelCapacity();
  d->setJewel(d->Jewel() - cost);
  d->setTotal_jewel_spent(balance::sum(d->total_jewel_spent(), cost, "the jewels spent"));
  d->setMushroomMirel(std::min(d->mushroomMirel() + refillAmount(rate, capacity), capacity));
  user->saveSettings();
  statusUpdate();
}

// ---------------------------------------------------------------------------------------------
// The shop and closing

void VLUIBasketLayer::openShop(int tab) {
  // Tab 1 is the coin tab; for 0 the shop keeps the tab it opens with. The shop is shown only if
  // the user's jewelwindowFlag is set.
  User* user = VLUtil::sharedUser();
  fnd::RefPtr<VLUIjewelLayer> shop = VLUIjewelLayer::layerWithLayer(this);
  if (!shop || !user || !user->jewelwindowFlag()) return;
  shop->setCallback(this, &VLUIBasketLayer::backFromShop);
  addChild(shop.get(), kShopZ, kShopTag);
  if (tab == 1) shop->setSelectedTab(1);
  // The layer's input and the table's touches are separate switches, so both are turned off here
  // and both come back on in backFromShop.
  setIsInputEnabled(false);
  if (tableView_) tableView_->setTouchEnabled(false);
}

void VLUIBasketLayer::gotoCoinShop() { openShop(1); }
void VLUIBasketLayer::gotoJewelShop() { openShop(0); }

void VLUIBasketLayer::backFromShop() {
  // The balances may have changed in the shop, so the bar is rebuilt on return.
  statusUpdate();
  setIsInputEnabled(true);
  if (tableView_) tableView_->setTouchEnabled(true);
}

void VLUIBasketLayer::finishLayer() {
  // Input goes off as soon as closing starts, so a second tap during the disappear action ends
  // here and cannot start another. The window also stays open while the shop is still its child.
  if (!isInputEnabled() || getChildByTag(kShopTag)) return;
  if (tableView_) tableView_->setTouchEnabled(false);
  setIsInputEnabled(false);
  playEffect("button_tap2.caf");
  fnd::RefPtr<VLUIBasketLayer> keep(this);
  runAction(VLUtil::popupDisappearAction(eng::CallFunc::create([keep] { keep->basketDeleteCallback(); })));
}

void VLUIBasketLayer::basketDeleteCallback() {
  restoreOpenerInput();
  if (tableView_) tableView_->setTouchEnabled(false);
  // Removal from the parent may drop the last other reference, so this one keeps the layer alive
  // until the method returns.
  fnd::RefPtr<VLUIBasketLayer> hold(this);
  removeFromParentAndCleanup(true);
}

// Also covers a layer taken off the scene without finishLayer, so the opener gets its input back
// then too. After a normal close restoreOpenerInput has already run once, so it must tolerate a
// second call.
void VLUIBasketLayer::onExit() {
  if (tableView_) tableView_->onScroll = nullptr;
  restoreOpenerInput();
  VLUILayer::onExit();
}
