/*
 * Runs a window that sells sweets for coins at one market. Opening it sorts the unlocked sweets
 * into three tab lists; tapping one fills selectedItem_, maxCount_, currentCount_ and baseValue_,
 * the count buttons move currentCount_, and pushSellout turns these into coins and a smaller stock
 * and saves. The table is created only when the opening animation ends, so tableView_ may be null
 * before that. Until the first sale is made, the tabs and the close button do nothing.
 */
#include "UILayers/VLUIBakeSaleLayer.h"

#include <algorithm>

#include "Data/BalanceSum.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "Util/VLUtilRules.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Str.h"

namespace {

constexpr const char* kTabPictures[3] = {"red_tab.png", "purple_tab.png", "greeny_tab.png"};
// Each tab's key, in its page's colour, and the word on it.
constexpr const char* kTabKeys[3] = {"bake_tab_red.png", "bake_tab_purple.png", "bake_tab_green.png"};
constexpr const char* kTabWords[3] = {"bake_tab1", "bake_tab2", "bake_tab3"};
// Seconds between two steps while a count button is held.
constexpr float kHoldInterval = 0.2f;
constexpr uint8_t kNoneHeldOpacity = 110;
constexpr float kValueRowY = 60;  // the sale value's row, from the sale panel's bottom
// Seconds of holding after which a step becomes a tenth of the stock; before that there is time
// for about 15 single steps.
constexpr double kFastAfter = 3.0;
const eng::Color3B kBlack{0, 0, 0}, kWhite{255, 255, 255}, kBoost{242, 169, 42}, kGrey{180, 180, 180};
constexpr const char* kMinusKey = "bakeSaleMinus";
constexpr const char* kPlusKey = "bakeSalePlus";

using storewin::label;
using storewin::picture;

void playEffect(const char* name) { eng::AudioEngine::shared().playEffect(name); }

// The tab of a sweet by its hundreds digit: 1xx, 3xx, 2xx; -1 for any other.
int tabOf(int id) {
  switch (id / 100) {
    case 1: return 0;
    case 3: return 1;
    case 2: return 2;
    default: return -1;
  }
}

// A white text with a black copy one point right and one lower behind it.
void shadowed(eng::Node* parent, const std::string& text, float size, eng::Size box, eng::Vec2 at, int z,
              eng::HAlign align = eng::HAlign::Center) {
  // Both copies shrink alike to stay whole inside the box.
  auto back = label(text, box, size, kBlack, align);
  back->setPosition({at.x + 1, at.y - 1});
  back->fitInto(box);
  parent->addChild(back, z);
  auto front = label(text, box, size, kWhite, align);
  front->setPosition(at);
  front->fitInto(box);
  parent->addChild(front, z);
}

}  // namespace

// The home market pays 15 percent more, and the fraction is dropped: 45 coins become 51. The
// factor lies a hair above 1.15 so that a whole result does not fall just short and lose a coin:
// 100 becomes 115.0001, then 115.
int VLUIBakeSaleLayer::saleValue(int pieces, int price, bool homeMarket) {
  const int value = pieces * price;
  if (!homeMarket) return value;
  return int(float(value) * 1.150001f);
}

// One row more than the sweets fill: 3 sweets give 2 rows, 4 give 3 and none gives 1. The cell for
// the extra row comes out empty in table().
unsigned VLUIBakeSaleLayer::rowCountFor(int sweets) {
  return unsigned(sweets / 3 + (sweets % 3 != 0 ? 2 : 1));
}

// Answers null when there is no user or player data, so the caller must check before adding the
// layer.
fnd::RefPtr<VLUIBakeSaleLayer> VLUIBakeSaleLayer::layerWithLayer(VLUILayer* opener, int marketID) {
  auto layer = fnd::makeRef<VLUIBakeSaleLayer>();
  if (!layer->initWithLayer(opener, marketID)) return nullptr;
  return layer;
}

// The table was given this layer as data source and delegate; both are cleared so that a table
// which outlives the layer does not call into it.
VLUIBakeSaleLayer::~VLUIBakeSaleLayer() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

bool VLUIBakeSaleLayer::initWithLayer(VLUILayer* opener, int marketID) {
  if (!VLUILayer::init()) return false;
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  // Refused before openOver, so a failed window has not been attached to its opener.
  if (!user || !d) return false;
  // The first-visit gift, once: it is saved at once so that reopening before any other save does
  // not give it again.
  if (!d->bakeSaleTutorialFinished() && held(kFirstSweet) < 1) {
    d->foodPossession().set(fnd::Value(std::to_string(kFirstSweet)), fnd::Value(kFirstVisitGift));
    user->saveSettings();
  }
  openOver(opener);
  marketID_ = marketID;
  playEffect("button_tap1.caf");

  // Kept for the life of the window: priceOf and nameOf search these rows on later taps and sales.
  if (DataTableSource* tables = VLUtil::sharedPlist()) marketRows_ = tables->getPlistArray("MarketSdMirel");
  const fnd::Array* foods = user->foodArrayPlist().array();
  fnd::Array filled;
  if (!foods || foods->empty()) {
    if (DataTableSource* tables = VLUtil::sharedPlist()) filled = tables->getPlistArray("FoodMirel");
    user->setFoodArrayPlist(fnd::Value(filled));
    // Fetched again because the list has just been replaced; the earlier pointer was null or led
    // to the old, empty one.
    foods = user->foodArrayPlist().array();
  }
  if (foods)
    for (const fnd::Value& food : *foods) {
      const int id = food.get("id").intValue();
      const int tab = tabOf(id);
      // Sweets outside the three tabs are left out, since -1 cannot index dataSource_.
      if (tab < 0) continue;
      bool onSale = false;
      for (const fnd::Value& m : marketRows_)
        if (m.get("id").intValue() == id) onSale = m.get("sell_flag").intValue() == 1;
      // How many are held plays no part here, so a sweet with none in stock is listed and drawn
      // grey. The unlock table is asked with the number itself, while foodPossession takes the id
      // as text.
      if (onSale && d->marketUnlock().get(fnd::Value(id)).boolValue()) dataSource_[size_t(tab)].push_back(food);
    }
  buildWindow();
  // Input and touches stay off while the window appears; deferredInit turns them on again. Nothing
  // in this class makes the layer visible again, so that is left to the appear action.
  setIsInputEnabled(false);
  setTouchEnabled(false);
  setVisible(false);
  fnd::RefPtr<VLUIBakeSaleLayer> keep(this);
  // The callback holds a reference, so the layer lives until the action has run even if its owner
  // lets go of it earlier.
  runAction(VLUtil::popupAppearAction(eng::CallFunc::create([keep] { keep->deferredInit(); })));
  touchDate_ = fnd::Date::now();
  return true;
}

void VLUIBakeSaleLayer::buildWindow() {
  UserData* d = VLUtil::sharedUserData();
  const eng::Size win = VLUtil::winSize();
  root_ = eng::Node::create();
  addChild(root_, 1);
  root_->addChild(eng::ColorLayer::create({40, 40, 40, 120}), 0);
  menu_ = eng::Menu::create();
  menu_->setPosition({0, 0});
  root_->addChild(menu_, 5);

  auto banner = picture("sale_top_banner.png");
  banner->setPosition({0.242f * win.width, 0.853f * win.height});
  root_->addChild(banner, 3);
  auto coin = picture("coin_small.png");
  coin->setPosition({88, 25});
  banner->addChild(coin, 1);
  coinLabel_ = label(std::to_string(d ? d->Gold() : 0), {100, 20}, 11, kBlack, eng::HAlign::Left);
  coinLabel_->setPosition({147, 21.5f});
  banner->addChild(coinLabel_, 1);
  // Right of the market's picture, within the ribbon.
  shadowed(banner.get(), fnd::localized(fnd::str::format("bake0%d", {marketID_ + 2})), 14, {106, 18}, {150, 54}, 1);
  if (auto image = VLUtil::marketImage(marketID_)) {
    // Brings the market's picture to a height of 70 points; the test avoids dividing by an empty
    // picture's height.
    if (image->contentSize().height > 0) image->setScale(70 / image->contentSize().height);
    image->setPosition({0.1886f * banner->contentSize().width, banner->contentSize().height / 2});
    banner->addChild(image, 1);
  }

  infoWindow_ = eng::Node::create();
  root_->addChild(infoWindow_, 2);
  panel_ = picture("sale_adjust_window.png");
  panel_->setPosition({0.25f * win.width, 0.391f * win.height});
  infoWindow_->addChild(panel_, 0, 1);
  const eng::Size ps = panel_->contentSize();
  // The panel's bottom left corner in infoWindow_ coordinates. The labels and buttons are siblings
  // of the panel, not its children, so their places are counted from this corner.
  const eng::Vec2 pbl{panel_->position().x - ps.width / 2, panel_->position().y - ps.height / 2};
  auto bigCoin = picture("coin_large.png");
  bigCoin->setScale(0.5f);
  // The value's row stands clear above the sell button (47.5 pt high from the panel's bottom).
  bigCoin->setPosition({pbl.x + ps.width / 2 - 40, pbl.y + kValueRowY});
  infoWindow_->addChild(bigCoin, 3);
  const eng::Vec2 valueAt{pbl.x + ps.width / 2 + 10, pbl.y + kValueRowY};
  const eng::Vec2 offsets[4] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  // Four copies, each one point off diagonally and one layer behind the black value, form a
  // coloured outline around it. updateNumberLabel shows them when the chosen sweet is at its home
  // market.
  for (size_t i = 0; i < 4; ++i) {
    boostStroke_[i] = label("------", {100, 20}, 16, kBoost);
    boostStroke_[i]->setPosition({valueAt.x + offsets[i].x, valueAt.y + offsets[i].y});
    boostStroke_[i]->setVisible(false);
    infoWindow_->addChild(boostStroke_[i], 3);
  }
  valueLabel_ = label("------", {100, 20}, 16, kBlack);
  valueLabel_->setPosition(valueAt);
  infoWindow_->addChild(valueLabel_, 4);
  // The dashes also serve as a mark that no sweet has been chosen: releaseButtons compares against
  // this exact text before redrawing, so the two must stay the same.
  numberLabel_ = label("--/--", {100, 20}, 16, kBlack);
  numberLabel_->setPosition({pbl.x + ps.width / 2, pbl.y + 81.5f});
  infoWindow_->addChild(numberLabel_, 4);
  // Plus and minus are plain sprites, not menu items, because they must also react to being held;
  // onTouchBegan finds them by position.
  minusButton_ = picture("sale_button_minus.png");
  minusButton_->setPosition({pbl.x + ps.width / 2 - 76, pbl.y + 81.5f});
  infoWindow_->addChild(minusButton_, 4);
  plusButton_ = picture("sale_button_plus.png");
  plusButton_->setPosition({pbl.x + ps.width / 2 + 76, pbl.y + 81.5f});
  infoWindow_->addChild(plusButton_, 4);
  auto sell = storewin::button("sale_sell_button_sign.png", 1.0f, 1.05f, [this](eng::MenuItem*) { pushSellout(); });
  sell->setAnchorPoint({0.5f, 0});
  sell->setPosition({pbl.x + ps.width / 2, pbl.y + 7.5f});
  menu_->addChild(sell);

  for (int t = 0; t < 3; ++t) {
    tabPictures_[size_t(t)] = picture(kTabPictures[t]);
    tabPictures_[size_t(t)]->setAnchorPoint({0.5f, 0});
    tabPictures_[size_t(t)]->setPosition({0.739f * win.width, 0});
    // The three pages lie on the same spot and one is visible at a time, starting with the first;
    // pushTab swaps them.
    tabPictures_[size_t(t)]->setVisible(t == 0);
    root_->addChild(tabPictures_[size_t(t)], 1);
  }
  const eng::Size ts = tabPictures_[0]->contentSize();
  const eng::Vec2 tbl{0.739f * win.width - ts.width / 2, 0};
  for (int t = 0; t < 3; ++t) {
    // The item's picture is its tab key along the page's top edge, with the tab's word.
    auto hit = eng::Sprite::create();
    hit->setContentSize({80, 44});
    auto key = picture(kTabKeys[t]);
    key->setPosition({40, 14});
    hit->addChild(key, 0);
    auto word = label(fnd::localized(kTabWords[t]), {72, 16}, 12, kWhite);
    word->setPosition({40, 14});
    word->fitInto({72, 16});
    hit->addChild(word, 1);
    auto item = eng::ImageMenuItem::create(hit.get(), nullptr, [this, t](eng::MenuItem*) { pushTab(t); });
    item->setContentSize({80, 44});
    // The keys are 84 points apart and 80 wide, which leaves 4 points between their touch areas.
    item->setPosition({tbl.x + 0.159f * ts.width + 84.f * float(t), tbl.y + 0.921f * ts.height});
    menu_->addChild(item);
  }
  auto close = storewin::button("exit_button.png", 1.0f, 1.1f, [this](eng::MenuItem*) { quitLayer(); });
  close->setAnchorPoint({1, 1});
  close->setPosition({0.996f * win.width, 0.994f * win.height});
  menu_->addChild(close);
}

// Runs when the appear action ends. Creating the table here rather than in buildWindow means no
// cell can be touched while the window is still moving.
void VLUIBakeSaleLayer::deferredInit() {
  setIsInputEnabled(true);
  setTouchEnabled(true);
  // The grid is centred on the tab picture, 5 pt above its bottom (11.5 pt inside its left edge
  // for a picture as wide as the grid and its margins).
  const eng::Vec2 tbl{tabPictures_[0]->position().x - kCellSize.width / 2 - 11.5f, tabPictures_[0]->position().y};
  tableView_ = eng::TableView::create(this, {kCellSize.width, 227});
  tableView_->setDirection(eng::ScrollView::Direction::Vertical);
  tableView_->setVerticalFillOrder(eng::TableView::FillOrder::TopDown);
  tableView_->setDelegate(this);
  tableView_->setPosition({tbl.x + 11.5f, tbl.y + 5});
  root_->addChild(tableView_, 2);
  refreshTable();
}

// ---------------------------------------------------------------------------------------------
// Sweets

bool VLUIBakeSaleLayer::isHome(const fnd::Value& food) const { return food.get("boost_market").intValue() == marketID_; }

// An unknown id costs 0, which makes the sale value 0, and pushSellout then sells nothing.
int VLUIBakeSaleLayer::priceOf(int id) const {
  for (const fnd::Value& m : marketRows_)
    if (m.get("id").intValue() == id) return m.get("price").intValue();
  return 0;
}

std::string VLUIBakeSaleLayer::nameOf(int id) const {
  User* user = VLUtil::sharedUser();
  const std::string key = user && user->language() ? user->language()->name() : "name_en";
  for (const fnd::Value& m : marketRows_)
    if (m.get("id").intValue() == id) return m.get(fnd::Value(key)).stringValue();
  return {};
}

int VLUIBakeSaleLayer::held(int id) const {
  UserData* d = VLUtil::sharedUserData();
  return d ? d->foodPossession().get(fnd::Value(std::to_string(id))).intValue() : 0;
}

void VLUIBakeSaleLayer::refreshTable() {
  if (!tableView_) return;
  const int n = int(dataSource_[size_t(currentTab_)].size());
  const float h = kCellSize.height;
  float y = -0.15f * h;
  // From 7 sweets on the offset grows with the rows: 7 and 9 sweets both fill 3 rows, and both
  // give -1.2 cell heights (2 - 0.8 and 3 - 1.8), while 10 give -2.2. Shorter lists use the fixed
  // -0.15.
  if (n >= 7) y = -h * (float(n / 3) - (n % 3 != 0 ? 0.8f : 1.8f));
  tableView_->reloadData();
  tableView_->setContentOffset({tableView_->contentOffset().x, y});
}

unsigned VLUIBakeSaleLayer::numberOfCellsInTableView(eng::TableView&) {
  return rowCountFor(int(dataSource_[size_t(currentTab_)].size()));
}

fnd::RefPtr<eng::TableViewCell> VLUIBakeSaleLayer::table(eng::TableView& table, unsigned index) {
  fnd::RefPtr<eng::TableViewCell> cell = table.dequeueCell();
  if (!cell) cell = eng::TableViewCell::create();
  // A reused cell still carries the sweets of the row it showed before.
  cell->removeAllChildren();
  UserData* d = VLUtil::sharedUserData();
  const std::vector<fnd::Value>& list = dataSource_[size_t(currentTab_)];
  auto menu = eng::Menu::create();
  menu->setPosition({0, 0});
  menu->setHandlerPriority(-128);
  // Touches are passed on, so a drag that starts on a sweet can still scroll the table.
  menu->setSwallowsTouches(false);
  cell->addChild(menu, 8);
  for (size_t k = 0; k < 3; ++k) {
    // Row 2 shows sweets 6, 7 and 8. The loop stops at the end of the list, which leaves the last
    // row short or empty.
    const size_t i = size_t(index) * 3 + k;
    if (i >= list.size()) break;
    const fnd::Value food = list[i];
    const int id = food.get("id").intValue();
    const int count = held(id);
    // The picture stands over its count.
    const eng::Vec2 at{35 + 80 * float(k), 50};
    auto pic = picture(food.get("sprite_file").stringValue());
    pic->setScale(0.75f);
    pic->setPosition(at);
    cell->addChild(pic, 5);
    auto pressed = picture(food.get("sprite_file").stringValue());
    pressed->setScale(0.75f * 1.05f);
    // The menu item's normal picture is blank because the sweet itself is already drawn in the
    // cell; the slightly larger copy appears over it while pressed.
    auto empty = eng::Sprite::create();
    const eng::Size size{pic->contentSize().width * 0.75f, pic->contentSize().height * 0.75f};
    empty->setContentSize(size);
    eng::MenuItem::Callback tap;
    if (count != 0) {
      // The row is captured by value, since the local food is gone by the time of the tap.
      tap = [this, food](eng::MenuItem*) { pushSweet(food); };
      if (isHome(food)) {
        auto glow = storewin::looping("select_glow");
        glow->setScale(0.85f);
        glow->setPosition(at);
        cell->addChild(glow, 4);
      }
    } else {
      // Greyed as a disabled button's picture is, and faded, so that on the coloured page it
      // reads as a sweet there is none of.
      pic->setColor(kGrey);
      pic->setOpacity(kNoneHeldOpacity);
      pressed->setColor(kGrey);
      tap = [](eng::MenuItem*) {};
    }
    auto item = eng::ImageMenuItem::create(empty.get(), pressed.get(), tap);
    item->setContentSize(size);
    item->setPosition(at);
    menu->addChild(item);
    shadowed(cell.get(), fnd::str::format("\xC3\x97%d", {count}), 16, {70, 20}, {at.x, 12}, 6);
  }
  // Before the first sale an arrow points into the first row of the first tab. Once pushSweet has
  // put the other arrow at the sell button, a reload does not bring this one back.
  if (d && !d->bakeSaleTutorialFinished() && index == 0 && currentTab_ == 0 && !getChildByTag(kSellPointerTag)) {
    tutorialArrow_ = VLUtil::arrowSpriteWithAction(false, true);
    tutorialArrow_->setScale(0.556f);
    tutorialArrow_->setPosition({0.3f * kCellSize.width, kCellSize.height / 2});
    cell->addChild(tutorialArrow_, 999);
  }
  return cell;
}

void VLUIBakeSaleLayer::pushSweet(const fnd::Value& row) {
  // Tapping the chosen sweet again changes nothing, so a count already set with the buttons is not
  // reset.
  if (selectedItem_.isDict() && selectedItem_.get("id").intValue() == row.get("id").intValue()) return;
  playEffect("pick_up.caf");
  selectedItem_ = row;
  const int id = row.get("id").intValue();
  // The previous sweet's picture goes first, as both use the same tag.
  infoWindow_->removeChildByTag(kPanelPictureTag, true);
  auto pic = picture(row.get("sprite_file").stringValue());
  pic->setScale(0.5f);
  const eng::Size ps = panel_->contentSize();
  pic->setPosition({panel_->position().x - ps.width / 2 + 95, panel_->position().y - ps.height / 2 + 122.5f});
  infoWindow_->addChild(pic, 15, kPanelPictureTag);
  // The count starts at the whole stock, so selling at once sells all of it.
  maxCount_ = currentCount_ = held(id);
  baseValue_ = priceOf(id);
  updateNumberLabel();
  UserData* d = VLUtil::sharedUserData();
  if (d && !d->bakeSaleTutorialFinished()) {
    if (currentCount_ != 0) {
      // The guide moves on from the list to the sell button. The pointer is cleared along with the
      // removal, so a later tap does not act on an arrow that is gone.
      if (tutorialArrow_) tutorialArrow_->removeFromParentAndCleanup(true);
      tutorialArrow_ = nullptr;
      if (!getChildByTag(kSellPointerTag)) {
        auto arrow = VLUtil::arrowSpriteWithAction(false, true);
        arrow->setScale(0.556f);
        arrow->setPosition({panel_->position().x - ps.width / 2 + 139, panel_->position().y - ps.height / 2 + 7.5f});
        addChild(arrow, 999, kSellPointerTag);
      }
    } else {
      removeChildByTag(kSellPointerTag, true);
    }
  }
}

// Redraws the count, the value and its outline together; code that changes currentCount_,
// maxCount_ or the chosen sweet calls this afterwards to keep them in step.
void VLUIBakeSaleLayer::updateNumberLabel() {
  numberLabel_->setString(fnd::str::format("%d/%d", {currentCount_, maxCount_}));
  const bool home = selectedItem_.isDict() && isHome(selectedItem_);
  const std::string value = std::to_string(saleValue(currentCount_, baseValue_, home));
  valueLabel_->setString(value);
  for (auto& s : boostStroke_) {
    s->setString(value);
    s->setVisible(home);
  }
}

// ---------------------------------------------------------------------------------------------
// The count buttons

void VLUIBakeSaleLayer::registerWithTouchDispatcher() { registerTargeted(touchPriority(), true); }

bool VLUIBakeSaleLayer::onTouchBegan(eng::Touch& touch) {
  if (!isInputEnabled()) return false;
  const eng::Vec2 p = touch.location();
  for (bool plus : {false, true}) {
    eng::Sprite* b = plus ? plusButton_.get() : minusButton_.get();
    const eng::Vec2 c = b->position();
    const float w = b->contentSize().width;
    // The touch area is a circle whose radius is the button's full width, twice as wide as the
    // picture. The touch is compared directly with the sprite's position, which works as long as
    // root_ and infoWindow_ stay unmoved.
    if ((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) < w * w) {
      pressButton(plus);
      return true;
    }
  }
  return false;
}

void VLUIBakeSaleLayer::onTouchEnded(eng::Touch&) { releaseButtons(); }

void VLUIBakeSaleLayer::pressButton(bool plus) {
  eng::Sprite* b = plus ? plusButton_.get() : minusButton_.get();
  b->setScale(1.05f);
  // 0 means not pressed, 1 pressed without a step yet, and 2 that holding has already made a step.
  // releaseButtons uses this to tell a tap from a hold.
  pressState_[plus ? 1 : 0] = 1;
  touchDate_ = fnd::Date::now();
  const char* key = plus ? kPlusKey : kMinusKey;
  // Any earlier timer under this key is dropped first, so a button is not stepped by two at once.
  unschedule(key);
  schedule(key, [this, plus](float) { plus ? longTouchPlus() : longTouchMinus(); }, kHoldInterval);
}

void VLUIBakeSaleLayer::holdStep(bool plus) {
  // Set before the early returns below, so a hold that could not move the count still does not
  // count as a tap on release.
  pressState_[plus ? 1 : 0] = 2;
  const bool fast = fnd::Date::now() - touchDate_ > kFastAfter;
  if (plus) {
    if (currentCount_ >= maxCount_) return;
    // With 40 in stock a fast step is 4, and 38 goes to 40, not 42.
    currentCount_ = std::min(currentCount_ + (fast ? maxCount_ / 10 : 1), maxCount_);
  } else {
    if (currentCount_ == 0) return;
    currentCount_ -= fast ? maxCount_ / 10 : 1;
    // Holding minus stops at 1 and does not wrap: with 40 in stock, a fast step from 3 gives -1,
    // which becomes 1.
    if (currentCount_ < 1 && maxCount_ != 0) currentCount_ = 1;
  }
  updateNumberLabel();
}

void VLUIBakeSaleLayer::longTouchMinus() { holdStep(false); }
void VLUIBakeSaleLayer::longTouchPlus() { holdStep(true); }

void VLUIBakeSaleLayer::releaseButtons() {
  for (int i = 0; i < 2; ++i) {
    if (pressState_[size_t(i)] == 1) {
      playEffect("toss.caf");
      // A tap wraps around, unlike a hold: with 5 in stock, minus at 1 goes to 5 and plus at 5
      // goes to 1. With no stock the count stays 0.
      if (i == 0) currentCount_ = currentCount_ < 2 ? maxCount_ : currentCount_ - 1;
      else if (currentCount_ < maxCount_) ++currentCount_;
      else if (maxCount_ != 0) currentCount_ = 1;
      if (numberLabel_->string() != "--/--") updateNumberLabel();
    }
    // The timer is stopped for taps and holds alike; left running, it would go on changing the
    // count after the finger is lifted.
    if (pressState_[size_t(i)] != 0) {
      pressState_[size_t(i)] = 0;
      unschedule(i == 0 ? kMinusKey : kPlusKey);
    }
  }
  minusButton_->setScale(1);
  plusButton_->setScale(1);
}

// ---------------------------------------------------------------------------------------------
// Selling, tabs and closing

void VLUIBakeSaleLayer::dialog(const std::string& title, const std::string& body, bool closeAfter) {
  auto box = VLUIConfirmLayer::layerWithLayer(this, fnd::localized(title), body);
  box->setOKCallback(closeAfter ? VLSelector(this, &VLUIBakeSaleLayer::quitLayer) : VLSelector(this, &VLUIBakeSaleLayer::enableLayer));
  addChild(box.get(), kDialogZ);
  menu_->setEnabled(false);
  setTouchEnabled(false);
  if (tableView_) tableView_->setTouchEnabled(false);
}

void VLUIBakeSaleLayer::pushSellout() {
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  if (!d) return;
  if (!selectedItem_.isDict()) return dialog("bake111", fnd::localized("bake112"), false);
  if (currentCount_ == 0) return dialog("bake113", fnd::localized("bake114"), false);
  const int id = selectedItem_.get("id").intValue();
  const int stock = held(id);
  if (stock == 0) return;
  // The count never exceeds what is held now, whatever changed since the sweet was chosen.
  currentCount_ = std::min(currentCount_, stock);
  const bool home = isHome(selectedItem_);
  const int value = saleValue(currentCount_, baseValue_, home);
  if (value == 0) return;
  const bool firstSale = !d->bakeSaleTutorialFinished();
  // Set before the dialog because its OK button leads to quitLayer, which refuses to close until
  // this flag is true.
  if (firstSale) d->setBakeSaleTutorialFinished(true);
  // Built before the counters change below, since the message names the count just sold.
  dialog("bake109", fnd::str::format(fnd::localized("bake110"), {currentCount_, nameOf(id), value}), firstSale);
  d->setGold(balance::sum(d->Gold(), value, "the coin balance"));
  coinLabel_->stopAllActions();
  coinLabel_->setScale(1.3f);
  // The jump of 20 points to the right is undone by the MoveBy of -20 in the action; the two must
  // stay equal or the label would wander with each sale.
  coinLabel_->setPosition({coinLabel_->position().x + 20, coinLabel_->position().y});
  coinLabel_->setString(std::to_string(d->Gold()));
  coinLabel_->runAction(eng::Sequence::create(
      {eng::DelayTime::create(0.2f),
       eng::Spawn::create({eng::ScaleTo::create(0.1f, 1.0f), eng::MoveBy::create(0.1f, {-20, 0})})}));
  VLUtil::sellSnackQuestCheck();
  if (home) VLUtil::questCheck(1, 20);
  const int remaining = stock - currentCount_;
  // Selling 3 of 5 leaves 2, and the label then reads 1/2. Selling the last one leaves 0/0, and a
  // further press of sell brings up the message for a count of zero.
  maxCount_ = remaining < 1 ? 0 : remaining;
  currentCount_ = remaining >= 1 ? 1 : 0;
  d->foodPossession().set(fnd::Value(std::to_string(id)), fnd::Value(maxCount_));
  // Saved once, after both the coins and the stock have changed, so that the record does not hold
  // one without the other.
  user->saveSettings();
  playEffect("sell_object.caf");
  updateNumberLabel();
  // The cells read the stock again, so the new count shows and a sold-out sweet turns grey.
  if (tableView_) tableView_->reloadData();
}

void VLUIBakeSaleLayer::enableLayer() {
  if (tableView_) tableView_->setTouchEnabled(true);
  setTouchEnabled(true);
  menu_->setEnabled(true);
}

// Tabs stay locked until both the general tutorial and the first sale here are done. The range
// check protects the array indexing below.
void VLUIBakeSaleLayer::pushTab(int tab) {
  UserData* d = VLUtil::sharedUserData();
  if (!d || !d->tutorialFinished() || !d->bakeSaleTutorialFinished() || tab == currentTab_ || tab < 0 || tab > 2) return;
  playEffect("button_tap1.caf");
  tabPictures_[size_t(currentTab_)]->setVisible(false);
  tabPictures_[size_t(tab)]->setVisible(true);
  // Set before refreshTable, which loads the rows and the offset through currentTab_.
  currentTab_ = tab;
  refreshTable();
}

void VLUIBakeSaleLayer::quitLayer() {
  UserData* d = VLUtil::sharedUserData();
  // Closing is refused until the first sale has been made.
  if (!d || !d->bakeSaleTutorialFinished()) return;
  // Turned off at once, so the count buttons no longer respond while the window disappears;
  // deleteLayer removes it when the action ends.
  setIsInputEnabled(false);
  playEffect("button_tap2.caf");
  fnd::RefPtr<VLUIBakeSaleLayer> keep(this);
  runAction(VLUtil::popupDisappearAction(eng::CallFunc::create([keep] { keep->deleteLayer(); })));
}

void VLUIBakeSaleLayer::deleteLayer() {
  // Removal may release the last other reference, so this one keeps the layer alive until the
  // method returns.
  fnd::RefPtr<VLUIBakeSaleLayer> hold(this);
  removeFromParentAndCleanup(true);
}

void VLUIBakeSaleLayer::onExit() {
  // Both timers call into this layer, so they are stopped even if it leaves the scene with a
  // button still pressed.
  unschedule(kMinusKey);
  unschedule(kPlusKey);
  VLUILayer::onExit();
  // Done here rather than in quitLayer, so the opener gets its input back however this window
  // leaves the scene.
  restoreOpenerInput();
}
