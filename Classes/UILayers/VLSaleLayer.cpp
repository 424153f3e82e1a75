// The sale popup: the last SaleRecord's items, end date and countdown.
#include "UILayers/VLSaleLayer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLUIjewelLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "VLEvent.h"
#include "VLEventManager.h"
#include "engine/Actions.h"
#include "engine/ColorLayer.h"
#include "engine/Menu.h"
#include "foundation/Bundle.h"
#include "foundation/DateFormatter.h"
#include "foundation/Str.h"

namespace {

constexpr float kContainerW = 480, kContainerH = 320;
constexpr eng::Vec2 kPanelPoints[3] = {{115, 146}, {242, 146}, {370, 146}};
constexpr eng::Size kPanelSize{115, 157};
constexpr int kPanelZ = 33, kBadgeZ = 60;
constexpr int kItemPictureMax = 80;
constexpr int kJewelShopZ = 4, kJewelShopTag = 48;
const eng::Color3B kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kTitleRed{200, 40, 40};
// A market item's badge sits on its picture's upper right corner, clear of the price row and the
// name; its words are sized to stay on it.
constexpr eng::Vec2 kMarketBadgeAt{92, 100};
constexpr float kBadgeFontSize = 13;
constexpr float kBadgeFace = 0.6f;  // the share of a sale ball's width and height inside its rim

using storewin::label;
using storewin::picture;

// Sale times are kept as game-local dates, so the finish goes through UTCDate before it is
// formatted. Without a user or a language the month comes first.
std::string endDateText(fnd::Date finish) {
  UserLanguage* language = VLUtil::sharedUser() ? VLUtil::sharedUser()->language() : nullptr;
  const bool ja = language && language->prefix() == "ja";
  return fnd::DateFormatter(ja ? "yyyy/MM/dd" : "MM/dd/yyyy").string(VLUtil::UTCDate(finish));
}

}  // namespace

fnd::RefPtr<VLSaleLayer> VLSaleLayer::layerWithLayer(VLUILayer* opener) {
  auto layer = fnd::makeRef<VLSaleLayer>();
  layer->initWithLayer(opener);
  return layer;
}

bool VLSaleLayer::initWithLayer(VLUILayer* opener) {
  if (!VLUILayer::init()) return false;
  openOver(opener);
  UserData* d = VLUtil::sharedUserData();
  // The early returns still answer true, with container_ and timeLabel_ left null, so users of
  // those accessors must allow for null.
  if (!d || d->saleInfo().empty()) return true;
  const fnd::Value record = d->saleInfo().back();
  const int kind = record.get("sale_type").intValue();
  const int percentage = record.get("sale_percentage").intValue();
  // Tenths of a percent become whole percent for the badge: 200 gives 20, and 255 gives 25. The
  // raw percentage is handed on as well, because salePrice does this division itself.
  const int badge = percentage / 10;
  // The jewel panels show store prices looked up in priceList, so nothing is built while that list
  // is empty.
  if (kind == int(SaleType::JewelPacks) && d->priceList().empty()) return true;

  const eng::Size win = VLUtil::winSize();
  // Scaled a little past the window, so the dimming still covers its edges.
  auto dim = eng::ColorLayer::create({0, 0, 0, 135});
  dim->setScale(1.1f);
  addChild(dim, 1);
  container_ = eng::Node::create();
  container_->setContentSize({kContainerW, kContainerH});
  container_->setAnchorPoint({0.5f, 0.5f});
  container_->setPosition({win.width / 2, win.height / 2});
  addChild(container_, 2);
  auto back = picture("sale_background.jpg");
  back->setPosition({kContainerW / 2, kContainerH / 2});
  // The sky and hills cover a wider phone's whole screen, as the shops' backdrops do; the panels
  // keep their places in the middle.
  if (!VLUtil::isPad()) VLUtil::coverWindow(*back);
  container_->addChild(back, 1);
  // The menu's z of 25 lies between the backdrop at 1 and the panels and texts at kPanelZ, so a
  // panel that overlaps a button is drawn over it.
  auto menu = eng::Menu::create();
  menu->setPosition({0, 0});
  container_->addChild(menu, 25);

  auto close = storewin::button("exit_button.png", 1.0f, 1.05f, [this](eng::MenuItem*) { quitLayer(); });
  close->setAnchorPoint({1, 1});
  close->setPosition({kContainerW - 6, kContainerH - 2});
  menu->addChild(close);

  // A sale of type PeriodOnly gets neither this button nor panels; its popup shows just the title,
  // the end date and the countdown.
  if (kind == int(SaleType::JewelPacks) || kind == int(SaleType::MarketItems)) {
    const bool jewels = kind == int(SaleType::JewelPacks);
    auto go = storewin::button("sale_percent_icon.png", 1.2f, 1.25f, [this, jewels](eng::MenuItem*) {
      if (jewels) gotoJewelShop();
      else gotoMarket();
    });
    go->setPosition(jewels ? eng::Vec2(0.7875f * kContainerW, 0.78125f * kContainerH)
                           : eng::Vec2(0.78f * kContainerW, 0.76875f * kContainerH));
    // The words stay on the round button's face inside its rim, where white reads on its red;
    // their two lines stand wider than they are high.
    auto text = label(fnd::localized("sa_text3") + "\n" + fnd::localized("sa_text4"), {100, 40}, 14, kWhite);
    const eng::Size gs = go->contentSize();
    text->setPosition({gs.width / 2, gs.height / 2});
    text->fitInto({0.68f * gs.width, 0.45f * gs.height}, 6);
    go->addChild(text, 5);
    menu->addChild(go);
  }

  if (kind == int(SaleType::JewelPacks)) {
    auto caution = label(fnd::localized("sale_caution"), {360, 20}, 10, kBlack);
    caution->setPosition({0.5f * kContainerW, 0.15f * kContainerH});
    container_->addChild(caution, kPanelZ);
    buildJewelPanels(record, badge);
  } else if (kind == int(SaleType::MarketItems)) {
    buildMarketPanels(record, percentage, badge);
  }

  // Red on the pale sky of the background, where white would not show.
  auto title = label("Sale!", {150, 30}, 20, kTitleRed);
  title->setPosition({0.28f * kContainerW, 0.8125f * kContainerH});
  container_->addChild(title, kPanelZ);

  // For jewel packs the two time texts move down from about 35 to 22 points, which clears the
  // caution line at 48.
  const float lineY = kind == int(SaleType::JewelPacks) ? 0.07f : 0.109f;
  // A record without a finish date counts as long over, and the clamp below then shows 0:0:0
  // instead of a negative time.
  const fnd::Date finish = record.get("finish").date() ? *record.get("finish").date() : fnd::Date::distantPast();
  auto end = label(fnd::localized("sa_text1") + "\n" + endDateText(finish), {120, 40}, 14, kBlack);
  end->setPosition({0.342f * kContainerW, lineY * kContainerH});
  container_->addChild(end, kPanelZ);

  // The time left, in whole seconds; a sale already over shows 0:0:0.
  const double left = std::max(0.0, std::floor(finish - localNow()));
  const double hours = std::floor(left / 3600);
  // Capped because converting a double beyond the int range is undefined. The rest is taken from
  // the uncapped hours, so it stays under an hour: 7385 seconds give 2 hours, a rest of 185, then
  // 3 minutes and 5 seconds.
  hours_ = hours > double(INT_MAX) ? INT_MAX : int(hours);
  const double rest = left - hours * 3600;
  minutes_ = int(rest / 60);
  seconds_ = int(rest - minutes_ * 60);
  timeLabel_ = label(countdownText(), {120, 40}, 14, kRed);
  timeLabel_->setPosition({0.646f * kContainerW, lineY * kContainerH});
  container_->addChild(timeLabel_, kPanelZ);
  schedule("updateTimeLabel", [this](float) { updateTimeLabel(); }, kTickSeconds);
  return true;
}

// Builds three panels from sale_id1 to sale_id3, whether or not a market row is found for an id.
// The icon, the badge and the captions come first because they need no row; the amount and the
// prices are added when there is one.
void VLSaleLayer::buildJewelPanels(const fnd::Value& record, int badge) {
  UserData* d = VLUtil::sharedUserData();
  User* user = VLUtil::sharedUser();
  const fnd::Array* rows = user ? user->JewelMarketArray().array() : nullptr;
  // Rows already shown. When two sale ids are equal, the second takes the next row with that id
  // instead of repeating the first. The pointers hold because the user's rows are not changed
  // while the panels are built.
  std::vector<const fnd::Value*> used;
  for (int i = 0; i < 3; ++i) {
    const int id = record.get(fnd::Value("sale_id" + std::to_string(i + 1))).intValue();
    const fnd::Value* row = nullptr;
    if (rows)
      for (const fnd::Value& r : *rows)
        if (r.get("id").intValue() == id && std::find(used.begin(), used.end(), &r) == used.end()) {
          row = &r;
          used.push_back(&r);
          break;
        }
    auto panel = eng::Node::create();
    panel->setContentSize(kPanelSize);
    // The anchor above the middle sets these panels about 10 points lower than the market ones,
    // which use 0.5 with the same positions.
    panel->setAnchorPoint({0.5f, 0.564f});
    panel->setPosition(kPanelPoints[i]);
    container_->addChild(panel, kPanelZ);
    // "spare1" picks the picture: 2 is the coin, 3 the mushroom, and any other value, or a missing
    // row, the heart.
    const int group = row ? row->get("spare1").intValue() : 1;
    fnd::RefPtr<eng::Sprite> icon = group == 2   ? picture("coin_large.png")
                                    : group == 3 ? picture("mushroom_icon.png")
                                                 : picture("heart_large.png");
    icon->setScale(group == 3 ? 0.775f : 1.5f);
    icon->setPosition({kPanelSize.width / 2, kPanelSize.height / 2});
    panel->addChild(icon, 1);
    auto rate = genRateIconJ(badge);
    rate->setPosition({100, 20});
    panel->addChild(rate, kBadgeZ);
    auto head = label(fnd::localized("sa_text5"), {120, 20}, 12, kBlack);
    head->setPosition({55, 142});
    panel->addChild(head, 2);
    auto price = label(fnd::localized("sa_text6"), {120, 20}, 13, kBlack);
    price->setPosition({30, 40});
    panel->addChild(price, 2);
    if (!row) continue;
    // Gives an empty text for an empty product id or without player data, so the labels below can
    // use the result directly.
    auto priceOf = [d](const std::string& product) {
      return d && !product.empty() ? d->priceList().get(fnd::Value(product)).stringValue() : std::string();
    };
    auto amount = label(fnd::str::format("%d %@ %@", {row->get("virtual_currency").intValue(),
                                                      fnd::localized("sa_text7"), priceOf(row->get("product_id").stringValue())}),
                        {120, 20}, 12, kBlack);
    amount->setPosition({0.5f * kPanelSize.width, 0.79f * kPanelSize.height});
    panel->addChild(amount, 2);
    // The price of product_id stands in the small line at the top, while the product named in
    // spare4 supplies the large price at the bottom. A row without spare4 has no large price.
    const std::string spare4 = row->get("spare4").stringValue();
    if (!spare4.empty()) {
      auto sale = label(priceOf(spare4), {120, 40}, 20, kBlack);
      sale->setPosition({38, 15});
      panel->addChild(sale, 2);
    }
  }
}

void VLSaleLayer::buildMarketPanels(const fnd::Value& record, int percentage, int badge) {
  DataTableSource* tables = VLUtil::sharedPlist();
  User* user = VLUtil::sharedUser();
  const std::string nameKey = user && user->language() ? user->language()->name() : "name_en";
  for (int i = 0; i < 3; ++i) {
    const int id = record.get(fnd::Value("sale_id" + std::to_string(i + 1))).intValue();
    // Kept as a value, not as a pointer like in buildJewelPanels, so it does not depend on how
    // long the array in the loop lives. If no row matches it stays empty, and the panel is still
    // built from its fields.
    fnd::Value row;
    if (tables)
      for (const fnd::Value& r : tables->getPlistArray("MarketSdMirel"))
        if (r.get("id").intValue() == id) {
          row = r;
          break;
        }
    auto panel = eng::Node::create();
    panel->setContentSize(kPanelSize);
    panel->setAnchorPoint({0.5f, 0.5f});
    panel->setPosition(kPanelPoints[i]);
    container_->addChild(panel, kPanelZ);
    auto name = label(row.get(fnd::Value(nameKey)).stringValue(), {kPanelSize.width, 24}, 10, kBlack);
    name->setPosition({0.5f * kPanelSize.width, 0.911f * kPanelSize.height});
    panel->addChild(name, 2);
    // The caption stands a line clear above the price it names.
    auto priceText = label(fnd::localized("sa_text6"), {120, 20}, 12, kBlack);
    priceText->setPosition({40, 48});
    panel->addChild(priceText, 2);
    const int coin = row.get("cost_coin").intValue();
    // A coin cost above zero wins; otherwise the jewel cost is used. The icon is chosen by the
    // same test, so price and currency cannot disagree.
    const int cost = coin > 0 ? coin : row.get("cost_jewel").intValue();
    auto icon = picture(coin > 0 ? "coin_large.png" : "heart_large.png");
    icon->setScale(0.85f);
    icon->setPosition({17, 20});
    panel->addChild(icon, 2);
    // Stored as well as drawn, since shownPrice reads it; a panel that was not built keeps -1.
    prices_[i] = salePrice(cost, percentage);
    auto price = label(std::to_string(prices_[i]), {120, 30}, 24, kBlack);
    // Prices of four digits or more are drawn smaller to stay on the panel.
    if (prices_[i] > 999) price->setScale(0.8f);
    // Right of the cost icon.
    price->setPosition({64, 25});
    panel->addChild(price, 2);
    auto rate = genRateIconM(badge);
    rate->setPosition(kMarketBadgeAt);
    panel->addChild(rate, kBadgeZ);
    if (auto item = VLUtil::marketSprite(id)) {
      // 1.13 times the picture, but never wider or taller than the panel's picture area.
      item->setScale(std::min(1.13f, VLUtil::autoScaleSprite(item.get(), kItemPictureMax)));
      item->setPosition({0.5f * kPanelSize.width, 0.615f * kPanelSize.height});
      panel->addChild(item, 4);
    }
  }
}

std::string VLSaleLayer::countdownText() const {
  // Each number with its unit after a space, as the shops and the farm's windows write a time.
  return fnd::str::format("%@\n%d %@ %d %@ %d %@", {fnd::localized("sa_text2"), hours_, fnd::localized("hr"), minutes_,
                                                    fnd::localized("min"), seconds_, fnd::localized("sec")});
}

// Counts ticks and does not read the clock again, so the display depends on the schedule firing
// once a second. It borrows from the next larger unit: 1:0:0 becomes 0:59:59. At 0:0:0 it returns
// without redrawing.
void VLSaleLayer::updateTimeLabel() {
  if (seconds_ > 0) {
    --seconds_;
  } else if (minutes_ > 0) {
    --minutes_;
    seconds_ = 59;
  } else if (hours_ > 0) {
    --hours_;
    minutes_ = 59;
    seconds_ = 59;
  } else {
    return;
  }
  if (timeLabel_) timeLabel_->setString(countdownText());
}

fnd::RefPtr<eng::Sprite> VLSaleLayer::rateIcon(int percent, float textOffset) {
  auto icon = picture("sale_percent_icon.png");
  icon->setScale(1.2f);
  const eng::Size s = icon->contentSize();
  if (auto text = VLUtil::borderingText(fnd::str::format("%d%%\noff !", {percent}), kWhite, kBlack, kBadgeFontSize)) {
    // The words fill the ball's face, inside its rim.
    text->fitInto({kBadgeFace * s.width, kBadgeFace * s.height});
    text->setPosition({s.width / 2 + textOffset, s.height / 2});
    icon->addChild(text, 1);
  }
  // The pulse scales the whole badge with its words. The scale of 1.2 set above is also the upper
  // end of the pulse, so it begins without a jump.
  discountAction(icon.get());
  return icon;
}

fnd::RefPtr<eng::Sprite> VLSaleLayer::genRateIconJ(int percent) { return rateIcon(percent, 0); }
fnd::RefPtr<eng::Sprite> VLSaleLayer::genRateIconM(int percent) { return rateIcon(percent, 0); }

void VLSaleLayer::discountAction(eng::Node* node) {
  if (!node) return;
  node->runAction(eng::RepeatForever::create(
      eng::Sequence::create({eng::ScaleTo::create(0.5f, 1.2f), eng::ScaleTo::create(0.5f, 0.8f)})));
}

void VLSaleLayer::quitLayer() {
  restoreOpenerInput();
  // Leaving the parent may drop the last reference to the layer while this method, called from one
  // of its own buttons, is still running; hold keeps it alive until the end.
  fnd::RefPtr<VLSaleLayer> hold(this);
  removeFromParentAndCleanup(true);
}

void VLSaleLayer::gotoMarket() {
  // Does nothing while input is off, so a tap then cannot open the market.
  if (!isInputEnabled()) return;
  restoreOpenerInput();
  // Emptied before the layer is removed, so that leaving for the market does not also run the
  // opener's callback. The market event is pushed last, when this popup is already out of the
  // scene.
  setCallback(std::function<void()>{});
  fnd::RefPtr<VLSaleLayer> hold(this);
  removeFromParentAndCleanup(true);
  VLEventManager::farmEventManager().pushEventAndExecute(
      VLEvent::eventWithValue(0, EventPriority::Immediate, "marketWindowMake:"));
}

void VLSaleLayer::gotoJewelShop() {
  if (!isInputEnabled()) return;
  storewin::handOverToJewelShop(*this, kJewelShopZ, kJewelShopTag);
}

void VLSaleLayer::onExit() {
  // Leaving with the whole scene: the farm that would take the callback is going too.
  if (parent() && !parent()->isRunning()) setCallback(std::function<void()>{});
  // Comes after the callback is cleared, so the base class already finds it empty when the whole
  // scene leaves. If the popup alone is removed, its parent is still running and the callback
  // stays.
  VLUILayer::onExit();
}
