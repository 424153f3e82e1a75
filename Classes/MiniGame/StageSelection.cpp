/*
 * Shows the stages as a grid and leads from a tap to the food selection. A tap on an open stage
 * stores its index and raises a popup; its go button checks foods and coins, leaves the stage and
 * the reduced purse with the user, and replaces the scene. Two flags guard this: input is switched
 * off while a popup or dialog is up and comes back through enableInput or the popup's close
 * button, while left_ is set once the screen is being left and is not cleared again. The event
 * banner and the shop hang off the same screen.
 */
#include "MiniGame/StageSelection.h"

#include <algorithm>
#include <array>
#include <limits>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "Farm/LimitedEventSale.h"
#include "GameContext.h"
#include "InAppPurchaseClient.h"
#include "MiniGame/FoodAmmoSelection.h"
#include "MiniGame/MiniGameLinks.h"
#include "MiniGame/MiniGameRoster.h"
#include "MiniGame/MyFood.h"
#include "MiniGame/MySingleTon.h"
#include "MiniGame/SelectionScreens.h"
#include "MiniGame/VivavIzazid.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUIjewelLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Str.h"

namespace {
constexpr const char* kLogTag = "MiniGame";
constexpr int kCellContentTag = 1;

void play(const char* sound) { eng::AudioEngine::shared().playEffect(sound); }

// Gives 0 without user data.
int unlockStatus(UserData* st, int charaId) {
  return st ? st->charaUnlockStatus().get(fnd::Value(std::to_string(charaId))).intValue() : 0;
}

// A stored 0 counts the same as no entry.
bool hasUnlockEntry(UserData* st, int charaId) {
  return st && st->charaUnlockStatus().get(fnd::Value(std::to_string(charaId))).intValue() != 0;
}

// The first row with the id wins. When there is none the shared null value comes back, so callers
// can read a column from the result without testing it. The reference points into rows and lives
// no longer than they do.
const fnd::Value& rowWithId(const fnd::Value& rows, int id) {
  if (const fnd::Array* a = rows.array())
    for (const fnd::Value& row : *a)
      if (row.get("id").intValue() == id) return row;
  return fnd::Value::null();
}

// Clamps instead of wrapping: 3000000000 becomes 2147483647, where a plain cast could turn a large
// purse negative.
int32_t toInt32(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
}  // namespace

fnd::RefPtr<eng::Scene> StageSelection::scene() {
  auto scene = eng::Scene::create();
  auto layer = fnd::makeRef<StageSelection>();
  layer->init();
  scene->addChild(layer.get());
  return scene;
}

fnd::RefPtr<eng::Scene> StageSelection::sceneWithSpecialButtonPushed() {
  fnd::RefPtr<eng::Scene> s = scene();
  // The layer is the first child, as scene() has just added it. The delayed call is scheduled on
  // the layer itself and passes through the same guards as a tap, so it does nothing if the player
  // has opened a popup in that second.
  if (auto* layer = dynamic_cast<StageSelection*>(s->children().front().get()))
    layer->scheduleOnce("pushLimitedEventBanner", [layer](float) { layer->pushLimitedEventBanner(); }, 1.0f);
  return s;
}

// The rows are loaded on first use and stored with the user, so later calls return the same array.
// Without a user the null value comes back, which counts as 0 stages.
const fnd::Value& StageSelection::stages() {
  User* user = VLUtil::sharedUser();
  if (!user) return fnd::Value::null();
  if (user->stageArrayPlist().count() == 0)
    if (DataTableSource* tables = VLUtil::sharedPlist()) user->setStageArrayPlist(fnd::Value(tables->getPlistArray("StageMirel")));
  return user->stageArrayPlist();
}

// An index outside the rows costs 0.
int StageSelection::stagePrice(int index) {
  const fnd::Value& rows = stages();
  return index >= 0 && size_t(index) < rows.count() ? rows.at(size_t(index)).get("stage_play_cost").intValue() : 0;
}

// Each of the three guests needs an entry; without user data every stage is closed.
bool StageSelection::isStageOpen(const fnd::Value& stage) {
  UserData* st = VLUtil::sharedUserData();
  for (const char* key : {"guest_1", "guest_2", "guest_3"})
    if (!hasUnlockEntry(st, stage.get(key).intValue())) return false;
  return true;
}

bool StageSelection::init() {
  VLUILayer::init();
  setIsInputEnabled(true);
  // The sheets are loaded before the first picture is made, because pictures are looked up by
  // name.
  MySingleTon::loadAllTexture();
  MySingleTon::addSheet("mirel_head_01");
  selectedStageIndex_ = 0;
  user_ = VLUtil::sharedUser();
  // Called for its side effect: the rows are in place before the grid asks for them.
  stages();
  if (UserData* st = VLUtil::sharedUserData()) {
    // Copies taken once; the status bar and the price check both work from them.
    heartLeft_ = st->Jewel();
    coinLeft_ = st->Gold();
  }
  win_ = VLUtil::winSize();
  setContentSize(win_);
  const float W = win_.width, H = win_.height;

  auto node = eng::Node::create();
  // Window sized and centred on the window, so its coordinates are the same as the layer's.
  node->setContentSize(win_);
  node->setAnchorPoint({0.5f, 0.5f});
  node->setPosition(W / 2, H / 2);
  addChild(node.get());
  // The grid's cells (step 2 below): the table's edge runs between its first and second rows,
  // so that no stage's icon lies across it.
  const float R = (H - 40) * 0.75f / 216;
  // R makes three icon rows of 72, 216 in all, fill three quarters of the height less 40. For H =
  // 320 that is 280 * 0.75 / 216 = 0.972, and a cell is about 69 by 70.
  stageIconSize_ = {71 * R, 72 * R};
  // The grid is centred on 0.375 of the height. The view's position further down uses the same
  // centre, so the two have to change together; the table's edge and the title are placed from
  // this value.
  const float gridTop = 0.375f * H + kRows * stageIconSize_.height / 2;
  selection::addTableBackground(*node, win_, -200, -150, 0, gridTop - stageIconSize_.height);

  auto back = selection::pictureButton("exit_button_sm.png", 1.1f, {-1, -1}, [this](eng::MenuItem*) { confirmToQuitMiniGameCallBack(); });
  back->setAnchorPoint({1, 1});
  back->setPosition(W - 2, H - 2);
  back_ = back;
  menu_ = eng::Menu::create({back.get()});
  menu_->setPosition(0, 0);
  addChild(menu_.get(), kDefaultMenuZ);

  fnd::RefPtr<eng::Sprite> bar = VLUtil::marketStatusBarForFake(0, coinLeft_, heartLeft_);
  if (bar) node->addChild(bar.get(), 101, kStatusBarTag);

  const eng::Size view{kColumns * stageIconSize_.width, kRows * stageIconSize_.height};
  // The cell size has to be known by now, since the table asks this object for it.
  tableView_ = eng::TableView::create(this, view, kRows);
  tableView_->setDirection(eng::ScrollView::Direction::Horizontal);
  tableView_->setVerticalFillOrder(eng::TableView::FillOrder::TopDown);
  tableView_->setDraggingEnabled(false);
  tableView_->setDelegate(this);
  tableView_->setPosition((W - view.width) / 2, 0.375f * H - view.height / 2);
  tableView_->reloadData();
  addChild(tableView_.get(), 2);

  selection::ScrollArrows arrows = selection::addScrollArrows(*this, win_, 3);
  arrowLeft_ = arrows.left;
  arrowRight_ = arrows.right;
  arrowLeft_->setVisible(false);
  arrowRight_->setVisible(false);
  // The callback captures this screen, so the id is kept for onExit to remove it.
  gridObserver_ = tableView_->container()->observePosition([this](eng::Vec2, eng::Vec2) {
    if (arrowLeft_) arrowLeft_->setVisible(false);
    if (arrowRight_) arrowRight_->setVisible(false);
  });

  // The screen says what it is for, over the grid and under the status bar and the event banner.
  auto title = VLUtil::borderingText(fnd::localized("mini_stage_title"), VLUtil::kInkColor, {255, 255, 255}, 18);
  // At most 24 high and centred 18 above the grid, the title reaches from 6 to 30 points above it
  // and leaves 20 points free at each side.
  title->fitInto({W - 40, 24});
  title->setPosition(W / 2, gridTop + 18);
  addChild(title.get(), 2);

  makeBanner();
  return true;
}

// The banner is made even without an event, then disabled and hidden, so banner_ is set either
// way. Its texts are added only when there is a record to take them from.
void StageSelection::makeBanner() {
  const float W = win_.width, H = win_.height;
  fnd::RefPtr<eng::ImageMenuItem> banner =
      selection::pictureButton("event_banner.png", 1.01f, {-1, -1}, [this](eng::MenuItem*) { pushLimitedEventBanner(); });
  // The centre lies 0.55 of the banner's height below the window top, which leaves a gap of 0.05:
  // a banner 60 high has its centre 33 down and its upper edge 3 down.
  banner->setPosition(0.65f * W, H - 0.55f * banner->contentSize().height);
  banner_ = banner;
  menu_->addChild(banner.get());
  // Both are called for what they do, before the sale and its record are read below.
  VivavIzazid::isNewSale();
  VivavIzazid::checkValidation();
  UserData* st = VLUtil::sharedUserData();
  if (!st || !LimitedEventSale::isExistSale(st) || st->limitedEventInfo().empty()) {
    banner->setEnabled(false);
    banner->setVisible(false);
    return;
  }
  banner->setEnabled(true);
  const fnd::Value& record = st->limitedEventInfo().back();
  // The title column depends on the language and falls back to "en" when no user or language is
  // set.
  const std::string prefix = user_ && user_->language() ? user_->language()->prefix() : "en";
  eventTile_ = record.get("event_title_" + prefix).stringValue();
  auto title = eng::TextLabel::create(fnd::str::format(fnd::localized("limited_event6"), {fnd::Value(eventTile_)}), {205, 30},
                                      eng::HAlign::Left, eng::VAlign::Center, VLUtil::defaultFontName(), 11);
  title->setColor({0, 0, 0});
  title->setAnchorPoint({0, 0.5f});
  title->setPosition(18, 38);
  banner->addChild(title.get(), 5);
  auto play = eng::TextLabel::create(fnd::localized("limited_event74"), {300, 20}, eng::HAlign::Left, eng::VAlign::Center,
                                     "Georgia-Bold", 18);
  play->setColor({255, 0, 0});
  play->setScale(0.6f);
  play->setAnchorPoint({0, 0.5f});
  play->setPosition(65, 22);
  // One blink takes 1.2 s: 0.4 s fading out, 0.4 s hidden, 0.4 s fading in.
  play->runAction(eng::RepeatForever::create(eng::Sequence::create(
                                                 {eng::FadeTo::create(0.4f, 0), eng::DelayTime::create(0.4f), eng::FadeTo::create(0.4f, 255)}))
                      .get());
  banner->addChild(play.get(), 5);
  labelSeriesTitle_ = title;
  labelRemainingTime_ = play;
}

void StageSelection::onEnter() {
  VLUILayer::onEnter();
  setTouchEnabled(true);
}

void StageSelection::onExit() {
  // Without this a later move of the grid would call into a screen that may be gone. The id is set
  // to 0 so that a second exit does not remove it again.
  if (tableView_ && gridObserver_) tableView_->container()->removePositionObserver(gridObserver_);
  gridObserver_ = 0;
  VLUILayer::onExit();
}

void StageSelection::registerWithTouchDispatcher() { registerTargeted(touchPriority(), true); }

// Works in one direction: it hides the banner once the sale is over, but does not bring it back
// for a sale that starts while the screen is open.
void StageSelection::updateLayer() {
  UserData* st = VLUtil::sharedUserData();
  if (banner_ && !(st && LimitedEventSale::isExistSale(st))) {
    banner_->setEnabled(false);
    banner_->setVisible(false);
  }
}

// --- the grid ---

eng::Size StageSelection::cellSizeForTable(eng::TableView&) { return stageIconSize_; }

unsigned StageSelection::numberOfCellsInTableView(eng::TableView&) { return unsigned(stages().count()); }

fnd::RefPtr<eng::TableViewCell> StageSelection::table(eng::TableView& table, unsigned index) {
  fnd::RefPtr<eng::TableViewCell> cell = table.dequeueCell();
  if (!cell) cell = eng::TableViewCell::create();
  // A reused cell still holds the picture of its former stage. Everything a cell shows hangs under
  // one tagged node, so a single removal clears it.
  if (eng::Node* old = cell->getChildByTag(kCellContentTag)) old->removeFromParentAndCleanup(true);
  auto content = eng::Node::create();
  cell->addChild(content.get(), 0, kCellContentTag);
  const fnd::Value& stage = stages().at(index);
  fnd::RefPtr<eng::Sprite> icon;
  // A closed stage shows the same card back whatever its row says, and gets no tick.
  if (!isStageOpen(stage)) {
    icon = selection::picture("icon_back.png");
  } else {
    icon = selection::picture(stage.get("icon_image").stringValue());
    // Here any status other than 1 of the reward character sets the tick, whereas the popup ticks
    // a guest only above 1.
    if (unlockStatus(VLUtil::sharedUserData(), stage.get("reward_character").intValue()) != 1) {
      // Half size in the icon's lower right corner, so the stage's own picture stays visible.
      fnd::RefPtr<eng::Sprite> tick = selection::picture("tick_green.png");
      tick->setScale(0.5f);
      tick->setPosition(0.75f * icon->contentSize().width, 0.25f * icon->contentSize().height);
      icon->addChild(tick.get(), 1);
    }
  }
  icon->setPosition(stageIconSize_.width / 2, stageIconSize_.height / 2);
  content->addChild(icon.get());
  return cell;
}

// Handles a tap on a cell. The index is copied out first, because reloading the table may give the
// cell to another stage.
void StageSelection::table(eng::TableView& table, eng::TableViewCell& cell) {
  if (!isInputEnabled() || left_) return;
  const unsigned index = cell.idx();
  if (index >= stages().count()) return;
  if (isStageOpen(stages().at(index))) {
    play("button_tap1.caf");
    // Has to come before input is switched off, as makePopUp refuses to work without it. The index
    // may be stored afterwards, since the popup reads it only when its go button is tapped.
    makePopUp(int(index));
    selectedStageIndex_ = int(index);
    table.reloadData();
    // With this flag off, the back button, the banner and the other cells refuse taps while the
    // popup is up, although the menu stays enabled.
    setIsInputEnabled(false);
    return;
  }
  play("knock.caf");
  setIsInputEnabled(false);
  if (menu_) menu_->setEnabled(false);
  // showMessage ignores a call while a child with this tag exists, so an older box is taken away
  // first.
  removeChildByTag(selection::kMessageTag, true);
  selection::showMessage(*this, "mini_text23", "mini_text24", [this] { enableInput(); });
}

// --- the popup ---

void StageSelection::addPopupLabel(eng::Node& panel, const std::string& text, float size, eng::Vec2 at, float maxWidth) {
  // Dark with a white border: white text with a dark shade does not read on the popup's cream.
  auto label = VLUtil::borderingText(text, VLUtil::kInkColor, {255, 255, 255}, size);
  if (!label) return;
  label->setPosition(at);
  // A long text shrinks to its column rather than run over the card or the pictures beside it.
  const float width = label->contentSize().width;
  // A text 190 wide in a column of 95 is drawn at half size. A maxWidth of 0 means no limit.
  if (maxWidth > 0 && width > maxWidth) label->setScale(maxWidth / width);
  panel.addChild(label.get(), 2);
}

// Builds the popup for one stage. Positions are fractions of the panel's size, so the layout
// follows the picture. Pictures lie at z 1, texts at 2 and the buttons at 3.
void StageSelection::makePopUp(int index) {
  if (!isInputEnabled()) return;
  // An earlier popup goes first, so that the tags name a single panel and a single dimmer.
  removeChildByTag(kPopupTag, true);
  removeChildByTag(kPopupDimTag, true);
  const fnd::Value& stage = stages().at(size_t(index));
  fnd::RefPtr<eng::Sprite> panel = selection::picture("chara_select_window.png");
  panel->setPosition(win_.width / 2, win_.height / 2);
  addChild(panel.get(), 1000, kPopupTag);
  // Added after the panel but at a lower z, so it darkens the grid and not the popup.
  auto dim = eng::ColorLayer::create({0, 0, 0, 200}, win_);
  addChild(dim.get(), 100, kPopupDimTag);
  const float w = panel->contentSize().width, h = panel->contentSize().height;
  UserData* st = VLUtil::sharedUserData();
  const fnd::Value& charas = user_ ? user_->charaArrayPlist() : fnd::Value::null();
  const fnd::Value& foods = user_ ? user_->foodArrayPlist() : fnd::Value::null();

  static constexpr std::array<float, 3> kColumnsX = {0.55f, 0.68f, 0.81f};
  static constexpr const char* kGuests[] = {"guest_1", "guest_2", "guest_3"};
  for (size_t i = 0; i < 3; ++i) {
    const int guest = stage.get(kGuests[i]).intValue();
    fnd::RefPtr<eng::Sprite> icon = selection::picture(rowWithId(charas, guest).get("icon_image").stringValue());
    icon->setPosition(kColumnsX[i] * w, 0.18f * h);
    icon->setScale(0.6f);
    if (unlockStatus(st, guest) > 1) {
      fnd::RefPtr<eng::Sprite> tick = selection::picture("tick_green.png");
      tick->setScale(0.6f);
      tick->setPosition(0.8f * icon->contentSize().width, 0.3f * icon->contentSize().height);
      icon->addChild(tick.get(), 1);
    }
    panel->addChild(icon.get(), 1);
  }
  // The hint row shows the favourites of the second guest alone.
  const fnd::Value& second = rowWithId(charas, stage.get("guest_2").intValue());
  static constexpr const char* kFavourites[] = {"favorite_food1", "favorite_food2", "favorite_food3"};
  for (size_t i = 0; i < 3; ++i) {
    const int food = second.get(kFavourites[i]).intValue();
    fnd::RefPtr<eng::Sprite> picture = selection::picture(rowWithId(foods, food).get("sprite_file").stringValue());
    picture->setPosition(kColumnsX[i] * w, 0.44f * h);
    picture->setScale(0.4f);
    panel->addChild(picture.get(), 1);
  }
  fnd::RefPtr<eng::Sprite> card =
      selection::picture(rowWithId(charas, stage.get("reward_character").intValue()).get("card_sprite_file").stringValue());
  card->setPosition(0.2f * w, 0.5f * h);
  VLUtil::writeCardName(*card, stage.get("reward_character").intValue());
  panel->addChild(card.get(), 1);
  fnd::RefPtr<eng::Sprite> coin = selection::picture("coin_large.png");
  coin->setScale(0.6f);
  coin->setPosition(0.55f * w, 0.66f * h);
  panel->addChild(coin.get(), 1);

  // The language's name serves as the column key of the stage's title, with "name_en" as fallback.
  const std::string nameColumn = user_ && user_->language() ? user_->language()->name() : "name_en";
  // The left column lies between the reward card (to 0.3 w) and the pictures (from 0.5 w).
  const float column = 0.19f * w;
  addPopupLabel(*panel, stage.get(nameColumn).stringValue(), 20, {0.66f * w, 0.85f * h}, 0.5f * w);
  // A text 0.19 w wide centred at 0.4 w spans 0.305 w to 0.495 w, just inside the gap. In a panel
  // 400 wide that is 122 to 198.
  addPopupLabel(*panel, fnd::localized("hybrid07"), 15, {0.4f * w, 0.66f * h}, column);
  addPopupLabel(*panel, std::to_string(stage.get("stage_play_cost").intValue()), 15, {0.66f * w, 0.66f * h}, 0);
  addPopupLabel(*panel, fnd::localized("hint"), 15, {0.4f * w, 0.44f * h}, column);
  addPopupLabel(*panel, fnd::localized("mini_text20"), 15, {0.4f * w, 0.19f * h}, column);

  auto go = selection::arrowButton(false, [this](eng::MenuItem*) { goNextSceneCallBack(); });
  // Inside the panel's lower right corner, beside the guests' row.
  go->setAnchorPoint({1, 0});
  go->setPosition(0.985f * w, 0.03f * h);
  // Sways to the left, away from the panel's edge, which is only 0.015 w from the arrow.
  selection::sway(*go, -4);
  auto close = selection::pictureButton("exit_button_sm.png", 1.1f, {-1, -1}, [this](eng::MenuItem*) { cancelSelectionCallBack(); });
  close->setAnchorPoint({1, 1});
  close->setPosition(0.98f * w, 0.95f * h);
  goNext_ = go;
  closePopup_ = close;
  auto menu = eng::Menu::create({go.get(), close.get()});
  // At the origin, the buttons' positions count from the panel's own corner.
  menu->setPosition(0, 0);
  panel->addChild(menu.get(), 3);
}

// Opening the popup left the menu enabled, so turning the input flag on again is enough here.
void StageSelection::cancelSelectionCallBack() {
  setIsInputEnabled(true);
  play("button_tap2.caf");
  removeChildByTag(kPopupTag, true);
  removeChildByTag(kPopupDimTag, true);
}

// Runs while input is off, because its button belongs to the popup; left_ alone stops a second
// tap. The checks come in order, foods and then coins, and nothing is stored until both have
// passed.
void StageSelection::goNextSceneCallBack() {
  if (left_) return;
  const int price = stagePrice(selectedStageIndex_);
  const UserData* status = user_ ? user_->status() : nullptr;
  // Null means that no food group is missing. Without a user or a status the text key given here
  // takes its place, so the round cannot start.
  const char* missing = user_ && status ? MiniGameRoster::missingFoodGroup(*user_, *status) : "mini_text45";
  play("button_tap1.caf");
  if (missing) {
    messageWindowMake(missing, "mini_text48");
    return;
  }
  // Exactly the price is enough.
  if (coinLeft_ < price) {
    confirmToGoCoinShop();
    return;
  }
  if (!user_) return;
  user_->setSelectedStage(selectedStageIndex_);
  // The price comes off the temporary purse only; the user's own gold is not touched here. With
  // 500 coins and a price of 120 the next screen finds 380.
  user_->setTempGold(toInt32(coinLeft_ - price));
  user_->setTempJewel(toInt32(heartLeft_));
  play("button_tap1.caf");
  left_ = true;
  eng::Director::shared().replaceScene(FoodAmmoSelection::scene().get());
}

// --- leaving, dialogs, the shop and the event ---

void StageSelection::confirmToQuitMiniGameCallBack() {
  if (!isInputEnabled() || left_) return;
  play("button_tap2.caf");
  setIsInputEnabled(false);
  if (menu_) menu_->setEnabled(false);
  selection::askToLeave(*this, [this] { goToTileBase(); }, [this] { enableInput(); });
}

void StageSelection::goToTileBase() {
  if (selection::leaveToFarm()) left_ = true;
}

void StageSelection::confirmToGoCoinShop() { askForShop(1, "n80title", "n80content"); }
void StageSelection::confirmToGoJewelShop() { askForShop(0, "n81title", "n81content"); }

// The tab is kept in a member because the dialog's callback takes no argument: 1 for coins, 0 for
// jewels. The check for an open dialog comes first, so a second request cannot change the tab of
// the one being answered.
void StageSelection::askForShop(int tab, const char* titleKey, const char* textKey) {
  if (getChildByTag(kCoinDialogTag)) return;
  targetJewelTab_ = tab;
  auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized(titleKey), fnd::localized(textKey));
  dialog->setIsYesNoLabel(true);
  dialog->setSwapOkCancelPosition(true);
  dialog->setOkCancelCallback(this, &StageSelection::jewelWindowMake, &StageSelection::enableInput);
  addChild(dialog.get(), kCoinDialogZ, kCoinDialogTag);
}

// Each way out has to give input back: the message and the shop do it when they close, and the
// missing prices do it at once.
void StageSelection::jewelWindowMake() {
  InAppPurchaseClient* store = GameContext::runningStore();
  if (!store || !store->canMakePayments()) {
    messageWindowMake("n50title", "n50content");
    return;
  }
  fnd::RefPtr<VLUIjewelLayer> shop = VLUIjewelLayer::layerWithLayer(this);
  if (!shop || !user_ || !user_->jewelwindowFlag()) {
    // Without prices the shop does not open: the screen takes input again.
    fnd::logWarning(kLogTag, "the shop has no prices yet; it does not open");
    enableInput();
    return;
  }
  addChild(shop.get(), kJewelShopZ, kJewelShopTag);
  shop->setSelectedTab(targetJewelTab_);
  shop->setCallback([this] { enableInput(); });
}

// Input goes off before the box is asked for. If no box can be made, showMessage runs the callback
// at once, and switching off afterwards would leave the screen locked.
void StageSelection::messageWindowMake(const std::string& title, const std::string& description1) {
  setIsInputEnabled(false);
  if (menu_) menu_->setEnabled(false);
  selection::showMessage(*this, title, description1, [this] { enableInput(); });
}

void StageSelection::enableInput() {
  if (menu_) menu_->setEnabled(true);
  setIsInputEnabled(true);
}

// Reached from the banner and from the delayed call. Without a running sale the record is null and
// the page is asked for all the same.
void StageSelection::pushLimitedEventBanner() {
  if (!isInputEnabled() || left_) return;
  VivavIzazid::isNewSale();
  UserData* st = VLUtil::sharedUserData();
  // Points into the user's event list, so it is taken after isNewSale has run and used right away.
  const fnd::Value* record =
      st && LimitedEventSale::isExistSale(st) && !st->limitedEventInfo().empty() ? &st->limitedEventInfo().front() : nullptr;
  // The page maker is a hook that may be unset, so it is tested before the call.
  if (!MiniGameLinks::eventEntryPage) {
    fnd::logWarning(kLogTag, "the event pages are not available");
    return;
  }
  if (fnd::RefPtr<eng::Node> page = MiniGameLinks::eventEntryPage(this, record)) addChild(page.get(), kEventPageZ, kEventPageTag);
}
