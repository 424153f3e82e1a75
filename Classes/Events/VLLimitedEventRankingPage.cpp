/*
 * Shows an event's ranking as a scrolling list with two tabs, the top ranks and the ranks around
 * the player, and can offer a farm visit from each row. requstList asks the server for rows of the
 * tab in mode_: a first batch while its list is empty, else the ranks above or below it as addTop_
 * says. The reply passes through takeReply, is added to dataSource_ by one of the two completion
 * methods, and is drawn by the table callbacks. Callers start the loading state and disable the
 * layer before requstList, and takeReply ends both on success. First batches are also cached in
 * the User for the next opening.
 */
#include "Events/VLLimitedEventRankingPage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Data/UserData.h"
#include "Events/EventLinks.h"
#include "MiniGame/EventRank.h"
#include "MiniGame/MySingleTon.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "engine/Director.h"
#include "foundation/Bundle.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "tessaly/NetworkClass.h"

namespace {
constexpr const char* kLog = "LimitedEvent";
constexpr eng::Color3B kTinted{166, 166, 166};
// The tab buttons' distance, and the points column's room (seven figures at 16 points).
constexpr float kTabStep = 115, kPointsWidth = 72;
// The event whose rows the User's two caches hold, shared by every instance of the page. It starts
// at -1 in each run, so the first page opened for an ordinary event id discards whatever rows the
// User still carries. It returns a reference because callers assign through it.
int& cachesEvent() {
  static int id = -1;
  return id;
}

// Tab 0 is the list of top ranks, the other tab the ranks around the player. Without a user there
// is nothing cached, and storeCache then drops the rows silently.
fnd::Value cacheOf(int tab) {
  User* user = VLUtil::sharedUser();
  if (!user) return {};
  return tab == 0 ? user->limitedEventRankingAll() : user->limitedEventRankingSelf();
}
void storeCache(int tab, const fnd::Array& rows) {
  User* user = VLUtil::sharedUser();
  if (!user) return;
  if (tab == 0) user->setLimitedEventRankingAll(fnd::Value(rows));
  else user->setLimitedEventRankingSelf(fnd::Value(rows));
}

fnd::RefPtr<eng::TextLabel> rowLabel(const std::string& text, float size, eng::Vec2 anchor, eng::Vec2 at) {
  auto l = eng::TextLabel::create(text, VLUtil::defaultFontName(), size);
  l->setColor({0, 0, 0});
  l->setAnchorPoint(anchor);
  l->setPosition(at);
  return l;
}
}  // namespace

int VLLimitedEventRankingPage::cachedEventId() { return cachesEvent(); }

// Null when the frame cannot be set up, so the caller must check before adding the page to
// anything.
fnd::RefPtr<VLLimitedEventRankingPage> VLLimitedEventRankingPage::layerWithTopMenu(VLUILayer* topMenu, bool friendsFarm,
                                                                                  int eventId) {
  auto page = fnd::makeRef<VLLimitedEventRankingPage>();
  if (!page->initWithTopMenu(topMenu, friendsFarm, eventId)) return nullptr;
  return page;
}

// Ending the lifetime first turns late server replies, button taps and scroll events into no-ops.
// The table holds plain pointers to this page as its data source and delegate, so they are cleared
// in case something else still keeps the table alive. tableView_ is null if the set-up stopped
// early.
VLLimitedEventRankingPage::~VLLimitedEventRankingPage() {
  lifetime_.end();
  if (tableView_) tableView_->setDataSource(nullptr), tableView_->setDelegate(nullptr);
}

bool VLLimitedEventRankingPage::initWithTopMenu(VLUILayer* topMenu, bool friendsFarm, int eventId) {
  const eng::Color4B screen = VLUtil::isPad() ? eng::Color4B{0, 0, 0, 120} : eng::Color4B{237, 232, 216, 255};
  if (!initFrame(topMenu, "friend_list_background.jpg", screen, {480, 320})) return false;
  MySingleTon::addSheet("mirel_title");  // the load-more rows' button
  friendsfarm_ = friendsFarm;
  currentEventID_ = eventId;
  const eng::Size s = pageSize();
  // A line of 18 points is taller than 20: the box holds it whole.
  auto title = eng::TextLabel::create(fnd::localized("limited_event5"), {200, 24}, eng::HAlign::Left, eng::VAlign::Center,
                                      VLUtil::defaultFontName(), 18);
  title->setColor(kBlack);
  title->setAnchorPoint({0, 0.5f});
  title->setPosition(20, s.height - 22);
  base_->addChild(title.get(), 5);
  addOutlined(fnd::localized("limited_event28"), 14, {255, 0, 0}, kWhite, {0, 0.5f}, {150, s.height - 22}, 5);
  addCloseButton(18)->setPosition(s.width - 28 - 20, s.height - 27 - 20);
  const char* tabs[2] = {"limited_event29", "limited_event30"};
  for (int t = 0; t < 2; ++t) {
    // With a page 480 wide the two tabs stand at x 230 and 345.
    tabMenu_[t] = addButton("button_01.png", 20 + t, [this, t] { changeRankingType(t); }, fnd::localized(tabs[t]), 12);
    // Side by side, a button's width apart, the second clear of the exit button.
    tabMenu_[t]->setPosition(s.width - 250 + kTabStep * float(t), s.height - 62);
  }
  tintTabs();
  addPlain(fnd::localized("limited_event2"), 12, kBlack, {0, 0.5f}, {20, 0.5625f * s.height + 20}, 5);
  addPlain(fnd::localized("friend_text14"), 12, kBlack, {0, 0.5f}, {120, 0.5625f * s.height + 20}, 5);
  // The scroll track stands at the list's right edge, as tall as the list, with its knob on it.
  const float listH = 0.5625f * s.height;
  scrollBar_ = VLUtil::pictureOrEmpty("slider_bar.png");
  const eng::Size bar = scrollBar_->contentSize();
  // A picture without a size keeps its scale, as there is nothing to divide by.
  if (bar.width > 0 && bar.height > 0) scrollBar_->setScaleX(8 / bar.width), scrollBar_->setScaleY(listH / bar.height);
  scrollBar_->setAnchorPoint({1, 0});
  scrollBar_->setPosition(s.width - 4, 8);
  base_->addChild(scrollBar_.get(), 6);
  scrollKnob_ = VLUtil::pictureOrEmpty("slider_button.png");
  const eng::Size knob = scrollKnob_->contentSize();
  const float knobH = 26;
  if (knob.width > 0 && knob.height > 0) scrollKnob_->setScaleX(12 / knob.width), scrollKnob_->setScaleY(knobH / knob.height);
  // The limits are positions of the knob's centre, so half its height is taken off at each end.
  // For a page 320 high the list is 180 high: the upper limit is 8 + 180 - 13 = 175 and the lower
  // one 8 + 13 + 3 = 24.
  scrollBarLimitUp_ = 8 + listH - knobH / 2;
  scrollBarLimitBottom_ = 8 + knobH / 2 + 3;
  scrollKnob_->setPosition(s.width - 8, scrollBarLimitUp_);
  base_->addChild(scrollKnob_.get(), 7);

  tableView_ = eng::TableView::create(this, {510, 0.5625f * s.height});
  tableView_->setDelegate(this);
  tableView_->setDirection(eng::ScrollView::Direction::Vertical);
  tableView_->setVerticalFillOrder(eng::TableView::FillOrder::TopDown);
  tableView_->setPosition(0, 8);
  tableView_->onScroll = lifetime_.guard([this](eng::ScrollView&) { updateScrollKnob(); });
  base_->addChild(tableView_.get(), 4);

  // A cache filled for another event is not this event's.
  if (cachesEvent() == eventId) {
    for (int t = 0; t < 2; ++t)
      if (const fnd::Array* rows = cacheOf(t).array()) dataSource_[t] = *rows;
  } else {
    // Both lists are emptied before the id changes, or another event's rows would pass as this
    // one's. dataSource_ stays empty on this path, which leads to the fetch below.
    storeCache(0, {});
    storeCache(1, {});
    cachesEvent() = eventId;
  }
  UserData* st = VLUtil::sharedUserData();
  // With no user data or no recorded date the age is unknown and counts as stale, so the rows are
  // fetched.
  const bool stale = !st || !st->limitedEventUpdateRankingDate() ||
                     fnd::Clock::shared().now() - *st->limitedEventUpdateRankingDate() > kCacheSeconds;
  if (dataSource_[0].empty() || stale) {
    // A stale top list is fetched again from its start, not continued below old rows.
    dataSource_[0].clear();
    if (st) st->setLimitedEventUpdateRankingDate(fnd::Clock::shared().now());
    // Loading starts before reloadData, so the empty list shows no cells instead of a load-more
    // row. Both calls also come before requstList, which completes at once when there is no
    // network client; started later, the loading state would never be ended.
    beginNowLoading();
    disableLayer();
    tableView_->reloadData();
    requstList();
  } else {
    tableView_->reloadData();
  }
  return true;
}

void VLLimitedEventRankingPage::tintTabs() {
  for (int t = 0; t < 2; ++t)
    if (tabMenu_[t]) tabMenu_[t]->setColor(t == mode_ ? kWhite : kTinted);
}

// The count must agree with the index mapping in table(). Ten rows with both flags set give 12
// cells: 0 loads higher ranks, 1 to 10 are rows 0 to 9, and 11 loads lower ranks. An empty list
// that is not loading gets one cell, whose button asks for the first batch again.
unsigned VLLimitedEventRankingPage::numberOfCellsInTableView(eng::TableView&) {
  const fnd::Array& rows = dataSource_[mode_];
  // While the first rows load the list stays empty: a load-more row over nothing would offer more
  // of a list not yet there.
  if (rows.empty()) return isLoading() ? 0 : 1;
  return unsigned(rows.size()) + (moreTop_ ? 1 : 0) + (moreBottom_ ? 1 : 0);
}

fnd::RefPtr<eng::TableViewCell> VLLimitedEventRankingPage::table(eng::TableView& table, unsigned idx) {
  fnd::RefPtr<eng::TableViewCell> cell = table.dequeueCell();
  if (!cell) cell = eng::TableViewCell::create();
  // A dequeued cell still carries the labels and buttons of the row it showed before, which would
  // otherwise show through the new ones.
  cell->removeAllChildren(true);
  const fnd::Array& rows = dataSource_[mode_];
  if (rows.empty()) {
    fillMoreRow(*cell, true);
    return cell;
  }
  // The subtraction below is unsigned, but index 0 is handled first whenever first is 1, so it
  // cannot wrap. Above rank 1 the cell stays blank rather than being left out, which keeps the
  // count and the indices of the other cells unchanged.
  const unsigned first = moreTop_ ? 1 : 0;
  if (moreTop_ && idx == 0) {
    // Hidden above rank 1: there is nothing higher.
    if (rows.front().get("rank").intValue() != 1) fillMoreRow(*cell, false);
  } else if (idx - first < rows.size()) {
    fillRow(*cell, idx - first);
  } else {
    fillMoreRow(*cell, true);
  }
  return cell;
}

void VLLimitedEventRankingPage::fillMoreRow(eng::TableViewCell& cell, bool below) {
  fnd::RefPtr<eng::Sprite> n = VLUtil::pictureOrEmpty("help_butt.png"), s = VLUtil::pictureOrEmpty("help_butt.png");
  n->setScale(0.7f);
  s->setScale(0.75f);
  // The button sits in a menu of its own inside the cell, so disabling the page's menu_ does not
  // stop it. The handler therefore asks menu_ itself, as does the visit button in fillRow.
  auto button = eng::ImageMenuItem::create(n.get(), s.get(), lifetime_.guard([this, below](eng::MenuItem*) {
    if (menu_ && menu_->isEnabled()) pushMoreMenu(below);
  }));
  auto text = rowLabel(fnd::localized("limited_event48"), 18, {0.5f, 0.5f},
                       {n->contentSize().width / 2, n->contentSize().height / 2});
  n->addChild(text.get(), 1);
  button->setAnchorPoint({0.5f, 0.5f});
  button->setPosition(240, kRowHeight / 2);
  auto menu = eng::Menu::create({button.get()});
  menu->setPosition(0, 0);
  cell.addChild(menu.get(), 1);
}

// The visit button remembers i, an index into the list as it was when the cell was filled. Any
// change to dataSource_ or mode_ must be followed by reloadData, or a button would open the farm
// of a different row.
void VLLimitedEventRankingPage::fillRow(eng::TableViewCell& cell, size_t i) {
  const fnd::Value& row = dataSource_[mode_][i];
  constexpr float mid = kRowHeight / 2;
  auto band = eng::ColorLayer::create({235, 215, 181, 180}, {470, kRowHeight - 4});
  band->setPosition(5, 2);
  cell.addChild(band.get(), 0);
  cell.addChild(rowLabel(std::to_string(row.get("rank").intValue()), 12, {0, 0.5f}, {20, mid}).get(), 1);
  if (fnd::RefPtr<eng::Sprite> icon = VLUtil::farmIconSprite(row.get("icon").intValue(), 28)) {
    icon->setPosition(85, mid);
    cell.addChild(icon.get(), 1);
  }
  const std::string code = row.get("code").isNull() ? std::string() : row.get("code").stringValue();
  const std::string name = VLUtil::farmNameOrDefault(row.get("name").isNull() ? std::string() : row.get("name").stringValue());
  const float pointsRight = friendsfarm_ ? 360.0f : 460.0f;
  // A long farm name shrinks to the room left of the widest points the server counts.
  auto nameLabel = rowLabel(name, 12, {0, 0.5f}, {120, code.empty() ? mid : mid + 7});
  // The name gets 360 - 72 - 120 = 168 points of width beside a visit button, and 460 - 72 - 120 =
  // 268 without one.
  nameLabel->fitInto({pointsRight - kPointsWidth - 120, 14});
  cell.addChild(nameLabel.get(), 1);
  if (!code.empty()) cell.addChild(rowLabel(code, 12, {0, 0.5f}, {120, mid - 7}).get(), 1);
  cell.addChild(rowLabel(std::to_string(row.get("point").intValue()), 16, {1, 0.5f}, {pointsRight, mid}).get(), 1);
  if (friendsfarm_) {
    fnd::RefPtr<eng::Sprite> n = VLUtil::pictureOrEmpty("button_01.png"), s = VLUtil::pictureOrEmpty("button_01.png");
    s->setScale(1.1f);
    auto visit = eng::ImageMenuItem::create(n.get(), s.get(), lifetime_.guard([this, i](eng::MenuItem*) {
      if (menu_ && menu_->isEnabled()) deferredInitFriend(i);
    }));
    visit->setScale(0.8f);
    visit->setPosition(420, mid);
    n->addChild(rowLabel(fnd::localized("act_text4"), 14, {0.5f, 0.5f},
                         {n->contentSize().width / 2, n->contentSize().height / 2}).get(), 1);
    auto menu = eng::Menu::create({visit.get()});
    menu->setPosition(0, 0);
    cell.addChild(menu.get(), 2);
  }
}

// Rows must stay in ascending rank order, because the first and last row decide the next range. A
// list starting at rank 25 asks upward with 15 and 25, one starting at rank 3 with 0 and 3, and
// one ending at rank 10 asks downward with 11 and 21. An empty list ignores addTop_. Without a
// client the same completion methods run with no reply, so that case ends in the error dialog like
// a failed request.
void VLLimitedEventRankingPage::requstList() {
  NetworkClass* net = VLUtil::sharedNetWork();
  fnd::Array& rows = dataSource_[mode_];
  if (!net) {
    fnd::logError(kLog, "no game-server client: the ranking cannot be asked");
    if (rows.empty()) downloadFirstRankingComplete(std::nullopt);
    else downloadRankingComplete(std::nullopt);
    return;
  }
  if (!rows.empty()) {
    // The ranks are the server's: counted in 64 bits and kept within 32, a rank at either end asks
    // for that end rather than wrapping around.
    auto within = [](int64_t rank) {
      return int(std::clamp<int64_t>(rank, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    int from, to;
    if (addTop_) {
      const int64_t first = rows.front().get("rank").intValue();
      from = within(std::max<int64_t>(first - 10, 0));
      to = within(std::max<int64_t>(first, 0));
    } else {
      const int64_t last = rows.back().get("rank").intValue();
      from = within(last + 1);
      to = within(last + 11);
    }
    // The guard drops a reply that arrives after the page is gone.
    auto done = lifetime_.guard([this](std::optional<fnd::Value> r) { downloadRankingComplete(r); });
    net->beginAsyncLimitedEventRanking(from, to, [done](std::optional<fnd::Value> r) { done(std::move(r)); },
                                       currentEventID_);
    return;
  }
  auto done = lifetime_.guard([this](std::optional<fnd::Value> r) { downloadFirstRankingComplete(r); });
  if (mode_ == kTabAroundMe)
    net->beginAsyncLimitedEventRankingSelf([done](std::optional<fnd::Value> r) { done(std::move(r)); }, currentEventID_);
  else
    net->beginAsyncLimitedEventRanking(1, 10, [done](std::optional<fnd::Value> r) { done(std::move(r)); }, currentEventID_);
}

void VLLimitedEventRankingPage::fail() {
  fnd::RefPtr<VLUIConfirmLayer> d = VLUtil::connectionErrorLayer(this);
  d->setOKCallback(VLSelector(lifetime_.guard([this] { quitLayer(); })));
  dialog_ = d;
  addChild(d.get(), kConnectionErrorZ);
}

namespace {
void takeOwnRankFrom(const fnd::Array& rows) { takeOwnEventRank(VLUtil::sharedUserData(), fnd::Value(rows), false); }
}  // namespace

// Returns null after a missing reply or one that is not an array; the layer then stays disabled
// under the error dialog, whose OK button closes the page. An empty array is a success and gives a
// non-null pointer. The pointer leads into the reply, so it is valid only as long as the caller's
// reply is.
const fnd::Array* VLLimitedEventRankingPage::takeReply(const std::optional<fnd::Value>& reply) {
  endNowLoading();
  if (!reply || !reply->array()) {
    fail();
    return nullptr;
  }
  enableLayer();
  return reply->array();
}

void VLLimitedEventRankingPage::downloadFirstRankingComplete(const std::optional<fnd::Value>& reply) {
  const fnd::Array* got = takeReply(reply);
  if (!got) return;
  // The rows go to the tab shown when the reply arrives, not the one that asked, so mode_ must not
  // change while a request runs.
  fnd::Array& rows = dataSource_[mode_];
  for (const fnd::Value& row : *got) rows.push_back(row);
  // Rows added later by the load-more buttons are not cached, so a page reopened on cached rows
  // starts again from this first batch.
  storeCache(mode_, rows);
  cachesEvent() = currentEventID_;
  if (mode_ == kTabAroundMe) takeOwnRankFrom(rows);
  tableView_->reloadData();
  tableView_->setContentOffset(tableView_->minContainerOffset());
  // Around the player, the player's own row is what the list is for: it opens in view.
  if (mode_ == kTabAroundMe) scrollOwnRowIntoView();
  updateScrollKnob();
}

// Centres the player's row, or returns false and leaves the offset alone if the list has no such
// row. For cells 40 high in a view of 180, row 8 with no cell above the rows begins 320 below the
// top, so the list scrolls 320 - 70 = 250 down from its top offset. Near either end the clamp
// stops the list from being pulled past its edge; row 0 simply shows the top.
bool VLLimitedEventRankingPage::scrollOwnRowIntoView() {
  const std::optional<size_t> own = ownEventRowIndex(VLUtil::sharedUserData(), dataSource_[mode_]);
  if (!own || !tableView_) return false;
  const float cell = cellSizeForTable(*tableView_).height;
  const float cellTop = float(*own + (moreTop_ ? 1 : 0)) * cell;
  const float centred = tableView_->minContainerOffset().y + cellTop - (tableView_->viewSize().height - cell) / 2;
  tableView_->setContentOffset(
      {0, std::clamp(centred, tableView_->minContainerOffset().y, tableView_->maxContainerOffset().y)});
  return true;
}

void VLLimitedEventRankingPage::downloadRankingComplete(const std::optional<fnd::Value>& reply) {
  const fnd::Array* replyRows = takeReply(reply);
  if (!replyRows) return;
  fnd::Array& rows = dataSource_[mode_];
  const fnd::Array& got = *replyRows;
  // Higher ranks go in front and lower ones behind, which keeps the order requstList reads its
  // next range from. addTop_ must still hold the value the request was made with.
  if (addTop_) rows.insert(rows.begin(), got.begin(), got.end());
  else rows.insert(rows.end(), got.begin(), got.end());
  if (mode_ == kTabAroundMe) takeOwnRankFrom(got);
  tableView_->reloadData();
  if (rows.size() == 10) {
    tableView_->setContentOffset(tableView_->minContainerOffset());
  } else if (!addTop_) {
    // The rows shown before stay in view: ten rows up from the bottom.
    tableView_->setContentOffset({0, std::clamp(tableView_->minContainerOffset().y + float(got.size()) * kRowHeight,
                                                tableView_->minContainerOffset().y, tableView_->maxContainerOffset().y)});
  }
  updateScrollKnob();
}

void VLLimitedEventRankingPage::pushMoreMenu(bool below) {
  disableLayer();
  beginNowLoading();
  // Set before the request, since both the range asked for and the end the rows are added to
  // depend on it.
  addTop_ = !below;
  requstList();
}

void VLLimitedEventRankingPage::changeRankingType(int tab) {
  if (tab == mode_ || tab < 0 || tab > 1) return;
  // The offset belongs to the tab being left, so it is saved before mode_ changes; it is put back
  // after reloadData when the player returns to that tab.
  tableViewYCache_[mode_] = tableView_->contentOffset();
  mode_ = tab;
  tintTabs();
  validateMoreButton();
  addTop_ = false;
  if (!dataSource_[mode_].empty()) {
    tableView_->reloadData();
    tableView_->setContentOffset(tableViewYCache_[mode_]);
  } else {
    disableLayer();
    beginNowLoading();
    tableView_->reloadData();
    requstList();
  }
}

void VLLimitedEventRankingPage::deferredInitFriend(size_t i) {
  User* user = VLUtil::sharedUser();
  const fnd::Array& rows = dataSource_[mode_];
  if (!user || i >= rows.size()) return;
  // The visit is a hook that other code has to set. It is tested before any user state is touched,
  // so without it the page stays as it was.
  if (!EventLinks::visitRankedFarm) {
    fnd::logWarning(kLog, "the farm visit is not available; the ranking stays");
    return;
  }
  user->saveSettings();
  user->setEventMenuBack(true);
  user->setRankingIndex(int(i));
  fnd::RefPtr<eng::Node> visit = EventLinks::visitRankedFarm(rows[i], mode_ == kTabTop);
  if (!visit) return;
  fnd::RefPtr<eng::Scene> scene = eng::Scene::create();
  scene->addChild(visit.get(), 0, 0);
  eng::Director::shared().replaceScene(scene.get());
}

void VLLimitedEventRankingPage::updateScrollKnob() {
  if (!tableView_ || !scrollKnob_) return;
  const unsigned cells = numberOfCellsInTableView(*tableView_);
  // A list this short leaves the knob where it is.
  if (cells < 5) return;
  // The knob runs its track as the list runs from its top to its bottom.
  const float a = -(float(cells) * kRowHeight - tableView_->viewSize().height);
  // y runs from a at the top of the list to 0 at its bottom. With 11 cells of 40 in a view of 180,
  // a is -260; halfway down y is -130 and the ratio 0.5, which puts the knob midway between its
  // limits, at 99.5 for 175 and 24. Clamping y between a and 0 keeps the knob on its track while
  // the list is pulled past either end.
  const float y = tableView_->contentOffset().y - tableView_->minContainerOffset().y + a;
  const float ratio = std::fabs(std::min(std::max(a, y), 0.0f)) / std::fabs(a);
  scrollKnob_->setPosition(scrollKnob_->position().x, ratio * scrollBarLimitUp_ + (1 - ratio) * scrollBarLimitBottom_);
}
