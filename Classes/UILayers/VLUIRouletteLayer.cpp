// The roulette hub: the three cards, the turning banner and the ways to the boards and the sale.
#include "UILayers/VLUIRouletteLayer.h"

#include <algorithm>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLSaleLayer.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUIPremiumRouletteBoardLayer.h"
#include "User.h"
#include "Util/AnimationDeco.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"

namespace {

constexpr const char* kLog = "roulette";
constexpr int kPremiumCardItem = 1008;
const eng::Color3B kBlack{0, 0, 0}, kGrey{80, 80, 80}, kDarkGrey{60, 60, 60};

using storewin::label;
using storewin::itemPicture;
using storewin::picture;

// Shared by every hub and kept from one opening to the next.
int gTickCounter = 0;

// A card's caption stands above its picture (fitted to 90 points about the card's middle), inside
// the card's rim.
constexpr float kCaptionRise = 51;

// A card with nothing running says so under its faded picture, where its progress would stand.
void addNothingRunning(eng::Node& frame) {
  const eng::Size fs = frame.contentSize();
  auto none = eng::TextLabel::create(fnd::localized("roulette_text6"), "Georgia-Bold", 12);
  none->setColor(kDarkGrey);
  none->setPosition({fs.width / 2, 20});
  none->fitInto({fs.width - 16, 24});
  frame.addChild(none, 3);
}

// A centred label in a font of the caller's choosing.
fnd::RefPtr<eng::TextLabel> boxLabel(const std::string& text, eng::Size box, const std::string& font, float size,
                                     eng::Color3B color) {
  auto l = eng::TextLabel::create(text, box, eng::HAlign::Center, eng::VAlign::Center, font, size);
  l->setColor(color);
  return l;
}

fnd::RefPtr<eng::Sprite> limitedBand(eng::Node& frame) {
  auto band = VLUIRouletteLayer::createLimitedBannerWithAction();
  VLUIRouletteLayer::addCornerBand(frame, band, VLUIRouletteLayer::createLabelWithAction(fnd::localized("roulette_text23"), 12),
                                   22, 5);
  return band;
}

// The wheel is a faint backdrop, a little stronger while a series is held: opacity 120 against 90.
fnd::RefPtr<eng::Sprite> wheel(bool seriesHeld) {
  auto w = picture("roulette_wheel.png");
  w->setScale(0.3f);
  w->setOpacity(seriesHeld ? 120 : 90);
  return w;
}

}  // namespace

void VLUIRouletteLayer::setMainFarmScene(VLTileBaseClass* farm) { mainFarmScene_ = farm; }

// The count outlives the hub because the banner works on it through a pointer, so a new hub
// carries on where the last one stopped unless it is reset.
int VLUIRouletteLayer::tickCounter() { return gTickCounter; }
void VLUIRouletteLayer::resetTickCounter() { gTickCounter = 0; }

fnd::RefPtr<VLUIRouletteLayer> VLUIRouletteLayer::layerWithLayer(VLUILayer* opener) {
  auto layer = fnd::makeRef<VLUIRouletteLayer>();
  layer->initWithLayer(opener);
  return layer;
}

// The table was given this layer as data source and delegate. Both are cleared in case something
// else still holds the table after the hub is gone.
VLUIRouletteLayer::~VLUIRouletteLayer() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

// The held series and the sale must be settled before buildWindow, because loading the table there
// may already fill the cards from them. The banner's ticks start last, when it exists and has been
// brought up to date.
bool VLUIRouletteLayer::initWithLayer(VLUILayer* opener) {
  if (!VLUILayer::init()) return false;
  openOver(opener);
  // Null when the opener is not a farm. The hub still opens, but openBoard and goToSale then
  // refuse until setMainFarmScene supplies one.
  mainFarmScene_ = dynamic_cast<VLTileBaseClass*>(opener);
  // Opening the hub during a series ends its news.
  const int series = validSeriesOfLimitedDecoRoulette();
  if (series != kNoSeries) {
    if (UserData* d = VLUtil::sharedUserData()) d->setLastAccessLimitedDecoSeriesID(series);
    updateLimitedDecoSeriesDic();
  }
  VLSaleLayer::checkValidation();
  buildWindow();
  updateLayer();
  _spriteInfoBanner->startTicks();
  return true;
}

void VLUIRouletteLayer::buildWindow() {
  const eng::Size win = VLUtil::winSize();
  const bool pad = VLUtil::isPad();
  const storewin::ShopWindow window = storewin::addShopWindow(*this, kBackgroundTag);
  fnd::RefPtr<eng::Node> background = window.background;
  const eng::Size bs = background->contentSize();

  auto panel = picture("dialogue_window.png");
  panel->setScale(0.5f);
  panel->setPosition({win.width / 2, win.height / 2 + 119});
  addChild(panel, 50);

  _menu = eng::Menu::create();
  _menu->setPosition({0, 0});
  background->addChild(_menu, 25);
  // In the frame's top-right corner, as on the boards.
  auto exit = storewin::button("exit_button.png", 1.0f, 1.05f, [this](eng::MenuItem*) { quitLayer(); });
  exit->setAnchorPoint({1, 1});
  exit->setPosition(storewin::exitCorner(window));
  _menu->addChild(exit.get());

  auto title = label(fnd::localized("roulette_text1"), {150, 30}, 18, kBlack);
  title->setPosition({win.width / 2, win.height / 2 + 114});
  addChild(title, 55);

  AnnouncementBanner::Owner owner;
  // The box is looked up again at each call rather than stored, so the banner follows heldSeries_
  // as it changes. The callbacks use this layer, hence the guard around them.
  owner.seriesBox = lifetime_.guard([this]() -> const fnd::Value* { return heldSeriesBox(heldSeries_); });
  // Once the banner reports the end, the hub holds no series, and cards filled afterwards show it
  // that way.
  owner.seriesEnded = lifetime_.guard([this] { heldSeries_ = kNoSeries; });
  // Points at the file's own counter, so it stays valid however long the banner lives.
  owner.tickCounter = &gTickCounter;
  _spriteInfoBanner = AnnouncementBanner::create(AnnouncementBanner::hubLayout(), std::move(owner));
  _spriteInfoBanner->setPosition({win.width / 2, win.height / 2 - 122});
  addChild(_spriteInfoBanner, 50);

  for (float dx : {-180.0f, 180.0f}) {
    auto flower = createFlowerWithAction();
    flower->setPosition({win.width / 2 + dx, win.height / 2 - 114});
    addChild(flower, 100);
  }

  // On a pad the strip is 480 wide and centred, which is why its position below starts 240 left of
  // the middle; elsewhere it is as wide as the window.
  const eng::Size strip = pad ? eng::Size{480, kCellSize.height} : eng::Size{win.width, kCellSize.height};
  tableView_ = eng::TableView::create(this, strip);
  tableView_->setDirection(eng::ScrollView::Direction::Horizontal);
  tableView_->setDelegate(this);
  // A pad window of 1024 by 768 puts the strip at (272, 304). On other devices a window 568 wide
  // starts it at x 50, and one 480 wide at x 8.
  tableView_->setPosition(pad ? eng::Vec2(win.width / 2 - 240, win.height / 2 - 80)
                              : eng::Vec2(win.width > 480 ? 50 : 8, 80));
  addChild(tableView_, 2);
  // The cards come from table(), which also refreshes the banner, so the banner is created before
  // this point.
  tableView_->reloadData();
  // The cards start 10 points in on every device, so the third card stays on screen.
  tableView_->setContentOffset({-10, 0});
}

// ---------------------------------------------------------------------------------------------
// Cards

fnd::RefPtr<eng::TableViewCell> VLUIRouletteLayer::table(eng::TableView& table, unsigned idx) {
  fnd::RefPtr<eng::TableViewCell> cell = table.dequeueCell();
  if (!cell) cell = eng::TableViewCell::create();
  // A reused cell still carries its former card, which would otherwise show through under the new
  // one.
  cell->removeAllChildren();
  auto frame = picture("frame_back.png");
  frame->setScale(1.2f);
  frame->setPosition({80, 85});
  cell->addChild(frame, 1);
  // The order of the cards is fixed here and must match the switch that handles taps. Another
  // index would give just an empty frame.
  if (idx == 0) fillSeriesCard(*frame);
  else if (idx == 1) fillPremiumCard(*frame);
  else if (idx == 2) fillSaleCard(*frame);
  updateLayer();
  return cell;
}

void VLUIRouletteLayer::fillSeriesCard(eng::Node& frame) {
  const eng::Size fs = frame.contentSize();
  const eng::Vec2 centre{fs.width / 2, fs.height / 2};
  auto caption = label(fnd::localized("roulette_text4"), {120, 20}, 12, kBlack);
  caption->setPosition({fs.width / 2, fs.height / 2 + kCaptionRise});
  frame.addChild(caption, 3);
  // Points into data owned elsewhere, so it is used within this call only and not kept.
  const fnd::Value* box = heldSeriesBox(heldSeries_);
  // Without a box the size is 0 and the list is the null value, so the test below can read both
  // without asking for the box again.
  const int boxSize = box ? box->get("box_size").intValue() : 0;
  const fnd::Value& items = box ? box->get("item_list") : fnd::Value::null();
  // A missing box, a size of 0 and an empty list all count as nothing running. Past this test the
  // first item can be read.
  if (!box || boxSize == 0 || items.count() == 0) {
    // The faint wheel stands for the roulette while it draws nothing; a running series shows
    // its prize alone, not over a second picture.
    auto w = wheel(false);
    w->setPosition(centre);
    frame.addChild(w, 1);
    addNothingRunning(frame);
    return;
  }
  // The first item of the list stands for the whole series.
  auto pic = itemPicture(items.at(0).get("item_id").intValue(), 90);
  pic->setPosition(centre);
  frame.addChild(pic, 2);
  if (isUpdatedLimitedDecoRoulette()) {
    auto fresh = VLUtil::createNewIconWithAction();
    fresh->setScale(0.75f);
    fresh->setPosition({fs.width / 2 + 40, 10});
    frame.addChild(fresh, 4);
  }
  const int completed = box->get("completed").intValue();
  // The count is capped at the box size: 7 of 20 reads "7/20", and 21 of 20 reads "20/20".
  auto progress = boxLabel(std::to_string(std::min(boxSize, completed)) + "/" + std::to_string(boxSize), {120, 20},
                           "Georgia-Bold", 14, kGrey);
  progress->setPosition({fs.width / 2, fs.height / 2 - 47});
  frame.addChild(progress, 3);
  // Strictly greater: with a box of 20, a count of 20 still gets the limited band, and 21 is the
  // first to get this one.
  if (completed > boxSize) {
    auto band = picture("roulette_band.png");
    addCornerBand(frame, band, eng::TextLabel::create(fnd::localized("roulette_text22"), VLUtil::defaultFontName(), 10), 23,
                  5);
  } else {
    limitedBand(frame);
  }
}

void VLUIRouletteLayer::fillPremiumCard(eng::Node& frame) {
  const eng::Size fs = frame.contentSize();
  const eng::Vec2 centre{fs.width / 2, fs.height / 2};
  // The wheel lies under the item's picture (z 1 against 2), and its strength tells whether a
  // series is held.
  auto w = wheel(heldSeriesBox(heldSeries_) != nullptr);
  w->setPosition(centre);
  frame.addChild(w, 1);
  auto caption = label(fnd::localized("roulette_text32"), {120, 20}, 12, kBlack);
  caption->setPosition({fs.width / 2, fs.height / 2 + kCaptionRise});
  frame.addChild(caption, 3);
  auto pic = itemPicture(kPremiumCardItem, 90);
  pic->setPosition(centre);
  frame.addChild(pic, 2);
}

void VLUIRouletteLayer::fillSaleCard(eng::Node& frame) {
  const eng::Size fs = frame.contentSize();
  const eng::Vec2 centre{fs.width / 2, fs.height / 2};
  // Asked once, so the icon's strength and the text under it always agree within one card.
  const bool sale = VLSaleLayer::isExistSale();
  auto icon = picture("shop_icon.png");
  icon->setScale(1.3f);
  icon->setPosition(centre);
  if (!sale) icon->setOpacity(100);
  frame.addChild(icon, 1);
  if (sale) {
    auto text = label(fnd::localized("roulette_text3"), {120, 20}, 14, kGrey);
    text->setPosition({fs.width / 2, fs.height / 2 - 47});
    frame.addChild(text, 3);
    limitedBand(frame);
  } else {
    addNothingRunning(frame);
  }
  auto caption = label(fnd::localized("roulette_text2"), {120, 20}, 14, kBlack);
  caption->setPosition({fs.width / 2, fs.height / 2 + kCaptionRise});
  frame.addChild(caption, 3);
}

void VLUIRouletteLayer::table(eng::TableView&, eng::TableViewCell& cellTouched) {
  if (!isInputEnabled()) return;
  switch (cellTouched.idx()) {
    case 0: goToLimitedDecoRoulette(); break;
    case 1: goToPremiumRoulette(); break;
    case 2: goToSale(); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// The banner

void VLUIRouletteLayer::updateLimitedDecoSeriesDic() {
  // Cleared first, so a series that has ended or has no data leaves nothing held, whatever was
  // held before.
  heldSeries_ = kNoSeries;
  const int series = validSeriesOfLimitedDecoRoulette();
  if (series == kNoSeries) return;
  // A series without a box of its own (no "DecoSeries" rows) is not held.
  if (dictionaryWithSeries(series) && heldSeriesBox(series)) heldSeries_ = series;
}

// The banner is missing until buildWindow has made it, so this and the methods below do nothing
// before then.
void VLUIRouletteLayer::updateLayer() {
  if (_spriteInfoBanner) _spriteInfoBanner->updateLayer();
}

void VLUIRouletteLayer::updateInfoBanner() {
  if (_spriteInfoBanner) _spriteInfoBanner->updateInfoBanner();
}

void VLUIRouletteLayer::updateBannerLabel() {
  if (_spriteInfoBanner) _spriteInfoBanner->updateBannerLabel();
}

void VLUIRouletteLayer::infoBannerMoveOut() {
  if (_spriteInfoBanner) _spriteInfoBanner->infoBannerMoveOut();
}

void VLUIRouletteLayer::infoBannerMoveIn() {
  if (_spriteInfoBanner) _spriteInfoBanner->infoBannerMoveIn();
}

// ---------------------------------------------------------------------------------------------
// Card actions

void VLUIRouletteLayer::showDialog(const char* key) {
  // The key is the stem of two texts: "n98" looks up "n98title" and "n98content".
  const std::string k(key);
  auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized(k + "title"), fnd::localized(k + "content"));
  // An empty selector, so OK has nothing to call on the hub.
  dialog->setOKCallback(VLSelector());
  addChild(dialog.get(), kDialogZ);
}

// Swaps the hub for a board on the same farm. kNoSeries asks for the premium roulette, another
// value for the board of that series.
void VLUIRouletteLayer::openBoard(int seriesId) {
  VLTileBaseClass* farm = mainFarmScene();
  // Tested before input is switched off, so the hub stays usable when there is no farm.
  if (!farm) {
    fnd::logError(kLog, "the roulette hub has no farm to open the board on");
    return;
  }
  setIsInputEnabled(false);
  _menu->setEnabled(false);
  // removeFromParent may drop the last reference to the hub, so one is held until the method
  // returns.
  fnd::RefPtr<VLUIRouletteLayer> keep(this);
  // The board is opened over the farm and added to it, not to the hub, because the hub leaves
  // straight afterwards. Its finish callback goes to the farm for the same reason.
  auto board = VLUIPremiumRouletteBoardLayer::layerWithLayer(farm, seriesId);
  board->setCallback(farm, &VLTileBaseClass::windowMake);
  farm->addChild(board.get(), kBoardZ, kBoardTag);
  removeFromParent();
}

void VLUIRouletteLayer::goToLimitedDecoRoulette() {
  if (!isInputEnabled()) return;
  // The series may have ended while the hub was open, so it is looked up again at the tap. If none
  // is held any more, the player gets a dialog and the hub stays.
  updateLimitedDecoSeriesDic();
  updateLayer();
  if (heldSeries_ != kNoSeries) openBoard(heldSeries_);
  else showDialog("n98");
}

void VLUIRouletteLayer::goToPremiumRoulette() {
  if (!isInputEnabled()) return;
  openBoard(kNoSeries);
}

void VLUIRouletteLayer::goToSale() {
  if (!isInputEnabled()) return;
  // The sale is checked again at the tap for the same reason as the series; the card may have been
  // drawn while it still ran.
  VLSaleLayer::checkValidation();
  updateLayer();
  VLTileBaseClass* farm = mainFarmScene();
  // A missing farm gives the same dialog as a sale that has ended.
  if (!VLSaleLayer::isExistSale() || !farm) {
    showDialog("n97");
    return;
  }
  setIsInputEnabled(false);
  _menu->setEnabled(false);
  // The farm must not take taps while the sale window stands over it.
  if (VLUILayer* opener = sendLayer()) opener->setIsInputEnabled(false);
  fnd::RefPtr<VLUIRouletteLayer> keep(this);
  auto sale = VLSaleLayer::layerWithLayer(farm);
  sale->setCallback(farm, &VLTileBaseClass::windowMake);
  farm->addChild(sale.get(), kSaleZ, kSaleTag);
  removeFromParent();
}

void VLUIRouletteLayer::endRouletteBoardLayer() {
  _menu->setEnabled(true);
  updateLayer();
}

void VLUIRouletteLayer::endSaleLayer() {
  _menu->setEnabled(true);
  updateLayer();
}

void VLUIRouletteLayer::quitLayer() {
  if (!isInputEnabled()) return;
  fnd::RefPtr<VLUIRouletteLayer> keep(this);
  // No other window follows here, so the opener gets its input back. openBoard and goToSale leave
  // this call out because they put a new window over the farm.
  restoreOpenerInput();
  removeFromParent();
}
