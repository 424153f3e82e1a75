/*
 * Shows a scrolling map of villages and opens visits to other players' farms from it. Three
 * downloaded lists (featured, random, beginners) feed the fixed icons, and the accepted friends
 * fill pages of up to ten villages. The lists are fetched on detached threads and handed back on
 * the main thread; the friend download is polled by a scheduled check. The map takes touches
 * itself and passes taps to its menus, whose own touch handling is off. Opening a visit or a layer
 * switches the map's input off, and backPoint, backPointError or closeFriendLayer must switch it
 * on again. buildMap has to run before the other set-up steps, which use the nodes it creates.
 */
#include "Social/WorldMapScene.h"

#include <algorithm>
#include <random>
#include <thread>

#include "Data/UserData.h"
#include "Farm/VLTileBaseClass.h"
#include "Social/FriendsScene.h"
#include "Social/VLUIFriendLayer.h"
#include "Social/VLUIFriendSerchLayer.h"
#include "Social/VLUIInviteLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "Util/VLUtilRules.h"
#include "crypto/Random.h"
#include "engine/Director.h"
#include "engine/SpriteFrame.h"
#include "engine/Touch.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "foundation/Str.h"
#include "services/Pasteboard.h"
#include "tessaly/NetworkClass.h"
#include "tessaly/Replies.h"

namespace {

constexpr const char* kLog = "worldmap";
// For this many seconds renshaFlag_ holds back another reload and another step to the next farm.
constexpr float kRenshaSeconds = 3.0f;
constexpr double kFriendListAge = 3600;
// Places of a page's villages in filling order, before x is multiplied by spread_. The x values
// rise from slot to slot, so the last filled slot is the rightmost one and sets how far the map
// may scroll.
constexpr eng::Vec2 kSlots[WorldMapScene::kPerPage] = {{416, 135},  {545, 200}, {657, 135},  {780, 200},
                                                       {896, 140},  {1025, 200}, {1137, 135}, {1260, 200},
                                                       {1367, 140}, {1505, 200}};
constexpr eng::Vec2 kBaseIcons[3] = {{65, 186}, {177, 135}, {300, 186}};
const char* const kIconPictures[3] = {"map_icon01.png", "map_icon02.png", "map_icon03.png"};
// Indexed by the enum below, like kBaseIcons, kIconPictures, basePlates_ and baseMapIcon_;
// reordering one means reordering them all.
const char* const kListPaths[3] = {"/list2/featured?type=0", "/list2/random?type=1", "/list2/random?type=2"};
enum { kFeatured = 0, kRandom = 1, kBeginner = 2 };
// The map's places are set for a phone 480 points wide; a wider phone spreads its houses in
// proportion and centres the bottom bar's buttons, the reload keeping to the right.
constexpr float kNarrowWidth = 480;
// On a page without villages the three fixed icons stand alone: a wider phone gives them its extra
// width twice over (their own share and that of the villages that would stand to their right), so
// they reach the map's right quarter as a filled page's houses do, the beginners' ribbon still clear
// of the exit button; the narrower phone keeps their places.
float aloneSpread(float spread) { return 1 + 2 * (spread - 1); }
// The page arrows are drawn small, below the caption above the page plate.
constexpr float kArrowScale = 0.7f;

// A map icon: the picture, pressed at 1.2 moved (-8, -8), greyed when disabled; its two plates
// under it at z -1, tag 11.
fnd::RefPtr<eng::ImageMenuItem> mapIcon(const char* picture, eng::MenuItem::Callback tap, eng::Node** plate) {
  // Each state needs a sprite of its own, because scale, offset and colour are set on the sprite
  // itself.
  auto normal = social::picture(picture), pressed = social::picture(picture), grey = social::picture(picture);
  pressed->setScale(1.2f);
  pressed->setPosition(-8, -8);
  grey->setColor({166, 166, 166});
  auto item = eng::ImageMenuItem::create(normal.get(), pressed.get(), grey.get(), std::move(tap));
  auto plates = eng::Node::create();
  auto title = social::picture("map_icon_title.png");
  title->setPosition(32, 126);
  // Tags 1 (title) and 2 (base) are how tintIcon and the code that adds captions find the plates
  // again.
  plates->addChild(title.get(), 0, 1);
  auto base = social::picture("map_icon.png");
  base->setPosition(32, 0);
  plates->addChild(base.get(), 0, 2);
  item->addChild(plates.get(), -1, 11);
  // The caller gets a plain pointer: the plates belong to the icon and last as long as it keeps
  // them as a child.
  if (plate) *plate = plates.get();
  return item;
}

// Greys or lights an icon together with its plates, which are tinted one by one through their
// tags. 166 is the waiting look and 255 the full colour; without plates just the item is tinted.
void tintIcon(eng::MenuItem* item, eng::Node* plates, uint8_t grey) {
  social::tint(item, grey);
  if (!plates) return;
  for (int tag : {1, 2})
    if (auto* s = dynamic_cast<eng::Sprite*>(plates->getChildByTag(tag))) s->setColor({grey, grey, grey});
}

// One try of a farm-list request: the parsed list, or nothing (with the reason logged).
std::optional<fnd::Array> fetchList(const std::string& path) {
  fnd::URLResult r = social::signedGet(path, social::kListTimeOut);
  std::string reason;
  auto text = tessaly::receivedText(r, &reason);
  if (!text) {
    fnd::logInfo(kLog, path, ": no list (", reason, ")");
    return std::nullopt;
  }
  // The text is searched before it is parsed, so a reply that reports an error ends the try here,
  // without a log line.
  if (text->find("error") != std::string::npos) return std::nullopt;
  auto parsed = tessaly::parseTextPropertyList(*text, &reason);
  if (!parsed || !parsed->isArray()) {
    fnd::logWarning(kLog, path, ": the reply is no list (", reason, ")");
    return std::nullopt;
  }
  // Entries that are not dictionaries are dropped. An empty array is still a result, unlike
  // nullopt: it replaces the stored list, while nullopt leaves that list as it was.
  fnd::Array rows;
  for (const fnd::Value& row : *parsed->array())
    if (row.isDict()) rows.push_back(row);
  return rows;
}

}  // namespace

// When the map cannot be created the caller still gets a scene, but an empty one.
fnd::RefPtr<eng::Scene> WorldMapScene::scene() {
  auto s = eng::Scene::create();
  if (auto map = create()) s->addChild(map.get(), 0, 0);
  return s;
}

// Returns null when init fails, for instance when there is no user or no user data yet.
fnd::RefPtr<WorldMapScene> WorldMapScene::create() {
  auto map = fnd::makeRef<WorldMapScene>();
  if (!map->init()) return nullptr;
  return map;
}

// The download threads can outlast the map. Ending the lifetime is what stops the callbacks
// guarded by it from reaching a destroyed map.
WorldMapScene::~WorldMapScene() { lifetime_.end(); }

bool WorldMapScene::init() {
  if (!VLUILayer::init()) return false;
  eng::FrameCache::shared().addSpriteFramesWithFile("mirel_social.plist", "mirel_social.pvr.ccz");
  User* user = VLUtil::sharedUser();
  UserData* d = VLUtil::sharedUserData();
  if (!user || !d) return false;
  setTouchEnabled(true);
  setIsInputEnabled(true);
  // Clears a request left from before, so that here it is the age check below that decides whether
  // a download starts.
  user->setNeedFriendPlist(false);
  if (d->userCode().empty())
    if (NetworkClass* network = VLUtil::sharedNetWork()) network->requestMyCode();
  buildMap();
  setUpBaseVillage();
  // The campaign runs from updated_at for "hour" hours, both ends included: with hour = 48 it ends
  // exactly two days after its start. The table's date is compared with the local time, hence
  // localDate. The answer is worked out here, and the button's callback reads it at each tap.
  const fnd::Value* row = VLUIInviteLayer::campaignRow();
  if (row && row->get("updated_at").isDate()) {
    const fnd::Date start = *row->get("updated_at").date();
    const fnd::Date now = VLUtil::localDate(fnd::Date::now());
    inviteCampaign_ = start <= now && start + row->get("hour").doubleValue() * 3600 >= now;
  }
  // The fourth button gets its action here; the callback buildMap gave it does nothing for i = 3.
  socialButtons_[3]->setCallback(
      [this](eng::MenuItem*) { inviteCampaign_ ? pushInviteCode() : pushInvalidInviteCode(); });
  // The stored villages show at once; a list older than an hour is downloaded again behind them.
  friends_ = social::acceptedFriends();
  updateFriendVillage();
  // A list that was never downloaded counts as dating from 1970, so it is older than the limit and
  // is fetched.
  const fnd::Date updated = d->friendPlistUpdateDate().value_or(fnd::Date::fromUnix(0));
  if (fnd::Date::now() - updated > kFriendListAge) {
    user->setNeedFriendPlist(true);
    checkFriendInfo();
  }
  return true;
}

// Builds the node tree. mapNode_ holds the backdrop, the borders, the page plate and advanceMenu_,
// which stay in place, and mapBaseLayer_, which carries the village icons in mapMenu_ and is the
// one part that scrolls.
void WorldMapScene::buildMap() {
  const eng::Size win = VLUtil::winSize();
  auto bg = VLUtil::ccSpriteWithFile("map_bg.jpg");
  float g = 1;
  mapNode_ = eng::Node::create();
  // On a pad the map keeps the backdrop's own coordinates and is scaled by g to the window's
  // width; elsewhere it has the window's size and g stays 1.
  if (VLUtil::isPad() && bg) {
    mapNode_->setContentSize(bg->contentSize());
    g = win.width / bg->contentSize().width;
    mapNode_->setScale(g);
  } else {
    mapNode_->setContentSize(win);
  }
  const eng::Size ms = mapNode_->contentSize();
  // A phone 568 points wide gives extra = 88 and spread_ = 568 / 480, about 1.18. The reload
  // button then stands at 436 + 88 = 524 and the four social buttons move right by 44. On a pad
  // extra is 0 and spread_ is 1.
  const float extra = VLUtil::isPad() ? 0 : std::max(0.0f, ms.width - kNarrowWidth);
  spread_ = (kNarrowWidth + extra) / kNarrowWidth;
  mapNode_->setAnchorPoint({0.5f, 0.5f});
  mapNode_->setPosition(win.width / 2, win.height / 2);
  addChild(mapNode_.get(), 1, 1);
  if (bg) {
    bg->setPosition(ms.width / 2, ms.height / 2);
    VLUtil::coverWindow(*bg, g);
    mapNode_->addChild(bg.get(), 1);
  }
  mapBaseLayer_ = eng::Node::create();
  mapBaseLayer_->setContentSize(ms);
  mapNode_->addChild(mapBaseLayer_.get(), 2);
  mapMenu_ = eng::Menu::create();
  mapMenu_->setPosition(0, 0);
  mapMenu_->setTouchEnabled(false);  // taps reach it through the map's own touch handling
  mapBaseLayer_->addChild(mapMenu_.get(), 10);
  float borderTop = 0, borderRight = 0;
  struct Border {
    const char* name;
    eng::Vec2 anchor, at;
    bool stretchX;
  };
  for (const Border& b : {Border{"bord_top.png", {0.5f, 1}, {ms.width / 2, ms.height}, true},
                          Border{"bord_bottom.png", {0.5f, 0}, {ms.width / 2, 0}, true},
                          Border{"bord_left.png", {0, 0.5f}, {0, ms.height / 2}, false},
                          Border{"bord_right.png", {1, 0.5f}, {ms.width, ms.height / 2}, false}}) {
    auto s = VLUtil::ccSpriteWithFile(b.name);
    // A border without a picture is skipped; its thickness then stays 0 and the exit button moves
    // closer to the edge.
    if (!s) continue;
    s->setAnchorPoint(b.anchor);
    s->setPosition(b.at);
    if (b.stretchX && s->contentSize().width > 0) s->setScaleX(ms.width / s->contentSize().width);
    if (!b.stretchX && s->contentSize().height > 0) s->setScaleY(ms.height / s->contentSize().height);
    mapNode_->addChild(s.get(), 100);
    if (b.name == std::string_view("bord_top.png")) borderTop = s->contentSize().height;
    if (b.name == std::string_view("bord_right.png")) borderRight = s->contentSize().width;
  }
  auto plate = social::picture("map_page_number.png");
  plate->setPosition(60, 36);
  mapNode_->addChild(plate.get(), 50);
  const eng::Size ps = plate->contentSize();
  // Text is made g times larger and scaled down by 1 / g, which cancels the map node's own scale.
  // With g = 2 a label of 20 is rendered at 40, halved here and doubled by the map, so its glyphs
  // are drawn at the size they were rendered. The other labels of this method do the same.
  menuLabel_ = eng::TextLabel::create("1/1", VLUtil::defaultFontName(), 20 * g);
  // Dark ink: white does not read on the pale blue plate.
  menuLabel_->setColor(VLUtil::kInkColor);
  menuLabel_->setAnchorPoint({0.5f, 0.8f});
  menuLabel_->setPosition(ps.width / 2, ps.height / 2);
  menuLabel_->setScale(1 / g);
  plate->addChild(menuLabel_.get(), 1);
  // The caption stands above the plate, on the map's pale backdrop: dark, to be read there.
  auto caption = eng::TextLabel::create(fnd::localized("social01"), VLUtil::defaultFontName(), 16 * g);
  caption->setColor({70, 40, 30});
  caption->setAnchorPoint({0.5f, 0});
  // One line no wider than the plate, so that a long caption stays clear of the map's frame.
  caption->fitInto({(ps.width - 16) * g, 20 * g});
  caption->setPosition(ps.width / 2, ps.height / 2 + 3);
  caption->setScale(1 / g);
  plate->addChild(caption.get(), 1);

  advanceMenu_ = eng::Menu::create();
  advanceMenu_->setPosition(0, 0);
  // As with mapMenu_, onTouchEnded finds the tapped item.
  advanceMenu_->setTouchEnabled(false);
  mapNode_->addChild(advanceMenu_.get(), 55);
  // The arrow's picture points forward: the back arrow is the one flipped. Both stand on the
  // plate's lower half, beside the page number and clear of the caption.
  auto back = social::tintedButton("map_arrow.png", [this](eng::MenuItem*) { previousPage(); }, true);
  back->setScale(kArrowScale);
  back->setPosition(24, 22);
  back->setVisible(false);
  advanceMenu_->addChild(back.get(), 10, 112);
  menuBack_ = back.get();
  auto forward = social::tintedButton("map_arrow.png", [this](eng::MenuItem*) { nextPage(); });
  forward->setScale(kArrowScale);
  forward->setPosition(96, 22);
  forward->setVisible(false);
  advanceMenu_->addChild(forward.get(), 10, 111);
  menuForward_ = forward.get();
  auto reload = social::button("refresh_button.png", [this](eng::MenuItem*) { pushPlistReload(); });
  reload->setPosition(436 + extra, 36);
  advanceMenu_->addChild(reload.get(), 11);
  // There are three operations for four buttons, so the callback must test i < 3 before it indexes
  // this table.
  void (WorldMapScene::*ops[3])() = {&WorldMapScene::pushMenuFriendList, &WorldMapScene::pushMenuApproval,
                                     &WorldMapScene::pushMenuSerchFriend};
  for (int i = 0; i < 4; ++i) {
    auto b = social::button(fnd::str::format("map_button0%d.png", {i + 1}), [this, i, ops](eng::MenuItem*) {
      if (i < 3) (this->*ops[i])();
    });
    b->setPosition(146 + 70.0f * i + extra / 2, 30);
    // The caption keeps to the button's face, clear of its rim.
    const eng::Size face{std::max(b->contentSize().width - 10, 10.0f), std::max(b->contentSize().height * 0.5f, 10.0f)};
    auto text = eng::TextLabel::create(fnd::localized(fnd::str::format("map_text%d", {i + 2})), eng::Size(face.width * g, face.height * g),
                                       eng::HAlign::Center, eng::VAlign::Center, VLUtil::defaultFontName(), 14 * g);
    text->fitInto({face.width * g, face.height * g});
    text->setColor({0, 0, 0});
    text->setAnchorPoint({0.5f, 0.6f});
    text->setPosition(b->contentSize().width / 2, b->contentSize().height / 2);
    text->setScale(1 / g);
    b->addChild(text.get(), 5);
    advanceMenu_->addChild(b.get(), 10);
    socialButtons_[i] = b.get();
  }
  // The exit stands inside the frame's top and right borders.
  auto exit = social::button("exit_button.png", [this](eng::MenuItem*) { callbackMyVillage(); });
  exit->setAnchorPoint({1, 1});
  exit->setPosition(ms.width - 2 - borderRight, ms.height - 2 - borderTop);
  advanceMenu_->addChild(exit.get(), 2);
}

// Sets up the three fixed icons and then starts their downloads. mapIcon fills basePlates_, which
// the captions and the later tinting rely on, so the icons must exist before loadingListDone runs.
void WorldMapScene::setUpBaseVillage() {
  void (WorldMapScene::*ops[3])() = {&WorldMapScene::callbackFeatured, &WorldMapScene::callbackRandom,
                                     &WorldMapScene::callbackRandomBeginner};
  const char* names[3] = {"ma1text4", "ma1text5", "ma1text5"};
  for (int i = 0; i < 3; ++i) {
    auto icon = mapIcon(kIconPictures[i], [this, i, ops](eng::MenuItem*) { (this->*ops[i])(); }, &basePlates_[i]);
    icon->setPosition(kBaseIcons[i].x * aloneSpread(spread_), kBaseIcons[i].y);
    auto text = VLUtil::borderingText(fnd::localized(names[i]), {0, 0, 0}, {255, 255, 255}, 14);
    if (text) {
      text->setPosition(basePlates_[i]->getChildByTag(1)->contentSize().width / 2, i == kBeginner ? 30 : 24);
      if (auto* title = basePlates_[i]->getChildByTag(1)) title->addChild(text.get(), 5);
    }
    // The beginners' icon shares its caption text with the random one and adds a second, smaller
    // line. That is why its first line sits at 30 instead of 24, leaving room for this one at 14.
    if (i == kBeginner) {
      auto small = VLUtil::borderingText(fnd::localized("ma1text6"), {0, 0, 0}, {255, 255, 255}, 12);
      if (small) {
        small->setPosition(basePlates_[i]->getChildByTag(1)->contentSize().width / 2, 14);
        if (auto* title = basePlates_[i]->getChildByTag(1)) title->addChild(small.get(), 5);
      }
    }
    // The random and beginners' icons stay grey until loadingListDone reports their lists; the
    // featured icon is in full colour from the start.
    if (i != kFeatured) tintIcon(icon.get(), basePlates_[i], 166);
    mapMenu_->addChild(icon.get(), 15);
    baseMapIcon_[i] = icon.get();
  }
  startLoadingRandomFeatured();
}

// Fetches the three lists side by side, one detached thread each; init reaches it through
// setUpBaseVillage and the reload button calls it again. The threads touch no member: they get
// copies of what they need and deliver through the guarded callback.
void WorldMapScene::startLoadingRandomFeatured() {
  randomFlag_ = Running;
  beginnerFlag_ = Running;
  for (int which : {kRandom, kBeginner, kFeatured}) {
    // Read here on the main thread, where the lists are changed, and passed to the thread by
    // value.
    const bool hadList = !(which == kFeatured ? featured_ : which == kRandom ? random_ : beginner_).empty();
    auto deliver = lifetime_.guard([this, which](bool ok, std::optional<fnd::Array> rows) {
      loadingListDone(which, ok, std::move(rows));
    });
    fnd::dispatch::detachThread([which, hadList, deliver] {
      std::optional<fnd::Array> rows;
      bool ok = false;
      // With an older list in hand the first failure already counts as ok: there is no second try
      // and rows stays empty, so the older list is kept. Without one the request is tried twice,
      // and ok stays false if both fail.
      for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
        rows = fetchList(kListPaths[which]);
        ok = rows.has_value() || hadList;
      }
      // The result goes back to the main thread, since loadingListDone changes the lists and the
      // icons.
      fnd::dispatch::async_main([deliver, ok, rows] { deliver(ok, rows); });
    });
  }
}

// Takes over one list's result. Missing rows leave the stored list untouched. The featured list
// has no state flag and no grey look, so it is finished after the assignment; the other two record
// Done or Failed and light up when ok.
void WorldMapScene::loadingListDone(int which, bool ok, std::optional<fnd::Array> rows) {
  fnd::Array& list = which == kFeatured ? featured_ : which == kRandom ? random_ : beginner_;
  if (rows) list = std::move(*rows);
  if (which == kFeatured) return;
  int& flag = which == kRandom ? randomFlag_ : beginnerFlag_;
  flag = ok ? Done : Failed;
  if (ok) tintIcon(baseMapIcon_[which], basePlates_[which], 255);
}

// ---------------------------------------------------------------------------------------------
// Pages

void WorldMapScene::updateFriendVillage() {
  // The arrows are hidden first, so without a friend list they stay hidden and the method stops
  // there. Otherwise it rebuilds the current page's villages, then the fixed icons' places, the
  // scroll limit, the arrows and the page number.
  for (eng::MenuItem* arrow : {menuBack_, menuForward_}) {
    arrow->setEnabled(false);
    arrow->setVisible(false);
  }
  if (!friends_) return;
  for (int t = kFirstVillageTag; t < kFirstVillageTag + kPerPage; ++t) mapMenu_->removeChildByTag(t);
  // These are plain pointers to the villages just removed, so they must be forgotten together with
  // them.
  friendMapIcon_.clear();
  const int n = int(friends_->size()), p = currentPage_;
  int lastSlot = 0;
  // With 23 friends, page 2 runs from i = 20 to 22 and fills slots 0 to 2. With no friends the
  // loop does not run and lastSlot stays 0.
  for (int i = p * kPerPage, slot = 0; i <= std::min(p * kPerPage + kPerPage - 1, n - 1); ++i, ++slot) {
    const fnd::Value& row = (*friends_)[size_t(i)];
    const uint32_t r = uint32_t(cry::Random::shared().random());
    // Draws one of the three pictures: r = 1073741824 gives 0.5 * 500 = 250, and 250 % 3 = 1. The
    // draw is repeated on each rebuild, so a friend's village may change its look.
    const int k = int(double(r) / 2147483648.0 * 500) % 3;
    auto village = mapIcon(kIconPictures[k], [this](eng::MenuItem* item) { callbackFriend(item); }, nullptr);
    village->setPosition(kSlots[slot].x * spread_, kSlots[slot].y);
    // The row travels with the icon. callbackFriend reads it back as an fnd::Value, so it must be
    // stored as exactly that type.
    village->setUserData(row);
    if (auto* plates = village->getChildByTag(11))
      if (auto* title = plates->getChildByTag(1)) {
        const eng::Size ts = title->contentSize();
        auto name = VLUtil::borderingText(social::farmName(row), {0, 0, 0}, {255, 255, 255}, 10);
        auto level = VLUtil::borderingText(fnd::str::format("LV:%@ (%@)", {row.get("lv").stringValue(),
                                                                           row.get("code").stringValue()}),
                                           {0, 0, 0}, {255, 255, 255}, 10);
        // A long farm name shrinks to the ribbon's plate, between its tails.
        const eng::Size room{ts.width * 0.72f, ts.height * 0.3f};
        if (name) {
          name->setPosition(ts.width / 2, ts.height / 2 + 8);
          name->fitInto(room);
          title->addChild(name.get(), 5);
        }
        if (level) {
          level->setPosition(ts.width / 2, ts.height / 2 - 9);
          level->fitInto(room);
          title->addChild(level.get(), 5);
        }
      }
    mapMenu_->addChild(village.get(), 15, kFirstVillageTag + slot);
    friendMapIcon_.push_back(village.get());
    lastSlot = slot;
  }
  const float baseSpread = friendMapIcon_.empty() ? aloneSpread(spread_) : spread_;
  for (int i = 0; i < 3; ++i)
    if (baseMapIcon_[i]) baseMapIcon_[i]->setPosition(kBaseIcons[i].x * baseSpread, kBaseIcons[i].y);
  // The leftmost scroll position brings the last village to x = 400. At spread 1 a full page gives
  // 400 - 1505 = -1105 and a single village 400 - 416 = -16. The clamp follows at once, because a
  // shorter page can leave the map scrolled too far.
  mapMinX_ = (400 - kSlots[lastSlot].x) * spread_;
  clampMap();
  // 23 friends give pages = 2 and rest = 3, so page 2 is the last. 20 friends give pages = 2 and
  // rest = 0, so page 1 is the last and the second condition hides the forward arrow. The label
  // counts from 1, and without friends it reads "1/1".
  const int pages = n / kPerPage, rest = n % kPerPage;
  const bool forward = !(p == pages || (rest == 0 && p + 1 == pages));
  menuForward_->setEnabled(forward);
  menuForward_->setVisible(forward);
  menuBack_->setEnabled(p > 0);
  menuBack_->setVisible(p > 0);
  const int count = std::max(1, pages + (rest > 0 ? 1 : 0));
  menuLabel_->setString(fnd::str::format("%d/%d", {p + 1, count}));
}

void WorldMapScene::nextPage() {
  if (!isInputEnabled() || knockWhileError()) return;
  const int n = friends_ ? int(friends_->size()) : 0;
  // With 20 friends this bound would still admit page 2; what ends the paging at page 1 is that
  // updateFriendVillage hides the forward arrow there.
  if (currentPage_ != n / kPerPage) ++currentPage_;
  updateFriendVillage();
}

void WorldMapScene::previousPage() {
  if (!isInputEnabled() || knockWhileError()) return;
  if (currentPage_ > 0) --currentPage_;
  updateFriendVillage();
}

// ---------------------------------------------------------------------------------------------
// The friend list

void WorldMapScene::checkFriendInfo() {
  // The check is called directly as well as by schedule; a direct call drops one that is still
  // waiting.
  unschedule("checkFriendInfo");
  User* user = VLUtil::sharedUser();
  if (!user) return;
  if (user->needFriendPlist() && !social::reachable()) {
    startconnectionError();
    return;
  }
  // Read before requestFriendPlist, which clears the flag. A failure is shown to the player just
  // when a download had been asked for; otherwise it passes silently.
  const bool asked = user->needFriendPlist();
  if (requestFriendPlist()) updateFriendVillage();
  else if (asked) startconnectionError();
}

// Answers whether friends_ may be shown now, not whether the download has finished. It needs the
// player's own code first, returns true at once when no new list is wanted, and otherwise starts
// the download and leaves the poll below to finish the work.
bool WorldMapScene::requestFriendPlist() {
  User* user = VLUtil::sharedUser();
  UserData* d = VLUtil::sharedUserData();
  NetworkClass* network = VLUtil::sharedNetWork();
  if (!user || !d || !network) return false;
  // The loading overlay goes on every way out, the failed registration's included.
  scheduleOnce("loadingDone", [this](float) { loadingDone(); }, 0.2f);
  // requestMyCode reporting success is not enough: the code must also be there afterwards.
  if (d->userCode().empty() && (!network->requestMyCode() || d->userCode().empty())) return false;
  if (!user->needFriendPlist()) return true;
  // Cleared before the download starts, so that a check made meanwhile does not start a second
  // one.
  user->setNeedFriendPlist(false);
  network->beginDownloadFriendList();
  if (network->downloadFlagFriendList() == DownloadFlag::Failed) return false;
  friends_ = social::acceptedFriends();
  // The download goes on; the villages are built again from what it brings when it ends.
  unschedule("loadingDone");
  schedule("friendDownload", [this](float) {
    NetworkClass* n = VLUtil::sharedNetWork();
    // While the download runs, the poll comes back every 0.2 seconds. Any other state ends it: a
    // failure shows the connection error, anything else reads the accepted friends again and
    // rebuilds the page.
    if (n && n->downloadFlagFriendList() == DownloadFlag::Running) return;
    unschedule("friendDownload");
    loadingDone();
    if (n && n->downloadFlagFriendList() == DownloadFlag::Failed) {
      startconnectionError();
      return;
    }
    friends_ = social::acceptedFriends();
    updateFriendVillage();
  }, 0.2f);
  return true;
}

void WorldMapScene::pushPlistReload() {
  if (!isInputEnabled() || knockWhileError()) return;
  social::play("button_tap1.caf");
  if (!social::reachable()) {
    startconnectionError();
    return;
  }
  // A tap within the waiting time still makes its sound but starts nothing.
  if (renshaFlag_) return;
  VLUtil::logEvent("map_update");
  startNowLoading();
  startLoadingRandomFeatured();
  // Set before checkFriendInfo runs, so that the friend list is downloaded whatever its age.
  if (User* user = VLUtil::sharedUser()) user->setNeedFriendPlist(true);
  scheduleOnce("checkFriendInfo", [this](float) { checkFriendInfo(); }, 0.05f);
  scheduleOnce("renshaCheck", [this](float) { renshaCheck(); }, kRenshaSeconds);
  renshaFlag_ = true;
}

// Ends the waiting time. The flag is shared by the reload button and the steps to the next farm,
// so either one holds back the other.
void WorldMapScene::renshaCheck() {
  renshaFlag_ = false;
  unschedule("renshaCheck");
}

// ---------------------------------------------------------------------------------------------
// Social buttons

bool WorldMapScene::knockWhileError() {
  // True means an error popup is open and the caller must drop the tap; the knock tells the player
  // so.
  if (!getChildByTag(kErrorTag)) return false;
  social::play("knock.caf");
  return true;
}

void WorldMapScene::pushMenuFriendList() { openFriendList(VLUIFriendLayer::Friends, "f_list"); }
void WorldMapScene::pushMenuApproval() { openFriendList(VLUIFriendLayer::Requests, "f_apply"); }

// Opens the friend layer in the given mode. The map's input goes off once the layer is added, and
// closeFriendLayer, set as the layer's callback, turns it on again.
void WorldMapScene::openFriendList(int mode, const char* usageEvent) {
  if (!isInputEnabled() || knockWhileError()) return;
  VLUtil::logEvent(usageEvent);
  auto list = VLUIFriendLayer::layerWithLayer(this, mode);
  list->setWorldMap(this);
  list->setCallback(this, &WorldMapScene::closeFriendLayer);
  addChild(list.get(), 2999);
  disableAllTouchEvent();
}

void WorldMapScene::pushMenuSerchFriend() {
  if (!isInputEnabled() || knockWhileError()) return;
  social::play("button_tap1.caf");
  VLUtil::logEvent("f_search");
  if (!social::reachable()) {
    startconnectionError();
    return;
  }
  auto search = VLUIFriendSerchLayer::layerWithLayer(this);
  search->setCallback(this, &WorldMapScene::closeFriendLayer);
  addChild(search.get(), 500);
  disableAllTouchEvent();
}

void WorldMapScene::pushInviteCode() {
  if (!isInputEnabled() || knockWhileError()) return;
  social::play("button_tap1.caf");
  VLUtil::logEvent("f_code");
  // The tag keeps a second invitation layer from being opened over the first.
  if (getChildByTag(kInviteTag)) return;
  if (!social::reachable()) {
    startconnectionError();
    return;
  }
  auto invite = VLUIInviteLayer::layerWithLayer(this);
  invite->setCallback(this, &WorldMapScene::closeFriendLayer);
  addChild(invite.get(), 500, kInviteTag);
  disableAllTouchEvent();
}

void WorldMapScene::pushInvalidInviteCode() {
  if (!isInputEnabled() || knockWhileError()) return;
  social::play("button_tap1.caf");
  VLUtil::logEvent("f_invite");
  UserData* d = VLUtil::sharedUserData();
  const std::string code = d ? d->userCode() : "";
  // Without a running campaign the player still gets the code: it goes to the clipboard and is
  // shown in the dialog. It is empty when there is no user data.
  svc::Pasteboard::general().setString(code);
  VLUtil::questCheck(0, QuestType::RenameFarm);
  auto dialog = VLUIConfirmLayer::layerWithLayer(
      this, fnd::localized("n127title"), fnd::localized("n127content") + "\n" + fnd::localized("invite_text6") + code);
  // The dialog is opened without disableAllTouchEvent, so there is nothing to turn on again and
  // the OK callback can be empty.
  dialog->setOKCallback(VLSelector());
  addChild(dialog.get(), 1999);
}

void WorldMapScene::closeFriendLayer() {
  enableAllTouchEvent();
  setTouchEnabled(true);
}

void WorldMapScene::callbackMyVillage() {
  if (!isInputEnabled() || knockWhileError()) return;
  social::play("button_tap2.caf");
  // Input goes off before the farm is built, so that another tap cannot start a second change of
  // scene. It comes back when the building fails and the map stays.
  setIsInputEnabled(false);
  VLUtil::logEvent("m_close");
  fnd::RefPtr<eng::Scene> farm = VLTileBaseClass::scene();
  if (!farm) {
    fnd::logError(kLog, "the farm could not be built; the map stays");
    setIsInputEnabled(true);
    return;
  }
  eng::Director::shared().replaceScene(eng::FadeTransition::create(1.4f, farm.get(), {255, 255, 255}).get());
}

// ---------------------------------------------------------------------------------------------
// Visits

FriendsScene* WorldMapScene::openVisit(fnd::RefPtr<FriendsScene> visit) {
  // A new visit replaces the one under the same tag, so at most one is open. A null visit returns
  // null and leaves the input state unchanged. The returned pointer belongs to the map, which
  // holds the visit as its child.
  removeChildByTag(kVisitTag);
  if (!visit) return nullptr;
  addChild(visit.get(), kVisitZ, kVisitTag);
  setIsInputEnabled(false);
  disableAllTouchEvent();
  return visit.get();
}

void WorldMapScene::callbackFriend(eng::MenuItem* village) {
  if (!isInputEnabled() || knockWhileError()) return;
  // The pointer form of any_cast gives null instead of throwing when the item carries no row.
  const auto* row = village ? std::any_cast<fnd::Value>(&village->userData()) : nullptr;
  if (!row) return;
  callbackFriendCore(*row);
}

// Does not look at the input state or the error popup itself; callbackFriend has tested both
// before it calls this.
void WorldMapScene::callbackFriendCore(const fnd::Value& row) {
  if (!social::reachable()) {
    startconnectionError();
    return;
  }
  social::play("button_tap1.caf");
  openVisit(FriendsScene::friendFarm(this, row));
}

// Shuffles from the back: with three rows, row 2 is swapped with one of rows 0 to 2, then row 1
// with one of rows 0 and 1. The same seed and rows give the same order; an empty or single-row
// list comes back unchanged.
fnd::Array WorldMapScene::randomizedArray(fnd::Array rows, int64_t seed) {
  std::minstd_rand generator{uint32_t(seed)};
  for (size_t i = rows.size(); i > 1; --i) std::swap(rows[i - 1], rows[generator() % i]);
  return rows;
}

// Whole seconds, so two shuffles within the same second use the same seed.
static int64_t shuffleSeed() { return int64_t(fnd::Date::now().sinceReference2001()); }

void WorldMapScene::callbackFeatured() {
  if (!isInputEnabled() || knockWhileError()) return;
  VLUtil::logEvent("m_featured");
  if (featured_.empty()) {
    social::play("knock.caf");
    return;
  }
  social::play("button_tap1.caf");
  // The shuffled order is stored back, so nextFeaturedScene later walks the list in this order.
  featured_ = randomizedArray(std::move(featured_), shuffleSeed());
  VLUtil::questCheck(0, QuestType::VisitFeaturedFarm);
  openVisit(FriendsScene::featuredFarm(this, featured_.front()));
}

void WorldMapScene::callbackRandom() { visitRandomFarm(random_, false); }
void WorldMapScene::callbackRandomBeginner() { visitRandomFarm(beginner_, true); }

// The random and the beginner icons: the list shuffled, its first row visited; the visit asks
// the map to check the friend list when it ends.
void WorldMapScene::visitRandomFarm(fnd::Array& rows, bool beginners) {
  if (!isInputEnabled() || knockWhileError()) return;
  // The list is empty until its download has brought rows, and the icon can be tapped before that:
  // the tap gets a knock.
  if (rows.empty()) {
    social::play("knock.caf");
    return;
  }
  if (!social::reachable()) {
    startconnectionError();
    return;
  }
  social::play("button_tap1.caf");
  VLUtil::logEvent("m_random");
  rows = randomizedArray(std::move(rows), shuffleSeed());
  fnd::RefPtr<FriendsScene> visit =
      beginners ? FriendsScene::randomBeginnerFarm(this, rows.front()) : FriendsScene::randomFarm(this, rows.front());
  if (FriendsScene* v = openVisit(visit)) v->setCallback(this, &WorldMapScene::checkFriendInfo);
}

// Closes the open visit and opens the next farm of a list. The cursor moves within the first ten
// rows, or fewer if the list is shorter; past the end it returns to 0 and those rows are mixed
// again. Returns null, with the open visit untouched, during the waiting time or for an empty
// list.
FriendsScene* WorldMapScene::nextOfList(fnd::Array& rows, int& cursor, int which) {
  if (renshaFlag_ || rows.empty()) return nullptr;
  if (which == kFeatured) social::play("toss.caf");
  removeChildByTag(kVisitTag);
  ++cursor;
  const int m = std::min(kPerPage, int(rows.size()));
  if (cursor >= m) {
    cursor = 0;
    // Rows beyond the first ten are dropped here: a list of 30 keeps 10 after its first round,
    // until a download replaces it.
    rows.resize(size_t(m));
    for (int j = 0; j < m; ++j) {
      // The swap partner is scaled to ten and then cut to the list by % m: r = 1610612736 gives
      // 0.75 * 10 = 7, which with m = 4 becomes row 3.
      const uint32_t r = uint32_t(cry::Random::shared().random());
      std::swap(rows[size_t(j)], rows[size_t(int(double(r) / 2147483648.0 * 10) % m)]);
    }
  }
  const fnd::Value& row = rows[size_t(cursor)];
  fnd::RefPtr<FriendsScene> visit = which == kFeatured ? FriendsScene::featuredFarm(this, row)
                                    : which == kRandom  ? FriendsScene::randomFarm(this, row)
                                                        : FriendsScene::randomBeginnerFarm(this, row);
  FriendsScene* v = openVisit(visit);
  if (v && which != kFeatured) v->setCallback(this, &WorldMapScene::checkFriendInfo);
  scheduleOnce("renshaCheck", [this](float) { renshaCheck(); }, kRenshaSeconds);
  renshaFlag_ = true;
  return v;
}

FriendsScene* WorldMapScene::nextFeaturedScene() { return nextOfList(featured_, featuredIndex_, kFeatured); }
FriendsScene* WorldMapScene::nextRandomScene() { return nextOfList(random_, randomIndex_, kRandom); }
FriendsScene* WorldMapScene::nextBeginnerRandomScene() { return nextOfList(beginner_, beginnerIndex_, kBeginner); }

FriendsScene* WorldMapScene::nextFriendScene() {
  if (renshaFlag_ || !friends_ || friends_->empty()) return nullptr;
  // Steps through the friends in page order. With 23 friends, after page 2, index 2 comes position
  // 23, which is past the end, so both counters return to 0. currentPage_ is the page the map's
  // arrows use, so crossing into another page here moves the map's page too.
  if (++selectedIndex_ > kPerPage - 1) {
    selectedIndex_ = 0;
    ++currentPage_;
  }
  if (currentPage_ * kPerPage + selectedIndex_ >= int(friends_->size())) currentPage_ = selectedIndex_ = 0;
  FriendsScene* v = openVisit(FriendsScene::friendFarm(this, (*friends_)[size_t(currentPage_ * kPerPage + selectedIndex_)]));
  scheduleOnce("renshaCheck", [this](float) { renshaCheck(); }, kRenshaSeconds);
  renshaFlag_ = true;
  return v;
}

// Closes the visit and gives the map its input back. startconnectionError also calls it when no
// visit is open.
void WorldMapScene::backPoint() {
  removeChildByTag(kVisitTag);
  setIsInputEnabled(true);
  enableAllTouchEvent();
}

// Does what backPoint does and then checks the friend list; that check comes last, since
// startconnectionError does nothing while input is off.
void WorldMapScene::backPointError() {
  removeChildByTag(kVisitTag);
  setIsInputEnabled(true);
  enableAllTouchEvent();
  checkFriendInfo();
}

// Moves both menus far off the map and disables them, and turns the input flag off, which makes
// onTouchBegan refuse touches. Calls are not counted: a single enableAllTouchEvent undoes several
// of these.
void WorldMapScene::disableAllTouchEvent() {
  mapMenu_->setPosition(10000, -10000);
  advanceMenu_->setPosition(10000, -10000);
  mapMenu_->setEnabled(false);
  advanceMenu_->setEnabled(false);
  setIsInputEnabled(false);
}

void WorldMapScene::enableAllTouchEvent() {
  mapMenu_->setPosition(0, 0);
  advanceMenu_->setPosition(0, 0);
  mapMenu_->setEnabled(true);
  advanceMenu_->setEnabled(true);
  setIsInputEnabled(true);
}

void WorldMapScene::startconnectionError() {
  // With input off, as during a visit, no popup appears. Otherwise the popup is added first, and
  // although backPoint leaves input on, its tag then blocks the map's touches and buttons.
  if (!isInputEnabled()) return;
  social::connectionError(*this, kErrorZ, kErrorTag);
  backPoint();
}

// ---------------------------------------------------------------------------------------------
// Touch

void WorldMapScene::registerWithTouchDispatcher() { registerTargeted(-255, true); }

// Returning false refuses the touch. An accepted touch also stops a glide still running from the
// last drag, and starts out as a tap until it moves sideways.
bool WorldMapScene::onTouchBegan(eng::Touch& touch) {
  if (!isInputEnabled() || getChildByTag(kErrorTag)) return false;
  unschedule("deaccelerate");
  lastPoint_ = touch.location();
  scrollSpeed_ = 0;
  isDragging_ = false;
  return true;
}

void WorldMapScene::onTouchMoved(eng::Touch& touch) {
  const eng::Vec2 p = touch.location();
  const float dx = p.x - lastPoint_.x;
  lastPoint_ = p;
  // Purely vertical movement does not start a drag, so such a touch still counts as a tap. Once a
  // drag has begun, a move with dx = 0 does count and sets the glide speed to 0.
  if (dx == 0 && !isDragging_) return;
  mapBaseLayer_->setPosition(mapBaseLayer_->position().x + dx, 0);
  clampMap();
  scrollSpeed_ = dx;
  isDragging_ = true;
}

void WorldMapScene::onTouchEnded(eng::Touch& touch) {
  // A drag ends in a glide and activates nothing, so scrolling across a village does not open it.
  if (isDragging_) {
    schedule("deaccelerate", [this](float dt) { deaccelerate(dt); });
    return;
  }
  // A tap: the map's icons first, then the bottom bar.
  for (eng::Menu* menu : {mapMenu_.get(), advanceMenu_.get()}) {
    if (!menu->isEnabled()) continue;
    if (eng::MenuItem* item = menu->itemAt(touch.location()); item && item->isEnabled() && item->isVisible()) {
      item->activate();
      return;
    }
  }
}

// With the drag mark cleared and no glide scheduled, the map stays where the finger left it.
void WorldMapScene::onTouchCancelled(eng::Touch&) { isDragging_ = false; }

// Moves the map by the last drag step and shortens that step by 5 percent each call, until it is 1
// or less. A speed of 20 takes 59 calls. The elapsed time is not used, so the glide's duration
// depends on the frame rate.
void WorldMapScene::deaccelerate(float) {
  mapBaseLayer_->setPosition(mapBaseLayer_->position().x + scrollSpeed_, 0);
  clampMap();
  scrollSpeed_ *= 0.95f;
  if (std::abs(scrollSpeed_) <= 1) unschedule("deaccelerate");
}

void WorldMapScene::clampMap() {
  // std::clamp needs a lower bound no greater than the upper one; the inner std::min guarantees
  // this even if mapMinX_ comes out above mapMaxX_.
  const float x = std::clamp(mapBaseLayer_->position().x, std::min(mapMinX_, mapMaxX_), mapMaxX_);
  mapBaseLayer_->setPosition(x, 0);
}

void WorldMapScene::onExit() {
  // Takes the loading overlay away in case the map is left while a download is still running.
  loadingDone();
  VLUILayer::onExit();
}
