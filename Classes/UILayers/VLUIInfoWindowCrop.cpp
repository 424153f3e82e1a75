// The crop-field window: the crop's name and field level, the countdown to the next stage with the
// field's harvest range, the speed-up (jewels) and the field upgrade (mushrooms).
#include <algorithm>

#include "Data/TileData.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "Farm/LimitedEventSale.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/InfoWindowRules.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUIInfoWindow.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "VLPlistClass.h"
#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/TileMap.h"
#include "foundation/Bundle.h"
#include "foundation/Str.h"
#include "tessaly/NetworkClass.h"

namespace {

// Builds the crop-field panel and answers its two buttons, which spend jewels on a speed-up or
// mushrooms on a field level. Opening picks the clock that fits the tile's growth state, lays out
// the labels and tags the ones that change later. The speed-up charges the price last written to
// its label, so label and charge share one stored number. The upgrade works out its cost from the
// tile's current level, raises the level, then rewrites the level and cost labels through their
// tags. Both paths save the game after their changes. When mushrooms run short, the window hands
// over to a farm dialog and leaves.
constexpr eng::Color3B kBlack{0, 0, 0}, kGrey{180, 180, 180};
constexpr int kSpeedUpButtonTag = 0;

// Null when the farm or its user is missing, so the callbacks can test one pointer before they
// read the player's record.
UserData* statusOf(VLTileBaseClass* farm) { return farm && farm->user() ? farm->user()->status() : nullptr; }

// The player's food and field-level tables, read once.
const fnd::Array* foodRows(User& user) {
  // An empty table counts as not yet read. If the table source is missing, an empty array is
  // stored and the next call tries again.
  if (!user.foodArrayPlist().isArray() || user.foodArrayPlist().array()->empty()) {
    fnd::Array rows;
    if (DataTableSource* t = VLUtil::sharedPlist()) rows = t->getPlistArray("FoodMirel");
    // The sort is stable, so rows with equal "orders" keep the sequence they have in the table.
    std::stable_sort(rows.begin(), rows.end(), [](const fnd::Value& a, const fnd::Value& b) {
      return a.get("orders").intValue() < b.get("orders").intValue();
    });
    user.setFoodArrayPlist(fnd::Value(std::move(rows)));
  }
  // The pointer leads into the array held by the user, so it must not be kept across a later
  // setFoodArrayPlist.
  return user.foodArrayPlist().array();
}

const fnd::Array* levelRows(User& user) {
  // Same caching rule as foodRows, but the rows stay in table order; they are looked up by "id",
  // so order does not matter here.
  if (!user.cropUpGradeBaseLine().isArray() || user.cropUpGradeBaseLine().array()->empty()) {
    fnd::Array rows;
    if (DataTableSource* t = VLUtil::sharedPlist()) rows = t->getPlistArray("CropEvoMirel");
    user.setCropUpGradeBaseLine(fnd::Value(std::move(rows)));
  }
  return user.cropUpGradeBaseLine().array();
}

// Points into the given array and is null when no row has the id or there is no array, so callers
// must supply their own fallback.
const fnd::Value* rowWithId(const fnd::Array* rows, int id) { return rows ? fnd::coll::firstWhere(*rows, "id", id) : nullptr; }

// A button's caption stands left of it, right-aligned; its cost stands under it.
constexpr eng::Size kCaptionBox{56, 40};
constexpr float kButtonY = 52;
// The anchor is the caption's right edge, so a longer translation grows to the left, away from the
// button. With the button's left edge at 400, the caption ends at 396 and has 56 points of width
// to fit into.
void captionBeside(eng::TextLabel& caption, float buttonLeft) {
  caption.setAnchorPoint({1, 0.5f});
  caption.setPosition({buttonLeft - 4, kButtonY});
  caption.fitInto(kCaptionBox);
}
// The cost is placed in the button's own coordinates, so it must be added as the button's child.
// There y = -8 lies just below the button's lower edge.
void costUnder(eng::TextLabel& cost, const eng::Node& button) {
  const eng::Size bs = button.contentSize();
  cost.setAnchorPoint({0.5f, 0.5f});
  cost.setPosition({bs.width / 2, -8});
  cost.fitInto({bs.width + 12, 14});
}

// The left-middle anchor makes a label's x its left edge; the window relies on this when it sets
// the level right after the name.
fnd::RefPtr<eng::TextLabel> text(const std::string& s, float size) {
  auto l = eng::TextLabel::create(s, VLUtil::defaultFontName(), size);
  l->setColor(kBlack);
  l->setAnchorPoint({0, 0.5f});
  return l;
}

// The level-up effect over the field's sprite: the cached "lvup_effect" once, then gone.
void showLevelUp(VLMapUtility& mapU, const TileData& tile) {
  eng::Node* sprite = mapU.mapChild(int(mapU.tileTagByTilePosition({float(tile.x()), float(tile.y())})));
  if (!sprite) return;
  sprite->stopAllActions();
  auto effect = eng::Sprite::create();
  effect->setScale(0.8f);
  const eng::Size c = sprite->contentSize();
  // IDs 100 to 199 get the effect at 0.7 of the sprite's height, other IDs at 0.85.
  const bool crop = tile.ID() >= 100 && tile.ID() <= 199;
  effect->setPosition({c.width * 0.5f, c.height * (crop ? 0.7f : 0.85f)});
  sprite->addChild(effect.get());
  std::vector<eng::ActionPtr> parts;
  if (eng::Animation* anim = eng::AnimationCache::shared().animationByName("lvup_effect")) {
    // Without this the sprite would return to its first frame when the animation ends. The
    // animation is shared through the cache, so the setting holds for its other users too.
    anim->setRestoreOriginalFrame(false);
    parts.push_back(eng::Animate::create(anim));
  }
  // Removal is a step of its own, so the effect node goes away even when the animation is not in
  // the cache and the sequence holds nothing else.
  parts.push_back(eng::CallFuncN::create([](eng::Node* n) { n->removeFromParentAndCleanup(true); }));
  effect->runAction(eng::Sequence::create(std::move(parts)).get());
}

}  // namespace

// An empty reference means the window could not be initialised, and the half-built object is
// released here. The caller must test the result before showing it.
fnd::RefPtr<VLUIInfoWindow> VLUIInfoWindow::cropInfoWindow(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile) {
  auto w = fnd::makeRef<VLUIInfoWindow>();
  if (!w->initCropInfoWindowWithLayer(farm, mapU, tile)) return {};
  return w;
}

// Works out the price for this moment from the time to time_, without touching the label or
// shownSpeedUpPrice_. With no time set, the time left counts as 0. An event price is passed on
// only for an item with sell_flag 2 while a sale exists; otherwise it is 0.
int VLUIInfoWindow::speedUpPrice() const {
  VLTileBaseClass* f = farm();
  const UserData* d = statusOf(f);
  if (!tile_ || !d) return inforules::speedUpPrice(0);
  const double left = time_ ? time_->timeIntervalSince(fnd::Date::now()) : 0;
  int eventPrice = 0;
  if (mapU_->tables().itemInt(tile_->ID(), "sell_flag") == 2 && LimitedEventSale::isExistSale(d))
    eventPrice = d->limitedEventInfo().front().get("required_jewel").intValue();
  return inforules::speedUpPrice(left, eventPrice);
}

// The price moves down a step as the 15 h and 6 h marks pass (or up when the clock is set back):
// the label follows it, so what the button shows is what a speed-up costs.
void VLUIInfoWindow::refreshSpeedUpPrice() {
  // There is no label when the window opened without a speed-up. shownSpeedUpPrice_ then stays 0,
  // which growCallback takes as nothing to sell.
  if (!speedUpPriceLabel_) return;
  const int price = speedUpPrice();
  if (price == shownSpeedUpPrice_) return;
  shownSpeedUpPrice_ = price;
  speedUpPriceLabel_->setString(fnd::str::format("%d", {price}));
}

// Besides returning the cost, this refreshes minHarvest_ and maxHarvest_ from the row whose id
// equals the tile's level. It must therefore run again after a level change. With no such row the
// range becomes 0 to 0 and the rule receives no mushroom figure.
int VLUIInfoWindow::upgradeCost() {
  VLTileBaseClass* f = farm();
  User* user = f ? f->user() : nullptr;
  if (!user || !tile_) return 0;
  const fnd::Value* food = rowWithId(foodRows(*user), tile_->ID());
  const fnd::Value* level = rowWithId(levelRows(*user), tile_->level());
  minHarvest_ = level ? level->get("min_harvest").intValue() : 0;
  maxHarvest_ = level ? level->get("max_harvest").intValue() : 0;
  return inforules::upgradeCost(food ? food->get("snack_power").intValue() : 0,
                                level ? std::optional<int>(level->get("required_shrooms").intValue()) : std::nullopt);
}

bool VLUIInfoWindow::initCropInfoWindowWithLayer(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile) {
  if (!openCommon(farm, mapU, tile)) return false;
  eng::Sprite* p = makePanel();
  const eng::Size ps = p->contentSize();
  cropInfo_ = 1;
  const int gid = tile->GID();
  // Ripening and ready crops run on the tile's crop clock, the other states on its general clock.
  // time_ and timeLeft_ must come from the same one.
  if (isRipening(gid) || gid == toInt(TileState::CropsReady)) {
    time_ = tile->TimeCrops();
    timeLeft_ = tile->TimeLeftCrops();
  } else {
    time_ = tile->Time();
    timeLeft_ = tile->TimeLeft();
  }
  const FarmTables& tables = mapU->tables();
  const int id = tile->ID();
  User* user = farm->user();
  UserData* d = user->status();
  const std::string nameKey = user->language() ? user->language()->name() : "name_en";
  auto name = text(tables.itemString(id, nameKey), 12);
  name->setPosition({90, 64});
  p->addChild(name.get(), 1);
  auto level = text(fnd::str::format("(Lv %d)", {tile->level()}), 12);
  // The level follows the name's measured width: a name 60 wide puts it at 90 + 60 + 3 = 153.
  level->setPosition({90 + name->contentSize().width + 3, 64});
  p->addChild(level.get(), 1000, kLevelTag);
  addCountdown(p, 85);
  auto ornament = VLUtil::ccSpriteDirectWithFile("vert_fleuron_1.png");
  if (ornament) {
    ornament->setScale(0.8f);
    ornament->setPosition({ps.width * 0.733f, ps.height * 0.55f});
    p->addChild(ornament.get());
  }
  auto menu = eng::Menu::create();
  menu->setPosition({0, 0});
  // Menu, upgrade button and cost label all carry kUpgradeTag. Each has a different parent, so a
  // lookup must step down panel, menu, button, label.
  p->addChild(menu.get(), 1, kUpgradeTag);
  const bool eventCrop = tables.itemInt(id, "sell_flag") == 2;
  // An event crop gets a speed-up button only while a sale exists; other crops get one regardless.
  if (!eventCrop || LimitedEventSale::isExistSale(d)) {
    auto caption = storewin::label(fnd::localized("fa1farmbar"), {100, 60}, 12, kBlack);
    p->addChild(caption.get(), 1);
    auto speedUp = storewin::button("use_hearts_button.png", 1.0f, 1.1f, [this](eng::MenuItem*) { growCallback(); });
    speedUp->setPosition({440, kButtonY});
    captionBeside(*caption, 440 - speedUp->contentSize().width / 2);
    speedUpPriceLabel_ = text("", 13);
    costUnder(*speedUpPriceLabel_, *speedUp);
    speedUp->addChild(speedUpPriceLabel_.get(), 1, kSpeedUpPriceTag);
    // Must come after the label is stored, since the refresh returns at once without one. It fills
    // in the first price and records it as the amount to charge.
    refreshSpeedUpPrice();
    menu->addChild(speedUp.get(), 1, kSpeedUpButtonTag);
    if (!d->tutorialFinished()) VLUtil::tutorialArrowOnButton(*speedUp);
  }
  auto upCaption = storewin::label(fnd::localized("fa1farmbar3"), {100, 60}, 12, kBlack);
  p->addChild(upCaption.get(), 1);
  auto upgrade = storewin::button("use_mushrooms_button.png", 1.0f, 1.1f, [this](eng::MenuItem*) { cropUpGradeCallback(); });
  upgrade->setPosition({318, kButtonY});
  captionBeside(*upCaption, 318 - upgrade->contentSize().width / 2);
  auto cost = text(fnd::str::format("%d", {upgradeCost()}), 13);
  costUnder(*cost, *upgrade);
  upgrade->addChild(cost.get(), 1, kUpgradeTag);
  menu->addChild(upgrade.get(), 1, kUpgradeTag);
  // In this state the upgrade is refused by disabling the button, so a tap never reaches
  // cropUpGradeCallback.
  if (isPlant(gid)) {
    upgrade->setEnabled(false);
    upgrade->setColor(kGrey);
  }
  // At the top level the button only looks disabled. It stays tappable so that the callback can
  // explain why no further upgrade is possible.
  if (tile->level() >= inforules::kMaxFieldLevel) upgrade->setColor(kGrey);
  finishOpening(p, kPanelTag, true, false);
  return true;
}

void VLUIInfoWindow::growCallback() {
  // The panel can still be tapped while it slides away; without this test a second tap could pay
  // again.
  if (isClosing() || !tile_) return;
  VLTileBaseClass* f = farm();
  UserData* d = statusOf(f);
  if (!d) return;
  // Charges the price on the button, not a fresh one, so a step passed since the last tick cannot
  // change what the player agreed to.
  const int price = shownSpeedUpPrice_;
  if (price <= 0) return;
  if (d->Jewel() < price) {
    if (NetworkClass* n = f->network()) n->logEvent("s_popupw5_need_jewel");
    sound("knock.caf");
    jewelShopConfirmInSendLayer();
    return;
  }
  f->statusJewel(0, -price);
  report("f_speedup", 800, 0, price);
  sound("use_heart.caf");
  // The report depends on the tile's GID, so it is made before forceGrowUp ends the current
  // period.
  const inforules::SpeedUpReport second = inforules::speedUpReport(tile_->GID(), price);
  report(second.event, second.id, 0, second.jewel);
  d->setTotal_grow(d->total_grow() + 1);
  VLUtil::questCheck(0, 2);
  forceGrowUp();
  saveGame();
}

void VLUIInfoWindow::cropUpGradeCallback() {
  VLTileBaseClass* f = farm();
  UserData* d = statusOf(f);
  if (!isInputEnabled() || !d || !tile_ || !d->tutorialFinished() || f->getChildByTag(kFarmJewelShopTag) ||
      f->getChildByTag(kFarmDialogTag))
    return;
  if (tile_->level() >= inforules::kMaxFieldLevel) {
    sound("knock.caf");
    if (!farmShowsDialog()) {
      f->stopAllActions();
      auto dialog = VLUIConfirmLayer::layerWithLayer(f, fnd::localized("shroom03"), fnd::localized("shroom04"));
      if (dialog) {
        dialog->setOKCallback(VLSelector());
        f->addChild(dialog.get(), kFarmDialogZ, kFarmDialogTag);
      }
    }
    return;
  }
  const int cost = upgradeCost();
  // An exact amount is enough: 30 mushrooms pay a cost of 30 and leave 0.
  if (d->mushroomMirel() < cost) {
    satchelConfirm();
    return;
  }
  sound("use_heart.caf");
  d->setMushroomMirel(d->mushroomMirel() - cost);
  // The cost was taken from the old level above, so the level may rise only after the payment is
  // worked out.
  tile_->setLevel(tile_->level() + 1);
  tile_->setIfFromGrowBack(true);
  mapU_->tileUpdate(*tile_, tile_->GID(), tile_->ID());
  eng::Node* p = panel();
  eng::Node* menu = p ? p->getChildByTag(kUpgradeTag) : nullptr;
  // Going from level 19 to 20 greys the button, going from 18 to 19 does not. Only the colour
  // changes here.
  if (auto* button = menu ? dynamic_cast<eng::ImageMenuItem*>(menu->getChildByTag(kUpgradeTag)) : nullptr;
      button && tile_->level() > 19)
    button->setColor(kGrey);
  if (eng::Node* level = p ? p->getChildByTag(kLevelTag) : nullptr) {
    // A quick second upgrade drops the running bounce and starts again at 1.3. The text step reads
    // the tile's level when it runs, so the newest level is shown.
    level->stopAllActions();
    level->runAction(eng::Sequence::create({eng::ScaleTo::create(0, 1.3f), eng::CallFunc::create([this] { changUpgradeTextCallBack(); }),
                                            eng::DelayTime::create(0.2f), eng::ScaleTo::create(0.1f, 1.0f)})
                         .get());
  }
  showLevelUp(*mapU_, *tile_);
  f->updateCropText();
  VLUtil::levelUpCropQuestCheck(tile_->ID(), tile_->level());
  VLUtil::questCheck(0, 14);
  saveGame();
}

void VLUIInfoWindow::changUpgradeTextCallBack() {
  eng::Node* p = panel();
  if (!p || !tile_) return;
  // Done before the labels are looked up, so the harvest range follows the new level even if a
  // label is not found.
  const int cost = upgradeCost();
  if (auto* level = dynamic_cast<eng::TextLabel*>(p->getChildByTag(kLevelTag)))
    level->setString(fnd::str::format("(Lv %d)", {tile_->level()}));
  eng::Node* menu = p->getChildByTag(kUpgradeTag);
  eng::Node* button = menu ? menu->getChildByTag(kUpgradeTag) : nullptr;
  if (auto* label = button ? dynamic_cast<eng::TextLabel*>(button->getChildByTag(kUpgradeTag)) : nullptr)
    label->setString(fnd::str::format("%d", {cost}));
}

void VLUIInfoWindow::satchelConfirm() {
  VLTileBaseClass* f = farm();
  if (!f) return;
  sound("button_tap1.caf");
  auto dialog = VLUIConfirmLayer::layerWithLayer(f, fnd::localized("shroom01"), fnd::localized("shroom02"));
  // Without a dialog the window stays open and the farm's input is left as it was.
  if (!dialog) return;
  dialog->setIsYesNoLabel(true);
  dialog->setSwapOkCancelPosition(true);
  dialog->setRestoreInputWithOK(false);
  f->setIsInputEnabled(false);
  // The dialog belongs to the farm and outlasts this window, so its callbacks capture the farm and
  // not this.
  dialog->setOkCancelCallback(VLSelector([f] { f->mushroomWindowMake2(); }), VLSelector([f] { f->windowMake(); }));
  f->addChild(dialog.get(), kFarmDialogZ, kFarmDialogTag);
  // The finish callback would give control back to the farm while the dialog is up, so it is
  // cleared before the window quits.
  setCallback(std::function<void()>{});
  quitLayer2();
}
