// The expansion window: the price of the next block of land and its purchase after a Yes/No
// confirmation. One coin expansion opens per player level; any further one costs jewels.
#include "Data/TileData.h"
#include "Data/UserData.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/InfoWindowRules.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUIInfoWindow.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Str.h"

namespace {

constexpr eng::Color3B kBlack{0, 0, 0};
constexpr int kConfirmZ = 1999;

inforules::NextExpansion next(User& user) {
  const UserData& d = *user.status();
  return inforules::nextExpansion(d.Lv(), d.expandedByDia(), d.expandedByHeart(), user.expansionCostByDiamond(),
                                  user.expansionCostByHeart());
}

// The shipped price tables hold a row for every block of the map, so a next expansion without a
// price means a damaged table (or record): the land is then not for sale, never given away, and
// the reason is logged.
bool forSale(const inforules::NextExpansion& n) {
  if (n.price) return true;
  fnd::logError("infowindow", "expansion ", n.number, " has no price in the ", n.coins ? "coin" : "jewel",
                " price table; it is not for sale");
  return false;
}

fnd::RefPtr<eng::TextLabel> box(const std::string& s, eng::Size size) {
  auto l = eng::TextLabel::create(s, size, eng::HAlign::Left, eng::VAlign::Center, VLUtil::defaultFontName(), 12);
  l->setColor(kBlack);
  return l;
}

}  // namespace

fnd::RefPtr<VLUIInfoWindow> VLUIInfoWindow::expandInfoWithLayer(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile) {
  auto w = fnd::makeRef<VLUIInfoWindow>();
  if (!w->initExpandWindowWithLayer(farm, mapU, tile)) return {};
  return w;
}

bool VLUIInfoWindow::initExpandWindowWithLayer(VLTileBaseClass* farm, VLMapUtility* mapU, TileData* tile) {
  if (!openCommon(farm, mapU, tile)) return false;
  eng::Sprite* p = makePanel();
  const eng::Size ps = p->contentSize();
  User* user = farm->user();
  const UserData& d = *user->status();
  const inforules::NextExpansion n = next(*user);
  // Left to right inside the bar: the land's picture, a divider standing between it and the text,
  // the caption over the condition, then the buy button with its price beside it.
  const float textX = ps.width * 0.265f, textWidth = ps.width * 0.53f;
  auto caption = box(fnd::localized("exp04"), {textWidth, ps.height * 0.4f});
  caption->setAnchorPoint({0, 0.5f});
  caption->setPosition({textX, ps.height * 0.66f});
  caption->fitInto({textWidth, ps.height * 0.4f});
  p->addChild(caption.get(), 1);
  auto condition = box(n.coins ? fnd::str::format(fnd::localized("exp05"), {d.Lv() - d.expandedByDia()})
                               : fnd::str::format(fnd::localized("exp06"), {d.Lv() + 1}),
                       {textWidth, ps.height * 0.22f});
  condition->setAnchorPoint({0, 0.5f});
  condition->setPosition({textX, ps.height * 0.3f});
  condition->fitInto({textWidth, ps.height * 0.22f});
  p->addChild(condition.get(), 1);
  if (auto thumb = VLUtil::ccSpriteDirectWithFile("exp_thumb.png")) {
    thumb->setPosition({ps.width * 0.142f, ps.height * 0.53f});
    p->addChild(thumb.get(), 1);
  }
  // The divider is drawn upright, at the size it was drawn.
  if (auto ornament = VLUtil::ccSpriteDirectWithFile("vert_fleuron_1.png")) {
    ornament->setPosition({ps.width * 0.245f, ps.height * 0.53f});
    p->addChild(ornament.get(), 1);
  }
  auto menu = eng::Menu::create();
  menu->setPosition({0, 0});
  p->addChild(menu.get(), 1);
  auto buy = storewin::button(n.coins ? "use_coins_button.png" : "use_hearts_button.png", 1.0f, 1.1f,
                              [this](eng::MenuItem*) { confirmExpandArea(); });
  buy->setPosition({ps.width * 0.84f, ps.height * 0.53f});
  const eng::Size bs = buy->contentSize();
  const float priceWidth = ps.width * 0.97f - (ps.width * 0.84f + bs.width / 2) - 4;
  auto price = eng::TextLabel::create(n.price ? fnd::str::format("%d", {*n.price}) : std::string("-"),
                                      VLUtil::defaultFontName(), 12);
  price->setColor(kBlack);
  price->setAnchorPoint({0, 0.5f});
  price->setPosition({bs.width + 4, bs.height / 2});
  price->fitInto({priceWidth, bs.height * 0.6f});
  buy->addChild(price.get(), 10);
  menu->addChild(buy.get(), 1);
  // The tutorial's land step: the buy button is what the player taps next.
  if (const UserData* st = VLUtil::sharedUser() ? VLUtil::sharedUser()->status() : nullptr;
      st && !st->tutorialFinished() && st->tutorialStatus() == 4)
    VLUtil::tutorialArrowOnButton(*buy);
  finishOpening(p, kPanelTag, false, false);
  return true;
}

void VLUIInfoWindow::confirmExpandArea() {
  VLTileBaseClass* f = farm();
  if (getChildByTag(kConfirmTag) || !f || !f->user()) return;
  const inforules::NextExpansion n = next(*f->user());
  if (!forSale(n)) {
    // No confirmation that would offer the land for a price the table does not give.
    sound("knock.caf");
    return;
  }
  sound("button_tap1.caf");
  const int price = *n.price;
  auto dialog = VLUIConfirmLayer::layerWithLayer(
      this, fnd::localized("exp01"), fnd::str::format(fnd::localized(n.coins ? "exp02" : "exp03"), {price}));
  if (!dialog) return;
  dialog->setSwapOkCancelPosition(true);
  dialog->setIsYesNoLabel(true);
  dialog->setOkCancelCallback(this, &VLUIInfoWindow::expandArea, &VLUIInfoWindow::cancenExpandArea);
  addChild(dialog.get(), kConfirmZ, kConfirmTag);
}

void VLUIInfoWindow::expandArea() {
  VLTileBaseClass* f = farm();
  if (!f || !f->user() || !tile_) return;
  UserData& d = *f->user()->status();
  const inforules::NextExpansion n = next(*f->user());
  if (!forSale(n)) {
    sound("knock.caf");
    quitLayer();
    return;
  }
  const int price = *n.price;
  if ((n.coins ? d.Gold() : d.Jewel()) < price) {
    sound("knock.caf");
    if (!farmShowsDialog()) {
      if (n.coins) coinShopConfirmInSendLayer();
      else jewelShopConfirmInSendLayer();
    }
    return;
  }
  fnd::RefPtr<TileData> hold = tile_;
  mapU_->removeExpandableBlock({float(hold->x()), float(hold->y())});
  if (n.coins) {
    const int previous = d.expandedByDia();
    f->statusUp(0, -price);
    d.setExpandedByDia(previous + 1);
    sound("sell_object.caf");
    sound("quest_complete.caf");
    report("purchase_ExpanCoin", 1501 + previous, price, 0);
  } else {
    const int previous = d.expandedByHeart();
    f->statusJewel(0, -price);
    d.setExpandedByHeart(previous + 1);
    sound("use_heart.caf");
    sound("quest_complete.caf");
    setPosition(position() + eng::Vec2{0, -100});
    runAction(eng::MoveBy::create(0.25f, {0, 100}).get());
    report("purchase_ExpanHeart", 1651 + previous, 0, price);
  }
  saveGame();
  quitLayer();
}

void VLUIInfoWindow::cancenExpandArea() {
  VLTileBaseClass* f = farm();
  UserData* d = f && f->user() ? f->user()->status() : nullptr;
  if (f && d && !d->tutorialFinished() && (d->tutorialStatus() == 6 || d->tutorialStatus() == 4))
    f->setIsInputEnabled(true);
  quitLayer();
}
