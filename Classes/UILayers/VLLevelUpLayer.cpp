#include "UILayers/VLLevelUpLayer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Data/BalanceSum.h"
#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "Farm/FarmSprites.h"
#include "engine/Resources.h"
#include "UILayers/StoreWindowSupport.h"
#include "Util/VLUtil.h"
#include "User.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "engine/Menu.h"
#include "foundation/Bundle.h"
#include "foundation/Date.h"
#include "foundation/Log.h"
#include "foundation/Str.h"

namespace {

constexpr std::array<const char*, 12> kNumerals{"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
const eng::Color3B kBlack{0, 0, 0}, kTitleColor{96, 56, 24};
constexpr float kNameHeight = 20;
// The longest side of an item card's picture, and the least of a flying friend's.
constexpr float kCardPictureMax = 72, kFlyingPictureMin = 48;

using storewin::label;
using storewin::picture;

// Moves `delta` and back, 0.5 s each way with sine easing, forever.
void bob(eng::Node* node, eng::Vec2 delta) {
  node->runAction(eng::RepeatForever::create(
      eng::Sequence::create({eng::EaseSineInOut::create(eng::MoveBy::create(0.5f, delta)),
                             eng::EaseSineInOut::create(eng::MoveBy::create(0.5f, {-delta.x, -delta.y}))})));
}

// A card's pictures and name stand at the middle of its cell, so that the strip's whole cells
// show whole cards.
constexpr float kCardMiddle = VLLevelUpLayer::kCellSize.width / 2;

struct SizePlace {
  float scale;
  eng::Vec2 at;
};
SizePlace bySizeType(int sizeType) {
  switch (sizeType) {
    case 0: return {0.75f, {kCardMiddle, 45}};
    case 1: return {0.65f, {kCardMiddle, 56}};
    case 2: return {0.4f, {kCardMiddle, 54}};
    case 3: return {0.4f, {kCardMiddle, 58}};
    default: return {0.4f, {kCardMiddle, 55}};
  }
}

// The card strip's height above the picture's bottom: room below it for nothing, above it for the
// title and the level between the strip and the picture's rabbit.
constexpr float kStripY = 36;
constexpr float kRaise = kStripY - 20;  // how far the strip and its arrows stand above the first plan
// The strip of three whole cards, from its left end on the picture, and the room for an arrow at
// each side of it (the cloud stands left of the left arrow's room).
constexpr float kStripX = 172;
constexpr float kStripWidth = 3 * VLLevelUpLayer::kCellSize.width;
constexpr float kArrowRoom = 40;

// What a card brings, in the player's language: the chapter and its numeral, the jewels, an
// item's name.
std::string cardName(const fnd::Value& card, const std::string& numeral) {
  const int id = card.get("id").intValue();
  if (id == -1) return numeral.empty() ? std::string() : fnd::localized("chapter") + " " + numeral;
  if (id == 0) return VLUtil::jewelsName();
  User* user = VLUtil::sharedUser();
  const std::string column = user && user->language() ? user->language()->name() : "name_en";
  return card.get(column).stringValue();
}

const fnd::Value* rowWithId(const fnd::Array& rows, int id) {
  for (const fnd::Value& r : rows)
    if (r.get("id").intValue() == id) return &r;
  return nullptr;
}

}  // namespace

std::string VLLevelUpLayer::chapterNumeral(int level) {
  if (level % 2 == 0 || level >= 24 || level < 1) return {};
  const int k = level / 2;
  return k < int(kNumerals.size()) ? kNumerals[size_t(k)] : std::string();
}

fnd::Array VLLevelUpLayer::grantRewards(UserData& data, DataTableSource& tables) {
  const int level = int(data.Lv());
  data.lastUnlockedDeco().clear();
  data.setUnlockedArea(true);
  data.setLastLvUpTime(fnd::Date::now());
  fnd::Array cards;
  if (level % 2 == 1 && level < 24) cards.push_back(fnd::Value::dict({{"id", -1}}));
  const fnd::Array xp = tables.getPlistArray("XpLvMirel");
  if (const fnd::Value* row = rowWithId(xp, level)) {
    const int jewel = row->get("jewel").intValue();
    if (jewel != 0) {
      data.setJewel(balance::sum(data.Jewel(), int64_t(jewel), "the jewel balance"));
      data.setTotal_jewel_gained(balance::sum(data.total_jewel_gained(), int64_t(jewel), "the jewels gained"));
      cards.push_back(fnd::Value::dict({{"gain", jewel}, {"id", 0}}));
    }
  }
  fnd::Array market = tables.getPlistArray("MarketSdMirel");
  std::stable_sort(market.begin(), market.end(),
                   [](const fnd::Value& a, const fnd::Value& b) { return a.get("id").intValue() < b.get("id").intValue(); });
  for (const fnd::Value& row : market) {
    if (row.get("required_lv").intValue() != level) continue;
    const fnd::Value id(row.get("id").intValue());
    if (data.marketUnlock().contains(id)) continue;
    data.marketUnlock().set(id, fnd::Value(true));
    cards.push_back(row);
  }
  fnd::logInfo("levelup", "level ", level, " rewards paid: ", cards.size(), " cards");
  return cards;
}

fnd::RefPtr<VLLevelUpLayer> VLLevelUpLayer::layerWithLayer(VLUILayer* opener, fnd::Array cards) {
  auto layer = fnd::makeRef<VLLevelUpLayer>();
  layer->initWithLayer(opener, std::move(cards));
  return layer;
}

VLLevelUpLayer::~VLLevelUpLayer() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

bool VLLevelUpLayer::initWithLayer(VLUILayer* opener, fnd::Array cards) {
  if (!VLUILayer::init()) return false;
  openOver(opener);
  setTouchEnabled(true);
  UserData* d = VLUtil::sharedUserData();
  level_ = d ? int(d->Lv()) : 0;
  dataSource_ = std::move(cards);
  for (const fnd::Value& c : dataSource_)
    if (c.get("id").intValue() == 0 && !c.get("gain").isNull()) gainedJewel_ = c.get("gain").intValue();
  buildWindow();
  return true;
}

void VLLevelUpLayer::buildWindow() {
  const eng::Size win = VLUtil::winSize();
  auto shade = eng::ColorLayer::create({0, 0, 0, 0});
  addChild(shade, 0);
  shade->runAction(eng::FadeTo::create(0.25f, 120));

  fnd::RefPtr<eng::Sprite> back = picture("levelup.png");
  back->setPosition({win.width / 2, win.height / 2});
  addChild(back, 20, kPictureTag);
  const eng::Size s = back->contentSize();
  const eng::Vec2 o{win.width / 2 - s.width / 2, win.height / 2 - s.height / 2};

  // The strip shows whole cards only (a card's name is never cut or faded at its edge), so it
  // needs no faded ends; its arrows stand beside it and move it a card at a tap.
  auto cloud = picture("cloud.png");
  cloud->setPosition({o.x + 96, o.y + kStripY + 74});
  addChild(cloud, 105);
  auto badge = VLUtil::newMark();
  badge->setPosition({24, 24});
  cloud->addChild(badge, 1);
  cloud->runAction(eng::RepeatForever::create(
      eng::Sequence::create({eng::EaseSineInOut::create(eng::ScaleBy::create(0.5f, 1.1f)),
                             eng::EaseSineInOut::create(eng::ScaleBy::create(0.5f, 1 / 1.1f))})));

  // The close button: on a tablet at the picture's corner, on a phone at the window's.
  auto normal = VLUtil::ccSpriteDirectWithFile("exit_button.png");
  auto pressed = VLUtil::ccSpriteDirectWithFile("exit_button.png");
  pressed->setScale(1.1f);
  pressed->setPosition({-2, -2});
  auto close = eng::ImageMenuItem::create(normal.get(), pressed.get(), [this](eng::MenuItem*) { finishLevelUp(); });
  close->setAnchorPoint({1, 1});
  // At the picture's top-right corner, on the popup at every width.
  const eng::Vec2 corner{s.width - 2, s.height - 2};
  close->setPosition(corner);
  auto menu = eng::Menu::create();
  menu->setPosition({0, 0});
  menu->addChild(close);
  back->addChild(menu, 50);

  arrowL_ = picture("arrow_next.png");
  arrowL_->setPosition({o.x + kStripX - kArrowRoom / 2, o.y + 70 + kRaise});
  arrowL_->setVisible(false);
  addChild(arrowL_, 140);
  bob(arrowL_.get(), {-4, 0});
  arrowR_ = picture("arrow_next.png");
  arrowR_->setFlipX(true);
  arrowR_->setPosition({o.x + kStripX + kStripWidth + kArrowRoom / 2, o.y + 70 + kRaise});
  addChild(arrowR_, 140);
  bob(arrowR_.get(), {4, 0});

  tableView_ = eng::TableView::create(this, {kStripWidth, kCellSize.height});
  tableView_->setDirection(eng::ScrollView::Direction::Horizontal);
  storewin::restOnWholeCards(*tableView_, kCellSize.width);
  tableView_->setDelegate(this);
  tableView_->setPosition({o.x + kStripX, o.y + kStripY});

  // The title and the new level, between the strip and the picture's rabbit.
  const float bandBottom = kStripY + kCellSize.height;
  auto title = label(fnd::localized("levelup_title"), {s.width * 0.5f, 22}, 20, kTitleColor);
  title->setPosition({s.width / 2, bandBottom + 25});
  title->fitInto({s.width * 0.5f, 22});
  back->addChild(title, 10, kTitleTag);
  auto level = label(fnd::str::format(fnd::localized("levelup_level"), {level_}), {s.width * 0.4f, 15}, 13, kTitleColor);
  level->setPosition({s.width / 2, bandBottom + 7});
  level->fitInto({s.width * 0.4f, 15});
  back->addChild(level, 10, kLevelTag);
  addChild(tableView_, 100);
  tableView_->onScroll = [this](eng::ScrollView&) { observeChange(); };
  tableView_->reloadData();
  observeChange();
}

void VLLevelUpLayer::observeChange() {
  if (!tableView_ || !arrowL_ || !arrowR_) return;
  const int n = int(dataSource_.size());
  if (n == 0) {
    arrowL_->setVisible(false);
    arrowR_->setVisible(false);
    return;
  }
  const float x = tableView_->container()->position().x;
  const float w = kCellSize.width;
  arrowL_->setVisible(x < -0.1f * w);
  arrowR_->setVisible(x > tableView_->minContainerOffset().x + 0.1f * w);
}

bool VLLevelUpLayer::onTouchBegan(eng::Touch& touch) {
  if (closing_ || !tableView_) return true;
  for (eng::Sprite* arrow : {arrowL_.get(), arrowR_.get()}) {
    if (!arrow || !arrow->isVisibleInTree()) continue;
    const eng::Vec2 p = arrow->convertTouchToNodeSpace(touch);
    const eng::Size a = arrow->contentSize();
    if (p.x < 0 || p.y < 0 || p.x > a.width || p.y > a.height) continue;
    // A card that way, to the nearest whole card, within the strip's ends.
    const float w = kCellSize.width, step = arrow == arrowL_.get() ? w : -w;
    const float at = std::round((tableView_->contentOffset().x + step) / w) * w;
    tableView_->stopAnimatedScroll();
    tableView_->setContentOffset({std::clamp(at, tableView_->minContainerOffset().x, 0.0f), 0}, true);
    break;
  }
  return true;
}

fnd::RefPtr<eng::TableViewCell> VLLevelUpLayer::table(eng::TableView& table, unsigned index) {
  fnd::RefPtr<eng::TableViewCell> cell = table.dequeueCell();
  if (!cell) cell = eng::TableViewCell::create();
  cell->removeAllChildren();
  if (index >= dataSource_.size()) return cell;
  const fnd::Value& c = dataSource_[index];
  auto card = eng::Sprite::create();
  card->setContentSize(kCellSize);
  card->setAnchorPoint({0, 0});
  cell->addChild(card, 0, kCardTag);
  const int id = c.get("id").intValue();
  const std::string numeral = chapterNumeral(level_);
  // The card's name along its bottom, under its picture.
  const std::string name = cardName(c, numeral);
  if (!name.empty()) {
    auto caption = label(name, {kCellSize.width - 6, kNameHeight}, 10, kBlack);
    caption->setPosition({kCardMiddle, kNameHeight / 2});
    caption->fitInto({kCellSize.width - 6, kNameHeight});
    card->addChild(caption, 20, kNameTag);
  }
  if (id == -1) {
    if (numeral.empty()) return cell;
    auto page = picture("book_page.png");
    page->setScale(0.75f);
    page->setPosition({kCardMiddle, 55});
    card->addChild(page, 10);
    auto text = label(numeral, {120, 40}, 14, kBlack);
    text->setPosition({page->contentSize().width * 0.5f, page->contentSize().height * 0.65f});
    page->addChild(text, 100, kNumeralTag);
  } else if (id == 0) {
    auto heart = picture("heart_large.png");
    heart->setScale(1.4f);
    // The heart stands a little high so the count sits on the card under it, not across it.
    heart->setPosition({kCardMiddle, 62});
    card->addChild(heart, 10);
    const std::string gain = "+" + std::to_string(c.get("gain").intValue());
    const eng::Vec2 at{heart->contentSize().width * 0.5f, -8};
    // On the card, under the heart, the count is written as the card's name is.
    auto text = label(gain, {120, 40}, 14, kBlack);
    text->setPosition(at);
    heart->addChild(text, 100, kGainTag);
  } else {
    fillItemCard(card.get(), c);
  }
  return cell;
}

void VLLevelUpLayer::fillItemCard(eng::Node* card, const fnd::Value& row) {
  const int sd = row.get("sd_type").intValue();
  const int sizeType = row.get("size_type").intValue();
  const bool flatLarge = row.get("tall_item").intValue() == 0 && sizeType == 2;
  const std::string thumb = row.get("thmb_file").stringValue();
  fnd::RefPtr<eng::Sprite> pic;
  if (sd == 1) {
    pic = picture(thumb);
    pic->setScale(0.69f);
    pic->setPosition({kCardMiddle, 55});
  } else if (sd == 5) {
    if (!VLUtil::existCheck(thumb)) return;
    pic = AnimationDeco::initWithFileName(thumb);
    pic->setScale(0.5f);
    pic->setPosition({kCardMiddle, 72});
  } else {
    if (sd == 4) {
      if (!VLUtil::existCheck(thumb)) return;
      pic = AnimationDeco::initWithFileName(thumb);
    } else {
      // The engine's sprite of a loose file, else the picture as the game finds it (most items'
      // pictures are frames of a sheet, for which there is no file to look for).
      const std::string file = row.get("anime3_file").stringValue();
      if (eng::resolveResource(file)) pic = eng::Sprite::createWithFile(file);
      if (!pic) pic = picture(file);
    }
    if (flatLarge) {
      pic->setScale(0.5f);
      pic->setPosition({kCardMiddle, sd == 4 ? 66.0f : 72.0f});
    } else {
      const SizePlace p = bySizeType(sizeType);
      pic->setScale(p.scale);
      pic->setPosition(p.at);
    }
    if (sd == 0 || sd == 7) pic->setPosition({kCardMiddle, 62});
  }
  if (!pic) return;
  // Within its card, clear of its neighbours and the strip's arrows; a flying friend's small
  // animation is drawn as large as the other cards' pictures.
  const eng::Size size = pic->contentSize();
  const float longest = std::max(size.width, size.height) * pic->scale();
  if (longest > kCardPictureMax) pic->setScale(pic->scale() * kCardPictureMax / longest);
  else if (sd == 5 && longest > 0 && longest < kFlyingPictureMin) pic->setScale(pic->scale() * kFlyingPictureMin / longest);
  // A tall picture stands on the name strip, not across the name.
  const float bottom = pic->boundingBox().origin.y;
  if (bottom < kNameHeight) pic->setPosition({pic->position().x, pic->position().y + kNameHeight - bottom});
  card->addChild(pic, 10);
}

void VLLevelUpLayer::finishLevelUp() {
  if (!isInputEnabled() || closing_) return;
  closing_ = true;
  setIsInputEnabled(false);
  if (tableView_) tableView_->setTouchEnabled(false);
  runAction(eng::Sequence::create(
      {eng::ScaleTo::create(0.04f, 1.1f), eng::Spawn::create({eng::ScaleTo::create(0.15f, 0.01f), eng::Hide::create()}),
       eng::RemoveSelf::create(true)}));
  eng::AudioEngine::shared().playEffect("button_tap1.caf");
}

void VLLevelUpLayer::onExit() {
  if (tableView_) tableView_->onScroll = nullptr;
  VLUILayer::onExit();
}
