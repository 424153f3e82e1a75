/*
 * Shows the prizes of one roulette, either a series box or the premium roulette, and sells one or
 * five draws for jewels. Opening fills the list of item ids, builds the window and lets the strip
 * scroll in. A buy button stores the number of draws in betCoin_, asks for confirmation, and on OK
 * draws first and only then spins the wheel; the end of the spin opens the prize popup. Closing
 * that popup closes the board as well. Input and the main menu are off during the spin and the
 * popup, and each step switches them on again for the next.
 */
#include "UILayers/VLUIPremiumRouletteBoardLayer.h"

#include <algorithm>
#include <cmath>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUIRouletteLayer.h"
#include "UILayers/VLUIjewelLayer.h"
#include "User.h"
#include "Util/AnimationDeco.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Str.h"

namespace {

constexpr const char* kLog = "roulette";
constexpr float kCellW = VLUIPremiumRouletteBoardLayer::kCellSize.width;
const eng::Color3B kTitleColor{40, 10, 10}, kRed{255, 0, 0}, kBlack{0, 0, 0}, kWhite{255, 255, 255},
    kRareGreen{0, 128, 64}, kBrown{64, 55, 34};

using storewin::label;
using storewin::picture;

void playEffect(const char* name) { eng::AudioEngine::shared().playEffect(name); }

// A prize card (110 x 128): its name in the foot row, its picture fitted above it.
constexpr float kCardNameY = 15, kCardNameHeight = 16, kCardPictureY = 66;
constexpr int kCardPictureFit = 74;

// Can be null, so users of the table test it and fall back to empty texts or zeros.
DataTableSource* tables() { return VLUtil::sharedPlist(); }

// The item's market name in the player's language (English when that column is empty), with each
// written "\n" turned into a line break.
std::string itemName(int itemId) {
  DataTableSource* t = tables();
  if (!t) return "";
  User* user = VLUtil::sharedUser();
  const std::string prefix = user && user->language() ? user->language()->prefix() : "en";
  std::string name = t->getMarketkeyvalueByID(itemId, "name_" + prefix).stringValue();
  if (name.empty()) name = t->getMarketkeyvalueByID(itemId, "name_en").stringValue();
  // Two characters shrink to one, so the search goes on at at + 1, just after the inserted break.
  for (size_t at = name.find("\\n"); at != std::string::npos; at = name.find("\\n", at + 1)) name.replace(at, 2, "\n");
  return name;
}

// A picture button whose pressed image is the same at `pressed` scale, shifted by `shift`.
fnd::RefPtr<eng::ImageMenuItem> pressButton(std::string_view file, float pressed, eng::Vec2 shift,
                                            eng::MenuItem::Callback tap) {
  // The item needs two sprites of its own, since the pressed one is scaled and shifted.
  auto normal = picture(file);
  auto selected = picture(file);
  selected->setScale(pressed);
  selected->setPosition(shift);
  return eng::ImageMenuItem::create(normal.get(), selected.get(), nullptr, std::move(tap));
}

// A button caption is 14 points, smaller when that would not fit on one line of the button.
float captionSize(const std::string& text, float width) {
  constexpr float kSize = 14, kSmallest = 9;
  // This label is made only to measure the text. A caption 210 wide at 14 points in a width of 150
  // gives 14 * 150 / 210 = 10 points; one 350 wide would give 6 and is held at 9.
  const float wide = eng::TextLabel::create(text, VLUtil::defaultFontName(), kSize)->contentSize().width;
  return wide <= width ? kSize : std::max(kSmallest, std::floor(kSize * width / wide));
}

}  // namespace

// Without a series the board shows the premium roulette.
fnd::RefPtr<VLUIPremiumRouletteBoardLayer> VLUIPremiumRouletteBoardLayer::layerWithLayer(VLUILayer* opener) {
  return layerWithLayer(opener, kNoSeries);
}

fnd::RefPtr<VLUIPremiumRouletteBoardLayer> VLUIPremiumRouletteBoardLayer::layerWithLayer(VLUILayer* opener,
                                                                                         int seriesId) {
  auto layer = fnd::makeRef<VLUIPremiumRouletteBoardLayer>();
  layer->initWithLayer(opener, seriesId);
  return layer;
}

// The table holds plain pointers to this board as data source and delegate. They are cleared so
// that a table kept alive elsewhere does not call into a destroyed board.
VLUIPremiumRouletteBoardLayer::~VLUIPremiumRouletteBoardLayer() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

// Null stands for the premium roulette, and the calls to VLLotteryDraw pass it on in that sense.
// The box is looked up anew on each call, so callers see its present state after a purchase.
fnd::Value* VLUIPremiumRouletteBoardLayer::data() const {
  return isPremium() ? nullptr : VLUIRouletteLayer::heldSeriesBox(seriesId_);
}

// The order matters: seriesId_ has to be settled before data() is asked, and the item list and
// window have to exist before the strip is placed and the arrows are checked.
bool VLUIPremiumRouletteBoardLayer::initWithLayer(VLUILayer* opener, int seriesId) {
  if (!VLUILayer::init()) return false;
  // The draws take the one random service as it stands: it is seeded once per run.
  openOver(opener);
  // A series without a box falls back to kNoSeries, so from here on isPremium() and data() agree.
  seriesId_ = seriesId != kNoSeries && VLUIRouletteLayer::heldSeriesBox(seriesId) ? seriesId : kNoSeries;
  if (seriesId != kNoSeries && isPremium())
    fnd::logError(kLog, "series ", seriesId, " has no box; the board shows the premium roulette");
  if (const fnd::Value* box = data()) {
    const fnd::Value& items = box->get("item_list");
    // The smaller of the declared size and the real list length counts: a box_size of 20 with 12
    // entries gives 12, so no index runs past the list.
    const int size = std::min<int>(box->get("box_size").intValue(), int(items.count()));
    for (int k = 0; k < size; ++k) _itemSeeds.push_back(items.at(size_t(k)).get("item_id").intValue());
  } else {
    _itemSeeds = VLLotteryDraw::isPremiumSeeds();
  }
  _itemCount = int(_itemSeeds.size());
  buildWindow();
  // Corrects the single-draw button that buildWindow made with the premium price and caption.
  updateLayer();
  // The strip scrolls in from the left and comes to rest with its first prize whole at the row's
  // left edge (past it, the prizes on the right would stand cut by the row's edge).
  tableView_->setAnimating(true);
  // Starts a little past the middle: with 20 prizes the strip is moved by 20 / 2 + 1 = 11 cells,
  // with 7 by 3 + 1 = 4.
  tableView_->setContentOffset({-kCellW * float(_itemCount / 2 + 1), 0});
  tableView_->reloadData();
  // The number of prizes serves as the duration, so a longer strip takes longer to come to rest.
  tableView_->setContentOffsetInDuration({0, 0}, float(_itemCount));
  checkArrow();
  return true;
}

// Builds a picture button with a heart, a price and a caption on it. Either output label may be
// null; a caller that passes one can rewrite that text later without rebuilding the button.
fnd::RefPtr<eng::ImageMenuItem> VLUIPremiumRouletteBoardLayer::buyButton(
    const char* file, int price, const std::string& caption, fnd::RefPtr<eng::TextLabel>* priceLabel,
    fnd::RefPtr<eng::TextLabel>* captionLabel, void (VLUIPremiumRouletteBoardLayer::*tap)()) {
  auto item = pressButton(file, 1.05f, {-2, -2}, [this, tap](eng::MenuItem*) { (this->*tap)(); });
  const eng::Size s = item->contentSize();
  // The layout follows from the handler passed in: the five-draw picture has its heart, price and
  // caption at other places than the single one. A new handler would get the single layout.
  const bool five = tap == &VLUIPremiumRouletteBoardLayer::pushBuyFiveButton;
  auto heart = picture("heart_large.png");
  heart->setScale(0.6f);
  heart->setPosition(five ? eng::Vec2(34, 0.67f * s.height) : eng::Vec2(41, s.height / 2 + 10));
  item->addChild(heart, 5);
  auto cost = eng::TextLabel::create(std::to_string(price), VLUtil::defaultFontName(), 14);
  cost->setColor(kBlack);
  cost->setPosition(five ? eng::Vec2(62, 0.66f * s.height) : eng::Vec2(68, s.height / 2 + 10));
  item->addChild(cost, 5);
  // The size is worked out for the same width as the label's box, 5 points in from either side of
  // the button.
  auto text = label(caption, {s.width - 10, 20}, captionSize(caption, s.width - 10), kBlack);
  text->setPosition({s.width / 2, five ? 0.39f * s.height : s.height / 2 - 10});
  item->addChild(text, 5);
  if (priceLabel) *priceLabel = cost;
  if (captionLabel) *captionLabel = text;
  return item;
}

// Builds the window once, from the background up. It reads seriesId_ through data(), so the series
// has to be settled first; a null box selects the premium title and leaves out the end date.
void VLUIPremiumRouletteBoardLayer::buildWindow() {
  const eng::Size win = VLUtil::winSize();
  const bool pad = VLUtil::isPad();
  const storewin::ShopWindow window = storewin::addShopWindow(*this);
  background_ = window.background;
  const eng::Size bs = background_->contentSize();
  const float bw = bs.width, bh = bs.height;

  auto panel = picture("dialogue_window.png");
  panel->setScale(0.7f);
  panel->setPosition({bw / 2, bh / 2 + 108});
  background_->addChild(panel, 2);

  const fnd::Value* box = data();
  auto title = box ? label(box->get("title").stringValue() + " " + fnd::localized("roulette_text1"), {300, 30}, 15, kTitleColor)
                   : label(fnd::localized("roulette_text31"), {300, 30}, 18, kTitleColor);
  title->setPosition({bw / 2, bh / 2 + (box ? 120.0f : 115.0f)});
  background_->addChild(title, 3);
  if (box) {
    std::string end;
    // The end date is shown only if the first row of the table belongs to this series and carries
    // a date. Otherwise the label is added with an empty text.
    const fnd::Array rows = tables() ? tables()->getPlistArray("DecoRoulette") : fnd::Array();
    if (!rows.empty() && rows.front().get("series_id").intValue() == seriesId_ && rows.front().get("updated_at").date())
      end = fnd::localized("roulette_text7") + ": " +
            VLUtil::stringOfEndDateWithStartDate(*rows.front().get("updated_at").date(),
                                                 rows.front().get("sale_hour").intValue());
    auto endLabel = label(end, {300, 30}, 11, kRed);
    endLabel->setPosition({bw / 2, bh / 2 + 102});
    background_->addChild(endLabel, 3);
  }
  auto note = label(fnd::localized("roulette_text28"), {300, 30}, 12, kRed);
  note->setPosition({bw / 2, bh / 2 + 86});
  background_->addChild(note, 3);

  // The exit and buy buttons share this menu, so the spin and the popup can switch them off
  // together, and gotoJewelShop can move them out of the way together.
  _mainMenu = eng::Menu::create();
  _mainMenu->setPosition({0, 0});
  background_->addChild(_mainMenu, 15);
  // The exit button stands in the frame's top-right corner.
  exitButton_ = pressButton("exit_button.png", 1.05f, {-2, -2}, [this](eng::MenuItem*) { quitLayer(); });
  exitButton_->setAnchorPoint({1, 1});
  exitButton_->setPosition(storewin::exitCorner(window));
  _mainMenu->addChild(exitButton_.get());

  // No caption label is asked for, as the five-draw caption stays the same; its price already
  // depends on the box.
  auto five = buyButton("roulette_05.png", VLLotteryDraw::fivePrice(box), fnd::localized("roulette_text36"),
                        &buyFiveCostLabel_, nullptr, &VLUIPremiumRouletteBoardLayer::pushBuyFiveButton);
  five->setAnchorPoint({0, 0.5f});
  five->setPosition({bw / 2 - 70, bh / 2 - 117});
  _mainMenu->addChild(five.get());
  // Starts with the premium price and caption. For a series, updateLayer replaces both through the
  // two labels stored here.
  auto one = buyButton("roulette_01.png", VLLotteryDraw::kPremiumSinglePrice, fnd::localized("roulette_text35"),
                       &_buyOneCostLabel, &_buyOneButtonLabel, &VLUIPremiumRouletteBoardLayer::pushBuyOneButton);
  one->setPosition({bw / 2 + 150, bh / 2 - 116});
  _mainMenu->addChild(one.get());

  // The prizes stand whole between the frame's borders, the arrows in the room beside them.
  const storewin::CardRow row =
      pad ? storewin::cardRow(win.width / 2 - 240, win.width / 2 + 240, kCellSize.width)
          : storewin::cardRow(window.origin.x + window.borders.left, window.origin.x + window.frame.width - window.borders.right,
                              kCellSize.width);
  // The board is the table's data source: the cells come from table(), by index into _itemSeeds.
  tableView_ = eng::TableView::create(this, {row.width, kCellSize.height});
  tableView_->setDirection(eng::ScrollView::Direction::Horizontal);
  storewin::restOnWholeCards(*tableView_, kCellSize.width);
  tableView_->setDelegate(this);
  tableView_->setPosition({row.x, pad ? win.height / 2 - 80 : 80.0f});
  addChild(tableView_, 2);
  // The hints follow scrolling by hand as well as the arrow buttons. The arrows do not exist yet
  // at this point, which is why checkArrow tests for them.
  tableView_->onScroll = [this](eng::ScrollView&) { checkArrow(); };

  arrowMenu_ = eng::Menu::create();
  arrowMenu_->setPosition({0, 0});
  addChild(arrowMenu_, 5, kArrowMenuTag);
  leftArrow_ = pressButton("back01.png", 1.1f, {-1, -2}, [this](eng::MenuItem*) { leftCallback(); });
  rightArrow_ = pressButton("next01.png", 1.1f, {-1, -2}, [this](eng::MenuItem*) { rightCallback(); });
  leftArrow_->setTag(kLeftArrowTag);
  rightArrow_->setTag(kRightArrowTag);
  const float arrowY = pad ? win.height / 2 - 10 : 150.0f;
  // Arrows shrink to fit the room beside the row but never grow: with a room of 30 and an arrow 48
  // wide the scale is 24 / 48 = 0.5. A picture of width 0 is skipped, which avoids dividing by
  // zero.
  for (eng::MenuItem* arrow : {static_cast<eng::MenuItem*>(leftArrow_.get()), static_cast<eng::MenuItem*>(rightArrow_.get())})
    if (const float w = arrow->contentSize().width; w > 0) arrow->setScale(std::min(1.0f, (row.room - 6) / w));
  // Each arrow is centred in the free room on its side of the row.
  leftArrow_->setPosition({row.x - row.room / 2, arrowY});
  rightArrow_->setPosition({row.x + row.width + row.room / 2, arrowY});
  arrowMenu_->addChild(leftArrow_.get());
  arrowMenu_->addChild(rightArrow_.get());
  storewin::sway(leftArrow_.get(), -2);
  storewin::sway(rightArrow_.get(), 2);
}

// Sets the single-draw price and caption from the series box. The premium roulette has no box and
// keeps what buildWindow wrote.
void VLUIPremiumRouletteBoardLayer::updateLayer() {
  const fnd::Value* box = data();
  if (!box || !_buyOneCostLabel || !_buyOneButtonLabel) return;
  // This flag chooses between the two captions of the single-draw button.
  const bool bought = box->get("purchase").boolValue();
  _buyOneCostLabel->setString(std::to_string(VLLotteryDraw::singlePrice(box)));
  const std::string caption = fnd::localized(bought ? "roulette_text14" : "roulette_text27");
  // The new caption may be longer than the old one, so its size is worked out again for the
  // label's own width.
  _buyOneButtonLabel->setFontSize(captionSize(caption, _buyOneButtonLabel->dimensions().width));
  _buyOneButtonLabel->setString(caption);
}

// ---------------------------------------------------------------------------------------------
// The prize strip

std::string VLUIPremiumRouletteBoardLayer::rarityText(int itemId) {
  // A rarity of 2 and one of 1 have their own texts. Any other value, or a missing table, gives an
  // empty string, which callers take as "show no rarity".
  const int rare = tables() ? tables()->getMarketkeyvalueByID(itemId, "rare").intValue() : 0;
  return rare == 2 ? fnd::localized("roulette_text11") : rare == 1 ? fnd::localized("roulette_text12") : "";
}

// Fills one card of the strip, reusing a cell that has scrolled out where the table offers one.
fnd::RefPtr<eng::TableViewCell> VLUIPremiumRouletteBoardLayer::table(eng::TableView& table, unsigned idx) {
  fnd::RefPtr<eng::TableViewCell> cell = table.dequeueCell();
  if (!cell) cell = eng::TableViewCell::create();
  // A reused cell still carries its former card, which would otherwise show beneath the new one.
  cell->removeAllChildren();
  // An index past the list gives an empty cell instead of reading outside the vector.
  if (idx >= _itemSeeds.size()) return cell;
  const int itemId = _itemSeeds[idx];
  auto frame = picture("frame_back.png");
  // With the anchor in the lower-left corner, half of the leftover width and height centres the
  // frame in the cell.
  frame->setAnchorPoint({0, 0});
  frame->setPosition({(kCellSize.width - frame->contentSize().width) / 2, (kCellSize.height - frame->contentSize().height) / 2});
  cell->addChild(frame, 1);
  const eng::Size fs = frame->contentSize();

  DataTableSource* t = tables();
  const int sizeType = t ? t->getMarketkeyvalueByID(itemId, "size_type").intValue() : 0;
  // The name along the card's foot, the picture above it: the rarity band on the top corner
  // covers neither.
  fnd::RefPtr<eng::Sprite> pic = storewin::itemPicture(itemId, kCardPictureFit);
  eng::Vec2 at{fs.width / 2 - 3, kCardPictureY};
  // Items with this pair of types get a fixed scale, which replaces the one itemPicture chose to
  // fit the card.
  if (sizeType == 2 && t && t->getMarketkeyvalueByID(itemId, "sd_type").intValue() == 7) pic->setScale(VLUtil::isPad() ? 0.5f : 0.25f);
  pic->setPosition(at);
  frame->addChild(pic, 1);

  auto name = eng::TextLabel::create(itemName(itemId), {fs.width - 16, kCardNameHeight}, eng::HAlign::Center, eng::VAlign::Center,
                                     VLUtil::defaultFontName(), 10);
  name->setColor(kBlack);
  name->setPosition({fs.width / 2, kCardNameY});
  // A long name is fitted to the foot row, so it does not run into the picture.
  name->fitInto({fs.width - 16, kCardNameHeight});
  frame->addChild(name, 2);

  const std::string rarity = rarityText(itemId);
  if (!rarity.empty()) {
    auto band = VLUIRouletteLayer::createLimitedBannerWithAction();
    band->setAnchorPoint({1, 1});
    // On a frame of 110 x 128 this is (107, 126.6), so the band's own top-right corner lies just
    // inside that of the frame.
    band->setPosition({1.2f * fs.width - 25, 1.2f * fs.height - 27});
    VLUIRouletteLayer::putOnBand(*band, *VLUIRouletteLayer::createLabelWithAction(rarity, 12));
    frame->addChild(band, 3);
  }
  return cell;
}

// Does nothing until the table and both arrows exist, since the table can report a scroll while
// the window is still being built.
void VLUIPremiumRouletteBoardLayer::checkArrow() {
  if (!tableView_ || !leftArrow_ || !rightArrow_) return;
  storewin::showScrollHints(leftArrow_.get(), rightArrow_.get(), *tableView_, kCellSize.width);
}

void VLUIPremiumRouletteBoardLayer::leftCallback() {
  if (!isInputEnabled()) return;
  // A scroll still running, such as the opening one, would go on moving the strip and undo the
  // step.
  tableView_->stopAnimatedScroll();
  // Adding a cell width brings back the previous prize: an offset of -2 cells becomes -1.
  tableView_->setContentOffset(tableView_->contentOffset() + eng::Vec2(kCellW, 0));
  playEffect("menuClose_Open.wav");
  tableView_->reloadData();
  checkArrow();
}

void VLUIPremiumRouletteBoardLayer::rightCallback() {
  // The mirror image of leftCallback: the offset goes down by one cell width, which brings in the
  // next prize.
  if (!isInputEnabled()) return;
  tableView_->stopAnimatedScroll();
  tableView_->setContentOffset(tableView_->contentOffset() - eng::Vec2(kCellW, 0));
  playEffect("menuClose_Open.wav");
  tableView_->reloadData();
  checkArrow();
}

// ---------------------------------------------------------------------------------------------
// Buying

void VLUIPremiumRouletteBoardLayer::showDialog(const char* key, void (VLUIPremiumRouletteBoardLayer::*ok)(),
                                               bool withCancel, const std::string& extra, int price) {
  // The key is the common start of two text names: "n100" gives "n100title" and "n100content".
  const std::string k(key);
  // A purchase's question names its price where its text has room for it ("%d").
  const std::string content = fnd::str::format(fnd::localized(k + "content"), {price});
  // The extra text is added after formatting, so a percent sign in it is not taken as a
  // placeholder.
  auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized(k + "title"), content + extra);
  // A null operation becomes an empty selector, so OK performs nothing on the board. A filled one
  // keeps the board alive for as long as the dialog holds it.
  VLSelector okOp = ok ? VLSelector(this, ok) : VLSelector();
  if (withCancel) dialog->setOkCancelCallback(okOp, VLSelector());
  else dialog->setOKCallback(okOp);
  addChild(dialog.get(), kDialogZ);
}

void VLUIPremiumRouletteBoardLayer::pushBuyOneButton() {
  if (!isInputEnabled()) return;
  // betCoin_ holds the number of draws, 1 or 5. It is read again for the price, the draw and the
  // popup, so it has to stay unchanged until the popup has been built.
  betCoin_ = 1;
  pushBuyButton();
}

void VLUIPremiumRouletteBoardLayer::pushBuyFiveButton() {
  if (!isInputEnabled()) return;
  betCoin_ = 5;
  pushBuyButton();
}

// Only asks; no jewels move here. The purchase is made by startBuyItem when the player confirms,
// or the player is sent to the jewel shop when the balance is too low.
void VLUIPremiumRouletteBoardLayer::pushBuyButton() {
  if (!isInputEnabled()) return;
  UserData* d = VLUtil::sharedUserData();
  if (!d) return;
  const fnd::Value* box = data();
  // A box with nothing to draw sells nothing.
  if (!VLLotteryDraw::lotteryWithData(const_cast<fnd::Value*>(box))->itemCount()) {
    fnd::logError(kLog, "the board's box is empty; the purchase is refused");
    showDialog("n98", nullptr, false);
    return;
  }
  const bool five = betCoin_ == 5;
  // The price has to be worked out the same way as in startBuyItem, or the dialog would name
  // another amount than the one checked there.
  const int price = five ? VLLotteryDraw::fivePrice(box) : VLLotteryDraw::singlePrice(box);
  if (d->Jewel() >= price)
    showDialog(five ? "n101" : "n100", &VLUIPremiumRouletteBoardLayer::startBuyItem, true,
               five && box ? fnd::localized("roulette_text30") : "", price);
  else
    showDialog("n81", &VLUIPremiumRouletteBoardLayer::gotoJewelShop, true);
}

// Makes the draw and keeps the result for the popup: five draws fill _hitItems, a single one sets
// _hitItemID. An empty list or an item id of 0 means that nothing was drawn, and the result is
// false.
bool VLUIPremiumRouletteBoardLayer::drawlottery(int bet) {
  lottery_ = VLLotteryDraw::lotteryWithData(data());
  if (bet == 5) {
    _hitItems = lottery_->drawFiveItems();
    return !_hitItems.empty();
  }
  _hitItemID = lottery_->drawOneItem();
  return _hitItemID != 0;
}

void VLUIPremiumRouletteBoardLayer::startBuyItem() {
  // The purchase is whole (jewels, prizes, report, save) before anything moves.
  if (!drawlottery(betCoin_)) {
    // A failed draw is explained by its cause: a balance below the price offers the jewel shop,
    // anything else shows the plain notice. No wheel is shown in either case.
    UserData* d = VLUtil::sharedUserData();
    const int price = betCoin_ == 5 ? VLLotteryDraw::fivePrice(data()) : VLLotteryDraw::singlePrice(data());
    if (d && d->Jewel() < price) showDialog("n81", &VLUIPremiumRouletteBoardLayer::gotoJewelShop, true);
    else showDialog("n98", nullptr, false);
    return;
  }
  if (!isInputEnabled()) return;
  // Stays off until rouletteSpinDidEnd, so no second purchase can be started from the buttons
  // during the spin.
  setIsInputEnabled(false);
  _mainMenu->setEnabled(false);
  const eng::Size win = VLUtil::winSize();
  auto dark = eng::ColorLayer::create({0, 0, 0, 180});
  addChild(dark, kSpinZ);
  auto wheel = picture("roulette_wheel.png");
  wheel->setPosition({win.width / 2, win.height / 2});
  dark->addChild(wheel, 1);
  // The callback holds the dark layer, so the pointer it hands to rouletteSpinDidEnd is still
  // valid when the spin ends.
  fnd::RefPtr<eng::Node> keepDark(dark.get());
  // kSpinTurns full turns as one movement. The easing wraps the whole repeat, so the wheel speeds
  // up and slows down once and not on each turn.
  auto spin = eng::EaseInOut::create(eng::Repeat::create(eng::RotateBy::create(kSpinTurnSeconds, 360), kSpinTurns), 3.0f);
  // The prize is already settled, so the wheel only delays its display. The lifetime guard ties
  // the callback to the board, which may be gone before the spin is over.
  wheel->runAction(eng::Sequence::create(
      {spin, eng::CallFunc::create(lifetime_.guard([this, keepDark] { rouletteSpinDidEnd(keepDark.get()); }))}));
}

void VLUIPremiumRouletteBoardLayer::rouletteSpinDidEnd(eng::Node* darkLayer) {
  // Has to come before the popup is made, because createHitDecoPopupWithEffect returns at once
  // while input is off.
  setIsInputEnabled(true);
  _mainMenu->setEnabled(true);
  if (darkLayer) darkLayer->removeFromParent();
  playEffect("ding.caf");
  createHitDecoPopupWithEffect(true, betCoin_);
}

// Adds one prize to the popup: picture, name and, if it has one, a blinking rarity text. A fit
// below 100 selects the small layout for five prizes side by side, otherwise the large one for a
// single prize.
void VLUIPremiumRouletteBoardLayer::addPrize(eng::Node& popup, int itemId, eng::Vec2 at, int fit, float labelRise) {
  auto pic = storewin::itemPicture(itemId, fit);
  pic->setPosition(at);
  popup.addChild(pic, 3);
  // What was won, by name, under its picture.
  const eng::Size nameBox{fit < 100 ? 72.0f : 150.0f, fit < 100 ? 12.0f : 16.0f};
  auto name = label(itemName(itemId), nameBox, fit < 100 ? 9.0f : 12.0f, kBrown);
  // The name's centre lies half a picture and half a box below the prize: 25 + 6 = 31 points for a
  // fit of 50, and 50 + 8 = 58 for a fit of 100.
  name->setPosition({at.x, at.y - fit / 2.0f - nameBox.height / 2});
  name->fitInto(nameBox);
  popup.addChild(name, 4);
  const std::string rarity = rarityText(itemId);
  if (rarity.empty()) return;
  auto text = createBlinkLabelWithTitle(rarity, "Georgia-Bold", 16, 0.2f);
  // Side by side, each prize's label keeps to its own column.
  const float wide = text->contentSize().width, room = fit < 100 ? 70.0f : 0.0f;
  if (room > 0 && wide > room) text->setScale(room / wide);
  text->setColor(kRareGreen);
  text->setPosition({at.x, at.y + labelRise});
  popup.addChild(text, 4);
}

// Shows what was won, read from _hitItems when type is 5 and from _hitItemID otherwise, so the
// draw has to come first. It switches input off again, and cancelPopup is what switches it back
// on.
void VLUIPremiumRouletteBoardLayer::createHitDecoPopupWithEffect(bool effect, int type) {
  if (!isInputEnabled()) return;
  setIsInputEnabled(false);
  _mainMenu->setEnabled(false);
  const eng::Size win = VLUtil::winSize();
  auto dim = eng::ColorLayer::create({0, 0, 0, 120});
  // The tag is how cancelPopup finds the layer; removing it takes the popup and the OK menu along.
  addChild(dim, kPopupZ, kPopupTag);
  auto popup = picture("pay_popup.png");
  popup->setPosition({win.width / 2, win.height / 2});
  popup->setScale(1.3f);
  dim->addChild(popup, 1);
  auto menu = eng::Menu::create();
  menu->setPosition({0, 0});
  dim->addChild(menu, 5, 11);
  const eng::Size ps = popup->contentSize();
  const float pw = ps.width, ph = ps.height;

  if (effect) {
    if (auto head = VLUtil::borderingText(fnd::localized("db3text1"), kWhite, kBlack, 18)) {
      head->setPosition({pw / 2, ph / 2 + 85});
      popup->addChild(head, 2);
    }
  }
  if (type == 5) {
    // Three prizes go in the first row and two in the second: items 0 to 2 stand at x -75, 0 and
    // +75 from the middle and 40 above it, items 3 and 4 at -75 and 0 and 30 below.
    for (size_t i = 0; i < _hitItems.size() && i < 5; ++i)
      addPrize(*popup, _hitItems[i], {pw / 2 - 75 + float(i % 3) * 75, ph / 2 + 40 - float(i / 3) * 70}, 50, 20);
  } else {
    addPrize(*popup, _hitItemID, {pw / 2, ph / 2 + 20}, 100, 40);
  }
  auto note = label(fnd::localized("roulette_text29"), {150, 50}, 12, kBrown);
  note->setPosition({pw / 2 - 45, ph / 2 - 90});
  popup->addChild(note, 2);

  auto ok = pressButton("button_yellow_x.png", 1.05f, {-2, -2}, [this](eng::MenuItem*) { cancelPopup(); });
  auto okText = eng::TextLabel::create(fnd::localized("button1_OK"), VLUtil::defaultFontName(), 16);
  okText->setColor(kBrown);
  okText->setPosition({ok->contentSize().width / 2, ok->contentSize().height / 2});
  ok->addChild(okText, 5);
  // The button belongs to the dim layer's menu and not to the popup, so it is placed in window
  // coordinates and the popup's scaling does not touch it.
  ok->setPosition({win.width / 2 + 86, win.height / 2 - 90});
  menu->addChild(ok.get());

  // The purchase that completes the series shows the cloud, once.
  showsCompletion_ = false;
  if (fnd::Value* box = data(); box && box->get("completed").intValue() == _itemCount) {
    auto cloud = createCompletedSpriteWithAction();
    cloud->setPosition({pw / 2 - 100, ph / 2 + 60});
    popup->addChild(cloud, 6);
    // Moves the count past the total, for example from 12 to 13 of 12, so the comparison above
    // fails next time. Saving the settings keeps this beyond the present run.
    box->mutableDict()->set("completed", _itemCount + 1);
    showsCompletion_ = true;
    if (User* user = VLUtil::sharedUser()) user->saveSettings();
  }
  if (effect) {
    // The popup grows from nothing to the same 1.3 it has without the effect.
    popup->setScale(0);
    popup->runAction(eng::ScaleTo::create(0.1f, 1.3f));
  }
}

// Input comes back first, then the popup goes, and at the end the whole board closes: another
// purchase starts from a newly opened board.
void VLUIPremiumRouletteBoardLayer::cancelPopup() {
  setIsInputEnabled(true);
  _mainMenu->setEnabled(true);
  removeChildByTag(kPopupTag);
  _hitItems.clear();
  quitAllLayers();
}

// Closes the board together with the roulette layer it was opened from, if that is its opener, so
// the player lands on the screen behind both. With another opener only the board closes.
void VLUIPremiumRouletteBoardLayer::quitAllLayers() {
  // Leaving the scene may release the last reference to the board, which is still in use until the
  // method ends.
  fnd::RefPtr<VLUIPremiumRouletteBoardLayer> keep(this);
  VLUILayer* opener = sendLayer();
  restoreOpenerInput();
  if (auto* hub = dynamic_cast<VLUIRouletteLayer*>(opener)) {
    // The hub hands input back to its own opener while it still exists; removing it may destroy
    // it.
    hub->restoreOpenerInput();
    hub->removeFromParent();
  }
  removeFromParent();
}

// Closes the board alone and returns to its opener. With input off it does nothing, so the board
// cannot be closed this way in the middle of a spin or under the prize popup.
void VLUIPremiumRouletteBoardLayer::quitLayer() {
  if (!isInputEnabled()) return;
  fnd::RefPtr<VLUIPremiumRouletteBoardLayer> keep(this);
  restoreOpenerInput();
  removeFromParent();
}

void VLUIPremiumRouletteBoardLayer::gotoJewelShop() {
  // Moves the buttons out of view while the shop is open. Both ways out of the shop have to undo
  // this: the early return below and backFromShop.
  _mainMenu->setPosition({-1000, -1000});
  fnd::RefPtr<VLUIjewelLayer> shop = VLUIjewelLayer::layerWithLayer(this);
  User* user = VLUtil::sharedUser();
  if (!shop || !user || !user->jewelwindowFlag()) {
    // No prices: the shop said so over the board, which stays as it was.
    _mainMenu->setPosition({0, 0});
    return;
  }
  // Runs when the shop leaves the scene, however it was closed, and holds the board until then.
  shop->setCallback(this, &VLUIPremiumRouletteBoardLayer::backFromShop);
  addChild(shop.get(), kShopZ);
  // The strip would otherwise still take touches beneath the shop.
  tableView_->setTouchEnabled(false);
}

// Undoes both changes that gotoJewelShop made to the board, the menu's position and the strip's
// touches.
void VLUIPremiumRouletteBoardLayer::backFromShop() {
  _mainMenu->setPosition({0, 0});
  tableView_->setTouchEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Decorations

fnd::RefPtr<eng::TextLabel> VLUIPremiumRouletteBoardLayer::createBlinkLabelWithTitle(const std::string& title,
                                                                                    const std::string& fontName,
                                                                                    float fontSize, float duration) {
  auto l = eng::TextLabel::create(title, fontName, fontSize);
  // The pause comes while the text is invisible. With a duration of 0.2 one round takes 0.5 + 0.2
  // + 0.5 = 1.2 seconds, and it repeats for as long as the label runs its actions.
  l->runAction(eng::RepeatForever::create(eng::Sequence::create(
      {eng::FadeTo::create(0.5f, 0), eng::DelayTime::create(duration), eng::FadeTo::create(0.5f, 255)})));
  return l;
}

// Returns the cloud without a parent; the popup places and adds it.
fnd::RefPtr<eng::Sprite> VLUIPremiumRouletteBoardLayer::createCompletedSpriteWithAction() {
  auto cloud = picture("cloud.png");
  const eng::Size cs = cloud->contentSize();
  auto text = eng::TextLabel::create(fnd::localized("roulette_text22"), {100, 25}, eng::HAlign::Center,
                                     eng::VAlign::Center, "Georgia-Bold", 9);
  text->setColor(kBrown);
  text->setRotation(-45);
  text->setPosition({cs.width / 2 + 5, cs.height / 2 - 5});
  // The text is a child of the cloud, so it swells and shrinks with it.
  cloud->addChild(text, 1);
  // Swings between 1.2 and 0.8 of the full size, half a second each way, without end.
  cloud->runAction(eng::RepeatForever::create(
      eng::Sequence::create({eng::ScaleTo::create(0.5f, 1.2f), eng::ScaleTo::create(0.5f, 0.8f)})));
  return cloud;
}
