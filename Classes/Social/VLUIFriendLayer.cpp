/*
 * Shows the player's friends or, in Requests mode, the friend requests received, as a sortable
 * table with buttons on each row. prepareData either takes the stored rows at once or starts a
 * download that checkDownloadList polls; filterData then copies the rows that fit the mode into
 * sortedFriendList_, which sortList orders and the table callbacks draw. Row buttons carry their
 * own row as user data, and rowOf reads it back when one is tapped. Delete, accept and deny end in
 * runAnswer, which changes the stored rows and the shown copy only after the server call succeeds.
 */
#include "Social/VLUIFriendLayer.h"

#include <algorithm>

#include "Data/UserData.h"
#include "Social/WorldMapScene.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/ColorLayer.h"
#include "foundation/Bundle.h"
#include "foundation/DateFormatter.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "tessaly/NetworkClass.h"

namespace {

constexpr const char* kLog = "friendlist";
constexpr int kDialogZ = 2999;
// Marks the text child of the two sort buttons, so that later code can find it with getChildByTag
// and change its string.
constexpr int kButtonLabelTag = 77;
// The sort button's text by sort key.
const char* const kSortKeys[] = {"friend_text8", "friend_text9", "friend_text10", "friend_text12"};
// Tells runAnswer which server call to make and which clean-up and dialog follow it.
enum Answer { kRemove, kAccept, kDeny };

// A row button: the picture, pressed at 1.05, a 12-point black label on it.
fnd::RefPtr<eng::ImageMenuItem> rowButton(std::string_view picture, const std::string& text, eng::MenuItem::Callback tap) {
  auto normal = social::picture(picture), pressed = social::picture(picture);
  pressed->setScale(1.05f);
  auto item = eng::ImageMenuItem::create(normal.get(), pressed.get(), std::move(tap));
  if (!text.empty()) {
    auto l = social::label(text, 12);
    l->setPosition(item->contentSize().width / 2, item->contentSize().height / 2);
    l->fitInto({item->contentSize().width - 6, item->contentSize().height - 4});
    item->addChild(l.get(), 5);
  }
  return item;
}

std::string code(const fnd::Value& row) { return row.get("code").stringValue(); }
// A value that is not a date counts as far in the past, so such rows sort as the oldest and the
// comparison stays consistent for std::stable_sort.
double dateOf(const fnd::Value& v) { return v.isDate() ? v.date()->sinceReference2001() : -1e18; }

// A label in a fixed box, left aligned, shrunk to fit it whole; a box of two lines' height lets
// it wrap.
fnd::RefPtr<eng::TextLabel> cellText(const std::string& text, float width, eng::Vec2 at, float height = 16) {
  auto l = social::boxLabel(text, {width, height}, 12, eng::HAlign::Left);
  l->setAnchorPoint({0, 0.5f});
  l->setPosition(at);
  l->fitInto({width, height});
  return l;
}

}  // namespace

fnd::RefPtr<VLUIFriendLayer> VLUIFriendLayer::layerWithLayer(VLUILayer* opener, int mode) {
  auto layer = fnd::makeRef<VLUIFriendLayer>();
  layer->initWithLayer(opener, mode);
  return layer;
}

void VLUIFriendLayer::setWorldMap(WorldMapScene* map) { worldMap_ = map; }
WorldMapScene* VLUIFriendLayer::worldMap() const { return worldMap_.get(); }

// When onExit has run, positionToken_ is already -1 and the observer is not removed twice. The
// table holds this layer as data source and delegate and is released only after this body, so both
// links are cut here.
VLUIFriendLayer::~VLUIFriendLayer() {
  lifetime_.end();
  if (tableView_) {
    if (positionToken_ >= 0 && tableView_->container()) tableView_->container()->removePositionObserver(positionToken_);
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

// Builds the screen from back to front and asks for data last, because prepareData may fill the
// list at once and then needs the table, the count label and the sort buttons to exist.
bool VLUIFriendLayer::initWithLayer(VLUILayer* opener, int mode) {
  if (!VLUILayer::init()) return false;
  openOver(opener);
  // A mode other than Requests is taken as Friends.
  listMode_ = mode == Requests ? Requests : Friends;
  bg_ = social::addScreenBase(*this, {237, 232, 216, 255}, {0, 0, 0, 120}, "friend_list_background.jpg", 2);
  auto title = social::boxLabel(fnd::localized(listMode_ == Requests ? "friend_text24" : "friend_text16"), {200, 25}, 18,
                                eng::HAlign::Center);
  title->setPosition(110, 300);
  bg_->addChild(title.get(), 5);
  struct Header {
    const char* key;
    float x;
  };
  // The columns stand above the cells that rowNode places, so a change of x here needs the same
  // change there. Requests have no registration column, which lets the time column move from 315
  // to 345.
  std::vector<Header> headers = {{"friend_text14", 90}, {"friend_text9", 250},
                                 {"friend_text8", listMode_ == Requests ? 345.0f : 315.0f}};
  if (listMode_ != Requests) headers.push_back({"friend_text10", 380});
  for (const Header& h : headers) {
    // Dark brown: white letters are lost on the pale sky behind the headers.
    auto l = social::boxLabel(fnd::localized(h.key), {90, 16}, 12, eng::HAlign::Center, {92, 54, 38});
    l->setPosition(h.x, 204);
    l->fitInto({90, 16});
    bg_->addChild(l.get(), 5);
  }
  auto bar = social::picture("slider_bar.png");
  bar->setAnchorPoint({1, 0});
  bar->setPosition(479, 10);
  bg_->addChild(bar.get(), 6);
  scrollBar_ = social::picture("slider_button.png");
  // Both limits are positions of the knob's centre inside the bar, hence half the knob's height at
  // each end. The knob starts at the upper one, as the list opens at its top.
  scrollBarLimitUp_ = bar->contentSize().height - scrollBar_->contentSize().height / 2;
  scrollBarLimitBottom_ = scrollBar_->contentSize().height / 2 + 3;
  scrollBar_->setPosition(bar->contentSize().width / 2, scrollBarLimitUp_);
  bar->addChild(scrollBar_.get(), 1);

  auto menu = eng::Menu::create();
  menu->setPosition(0, 0);
  bg_->addChild(menu.get(), 100);
  auto exit = social::button("exit_button.png", [this](eng::MenuItem*) { pushCancel(); });
  exit->setAnchorPoint({1, 1});
  exit->setPosition(476, 316);
  menu->addChild(exit.get(), 1);
  auto update = social::button("refresh_button.png", [this](eng::MenuItem*) { pushUpdate(); }, true);
  update->setPosition(405, 290);
  menu->addChild(update.get(), 1);
  updateMenu_ = update.get();
  auto sort = rowButton("button_01.png", "", [this](eng::MenuItem*) { pushSort(); });
  sort->setScale(0.8f);
  sort->setPosition(240, 290);
  menu->addChild(sort.get(), 1);
  sortMenu_ = sort.get();
  auto order = rowButton("button_01.png", "", [this](eng::MenuItem*) { pushSortOrder(); });
  order->setScale(0.8f);
  order->setPosition(332, 290);
  menu->addChild(order.get(), 1);
  sortOrderMenu_ = order.get();
  // The labels start empty and get their text by tag, here at the end of the set-up and later in
  // pushSort and pushSortOrder.
  for (eng::MenuItem* b : {sortMenu_, sortOrderMenu_}) {
    auto l = social::label("", 12);
    l->setPosition(b->contentSize().width / 2, b->contentSize().height / 2);
    b->addChild(l.get(), 5, kButtonLabelTag);
  }
  friendCountLabel_ = social::label("0", 14);
  friendCountLabel_->setPosition(175, 300);
  bg_->addChild(friendCountLabel_.get(), 5);

  tableView_ = eng::TableView::create(this, {480, 180});
  tableView_->setDelegate(this);
  tableView_->setDirection(eng::ScrollView::Direction::Vertical);
  tableView_->setVerticalFillOrder(eng::TableView::FillOrder::BottomUp);
  tableView_->setPosition(-5, 10);
  bg_->addChild(tableView_.get(), 10);
  // Moves the knob with the list. The offset runs from d, a negative number at the top of the
  // list, to 0 at the bottom, and is clamped to that range so that overscroll cannot push the knob
  // off the bar. With d = -120 and p.y = -60, r is 0.5 and the knob stands halfway; at p.y = -120
  // it is 1, the upper limit.
  positionToken_ = tableView_->container()->observePosition([this](eng::Vec2, eng::Vec2 p) {
    // Short lists leave the knob where it is. Blank cells count here, so two real rows already
    // make six cells.
    if (numberOfCellsInTableView(*tableView_) < 6) return;
    const float d = tableViewDefaultPosition();
    const float r = d == 0 ? 0 : std::abs(std::min(std::max(d, p.y), 0.0f)) / std::abs(d);
    scrollBar_->setPosition(scrollBar_->position().x, scrollBarLimitBottom_ + r * (scrollBarLimitUp_ - scrollBarLimitBottom_));
  });
  setSortButtons(true);
  if (auto* l = dynamic_cast<eng::TextLabel*>(sortOrderMenu_->getChildByTag(kButtonLabelTag))) l->setString(fnd::localized("friend_text6"));
  if (auto* l = dynamic_cast<eng::TextLabel*>(sortMenu_->getChildByTag(kButtonLabelTag))) l->setString(fnd::localized(kSortKeys[0]));
  prepareData(false);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Data

void VLUIFriendLayer::prepareData(bool force) {
  const UserData* d = VLUtil::sharedUserData();
  // With no user data or no recorded update the date falls back to 1970, which makes the list too
  // old and leads to a download.
  const fnd::Date updated = d ? d->friendPlistUpdateDate().value_or(fnd::Date::fromUnix(0)) : fnd::Date::fromUnix(0);
  if (fnd::Date::now() - updated <= kListAge && !force) {
    filterData();
    return;
  }
  // From here until checkDownloadList ends the wait, the overlay is up and the refresh and sort
  // buttons are off, so the list cannot be sorted or requested again midway.
  loading_.show(*this);
  updateMenu_->setEnabled(false);
  setSortButtons(false);
  // The short delay lets the overlay appear before the download begins. The poll is scheduled
  // separately and waits for this step.
  scheduleOnce("beginDownloadFriendList", [](float) {
    if (NetworkClass* n = VLUtil::sharedNetWork()) n->beginDownloadFriendList();
  }, 0.02f);
  schedule("checkDownloadList", [this](float) { checkDownloadList(); }, 0.05f);
}

void VLUIFriendLayer::checkDownloadList() {
  // Until the delayed start has run, the flag may still hold the result of an earlier download, so
  // it must not be read yet.
  if (isScheduled("beginDownloadFriendList")) return;
  NetworkClass* n = VLUtil::sharedNetWork();
  // Without a network object the result counts as failed; otherwise the poll would go on with the
  // overlay up. Idle and Running both mean keep waiting.
  const DownloadFlag f = n ? n->downloadFlagFriendList() : DownloadFlag::Failed;
  if (f == DownloadFlag::Running || f == DownloadFlag::Idle) return;
  unschedule("checkDownloadList");
  loading_.hide();
  // Only a finished download rebuilds the list. After a failure the rows shown before stay, and
  // afterDownload reports the error.
  if (f == DownloadFlag::Done) {
    if (User* u = VLUtil::sharedUser()) u->saveSettings();
    filterData();
  }
  afterDownload(f == DownloadFlag::Failed);
}

void VLUIFriendLayer::afterDownload(bool error) {
  reloadTable();
  setSortButtons(true);
  if (error) beginConnectionError();
  // The sort buttons return at once, while the refresh button is handed over for a pause of
  // kRefreshPause.
  social::restRefreshButton(*this, updateMenu_, kRefreshPause);
}

void VLUIFriendLayer::enableUpdateButton() { social::enableRefreshButton(updateMenu_); }

void VLUIFriendLayer::setSortButtons(bool on) {
  sortMenu_->setEnabled(on);
  sortOrderMenu_->setEnabled(on);
}

// Rebuilds the shown list from the stored rows and sorts it by the key already chosen. It can be
// called at any time after the set-up, and starts from an empty list, so rows are not doubled.
void VLUIFriendLayer::filterData() {
  sortedFriendList_.clear();
  if (const UserData* d = VLUtil::sharedUserData()) {
    const fnd::Array& rows = d->friendData();
    // The stored rows are read from last to first. As the table fills from the bottom, rows that
    // tie on a date then show with the earlier stored one higher.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      if (!it->isDict()) continue;
      // Requests takes rows that were received and still have apply at 1; Friends takes rows with
      // apply at 0. Accepting a request sets apply to 0, which moves the row from one list to the
      // other.
      const bool admitted = listMode_ == Requests
                                ? it->get("action_type").stringValue() == "receive" && it->get("apply").intValue() == 1
                                : it->get("apply").intValue() == 0;
      if (admitted) sortedFriendList_.push_back(*it);
    }
  }
  // Steps the key back so that the step forward in pushSort lands on the same key. For friends, 2
  // becomes (2 + 3) % 4 = 1 and pushSort makes it 2 again. Requests use two keys: 1 becomes 0 and
  // then 1, while 0 becomes 1, then 2, which pushSort turns into LoginTime.
  sortMenuState_ = listMode_ == Requests ? 1 - sortMenuState_ : (sortMenuState_ + 3) % 4;
  pushSort();
  friendCountLabel_->setString(std::to_string(sortedFriendList_.size()));
}

void VLUIFriendLayer::pushSort() {
  social::play("button_tap1.caf");
  sortMenuState_ = (sortMenuState_ + 1) % 4;
  // Requests have no registration column, so their cycle goes back to LoginTime here and never
  // reaches the favourite key after it.
  if (listMode_ == Requests && sortMenuState_ == RegisterDate) sortMenuState_ = LoginTime;
  if (auto* l = dynamic_cast<eng::TextLabel*>(sortMenu_->getChildByTag(kButtonLabelTag)))
    l->setString(fnd::localized(kSortKeys[sortMenuState_]));
  sortList();
  reloadTable();
}

void VLUIFriendLayer::pushSortOrder() {
  social::play("button_tap1.caf");
  // The text is chosen before the flag flips: friend_text7 goes with the new value false,
  // friend_text6 with true.
  if (auto* l = dynamic_cast<eng::TextLabel*>(sortOrderMenu_->getChildByTag(kButtonLabelTag)))
    l->setString(fnd::localized(sortByAscending_ ? "friend_text7" : "friend_text6"));
  sortByAscending_ = !sortByAscending_;
  sortList();
  reloadTable();
}

// Orders sortedFriendList_ in place. Its first element is the lowest row on screen, because cells
// fill from the bottom, so each comparison reads upside down: with sortByAscending_ true, dates
// run oldest first in the list and the newest is shown on top.
void VLUIFriendLayer::sortList() {
  const bool up = sortByAscending_;
  // Breaks ties on level and favourite by code, as text and in the same direction whichever order
  // is chosen, so these rows do not shuffle when the list is sorted again.
  auto byCodeDown = [](const fnd::Value& a, const fnd::Value& b) { return code(a) > code(b); };
  std::function<bool(const fnd::Value&, const fnd::Value&)> less;
  switch (sortMenuState_) {
    case LoginTime:
      less = [up](const fnd::Value& a, const fnd::Value& b) {
        return up ? dateOf(a.get("update")) < dateOf(b.get("update")) : dateOf(a.get("update")) > dateOf(b.get("update"));
      };
      break;
    case Level:
      less = [up, byCodeDown](const fnd::Value& a, const fnd::Value& b) {
        const int la = a.get("lv").intValue(), lb = b.get("lv").intValue();
        // With sortByAscending_ true, higher levels come first in the list, so level 5 stands
        // above level 9 on screen.
        if (la != lb) return up ? la > lb : la < lb;
        return byCodeDown(a, b);
      };
      break;
    case RegisterDate:
      less = [up](const fnd::Value& a, const fnd::Value& b) {
        return up ? dateOf(a.get("create")) < dateOf(b.get("create")) : dateOf(a.get("create")) > dateOf(b.get("create"));
      };
      break;
    default:
      less = [up, byCodeDown](const fnd::Value& a, const fnd::Value& b) {
        const bool fa = a.get("favorite").boolValue(), fb = b.get("favorite").boolValue();
        // With sortByAscending_ true the favourites go to the end of the list, which is the top of
        // the screen.
        if (fa != fb) return up ? !fa : fa;
        return byCodeDown(a, b);
      };
  }
  // Rows with equal dates have no tie-break of their own; the stable sort leaves them in the order
  // they had before.
  std::stable_sort(sortedFriendList_.begin(), sortedFriendList_.end(), less);
}

// Finds the first stored row with this code, or null. The pointer leads into the stored array, so
// it must not be kept across a change of that array.
fnd::Value* VLUIFriendLayer::storedRow(const std::string& c) {
  UserData* d = VLUtil::sharedUserData();
  if (!d) return nullptr;
  for (fnd::Value& row : d->friendData())
    if (row.isDict() && code(row) == c) return &row;
  return nullptr;
}

// Gives null for a null item or one whose user data is not a row. The pointer leads into the
// button's own data and dies with the button or with a new setUserData, so callers that need the
// row for longer copy it.
const fnd::Value* VLUIFriendLayer::rowOf(eng::MenuItem* item) const {
  return item ? std::any_cast<fnd::Value>(&item->userData()) : nullptr;
}

// Erases each row with this code, duplicates included, from the shown list and, if fromStore is
// set, from the stored one. It does not redraw; the caller runs reloadTable.
void VLUIFriendLayer::removeRow(const std::string& c, bool fromStore) {
  std::erase_if(sortedFriendList_, [&](const fnd::Value& r) { return code(r) == c; });
  if (UserData* d = fromStore ? VLUtil::sharedUserData() : nullptr)
    std::erase_if(d->friendData(), [&](const fnd::Value& r) { return r.isDict() && code(r) == c; });
}

// ---------------------------------------------------------------------------------------------
// Table

// The list's top row at the top of the view: the container as low as the table lets it go.
float VLUIFriendLayer::tableViewDefaultPosition() {
  // Content taller than the 180-point view gives a negative offset: 300 points of cells give 180 -
  // 300 = -120.
  return tableView_->viewSize().height - float(numberOfCellsInTableView(*tableView_)) * cellSizeForTable(*tableView_).height;
}

void VLUIFriendLayer::reloadTable() {
  if (!tableView_) return;
  // The offset is set after the reload because it depends on the new number of cells. Each reload
  // therefore returns the list to its top.
  tableView_->reloadData();
  tableView_->setContentOffset({0, tableViewDefaultPosition()});
}

// Adds blank cells to the real rows: four when there are fewer than four rows, otherwise one. Two
// rows give 6 cells and ten give 11. The split must match the one in table(), or rows would be
// lost or shifted.
unsigned VLUIFriendLayer::numberOfCellsInTableView(eng::TableView&) {
  const unsigned n = unsigned(sortedFriendList_.size());
  return n < 4 ? n + 4 : n + 1;
}

// Shows the time passed in the largest whole unit, rounded down: 7300 seconds give 2 hours and
// 90000 give 1 day. A missing date or one in the future gives dashes.
std::string VLUIFriendLayer::elapsedText(const fnd::Value& date) {
  if (!date.isDate()) return "-------";
  const double s = fnd::Date::now() - *date.date();
  if (s >= 86400) return fnd::str::format("%d%@", {int(s / 86400), fnd::localized("day")});
  if (s >= 3600) return fnd::str::format("%d%@", {int(s / 3600), fnd::localized("hr")});
  if (s >= 60) return fnd::str::format("%d%@", {int(s / 60), fnd::localized("min")});
  if (s < 0) return "-------";
  return fnd::str::format("%d%@", {int(s), fnd::localized("sec")});
}

// Builds one row's content from scratch. The buttons and columns depend on listMode_, and the x
// positions follow the headers set in initWithLayer.
fnd::RefPtr<eng::Node> VLUIFriendLayer::rowNode(const fnd::Value& row) {
  auto node = eng::Node::create();
  // The row's band, in the tint of the row picture.
  auto back = eng::ColorLayer::create({235, 215, 181, 180}, {465, kCellHeight - 4});
  back->setPosition(5, 2);
  node->addChild(back.get(), 1);
  if (auto icon = VLUtil::farmIconSprite(row.get("icon_id").intValue(), 28)) {
    icon->setPosition(22, kCellHeight / 2);
    node->addChild(icon.get(), 5);
  }
  const std::string c = code(row);
  // The farm name over the code; a row without a code gives the name both lines.
  if (c.empty()) {
    node->addChild(cellText(social::farmName(row), 110, {42, kCellHeight / 2}, kCellHeight - 6).get(), 5);
  } else {
    node->addChild(cellText(social::farmName(row), 110, {42, kCellHeight / 2 + 7}, 18).get(), 5);
    node->addChild(cellText(c, 110, {42, kCellHeight / 2 - 8}, 14).get(), 5);
  }
  node->addChild(cellText(fnd::str::format("Lv.%d", {row.get("lv").intValue()}), 55, {232, kCellHeight / 2}).get(), 5);
  const float timeX = listMode_ == Requests ? 320 : 290;
  node->addChild(cellText(elapsedText(row.get("update")), 70, {timeX, kCellHeight / 2}).get(), 5);
  if (listMode_ != Requests) {
    const fnd::Value& created = row.get("create");
    const std::string text =
        created.isDate() ? fnd::DateFormatter("MM/dd").string(VLUtil::localDate(*created.date())) : "---";
    node->addChild(cellText(text, 55, {358, kCellHeight / 2}).get(), 5);
  }
  auto menu = eng::Menu::create();
  menu->setPosition(0, 0);
  node->addChild(menu.get(), 100);
  auto add = [&](fnd::RefPtr<eng::ImageMenuItem> b, float x) {
    // Each button carries the row itself and not an index, so a tap still finds the right friend
    // after the list has been sorted or shortened.
    b->setUserData(row);
    // The row's round buttons stand inside its band, clear of the rows above and below.
    b->setScale(kRowButtonScale);
    b->setPosition(x, kCellHeight / 2);
    menu->addChild(b.get(), 1);
  };
  if (listMode_ == Requests) {
    add(rowButton("icon_blue.png", fnd::localized("friend_text1"), [this](eng::MenuItem* i) { pushAccept(i); }), 400);
    add(rowButton("icon_yellow.png", fnd::localized("friend_text2"), [this](eng::MenuItem* i) { pushDenial(i); }), 450);
  } else {
    add(rowButton("icon_yellow.png", fnd::localized("friend_text3"), [this](eng::MenuItem* i) { pushDelete(i); }), 440);
    add(rowButton("icon_blue.png", fnd::localized("friend_text4"), [this](eng::MenuItem* i) { pushVisit(i); }), 203);
    add(rowButton(row.get("favorite").boolValue() ? "heart_full.png" : "heart_empty.png", "",
                  [this](eng::MenuItem* i) { pushFavorite(i); }),
        165);
  }
  return node;
}

fnd::RefPtr<eng::TableViewCell> VLUIFriendLayer::table(eng::TableView& table, unsigned index) {
  fnd::RefPtr<eng::TableViewCell> cell = table.dequeueCell();
  if (!cell) cell = eng::TableViewCell::create();
  // A reused cell still holds the content of another row, which would show through the new one.
  cell->removeAllChildren();
  const unsigned n = unsigned(sortedFriendList_.size());
  // Blank cells take the lowest indexes and so lie under the rows. With two rows, indexes 0 to 3
  // are blank and 4 and 5 show elements 0 and 1; with ten, only index 0 is blank.
  const unsigned empty = n > 3 ? 1 : 4;
  if (index >= empty && index - empty < n) cell->addChild(rowNode(sortedFriendList_[index - empty]).get(), 0, 1);
  return cell;
}

// ---------------------------------------------------------------------------------------------
// Actions

void VLUIFriendLayer::pushFavorite(eng::MenuItem* item) {
  if (!isInputEnabled() || loading_.showing()) return;
  const fnd::Value* row = rowOf(item);
  if (!row) return;
  social::play("button_tap1.caf");
  const bool now = !row->get("favorite").boolValue();
  for (fnd::Value* r : {storedRow(code(*row))})
    if (r) r->mutableDict()->set("favorite", now);
  for (fnd::Value& r : sortedFriendList_)
    if (code(r) == code(*row)) r.mutableDict()->set("favorite", now);
  // The next tap reads its state from the button, so the button needs the new value too. The
  // change is made on a copy because row points into the data that setUserData replaces.
  fnd::Value copy = *row;
  copy.mutableDict()->set("favorite", now);
  item->setUserData(copy);
  if (auto* image = dynamic_cast<eng::ImageMenuItem*>(item)) {
    const char* heart = now ? "heart_full.png" : "heart_empty.png";
    auto normal = social::picture(heart), pressed = social::picture(heart);
    pressed->setScale(1.05f);
    image->setNormalImage(normal.get());
    image->setSelectedImage(pressed.get());
  }
}

void VLUIFriendLayer::pushDelete(eng::MenuItem* item) {
  if (!isInputEnabled() || loading_.showing()) return;
  const fnd::Value* row = rowOf(item);
  if (!row) return;
  social::play("button_tap2.caf");
  // Keeps the row while the dialog is open; the answer arrives later in confirmDeleteOK or
  // confirmDeleteNO, and both clear it.
  selectedUserInfo_ = *row;
  auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized("n122title"), fnd::localized("n122content"));
  dialog->setOkCancelCallback(this, &VLUIFriendLayer::confirmDeleteOK, &VLUIFriendLayer::confirmDeleteNO);
  addChild(dialog.get(), 999);
}

void VLUIFriendLayer::confirmDeleteNO() {
  social::play("button_tap1.caf");
  selectedUserInfo_.reset();
}

void VLUIFriendLayer::confirmDeleteOK() {
  // With no row kept there is nothing to delete, so a second OK does nothing.
  if (!selectedUserInfo_) return;
  social::play("button_tap1.caf");
  fnd::Value row = *selectedUserInfo_;
  selectedUserInfo_.reset();
  runAnswer(row, kRemove);
}

void VLUIFriendLayer::pushAccept(eng::MenuItem* item) {
  if (!isInputEnabled() || loading_.showing()) return;
  if (const fnd::Value* row = rowOf(item)) {
    social::play("button_tap1.caf");
    runAnswer(*row, kAccept);
  }
}

void VLUIFriendLayer::pushDenial(eng::MenuItem* item) {
  if (!isInputEnabled() || loading_.showing()) return;
  if (const fnd::Value* row = rowOf(item)) runAnswer(*row, kDeny);
}

// The request runs 0.02 s after the overlay shows, on the main thread (it waits up to 5 s).
void VLUIFriendLayer::runAnswer(const fnd::Value& row, int kind) {
  loading_.show(*this);
  // The row is captured by value because the button that held it may be gone by the time this
  // runs, or goes when reloadTable redraws the cells.
  scheduleOnce("answer", [this, row, kind](float) {
    NetworkClass* n = VLUtil::sharedNetWork();
    const std::string c = code(row);
    bool ok = false;
    if (n) ok = kind == kRemove ? n->beginDeleteFriend(row) : kind == kAccept ? n->beginAcceptFriend(row) : n->beginDenyFriend(row);
    // A refused call and a missing network object end alike: an error dialog, with the stored and
    // shown rows unchanged.
    if (!ok) {
      beginConnectionError();
    } else if (kind == kAccept) {
      // The accepted friend stays in the store with apply at 0, so the Friends list admits it at
      // its next filterData. That is why removeRow leaves the store alone here.
      if (fnd::Value* stored = storedRow(c)) stored->mutableDict()->set("apply", 0);
      removeRow(c, false);
      reloadTable();
      // The request's notice on the activity board goes with it.
      if (UserData* d = VLUtil::sharedUserData()) {
        // Held for both the search and the erase, since the notices are shared data with a lock of
        // their own.
        std::lock_guard<std::recursive_mutex> lock(d->activityDataLock());
        fnd::Array& notices = d->activityData();
        const std::string isu = row.get("isu").stringValue();
        for (auto it = notices.rbegin(); it != notices.rend(); ++it)
          if (it->get("isu").stringValue() == isu && it->get("event_id").intValue() == 1) {
            // A reverse iterator's base() is one element further on, so next(it).base() is the
            // element itself: for a match at index 1, it.base() is index 2 and next(it).base() is
            // index 1. The erase makes the iterators invalid, so the loop must stop here and only
            // the latest match goes.
            notices.erase(std::next(it).base());
            break;
          }
      }
      social::okDialog(*this, "n105title", "n105content", kDialogZ);
    } else {
      if (kind == kRemove) social::play("button_tap2.caf");
      // A removed friend or denied request leaves the store as well, so filterData cannot bring it
      // back.
      removeRow(c, true);
      reloadTable();
      social::okDialog(*this, kind == kRemove ? "n104title" : "n106title", kind == kRemove ? "n104content" : "n106content",
                       kDialogZ);
    }
    loading_.hide();
  }, 0.02f);
}

void VLUIFriendLayer::pushVisit(eng::MenuItem* item) {
  if (!isInputEnabled() || loading_.showing()) return;
  WorldMapScene* map = worldMap_.get();
  const fnd::Value* row = rowOf(item);
  if (!map || !row) return;
  social::play("button_tap1.caf");
  // Removing the layer can destroy the button that holds the row and the layer itself. The row and
  // a reference to the map are therefore taken into locals first, and nothing after the removal
  // touches a member.
  fnd::Value chosen = *row;
  fnd::RefPtr<WorldMapScene> keep(map);
  removeFromParentAndCleanup(true);
  keep->callbackFriendCore(chosen);
}

void VLUIFriendLayer::pushUpdate() {
  // The button is also off while it rests after a download, and that has to stop a refresh too.
  if (!isInputEnabled() || loading_.showing() || !updateMenu_->isEnabled()) return;
  VLUtil::logEvent("f_list_update");
  social::tint(updateMenu_, 166);
  prepareData(true);
}

void VLUIFriendLayer::pushCancel() {
  if (!isInputEnabled() || loading_.showing()) return;
  social::play("button_tap2.caf");
  removeFromParentAndCleanup(true);
}

void VLUIFriendLayer::beginConnectionError() { social::connectionError(*this, kDialogZ); }

void VLUIFriendLayer::onExit() {
  if (tableView_ && positionToken_ >= 0) {
    tableView_->container()->removePositionObserver(positionToken_);
    // Tells the destructor that the observer is already gone.
    positionToken_ = -1;
  }
  loading_.hide();
  if (User* u = VLUtil::sharedUser()) u->saveSettings();
  VLUILayer::onExit();
  restoreOpenerInput();
}
