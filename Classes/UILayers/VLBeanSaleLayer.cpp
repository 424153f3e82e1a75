// The bean-sale popups: the beans of the sale in force on a panel over the cross-breeding screen.
#include "UILayers/VLBeanSaleLayer.h"

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLBeanXSaleLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/ColorLayer.h"
#include "foundation/Bundle.h"
#include "foundation/Str.h"

namespace {

const eng::Color3B kBlack{0, 0, 0};

// Without loaded tables the result is an empty Value, so a missing table shows up in the callers
// as missing text, not as a crash here.
fnd::Value marketValue(int id, const char* key) {
  DataTableSource* t = VLUtil::sharedPlist();
  return t ? t->getMarketkeyvalueByID(id, key) : fnd::Value();
}

// Scans "FoodMirel" and takes the first row with the id. A missing table and an unknown id both
// give 0, so addBeans then shows the whole sale chance as the rise.
int possibilityOf(int id) {
  DataTableSource* t = VLUtil::sharedPlist();
  if (!t) return 0;
  for (const fnd::Value& row : t->getPlistArray("FoodMirel"))
    if (row.get("id").intValue() == id) return row.get("possibility").intValue();
  return 0;
}

// Builds in two steps: the object first, then initWithLayer. When that refuses, the only reference
// goes with the return and the caller gets null, which it must check for.
template <class Popup>
fnd::RefPtr<Popup> made(VLUILayer* opener) {
  auto layer = fnd::makeRef<Popup>();
  if (!layer->initWithLayer(opener)) return nullptr;
  return layer;
}

}  // namespace

fnd::RefPtr<VLBeanSaleLayer> VLBeanSaleLayer::layerWithLayer(VLUILayer* opener) { return made<VLBeanSaleLayer>(opener); }
fnd::RefPtr<VLBeanXSaleLayer> VLBeanXSaleLayer::layerWithLayer(VLUILayer* opener) {
  return made<VLBeanXSaleLayer>(opener);
}

// The record is checked before openOver, so a refusal for want of a sale leaves the opener as it
// was. Neither the type nor the legality of the record is tested here; the caller picks the class
// that fits the sale.
bool VLBeanSaleLayer::initWithLayer(VLUILayer* opener) {
  if (!VLUILayer::init()) return false;
  UserData* d = VLUtil::sharedUserData();
  if (!d || d->beanSaleInfo().empty()) return false;
  openOver(opener);
  const eng::Size win = VLUtil::winSize();
  addChild(eng::ColorLayer::create({100, 100, 100, 100}), 1);
  auto panel = storewin::picture("notification_menu2.png");
  panel->setPosition({win.width / 2, win.height / 2});
  addChild(panel, 1);
  // Set before addBeans runs, because addBeans and addBean place their pictures through panel_.
  panel_ = panel;
  const eng::Size ps = panel->contentSize();

  auto close = storewin::button("exit_button.png", 1.0f, 1.05f, lifetime_.guard([this](eng::MenuItem*) {
    if (isInputEnabled()) quitLayer();
  }));
  close->setAnchorPoint({1, 1});
  // The panel is centred, so win/2 - ps/2 is its left or bottom edge. With a window 480 wide and a
  // panel 300 wide, x = 240 - 150 + 300 - 4 = 386, which is 4 points inside the panel's right edge
  // at 390.
  close->setPosition({win.width / 2 - ps.width / 2 + ps.width - 4, win.height / 2 - ps.height / 2 + ps.height - 4});
  auto menu = eng::Menu::create();
  menu->setPosition({0, 0});
  menu->addChild(close.get(), 10, kCloseTag);
  addChild(menu, 25);

  auto title = storewin::label(fnd::str::format("%@", {fnd::Value(fnd::localized("Sale中"))}), {250, 80}, 18, kBlack);
  title->setPosition({win.width / 2 + 15, win.height / 2 + 65});
  addChild(title, 26);
  // A virtual call: VLBeanXSaleLayer shares this whole method and differs only in the beans it
  // places.
  addBeans(d->beanSaleInfo().front());
  return true;
}

eng::Node* VLBeanSaleLayer::addBean(int id, float x, float y) {
  fnd::RefPtr<eng::Sprite> picture = VLUtil::pictureOrPlaceholder(marketValue(id, "thmb_file").stringValue());
  picture->setPosition({x, y});
  panel_->addChild(picture.get(), 2);
  User* user = VLUtil::sharedUser();
  const std::string column = user && user->language() ? user->language()->name() : "name_en";
  // The labels' 120 x 24 boxes stand 50 and 70 points below the picture, centred under it.
  auto name = storewin::label(marketValue(id, column.c_str()).stringValue(), {120, 24}, 12, kBlack);
  name->setPosition({picture->contentSize().width / 2, -50 + 12});
  picture->addChild(name, 15);
  return picture.get();
}

void VLBeanSaleLayer::addBeans(const fnd::Value& record) {
  const eng::Size ps = panel_->contentSize();
  const float at[3] = {0.25f, 0.5f, 0.75f};
  for (int n = 1; n <= 3; ++n) {
    const int id = record.get(fnd::str::format("sale_id%d", {fnd::Value(n)})).intValue();
    const int chance = record.get(fnd::str::format("pos_id%d", {fnd::Value(n)})).intValue();
    eng::Node* picture = addBean(id, at[n - 1] * ps.width, ps.height / 2);
    // Chances count in tenths of a percent and the division cuts the fraction: a sale chance of
    // 255 against a usual 100 gives 155 / 10 = 15, shown as "15%Up!".
    const int up = (chance - possibilityOf(id)) / 10;
    auto line = storewin::label(fnd::str::format("%d%%Up!", {fnd::Value(up)}), {120, 24}, 12, kBlack);
    line->setPosition({picture->contentSize().width / 2, -70 + 12});
    picture->addChild(line, 15);
  }
}

void VLBeanXSaleLayer::addBeans(const fnd::Value& record) {
  const eng::Size ps = panel_->contentSize();
  addBean(record.get("sale_idx").intValue(), ps.width / 2, ps.height / 2);
}

void VLBeanSaleLayer::quitLayer() {
  restoreOpenerInput();
  // Removal may drop the last reference to this layer, so one is held until the method returns.
  fnd::RefPtr<VLBeanSaleLayer> keep(this);
  removeFromParentAndCleanup(true);
}
