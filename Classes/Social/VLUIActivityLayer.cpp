/*
 * Lists the player's activity records in a table laid over the opening layer. prepareData either
 * lists the stored records at once or starts two downloads that checkDownloadList polls; once the
 * lists have arrived, filterData sorts the shared records and createList copies them into all_,
 * which the table callbacks read. A row about a waiting friend request carries a button that opens
 * the request page, and closing that page rebuilds the list. Opening the board also pays any
 * jewels due for players who entered the player's code.
 */
#include "Social/VLUIActivityLayer.h"

#include <algorithm>

#include "Data/BalanceSum.h"
#include "Data/UserData.h"
#include "Farm/VLTileBaseClass.h"
#include "Social/AppliedCount.h"
#include "Social/VLUIFriendLayer.h"
#include "UILayers/VLUImessageWindowLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/ColorLayer.h"
#include "engine/Menu.h"
#include "engine/SpriteFrame.h"
#include "foundation/Bundle.h"
#include "foundation/DateFormatter.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "tessaly/NetworkClass.h"

namespace {
constexpr const char* kLog = "activity";
constexpr eng::Size kCell{456, 50};
constexpr int kErrorZ = 2999;
constexpr float kAcceptWidth = 240 * 0.3f;  // the accept button: "help_butt.png" at 0.3 in x

// A row without a date counts as older than any real one, so the newest-first sort puts it last.
double updateOf(const fnd::Value& row) {
  const fnd::Value& u = row.get("update");
  return u.isDate() ? u.date()->sinceReference2001() : -1e18;
}

// The player's friend row that an activity names: its "isu" is matched with the friend rows'
// own "isu" (the friend dictionary is keyed by code).
const fnd::Value* friendOf(const fnd::Value& activity) {
  const std::string isu = activity.get("isu").stringValue();
  User* user = VLUtil::sharedUser();
  // An empty "isu" is turned away because it could equal the empty "isu" of some friend row.
  if (!user || isu.empty()) return nullptr;
  const fnd::Value& byCode = user->friendDictionary();
  if (const fnd::Dict* d = byCode.dict()) {
    for (const auto& entry : *d)
      if (entry.second.get("isu").stringValue() == isu) return &entry.second;
    // Only when no row's "isu" matches is the value tried as a dictionary key. The result points
    // into the dictionary, so use it at once and do not keep it across a change of the friend
    // list.
    if (const fnd::Value* direct = d->find(isu)) return direct;
  }
  return nullptr;
}
}  // namespace

fnd::RefPtr<VLUIActivityLayer> VLUIActivityLayer::layerWithLayer(VLUILayer* opener) {
  auto layer = fnd::makeRef<VLUIActivityLayer>();
  layer->initWithLayer(opener);
  return layer;
}

VLUIActivityLayer::~VLUIActivityLayer() {
  lifetime_.end();
  // The table is reference-counted and may outlive this layer, so its bare pointers back to it are
  // cut here.
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

bool VLUIActivityLayer::initWithLayer(VLUILayer* opener) {
  if (!VLUILayer::init()) return false;
  openOver(opener);
  // The accept button's picture is a frame of the title's sheet.
  eng::FrameCache::shared().addSpriteFramesWithFile("mirel_title.plist", "mirel_title.pvr.ccz");
  const eng::Size win = VLUtil::winSize();
  addChild(eng::ColorLayer::create({0, 0, 0, 120}).get(), 1);
  bg_ = eng::Node::create();
  bg_->setContentSize({480, 320});
  bg_->setAnchorPoint({0.5f, 0.5f});
  bg_->setPosition(win.width / 2, win.height / 2);
  addChild(bg_.get(), 1);
  auto board = social::picture("activity_board.png");
  board->setAnchorPoint({0.5f, 0});
  board->setPosition(240, 3.2f);
  bg_->addChild(board.get(), 4);
  auto menu = eng::Menu::create();
  menu->setPosition(0, 0);
  bg_->addChild(menu.get(), 6);
  auto update = social::button("refresh_button.png", [this](eng::MenuItem*) { pushUpdate(); }, true);
  update->setScale(0.75f);
  update->setPosition(390, 294.4f);
  menu->addChild(update.get(), 11);
  // A bare pointer: the menu keeps the button alive.
  updateMenu_ = update.get();
  auto exit = social::button("exit_button.png", [this](eng::MenuItem*) { pushCancel(); });
  // Off the pad this shifts the button by the page's own margin, keeping it near the window's
  // corner. In a 568 x 320 window corner is (44, 0), the button's x is 496 on the page and 540 in
  // the window, 28 from the right edge, just as in a 480-wide window.
  const eng::Vec2 corner = VLUtil::isPad() ? eng::Vec2{} : eng::Vec2{bg_->position().x - 240, bg_->position().y - 160};
  exit->setPosition(452 + corner.x, 293 + corner.y);
  menu->addChild(exit.get(), 1, 1);
  auto tab = social::picture("activity_tab.png");
  tab->setPosition(64.8f, 282.9f);
  auto tabText = social::label(fnd::localized("act_text2"), 16);
  tabText->setPosition(tab->contentSize().width / 2, tab->contentSize().height / 2);
  tab->addChild(tabText.get(), 5);
  bg_->addChild(tab.get(), 5);
  auto header = social::boxLabel(fnd::localized("act_text1"), {450, 40}, 14, eng::HAlign::Center);
  header->setPosition(240, 230.1f);
  bg_->addChild(header.get(), 5);
  tableView_ = eng::TableView::create(this, {456, 195.2f});
  tableView_->setDelegate(this);
  tableView_->setDirection(eng::ScrollView::Direction::Vertical);
  // Cell 0 lies at the bottom and the last cell at the top; createList and the blank cells depend
  // on this.
  tableView_->setVerticalFillOrder(eng::TableView::FillOrder::BottomUp);
  // The table is a child of the layer, not of bg_, so the page's margin is added by hand. The
  // place is remembered because pushAccept moves the table away and cancelAccept brings it back.
  tablePosition_ = {bg_->position().x - 240 + 12, bg_->position().y - 160 + 15};
  tableView_->setPosition(tablePosition_);
  addChild(tableView_.get(), 5);
  // Must follow the creation of the table and the refresh button, since prepareData uses both.
  prepareData(false);
  checkAppliedBonus();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Lists

void VLUIActivityLayer::prepareData(bool force) {
  const UserData* d = VLUtil::sharedUserData();
  const fnd::Date epoch = fnd::Date::fromUnix(0), now = fnd::Date::now();
  // A list with no recorded download date counts from 1970 and so is always too old. One stale
  // list is enough to fetch both.
  const bool old = d && (now - d->friendPlistUpdateDate().value_or(epoch) > kListAge ||
                         now - d->activityPlistUpdateDate().value_or(epoch) > kListAge);
  if (!force && !old) {
    filterData();
    return;
  }
  loading_.show(*this);
  updateMenu_->setEnabled(false);
  // The downloads begin on a later tick, not inside this call. checkDownloadList waits for that
  // tick.
  scheduleOnce("beginDownload", [](float) {
    if (NetworkClass* n = VLUtil::sharedNetWork()) {
      n->beginDownloadFriendList();
      n->beginDownloadActivityList();
    }
  }, 0.02f);
  schedule("checkDownloadList", [this](float) { checkDownloadList(); }, 0.05f);
}

void VLUIActivityLayer::checkDownloadList() {
  // Until the downloads have begun, the flags may still hold the previous round's outcome, and
  // reading them would end the wait too early.
  if (isScheduled("beginDownload")) return;
  NetworkClass* n = VLUtil::sharedNetWork();
  // A missing network client counts as a failure, so the polling ends with the error dialog
  // instead of going on forever.
  const DownloadFlag f = n ? n->downloadFlagFriendList() : DownloadFlag::Failed;
  const DownloadFlag a = n ? n->downloadFlagActivityList() : DownloadFlag::Failed;
  auto ended = [](DownloadFlag x) { return x == DownloadFlag::Done || x == DownloadFlag::Empty || x == DownloadFlag::Failed; };
  if (f == DownloadFlag::Done && a == DownloadFlag::Done) {
    if (User* u = VLUtil::sharedUser()) u->saveSettings();
    unschedule("checkDownloadList");
    loading_.hide();
    filterData();
    afterDownload(false);
  } else if (f == DownloadFlag::Failed || a == DownloadFlag::Failed) {
    // One failure ends the wait even if the other list is still loading. filterData is not run, so
    // the table redraws the rows all_ already had.
    unschedule("checkDownloadList");
    loading_.hide();
    afterDownload(true);
  } else if (ended(f) && ended(a)) {
    // One list done and the other empty: what arrived is kept and listed.
    unschedule("checkDownloadList");
    loading_.hide();
    if (User* u = VLUtil::sharedUser()) u->saveSettings();
    filterData();
    afterDownload(false);
  }
}

// Ends every download round. The button rests after a failure as well, and that rest is what
// finally undoes the disabling done in prepareData.
void VLUIActivityLayer::afterDownload(bool error) {
  reloadTable();
  if (error) social::connectionError(*this, kErrorZ);
  social::restRefreshButton(*this, updateMenu_, kRefreshPause);
}

void VLUIActivityLayer::enableUpdateButton() { social::enableRefreshButton(updateMenu_); }

void VLUIActivityLayer::filterData() {
  if (UserData* d = VLUtil::sharedUserData()) {
    // Sorts the shared records in place, hence the lock. The stable sort keeps the order of rows
    // with equal times.
    std::lock_guard<std::recursive_mutex> lock(d->activityDataLock());
    std::stable_sort(d->activityData().begin(), d->activityData().end(),
                     [](const fnd::Value& a, const fnd::Value& b) { return updateOf(a) > updateOf(b); });
  }
  createList();
}

void VLUIActivityLayer::createList() {
  all_.clear();
  UserData* d = VLUtil::sharedUserData();
  if (d) {
    std::lock_guard<std::recursive_mutex> lock(d->activityDataLock());
    // Reversed because the table fills upwards: records dated 3, 2, 1 are stored as 1, 2, 3, and
    // the newest is drawn at the top.
    all_.assign(d->activityData().rbegin(), d->activityData().rend());
  }
  // Removed on each rebuild, so the notice neither doubles nor stays once there are rows.
  bg_->removeChildByTag(kEmptyTextTag);
  if (all_.empty()) {
    auto text = social::boxLabel(fnd::localized("act_text8"), {380, 40}, 16, eng::HAlign::Center);
    text->setPosition(240, 170);
    bg_->addChild(text.get(), 25, kEmptyTextTag);
  }
  reloadTable();
}

// ---------------------------------------------------------------------------------------------
// Rows

std::string VLUIActivityLayer::dateStringWithInfo(const fnd::Value& row) const {
  const fnd::Value& u = row.get("update");
  return u.isDate() ? fnd::DateFormatter("MM/dd HH:mm").string(*u.date()) : std::string();
}

std::string VLUIActivityLayer::friendName(const fnd::Value& row) {
  const fnd::Value* f = friendOf(row);
  if (!f) return fnd::localized("friend_farm_unnamed");
  std::string name = social::farmName(*f);
  const std::string code = f->get("code").stringValue();
  if (!code.empty()) name = fnd::str::format("%@ (%@)", {name, code});
  return name;
}

std::string VLUIActivityLayer::rowText(const fnd::Value& row) const {
  const int kind = row.get("event_id").intValue();
  // Kinds 1 to 4 map to these in order; "act_text4" is absent because it labels the accept button.
  // Each format receives the date first and the friend's name second, and so does the fallback for
  // other kinds.
  const char* keys[] = {"act_text3", "act_text5", "act_text6", "act_text7"};
  const std::string format = kind >= 1 && kind <= 4 ? fnd::localized(keys[kind - 1]) : "%@\nUnknown Activity:%@";
  return fnd::str::format(format, {dateStringWithInfo(row), friendName(row)});
}

// The list's top row at the top of the view: the container as low as the table lets it go.
float VLUIActivityLayer::tableViewDefaultPosition() {
  // With cells 50 high, five activities make six cells, 300 in all, so the offset is 195.2 - 300 =
  // -104.8. A list shorter than the view gets a positive offset, which lifts it to the top.
  return tableView_->viewSize().height - float(numberOfCellsInTableView(*tableView_)) * cellSizeForTable(*tableView_).height;
}

void VLUIActivityLayer::reloadTable() {
  tableView_->reloadData();
  // Set after the reload, as the number of cells may have changed.
  tableView_->setContentOffset({0, tableViewDefaultPosition()});
}

unsigned VLUIActivityLayer::numberOfCellsInTableView(eng::TableView&) {
  const unsigned n = unsigned(all_.size());
  // Adds blank cells at the bottom: counts of 0, 1, 2 and 3 give 2, 3, 3 and 4 cells. table() must
  // use the same number of blanks.
  return n >= 2 ? n + 1 : n + 2;
}

fnd::RefPtr<eng::TableViewCell> VLUIActivityLayer::table(eng::TableView& table, unsigned index) {
  fnd::RefPtr<eng::TableViewCell> cell = table.dequeueCell();
  if (!cell) cell = eng::TableViewCell::create();
  // A reused cell still holds another row's text and perhaps its button.
  cell->removeAllChildren();
  const unsigned n = unsigned(all_.size());
  const unsigned empty = n >= 2 ? 1 : 2;
  // The blank cells are tested first, so the unsigned subtraction cannot wrap. With three
  // activities, index 0 is blank and 1 to 3 show all_[0] to all_[2].
  if (index < empty || index - empty >= n) return cell;
  const fnd::Value& row = all_[index - empty];
  auto node = eng::Node::create();
  auto line = social::picture("activity_line.png");
  // The separator along the row's foot.
  line->setPosition(kCell.width / 2, 2);
  node->addChild(line.get(), 1);
  const int kind = row.get("event_id").intValue();
  // Only kind 1 can offer the button, and only while the friend row's "apply" is 1.
  const fnd::Value* f = kind == 1 ? friendOf(row) : nullptr;
  const bool acceptable = f && f->get("apply").intValue() == 1;
  eng::Size box = kind >= 1 && kind <= 4 ? eng::Size{kCell.width * 0.9f, kCell.height * 0.65f}
                                         : eng::Size{kCell.width, kCell.height * 0.63f};
  // A row with the accept button keeps its text clear of the button. The text wraps onto the
  // row's two lines and shrinks where it needs to, so that it is read whole.
  if (acceptable) box.width = kCell.width - 30 - kAcceptWidth - 4;
  auto text = social::boxLabel(rowText(row), box, 14, eng::HAlign::Left);
  text->setAnchorPoint({0, 1});
  // The anchor is the top left corner, so the box's foot stays at y 20 whatever its height: 52.5 -
  // 32.5 for the known kinds.
  text->setPosition(30, 20 + box.height);
  text->fitInto(box);
  node->addChild(text.get(), 5);
  if (acceptable) {
    auto normal = social::picture("help_butt.png"), pressed = social::picture("help_butt.png");
    normal->setScaleX(0.3f);
    normal->setScaleY(0.5f);
    // The pressed picture is 1.1 times the normal scale on both axes, with the same shift as in
    // social::button.
    pressed->setScaleX(0.33f);
    pressed->setScaleY(0.55f);
    pressed->setPosition(-2, -2);
    auto accept = eng::ImageMenuItem::create(normal.get(), pressed.get(), [this](eng::MenuItem* i) { pushAccept(i); });
    const eng::Size ps = normal->contentSize();
    // The pictures are scaled but the item is not, so its size is set to match the drawn button.
    accept->setContentSize({ps.width * 0.3f, ps.height * 0.5f});
    accept->setAnchorPoint({0, 0.5f});
    // With a picture 240 wide the button is 72 wide and starts at x 384. The text box beside it is
    // 350 wide from x 30 and ends at 380, leaving a gap of 4.
    accept->setPosition(kCell.width - ps.width * 0.3f, kCell.height / 2);
    // pushAccept reads this back as exactly fnd::Value; with any other type stored here the tap
    // would do nothing.
    accept->setUserData(row);
    auto l = social::label(fnd::localized("act_text4"), 14);
    l->setPosition(ps.width * 0.15f, ps.height * 0.25f);
    l->fitInto({ps.width * 0.3f - 8, ps.height * 0.5f - 4});
    accept->addChild(l.get(), 5);
    auto menu = eng::Menu::create({accept.get()});
    menu->setPosition(0, 0);
    node->addChild(menu.get(), 5);
  }
  cell->addChild(node.get(), 0, 1);
  return cell;
}

// ---------------------------------------------------------------------------------------------
// Buttons

void VLUIActivityLayer::pushAccept(eng::MenuItem* item) {
  if (!isInputEnabled() || !item) return;
  const auto* row = std::any_cast<fnd::Value>(&item->userData());
  if (!row) return;
  targetFriend_ = *row;
  auto requests = VLUIFriendLayer::layerWithLayer(this, VLUIFriendLayer::Requests);
  requests->setCallback(this, &VLUIActivityLayer::cancelAccept);
  addChild(requests.get(), kRequestsZ);
  // While input is off, pushUpdate, pushCancel and further accepts return at once; cancelAccept
  // turns it on again.
  setIsInputEnabled(false);
  // Moves the table far outside the window while the request page is open.
  tableView_->setPosition(10000, -10000);
}

void VLUIActivityLayer::cancelAccept() {
  setIsInputEnabled(true);
  tableView_->setPosition(tablePosition_);
  // Rebuilding looks the friend rows up again, so a request that is no longer waiting loses its
  // button.
  createList();
}

void VLUIActivityLayer::pushUpdate() {
  // Refuses a tap during a download and also during the rest that follows one.
  if (!isInputEnabled() || loading_.showing() || !updateMenu_->isEnabled()) return;
  social::play("button_tap1.caf");
  VLUtil::logEvent("activity_update");
  social::tint(updateMenu_, 166);
  prepareData(true);
}

void VLUIActivityLayer::pushCancel() {
  if (!isInputEnabled() || loading_.showing()) return;
  social::play("button_tap2.caf");
  // Holds the farm before the removal below, which may destroy this layer; after it only this
  // local is used, no member.
  fnd::RefPtr<VLTileBaseClass> farm(dynamic_cast<VLTileBaseClass*>(sendLayer()));
  // Stops the resting button's timer, whose callback would otherwise use a button that may be
  // gone.
  unscheduleAllSelectors();
  removeFromParentAndCleanup(true);
  if (farm) {
    farm->changeDefaultMode();
    farm->windowMake();
  }
}

void VLUIActivityLayer::checkAppliedBonus() {
  NetworkClass* n = VLUtil::sharedNetWork();
  UserData* d = VLUtil::sharedUserData();
  if (!n || !d) return;
  const int32_t count = n->beginRequestFirstAppliedCount();
  const int32_t paid = d->lastFirstUserAppliedCount();
  if (social::judgeAppliedCount(paid, count, "applied codes") != social::AppliedCountAnswer::Pays) return;
  // Only the difference is paid. With 3 already paid and 5 counted, 2 jewels are added and the
  // record moves to 5, from which the next difference is taken.
  const int32_t due = count - paid;
  d->setLastFirstUserAppliedCount(count);
  d->setJewel(balance::sum(d->Jewel(), due, "the jewel balance"));
  d->setTotal_jewel_gained(balance::sum(d->total_jewel_gained(), due, "the jewels gained"));
  fnd::logInfo(kLog, due, " jewels for players who entered the player's code");
  removeChildByTag(kMessageTag);
  auto message = VLUImessageWindowLayer::create();
  message->initWithMessage(this, fnd::localized("n148title"), fnd::str::format(fnd::localized("n148content"), {due, due}));
  addChild(message.get(), VLUImessageWindowLayer::kZOrder, kMessageTag);
  if (auto* farm = dynamic_cast<VLTileBaseClass*>(sendLayer())) farm->statusUp2();
}

void VLUIActivityLayer::onExit() {
  restoreOpenerInput();
  // The spinner sits on the platform view and would keep turning over the next screen if it were
  // not taken down here.
  loading_.hide();
  VLUILayer::onExit();
}
