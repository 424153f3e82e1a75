/*
 * Builds the running event's play page and starts its rounds. A normal round goes from
 * makePopUpForSale through goPushed to playEvent, free when the cool-down is over, otherwise
 * through playSpeedEvent for jewels; the paid round starts in musoPlay. Both stay shut until
 * musoTutorial has set firstEventPlay. Points and rank come from the server later and are written
 * into labels that makeResultText has already placed. Overlays disable the page and enable it
 * again from their closing callbacks, so a new way out of an overlay has to do the same.
 */
#include "MiniGame/EventRank.h"
#include "Events/VLLimitedEventLayerTop.h"

#include <cctype>
#include <cmath>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "Data/UserLanguage.h"
#include "Events/VLLimitedEventRankingPage.h"
#include "MiniGame/MiniGameLinks.h"
#include "MiniGame/MiniGameRoster.h"
#include "MiniGame/MyFood.h"
#include "MiniGame/PaperToss.h"
#include "MiniGame/VivavIzazid.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUImessageWindowLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/SpriteFrame.h"
#include "foundation/Bundle.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "foundation/Locale.h"
#include "foundation/Url.h"
#include "tessaly/NetworkClass.h"
#include "ui/WebView.h"

namespace {
constexpr const char* kLog = "LimitedEvent";
constexpr eng::Color3B kTinted{166, 166, 166};
// Room kept between a result line's caption and its value, in points.
constexpr float kValueGap = 8;
void play(const char* sound) { eng::AudioEngine::shared().playEffect(sound); }

// Finds a table row by id, the first one if several share it. The result is a reference into the
// given list, or to the shared null value, so the list must not be replaced while the row is in
// use.
const fnd::Value& rowWithId(const fnd::Value& rows, int id) {
  if (const fnd::Array* list = rows.array())
    for (const fnd::Value& row : *list)
      if (row.get("id").intValue() == id) return row;
  return fnd::Value::null();
}

void blinkForever(eng::Node* n) {
  if (!n) return;
  n->stopAllActions();
  n->runAction(eng::RepeatForever::create(eng::Sequence::create({eng::TintTo::create(0.1f, 150, 150, 150),
                                                                  eng::DelayTime::create(0.5f),
                                                                  eng::TintTo::create(0.1f, 255, 255, 255),
                                                                  eng::DelayTime::create(0.5f)}))
                   .get());
}
}  // namespace

fnd::RefPtr<VLLimitedEventLayerTop> VLLimitedEventLayerTop::layerWithLayer(VLUILayer* opener, const fnd::Value& record,
                                                                          int eventId, int minigameType, int) {
  auto page = fnd::makeRef<VLLimitedEventLayerTop>();
  if (!page->initWithLayer(opener, record, eventId, minigameType)) return nullptr;
  return page;
}

bool VLLimitedEventLayerTop::initWithLayer(VLUILayer* opener, const fnd::Value& record, int eventId, int minigameType) {
  if (!initPage(opener)) return false;
  eventProperty_ = record;
  addCloseButton(kExitTag);
  currentEventID_ = eventId;
  currentMinigameType_ = minigameType;
  // The paid-play window: a request the page waits for (5 s at most).
  VLUtil::updateMusoDynamoDBData(eventId);
  // Comes last because the window's parts read the record, the event id and the game type set
  // above, and the requests for points and rank go out from inside it.
  makeWindow();
  return true;
}

// Gives null before the menu exists, for an unknown tag and for a node that is not an image item,
// so callers test the result before use.
eng::ImageMenuItem* VLLimitedEventLayerTop::item(int tag) const {
  return menu_ ? dynamic_cast<eng::ImageMenuItem*>(menu_->getChildByTag(tag)) : nullptr;
}

// Time left of a cool-down of T hours, or nothing when it is over. With T = 4 and 5400 seconds
// gone, 9000 remain: 2 hours and 1800 seconds, shown as 2 hours 30 minutes. With T = 0 and no time
// gone it is already over.
std::optional<VLLimitedEventLayerTop::Remaining> VLLimitedEventLayerTop::coolDown(double elapsed, int T) {
  // The hours gone are cut toward zero: a clock set back by less than an hour counts as none.
  if (std::trunc(elapsed / 3600) >= double(T)) return std::nullopt;
  const int64_t remaining = int64_t(double(T) * 3600 - elapsed);
  int hours = int(remaining / 3600);
  // Minutes are rounded up, so a wait that still has seconds to run does not show as 0 hours 0
  // minutes.
  int minutes = int(std::ceil(double(remaining - int64_t(hours) * 3600) / 60));
  // Rounding up can reach 60. One second into a 4-hour wait 14399 seconds remain, which gives 3
  // hours and 60 minutes; the carry turns that into 4 hours 0 minutes.
  if (minutes == 60) hours += 1, minutes = 0;
  return Remaining{hours, minutes};
}

// Swaps a guest's favourite foods for the event's, matched by the hundreds of their ids. If the
// record names 205 and 310 and its third field is missing, a guest with 101, 203 and 305 gets 101,
// 205 and 310. Order and number of the foods stay as they were.
std::vector<int> VLLimitedEventLayerTop::eventFoods(const fnd::Value& record, const std::vector<int>& guestFoods) {
  int byHundreds[5] = {0, 0, 0, 0, 0};
  for (const char* key : {"special_favorite_food", "favorite_food2", "favorite_food3"}) {
    const fnd::Value& v = record.get(key);
    int id = v.isNull() ? 400 : v.intValue();
    // Ids outside 101 to 399 become 400, so the index below lies between 1 and 4 and stays inside
    // the array of five. If two event foods share a hundred, the later key wins.
    if (id < 101 || id > 399) id = 400;
    byHundreds[id / 100] = id;
  }
  std::vector<int> out;
  for (int fav : guestFoods) {
    const int h = fav / 100;
    // A zero slot means that the event names no food of that hundred, and the guest's own id is
    // kept. The range test comes first, since guest ids are not limited as the event's are.
    out.push_back(h >= 0 && h <= 4 && byHundreds[h] ? byHundreds[h] : fav);
  }
  return out;
}

// The order matters: makeResultText looks up the normal button by tag to write the cool-down on
// it, and updateBottonStatus looks up the ranking, rule and tutorial buttons, so these have to
// exist by then.
void VLLimitedEventLayerTop::makeWindow() {
  makeTitle();
  UserData* st = VLUtil::sharedUserData();
  User* user = VLUtil::sharedUser();

  // The normal play shows its state ("GO!" or the time left) on the button and its name above it.
  eng::ImageMenuItem* normal = addButton("event_normal_button.png", kNormalTag, [this] { makePopUpForSale(); });
  normal->setPosition(at(0.3f, 0.09f));
  addOutlined(fnd::localized("limited_event15"), 14, kBlack, kWhite, {0.5f, 0}, at(0.3f, 0.09f) + eng::Vec2{0, 22}, 31);
  eng::ImageMenuItem* muso = addButton("event_hearts_button.png", kMusoTag, [this] { musoPlay(); },
                                       fnd::localized("limited_event16"), 14, eng::Vec2{68, 36});
  muso->setPosition(at(0.47f, 0.09f));
  // Off sale the button is only greyed, not disabled, so that a tap can still reach musoPlay and
  // its explanation.
  if (!VLUtil::ifMusoSaleOn()) muso->setColor({180, 180, 180});
  // A price that did not come (or was refused) is not known: the play says it is not on sale,
  // never that it costs nothing.
  const std::string price = VLUtil::ifValidMusoData() && user
                                ? fnd::str::format("%d %@", {user->musoPlayCost(), fnd::localized("hybrid09")})
                                : fnd::localized("limited_event77");
  addPlain(price, 12, kWhite, {0, 1}, muso->position() + eng::Vec2{muso->contentSize().width / 2 + 3, -8}, 31);

  eng::ImageMenuItem* tutorial = addButton("button_yellow_x.png", kTutorialTag, [this] { musoTutorial(); },
                                           fnd::localized("limited_event68"), 12);
  tutorial->setPosition(at(0.86f, 0.16f));
  eng::ImageMenuItem* rule = addButton("button_yellow_x.png", kRuleTag, [this] { pushRuleMenu(); },
                                       fnd::localized("rule"), 12);
  rule->setPosition(at(0.86f, 0.29f));

  // Shown while fewer than three defeats are counted, with the number still needed: after one
  // defeat it says 2, and from the third on the line is gone.
  if (st && st->miniGameEventPlayDestroyed() < 3)
    addOutlined(fnd::str::format(fnd::localized("limited_event69"), {3 - st->miniGameEventPlayDestroyed()}), 16,
                {255, 0, 0}, kWhite, {0.5f, 0.5f}, at(0.45f, 0.25f), 25);
  makeResultText();
  updateBottonStatus();
}

// Places what comes from the event record. Title, description and card are each left out when
// there is nothing to show, and the rest of the page does not depend on them.
void VLLimitedEventLayerTop::makeTitle() {
  addPicture(currentMinigameType_ == 0 ? "mode_basic.png" : "mode_trick.png", at(0.12f, 0.86f), 10);
  if (eng::Sprite* slider = addPicture("icon_slider.png", at(0.5f, 0.86f), 1)) slider->setScale(0.86f);
  if (auto title = languageText(eventProperty_, "event_title"))
    addOutlined(*title, 18, kBlack, kWhite, {0.5f, 0.5f}, at(0.5f, 0.92f), 25);
  if (auto text = languageText(eventProperty_, "event_description", "cn")) {
    // The description wraps inside the banner: a long one would not fit one line.
    fnd::RefPtr<eng::TextLabel> d = eng::TextLabel::create(*text, {0.62f * pageSize().width, 0.15f * pageSize().height},
                                                            eng::HAlign::Center, eng::VAlign::Center,
                                                            VLUtil::defaultFontName(), 11);
    d->setColor(kBlack);
    d->setPosition(at(0.5f, 0.765f));
    base_->addChild(d.get(), 25);
  }
  if (eng::Sprite* banner = addPicture("top_banner.png", at(0.5f, 0.92f), 1))
    if (VLUtil::isPad() && !eng::Director::shared().profile().retinaCapable) banner->setScaleX(0.85f);
  // Dark with a light border, as the title: white would not read on the page's light sky.
  addOutlined(periodText(eventProperty_), 15, kBlack, kWhite, {0.5f, 0.5f}, at(0.5f, 0.68f), 10);
  const int guest = eventProperty_.get("chara_id").intValue();
  if (fnd::RefPtr<eng::Sprite> card = VLUtil::cardImage(guest)) {
    card->setScale(0.8f);
    card->setPosition(at(0.2f, 0.45f));
    // The card's strip holds the guest's name, as on the round's result.
    VLUtil::writeCardName(*card, guest);
    base_->addChild(card.get(), 10);
  }
}

// Places the rank, points and defeats rows and then asks for the first two. The defeats come from
// the player's data and are shown at once, while the others begin as dashes.
void VLLimitedEventLayerTop::makeResultText() {
  UserData* st = VLUtil::sharedUserData();
  eng::ImageMenuItem* ranking = addButton("button_yellow_x.png", kRankingTag, [this] { pushRankingMenu(); },
                                          fnd::localized("limited_event5"), 12);
  ranking->setPosition(at(0.86f, 0.42f));
  const float left = 0.36f, right = 0.72f;
  // The rank line says "Rank 7" (or that there is no rank yet) by itself: it takes its whole row,
  // where the points and defeats rows put a caption before their value.
  rankLabel_ = addPlain("---", 20, kBlack, {0, 0.5f}, at(left, 0.58f), 25);
  // The rank line's width limit, kept for updateRankingLabelWidth. It runs from 0.36 to 0.72 of
  // the page, so 180 on a page 500 wide.
  rankColumn_ = (right - left) * pageSize().width;
  const char* captions[2] = {"limited_event62", "limited_event61"};
  const float rows[2] = {0.48f, 0.38f};
  eng::TextLabel* values[2];
  for (int i = 0; i < 2; ++i) {
    eng::TextLabel* caption = addOutlined(fnd::localized(captions[i]), 20, kBlack, kWhite, {0, 0.5f}, at(left, rows[i]), 10);
    values[i] = addPlain(i == 1 && st ? std::to_string(st->miniGameEventPlayDestroyed()) : "---", 20, kBlack, {1, 0.5f},
                         at(right, rows[i]), 25);
    // Each value keeps to the room between its caption and the column's right edge, whatever it
    // later reads (a large figure, or that the points did not come): it shrinks, never runs into
    // its caption.
    const float captionEnd = caption->position().x + caption->contentSize().width * caption->scaleX();
    // The value is anchored at its right edge and grows to the left. With the caption ending at
    // 230 and the value's edge at 340, the room is 340 - 230 - 8 = 102.
    values[i]->fitInto({values[i]->position().x - captionEnd - kValueGap, values[i]->contentSize().height});
  }
  eventProgressLabel_ = values[0];
  // Done before the test for a client, so the normal button shows its state even when no request
  // can be sent.
  updateGotoSellButton();
  NetworkClass* net = VLUtil::sharedNetWork();
  if (!net) return;
  requestPoints();
  rankLabel_->setString(fnd::localized("limited_event7"));
  // The waiting text is fitted here too, since it can be wider than the dashes it replaces.
  updateRankingLabelWidth();
  auto rank = lifetime_.guard([this](std::optional<fnd::Value> r) { loadUserRankingComplete(r); });
  net->beginAsyncLimitedEventRankingSelf([rank](std::optional<fnd::Value> r) { rank(std::move(r)); }, currentEventID_);
}

// Writes the cool-down on the normal button and sets isAbleToGotoSell_, which goPushed reads to
// choose between a free round and a paid skip. The state is the one at the time of the call; no
// timer here keeps it current. The labels are added as children, not replaced.
void VLLimitedEventLayerTop::updateGotoSellButton() {
  eng::ImageMenuItem* button = item(kNormalTag);
  UserData* st = VLUtil::sharedUserData();
  if (!button || !st) return;
  // A player without an earlier round gets the start of 1970 as the date, so the elapsed time is
  // decades and the button reads GO!.
  const fnd::Date last = st->limitedEventPreviousDate().value_or(fnd::Date::fromUnix(0));
  const double elapsed = fnd::Clock::shared().now() - last;
  const std::optional<Remaining> left = coolDown(elapsed, eventProperty_.get("time_to_action").intValue());
  const eng::Size s = button->contentSize();
  fnd::RefPtr<eng::TextLabel> label;
  if (left) {
    label = eng::TextLabel::create(fnd::str::format(fnd::localized("limited_event8"), {left->hours, left->minutes}),
                                   VLUtil::defaultFontName(), 13);
    label->setColor(kWhite);
    label->setPosition(s.width / 2, s.height / 2 + 6);
    button->setColor(kTinted);
    isAbleToGotoSell_ = false;
    // Below the time left stands the price for skipping the wait, the same field that goPushed
    // compares and playSpeedEvent charges.
    if (!eventProperty_.isNull()) {
      auto skip = eng::TextLabel::create(
          fnd::str::format("%d %@", {eventProperty_.get("sweet_price_for_paid_action").intValue(),
                                     fnd::localized("hybrid09")}),
          VLUtil::defaultFontName(), 11);
      skip->setColor(kWhite);
      skip->setPosition(s.width / 2, 10);
      button->addChild(skip.get(), 5);
    }
  } else {
    label = eng::TextLabel::create("GO!", VLUtil::defaultFontName(), 15);
    label->setColor(kBlack);
    label->setPosition(s.width / 2, s.height / 2);
    button->setColor(kWhite);
    isAbleToGotoSell_ = true;
  }
  const float w = label->contentSize().width;
  // Keeps 4 points free on either side. On a button 80 wide a label of 90 is scaled to 72 / 90 =
  // 0.8.
  if (w > s.width - 8 && w > 0) label->setScale((s.width - 8) / w);
  button->addChild(label.get(), 5);
  gotoSellLabel_ = label.get();
}

// Sets the buttons by whether the tutorial has been opened. Before that, ranking and rule are shut
// and the tutorial button blinks; afterwards they open and the paid play's picture may blink. It
// runs when the page is built and again from musoTutorial.
void VLLimitedEventLayerTop::updateBottonStatus() {
  UserData* st = VLUtil::sharedUserData();
  eng::ImageMenuItem* tutorial = item(kTutorialTag);
  if (!st || !tutorial) return;
  if (!st->firstEventPlay()) {
    for (int tag : {kRankingTag, kRuleTag})
      if (auto* b = item(tag)) b->setEnabled(false);
    blinkForever(tutorial);
    return;
  }
  for (int tag : {kRankingTag, kRuleTag, kTutorialTag})
    if (auto* b = item(tag)) b->setEnabled(true);
  tutorial->stopAllActions();
  // Stopping the blink can leave the button at its dark tint, so it is led back to full colour.
  tutorial->runAction(eng::TintTo::create(0.1f, 255, 255, 255).get());
  eng::ImageMenuItem* muso = item(kMusoTag);
  if (!muso || !muso->normalImage()) return;
  eng::Node* picture = muso->normalImage();
  picture->stopAllActions();
  if (VLUtil::ifMusoSaleOn()) {
    eng::AnimationCache& cache = eng::AnimationCache::shared();
    // The cache is shared by name, so the animation is built once and later pages reuse it. It is
    // stored only when both frames were found; otherwise the button simply does not blink.
    if (!cache.animationByName("muso_blink")) {
      std::vector<eng::SpriteFrame*> frames;
      for (const char* f : {"event_hearts_button_light.png", "event_hearts_button.png"})
        if (eng::SpriteFrame* frame = eng::FrameCache::shared().spriteFrameByName(f)) frames.push_back(frame);
      if (frames.size() == 2) cache.addAnimation(eng::Animation::create(frames, 0.5f).get(), "muso_blink");
    }
    if (eng::Animation* a = cache.animationByName("muso_blink"))
      picture->runAction(eng::RepeatForever::create(eng::Animate::create(a)).get());
  }
}

// --- normal play ---

void VLLimitedEventLayerTop::makePopUpForSale() {
  UserData* st = VLUtil::sharedUserData();
  User* user = VLUtil::sharedUser();
  if (!st || !user) return;
  // Before the first tutorial the round stays shut; the player is told where to start.
  if (!st->firstEventPlay()) {
    showMessage("limited_event83", "limited_event84");
    return;
  }
  // Takes away a window left from before, so that the tag stands for one window only.
  removeChildByTag(kFoodPopupTag);
  const eng::Size win = VLUtil::winSize();
  fnd::RefPtr<eng::Sprite> window = VLUtil::pictureOrEmpty("chara_select_window.png");
  const eng::Size ws = window->contentSize();
  DataTableSource* tables = VLUtil::sharedPlist();
  // Both tables are loaded on first use and then kept on the user. This has to precede the lookups
  // below, which hold references into them.
  if (user->charaArrayPlist().count() == 0 && tables)
    user->setCharaArrayPlist(fnd::Value(tables->getPlistArray("CharaMirel")));
  if (user->foodArrayPlist().count() == 0 && tables)
    user->setFoodArrayPlist(fnd::Value(tables->getPlistArray("FoodMirel")));
  const fnd::Value& guest = rowWithId(user->charaArrayPlist(), eventProperty_.get("chara_id").intValue());
  if (!guest.isNull()) {
    fnd::RefPtr<eng::Sprite> card = VLUtil::ccSpriteWithFile(guest.get("card_sprite_file").stringValue());
    if (card) {
      card->setScale(0.7f);
      card->setPosition(0.2f * ws.width, 0.5f * ws.height);
      VLUtil::writeCardName(*card, guest.get("id").intValue());
      window->addChild(card.get(), 1);
    }
    std::vector<int> own;
    for (const char* key : {"favorite_food1", "favorite_food2", "favorite_food3"}) own.push_back(guest.get(key).intValue());
    // The foods shown are the guest's own after the event's swaps. One without a table row or
    // picture is skipped and leaves its place empty.
    const std::vector<int> foods = eventFoods(eventProperty_, own);
    for (size_t i = 0; i < foods.size(); ++i) {
      const fnd::Value& row = rowWithId(user->foodArrayPlist(), foods[i]);
      if (row.isNull()) continue;
      fnd::RefPtr<eng::Sprite> food = VLUtil::ccSpriteWithFile(row.get("sprite_file").stringValue());
      if (!food) continue;
      food->setScale(0.4f);
      // The three foods stand at 0.45, 0.60 and 0.75 of the window's width.
      food->setPosition((0.45f + 0.15f * float(i)) * ws.width, 0.45f * ws.height);
      window->addChild(food.get(), 2);
    }
  }
  // Dark with a light border, as the page's title: white would not read on the window's cream.
  const fnd::Value& nameValue = eventProperty_.get(UserLanguage().name());
  if (auto name = VLUtil::borderingText(nameValue.isNull() ? "" : nameValue.stringValue(), kBlack, kWhite, 20)) {
    name->setAnchorPoint({1, 1});
    name->setPosition(0.82f * ws.width, 0.9f * ws.height);
    window->addChild(name.get(), 3);
  }
  if (auto hint = VLUtil::borderingText(fnd::localized("hint"), kBlack, kWhite, 15)) {
    hint->setPosition(0.6f * ws.width, 0.68f * ws.height);
    window->addChild(hint.get(), 3);
  }

  const bool paper = currentMinigameType_ != 0;
  fnd::RefPtr<eng::Sprite> n = VLUtil::pictureOrEmpty("minigame_arrow.png"), s = VLUtil::pictureOrEmpty("minigame_arrow.png"),
                           d = VLUtil::pictureOrEmpty("minigame_arrow.png");
  s->setColor({180, 180, 180});
  d->setColor({80, 80, 80});
  // The game type is fixed when the window is built. Both branches end in goPushed and differ only
  // in its flag.
  auto go = eng::ImageMenuItem::create(n.get(), s.get(), d.get(), lifetime_.guard([this, paper](eng::MenuItem*) {
    if (paper) paperTossEventPushed();
    else normalEventPushed();
  }));
  go->setPosition(0.85f * ws.width, 0.2f * ws.height);
  // The arrow swings 4 points left and back in one second to draw the eye; the two moves cancel
  // out, so it does not drift.
  go->runAction(eng::RepeatForever::create(eng::Sequence::create({eng::EaseSineInOut::create(eng::MoveBy::create(0.5f, {-4, 0})),
                                                                   eng::EaseSineInOut::create(eng::MoveBy::create(0.5f, {4, 0}))}))
                    .get());
  goNextMenuItem_ = go.get();
  fnd::RefPtr<eng::Sprite> cn = VLUtil::pictureOrEmpty("exit_button_sm.png"), cs = VLUtil::pictureOrEmpty("exit_button_sm.png");
  cs->setScale(1.1f);
  auto close = eng::ImageMenuItem::create(cn.get(), cs.get(), lifetime_.guard([this](eng::MenuItem*) { cancelSelectionCallBack(); }));
  // Inside the window's corner: standing out over it, it would lie over the page's own close button.
  constexpr float kCloseInset = 12;
  close->setPosition(ws.width - cn->contentSize().width / 2 - kCloseInset, ws.height - cn->contentSize().height / 2 - kCloseInset);
  auto menu = eng::Menu::create({go.get(), close.get()});
  menu->setPosition(0, 0);
  // The window has a menu of its own, so enablePopup and disablePopup can switch its buttons apart
  // from those of the page.
  window->addChild(menu.get(), 0, kFoodPopupMenuTag);
  popupMenu_ = menu.get();
  window->setPosition(win.width / 2, win.height / 2);
  // The window lies at 1000, above the shade at 100, which darkens the page behind it.
  addChild(window.get(), 1000, kFoodPopupTag);
  addChild(eng::ColorLayer::create({0, 0, 0, 200}).get(), 100, kFoodPopupShadeTag);
  disableLayer();
}

// Undoes what makePopUpForSale set up: page, window and shade. popupMenu_ is cleared because the
// menu goes with the window, and goPushed and the two popup switches test it.
void VLLimitedEventLayerTop::cancelSelectionCallBack() {
  enableLayer();
  play("button_tap2.caf");
  removeChildByTag(kFoodPopupTag);
  removeChildByTag(kFoodPopupShadeTag);
  popupMenu_ = nullptr;
  goNextMenuItem_ = nullptr;
}

void VLLimitedEventLayerTop::enablePopup() {
  if (popupMenu_) popupMenu_->setEnabled(true);
}
void VLLimitedEventLayerTop::disablePopup() {
  if (popupMenu_) popupMenu_->setEnabled(false);
}

// For messages over the food window: it shuts the window's own menu, not the page, which is
// already disabled, and opens it again when the message closes.
void VLLimitedEventLayerTop::popupMessage(const std::string& title, const std::string& description) {
  disablePopup();
  if (getChildByTag(kMessageTag)) return;
  fnd::RefPtr<VLUImessageWindowLayer> box = VLUImessageWindowLayer::messageWithLayer(this, title, description);
  if (!box) return;
  box->setCallback(lifetime_.guard([this] { enablePopup(); }));
  addChild(box.get(), 1000, kMessageTag);
}

void VLLimitedEventLayerTop::normalEventPushed() { goPushed(false); }
void VLLimitedEventLayerTop::paperTossEventPushed() { goPushed(true); }

// Decides how a normal round starts, in this order: a lacking food group stops it with a message,
// a finished cool-down starts it free, too few jewels lead to the shop, and otherwise the player
// confirms the price.
void VLLimitedEventLayerTop::goPushed(bool paperToss) {
  User* user = VLUtil::sharedUser();
  UserData* st = VLUtil::sharedUserData();
  // A shut menu means that a message or dialog is already up, so a second tap on the arrow does
  // nothing.
  if (!user || !st || !popupMenu_ || !popupMenu_->isEnabled()) return;
  // Yields the text key of what is lacking, or null when nothing is; the key becomes the message's
  // title.
  const char* missing = MiniGameRoster::missingFoodGroup(*user, *st);
  play("button_tap1.caf");
  if (missing) {
    popupMessage(fnd::localized(missing), fnd::localized("mini_text48"));
    return;
  }
  if (isAbleToGotoSell_) {
    playEvent(paperToss);
    return;
  }
  // From here on a dialog follows, and cancelling it opens the window's menu again through
  // enablePopup.
  disablePopup();
  const int price = eventProperty_.get("sweet_price_for_paid_action").intValue();
  if (st->Jewel() < price) {
    jewelShort([this] { enablePopup(); });
    return;
  }
  // One format with both prices: the text is never used as a format of its own.
  fnd::RefPtr<VLUIConfirmLayer> d = VLUIConfirmLayer::layerWithLayer(
      this, fnd::localized("limited_event70"),
      fnd::str::format(fnd::localized("limited_event71"), {price, user->musoPlayCost()}));
  d->setIsYesNoLabel(true);
  d->setSwapOkCancelPosition(true);
  d->setOkCancelCallback(VLSelector(lifetime_.guard([this, paperToss] {
                           dialog_ = nullptr;
                           // The choice of game is stored because playSpeedEvent takes no argument
                           // and reads it from here.
                           skipPaper_ = paperToss;
                           playSpeedEvent();
                         })),
                         VLSelector(lifetime_.guard([this] {
                           dialog_ = nullptr;
                           enablePopup();
                         })));
  dialog_ = d;
  addChild(d.get(), 1000);
}

// Tells the player that the jewels do not suffice and offers the shop. afterShop runs on refusal,
// after the shop, or at once when no shop can be opened, so the caller's disabled menu or page
// comes back to life. goPushed passes enablePopup, musoPlay enableLayer.
void VLLimitedEventLayerTop::jewelShort(std::function<void()> afterShop) {
  fnd::RefPtr<VLUIConfirmLayer> d =
      VLUIConfirmLayer::layerWithLayer(this, fnd::localized("n81title"), fnd::localized("n81content"));
  auto after = lifetime_.guard(afterShop);
  d->setOkCancelCallback(VLSelector(lifetime_.guard([this, after] {
                           dialog_ = nullptr;
                           fnd::RefPtr<eng::Node> shop =
                               MiniGameLinks::jewelShop ? MiniGameLinks::jewelShop(this, 0, after) : nullptr;
                           if (shop) addChild(shop.get(), kJewelShopZ);
                           else after();
                         })),
                         VLSelector(lifetime_.guard([this, after] {
                           dialog_ = nullptr;
                           after();
                         })));
  dialog_ = d;
  addChild(d.get(), kJewelShortZ);
}

// Charges the skip price and starts the round. It does not compare the balance itself: goPushed
// has done so before asking, and a new caller would have to as well.
void VLLimitedEventLayerTop::playSpeedEvent() {
  UserData* st = VLUtil::sharedUserData();
  if (!st) return;
  const int price = eventProperty_.get("sweet_price_for_paid_action").intValue();
  st->setJewel(st->Jewel() - price);
  if (!skipPaper_)
    if (NetworkClass* net = VLUtil::sharedNetWork()) net->purchaseEvent("purchase_event_time_recover", 1915, "0", 0, price, 0);
  // Skipping works by moving the date of the last round back by kSkipShift, so that the cool-down,
  // which is computed from this date, counts as further along.
  st->setLimitedEventPreviousDate(st->limitedEventPreviousDate().value_or(fnd::Date::fromUnix(0)) - kSkipShift);
  playEvent(skipPaper_);
}

void VLLimitedEventLayerTop::playEvent(bool paperToss) {
  // The makers are hooks that are filled elsewhere and may be empty; calling an empty
  // std::function would throw, hence the test. A maker may also yield no scene, and then the page
  // stays.
  const MiniGameLinks::SceneMaker& maker =
      paperToss ? MiniGameLinks::paperTossFoodSelectionScene : MiniGameLinks::eventFoodSelectionScene;
  if (!maker) {
    fnd::logWarning(kLog, "the event's food selection is not available");
    return;
  }
  if (fnd::RefPtr<eng::Scene> next = maker()) eng::Director::shared().replaceScene(next.get());
}

// --- paid play and tutorial ---

void VLLimitedEventLayerTop::showMessage(const char* title, const char* text) {
  // The tag is shared with popupMessage, so one message is up at a time. Returning here before
  // disableLayer leaves the page as the open message expects it.
  if (getChildByTag(kMessageTag)) return;
  fnd::RefPtr<VLUImessageWindowLayer> box =
      VLUImessageWindowLayer::messageWithLayer(this, fnd::localized(title), fnd::localized(text));
  if (!box) return;
  disableLayer();
  box->setCallback(lifetime_.guard([this] { enableLayer(); }));
  addChild(box.get(), 1000, kMessageTag);
}

// Starts the paid round after a confirmation. The tests run from the tutorial through the sale to
// the jewels; off sale a message explains it, while before the tutorial the tap is ignored.
void VLLimitedEventLayerTop::musoPlay() {
  UserData* st = VLUtil::sharedUserData();
  User* user = VLUtil::sharedUser();
  if (!st || !user || !st->firstEventPlay()) return;
  if (!VLUtil::ifMusoSaleOn()) {
    showMessage("limited_event77", "limited_event78");
    return;
  }
  // The page stays disabled through the shop offer or the question. Refusal enables it again, and
  // agreement replaces the scene.
  disableLayer();
  if (st->Jewel() < user->musoPlayCost()) {
    jewelShort([this] { enableLayer(); });
    return;
  }
  const bool paper = currentMinigameType_ != 0;
  fnd::RefPtr<VLUIConfirmLayer> d = VLUIConfirmLayer::layerWithLayer(
      this, fnd::localized("limited_event16"), fnd::str::format(fnd::localized("limited_event38"), {user->musoPlayCost()}));
  d->setIsYesNoLabel(true);
  d->setSwapOkCancelPosition(true);
  d->setOkCancelCallback(VLSelector(lifetime_.guard([this, paper] {
                           dialog_ = nullptr;
                           endNowLoading();
                           // The jewels are charged once the round's result is accepted.
                           fnd::RefPtr<eng::Scene> next = paper ? PaperToss::musoPaperScene() : VivavIzazid::musoScene();
                           if (next) eng::Director::shared().replaceScene(next.get());
                         })),
                         VLSelector(lifetime_.guard([this] {
                           dialog_ = nullptr;
                           enableLayer();
                         })));
  dialog_ = d;
  addChild(d.get(), kMusoDialogZ);
}

void VLLimitedEventLayerTop::musoTutorial() {
  const bool paper = currentMinigameType_ != 0;
  fnd::RefPtr<eng::Scene> tutorial = paper ? PaperToss::musoPaperTutorialScene() : VivavIzazid::musoTutorialScene();
  // The tutorial is pushed on top, not swapped in, so the player returns to this same page. The
  // flag is set at once, without waiting for the tutorial to end, and the buttons are already open
  // on return.
  if (tutorial) eng::Director::shared().pushScene(tutorial.get());
  if (UserData* st = VLUtil::sharedUserData()) st->setFirstEventPlay(true);
  updateBottonStatus();
}

// --- rule page and ranking ---

void VLLimitedEventLayerTop::pushRuleMenu() {
  ui::View* view = VLUtil::glView();
  // The web view's tag shows that the rules are already open, and a second tap then adds nothing.
  if (view && view->viewWithTag(kRuleWebViewTag)) return;
  disableLayer();
  const eng::Size win = VLUtil::winSize();
  auto shade = eng::ColorLayer::create({0, 0, 0, 135});
  if (fnd::RefPtr<eng::Sprite> frame = VLUtil::ccSpriteWithFile("webformation.png")) {
    frame->setPosition(win.width / 2, win.height / 2);
    if (VLUtil::isPad()) frame->setScale(0.5f);
    shade->addChild(frame.get(), 0);
  }
  fnd::RefPtr<eng::Sprite> cn = VLUtil::pictureOrEmpty("exit_button.png"), cs = VLUtil::pictureOrEmpty("exit_button.png");
  cs->setScale(1.05f);
  auto close = eng::ImageMenuItem::create(cn.get(), cs.get(), lifetime_.guard([this](eng::MenuItem*) { cancelRuleMenu(); }));
  // The button lies 200 right of and 140 above the middle, while the web view reaches 180 and 120.
  // That keeps it clear of the view, which is laid over the drawn scene and would otherwise cover
  // it.
  close->setPosition(win.width / 2 + 200, win.height / 2 + 140);
  auto menu = eng::Menu::create({close.get()});
  menu->setPosition(0, 0);
  shade->addChild(menu.get(), 1);
  addChild(shade.get(), 100, kRuleShadeTag);

  // Centred on the screen: on 480 by 320 the 360 by 240 view starts at 60, 40. Being centred, it
  // sits in the same place whether y is counted from the top or the bottom.
  auto web = ui::WebView::create({{win.width / 2 - 180, win.height / 2 - 120}, {360, 240}});
  web->setBackgroundColor({232, 240, 207, 255});
  web->setTag(kRuleWebViewTag);
  UserData* st = VLUtil::sharedUserData();
  const std::string first = fnd::Locale::preferredLanguages().empty() ? "en" : fnd::Locale::preferredLanguages().front();
  std::string lang = "en";
  // Japanese and Korean keep their full tag, Chinese of either script becomes zh-Han, and other
  // languages get en. So ja-JP stays ja-JP, zh-Hant-TW gives zh-Han and fr-FR gives en.
  if (first.find("ja") != std::string::npos || first.find("ko") != std::string::npos) lang = first;
  else if (first.find("zh-Han") != std::string::npos) lang = "zh-Han";
  // The language names a folder of the page's path: letters and dashes only.
  for (char& c : lang)
    if (!std::isalpha(static_cast<unsigned char>(c)) && c != '-') c = '-';
  NetworkClass* net = VLUtil::sharedNetWork();
  const std::string host = net ? net->config().staticHost : std::string();
  fnd::URLRequest request;
  request.url = host + "/notice/mirel/" + (st && st->DebugMode() ? "debug" : "release") + "/web_" +
                lang + "/limited_event/index.html";
  request.method = "GET";
  web->loadRequest(request);
  if (view) view->addSubview(web.get());
}

// The web view hangs on the platform's view, not on the shade, so removing the shade does not take
// it along and it has to be removed separately.
void VLLimitedEventLayerTop::cancelRuleMenu() {
  removeChildByTag(kRuleShadeTag);
  if (ui::View* view = VLUtil::glView())
    if (ui::View* web = view->viewWithTag(kRuleWebViewTag)) web->removeFromSuperview();
  enableLayer();
}

void VLLimitedEventLayerTop::pushRankingMenu() {
  fnd::RefPtr<VLLimitedEventRankingPage> ranking = VLLimitedEventRankingPage::layerWithTopMenu(this, true, currentEventID_);
  if (!ranking) return;
  // Disabled only after the ranking was made, since its callback is what enables the page again.
  disableLayer();
  ranking->setCallback(lifetime_.guard([this] { enableLayer(); }));
  addChild(ranking.get(), kRankingZ);
}

// --- server replies ---

void VLLimitedEventLayerTop::requestPoints() {
  NetworkClass* net = VLUtil::sharedNetWork();
  if (!net) return;
  if (eventProgressLabel_) eventProgressLabel_->setString("---");
  auto points = lifetime_.guard([this](std::optional<fnd::Value> r) { getUserPointComplete(r); });
  net->beginAsyncGettingPoint([points](std::optional<fnd::Value> r) { points(std::move(r)); }, currentEventID_);
}

void VLLimitedEventLayerTop::getUserPointComplete(const std::optional<fnd::Value>& reply) {
  UserData* st = VLUtil::sharedUserData();
  const std::optional<int> point = ownEventPoint(st, reply);
  if (!point) {
    pointsNotLoaded(eventProgressLabel_, [this] { requestPoints(); });
    return;
  }
  if (eventProgressLabel_) eventProgressLabel_->setString(std::to_string(*point));
  // Here the points are also stored in the player's data, because they belong to the running
  // event; the result page only shows those of a past one.
  st->setMiniGameEventPlayDamageGiven(*point);
}

void VLLimitedEventLayerTop::loadUserRankingComplete(const std::optional<fnd::Value>& reply) {
  // A reply without an own rank resets the stored one to 0, so that an old rank does not stay on
  // show.
  if (!takeOwnRank(reply))
    if (UserData* st = VLUtil::sharedUserData()) st->setLimitedEventRanking(0);
  updateRankingLabel();
}

void VLLimitedEventLayerTop::updateRankingLabelWidth() {
  if (!rankLabel_) return;
  const float w = rankLabel_->contentSize().width;
  rankLabel_->setScale(w > rankColumn_ && w > 0 ? rankColumn_ / w : 1);
}

void VLLimitedEventLayerTop::updateRankingLabel() {
  // The lock covers both steps, so the text and the scale computed from its width belong together.
  std::lock_guard lock(rankMutex_);
  UserData* st = VLUtil::sharedUserData();
  if (rankLabel_ && st) {
    rankLabel_->setString(rankText(st->limitedEventRanking()));
    updateRankingLabelWidth();
  }
}
