/*
 * Lists the player's unlocked quests in a scrolling table over the farm, with a single panel that
 * slides in to show the tapped quest's description, rewards and progress. initWithMapLayer()
 * builds the board, the rows and the hidden panel in turn. After that a row tap goes through
 * table() to showDialog(), and the next tap closes the panel through cancelDialog(). Rows, taps
 * and the panel share one index, the position in orderedArray_. Until the tutorial is finished the
 * layer starts with input off, and the end of the tutorial story turns it on through
 * tutorialQuestTap().
 */
#include "UILayers/VLUIQuestLayer.h"

#include <algorithm>
#include <cmath>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "Farm/FarmSprites.h"
#include "Farm/VLTileBaseClass.h"
#include "Farm/VLWindowUtility.h"
#include "UILayers/StoreWindowSupport.h"
#include "UILayers/StoryPopup.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "engine/Menu.h"
#include "foundation/Bundle.h"
#include "tessaly/NetworkClass.h"

namespace {

// The width of the narrower phone, which the board fills.
constexpr float kNarrowPhoneWidth = 480;

const eng::Color3B kBlack{0, 0, 0}, kWhite{255, 255, 255};
// Picked by the quest's sd_id modulo 6 in questIcon(), so the order of the entries matters and the
// size is tied to the 6 there.
constexpr const char* kGroupIcons[6] = {"cakes_icon.png",  "candy_icon.png",        "pastries_icon.png",
                                        "tables_icon.png", "gates_fences_icon.png", "nature_icon.png"};

using storewin::picture;

DataTableSource* tables() { return VLUtil::sharedPlist(); }

// Linear search by id, where the first match wins. With no tables or no match it returns an empty
// value, whose fields questIcon() goes on to read as it would those of a real row.
fnd::Value rowOf(const char* table, int id) {
  if (DataTableSource* t = tables())
    for (const fnd::Value& r : t->getPlistArray(table))
      if (r.get("id").intValue() == id) return r;
  return {};
}

// The data tables hold a line break as two characters, a backslash and an n. Each pair becomes one
// newline, so the text gets a character shorter, and the search resumes just after the newline.
std::string restoreLineBreaks(std::string text) {
  for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1)) text.replace(at, 2, "\n");
  return text;
}

// Gives the name of the quest field to read, not the text itself. Without a user or a language it
// falls back to the English fields.
std::string languageKey(bool description) {
  User* user = VLUtil::sharedUser();
  UserLanguage* l = user ? user->language() : nullptr;
  if (!l) return description ? "description_en" : "name_en";
  return description ? l->description() : l->name();
}

fnd::RefPtr<eng::TextLabel> textLabel(const std::string& text, eng::Size box, float size, eng::HAlign h,
                                      eng::VAlign v = eng::VAlign::Center) {
  auto l = eng::TextLabel::create(text, box, h, v, VLUtil::defaultFontName(), size);
  l->setColor(kBlack);
  return l;
}

// By the item's size type 2 / 1 / any other.
float bySize(int sizeType, float two, float one, float other) { return sizeType == 2 ? two : sizeType == 1 ? one : other; }

}  // namespace

fnd::RefPtr<VLUIQuestLayer> VLUIQuestLayer::layerWithMapLayer(VLTileBaseClass* farm) {
  auto layer = fnd::makeRef<VLUIQuestLayer>();
  layer->initWithMapLayer(farm);
  return layer;
}

// The table view is reference counted and may outlive this layer through another holder, so its
// pointers back to the layer are cleared here.
VLUIQuestLayer::~VLUIQuestLayer() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

// Harvest quests come first, then the others, each group in its record's order. Without user data
// the list is empty and the table simply has no rows.
fnd::Array VLUIQuestLayer::orderedQuests() {
  fnd::Array out;
  UserData* d = VLUtil::sharedUserData();
  if (!d) return out;
  out.reserve(d->harvestQuestUnlock().size() + d->questUnlock().size());
  for (const fnd::Value& q : d->harvestQuestUnlock()) out.push_back(q);
  for (const fnd::Value& q : d->questUnlock()) out.push_back(q);
  return out;
}

// The count appears from a required number of 2 up: a quest needing 5 with 3 done ends in "  3/5",
// while one needing 0 or 1 shows its name alone.
std::string VLUIQuestLayer::rowTitle(const fnd::Value& quest) {
  std::string title = restoreLineBreaks(quest.get(languageKey(false)).stringValue());
  const int required = quest.get("required_number").intValue();
  if (required >= 2)
    title += "  " + std::to_string(quest.get("slot2_number_now").intValue()) + "/" + std::to_string(required);
  return title;
}

bool VLUIQuestLayer::initWithMapLayer(VLTileBaseClass* farm) {
  if (!VLUILayer::init()) return false;
  farm_ = farm;
  // Runs before orderedQuests() is read below, so that the rows are built from the record as this
  // check leaves it.
  VLUtil::questCheck(0, 3);
  openOver(farm);
  setTouchEnabled(true);
  // Has to come before the table is made, because the row size, the view size and the table's
  // place are all taken from the board picture's size.
  buildWindow();
  eng::AudioEngine::shared().playEffect("button_tap1.caf");
  orderedArray_ = orderedQuests();

  const eng::Size bs = background_->contentSize();
  const eng::Size win = VLUtil::winSize();
  // A row is 0.1875 of the board's height and the view 0.656, so about three and a half rows show.
  // observeChange() relies on this ratio for its 3.5 and its limit of four rows, so these numbers
  // must change together.
  cellSize_ = {bs.width * 0.54f, bs.height * 0.1875f};
  tableView_ = eng::TableView::create(this, {cellSize_.width, bs.height * 0.656f});
  tableView_->setDirection(eng::ScrollView::Direction::Vertical);
  tableView_->setVerticalFillOrder(eng::TableView::FillOrder::TopDown);
  tableView_->setDelegate(this);
  tableView_->setPosition({win.width / 2 - bs.width * 0.04f, win.height / 2 - bs.height * 0.41f});
  addChild(tableView_, 2);
  tableView_->reloadData();

  // The first row shows at the top of the view. Rows that fill less than the view sit 12 points
  // higher in their frame; a longer list opens scrolled to its start (the table opens there, top
  // down, and a shift by the list's length would push every row out of view).
  eng::Node* c = tableView_->container();
  if (c->contentSize().height <= tableView_->viewSize().height) c->setPosition({c->position().x, c->position().y + 12});
  else tableView_->setContentOffset({0, tableView_->minContainerOffset().y});
  tableView_->reloadData();
  // The save is run as an action rather than called within this method. It captures nothing and
  // looks the user up when it runs, so it does not depend on this layer's state.
  runAction(eng::Sequence::create({eng::CallFunc::create([] {
    if (User* u = VLUtil::sharedUser()) u->saveSettings();
  })}));
  // The panel must exist before the first row tap, since the tap handler reads dialogNode_ without
  // a null test.
  buildDialog();
  tableView_->onScroll = [this](eng::ScrollView&) { observeChange(); };
  tableView_->reloadData();
  // The scroll position was set before the handler was attached, so the arrows are brought up to
  // date once by hand.
  observeChange();
  UserData* data = VLUtil::sharedUserData();
  // Missing user data counts as an unfinished tutorial. With input off, onTouchBegan() passes
  // touches to tutorialTapBeforeStory() until tutorialQuestTap() turns both the layer and the
  // table on again.
  if (!data || !data->tutorialFinished()) {
    setIsInputEnabled(false);
    tableView_->setTouchEnabled(false);
  }
  return true;
}

// Layer order matters here: dimming at -1, board at 0, table rows at 2, and the two fade pictures
// at 3 so that they cover the rows at the view's edges.
void VLUIQuestLayer::buildWindow() {
  const eng::Size win = VLUtil::winSize();
  addChild(eng::ColorLayer::create({0, 0, 0, 100}), -1);
  background_ = picture("quest_menu.png");
  background_->setPosition({win.width / 2, win.height / 2});
  addChild(background_, 0);
  const eng::Size s = background_->contentSize();
  auto top = picture("quest_fade_top.png");
  top->setAnchorPoint({0, 0});
  top->setPosition({win.width / 2 - s.width * 0.014f, win.height / 2 + s.height * 0.195f});
  addChild(top, 3);
  auto bottom = picture("quest_fade_bottom.png");
  bottom->setAnchorPoint({0, 0});
  bottom->setPosition({win.width / 2 - s.width * 0.014f, win.height / 2 - s.height * 0.42f});
  addChild(bottom, 3);

  // On the board's heading band in its upper left corner, clear of the quest-complete banner that
  // drops over the screen's middle when a quest is done with the list open.
  const std::string title = fnd::localized("q_text1");
  const eng::Vec2 heading{s.width * 0.1325f, s.height * 0.86f};
  const eng::Size band{s.width * 0.175f, s.height * 0.13f};
  // The black copy lies one point right and one point down, beneath the white text. Both have the
  // same string, size and band, so fitInto() shrinks them alike and they stay aligned.
  auto shadow = eng::TextLabel::create(title, VLUtil::defaultFontName(), 26);
  shadow->setColor(kBlack);
  shadow->setPosition({heading.x + 1, heading.y - 1});
  shadow->fitInto(band);
  background_->addChild(shadow, 1);
  auto text = eng::TextLabel::create(title, VLUtil::defaultFontName(), 26);
  text->setColor(kWhite);
  text->setPosition(heading);
  text->fitInto(band);
  background_->addChild(text, 2);

  arrowU_ = picture("up_arrow.png");
  arrowU_->setPosition({s.width * 0.42f, s.height * 0.8f});
  arrowU_->setVisible(false);
  background_->addChild(arrowU_, 140);
  arrowD_ = picture("down_arrow.png");
  arrowD_->setPosition({s.width * 0.42f, s.height * 0.1f});
  background_->addChild(arrowD_, 140);
  // The tap handler asks this guard whether the last touch fell on an arrow, so that tapping a
  // hint does not open the row behind it.
  hintGuard_ = ScrollHintGuard::create({arrowU_.get(), arrowD_.get()});
  addChild(hintGuard_);
  // Each arrow moves 4 points out and 4 back in one second. The two moves cancel out, so the
  // endless loop does not drift.
  for (auto [arrow, dy] : {std::pair{arrowU_.get(), 4.0f}, std::pair{arrowD_.get(), -4.0f}})
    arrow->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::EaseSineInOut::create(eng::MoveBy::create(0.5f, {0, dy})),
                               eng::EaseSineInOut::create(eng::MoveBy::create(0.5f, {0, -dy}))})));

  auto normal = VLUtil::ccSpriteDirectWithFile("exit_button.png");
  auto pressed = VLUtil::ccSpriteDirectWithFile("exit_button.png");
  pressed->setScale(1.1f);
  pressed->setPosition({-2, -2});
  auto close = eng::ImageMenuItem::create(normal.get(), pressed.get(), [this](eng::MenuItem*) { questCancelCallBack(); });
  close->setAnchorPoint({1, 1});
  auto menu = eng::Menu::create();
  menu->setPosition({0, 0});
  menu->addChild(close);
  // The two branches use different coordinates: on the pad the button hangs on the board and is
  // placed by the board's size, otherwise it hangs on this layer and is placed by the screen.
  if (VLUtil::isPad()) {
    close->setPosition({s.width - 2, s.height - 2});
    background_->addChild(menu, 150);
  } else {
    // Where the narrower phone's top-right corner is, about the centred board: on the board's
    // corner at every width, not off it at the corner of a wider screen.
    close->setPosition({win.width / 2 + std::min(win.width, kNarrowPhoneWidth) / 2 - 2, win.height - 2});
    addChild(menu, 150);
  }
}

// Builds the panel once, hidden, with placeholder texts. showDialog() later finds the labels by
// their tags under the picture and refills them, so tags and nesting must stay as they are here.
void VLUIQuestLayer::buildDialog() {
  const eng::Size win = VLUtil::winSize();
  dialogNode_ = eng::Node::create();
  dialogNode_->setPosition({win.width / 2, win.height / 2});
  addChild(dialogNode_, 155);
  auto pic = VLUtil::ccSpriteDirectWithFile("crop_status.png");
  pic->setPosition({0, 0});
  dialogNode_->addChild(pic, 1, kPanelPictureTag);
  const eng::Size s = pic->contentSize();
  dialogHeight_ = s.height;
  auto description = textLabel("", {300, s.height * 0.7f}, 14, eng::HAlign::Center);
  description->setAnchorPoint({0.5f, 0.5f});
  description->setPosition({s.width * 0.5f, s.height * 0.676f});
  // Above the coin and XP row: wrapped, and smaller where a long description needs it.
  description->fitInto({300, s.height * 0.4f});
  pic->addChild(description, 10, kDescriptionTag);
  auto coin = textLabel("0", {80, 20}, 14, eng::HAlign::Left);
  coin->setAnchorPoint({0.5f, 0.5f});
  coin->setPosition({s.width * 0.5f, s.height * 0.368f});
  pic->addChild(coin, 10, kCoinTag);
  auto coinIcon = VLUtil::ccSpriteDirectWithFile("coin_small.png");
  coinIcon->setPosition({s.width * 0.33f, s.height * 0.368f});
  pic->addChild(coinIcon, 10);
  auto xp = textLabel("0", {80, 20}, 14, eng::HAlign::Left);
  xp->setAnchorPoint({0.5f, 0.5f});
  xp->setPosition({s.width * 0.72f, s.height * 0.368f});
  pic->addChild(xp, 10, kXpTag);
  auto xpIcon = VLUtil::ccSpriteDirectWithFile("xp_small.png");
  xpIcon->setPosition({s.width * 0.55f, s.height * 0.368f});
  pic->addChild(xpIcon, 10);
  auto progress = textLabel("1/1", {100, 20}, 16, eng::HAlign::Left);
  progress->setAnchorPoint({0.5f, 0.5f});
  progress->setPosition({s.width * 0.95f, s.height * 0.522f});
  progress->setVisible(false);
  pic->addChild(progress, 10, kProgressTag);
  dialogNode_->setVisible(false);
  // -1 means that no quest is open. It is what onTouchBegan() tests, while the row tap tests the
  // panel's visibility.
  dialogIndex_ = -1;
}

// Chooses picture, scale and place by quest type, for a row or for the panel. Returns null for an
// unlisted type or a picture that can't be found; `offset` is then left untouched, and callers
// show the quest without an icon.
fnd::RefPtr<eng::Sprite> VLUIQuestLayer::questIcon(const fnd::Value& q, bool inPanel, eng::Vec2* offset) {
  const int type = q.get("quest_type").intValue();
  const int sd = q.get("sd_id").intValue();
  VLTileBaseClass* farm = dynamic_cast<VLTileBaseClass*>(sendLayer());
  VLWindowUtility* winU = farm ? farm->winU() : nullptr;
  auto checked = [winU](const std::string& f) { return winU ? winU->existCheck(f) : VLUtil::existCheck(f); };
  std::string file;
  bool check = false, animated = false;
  float scale = 0;
  eng::Vec2 at{32, 36}, panelOffset{0, 0};
  auto market = [&](const char* key) { return rowOf("MarketSdMirel", sd).get(key); };
  // Looked up for every type, including those that don't use it. A quest without a market row
  // reads as 0 and so takes the "other" value in bySize().
  const int sizeType = market("size_type").intValue();
  switch (type) {
    case 1:
      file = market("thmb_file").stringValue(), check = true;
      // For size type 1 this gives 0.7 in the panel and 0.6 in a row, with the row icon at height
      // 30. Size type 2 gives 0.6, 0.5 and 36.
      scale = inPanel ? bySize(sizeType, 0.6f, 0.7f, 0.5f) : bySize(sizeType, 0.5f, 0.6f, 0.4f);
      at.y = bySize(sizeType, 36, 30, 36);
      break;
    case 4:
    case 11: {
      const int sdType = market("sd_type").intValue();
      check = true;
      // These two item types load their thumbnail as an animation. The rest prefer the anime3
      // picture and fall back to the thumbnail when that file isn't there.
      if (sdType == 4 || sdType == 5) {
        file = market("thmb_file").stringValue(), animated = true;
      } else {
        const std::string a3 = market("anime3_file").stringValue();
        file = checked(a3) ? a3 : market("thmb_file").stringValue();
      }
      // This type keeps one scale in both places, whatever the item's size type.
      if (sdType == 5) {
        scale = 0.3f, at = {32, 36};
      } else {
        scale = inPanel ? bySize(sizeType, 0.4f, 0.5f, 0.3f) : bySize(sizeType, 0.3f, 0.4f, 0.25f);
        at.y = bySize(sizeType, 36, 30, 36);
      }
      break;
    }
    case 5: file = "move_arrow.png", scale = inPanel ? 0.35f : 0.275f, at.y = 32; break;
    case 7:
    case 20: file = "sale_sell_button_sign.png", scale = inPanel ? 0.4f : 0.3f, at.y = 30; break;
    case 8: file = "exp_thumb.png", scale = inPanel ? 0.75f : 0.5f, at.y = 30; break;
    case 9:
      file = "marketAndFog.png", scale = inPanel ? 0.2f : 0.15f, at.y = 42, panelOffset = {0, 10};
      break;
    case 13: file = "mushroom1_04.png", scale = 1, at.y = 36; break;
    case 14: file = "use_mushrooms_button.png", scale = inPanel ? 0.75f : 0.6f, at.y = 28; break;
    case 16:
      file = rowOf("FoodMirel", sd).get("sprite_file").stringValue(), check = true;
      scale = inPanel ? 0.5f : 0.35f, at = {32, 28};
      break;
    case 17: file = "s_menu_name.png", scale = inPanel ? 0.75f : 0.5f, at.y = 32, panelOffset = {0, -5}; break;
    case 21:
      // The double remainder keeps the index within 0 to 5 even for a negative id, as C++ would
      // give -1 % 6 as -1: that id ends at 5, and 8 ends at 2.
      file = kGroupIcons[((sd % 6) + 6) % 6], scale = inPanel ? 0.65f : 0.5f, at.y = 32, panelOffset = {0, 2};
      break;
    case 22: file = "mini_game.png", scale = inPanel ? 0.75f : 0.5f, at.y = 32, panelOffset = {0, -5}; break;
    // The quest of tapping a quest: in the list the arrow points at the row's title; the panel's
    // larger one takes its place on the row while the panel is open (pointAtRow).
    case 23: file = "tutorial_arrow.png", scale = inPanel ? 0.417f : 0.278f, at = {32, 32}, panelOffset = {350, 4}; break;
    case 24:
      file = rowOf("CharaMirel", sd).get("card_sprite_file").stringValue(), check = true;
      scale = inPanel ? 0.36f : 0.24f, at.y = 36;
      break;
    case 27: file = "map_icon01.png", scale = inPanel ? 0.46f : 0.38f, at = {32, 36}; break;
    case 28:
      file = rowOf("Satchel", sd).get("satchel_file").stringValue(), check = true;
      scale = inPanel ? 0.54f : 0.42f, at.y = 36;
      break;
    default: return nullptr;
  }
  // Only pictures named by the data tables are tested in advance. The fixed names go straight to
  // loading, where a null sprite is caught below.
  if (check && !checked(file)) return nullptr;
  fnd::RefPtr<eng::Sprite> icon;
  if (animated) icon = AnimationDeco::initWithFileName(file);
  else icon = VLUtil::ccSpriteWithFile(file);
  // If the picture for this type doesn't load, the first market image stands in, at the scale and
  // place already chosen.
  if (!icon && type == 9) icon = VLUtil::marketImage(0);
  if (!icon) return nullptr;
  if (type == 23) icon->setRotation(180);
  icon->setScale(scale);
  // The result has two meanings: for a row it is the icon's position in the cell, for the panel a
  // shift that showDialog() adds to the panel's own icon spot.
  if (offset) *offset = inPanel ? panelOffset : at;
  return icon;
}

// Fills the cell for one row. A quest whose sell_flag isn't 1 gets a blank cell but keeps its
// place, so that row numbers still match orderedArray_.
fnd::RefPtr<eng::TableViewCell> VLUIQuestLayer::table(eng::TableView& table, unsigned index) {
  fnd::RefPtr<eng::TableViewCell> cell = table.dequeueCell();
  if (!cell) cell = eng::TableViewCell::create();
  // A reused cell still holds another row's title, icon and bar, which would otherwise show
  // through the new ones.
  cell->removeAllChildren();
  if (index >= orderedArray_.size()) return cell;
  const fnd::Value& q = orderedArray_[index];
  if (q.get("sell_flag").intValue() != 1) return cell;
  // The dividing bar sits on the row's lower edge, and the last row goes without one.
  if (index + 1 < orderedArray_.size()) {
    auto bar = picture("bar.png");
    bar->setPosition({cellSize_.width * 0.4f, 0});
    cell->addChild(bar, 1);
  }
  const std::string plain = restoreLineBreaks(q.get(languageKey(false)).stringValue());
  auto title = textLabel(rowTitle(q), {200, 30}, 12, eng::HAlign::Left);
  title->setAnchorPoint({0, 0.2f});
  // A name with a line break is set 8 points higher, at 20 instead of 12, to make room for its
  // second line.
  title->setPosition({55, plain.find('\n') == std::string::npos ? 12.0f : 20.0f});
  cell->addChild(title, 5, kTitleTag);
  eng::Vec2 at;
  if (auto icon = questIcon(q, false, &at)) {
    icon->setPosition(at);
    cell->addChild(icon, 6, kRowIconTag);
  }
  return cell;
}

// Null for a negative index, for a missing table or when the table has no cell for that row, so
// callers test the result.
eng::TableViewCell* VLUIQuestLayer::cell(int index) const {
  return tableView_ && index >= 0 ? tableView_->cellAtIndex(unsigned(index)) : nullptr;
}

void VLUIQuestLayer::tapRow(int index) {
  if (eng::TableViewCell* c = cell(index)) table(*tableView_, *c);
}

// With the panel open, a tap on any row just closes it, and another tap is needed to open a quest.
// The panel stays visible until its 0.25 s slide ends, so a tap during the slide also counts as
// closing.
void VLUIQuestLayer::table(eng::TableView&, eng::TableViewCell& cellTouched) {
  if (!isInputEnabled()) return;
  if (hintGuard_ && hintGuard_->lastTouchOnHint()) return;  // a tap on a scroll hint
  UserData* d = VLUtil::sharedUserData();
  if (dialogNode_->isVisible()) {
    eng::AudioEngine::shared().playEffect("toss.caf");
    cancelDialog();
    // During the tutorial, closing the panel is reported as progress; onTouchBegan() does the same
    // when it closes the panel.
    if (d && !d->tutorialFinished()) VLUtil::questTapQuestCheck();
    return;
  }
  eng::AudioEngine::shared().playEffect("toss.caf");
  showDialog(int(cellTouched.idx()));
}

// Refills the panel for the row and slides it in if it is hidden. An index outside the list is
// ignored.
void VLUIQuestLayer::showDialog(int idx) {
  if (idx < 0 || idx >= int(orderedArray_.size())) return;
  const fnd::Value& q = orderedArray_[size_t(idx)];
  dialogIndex_ = idx;
  dialogNode_->setUserData(idx);
  eng::Node* pic = dialogNode_->getChildByTag(kPanelPictureTag);
  auto setText = [pic](int tag, const std::string& t) {
    if (auto* l = dynamic_cast<eng::TextLabel*>(pic->getChildByTag(tag))) l->setString(t);
  };
  setText(kDescriptionTag, restoreLineBreaks(q.get(languageKey(true)).stringValue()));
  setText(kCoinTag, std::to_string(q.get("coin").intValue()));
  setText(kXpTag, std::to_string(q.get("xp").intValue()));
  const int required = q.get("required_number").intValue();
  setText(kProgressTag, std::to_string(q.get("slot2_number_now").intValue()) + "/" + std::to_string(required));
  if (eng::Node* p = pic->getChildByTag(kProgressTag)) p->setVisible(required >= 2);
  // Removed before the new icon is looked up, because questIcon() may return null and the previous
  // quest's icon would then stay.
  dialogNode_->removeChildByTag(kPanelIconTag);
  eng::Vec2 offset;
  if (auto icon = questIcon(q, true, &offset)) {
    const eng::Size s = pic->contentSize();
    // The icon hangs on the panel node, whose origin is the middle of the picture, so half the
    // picture's size is taken off. The labels hang on the picture itself and need no such shift.
    icon->setPosition({s.width * 0.125f - s.width / 2 + offset.x, s.height * 0.555f - s.height / 2 + offset.y});
    dialogNode_->addChild(icon, 15, kPanelIconTag);
    if (q.get("quest_type").intValue() == kTapAQuestType) pointAtRow(*icon, idx);
  }
  if (!dialogNode_->isVisible()) {
    // Ends any closing slide first, since its last step would hide the panel again. The panel then
    // starts at height 0 and rises by dialogRestingY(), which puts it at exactly that height.
    dialogNode_->stopActionByTag(kCancelActionTag);
    dialogNode_->setVisible(true);
    dialogNode_->setPosition({dialogNode_->position().x, 0});
    dialogNode_->runAction(eng::MoveBy::create(0.2f, {0, dialogRestingY()}));
  }
}

// The panel of the quest of tapping a quest points at its row, the thing to tap to close the
// panel: the arrow stands on the row just before its words, pointing at them where the row's own
// arrow stood, and the row's own arrow hides meanwhile, so that one arrow shows at a time. The
// arrow rides on the panel: its place is taken where the panel comes to rest.
void VLUIQuestLayer::pointAtRow(eng::Node& arrow, int idx) {
  eng::TableViewCell* c = cell(idx);
  auto* title = c ? dynamic_cast<eng::TextLabel*>(c->getChildByTag(kTitleTag)) : nullptr;
  eng::Node* panel = arrow.parent();
  if (!title || !panel) return;
  // Uses the bounds of the drawn letters rather than the label's 200 point box, so the arrow
  // stands next to the words themselves.
  const eng::Rect ink = title->inkBounds();
  const eng::Vec2 words = title->convertToWorldSpace({ink.minX(), ink.midY()});
  // Turned half a turn, the arrow's length lies along the row.
  const float half = arrow.contentSize().width * arrow.scale() / 2;
  // The position is that of the arrow's middle, so half its scaled length and the gap are both
  // taken off the left edge of the words.
  eng::Vec2 at = panel->convertToNodeSpace({words.x - kArrowGap - half, words.y});
  // The conversion used the panel's present height, which isn't its final one. For example, with
  // words at 200, the panel at 160 and rest at 40, 40 becomes 40 + 120 = 160, and 40 + 160 is 200
  // again once the panel rests.
  at.y += panel->position().y - dialogRestingY();
  arrow.setPosition(at);
  if (eng::Node* own = c->getChildByTag(kRowIconTag)) own->setVisible(false);
  // Remembered so that cancelDialog() can show the row's own arrow again.
  pointedRow_ = idx;
}

void VLUIQuestLayer::cancelDialog() {
  // Done before the visibility test, so the row's arrow comes back in any case. If the row has no
  // cell now, nothing is lost: table() builds a new cell with its icon visible.
  if (pointedRow_ >= 0) {
    if (eng::TableViewCell* c = cell(pointedRow_))
      if (eng::Node* own = c->getChildByTag(kRowIconTag)) own->setVisible(true);
    pointedRow_ = -1;
  }
  if (!dialogNode_ || !dialogNode_->isVisible()) return;
  dialogNode_->stopAllActions();
  // The slide is a relative move, so the panel is first put at its resting height. Closing it
  // halfway through its rise, or twice in a row, would otherwise end it at a different height.
  dialogNode_->setPosition({dialogNode_->position().x, dialogRestingY()});
  auto slide = eng::Sequence::create({eng::MoveBy::create(0.25f, {0, -dialogHeight_}), eng::Hide::create()});
  slide->setTag(kCancelActionTag);
  dialogNode_->runAction(slide);
  // Cleared at once, while the panel is still sliding, so that onTouchBegan() doesn't close it a
  // second time.
  dialogIndex_ = -1;
  dialogNode_->setUserData(-1);
}

bool VLUIQuestLayer::onTouchBegan(eng::Touch& touch) {
  if (!isInputEnabled()) {
    tutorialTapBeforeStory(touch);
    return true;
  }
  // A touch above height 80 closes the open panel, wherever it falls on the list or the board.
  // Lower touches leave it open here.
  if (dialogIndex_ >= 0 && touch.location().y > 80) {
    eng::AudioEngine::shared().playEffect("toss.caf");
    cancelDialog();
    UserData* d = VLUtil::sharedUserData();
    if (d && !d->tutorialFinished()) VLUtil::questTapQuestCheck();
  }
  return true;
}

// Shows each arrow only while there are rows to scroll to on that side. Up to three rows fit in
// the view, so both arrows are then hidden.
void VLUIQuestLayer::observeChange() {
  if (!tableView_ || !arrowU_ || !arrowD_) return;
  const int n = int(orderedArray_.size());
  if (n < 4) {
    arrowU_->setVisible(false);
    arrowD_->setVisible(false);
    return;
  }
  const float y = tableView_->container()->position().y;
  const float h = cellSize_.height;
  // The container stands at 0 when the list is at its end and goes below 0 towards its start. A
  // tenth of a row of slack hides the arrow slightly before the exact end.
  arrowD_->setVisible(y < -0.1f * h);
  // With six rows the limit is -2.5 row heights. The list opens a hair below that, as the view is
  // slightly under 3.5 rows, so the up arrow starts hidden and appears once the list is scrolled.
  arrowU_->setVisible(y > -(h * (float(n) - 3.5f)));
}

// Does nothing without user data, before the tutorial is finished, or while input is off. closing_
// lets the closing steps run once.
void VLUIQuestLayer::questCancelCallBack() {
  UserData* d = VLUtil::sharedUserData();
  if (closing_ || !d || !d->tutorialFinished() || !isInputEnabled()) return;
  closing_ = true;
  VLUtil::logEvent("q_close");
  if (tableView_) tableView_->setTouchEnabled(false);
  eng::AudioEngine::shared().playEffect("button_tap2.caf");
  // The farm gets its default mode, its window and its input back before this layer goes; without
  // the last call it would be left with whatever input state it had under the list.
  if (auto* farm = dynamic_cast<VLTileBaseClass*>(sendLayer())) {
    farm->changeDefaultMode();
    farm->windowMake();
    farm->setIsInputEnabled(true);
  }
  // Kept last, because leaving the parent may release the final reference and destroy this layer.
  removeFromParentAndCleanup(true);
}

// In the tutorial the list waits for the banner of the quest of opening it to close before its
// story is told; a tap meanwhile closes the banner at once, so the story shows now and the tap is
// not lost under a dialogue opening later. A tap on a row is kept: its quest opens when the story
// ends, so the one tap that brought the story also opens the quest.
void VLUIQuestLayer::tutorialTapBeforeStory(eng::Touch& touch) {
  UserData* d = VLUtil::sharedUserData();
  if (!d || d->tutorialFinished() || closing_) return;
  // A story already on show handles its own taps, so nothing is recorded while one is among the
  // children.
  for (const auto& child : children())
    if (dynamic_cast<StoryPopup*>(child.get())) return;
  auto* farm = dynamic_cast<VLTileBaseClass*>(sendLayer());
  if (!farm || !farm->questBannerShown()) return;
  // Stored before the banner is closed, since closing it leads on to the story, whose end reads
  // this row. A tap beside the rows stores -1.
  tappedRow_ = rowUnder(touch);
  farm->questCompleteCancel();
}

// Returns the row beneath the touch, or -1. The view is tested first because the container can be
// longer than it, and a touch outside the view could otherwise match a row that is scrolled out of
// sight.
int VLUIQuestLayer::rowUnder(eng::Touch& touch) const {
  if (!tableView_) return -1;
  const eng::Vec2 inView = tableView_->convertTouchToNodeSpace(touch);
  const eng::Size view = tableView_->viewSize();
  if (!eng::Rect{0, 0, view.width, view.height}.contains(inView)) return -1;
  const auto idx = tableView_->indexFromOffset(tableView_->container()->convertTouchToNodeSpace(touch));
  return idx && cell(int(*idx)) ? int(*idx) : -1;
}

// The story's callback is what turns the list's input on again, so in the tutorial the rows stay
// dead until it has run.
void VLUIQuestLayer::beginTutorialStory() {
  auto story = StoryPopup::layerWithLayer(this, kTutorialStoryId, int(StoryType::Tutorial));
  story->setCallback(this, &VLUIQuestLayer::tutorialQuestTap);
  addChild(story, kTutorialStoryZ);
}

void VLUIQuestLayer::tutorialQuestTap() {
  // Must come before the kept tap is replayed below, because the row handler returns at once while
  // input is off.
  setIsInputEnabled(true);
  if (tableView_) tableView_->setTouchEnabled(true);
  const int row = tappedRow_;
  // Cleared before use so that the tap is replayed once. With -1 there is no cell, and no quest
  // opens.
  tappedRow_ = -1;
  if (eng::TableViewCell* c = cell(row)) table(*tableView_, *c);
}

void VLUIQuestLayer::onExit() {
  // The scroll handler holds a plain pointer to this layer, so it is dropped as the layer leaves,
  // in case the table view scrolls or lives on afterwards.
  if (tableView_) tableView_->onScroll = nullptr;
  VLUILayer::onExit();
}
