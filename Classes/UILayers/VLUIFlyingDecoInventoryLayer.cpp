#include "UILayers/VLUIFlyingDecoInventoryLayer.h"

#include <algorithm>
#include <cmath>

#include "Data/BalanceSum.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLTileBaseClass.h"
#include "Farm/VLWindowUtility.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/AnimationDeco.h"
#include "Util/VLUtil.h"
#include "engine/ColorLayer.h"
#include "foundation/Bundle.h"
#include "foundation/Str.h"

namespace {

constexpr float kPictureX = 30;  // the middle of a row's picture

const eng::Color3B kBlack{0, 0, 0}, kButtonText{64, 55, 34};
using storewin::label;
using storewin::picture;

}  // namespace

int VLUIFlyingDecoInventoryLayer::countOnFarm(int id) {
  UserData* d = VLUtil::sharedUserData();
  if (!d) return 0;
  const std::string key = std::to_string(id);
  return int(std::count_if(d->AnimationDecos().begin(), d->AnimationDecos().end(),
                           [&](const fnd::Value& v) { return v.stringValue() == key; }));
}

int64_t VLUIFlyingDecoInventoryLayer::sellPrice(int cost) { return int64_t(double(cost) * 0.5); }

fnd::RefPtr<VLUIFlyingDecoInventoryLayer> VLUIFlyingDecoInventoryLayer::layerWithLayer(VLUILayer* opener,
                                                                                       VLTileBaseClass* farm) {
  auto layer = fnd::makeRef<VLUIFlyingDecoInventoryLayer>();
  if (!layer->initWithLayer(opener, farm)) return nullptr;
  return layer;
}

VLUIFlyingDecoInventoryLayer::~VLUIFlyingDecoInventoryLayer() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

bool VLUIFlyingDecoInventoryLayer::initWithLayer(VLUILayer* opener, VLTileBaseClass* farm) {
  if (!VLUILayer::init()) return false;
  openOver(opener);
  farm_ = farm;
  if (DataTableSource* tables = VLUtil::sharedPlist())
    for (const fnd::Value& r : tables->getPlistArray("MarketSdMirel"))
      if (r.get("sd_type").intValue() == 5) {
        rows_.push_back(r);
        flyingItems_.push_back(std::to_string(r.get("id").intValue()));
      }

  const eng::Size win = VLUtil::winSize();
  auto outer = eng::Node::create();
  outer->setContentSize(win);
  addChild(outer, 0);
  outer->addChild(eng::ColorLayer::create({237, 232, 216, 255}), 1);
  auto back = picture("shop_background.jpg");
  const eng::Size bs = back->contentSize();
  auto inner = eng::Node::create();
  inner->setContentSize({win.width, bs.height});
  outer->addChild(inner, 2);
  back->setPosition({win.width / 2, bs.height / 2});
  VLUtil::coverWindow(*back);
  inner->addChild(back, 3);
  auto header = picture("friend_UI.png");
  header->setColor({130, 100, 50});
  if (header->contentSize().width > 0) header->setScaleX((win.width - 10) / header->contentSize().width);
  header->setPosition({win.width / 2, bs.height - 70});
  inner->addChild(header, 55);
  auto headerText = label(fnd::localized("friend_text14"), {200, 20}, 16, kBlack, eng::HAlign::Left);
  headerText->setAnchorPoint({0, 0.5f});
  headerText->setPosition({20, header->contentSize().height / 2});
  if (header->scaleX() != 0) headerText->setScaleX(1 / header->scaleX());
  header->addChild(headerText, 1);

  cellSize_ = {win.width - 20, 40};
  // The list shows whole rows: its height is the most rows the room under the header holds, and
  // it keeps its top under the header, so that no row stands half cut at the bottom.
  const float room = bs.height - 106;
  const float listHeight = std::max(cellSize_.height, std::floor(room / cellSize_.height) * cellSize_.height);
  tableView_ = eng::TableView::create(this, {cellSize_.width, listHeight});
  tableView_->setDirection(eng::ScrollView::Direction::Vertical);
  tableView_->setVerticalFillOrder(eng::TableView::FillOrder::TopDown);
  tableView_->setDelegate(this);
  tableView_->setPosition({5, 5 + room - listHeight});
  inner->addChild(tableView_, 10);
  tableView_->reloadData();
  resetTableViewPosition();

  auto title = label(fnd::localized("n143title"), {200, 20}, 16, kBlack, eng::HAlign::Left);
  title->setAnchorPoint({0, 0.5f});
  title->setPosition({30, win.height - 30});
  outer->addChild(title, 5);
  menu_ = eng::Menu::create();
  menu_->setPosition({0, 0});
  outer->addChild(menu_, 4);
  auto close = storewin::button("exit_button.png", 1.0f, 1.05f, [this](eng::MenuItem*) { quitLayer(); });
  close->setPosition({win.width - 30, win.height - 30});
  menu_->addChild(close);
  return true;
}

const fnd::Value* VLUIFlyingDecoInventoryLayer::rowOf(int id) const {
  for (const fnd::Value& r : rows_)
    if (r.get("id").intValue() == id) return &r;
  return nullptr;
}

std::string VLUIFlyingDecoInventoryLayer::nameOf(const fnd::Value& r) const {
  User* user = VLUtil::sharedUser();
  const std::string key = "name_" + (user && user->language() ? user->language()->prefix() : std::string("en"));
  const fnd::Value name = r.get(fnd::Value(key));
  return name.isNull() ? r.get("name_en").stringValue() : name.stringValue();
}

void VLUIFlyingDecoInventoryLayer::resetTableViewPosition() {
  if (tableView_) tableView_->setContentOffset(tableView_->minContainerOffset());
}

fnd::RefPtr<eng::TableViewCell> VLUIFlyingDecoInventoryLayer::table(eng::TableView& table, unsigned index) {
  fnd::RefPtr<eng::TableViewCell> cell = table.dequeueCell();
  if (!cell) cell = eng::TableViewCell::create();
  cell->removeAllChildren();
  if (index >= rows_.size()) return cell;
  const fnd::Value& r = rows_[index];
  const int id = r.get("id").intValue();
  auto background = picture("friend_UI.png");
  background->setColor({235, 215, 181});
  background->setOpacity(180);
  const float sx = background->contentSize().width > 0 ? cellSize_.width / background->contentSize().width : 1;
  background->setScaleX(sx);
  background->setPosition({cellSize_.width / 2, cellSize_.height / 2});
  cell->addChild(background, 1);
  // Each friend is shown as well as named: its picture at the row's start, its name after it.
  auto friendPicture = AnimationDeco::initWithFileName(r.get("thmb_file").stringValue());
  friendPicture->setScale(VLUtil::autoScaleSprite(friendPicture.get(), int(cellSize_.height) - 8));
  friendPicture->setPosition({kPictureX, cellSize_.height / 2});
  cell->addChild(friendPicture, 2);
  auto name = label(nameOf(r), {200, 20}, 16, kBlack, eng::HAlign::Left);
  name->setPosition({kPictureX + cellSize_.height / 2 + 4 + 100, cellSize_.height / 2});
  cell->addChild(name, 2);
  const int count = countOnFarm(id);
  auto countLabel = label(std::to_string(count), {30, 20}, 16, kBlack);
  countLabel->setPosition({cellSize_.width / 2 + 70, cellSize_.height / 2});
  cell->addChild(countLabel, 2);
  if (count > 0) {
    auto menu = eng::Menu::create();
    menu->setPosition({0, 0});
    cell->addChild(menu, 100);
    User* user = VLUtil::sharedUser();
    const bool english = user && user->language() && user->language()->prefix() == "en";
    struct {
      const char* key;
      float x, size;
      void (VLUIFlyingDecoInventoryLayer::*push)(int);
    } buttons[2] = {{"button26_INVENTORY", 130, english ? 12.f : 16.f, &VLUIFlyingDecoInventoryLayer::pushWarehouseButton},
                    {"button25_SELL", 190, 16.f, &VLUIFlyingDecoInventoryLayer::pushSellButton}};
    for (const auto& b : buttons) {
      auto item = storewin::button("exit_button.png", 1.0f, 1.05f, [this, id, push = b.push](eng::MenuItem*) { (this->*push)(id); });
      item->setPosition({cellSize_.width / 2 + b.x, cellSize_.height / 2});
      auto text = label(fnd::localized(b.key), {60, 20}, b.size, kButtonText);
      text->setPosition({item->contentSize().width / 2, item->contentSize().height / 2});
      item->addChild(text, 1);
      menu->addChild(item, 10);
    }
  }
  return cell;
}

void VLUIFlyingDecoInventoryLayer::pushWarehouseButton(int id) {
  if (!isInputEnabled()) return;
  tempPressedDecoid_ = id;
  const fnd::Value* r = rowOf(id);
  auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized("n152title"),
                                                 fnd::str::format(fnd::localized("n152content"), {r ? nameOf(*r) : ""}));
  dialog->setOkCancelCallback(VLSelector(this, &VLUIFlyingDecoInventoryLayer::pullFlyingDecoToWarehouse), VLSelector());
  addChild(dialog.get(), kDialogZ);
}

void VLUIFlyingDecoInventoryLayer::pushSellButton(int id) {
  if (!isInputEnabled()) return;
  tempPressedDecoid_ = id;
  const fnd::Value* r = rowOf(id);
  const int64_t price = r ? sellPrice(r->get("cost").intValue()) : 0;
  auto dialog = VLUIConfirmLayer::layerWithLayer(
      this, fnd::localized("n151title"), fnd::str::format(fnd::localized("n151content"), {r ? nameOf(*r) : "", price}));
  dialog->setOkCancelCallback(VLSelector(this, &VLUIFlyingDecoInventoryLayer::sellFlyingDeco), VLSelector());
  addChild(dialog.get(), kDialogZ);
}

bool VLUIFlyingDecoInventoryLayer::takeOffTheFarm(int id) {
  UserData* d = VLUtil::sharedUserData();
  if (!d) return false;
  fnd::Array& decos = d->AnimationDecos();
  const std::string key = std::to_string(id);
  auto it = std::find_if(decos.begin(), decos.end(), [&](const fnd::Value& v) { return v.stringValue() == key; });
  if (it == decos.end()) return false;
  VLMapUtility* m = farm_ ? farm_->mapU() : nullptr;
  if (m) m->deleteAnimationDecos();
  decos.erase(it);
  if (m) m->loadAnimDecos();
  return true;
}

void VLUIFlyingDecoInventoryLayer::pullFlyingDecoToWarehouse() {
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  if (!d) return;
  const int id = tempPressedDecoid_;
  const fnd::Value key(std::to_string(id));
  const int stock = d->warehouse().get(key).intValue();
  if (takeOffTheFarm(id)) d->warehouse().set(key, fnd::Value(stock + 1));
  if (tableView_) tableView_->reloadData();
  user->saveSettings();
  if (stock < 1 && farm_ && farm_->winU()) farm_->winU()->initMarketArray();
}

void VLUIFlyingDecoInventoryLayer::sellFlyingDeco() {
  User* user = VLUtil::sharedUser();
  UserData* d = user ? user->status() : nullptr;
  if (!d) return;
  const int id = tempPressedDecoid_;
  const fnd::Value* r = rowOf(id);
  if (r && takeOffTheFarm(id)) d->setGold(balance::sum(d->Gold(), sellPrice(r->get("cost").intValue()), "the coin balance"));
  if (tableView_) tableView_->reloadData();
  user->saveSettings();
}

void VLUIFlyingDecoInventoryLayer::quitLayer() {
  if (!isInputEnabled()) return;
  VLUILayer* opener = sendLayer();
  fnd::RefPtr<VLUIFlyingDecoInventoryLayer> hold(this);
  removeFromParentAndCleanup(true);
  if (opener) {
    opener->setIsInputEnabled(true);
    if (eng::Node* back = opener->getChildByTag(16))
      if (auto* item = dynamic_cast<eng::MenuItem*>(back->getChildByTag(1))) item->setEnabled(true);
  }
}
