/*
 * Shows two scrolling lists, characters and sweets, beside a panel that pictures the selected
 * entry, and lets the player unlock a character with jewels or place one on the farm.
 * initWithLayer gathers the rows, builds the nodes and tables, then opens the character tab. Taps
 * reach selectChara or selectCrop, which set the panel's texts and buttons and exchange its
 * picture through swapPicture. Unlock states live in the player's data, so cards, buttons and the
 * counter are worked out from there. The farm's input is off while the gallery is open; closing
 * either gives it back or hands over to the mini-game menu.
 */
#include "UILayers/CharacterGallaryScene.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "Farm/FarmWindows.h"
#include "Farm/TileState.h"
#include "Farm/VLTileBaseClass.h"
#include "GameContext.h"
#include "InAppPurchaseClient.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUIjewelLayer.h"
#include "UILayers/VLUImessageWindowLayer.h"
#include "User.h"
#include "Util/AnimationDeco.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "tessaly/NetworkClass.h"

namespace {

constexpr const char* kLogTag = "gallery";
// constexpr, because selectChara uses the result in its case labels.
constexpr int32_t stateValue(CharaUnlockState s) { return static_cast<int32_t>(s); }
const eng::Color3B kBlack{0, 0, 0};
// A picture swap takes kFade + kWait = 0.5 seconds before the new sprite appears.
constexpr float kFade = 0.2f, kWait = 0.3f;
// Fractions of the panel's size, turned into points by panelPoint. The panel is about 140 x 170,
// so kCharaImage lands near (70, 85).
constexpr eng::Vec2 kCharaImage{0.5f, 0.5f}, kTreeImage{0.48f, 0.471f}, kRankPoint{0.514f, 0.094f};
// The table area, in the content node's units, and the cards' scale.
constexpr float kTableWidth = 248, kCardScale = 0.7f, kCropThumbSize = 60;

// One maker shared by all galleries, created on first use. While it is empty,
// MiniGameMenuLayerMake opens the menu through openFarmWindow instead.
CharacterGallaryScene::MiniGameMenuMaker& miniGameMenuMaker() {
  static CharacterGallaryScene::MiniGameMenuMaker maker;
  return maker;
}

void playEffect(const char* name) { eng::AudioEngine::shared().playEffect(name); }

constexpr float kTabNameWidth = 80;  // a tab key's name beside it
constexpr float kCardBadge = 0.3f;   // a card's lock or tick, as a share of the card's height

fnd::RefPtr<eng::TextLabel> textLabel(const std::string& text, float size) {
  auto l = eng::TextLabel::create(text, VLUtil::defaultFontName(), size);
  l->setColor(kBlack);
  return l;
}

// Red to black and back, a second each way, for ever.
fnd::RefPtr<eng::RepeatForever> blinking() {
  return eng::RepeatForever::create(
      eng::Sequence::create({eng::TintTo::create(1.0f, 255, 0, 0), eng::TintTo::create(1.0f, 0, 0, 0)}));
}

// Gives a copy of the rows, and an empty list for a value that is no array, so callers can loop
// without testing first.
std::vector<fnd::Value> rowsOf(const fnd::Value& v) {
  std::vector<fnd::Value> out;
  if (const fnd::Array* a = v.array()) out.assign(a->begin(), a->end());
  return out;
}

DataTableSource* tables() { return VLUtil::sharedPlist(); }

// A vertical offset kept within the table's scroll range.
float withinScroll(const eng::TableView& t, float y) {
  // The two ends are sorted first because std::clamp needs its lower bound not to exceed the upper
  // one. With ends at -300 and 0, an offset of -400 becomes -300.
  const float lo = std::min(t.minContainerOffset().y, t.maxContainerOffset().y);
  const float hi = std::max(t.minContainerOffset().y, t.maxContainerOffset().y);
  return std::clamp(y, lo, hi);
}

}  // namespace

void CharacterGallaryScene::setMiniGameMenuMaker(MiniGameMenuMaker maker) { miniGameMenuMaker() = std::move(maker); }

// The tests run from the top down, so each one relies on those before it having failed. 50 gives 5
// stars, 49 gives 4, 30 gives 3, 24 gives 2 and 9 gives 1; anything from 10 to 24 falls through to
// the last line.
int CharacterGallaryScene::starsFor(float p) {
  if (p > 49) return 5;
  if (p > 34) return 4;
  if (p > 24) return 3;
  if (p < 10) return 1;
  return 2;
}

fnd::RefPtr<CharacterGallaryScene> CharacterGallaryScene::layerWithLayer(VLTileBaseClass* farm, bool fromRenameMenu) {
  auto layer = fnd::makeRef<CharacterGallaryScene>();
  if (!layer->initWithLayer(farm, fromRenameMenu)) return nullptr;
  return layer;
}

CharacterGallaryScene::~CharacterGallaryScene() {
  // The scene is both data source and delegate of its tables, so a table that outlives it must not
  // call back into it. The pointers are null when initWithLayer stopped before buildTables.
  for (eng::TableView* t : {charaTable_.get(), cropTable_.get()})
    if (t) {
      t->setDataSource(nullptr);
      t->setDelegate(nullptr);
    }
}

bool CharacterGallaryScene::initWithLayer(VLTileBaseClass* farm, bool fromRenameMenu) {
  if (!VLUILayer::init()) return false;
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  // These checks come before the farm's input is switched off, so a gallery that fails to open
  // leaves the farm usable.
  if (!farm || !user || !d) {
    fnd::logError(kLogTag, "the gallery needs the farm and a player");
    return false;
  }
  fromRenameMenu_ = fromRenameMenu;
  setIsInputEnabled(true);
  farm_ = farm;
  farm->setIsInputEnabled(false);
  lang_ = fnd::makeRef<UserLanguage>();
  // The six sprite sheets are not loaded here: the pictures resolve through the picture factory.
  DataTableSource* t = tables();
  // The table is kept with the user and read again only while that copy is missing or empty.
  if (!user->charaArrayPlist().array() || user->charaArrayPlist().array()->empty())
    user->setCharaArrayPlist(fnd::Value(t ? t->getPlistArray("CharaMirel") : fnd::Array{}));
  // Has to run before getUsableChara: a grant made here puts the secret character into the list
  // built next.
  showSelectedCharaUnlocked();
  getUsableChara();
  if (!user->foodArrayPlist().array() || user->foodArrayPlist().array()->empty()) {
    std::vector<fnd::Value> foods = rowsOf(fnd::Value(t ? t->getPlistArray("FoodMirel") : fnd::Array{}));
    // A stable sort keeps rows with equal "orders" in table order. The sorted list is stored with
    // the user, so later galleries skip this step.
    std::stable_sort(foods.begin(), foods.end(), [](const fnd::Value& a, const fnd::Value& b) {
      return a.get("orders").intValue() < b.get("orders").intValue();
    });
    user->setFoodArrayPlist(fnd::Value(fnd::Array(foods.begin(), foods.end())));
  }
  visibleFood_.clear();
  // A sweet is listed when its market row has sell_flag 1. Without the tables the list stays empty
  // and is reported below.
  for (const fnd::Value& food : rowsOf(user->foodArrayPlist()))
    if (t && t->getMarketkeyvalueByID(food.get("id").intValue(), "sell_flag").intValue() == 1) visibleFood_.push_back(food);
  if (usableChara_.empty()) fnd::logError(kLogTag, "no character is listed in the gallery (table CharaMirel)");
  if (visibleFood_.empty()) fnd::logError(kLogTag, "no sweet is listed in the gallery (tables FoodMirel, MarketSdMirel)");

  buildScreen();
  buildTables();
  // setTab ignores the tab that is already open, so the other one is noted first to make setTab(0)
  // do its full work.
  tabNow_ = 1;
  setTab(0);
  // The place button starts disabled unless the first character's own state shows it.
  if (!placeButton_->isVisible()) placeButton_->setEnabled(false);

  foodAll_ = int(visibleFood_.size());
  foodPossed_ = 0;
  // The conditional yields a copy of the dictionary, or an empty one, which lives for the whole
  // loop. Counting after setTab(0) is in time, since the sweets' figures are first written when
  // their tab opens.
  for (const auto& [key, count] : user->purchaseNumber().dict() ? *user->purchaseNumber().dict() : fnd::Dict{}) {
    const int k = key.intValue();
    if (k < 100 || k > 399 || !t) continue;
    // A sweet counts once its purchases reach the limit: with a limit of 3, a count of 3 is enough
    // and 2 is not. sweetCollected applies the same rule to the ticks.
    if (count.intValue() >= t->getMarketkeyvalueByID(k, "purchase_limit").intValue()) ++foodPossed_;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The screen

fnd::RefPtr<eng::ImageMenuItem> CharacterGallaryScene::button(const std::string& file, float scale,
                                                                eng::Vec2 pressedShift, eng::Color3B disabledTint,
                                                                std::function<void()> tap) {
  // The three looks come from one picture. With every sprite anchored at its lower left, the
  // pressed one grows up and to the right, and pressedShift pulls it back: a 40 x 20 picture grows
  // by 4 x 2, so a shift of (-2, -1) keeps its centre in place.
  auto normal = storewin::picture(file);
  normal->setScale(scale);
  auto pressed = storewin::picture(file);
  pressed->setScale(scale * 1.1f);
  pressed->setPosition(pressedShift);
  auto disabled = storewin::picture(file);
  disabled->setScale(scale);
  disabled->setColor(disabledTint);
  for (eng::Sprite* s : {normal.get(), pressed.get(), disabled.get()}) s->setAnchorPoint({0, 0});
  auto item = eng::ImageMenuItem::create(normal.get(), pressed.get(), disabled.get(), [tap](eng::MenuItem*) { tap(); });
  // The sprite's content size leaves out its scale, so the item is given the scaled size. Anchors
  // and captions are measured from it.
  const eng::Size s = normal->contentSize();
  item->setContentSize({s.width * scale, s.height * scale});
  return item;
}

eng::Vec2 CharacterGallaryScene::panelPoint(float x, float y) const { return {x * panelSize_.width, y * panelSize_.height}; }

void CharacterGallaryScene::buildScreen() {
  const eng::Size win = VLUtil::winSize();
  const bool pad = VLUtil::isPad();
  const float w = 480, h = 320;
  // On a pad the content node does not fill the window, so a half-dark layer covers the farm
  // around it. On a phone the layer is clear and the background picture is stretched over the
  // window instead.
  addChild(eng::ColorLayer::create({0, 0, 0, uint8_t(pad ? 135 : 0)}), 0);
  content_ = eng::Node::create();
  content_->setContentSize({w, h});
  content_->setAnchorPoint({0.5f, 0.5f});
  content_->setPosition({win.width / 2, win.height / 2});
  addChild(content_, 1, kContentTag);
  auto back = storewin::picture("credits.jpg");
  back->setPosition({w / 2, h / 2});
  if (!pad) VLUtil::coverWindow(*back);
  content_->addChild(back, -1);

  panelSize_ = {0.292f * w, 0.53125f * h};
  panel_ = eng::ColorLayer::create({255, 255, 255, 70}, panelSize_);
  panel_->setPosition({0.6f * w, 0.2f * h});
  content_->addChild(panel_, 3, kPanelTag);
  name_ = textLabel("", 15);
  name_->setPosition(panelPoint(0.5f, 0.93f));
  panel_->addChild(name_, 5);

  // Buttons reach the gallery through a weak reference. The gallery owns the buttons, so a strong
  // one inside their closures would keep it alive in a ring; with this, a tap after the gallery is
  // gone does nothing.
  fnd::WeakRef<CharacterGallaryScene> self(this);
  auto guarded = [self](void (CharacterGallaryScene::*op)()) {
    return [self, op] {
      if (CharacterGallaryScene* g = self.get()) (g->*op)();
    };
  };
  panelMenu_ = eng::Menu::create();
  panelMenu_->setPosition({0, 0});
  panel_->addChild(panelMenu_, 50);
  placeButton_ = button("move_icon.png", 1, {-1, -1}, {80, 80, 80}, guarded(&CharacterGallaryScene::placeCharaCallBack));
  // The unlock is a button with its word on it (the plain red badge said nothing by itself).
  unlockButton_ =
      button("button_yellow_x.png", 0.7f, {-1, -1}, {80, 80, 80}, guarded(&CharacterGallaryScene::purchaseCharaCallBack));
  // Both buttons stand at the same spot in the panel's lower right corner. They start hidden, and
  // the calls to showButtons show one of them at most.
  for (eng::ImageMenuItem* item : {placeButton_.get(), unlockButton_.get()}) {
    item->setAnchorPoint({1, 0});
    item->setPosition(panelPoint(0.99f, 0.01f));
    item->setVisible(false);
    item->setEnabled(false);
    panelMenu_->addChild(item);
  }
  {
    const eng::Size bs = placeButton_->contentSize();
    auto caption = textLabel(fnd::localized("gal04"), 15);
    // To the button's left, at the button's own scale whatever the picture's.
    caption->setPosition({-0.875f * bs.width, 0.22f * bs.height});
    caption->runAction(blinking());
    placeButton_->addChild(caption, 5);
  }
  {
    const eng::Size bs = unlockButton_->contentSize();
    auto caption = textLabel(fnd::localized("gal03"), 15);
    caption->setColor(VLUtil::kInkColor);
    caption->fitInto({0.8f * bs.width, 0.6f * bs.height});
    caption->setPosition({bs.width / 2, bs.height / 2});
    unlockButton_->addChild(caption, 5);
  }

  // swapPicture needs an old sprite to run its actions on, so picture_ has to exist before the
  // first selection.
  picture_ = eng::Sprite::create();
  if (eng::Animation* idle = eng::AnimationCache::shared().animationByName("mirel_idle"))
    picture_->runAction(eng::RepeatForever::create(eng::Animate::create(idle)));
  picture_->setPosition(panelPoint(kCharaImage.x, kCharaImage.y));
  panel_->addChild(picture_, 10);
  pictureShown_ = "mirel_idle";

  menu_ = eng::Menu::create();
  menu_->setPosition({0, 0});
  content_->addChild(menu_, 20);
  charaTab_ = button("key_UI.png", 1, {-2, -1}, {180, 180, 180}, guarded(&CharacterGallaryScene::charaTabCallBack));
  foodTab_ = button("key_UI.png", 1, {-2, -1}, {180, 180, 180}, guarded(&CharacterGallaryScene::foodTabCallback));
  // Both tab keys use the same picture; mirroring it makes the right one point the other way.
  for (eng::Node* image : {foodTab_->normalImage(), foodTab_->selectedImage(), foodTab_->disabledImage()})
    if (image) image->setFlipX(true);
  charaTab_->setAnchorPoint({0.5f, 0.5f});
  foodTab_->setAnchorPoint({0.5f, 0.5f});
  charaTab_->setPosition({0.25f * w, 0.85f * h});
  foodTab_->setPosition({0.75f * w, 0.85f * h});
  menu_->addChild(charaTab_.get());
  menu_->addChild(foodTab_.get());
  // Each key says which list it opens: the tab's name on its outer side.
  for (const auto& [tab, key, side] : {std::tuple{charaTab_.get(), "gal01", -1.0f}, std::tuple{foodTab_.get(), "gal02", 1.0f}}) {
    auto name = textLabel(fnd::localized(key), 12);
    const eng::Size room{kTabNameWidth, 20};
    name->setAnchorPoint({side < 0 ? 1.0f : 0.0f, 0.5f});
    // The name ends, or begins, 2 points outside the key. For a key 40 wide at x = 120 the name's
    // right edge is at 98; for one at x = 360 its left edge is at 382.
    name->setPosition({tab->position().x + side * (tab->contentSize().width / 2 + 2), tab->position().y - 8});
    name->fitInto(room);
    content_->addChild(name, 5);
  }
  auto exit = button("exit_button.png", 1, {-1, -1}, {180, 180, 180}, guarded(&CharacterGallaryScene::gallaryCancelCallback));
  // The menu counts from the content node's corner, not the window's. In a 568 x 320 window that
  // corner is at x = 44, so the window's right edge is 284 + 240 = 524 in the menu's units.
  exit->setAnchorPoint({1, 1});
  // On a phone the screen's top-right corner, on a pad the content node's.
  exit->setPosition(pad ? eng::Vec2{w, h} : eng::Vec2{win.width / 2 + w / 2, win.height / 2 + h / 2});
  menu_->addChild(exit.get());

  header_ = textLabel(fnd::localized("gal01"), 24);
  header_->setPosition({0.5f * w, 0.885f * h});
  content_->addChild(header_, 5);
  counter_ = textLabel("", 15);
  counter_->setPosition({0.5f * w, 0.805f * h});
  content_->addChild(counter_, 5);
}

void CharacterGallaryScene::buildTables() {
  const eng::Size win = VLUtil::winSize();
  const float w = 480, h = 320;
  // The tables are children of the gallery and not of content_, so the content node's lower left
  // corner is added by hand.
  const eng::Vec2 contentOrigin{win.width / 2 - w / 2, win.height / 2 - h / 2};
  // The lists run between the bars drawn along their top and bottom, so a row scrolls out of
  // sight at a bar's inner edge rather than under it.
  const eng::Vec2 at{contentOrigin.x + 0.053f * w, contentOrigin.y + 0.08f * h + kListBar};
  const eng::Size area{kTableWidth, kListHeight};
  fnd::RefPtr<eng::TableView>* slots[2] = {&cropTable_, &charaTable_};
  for (fnd::RefPtr<eng::TableView>* slot : slots) {
    auto t = eng::TableView::create(this, area, kColumns);
    t->setDirection(eng::ScrollView::Direction::Vertical);
    t->setVerticalFillOrder(eng::TableView::FillOrder::TopDown);
    t->setDelegate(this);
    t->setPosition(at);
    addChild(t, 3);
    *slot = t;
    // Comes after *slot is set, because the data source methods recognise the sweets table by
    // comparing it with cropTable_; before that it would be answered with the characters' count
    // and cell size.
    t->reloadData();
    // The list opens at its top.
    const unsigned n = numberOfCellsInTableView(*t);
    // Aims at or past the top and lets withinScroll cut the excess. Both 6 and 7 entries give
    // floor((n + 3) / 3) = 3 rows' height.
    t->setContentOffset({0, withinScroll(*t, -std::floor(float(n + 3) / 3) * cellSizeForTable(*t).height)});
  }
  for (const char* file : {"card_overlay_top.png", "card_overlay_bottom.png"}) {
    // Index 13 is the first letter after "card_overlay_", so this depends on the two file names
    // keeping that prefix.
    const bool top = file[13] == 't';
    auto overlay = storewin::picture(file);
    const float ow = overlay->contentSize().width;
    if (ow > 0) overlay->setScaleX(area.width / ow);
    // The top bar stands on the list's upper edge and the bottom bar hangs from its lower edge, so
    // neither covers a row.
    overlay->setAnchorPoint({0, top ? 0.0f : 1.0f});
    overlay->setPosition({at.x, top ? at.y + area.height : at.y});
    addChild(overlay, 10);
  }
}

// ---------------------------------------------------------------------------------------------
// Lists, states and counters

int CharacterGallaryScene::stateOf(int charaId) const {
  // charaUnlockStatus is keyed by the id written as text, and the writes in this class use the
  // same form. marketUnlock and purchaseNumber are looked up by the id as a number.
  UserData* d = VLUtil::sharedUserData();
  return d ? d->charaUnlockStatus().get(fnd::Value(std::to_string(charaId))).intValue() : 0;
}

bool CharacterGallaryScene::sweetKnown(int id) const {
  UserData* d = VLUtil::sharedUserData();
  return d && d->marketUnlock().get(fnd::Value(id)).boolValue();
}

bool CharacterGallaryScene::sweetCollected(int id) const {
  User* user = VLUtil::sharedUser();
  DataTableSource* t = tables();
  if (!user || !t || !user->purchaseNumber().dict()) return false;
  return user->purchaseNumber().dict()->get(fnd::Value(id)).intValue() >=
         t->getMarketkeyvalueByID(id, "purchase_limit").intValue();
}

std::string CharacterGallaryScene::nameOf(const fnd::Value& row) const {
  User* user = VLUtil::sharedUser();
  // A row has a column named after the language. The player's own language is preferred, and the
  // gallery's lang_ stands in when the user has none.
  const std::string key = user && user->language() ? user->language()->name() : lang_->name();
  return row.get(fnd::Value(key)).stringValue();
}

std::string CharacterGallaryScene::marketName(int id) const {
  DataTableSource* t = tables();
  return t ? t->getMarketkeyvalueByID(id, lang_->name()).stringValue() : std::string();
}

void CharacterGallaryScene::getUsableChara() {
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  // Emptied first, so a repeated call does not list anyone twice and a missing player leaves no
  // stale rows.
  usableChara_.clear();
  if (!user || !d) return;
  // The secret character is listed once it has been granted, at its own place in the table.
  for (const fnd::Value& row : rowsOf(user->charaArrayPlist())) {
    const int id = row.get("id").intValue();
    if (id == kSecretChara ? d->secretCharaUnlock() : row.get("chara_type").intValue() == 1) usableChara_.push_back(row);
  }
}

void CharacterGallaryScene::updateCharaAchievement() {
  // Only the listed characters count, so the counter never passes its total.
  int owned = 0;
  // A state above 1 counts as owned; a character that is merely met or still unknown does not.
  // Three owned out of twelve listed reads "3/12".
  for (const fnd::Value& row : usableChara_)
    if (stateOf(row.get("id").intValue()) > 1) ++owned;
  counter_->setString(fnd::str::format("%d/%d", {owned, int(usableChara_.size())}));
}

// ---------------------------------------------------------------------------------------------
// Tabs and selection

void CharacterGallaryScene::setTab(int tab) {
  if (tab == tabNow_ || (tab != 0 && tab != 1)) return;
  playEffect("button_tap1.caf");
  tabNow_ = tab;
  // The open tab's key is disabled, which also gives it the darker tint that marks it as open.
  charaTab_->setEnabled(tab != 0);
  foodTab_->setEnabled(tab != 1);
  const bool sweets = tab == 1;
  charaTable_->setVisible(!sweets);
  charaTable_->setTouchEnabled(!sweets);
  cropTable_->setVisible(sweets);
  cropTable_->setTouchEnabled(sweets);
  if (sweets) {
    header_->setString(fnd::localized("gal02"));
    showButtons(false, false);
    panelMenu_->setEnabled(false);
    // fromTab lets the remembered row through although it is already the selected one, because the
    // panel still shows the other list's entry. A negative index turns into a huge unsigned number
    // and is refused by the range check.
    selectCrop(unsigned(lastSelectedCrops_), true);
    counter_->setString(fnd::str::format("%d/%d", {foodPossed_, foodAll_}));
  } else {
    header_->setString(fnd::localized("gal01"));
    // Stars rate sweets, so they leave the panel together with the sweets tab.
    removeStars();
    panelMenu_->setEnabled(true);
    selectChara(unsigned(lastSelectedChara_), true);
    // selectChara updates the counter as well, but it returns early when the list is empty; this
    // call then still writes "0/0".
    updateCharaAchievement();
  }
}

void CharacterGallaryScene::showButtons(bool place, bool unlock) {
  placeButton_->setVisible(place);
  placeButton_->setEnabled(place);
  unlockButton_->setVisible(unlock);
  unlockButton_->setEnabled(unlock);
}

eng::Size CharacterGallaryScene::cellSizeForTable(eng::TableView& table) {
  return &table == cropTable_.get() ? kCropCellSize : kCharaCellSize;
}

// A table other than cropTable_ is taken for the characters', here and in cellSizeForTable.
unsigned CharacterGallaryScene::numberOfCellsInTableView(eng::TableView& table) {
  return unsigned(&table == cropTable_.get() ? visibleFood_.size() : usableChara_.size());
}

fnd::RefPtr<eng::TableViewCell> CharacterGallaryScene::table(eng::TableView& table, unsigned index) {
  fnd::RefPtr<eng::TableViewCell> cell = table.dequeueCell();
  if (!cell) cell = eng::TableViewCell::create();
  // A reused cell still carries the card of the row it showed before, so it is cleared before
  // anything is added.
  cell->removeAllChildren();
  auto holder = eng::Sprite::create();
  cell->addChild(holder, 1);
  if (&table == cropTable_.get()) {
    // An index past the end gives an empty cell rather than a read outside the list.
    if (index >= visibleFood_.size()) return cell;
    const int id = visibleFood_[index].get("id").intValue();
    DataTableSource* t = tables();
    const std::string thumb = t ? t->getMarketkeyvalueByID(id, "thmb_file").stringValue() : std::string();
    // A sweet the player has not unlocked shows the dark bean in place of its thumbnail.
    auto pic = storewin::picture(sweetKnown(id) ? thumb : "dark_bean.png");
    // A thumbnail wider than the cell is fitted into it, so the cards never overlap.
    const eng::Size ps = pic->contentSize();
    if (ps.width > kCropThumbSize || ps.height > kCropThumbSize) pic->setScale(VLUtil::autoScaleSprite(pic.get(), int(kCropThumbSize)));
    pic->setPosition({kCropCellSize.width / 2, kCropCellSize.height / 2});
    holder->addChild(pic, 1);
    if (sweetCollected(id)) {
      auto tick = storewin::picture("tick_green.png");
      tick->setPosition({0.51f * kCropCellSize.width, 0.52f * kCropCellSize.height});
      holder->addChild(tick, 4);
    }
    return cell;
  }
  if (index >= usableChara_.size()) return cell;
  const fnd::Value& row = usableChara_[index];
  const int id = row.get("id").intValue();
  const int state = stateOf(id);
  const std::string cardFile = row.get("card_sprite_file").stringValue();
  fnd::RefPtr<eng::Sprite> card;
  const char* mark = nullptr;
  // kHeroine is tested together with OnFarm and ahead of state 0, so her card is face up and
  // ticked whatever her stored state is.
  if (state == stateValue(CharaUnlockState::OnFarm) || id == kHeroine) {
    card = storewin::picture(cardFile);
    mark = "tick_green.png";
  } else if (state == 0) {
    card = storewin::picture("card_back.png");
  } else {
    card = storewin::picture(cardFile);
    if (state == stateValue(CharaUnlockState::Appeared)) mark = "lock.png";
  }
  card->setAnchorPoint({0, 0});
  card->setScale(kCardScale);
  // Every card's strip is written: the character's name once met, else that it is not met yet.
  if (state == 0 && id != kHeroine) VLUtil::writeOnCardStrip(*card, fnd::localized("gal_not_met"));
  else VLUtil::writeCardName(*card, id);
  holder->addChild(card, 1);
  if (mark) {
    auto m = storewin::picture(mark);
    // A badge in the lower corner of the card's picture: the character stays seen, and its
    // name strip stays clear.
    const eng::Size cs = card->contentSize(), ms = m->contentSize();
    // The badge is only ever shrunk: on a card 100 high a mark 60 high gets scale 0.5 and becomes
    // 30. As a child of the card it then shares kCardScale too, which leaves 21 points on screen.
    if (ms.height > kCardBadge * cs.height) m->setScale(kCardBadge * cs.height / ms.height);
    m->setPosition({0.76f * cs.width, 0.42f * cs.height});
    card->addChild(m, 4);
  }
  return cell;
}

void CharacterGallaryScene::table(eng::TableView& table, eng::TableViewCell& cell) {
  // The gallery switches its input off under its dialogs and the shop, and taps on the lists are
  // dropped meanwhile.
  if (!isInputEnabled()) return;
  if (&table == cropTable_.get()) selectCrop(cell.idx());
  else selectChara(cell.idx());
}

void CharacterGallaryScene::selectCrop(unsigned index, bool fromTab) {
  if (index >= visibleFood_.size()) return;
  // Tapping the selected row again would only replay the fade, so it is ignored.
  if (!fromTab && int(index) == lastSelectedCrops_) return;
  lastSelectedCrops_ = int(index);
  const fnd::Value& row = visibleFood_[index];
  const int id = row.get("id").intValue();
  // Cancels swaps still waiting on the old sprites. changeImage does not do this itself, and a
  // swap left running would bring in the previous sweet's picture.
  if (stars_) stars_->stopAllActions();
  picture_->stopAllActions();
  DataTableSource* t = tables();
  const bool known = sweetKnown(id);
  changeImage(t ? t->getMarketkeyvalueByID(id, "anime5_file").stringValue() : std::string(), known);
  if (known) {
    // A snack_power of 30 gives 3 stars, hence "stars_x3.png".
    changeRank(fnd::str::format("stars_x%d.png", {starsFor(row.get("snack_power").floatValue())}));
    name_->setString(marketName(id));
  } else {
    removeStars();
    name_->setString("");
  }
}

void CharacterGallaryScene::selectChara(unsigned index, bool fromTab) {
  if (index >= usableChara_.size()) return;
  if (!fromTab && int(index) == lastSelectedChara_) return;
  lastSelectedChara_ = int(index);
  const fnd::Value& row = usableChara_[index];
  const int state = stateOf(row.get("id").intValue());
  // State 0 means not met: the panel shows a question mark, no name and no button.
  changeAnimation(row.get("chara_sprite_file").stringValue(), state != 0);
  // Every listed character, the first one included, shows the button its state allows.
  switch (state) {
    case 0:
    case stateValue(CharaUnlockState::OnFarm): showButtons(false, false); break;
    case stateValue(CharaUnlockState::Appeared): showButtons(false, true); break;
    case stateValue(CharaUnlockState::Unlocked): showButtons(true, false); break;
    default: break;
  }
  name_->setString(state != 0 ? nameOf(row) : std::string());
  updateCharaAchievement();
}

// ---------------------------------------------------------------------------------------------
// Picture swaps: the old picture fades out, the new one fades in at its place.

void CharacterGallaryScene::fadeIn(eng::Sprite* node) {
  // Opacity goes to 0 at once, so the new sprite is not seen at full strength before the fade
  // begins.
  node->setOpacity(0);
  node->runAction(eng::Sequence::create({eng::FadeIn::create(kFade), eng::DelayTime::create(kWait)}));
}

void CharacterGallaryScene::swapPicture(fnd::RefPtr<eng::Sprite> CharacterGallaryScene::*slot, bool fadeOut,
                                        std::function<fnd::RefPtr<eng::Sprite>(CharacterGallaryScene&)> make) {
  // slot points to a member, so the same code serves picture_ and stars_. Keeping a reference to
  // the old sprite also keeps its address from being reused, which makes the comparison with the
  // slot below reliable.
  fnd::RefPtr<eng::Sprite> old = this->*slot;
  fnd::WeakRef<CharacterGallaryScene> self(this);
  // A later swap of the same slot wins: the earlier one finds its sprite replaced and stops.
  auto replace = eng::CallFunc::create([self, old, slot, make] {
    CharacterGallaryScene* g = self.get();
    if (!g || g->*slot != old) return;
    // make runs when the old sprite is due to go, not when the swap is asked for, so the new
    // sprite's animation starts as it appears.
    fnd::RefPtr<eng::Sprite> next = make(*g);
    old->removeFromParent();
    g->panel_->addChild(next, 10);
    g->*slot = next;
    g->fadeIn(next.get());
  });
  // Both branches last 0.5 seconds. That way the stars and the picture, started together by
  // selectCrop, also change together when the stars had nothing to fade out.
  if (fadeOut) old->runAction(eng::Sequence::create({eng::FadeOut::create(kFade), eng::DelayTime::create(kWait), replace}));
  else old->runAction(eng::Sequence::create({eng::DelayTime::create(kFade + kWait), replace}));
}

void CharacterGallaryScene::changeImage(const std::string& file, bool known) {
  pictureShown_ = known ? file : "questionmark.png";
  // The closure runs half a second later, when pictureShown_ may already name another entry, so it
  // carries its own copy.
  const std::string shown = pictureShown_;
  swapPicture(&CharacterGallaryScene::picture_, true, [shown, known](CharacterGallaryScene& g) {
    auto next = storewin::picture(shown);
    next->setScale(known ? 0.6f : 0.8f);
    next->setPosition(g.panelPoint(kTreeImage.x, kTreeImage.y));
    return next;
  });
}

void CharacterGallaryScene::changeAnimation(const std::string& name, bool met) {
  pictureShown_ = met ? name : "questionmark.png";
  // Stops the old sprite's loop and any swap waiting on it before a new one is queued.
  picture_->stopAllActions();
  swapPicture(&CharacterGallaryScene::picture_, true, [name, met](CharacterGallaryScene& g) {
    fnd::RefPtr<eng::Sprite> next;
    const eng::Vec2 chara = g.panelPoint(kCharaImage.x, kCharaImage.y);
    if (!met) {
      next = storewin::picture("questionmark.png");
      next->setScale(0.8f);
      next->setPosition(g.panelPoint(kTreeImage.x, kTreeImage.y));
    } else if (name == "MIREL") {
      // "MIREL" is played from the animation cache, the others are built by AnimationDeco. If the
      // cache has no such animation the sprite stays empty. The offsets put her at a height of
      // about 70 and the others at about 98.
      next = eng::Sprite::create();
      if (eng::Animation* loop = eng::AnimationCache::shared().animationByName("mirel_idle_roop"))
        next->runAction(eng::RepeatForever::create(eng::Animate::create(loop)));
      next->setPosition({chara.x, chara.y - 15});
    } else {
      next = AnimationDeco::initCharacterAnimationWithFileName(name);
      next->setPosition({chara.x, chara.y + 13});
    }
    return next;
  });
}

void CharacterGallaryScene::removeStars() {
  if (stars_) stars_->removeFromParent();
  // Clearing the slot also stops a swap still under way, since its old sprite no longer matches.
  // changeRank takes the null to mean that no stars are shown.
  stars_ = nullptr;
  starsShown_.clear();
}

void CharacterGallaryScene::changeRank(const std::string& file) {
  // Read before the placeholder is made, as stars_ is set from then on. It decides whether
  // swapPicture fades the old stars out or just waits.
  const bool shown = stars_ != nullptr;
  if (!shown) {
    // Nothing shown yet: a placeholder stands off screen for the time a fade would take.
    stars_ = storewin::picture("stars_x5.png");
    stars_->setPosition({-1000, -1000});
    panel_->addChild(stars_, 10);
  }
  starsShown_ = file;
  swapPicture(&CharacterGallaryScene::stars_, shown, [file](CharacterGallaryScene& g) {
    auto next = storewin::picture(file);
    next->setPosition(g.panelPoint(kRankPoint.x, kRankPoint.y));
    return next;
  });
}

// ---------------------------------------------------------------------------------------------
// Unlocking a character

void CharacterGallaryScene::purchaseCharaCallBack() {
  if (lastSelectedChara_ < 0 || size_t(lastSelectedChara_) >= usableChara_.size()) return;
  // The row is copied, so the dialog works from the character that was selected when the button
  // was tapped.
  tmpUnlockDictionary_ = usableChara_[size_t(lastSelectedChara_)];
  confirmToUnlock();
}

void CharacterGallaryScene::confirmToUnlock() {
  if (!isInputEnabled() || !tmpUnlockDictionary_.isDict()) return;
  DataTableSource* t = tables();
  const int id = tmpUnlockDictionary_.get("id").intValue();
  const fnd::Value price = t ? t->getMarketkeyvalueByID(id, "unlock_jewel") : fnd::Value();
  if (price.isNull()) {
    // No price in the market table: nothing is sold for nothing.
    fnd::logError(kLogTag, "character " + std::to_string(id) + " has no unlock price (table MarketSdMirel)");
    return;
  }
  // Keeps the lists and buttons quiet under the dialog, so the selection cannot change before the
  // answer. Cancel gives the input back through enableInput.
  setIsInputEnabled(false);
  playEffect("shroom_pop.caf");
  // The dialog's callbacks take no arguments, so the id waits here for confirmOKToUnlock.
  unlockCharaID_ = id;
  auto dialog = VLUIConfirmLayer::layerWithLayer(
      this, fnd::localized("n42title"),
      fnd::str::format(fnd::localized("n42content"), {fnd::Value(nameOf(tmpUnlockDictionary_)), fnd::Value(price.intValue())}));
  dialog->setIsYesNoLabel(true);
  dialog->setSwapOkCancelPosition(true);
  dialog->setOkCancelCallback(VLSelector(this, &CharacterGallaryScene::confirmOKToUnlock),
                              VLSelector(this, &CharacterGallaryScene::enableInput));
  addChild(dialog.get(), kUnlockDialogZ);
}

void CharacterGallaryScene::confirmOKToUnlock() {
  if (unlockCharaID_ == 0) return;
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  DataTableSource* t = tables();
  if (!d || !t) return;
  const int64_t price = t->getMarketkeyvalueByID(unlockCharaID_, "unlock_jewel").intValue();
  // A balance equal to the price is enough: 30 jewels pay for a price of 30 and leave 0. With
  // less, nothing is changed and the shop is offered.
  if (d->Jewel() < price) {
    confirmToGoJewelShop();
    return;
  }
  // The new state and the reduced balance are both set before saveSettings, so one save holds the
  // unlock and its payment together.
  d->charaUnlockStatus().set(fnd::Value(std::to_string(unlockCharaID_)), fnd::Value(stateValue(CharaUnlockState::Unlocked)));
  d->setJewel(d->Jewel() - price);
  user->saveSettings();
  updateCharaAchievement();
  if (NetworkClass* net = VLUtil::sharedNetWork()) net->purchaseEvent("purchase_character", unlockCharaID_, "0", 0, price, 0);
  // The panel and the cards do not follow the player's data by themselves. The place button
  // replaces the unlock button, and the reload redraws the card without its lock.
  showButtons(true, false);
  charaTable_->reloadData();
}

void CharacterGallaryScene::confirmToGoJewelShop() {
  auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized("n81title"), fnd::localized("n81content"));
  dialog->setIsYesNoLabel(true);
  dialog->setSwapOkCancelPosition(true);
  // Declining needs no action. Accepting opens the shop but does not resume the unlock, so the
  // player taps the unlock button again afterwards.
  dialog->setOkCancelCallback(VLSelector(this, &CharacterGallaryScene::jewelWindowMake), VLSelector());
  addChild(dialog.get(), kJewelQuestionZ);
}

void CharacterGallaryScene::jewelWindowMake() {
  if (!isInputEnabled()) return;
  User* user = VLUtil::sharedUser();
  InAppPurchaseClient* store = GameContext::runningStore();
  // Without a store that can take payments the player gets a message, and neither the flag nor the
  // farm's input is touched.
  if (!user || !store || !store->canMakePayments()) {
    messageWindowMake(fnd::localized("n50title"), fnd::localized("n50content"));
    return;
  }
  // The flag is raised before the shop is built and tested again afterwards; the shop is added
  // only if it exists and the flag is still up.
  user->setJewelwindowFlag(true);
  if (VLTileBaseClass* farm = farm_.get()) farm->setIsInputEnabled(false);
  setIsInputEnabled(false);
  stopAllActions();
  fnd::RefPtr<VLUIjewelLayer> shop = VLUIjewelLayer::layerWithLayer(this);
  if (shop && user->jewelwindowFlag()) {
    addChild(shop.get(), kJewelShopZ, kJewelShopTag);
    shop->setSelectedTab(0);
    return;
  }
  // No shop to show (no prices yet): the message the shop left holds the input, else it comes back.
  if (!VLUImessageWindowLayer::isShowing(this)) setIsInputEnabled(true);
}

void CharacterGallaryScene::messageWindowMake(const std::string& title, const std::string& description1) {
  // The tag allows one message at a time; a second request while one is shown is dropped.
  if (getChildByTag(kMessageTag)) return;
  addChild(VLUImessageWindowLayer::messageWithLayer(this, title, description1).get(), VLUImessageWindowLayer::kZOrder,
           kMessageTag);
}

// ---------------------------------------------------------------------------------------------
// Placing and closing

void CharacterGallaryScene::placeCharaCallBack() {
  if (!isInputEnabled()) return;
  VLTileBaseClass* farm = farm_.get();
  User* user = VLUtil::sharedUser();
  if (!farm || !user || lastSelectedChara_ < 0 || size_t(lastSelectedChara_) >= usableChara_.size()) return;
  const fnd::Value row = usableChara_[size_t(lastSelectedChara_)];
  // Only a character in the Unlocked state can be placed, so one already on the farm is not placed
  // twice.
  if (stateOf(row.get("id").intValue()) != stateValue(CharaUnlockState::Unlocked)) return;
  if (user->actionMode() == toInt(ActionMode::Normal)) playEffect("shroom_pop.caf");
  // The farm takes over: placement mode 8192 with the character, the cursor at the screen's
  // centre from normal mode (else where it stands), its tool bar.
  if (const fnd::Dict* dict = row.dict()) farm->placeCharaCallBackTest(*dict);
  // Closes with gallaryCancelCallback2 because the other close calls changeDefaultMode on the
  // farm, after placeCharaCallBackTest has just set its mode for the placement.
  gallaryCancelCallback2();
}

void CharacterGallaryScene::gallaryCancelCallback() {
  if (!isInputEnabled()) return;
  playEffect("button_tap2.caf");
  fnd::WeakRef<CharacterGallaryScene> self(this);
  // The closing animation takes 0.09 seconds, then the gallery hides and enableMainFarmScene
  // removes it. The callback holds a weak reference, since the gallery may already be gone by
  // then.
  runAction(eng::Sequence::create({eng::ScaleTo::create(0.05f, 1.1f), eng::ScaleTo::create(0.04f, 1.0f),
                                   eng::Hide::create(), eng::CallFunc::create([self] {
                                     if (CharacterGallaryScene* g = self.get()) g->enableMainFarmScene();
                                   })}));
  if (VLTileBaseClass* farm = farm_.get()) {
    farm->changeDefaultMode();
    farm->windowMake();
  }
  // Runs after the closing animation is queued. If a menu opens, it stops that animation and
  // removes the gallery at once; if none does, the animation plays on and closes onto the farm.
  if (!fromRenameMenu_) MiniGameMenuLayerMake();
}

void CharacterGallaryScene::gallaryCancelCallback2() {
  if (!isInputEnabled()) return;
  playEffect("button_tap1.caf");
  // Input goes off at once, so a second tap during the 0.19 seconds of shrinking does not start
  // another close.
  setIsInputEnabled(false);
  fnd::WeakRef<CharacterGallaryScene> self(this);
  runAction(eng::Sequence::create({eng::ScaleTo::create(0.04f, 1.1f), eng::ScaleTo::create(0.15f, 0.01f),
                                   eng::Hide::create(), eng::CallFunc::create([self] {
                                     if (CharacterGallaryScene* g = self.get()) g->enableMainFarmScene();
                                   })}));
}

void CharacterGallaryScene::enableMainFarmScene() {
  // Removal from the parent may drop the last reference, so this one keeps the object alive until
  // the method returns. The farm gets its input back after the gallery has left it.
  fnd::RefPtr<CharacterGallaryScene> hold(this);
  VLTileBaseClass* farm = farm_.get();
  removeFromParentAndCleanup(true);
  if (farm) farm->setIsInputEnabled(true);
}

void CharacterGallaryScene::MiniGameMenuLayerMake() {
  VLTileBaseClass* farm = farm_.get();
  if (!farm) return;
  fnd::RefPtr<VLUILayer> menu;
  if (miniGameMenuMaker()) menu = miniGameMenuMaker()(farm);
  else menu = openFarmWindow(FarmWindow::MiniGameMenu, farm);
  if (!menu) {
    // No mini-game menu to go back to: the gallery closes onto the farm as from the status menu.
    fnd::logWarning(kLogTag, "no mini-game menu to go back to; the gallery returns to the farm");
    return;
  }
  // Cancels the close queued by gallaryCancelCallback, whose last step would switch the farm's
  // input back on behind the menu.
  stopAllActions();
  farm->allWindowDelete();
  setIsInputEnabled(false);
  farm->addChild(menu.get(), kMiniGameMenuZ, kMiniGameMenuTag);
  // The farm stays without input here, unlike in enableMainFarmScene, because the menu now stands
  // in front of it.
  farm->setIsInputEnabled(false);
  fnd::RefPtr<CharacterGallaryScene> hold(this);
  removeFromParentAndCleanup(true);
}

// ---------------------------------------------------------------------------------------------
// The secret character

void CharacterGallaryScene::checkUnlockSecretChara() {
  UserData* d = VLUtil::sharedUserData();
  // The grant needs kQueen at state 2 or above and does nothing once the secret character is above
  // 1, so repeated calls are harmless. It does not save; showSelectedCharaUnlocked does that after
  // calling it.
  if (!d || stateOf(kQueen) < 2 || stateOf(kSecretChara) > 1) return;
  d->setSecretCharaUnlock(true);
  d->charaUnlockStatus().set(fnd::Value(std::to_string(kSecretChara)), fnd::Value(stateValue(CharaUnlockState::Unlocked)));
}

void CharacterGallaryScene::showSelectedCharaUnlocked() {
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  // Repeats the test of checkUnlockSecretChara before calling it. That call changes the very state
  // being tested and returns nothing, so afterwards a new grant could not be told from an old one.
  if (!d || stateOf(kQueen) < 2 || stateOf(kSecretChara) > 1) return;
  checkUnlockSecretChara();
  d->setSecretCharaUnlockNotified(true);
  user->saveSettings();
  auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized("mini_text52"), fnd::localized("mini_text53"));
  dialog->setOkCancelCallback(VLSelector(this, &CharacterGallaryScene::rolldown), VLSelector());
  addChild(dialog.get(), kSecretDialogZ);
}

void CharacterGallaryScene::rolldown() {
  // Offset 0 is the opposite end from the negative offset the list opens at, so this scrolls down
  // to its last rows. The table is checked because the dialog is put up before buildTables has
  // run.
  if (charaTable_) charaTable_->setContentOffset({0, withinScroll(*charaTable_, 0)}, true);
}
