// The cross-breeding screen: opening, the window, the crop list, the two slots and closing.
#include "UILayers/VLUIHybridizationLayer.h"

#include <algorithm>
#include <map>
#include <set>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "Farm/LimitedEventSale.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Str.h"

namespace {

constexpr const char* kLog = "crossbreeding";
const eng::Color3B kGrey{166, 166, 166}, kWhite{255, 255, 255}, kBlack{0, 0, 0};
constexpr int kTutorialCropA = 101, kTutorialCropB = 102;
// The slot prompts and the list's arrows at the size the screen is laid out for.
constexpr eng::Size kPromptSize{96, 96};
constexpr float kArrowScale = 0.6f;

void play(const char* sound) { eng::AudioEngine::shared().playEffect(sound); }

DataTableSource& tables() {
  static struct None : DataTableSource {
    fnd::Array getPlistArray(std::string_view) override { return {}; }
  } none;
  DataTableSource* t = VLUtil::sharedPlist();
  return t ? *t : none;
}


using storewin::looping;

fnd::RefPtr<eng::Action> bob(float dx) {
  auto out = eng::EaseSineInOut::create(eng::MoveBy::create(0.5f, {dx, 0}));
  auto back = eng::EaseSineInOut::create(eng::MoveBy::create(0.5f, {-dx, 0}));
  return eng::RepeatForever::create(eng::Sequence::create({out, back}));
}

}  // namespace

fnd::Value VLUIHybridizationLayer::itemValue(int id, const char* key) { return tables().getMarketkeyvalueByID(id, key); }

std::string VLUIHybridizationLayer::nameOf(int id) {
  User* user = VLUtil::sharedUser();
  const std::string column = user && user->language() ? user->language()->name() : "name_en";
  return itemValue(id, column.c_str()).stringValue();
}

// ---------------------------------------------------------------------------------------------
// Opening

fnd::RefPtr<VLUIHybridizationLayer> VLUIHybridizationLayer::layerWithLayer(VLUILayer* opener, const TileData* tile) {
  auto layer = fnd::makeRef<VLUIHybridizationLayer>();
  if (!layer->initWithLayer(opener, tile)) return nullptr;
  return layer;
}

fnd::RefPtr<VLUIHybridizationLayer> VLUIHybridizationLayer::layerWithLayerforTutorial(VLUILayer* opener) {
  auto layer = fnd::makeRef<VLUIHybridizationLayer>();
  if (!layer->initWithLayerforTutorial(opener)) return nullptr;
  return layer;
}

VLUIHybridizationLayer::~VLUIHybridizationLayer() {
  lifetime_.end();
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
    tableView_->onScroll = nullptr;
  }
}

// Base set-up shared by both openings. With a popup of the opener's own already showing (tag 17)
// the screen builds nothing and leaves again at once, so the farm gets its input back.
bool VLUIHybridizationLayer::openOn(VLUILayer* opener) {
  if (!VLUILayer::init()) return false;
  UserData* d = VLUtil::sharedUserData();
  if (!d) return false;
  rules_ = std::make_unique<CrossBreedingRules>(*d, tables());
  openOver(opener);
  if (opener && opener->getChildByTag(kPopupTag)) {
    fnd::logInfo(kLog, "the opener shows a popup of its own: the cross-breeding screen closes");
    runAction(eng::CallFunc::create(lifetime_.guard([this] { quitLayer2(); })));
    return false;
  }
  return true;
}

bool VLUIHybridizationLayer::initWithLayer(VLUILayer* opener, const TileData* tile) {
  const bool open = openOn(opener);
  if (!rules_) return false;
  if (tile) decoTile_ = TileData::initWithTileData(*tile);
  if (!open) return true;
  candidates();
  setIsInputEnabled(true);
  rules_->isEventSelected = false;
  UserData& d = *VLUtil::sharedUserData();
  // The farm opens the screen for a running cross-breeding only once it is due, and a due one is
  // always collected (its crops need not stand on the farm any more): the candidate rule below
  // only decides whether a new one can be started.
  const bool due = d.hybridizationItem1() != 0 && d.hybridizationItem2() != 0;
  if (!due && treelist_.size() < 2) {
    play("knock.caf");
    dialog(fnd::localized("n129title"), fnd::localized("n129content"), &VLUIHybridizationLayer::quitLayer2, nullptr,
           false);
    return true;
  }
  const int food = rules_->eventFood();
  if (!due && LimitedEventSale::isExistSale(&d) && food > 0 && !rules_->isUnlocked(food)) {
    play("knock.caf");
    dialog(fnd::localized("limited_event66"), fnd::str::format(fnd::localized("limited_event67"), {fnd::Value(2)}),
           &VLUIHybridizationLayer::eventHybrid, &VLUIHybridizationLayer::initwindow, true);
    return true;
  }
  initwindow();
  return true;
}

bool VLUIHybridizationLayer::initWithLayerforTutorial(VLUILayer* opener) {
  isTutorial_ = true;
  const bool open = openOn(opener);
  if (!rules_) return false;
  if (!open) return true;
  for (int id : {kTutorialCropA, kTutorialCropB}) {
    fnd::RefPtr<TileData> t = fnd::makeRef<TileData>();
    t->setID(id);
    treelist_.push_back(t);
  }
  setIsInputEnabled(true);
  initwindow();
  return true;
}

// The player's fields at level 10 or more whose crop is on sale, grouped by crop type 1, 2, 3. A
// crop type is listed only when it holds at least two different crops: two fields of one crop
// could never be crossed, as slot B refuses slot A's crop.
void VLUIHybridizationLayer::candidates() {
  UserData& d = *VLUtil::sharedUserData();
  std::vector<fnd::RefPtr<TileData>> all;
  for (const auto& [tag, v] : d.Tiles()) {
    TileData* t = v.objectAs<TileData>();
    if (!t || t->level() < kMinLevel || itemValue(t->ID(), "sell_flag").intValue() != 1) continue;
    all.emplace_back(t);
  }
  std::map<int, std::set<int>> crops;
  for (const auto& t : all) crops[itemValue(t->ID(), "crop_type").intValue()].insert(t->ID());
  treelist_.clear();
  for (int type = 1; type <= 3; ++type) {
    if (crops[type].size() < 2) continue;
    for (const auto& t : all)
      if (itemValue(t->ID(), "crop_type").intValue() == type) treelist_.push_back(t);
  }
}

std::vector<fnd::RefPtr<TileData>> VLUIHybridizationLayer::ofCropType(int cropType) const {
  std::vector<fnd::RefPtr<TileData>> out;
  for (const auto& t : treelist_)
    if (itemValue(t->ID(), "crop_type").intValue() == cropType) out.push_back(t);
  return out;
}

void VLUIHybridizationLayer::dialog(const std::string& title, const std::string& content,
                                    void (VLUIHybridizationLayer::*ok)(), void (VLUIHybridizationLayer::*no)(),
                                    bool yesNo) {
  auto d = VLUIConfirmLayer::layerWithLayer(this, title, content);
  if (!d) return;
  auto call = [this](void (VLUIHybridizationLayer::*op)()) {
    return op ? VLSelector(lifetime_.guard([this, op] { (this->*op)(); })) : VLSelector();
  };
  if (yesNo) {
    d->setIsYesNoLabel(true);
    d->setSwapOkCancelPosition(true);
    d->setOkCancelCallback(call(ok), call(no));
  } else {
    d->setOKCallback(call(ok));
  }
  addChild(d.get(), kDialogZ);
}

// ---------------------------------------------------------------------------------------------
// The window

void VLUIHybridizationLayer::initwindow() {
  play("shroom_pop.caf");
  const eng::Size win = VLUtil::winSize();
  addChild(VLUtil::isPad() ? eng::ColorLayer::create({0, 0, 0, 135}) : eng::ColorLayer::create({234, 240, 206, 255}), 50);

  auto backdrop = storewin::picture("loading_bg.jpg");
  const eng::Size size = VLUtil::isPad() ? backdrop->contentSize() : win;
  panel_ = eng::Node::create();
  panel_->setContentSize(size);
  panel_->setAnchorPoint({0.5f, 0.5f});
  panel_->setPosition({win.width / 2, win.height / 2});
  addChild(panel_, 51, kPanelTag);
  backdrop->setPosition({size.width / 2, size.height / 2});
  if (!VLUtil::isPad()) VLUtil::coverWindow(*backdrop);
  panel_->addChild(backdrop, 0);
  const float W = size.width, H = size.height;
  const eng::Vec2 origin{win.width / 2 - W / 2, win.height / 2 - H / 2};
  auto at = [&](float x, float y) { return eng::Vec2{origin.x + x, origin.y + y}; };

  if (auto title = VLUtil::borderingText(fnd::localized("hybrid12"), kInk, kInkBorder, 28)) {
    title->setPosition({0.5f * W, 0.9125f * H});
    panel_->addChild(title, 53);
  }
  struct Edge {
    const char* file;
    eng::Vec2 anchor, place;
    bool across;
  };
  const Edge edges[] = {{"edge_top.png", {0.5f, 1}, at(W / 2, H), true},
                        {"edge_bottom.png", {0.5f, 0}, at(W / 2, 0), true},
                        {"edge_left.png", {0, 0.5f}, at(0, H / 2), false},
                        {"edge_right.png", {1, 0.5f}, at(W, H / 2), false}};
  for (const Edge& e : edges) {
    auto s = storewin::picture(e.file);
    s->setAnchorPoint(e.anchor);
    s->setPosition(e.place);
    const eng::Size es = s->contentSize();
    if (e.across && es.width > 0) s->setScaleX(W / es.width);
    if (!e.across && es.height > 0) s->setScaleY(H / es.height);
    addChild(s, 60);
  }
  auto glow = storewin::picture("back_glow.png");
  glow->setPosition({W / 2, H / 2});
  if (glow->contentSize().width > 0) glow->setScaleX(W / glow->contentSize().width);
  panel_->addChild(glow, 51);
  arrows_ = storewin::picture("button_arrows.png");
  arrows_->setPosition({W / 2, H / 2});
  panel_->addChild(arrows_, 51);
  for (int side = 0; side < 2; ++side) {
    cropBase_[size_t(side)] = storewin::picture("crop_base.png");
    cropBase_[size_t(side)]->setPosition({(side == 0 ? 0.24f : 0.76f) * W, 0.41875f * H});
    panel_->addChild(cropBase_[size_t(side)], 52);
  }

  eng::Menu* menu = defaultMenu();
  if (!isTutorial_) {
    exitButton_ = storewin::button("exit_button.png", 1.0f, 1.1f, lifetime_.guard([this](eng::MenuItem*) { quitLayer(); }));
    exitButton_->setPosition(at(W - 25, H - 30));
    menu->addChild(exitButton_.get(), 1);
  }
  auto prompt = [&](float x, void (VLUIHybridizationLayer::*op)()) {
    auto normal = fitted("select_glow01.png", kPromptSize);
    auto pressed = fitted("select_glow01.png", kPromptSize);
    auto waiting = fitted("select_glow01.png", kPromptSize);
    tintTree(waiting.get(), kGrey);
    fnd::RefPtr<eng::MenuItem> item = eng::ImageMenuItem::create(
        normal.get(), pressed.get(), waiting.get(), lifetime_.guard([this, op](eng::MenuItem*) { (this->*op)(); }));
    item->setPosition(at(x * W, 0.672f * H));
    const eng::Size s = kPromptSize;
    auto glowing = looping("select_glow");
    if (glowing->contentSize().width > 0) glowing->setScale(s.width / glowing->contentSize().width);
    glowing->setPosition({s.width / 2, s.height / 2});
    item->addChild(glowing.get(), 0, kPromptGlowTag);
    auto text = storewin::label(fnd::localized("hybrid10"), {120, 16}, 12, kInk);
    text->setPosition({s.width / 2, s.height / 2});
    item->addChild(text.get(), 1);
    menu->addChild(item.get(), 1);
    return item;
  };
  inputA_ = prompt(0.24f, &VLUIHybridizationLayer::inputA);
  inputB_ = prompt(0.76f, &VLUIHybridizationLayer::inputB);
  showPromptB(false);
  hybridButton_ = storewin::button("mix_button.png", 1.0f, 1.0f, lifetime_.guard([this](eng::MenuItem*) { hybridButton(); }));
  hybridButton_->setPosition(at(W / 2, H / 2));
  menu->addChild(hybridButton_.get(), 1);
  setMixReady(false);

  setVisible(false);
  flagnum_ = 0;
  selectedIndexA_ = selectedIndexB_ = 0;
  menu->setEnabled(true);
  runAction(VLUtil::popupAppearAction(eng::CallFunc::create(lifetime_.guard([this] {
    if (isTutorial_) noneCallback();
    else deferredInit();
  }))));
}

// Slot B's prompt says "Choose a crop" from the start, so both slots read alike; until slot A
// holds a crop it waits, grey and without its glow, and takes no touches.
void VLUIHybridizationLayer::showPromptB(bool ready) {
  if (!inputB_) return;
  inputB_->setVisible(true);
  inputB_->setEnabled(ready);
  if (eng::Node* glow = inputB_->getChildByTag(kPromptGlowTag)) glow->setVisible(ready);
}

void VLUIHybridizationLayer::setMixReady(bool ready) {
  if (hybridButton_) hybridButton_->setColor(ready ? kWhite : kGrey);
  if (ready && panel_ && !mixGlow_) {
    mixGlow_ = looping("select_glow");
    mixGlow_->setScale(0.85f);
    mixGlow_->setPosition({panel_->contentSize().width / 2, panel_->contentSize().height / 2});
    panel_->addChild(mixGlow_, 51);
  } else if (!ready && mixGlow_) {
    mixGlow_->removeFromParentAndCleanup(true);
    mixGlow_ = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// The list

void VLUIHybridizationLayer::makeList() {
  if (tableView_ || !panel_) return;
  const eng::Size win = VLUtil::winSize();
  const float W = panel_->contentSize().width, H = panel_->contentSize().height;
  const eng::Vec2 origin{win.width / 2 - W / 2, win.height / 2 - H / 2};
  // The strip is drawn 480 points across, so that it keeps its edges sharp when laid out.
  auto strip = fitted("crop_list_strip.png", {480, 60});
  strip->setPosition({0.5f * W, 0.175f * H});
  strip->setScaleX(W / 480);
  panel_->addChild(strip, 53);
  listbase_ = strip;
  const eng::Size ss{strip->contentSize().width * W / 480, strip->contentSize().height};
  const eng::Vec2 left{origin.x + 0.5f * W - ss.width / 2, origin.y + 0.175f * H - ss.height / 2};
  arrowL_ = storewin::picture("back01.png");
  arrowL_->setScale(kArrowScale);
  // At the strip's ends, kept within the window.
  const float inset = 28;
  arrowL_->setPosition({std::max(left.x + 0.004f * ss.width, inset), left.y + 0.428f * ss.height});
  arrowL_->runAction(bob(-4).get());
  arrowL_->setVisible(false);
  addChild(arrowL_, 101);
  arrowR_ = storewin::picture("next01.png");
  arrowR_->setScale(kArrowScale);
  arrowR_->setPosition({std::min(left.x + 1.003f * ss.width, win.width - inset), left.y + 0.428f * ss.height});
  arrowR_->runAction(bob(4).get());
  addChild(arrowR_, 101);

  tableView_ = eng::TableView::create(this, {W, kCellSize.height});
  tableView_->setDirection(eng::ScrollView::Direction::Horizontal);
  tableView_->setDelegate(this);
  tableView_->setPosition({origin.x, origin.y + 10});
  tableView_->onScroll = lifetime_.guard([this](eng::ScrollView&) { updateArrows(); });
  addChild(tableView_.get(), 54);
  tableView_->reloadData();
  updateArrows();
}

void VLUIHybridizationLayer::updateArrows() {
  if (!tableView_ || !arrowL_ || !arrowR_) return;
  const auto& list = selectedIndexA_ != 0 ? treelistB_ : treelist_;
  const bool shown = listbase_ && listbase_->isVisible();
  if (list.size() < 3 || !shown) {
    arrowL_->setVisible(false);
    arrowR_->setVisible(false);
    return;
  }
  const float x = tableView_->container()->position().x;
  arrowL_->setVisible(x < -0.1f * kCellSize.width);
  arrowR_->setVisible(x > -(kCellSize.width * float(list.size() - 3)));
}

void VLUIHybridizationLayer::listOn() {
  if (!tableView_) {
    makeList();
    return;
  }
  listbase_->setVisible(true);
  const eng::Size win = VLUtil::winSize();
  tableView_->setPosition({win.width / 2 - panel_->contentSize().width / 2,
                           win.height / 2 - panel_->contentSize().height / 2 + 10});
  tableView_->reloadData();
  updateArrows();
}

void VLUIHybridizationLayer::listOff() {
  if (!tableView_) return;
  listbase_->setVisible(false);
  tableView_->setPosition({2000, 1000});
  tableView_->reloadData();
  updateArrows();
}

unsigned VLUIHybridizationLayer::numberOfCellsInTableView(eng::TableView&) {
  return unsigned((selectedIndexA_ != 0 ? treelistB_ : treelist_).size() + 1);
}

fnd::RefPtr<eng::Node> VLUIHybridizationLayer::cropPicture(int id, float side) {
  fnd::RefPtr<eng::Sprite> s = VLUtil::pictureOrPlaceholder(itemValue(id, "anime5_file").stringValue());
  const eng::Size size = s->contentSize();
  const float longer = std::max(size.width, size.height);
  if (longer > 0 && side > 0) s->setScale(side / longer);
  return s;
}

fnd::RefPtr<eng::Sprite> VLUIHybridizationLayer::fitted(const char* picture, eng::Size size) {
  auto box = eng::Sprite::create();
  box->setContentSize(size);
  auto p = storewin::picture(picture);
  const eng::Size ps = p->contentSize();
  if (ps.width > 0 && ps.height > 0) {
    p->setScaleX(size.width / ps.width);
    p->setScaleY(size.height / ps.height);
  }
  p->setPosition({size.width / 2, size.height / 2});
  box->addChild(p, -1);
  return box;
}

void VLUIHybridizationLayer::tintTree(eng::Node* node, eng::Color3B color) {
  if (!node) return;
  if (auto* t = dynamic_cast<eng::Tintable*>(node)) t->setColor(color);
  for (const auto& c : node->children()) tintTree(c.get(), color);
}

void VLUIHybridizationLayer::addStars(eng::Node* plate, int id) const {
  DataTableSource& t = tables();
  double power = 0;
  for (const fnd::Value& row : t.getPlistArray("FoodMirel"))
    if (row.get("id").intValue() == id) power = row.get("snack_power").doubleValue();
  const int n = CrossBreedingRules::starCount(power);
  for (int k = 0; k < n; ++k) {
    auto star = storewin::picture("star_big.png");
    if (star->contentSize().width > 0) star->setScale(16 / star->contentSize().width);
    star->setPosition({14.f + 18.f * float(k), 12});
    plate->addChild(star, 1);
  }
}

fnd::RefPtr<eng::Node> VLUIHybridizationLayer::stars(int id) const {
  auto plate = fitted("star_plate_big.png", {100, 24});
  addStars(plate.get(), id);
  return plate;
}

fnd::RefPtr<eng::TableViewCell> VLUIHybridizationLayer::table(eng::TableView& table, unsigned index) {
  fnd::RefPtr<eng::TableViewCell> cell = table.dequeueCell();
  if (!cell) cell = eng::TableViewCell::create();
  cell->removeAllChildren(true);
  const auto& list = selectedIndexA_ != 0 ? treelistB_ : treelist_;
  // Cell 0 stays blank, so the first crop does not sit under the left arrow.
  if (index == 0 || index > list.size()) return cell;
  const int id = list[index - 1]->ID();
  auto picture = cropPicture(id, 80);
  picture->setPosition({kCellSize.width / 2, kCellSize.height / 2});
  cell->addChild(picture.get(), 1);
  auto plate = stars(id);
  plate->setPosition({76, 20});
  cell->addChild(plate.get(), 100);
  if (id == selectedIndexA_) {
    tintTree(picture.get(), kGrey);
    tintTree(plate.get(), kGrey);
  }
  return cell;
}

void VLUIHybridizationLayer::table(eng::TableView&, eng::TableViewCell& cell) { cellTouched(cell.idx()); }

// ---------------------------------------------------------------------------------------------
// The slots

void VLUIHybridizationLayer::inputA() {
  if (!isInputEnabled()) return;
  if (flagnum_ == 0) {
    play("shroom_pop.caf");
    makeList();
    flagnum_ = 1;
  } else if (flagnum_ == 1) {
    play("shroom_pop.caf");
  }
}

void VLUIHybridizationLayer::inputB() {
  if (!isInputEnabled()) return;
  if (flagnum_ == 2) {
    play("shroom_pop.caf");
    flagnum_ = 3;
    listOn();
    inputB_->setVisible(false);
  } else if (flagnum_ == 3) {
    play("shroom_pop.caf");
  }
}

void VLUIHybridizationLayer::cellTouched(unsigned index) {
  if (!isInputEnabled() || index == 0) return;
  if (flagnum_ == 1 && index <= treelist_.size()) {
    fnd::RefPtr<TileData> crop = treelist_[index - 1];
    treelistB_ = ofCropType(itemValue(crop->ID(), "crop_type").intValue());
    flagnum_ = 2;
    selectItem(*crop, true);
    inputA_->setVisible(false);
    showPromptB(true);
    selectedIndexA_ = crop->ID();
    listOff();
    play("shroom_pop.caf");
  } else if (flagnum_ == 3 && index <= treelistB_.size()) {
    fnd::RefPtr<TileData> crop = treelistB_[index - 1];
    if (crop->ID() == selectedIndexA_) return;
    flagnum_ = 4;
    selectItem(*crop, false);
    listOff();
    inputB_->setVisible(false);
    selectedIndexB_ = crop->ID();
    setMixReady(true);
    play("shroom_pop.caf");
  }
}

fnd::RefPtr<eng::Node> VLUIHybridizationLayer::glowSpriteGold() {
  auto s = looping("sparkle");
  s->setColor({255, 255, 102});
  return s;
}

fnd::RefPtr<eng::Node> VLUIHybridizationLayer::glowSpriteSilver() { return looping("sparkle"); }

void VLUIHybridizationLayer::selectItem(const TileData& tile, bool sideA) {
  if (!panel_) return;
  deleteItem(sideA);
  const float W = panel_->contentSize().width, H = panel_->contentSize().height;
  auto holder = eng::Node::create();
  holder->setPosition({(sideA ? 0.24f : 0.76f) * W, 0.6125f * H});
  panel_->addChild(holder, 100, sideA ? kSlotATag : kSlotBTag);
  (sideA ? spriteA_ : spriteB_) = holder;
  play("collect_food.caf");

  const int id = tile.ID();
  // The crop's button, scaled so the crop shows 100 points tall (the pressed image 1.1 times
  // larger, nudged down left).
  auto normal = cropPicture(id, 0);
  auto pressed = cropPicture(id, 0);
  pressed->setScale(1.1f);
  pressed->setPosition({-2, -2});
  auto button = eng::ImageMenuItem::create(normal.get(), pressed.get(), lifetime_.guard([this, sideA](eng::MenuItem*) {
    if (!isInputEnabled()) return;
    if (sideA) pushItemA();
    else pushItemB();
  }));
  const eng::Size cs = normal->contentSize();
  if (std::max(cs.width, cs.height) > 0) button->setScale(100 / std::max(cs.width, cs.height));
  if (itemValue(id, "size_type").intValue() == 3) button->setPosition({0, -20});
  auto menu = eng::Menu::create({button.get()});
  menu->setPosition({0, 0});
  holder->addChild(menu, 1, kCropMenuTag);

  fnd::RefPtr<eng::Node> glow;
  if (tile.level() >= kGoldLevel) glow = glowSpriteGold();
  else if (tile.level() >= kMinLevel) glow = glowSpriteSilver();
  if (glow) {
    const eng::Size bs = button->contentSize();
    float y = 0.41f, scale = 0.8f;
    if (id >= 100 && id <= 199) y = 0.72f, scale = 1.0f;
    else if (id >= 200 && id <= 299) y = 0.57f, scale = 0.9f;
    glow->setScale(scale);
    glow->setPosition({0.51f * bs.width, y * bs.height});
    button->addChild(glow.get(), 0, kGlowTag);
  }
  rules_->selectedSort = CrossBreedingRules::sortOf(id);

  auto plate = fitted("name_plate.png", {210, 32});
  plate->setPosition({0, 68});
  holder->addChild(plate, 100, kNamePlateTag);
  auto name = storewin::label(nameOf(id), {300, 16}, 12, kBlack);
  name->setPosition({105, 16});
  plate->addChild(name, 1);
  auto starPlate = stars(id);
  starPlate->setPosition({0, -86});
  holder->addChild(starPlate.get(), 100);
}

void VLUIHybridizationLayer::deleteItem(bool sideA) {
  if (panel_) panel_->removeChildByTag(sideA ? kSlotATag : kSlotBTag);
  (sideA ? spriteA_ : spriteB_) = nullptr;
}

void VLUIHybridizationLayer::pushItemA() {
  play("button_tap2.caf");
  flagnum_ = 1;
  selectedIndexA_ = selectedIndexB_ = 0;
  listOn();
  deleteItem(true);
  deleteItem(false);
  setMixReady(false);
  inputA_->setVisible(true);
  showPromptB(false);
}

void VLUIHybridizationLayer::pushItemB() {
  play("button_tap2.caf");
  flagnum_ = 3;
  selectedIndexB_ = 0;
  listOn();
  deleteItem(false);
  showPromptB(true);
  setMixReady(false);
}

void VLUIHybridizationLayer::setSlotMenusEnabled(bool on) {
  for (eng::Node* holder : {spriteA_.get(), spriteB_.get()})
    if (holder)
      if (auto* m = dynamic_cast<eng::Menu*>(holder->getChildByTag(kCropMenuTag))) m->setEnabled(on);
}

void VLUIHybridizationLayer::enableLayer() {
  if (tableView_) tableView_->setTouchEnabled(true);
  defaultMenu()->setEnabled(true);
}

void VLUIHybridizationLayer::disableLayer() {
  if (tableView_) tableView_->setTouchEnabled(false);
  defaultMenu()->setEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// Closing

void VLUIHybridizationLayer::quitLayer() {
  if (quitting_) return;
  removeChildByTag(kDimmerTag);
  quitLayer2();
  if (beenid_ != 0) {
    VLUtil::questCheck(beenid_, QuestType::GetBean);
    VLUtil::playHybridQuestCheck();
  }
  play("button_tap2.caf");
}

void VLUIHybridizationLayer::quitLayer2() {
  if (quitting_) return;
  quitting_ = true;
  if (!needObservation_) {
    if (UserData* d = VLUtil::sharedUserData()) {
      d->setHybridizationItem1(0);
      d->setHybridizationItem2(0);
    }
  }
  setIsInputEnabled(false);
  stopAllActions();
  runAction(VLUtil::popupDisappearAction(eng::CallFunc::create(lifetime_.guard([this] { deleteLayer(); }))));
}

void VLUIHybridizationLayer::deleteLayer() {
  fnd::RefPtr<VLUIHybridizationLayer> keep(this);
  removeFromParentAndCleanup(true);
}

void VLUIHybridizationLayer::onExit() {
  restoreOpenerInput();
  if (tableView_) tableView_->onScroll = nullptr;
  VLUILayer::onExit();
}
