/*
 * Builds and closes the first-purchase offer window in two layouts. Either init takes over from
 * the opener with openOver, lays out the board and its buttons, then calls addGift, which looks up
 * the gift's table row and stores its name in giftName_. The offer's text is formatted from that
 * name, so addGift has to run before the text label is made. The first layout hangs everything on
 * the board picture and uses its coordinates; the second hangs everything on the layer, measured
 * from the window's centre. Closing gives the opener its input back before the layer is removed.
 */
#include "UILayers/VLFirstPaidSaleLayer.h"

#include <algorithm>

#include "Data/DataTableSource.h"
#include "Data/UserLanguage.h"
#include "UILayers/StoreWindowSupport.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "VLEvent.h"
#include "VLEventManager.h"
#include "engine/ColorLayer.h"
#include "engine/Menu.h"
#include "foundation/Bundle.h"
#include "foundation/Str.h"

namespace {

const eng::Color3B kBlack{0, 0, 0}, kButtonText{64, 55, 34};
constexpr int kGiftPictureMax = 70;

using storewin::label;
using storewin::picture;

// Scans the market table for the row whose id is kGiftItem; the first match wins. A null value
// means either that there are no tables or that no row has that id, and addGift checks for it.
fnd::Value giftRow() {
  DataTableSource* tables = VLUtil::sharedPlist();
  if (!tables) return {};
  for (const fnd::Value& r : tables->getPlistArray("MarketSdMirel"))
    if (r.get("id").intValue() == VLFirstPaidSaleLayer::kGiftItem) return r;
  return {};
}

}  // namespace

fnd::RefPtr<VLFirstPaidSaleLayer> VLFirstPaidSaleLayer::layerWithLayer(VLUILayer* opener) {
  auto layer = fnd::makeRef<VLFirstPaidSaleLayer>();
  layer->initWithLayer(opener);
  return layer;
}

fnd::RefPtr<VLFirstPaidSaleLayer> VLFirstPaidSaleLayer::layerWithLayer2(VLUILayer* opener) {
  auto layer = fnd::makeRef<VLFirstPaidSaleLayer>();
  layer->initWithLayer2(opener);
  return layer;
}

// Positions are in the parent's coordinates, so the same code serves the board picture and the
// whole layer. On an early return giftName_ stays empty, and the offer's text is then formatted
// with an empty name.
void VLFirstPaidSaleLayer::addGift(eng::Node* parent, eng::Vec2 at, eng::Vec2 nameAt, eng::Rect descriptionBox) {
  const fnd::Value row = giftRow();
  if (row.isNull()) return;  // no gift in the tables: no picture, name or description
  User* user = VLUtil::sharedUser();
  UserLanguage* language = user ? user->language() : nullptr;
  // The language object supplies the column to read, not the text itself; without a user or a
  // language the English column is used.
  giftName_ = row.get(fnd::Value(language ? language->name() : "name_en")).stringValue();
  if (auto sprite = VLUtil::marketSprite(kGiftItem)) {
    // 1.2 times the picture, but never larger than the panel's picture area.
    sprite->setScale(std::min(1.2f, VLUtil::autoScaleSprite(sprite.get(), kGiftPictureMax)));
    sprite->setPosition(at);
    parent->addChild(sprite, 4);
  }
  auto name = label(giftName_, {120, 24}, 12, kBlack);
  name->setPosition(nameAt);
  name->fitInto({120, 24});
  parent->addChild(name, 15);
  // The description under the picture, kept inside the panel.
  auto description =
      label(row.get(fnd::Value(language ? language->description() : "description_en")).stringValue(), descriptionBox.size, 12, kBlack);
  // The label is placed by its middle, so the box's midpoint is used rather than its origin.
  description->setPosition({descriptionBox.midX(), descriptionBox.midY()});
  description->fitInto(descriptionBox.size);
  parent->addChild(description, 15);
}

bool VLFirstPaidSaleLayer::initWithLayer(VLUILayer* opener) {
  if (!VLUILayer::init()) return false;
  openOver(opener);
  const eng::Size win = VLUtil::winSize();
  auto back = picture("notification_menu2.png");
  back->setPosition({win.width / 2, win.height / 2});
  addChild(back, 1);
  const eng::Size b = back->contentSize();
  auto menu = eng::Menu::create();
  menu->setPosition({0, 0});
  back->addChild(menu, 25);
  auto close = storewin::button("exit_button.png", 1.0f, 1.05f, [this](eng::MenuItem*) { quitLayer(); });
  // Anchored at its own top-right corner, so the 5-point margins hold whatever the button
  // picture's size.
  close->setAnchorPoint({1, 1});
  close->setPosition({b.width - 5, b.height - 5});
  menu->addChild(close);
  // The panel in two columns: the gift (name, picture, description) at the left, the offer's
  // text at the right over the shop button, whose words are on the button itself.
  auto shop = storewin::button("button_yellow_x.png", 1.0f, 1.05f, [this](eng::MenuItem*) { gotoJewelShop(); });
  shop->setPosition({0.65f * b.width, 0.17f * b.height});
  menu->addChild(shop);
  const eng::Size ss = shop->contentSize();
  auto go = label(fnd::localized("sa_text3") + " " + fnd::localized("sa_text4"), {ss.width - 14, ss.height - 10}, 14, kButtonText);
  go->setPosition({ss.width / 2, ss.height / 2});
  go->fitInto({ss.width - 14, ss.height - 10});
  shop->addChild(go, 5);
  // Must come before the text below, which reads giftName_. The description box is 110 wide and
  // starts 55 left of the column's middle, so it is centred under the picture.
  addGift(back.get(), {0.2f * b.width, 0.47f * b.height}, {0.2f * b.width, 0.7f * b.height},
          {0.2f * b.width - 55, 0.06f * b.height, 110, 0.22f * b.height});
  auto title = label(fnd::localized("n147title"), {250, 30}, 18, kBlack);
  title->setPosition({0.5f * b.width, 0.84f * b.height});
  title->fitInto({250, 30});
  back->addChild(title, 26);
  // On a board 360 points wide the text is 194.4 wide and runs from 136.8 to 331.2, just clear of
  // the gift's description, which ends at 127.
  const eng::Size textBox{0.54f * b.width, 0.42f * b.height};
  auto text = label(fnd::str::format(fnd::localized("n147content"), {giftName_}), textBox, 16, kBlack, eng::HAlign::Left);
  // Anchored at its left edge, so that the fit keeps the text left-aligned.
  text->setAnchorPoint({0, 0.5f});
  text->setPosition({0.65f * b.width - textBox.width / 2, 0.5f * b.height});
  text->fitInto(textBox);
  back->addChild(text, 26);
  return true;
}

bool VLFirstPaidSaleLayer::initWithLayer2(VLUILayer* opener) {
  if (!VLUILayer::init()) return false;
  shopVariant_ = true;
  openOver(opener);
  const eng::Size win = VLUtil::winSize();
  const float cx = win.width / 2, cy = win.height / 2;
  addChild(eng::ColorLayer::create({100, 100, 100, 100}), 1);
  auto menu = eng::Menu::create();
  menu->setPosition({0, 0});
  addChild(menu, 25);
  auto ok = storewin::button("button_yellow_x.png", 1.0f, 1.05f, [this](eng::MenuItem*) { quitLayer(); });
  ok->setPosition({cx, cy - 80});
  const eng::Size os = ok->contentSize();
  auto okText = label(fnd::localized("button1_OK"), {os.width * 0.8f, os.height * 0.8f}, 20, kButtonText);
  okText->setPosition({os.width / 2, os.height / 2});
  okText->fitInto({os.width * 0.8f, os.height * 0.8f});
  ok->addChild(okText, 5);
  menu->addChild(ok);
  auto back = picture("notification_menu2.png");
  back->setPosition({cx, cy});
  addChild(back, 1);
  // Fills giftName_ for the text below. The description box spans cx - 168 to cx - 72.
  addGift(this, {cx - 125, cy + 5}, {cx - 125, cy + 47}, {cx - 168, cy - 92, 96, 56});
  // The title on one line; the text from the gift's column to short of the board's dashed inner
  // border (the board is 360 points wide round cx), both shrunk where their words need it.
  auto title = label(fnd::localized("n147title"), {250, 30}, 18, kBlack);
  title->setPosition({cx + 15, cy + 65});
  title->fitInto({250, 30});
  addChild(title, 26);
  const eng::Size textBox{224, 120};
  auto text = label(fnd::str::format(fnd::localized("n147content"), {giftName_}), textBox, 18, kBlack, eng::HAlign::Left);
  // Anchored at its left edge, so that the fit keeps the text left-aligned.
  text->setAnchorPoint({0, 0.5f});
  // The left edge falls at cx + 52 - 112 = cx - 60, 12 points right of the description box, and
  // the right edge at cx + 164, 16 short of the board's edge at cx + 180.
  text->setPosition({cx + 52 - textBox.width / 2, cy - 20});
  text->fitInto(textBox);
  addChild(text, 26);
  return true;
}

void VLFirstPaidSaleLayer::quitLayer() {
  restoreOpenerInput();
  // Removal may drop the last other reference to the layer; this one keeps it alive until the
  // method returns.
  fnd::RefPtr<VLFirstPaidSaleLayer> hold(this);
  removeFromParentAndCleanup(true);
}

void VLFirstPaidSaleLayer::gotoJewelShop() {
  if (!isInputEnabled()) return;
  storewin::handOverToJewelShop(*this, kJewelShopZ, kJewelShopTag);
}

void VLFirstPaidSaleLayer::gotoMarket() {
  if (!isInputEnabled()) return;
  restoreOpenerInput();
  // Emptied before the removal, so that leaving for the market does not run the opener's callback.
  setCallback(std::function<void()>{});
  fnd::RefPtr<VLFirstPaidSaleLayer> hold(this);
  removeFromParentAndCleanup(true);
  // Sent only after the offer has left its parent, so the market request is not handled with the
  // offer still in place.
  VLEventManager::farmEventManager().pushEventAndExecute(
      VLEvent::eventWithValue(0, EventPriority::Immediate, "marketWindowMake:"));
}
