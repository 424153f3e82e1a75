// The farm's heads-up display: the status window with the player's figures, the HUD menu of
// buttons with their blinking highlights, and the clearing of both before a window opens. The
// buttons are rebuilt, never updated in place: windows call windowMake when they close; the status
// window's figures follow the record's coins, jewels, level and XP as they change.
#include "Farm/FarmHud.h"

#include <any>
#include <cstdio>
#include <string>

#include "Data/UserData.h"
#include "Farm/FarmCampaigns.h"
#include "Farm/FarmContext.h"
#include "Farm/FarmEventLoop.h"
#include "Farm/LimitedEventSale.h"
#include "Farm/PopupSelector.h"
#include "Farm/VLTileBaseClass.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/ProgressNode.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "tessaly/NetworkClass.h"

namespace {

constexpr const char* kLog = "farm";

// Scene children.
constexpr int kCancelButtonTag = 23, kCancelLevelTag = 51;
// The menu (3) draws above the status layer (1); both are direct children of the scene.
constexpr int kHudMenuZ = 3;
constexpr int kStatusLayerTag = 80, kStatusLayerZ = 1;
// Status layer and status window children.
constexpr int kStatusWindowZ = 111;
// The empty bar under the XP bar. It is made first, because statusLabelsMake copies its position
// to place the filled bar over it.
constexpr int kXpBackTag = 25;
// The character count's icon, left in the mushrooms' row, and the room its "owned/all" has
// between the icon and the figures' column.
constexpr float kCountIconX = 6, kCountRowY = 40, kCountWidth = 30;
// The XP row (its star and bar) under the farm's name, clear of the name's letters.
constexpr float kXpRowY = 79;
// Tag of the button inside _statusWindowMenu, not of a direct child of the window, so the
// highlight methods look it up through that menu.
constexpr int kStatusButtonTag = 555;
// HUD menu children.
constexpr int kQuestTag = 21, kShopTag = 24, kJewelTag = 32, kMiniGameTag = 53, kMailTag = 68;
constexpr int kRouletteTag = 71, kFullScreenTag = 78, kReturnTag = 79, kEventTag = 96;
constexpr int kQuestCountTag = 333;

const eng::Color3B kBlack{0, 0, 0};

// The scene's own tags of the status window and its figures.
using Scene = VLTileBaseClass;
constexpr int kHudMenuTag = Scene::kHudMenuTag, kStatusWindowTag = Scene::kStatusWindowTag;
constexpr int kStatusCoinLabelTag = Scene::kStatusCoinLabelTag, kStatusLevelLabelTag = Scene::kStatusLevelLabelTag;
constexpr int kStatusJewelLabelTag = Scene::kStatusJewelLabelTag, kStatusXpBarTag = Scene::kStatusXpBarTag;
constexpr int kStatusXpTextTag = Scene::kStatusXpTextTag, kStatusMushroomLabelTag = Scene::kStatusMushroomLabelTag;
constexpr int kStatusFarmNameTag = Scene::kStatusFarmNameTag;

// The HUD buttons below the full-screen pair, in the order they are made.
struct HudButton {
  int tag;
  const char* picture;
  // A function rather than a fixed point, because the place depends on the window size and on the
  // device kind. The lambdas in the table capture nothing, which is what lets them convert to a
  // plain function pointer.
  eng::Vec2 (*at)(eng::Size win, bool pad);
  int z;
  // Scale of the picture at rest; pictureButton enlarges the pressed picture by a further 1.1, so
  // 0.85 at rest becomes 0.935 when pressed.
  float normalScale;
  // Compared letter for letter in windowMake, trailing colon included; a name not handled there is
  // passed to the event loop unchanged.
  const char* tap;  // the farm operation the button performs
};
// windowMake walks this table in order and makes the buttons that are absent. A new row also needs
// its tag in kClearedButtons, or clearHud will leave that button on the screen.
const HudButton kHudButtons[] = {
    {kShopTag, "shop_icon.png", [](eng::Size w, bool) { return eng::Vec2(w.width - 28, 28); }, 3, 1.0f,
     "shopCallBack:"},
    {kRouletteTag, "roulette_icon.png",
     [](eng::Size w, bool pad) { return pad ? eng::Vec2(w.width - 88, 26) : eng::Vec2(w.width - 90, 29); }, 1, 1.0f,
     "rouletteWindowMake"},
    {kJewelTag, "heart_icon.png", [](eng::Size w, bool) { return eng::Vec2(w.width - 28, w.height - 24); }, 2, 1.0f,
     "jewelWindowMake:"},
    {kMailTag, "letter_icon.png", [](eng::Size, bool pad) { return pad ? eng::Vec2(36, 600) : eng::Vec2(36, 160); },
     2, 0.85f, "mailCallback"},
    {kMiniGameTag, "mini_game.png", [](eng::Size, bool) { return eng::Vec2(36, 28); }, 2, 1.0f, "miniGameCallback"},
    {kEventTag, "event_icon.png", [](eng::Size, bool) { return eng::Vec2(36, 120); }, 2, 1.0f,
     "eventPlayFromTileBase"},
    {kQuestTag, "quest_icon.png",
     [](eng::Size w, bool pad) {
       // On a 320 x 480 window the second form gives (20, 300).
       return pad ? eng::Vec2(24, w.height - 130) : eng::Vec2(w.width * 0.0625f, w.height * 0.625f);
     },
     3, 1.15f, "questWindowMake:"},
};

// Buttons every clearing removes; the jewel shop's button is the one a clearing may keep.
constexpr int kClearedButtons[] = {kQuestTag, kRouletteTag, kShopTag, kFullScreenTag, kReturnTag,
                                   kMailTag,  kMiniGameTag, kEventTag};

fnd::RefPtr<eng::TextLabel> blackLabel(const std::string& text, float size) {
  auto label = eng::TextLabel::create(text, VLUtil::defaultFontName(), size);
  label->setColor(kBlack);
  return label;
}

// A right-aligned figure of the status window: 10 pt in a 100 x 20 box, anchor (0, 1).
fnd::RefPtr<eng::TextLabel> figureLabel(const std::string& text) {
  auto label = eng::TextLabel::create(text, eng::Size(100, 20), eng::HAlign::Right, eng::VAlign::Top,
                                      VLUtil::defaultFontName(), 10);
  label->setColor(kBlack);
  label->setAnchorPoint({0, 1});
  return label;
}

std::string decimal(int64_t v) { return std::to_string(v); }

// Reads as amount over capacity, for example "12/50".
std::string mushroomText(const UserData& d, const User& u) {
  return std::to_string(d.mushroomMirel()) + "/" + std::to_string(u.satchelCapacity());
}

// Levels past the last one shown get a localized text in place of the number; debug mode shows the
// number at any level.
std::string levelText(const UserData& d) {
  if (d.Lv() <= VLTileBaseClass::kLastLevelShown || d.DebugMode()) return "Lv " + std::to_string(d.Lv());
  return fnd::localized("fa1_text3");
}

// Sets a label's text only when it changed (a new text renders a new texture).
void setText(eng::Node* node, const std::string& text) {
  // The cast gives null both for a missing child and for a node that is not a label, so callers
  // may pass the result of a tag lookup unchecked.
  auto* label = dynamic_cast<eng::TextLabel*>(node);
  if (label && label->string() != text) label->setString(text);
}

// A button of one picture: the selected image is the same picture scaled 1.1 more, shifted (-2, -2).
fnd::RefPtr<eng::ImageMenuItem> pictureButton(std::string_view name, float normalScale, eng::MenuItem::Callback tap) {
  // Two sprites are made from the same picture because the normal and pressed images have their
  // own scale and position.
  auto normal = VLUtil::pictureOrEmpty(name);
  auto selected = VLUtil::pictureOrEmpty(name);
  auto item = eng::ImageMenuItem::create(normal.get(), selected.get(), std::move(tap));
  normal->setScale(normalScale);
  selected->setScale(normalScale * 1.1f);
  selected->setPosition(-2, -2);
  // The item takes the size of the picture as drawn: a 100 x 40 picture at 0.85 gives an 85 x 34
  // item.
  item->setContentSize({normal->contentSize().width * normalScale, normal->contentSize().height * normalScale});
  return item;
}

// Runs a named animation of the cache on a button's normal image, forever.
void blink(eng::Node* button, const char* animation) {
  // A null button passes through the cast as null, so blinking a button that is not built does
  // nothing.
  auto* item = dynamic_cast<eng::ImageMenuItem*>(button);
  if (!item || !item->normalImage()) return;
  // Stopping first keeps repeated calls from stacking animations on one image. It happens before
  // the lookup, so a name absent from the cache leaves the button still.
  item->normalImage()->stopAllActions();
  eng::Animation* a = eng::AnimationCache::shared().animationByName(animation);
  if (!a) return;
  item->normalImage()->runAction(eng::RepeatForever::create(eng::Animate::create(a)).get());
}

void stopBlink(eng::Node* button) {
  auto* item = dynamic_cast<eng::ImageMenuItem*>(button);
  if (item && item->normalImage()) item->normalImage()->stopAllActions();
}

// The HUD button tagged `tag`, or null while the HUD is not built.
eng::Node* hudButton(const FarmHud& hud, int tag) {
  // Looked up on each call instead of stored, since clearHud removes the buttons and windowMake
  // later makes new ones.
  eng::Menu* m = hud.hudMenu();
  return m ? m->getChildByTag(tag) : nullptr;
}

// The pointer form of any_cast returns null instead of throwing when the data is empty or of
// another type, so an unmarked button counts as not full screen. The button itself must not be
// null.
bool fullScreenMarker(eng::Node* button) {
  const bool* on = std::any_cast<bool>(&button->userData());
  return on && *on;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lookups

FarmHud::FarmHud(FarmContext& ctx) : ctx_(ctx) {}
// The observers capture this, so they have to be taken off the record before the object goes away.
FarmHud::~FarmHud() { stopFollowingRecord(); }

// Can be called as often as wanted: with the same record it returns at once, so observers are
// never doubled. A different record first drops the old observers; a missing record only drops
// them.
void FarmHud::followRecord() {
  UserData* record = ctx_.user_ ? ctx_.user_->status() : nullptr;
  if (record == followed_.get()) return;
  stopFollowingRecord();
  if (!record) return;
  // The reference keeps the record alive for as long as its tokens are held, so
  // stopFollowingRecord can still hand them back after the user has moved to another record.
  followed_ = fnd::RefPtr<UserData>(record);
  // One observer per key, each running the same refresh whichever figure changed. The returned
  // tokens are valid only for this record.
  for (const char* key : {"Gold", "Jewel", "Lv", "XP"})
    followTokens_.push_back(record->observe(key, [this](std::string_view, int64_t, int64_t) { statusUp2(); }));
}

// The tokens go back to the record that issued them before the reference to it is dropped. A
// second call finds neither record nor tokens and does nothing.
void FarmHud::stopFollowingRecord() {
  if (followed_)
    for (uint64_t token : followTokens_) followed_->unobserve(token);
  followTokens_.clear();
  followed_ = nullptr;
}

eng::Node* FarmHud::statusLayer() const { return _statusLayer.get(); }

// Finds the menu by tag each time, so the answer is null until windowMake has added it to the
// scene.
eng::Menu* FarmHud::hudMenu() const {
  return dynamic_cast<eng::Menu*>(ctx_.scene->getChildByTag(kHudMenuTag));
}

// Null both before the layer exists and after clearHud has removed the window from it; statusMake
// takes null as the sign to build a new one.
eng::Node* FarmHud::statusWindow() const {
  return _statusLayer ? _statusLayer->getChildByTag(kStatusWindowTag) : nullptr;
}

void FarmHud::usageLog(std::string_view event) {
  if (ctx_.network_) ctx_.network_->logEvent(event);
  else VLUtil::logEvent(event);
}

// The share of the current level already earned, from 0 at the level's own mark to 100 at the
// next. With marks 100 and 300 and 150 XP it is (150 - 100) / 200, so 25. Without a record it is
// 0.
float FarmHud::xpPercentage() const {
  const UserData* d = ctx_.user_ ? ctx_.user_->status() : nullptr;
  if (!d) return 0;
  // Taken as doubles because integer division would turn a part such as 50 / 200 into 0.
  const double now = double(ctx_.user_->now_xp()), next = double(ctx_.user_->xp_to_next_level()), xp = double(d->XP());
  // At the last level the two marks meet: the bar is full once the mark is reached.
  if (next - now <= 0) return xp >= next ? 100.0f : 0.0f;
  return float((xp - now) / (next - now) * 100.0);
}

// ---------------------------------------------------------------------------------------------
// The status window

void FarmHud::statusMake() {
  // Builds what is absent and keeps what is there, so it can run after any clearing. The layer,
  // the window and the labels are checked separately; the pictures, farm name and character count
  // are made only together with a new window.
  if (!ctx_.user_ || !ctx_.user_->status()) return;
  followRecord();
  UserData& d = *ctx_.user_->status();
  VLTileBaseClass& scene = *ctx_.scene;
  scene.removeChildByTag(kCancelLevelTag);
  // A layer that has lost its parent is replaced, not attached again. The new one is empty, so the
  // window below is built afresh too.
  if (!_statusLayer || !_statusLayer->parent()) {
    _statusLayer = eng::Node::create();
    scene.addChild(_statusLayer.get(), kStatusLayerZ, kStatusLayerTag);
  }
  // Brings the layer back from the far position that pushFullScreen gives it.
  _statusLayer->setPosition(0, 0);

  eng::Node* window = statusWindow();
  if (!window) {
    const eng::Size win = VLUtil::winSize();
    auto w = VLUtil::pictureOrEmpty("main_status_270.png");
    w->setAnchorPoint({0, 1});
    w->setPosition(3, win.height - 4);
    _statusLayer->addChild(w.get(), kStatusWindowZ, kStatusWindowTag);
    window = w.get();
    const eng::Size ws = w->contentSize();

    // The same picture again as a button lying over the window's own, so the whole window can be
    // tapped and its image can blink.
    auto item = pictureButton("main_status_270.png", 1.0f, scene.lifetime().guard([this](eng::MenuItem*) {
      pushStatusBar();
    }));
    // Replaces the 1.1 set by pictureButton with a smaller growth, for a picture as large as the
    // whole window.
    item->selectedImage()->setScale(1.0425f);
    item->setTag(kStatusButtonTag);
    _statusWindowMenu = eng::Menu::create({item.get()});
    item->setPosition(0, 0);
    // The menu sits at the window's middle and the button at the menu's origin, which puts the
    // button centred over the window.
    _statusWindowMenu->setPosition(ws.width / 2, ws.height / 2);
    window->addChild(_statusWindowMenu.get(), 1);

    auto icon = VLUtil::pictureOrEmpty("mirel_icon.png");
    icon->setAnchorPoint({0, 1});
    icon->setPosition(3, ws.height + 2);
    // An empty picture has no size, and dividing by it would give an unusable scale. Otherwise
    // each axis is scaled on its own to 32: a 64 x 48 icon gets 0.5 and about 0.67.
    if (icon->contentSize().width > 0 && icon->contentSize().height > 0) {
      icon->setScaleX(32 / icon->contentSize().width);
      icon->setScaleY(32 / icon->contentSize().height);
    }
    window->addChild(icon.get(), 1);

    auto name = blackLabel(VLUtil::farmNameOrDefault(d.farmName()), 9.5f);
    name->setAnchorPoint({0, 1});
    name->setPosition(36, ws.height - 2);
    // The name starts at 36, so a width of the window less 40 leaves 4 points free at its right
    // edge.
    name->fitInto({ws.width - 40, 10});
    window->addChild(name.get(), 3, kStatusFarmNameTag);

    struct Small {
      const char* name;
      eng::Vec2 at;
    };
    // Filled in by the loop below when it meets the character_count.png row. It is used without a
    // check afterwards, so that row and the name compared in the loop must stay the same.
    eng::Sprite* count = nullptr;
    for (const Small& s : {Small{"xp_small.png", {36, kXpRowY}}, Small{"coin_small.png", {96, 70}},
                           Small{"heart_small.png", {96, 56}}, Small{"mushroom_small.png", {96, 42}},
                           Small{"character_count.png", {kCountIconX, kCountRowY}}}) {
      auto sprite = VLUtil::pictureOrEmpty(s.name);
      sprite->setAnchorPoint({0, 0.5f});
      sprite->setPosition(s.at);
      window->addChild(sprite.get(), 1);
      if (std::string_view(s.name) == "character_count.png") count = sprite.get();
    }

    // Characters met and owned over the characters there are.
    int owned = 0;
    // Only states above Appeared count as owned. Both numbers are worked out when the window is
    // built, so a character gained later shows here after the window has been removed and made
    // again.
    for (const auto& [key, state] : d.charaUnlockStatus())
      if (state.intValue() > int(CharaUnlockState::Appeared)) ++owned;
    // Counts the table rows with chara_type 1, from the scene's tables or else the shared ones.
    // With neither, it stays 0 and the label reads, for example, "3/0".
    int all = 0;
    if (DataTableSource* t = scene.tables() ? scene.tables() : VLUtil::sharedPlist())
      for (const fnd::Value& row : t->getPlistArray("CharaMirel"))
        if (row.get("chara_type").intValue() == 1) ++all;
    // The count reads beside its icon, in the room left of the figures' column.
    const eng::Size cs = count->contentSize();
    auto countLabel = blackLabel(std::to_string(owned) + "/" + std::to_string(all), 10);
    countLabel->setAnchorPoint({0, 0.5f});
    countLabel->setPosition(cs.width + 2, cs.height / 2);
    countLabel->fitInto({kCountWidth, cs.height});
    count->addChild(countLabel.get());
  }

  // Invites a tap at levels up to 3 until the window has been tapped once. It follows the building
  // above because the blink needs _statusWindowMenu to exist.
  if (window->isVisible() && d.Lv() <= 3 && !d.status_tap()) highlightStatusWindow();
  statusLabelsMake(window);
  scene.sortAllChildren();
  ctx_.eventLoop->startEventRoop();
}

// Adds the figures that are absent and only shows those already there; an existing label or bar
// keeps its old value. The caller must have checked the user and the record, which are used here
// unchecked.
void FarmHud::statusLabelsMake(eng::Node* window) {
  const UserData& d = *ctx_.user_->status();
  // Heights are measured down from the window's top edge, since the figure labels are anchored at
  // their top.
  const float wh = window->contentSize().height;
  struct Figure {
    int tag;
    std::string text;
    float y;
    int z;
  };
  for (const Figure& f : {Figure{kStatusCoinLabelTag, decimal(d.Gold()), wh - 27, 112},
                          Figure{kStatusJewelLabelTag, decimal(d.Jewel()), wh - 41, 117},
                          Figure{kStatusMushroomLabelTag, mushroomText(d, *ctx_.user_), wh - 55, 112}}) {
    // Only made visible, not rewritten: later changes of coins and mushrooms reach the label
    // through updateCropText.
    if (eng::Node* old = window->getChildByTag(f.tag)) {
      old->setVisible(true);
      continue;
    }
    auto label = figureLabel(f.text);
    // The box is 100 wide and anchored at its left, so -13 puts the right edge of the text at 87,
    // just short of the icons at 96.
    label->setPosition(-13, f.y);
    window->addChild(label.get(), f.z, f.tag);
  }

  if (eng::Node* old = window->getChildByTag(kStatusLevelLabelTag)) {
    old->setVisible(true);
  } else {
    auto level = blackLabel(levelText(d), 9);
    level->setAnchorPoint({0.5f, 0.5f});
    level->setPosition(19, wh - 34);
    window->addChild(level.get(), 112, kStatusLevelLabelTag);
  }

  // Comes before the bar because the bar takes its position from this node, whether found or newly
  // made.
  eng::Node* back = window->getChildByTag(kXpBackTag);
  if (back) {
    back->setVisible(true);
  } else {
    auto b = VLUtil::pictureOrEmpty("xp_bar_back.png");
    b->setPosition(77, kXpRowY - 4);
    b->setScale(0.5f);
    window->addChild(b.get(), 112, kXpBackTag);
    back = b.get();
  }
  if (eng::Node* bar = window->getChildByTag(kStatusXpBarTag)) {
    bar->setVisible(true);
  } else {
    auto front = VLUtil::pictureOrEmpty("xp_bar_front.png");
    auto progress = eng::ProgressNode::create(front.get());
    progress->setType(eng::ProgressNode::Type::Bar);
    // A midpoint at the left edge with change along x only makes the bar fill from left to right
    // at full height.
    progress->setMidpoint({0, 0.5f});
    progress->setBarChangeRate({1, 0});
    // Same position and scale as the back picture, so the filled part covers it exactly; the
    // higher z (122 over 112) keeps it in front.
    progress->setPosition(back->position());
    progress->setScale(0.5f);
    progress->setPercentage(xpPercentage());
    window->addChild(progress.get(), 122, kStatusXpBarTag);
  }
}

// Refreshes the mushrooms and coins only, and does nothing while the window is cleared; a rebuilt
// window reads the current figures itself.
void FarmHud::updateCropText() {
  eng::Node* window = statusWindow();
  if (!window || !ctx_.user_ || !ctx_.user_->status()) return;
  setText(window->getChildByTag(kStatusMushroomLabelTag), mushroomText(*ctx_.user_->status(), *ctx_.user_));
  setText(window->getChildByTag(kStatusCoinLabelTag), decimal(ctx_.user_->status()->Gold()));
}

// ---------------------------------------------------------------------------------------------
// The HUD menu

void FarmHud::windowMake() {
  // Before the tutorial is finished this makes nothing, not even the status window.
  if (!ctx_.user_ || !ctx_.user_->status() || !ctx_.user_->status()->tutorialFinished()) return;
  UserData& d = *ctx_.user_->status();
  statusMake();

  eng::Menu* menu = hudMenu();
  if (menu) {
    // An existing menu may still be far off the screen from pushFullScreen; this undoes it, as
    // statusMake has just done for the status layer.
    menu->setPosition(0, 0);
  } else {
    auto m = eng::Menu::create();
    m->setPosition(0, 0);
    m->setAnchorPoint({0, 0});
    ctx_.scene->addChild(m.get(), kHudMenuZ, kHudMenuTag);
    menu = m.get();
  }

  const eng::Size win = VLUtil::winSize();
  const bool pad = VLUtil::isPad();
  const eng::Vec2 top(win.width / 2, win.height - 16);
  // Makes a tap callback for an operation name. Three names are run here directly, the rest go to
  // the event loop, and one the loop does not accept is only logged. The name is copied into the
  // callback, which outlives this call.
  auto perform = [this](std::string name) {
    return ctx_.scene->lifetime().guard([this, name](eng::MenuItem*) {
      if (name == "questWindowMake:") questWindowMake();
      else if (name == "rouletteWindowMake") rouletteWindowMake();
      else if (name == "pushFullScreen") pushFullScreen();
      else if (!ctx_.eventLoop->performCallback(name)) fnd::logInfo(kLog, "the HUD button's ", name, " is not built yet");
    });
  };

  eng::Node* full = menu->getChildByTag(kFullScreenTag);
  eng::Node* back = menu->getChildByTag(kReturnTag);
  // The two buttons work as a pair, so if one is absent the other is dropped and both are made
  // anew.
  if (!full || !back) {
    if (full) menu->removeChild(full);
    if (back) menu->removeChild(back);
    auto f = pictureButton("fullscreen_full.png", 1.0f, perform("pushFullScreen"));
    auto r = pictureButton("fullscreen_return.png", 1.0f, perform("pushFullScreen"));
    menu->addChild(f.get(), 2, kFullScreenTag);
    menu->addChild(r.get(), 2, kReturnTag);
    full = f.get();
    back = r.get();
  }
  full->setPosition(top);
  back->setPosition(top);
  // The marker, the visible button of the pair and the positions of menu and layer must agree. All
  // are reset here, so calling windowMake also ends full screen.
  full->setUserData(std::any(false));
  full->setVisible(true);
  back->setVisible(false);

  for (const HudButton& b : kHudButtons) {
    eng::Node* existing = menu->getChildByTag(b.tag);
    // A button already in the menu is kept as it is; a fresh picture or count needs it to be
    // removed first.
    if (!existing) {
      auto item = pictureButton(b.picture, b.normalScale, perform(b.tap));
      item->setPosition(b.at(win, pad));
      menu->addChild(item.get(), b.z, b.tag);
      existing = item.get();
      if (b.tag == kQuestTag) {
        auto puff = VLUtil::pictureOrEmpty("smoke_puff.png");
        puff->setPosition(35, 16);
        item->addChild(puff.get(), 1);
        // The sum of both unlock lists, so 2 and 3 show "5". It is taken when the button is made
        // and not updated here afterwards.
        auto count = blackLabel(std::to_string(d.questUnlock().size() + d.harvestQuestUnlock().size()), 12);
        count->setPosition(35, 16);
        item->addChild(count.get(), 2, kQuestCountTag);
        if (isQuestAdded || !d.quest_icon_tap()) highlightQuestIcon();
      }
    }
    // Checked on every call, for old and new buttons alike. The test for a new series runs only
    // while the button has not been tapped.
    if (b.tag == kRouletteTag && !d.roulette_button_tap() && farmIsUpdatedLimitedDecoRoulette()) highlightRouletteIcon();
    if (b.tag == kEventTag) {
      updateEventIconStatus();
      // The event button is always made, but stays hidden and disabled together while this value
      // is 0.
      const bool shown = d.appvermemory() != 0;
      if (auto* item = dynamic_cast<eng::MenuItem*>(existing)) item->setEnabled(shown);
      existing->setVisible(shown);
    }
  }

  // Blinks from the first market discovery until the mini game has been played once; the other
  // branch also ends a blink begun earlier.
  if (d.firstMarketDiscover() && !d.minigamePlayedOnce()) highlightMiniGameIcon();
  else stopHighlightMiniGameIcon();
}

// ---------------------------------------------------------------------------------------------
// Highlights

void FarmHud::highlightStatusWindow() {
  if (_statusWindowMenu) blink(_statusWindowMenu->getChildByTag(kStatusButtonTag), "status_blink");
}

// Unlike the HUD buttons' highlights, this one plays a closing animation once after the blink is
// stopped, if the cache has it.
void FarmHud::stopHighlightStatusWindow() {
  if (!_statusWindowMenu) return;
  auto* item = dynamic_cast<eng::ImageMenuItem*>(_statusWindowMenu->getChildByTag(kStatusButtonTag));
  if (!item || !item->normalImage()) return;
  item->normalImage()->stopAllActions();
  if (eng::Animation* a = eng::AnimationCache::shared().animationByName("status_blink_stop"))
    item->normalImage()->runAction(eng::Animate::create(a).get());
}

void FarmHud::highlightQuestIcon() { blink(hudButton(*this, kQuestTag), "quest_blink"); }
void FarmHud::stopHighlightQuestIcon() { stopBlink(hudButton(*this, kQuestTag)); }
void FarmHud::highlightMiniGameIcon() { blink(hudButton(*this, kMiniGameTag), "minigame_blink"); }
void FarmHud::stopHighlightMiniGameIcon() { stopBlink(hudButton(*this, kMiniGameTag)); }
void FarmHud::highlightEventIcon() { blink(hudButton(*this, kEventTag), "eventicon_blink"); }
void FarmHud::stophighlightEventIcon() { stopBlink(hudButton(*this, kEventTag)); }
// The roulette button blinks while a new decoration series is unseen.
void FarmHud::highlightRouletteIcon() { blink(hudButton(*this, kRouletteTag), "roulette_blink"); }
void FarmHud::stopHighlightRouletteIcon() { stopBlink(hudButton(*this, kRouletteTag)); }

// Blinks for the stored values 1 and 3; any other value, or no record, stops the blink.
void FarmHud::updateEventIconStatus() {
  const int v = ctx_.user_ && ctx_.user_->status() ? ctx_.user_->status()->eventButtonHighlight() : 0;
  if (v == 1 || v == 3) highlightEventIcon();
  else stophighlightEventIcon();
}

// Chooses the stored highlight value from the half of the event that is running. It does not touch
// the button: the blink changes when updateEventIconStatus next runs, as in windowMake.
void FarmHud::updateEventIconStatusAtStartUp() {
  UserData* d = ctx_.user_ ? ctx_.user_->status() : nullptr;
  if (!d || d->appvermemory() == 0 || d->limitedEventInfo().empty()) return;
  const fnd::Value& record = d->limitedEventInfo().front();
  const fnd::Date* start = record.get("start_date").date();
  const fnd::Date* end = record.get("end_date").date();
  if (!start || !end) {
    fnd::logWarning(kLog, "the limited event record has no start or end date; its button keeps its state");
    return;
  }
  // Start plus half the length: an event from day 0 to day 10 turns at day 5.
  const fnd::Date midpoint = *start + (*end - *start) / 2;
  // Read before the refresh, so the choice below rests on the value as it was on entry.
  const int seen = d->eventButtonHighlight();
  farmRefreshLimitedEvent();
  if (!LimitedEventSale::isExistSale(d)) return;
  // The first half uses 1 and 2, the second 3 and 4. A 2 is kept until the midpoint and then
  // becomes 3, so a quiet button blinks again for the second half; a 4 stays quiet in that half.
  if (fnd::Date::now() < midpoint) d->setEventButtonHighlight(seen == 2 ? 2 : 1);
  else d->setEventButtonHighlight(seen == 4 ? 4 : 3);
}

// ---------------------------------------------------------------------------------------------
// Clearing

void FarmHud::clearHud(bool withStatus, bool keepJewel) {
  // Removes the buttons but leaves the menu in the scene, so windowMake can refill it. Without a
  // menu only the status part has work to do.
  if (eng::Menu* menu = hudMenu()) {
    for (int tag : kClearedButtons) menu->removeChildByTag(tag);
    if (!keepJewel) menu->removeChildByTag(kJewelTag);
  }
  // Only the window goes; the layer stays for statusMake to put a new window in.
  if (withStatus && _statusLayer) _statusLayer->removeChildByTag(kStatusWindowTag);
}

// Sets the popup selector's mode, if there is a selector, and then clears everything including the
// status window and the jewel button.
void FarmHud::clearHudForToolBar(int mode) {
  if (ctx_.popup_) ctx_.popup_->popupMode(mode);
  allWindowDelete2();
}

// Keeps the status window but removes the jewel button along with the others.
void FarmHud::allWindowDeleteWithoutStatus() { clearHud(false, false); }
void FarmHud::allWindowDeleteWithoutIcon() { clearHud(true, false); }
void FarmHud::allWindowDelete2() { allWindowDeleteWithoutIcon(); }
void FarmHud::allWindowDelete() {
  VLTileBaseClass& scene = *ctx_.scene;
  // Removes the cancel button once, then the level nodes in a loop, because several nodes can
  // carry that tag and each call is made for one of them.
  scene.removeChildByTag(kCancelButtonTag);
  while (scene.getChildByTag(kCancelLevelTag)) scene.removeChildByTag(kCancelLevelTag);
  allWindowDelete2();
}
// Keeps the jewel button and the status window, and calls statusMake so the window is there even
// if an earlier clearing had removed it.
void FarmHud::allWindowDeleteWithoutJewel() {
  clearHud(false, true);
  ctx_.scene->sortAllChildren();
  statusMake();
}
void FarmHud::allWindowDeleteForSellOut() { clearHudForToolBar(int(PopupSelectorMode::SellOut)); }
void FarmHud::allWindowDeleteForPresent() { clearHudForToolBar(int(PopupSelectorMode::Present)); }
void FarmHud::allWindowDeleteForRoulette() { clearHudForToolBar(3); }
void FarmHud::allWindowDeleteForCharaDeco() { clearHudForToolBar(4); }
void FarmHud::allWindowDeleteForTutorialBuy() {
  clearHudForToolBar(5);
  // Comes after the clearing, so the hint is given once the HUD is gone.
  ctx_.scene->tutorialPlacementHint();
}

// ---------------------------------------------------------------------------------------------
// Full screen

void FarmHud::pushFullScreen() {
  // Switches between the normal and the full-screen view, with the marker on the full-screen
  // button telling which one is on. Without input, a menu or that button it returns before the
  // sound and changes nothing.
  if (!ctx_.scene->isInputEnabled()) return;
  eng::Menu* menu = hudMenu();
  eng::Node* full = menu ? menu->getChildByTag(kFullScreenTag) : nullptr;
  if (!full) return;
  eng::Node* back = menu->getChildByTag(kReturnTag);
  eng::AudioEngine::shared().playEffect("toss.caf");
  const eng::Size win = VLUtil::winSize();
  const eng::Vec2 top(win.width / 2, win.height - 16);
  if (fullScreenMarker(full)) {
    menu->setPosition(0, 0);
    full->setPosition(top);
    if (back) back->setPosition(top);
    full->setUserData(std::any(false));
    full->setVisible(true);
    if (back) back->setVisible(false);
    if (_statusLayer) _statusLayer->setPosition(0, 0);
  } else {
    // The menu is moved away rather than hidden, because the return button is its child and has to
    // stay in view.
    const eng::Vec2 away(-10000, -10000);
    menu->setPosition(away);
    if (back) {
      // Cancels the menu's shift for this one button. On a 320 x 480 window top is (160, 464), so
      // it is set to (10160, 10464) and lands at (160, 464) again with the menu at (-10000,
      // -10000).
      back->setPosition(top - away);
      back->setVisible(true);
    }
    full->setUserData(std::any(true));
    full->setVisible(false);
    if (_statusLayer) _statusLayer->setPosition(away);
  }
}

// ---------------------------------------------------------------------------------------------
// The scene's operations of the HUD

eng::Node* VLTileBaseClass::statusLayer() const { return hud_->statusLayer(); }
// The scene's operations from here on pass straight to hud_, which they use unchecked, so the HUD
// object must exist before any of them is called.
eng::Menu* VLTileBaseClass::hudMenu() const { return hud_->hudMenu(); }
eng::Node* VLTileBaseClass::statusWindow() const { return hud_->statusWindow(); }
void VLTileBaseClass::statusMake() { hud_->statusMake(); }
void VLTileBaseClass::windowMake() { hud_->windowMake(); }
void VLTileBaseClass::updateCropText() { hud_->updateCropText(); }
void VLTileBaseClass::pushFullScreen() { hud_->pushFullScreen(); }
void VLTileBaseClass::highlightStatusWindow() { hud_->highlightStatusWindow(); }
void VLTileBaseClass::stopHighlightStatusWindow() { hud_->stopHighlightStatusWindow(); }
void VLTileBaseClass::highlightQuestIcon() { hud_->highlightQuestIcon(); }
void VLTileBaseClass::stopHighlightQuestIcon() { hud_->stopHighlightQuestIcon(); }
void VLTileBaseClass::highlightMiniGameIcon() { hud_->highlightMiniGameIcon(); }
void VLTileBaseClass::stopHighlightMiniGameIcon() { hud_->stopHighlightMiniGameIcon(); }
void VLTileBaseClass::highlightEventIcon() { hud_->highlightEventIcon(); }
void VLTileBaseClass::stophighlightEventIcon() { hud_->stophighlightEventIcon(); }
void VLTileBaseClass::highlightRouletteIcon() { hud_->highlightRouletteIcon(); }
void VLTileBaseClass::stopHighlightRouletteIcon() { hud_->stopHighlightRouletteIcon(); }
void VLTileBaseClass::updateEventIconStatus() { hud_->updateEventIconStatus(); }
void VLTileBaseClass::updateEventIconStatusAtStartUp() { hud_->updateEventIconStatusAtStartUp(); }
void VLTileBaseClass::allWindowDelete() { hud_->allWindowDelete(); }
void VLTileBaseClass::allWindowDelete2() { hud_->allWindowDelete2(); }
void VLTileBaseClass::allWindowDeleteWithoutIcon() { hud_->allWindowDeleteWithoutIcon(); }
void VLTileBaseClass::allWindowDeleteWithoutStatus() { hud_->allWindowDeleteWithoutStatus(); }
void VLTileBaseClass::allWindowDeleteWithoutJewel() { hud_->allWindowDeleteWithoutJewel(); }
void VLTileBaseClass::allWindowDeleteForSellOut() { hud_->allWindowDeleteForSellOut(); }
void VLTileBaseClass::allWindowDeleteForPresent() { hud_->allWindowDeleteForPresent(); }
void VLTileBaseClass::allWindowDeleteForRoulette() { hud_->allWindowDeleteForRoulette(); }
void VLTileBaseClass::allWindowDeleteForCharaDeco() { hud_->allWindowDeleteForCharaDeco(); }
void VLTileBaseClass::allWindowDeleteForTutorialBuy() { hud_->allWindowDeleteForTutorialBuy(); }
void VLTileBaseClass::usageLog(std::string_view event) { hud_->usageLog(event); }
