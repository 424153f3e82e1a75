/*
 * Runs a snack-toss round from building its scene to the call that ends it. A factory picks the
 * game type, from which initScene builds guests, table, exit button and clock, or an error screen
 * when the player, the event or the table cannot be used. From then on update() counts finished
 * guests and emptied foods, a stop watch limits the time, and touches take, drag and throw foods
 * through the tossround functions; these ends and quitting lead to stopGame. Guests and thrown
 * foods share one eaten list. Dialogs pause the director and lock input, which resumeGame undoes.
 */
#include "MiniGame/VivavIzazid.h"

#include <algorithm>
#include <cmath>

#include "Data/DataTableSource.h"
#include "Data/UserData.h"
#include "Farm/LimitedEventSale.h"
#include "MiniGame/GameOver.h"
#include "MiniGame/MiniGameLinks.h"
#include "MiniGame/MiniGameTutorialDescriptionLayer.h"
#include "MiniGame/MySingleTon.h"
#include "MiniGame/ShadedLabelTTF.h"
#include "MiniGame/TossRound.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "crypto/Random.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/SpriteFrame.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"

namespace {
constexpr const char* kLogTag = "MiniGame";
constexpr const char* kStopWatchKey = "stopWatch";

void play(const char* sound) { eng::AudioEngine::shared().playEffect(sound); }

// The retuning of guests below the round's group: craving duration, max HP and drain per frame.
struct GroupTuning {
  int cravingDuration;
  float maxHP;
  float drain;
};
// Indexed by the highest group in the round, not by the guest's own: the higher the round, the
// shorter the craving. A drain of 0 means these guests lose no HP by themselves.
constexpr GroupTuning kGroupTuning[] = {{6600, 150, 0}, {6300, 150, 0}, {5000, 150, 0}, {4700, 150, 0}, {4600, 150, 0}};
constexpr int kGroupCount = int(std::size(kGroupTuning));

// Four ids make a group: 500 to 503 give 0, 504 to 507 give 1, and 517 gives 17 / 4 = 4.
int groupOf(int charaId) { return (charaId - 500) / 4; }
}  // namespace

// --- factories ---

fnd::RefPtr<eng::Scene> VivavIzazid::sceneWithType(int gameType) {
  auto scene = eng::Scene::create();
  auto layer = fnd::makeRef<VivavIzazid>();
  // The number of finished guests at which update() ends the round; type 0 seats three, the other
  // types one.
  layer->maxCharaInTheGame_ = gameType == 0 ? 3 : 1;
  layer->initScene(gameType);
  scene->addChild(layer.get());
  return scene;
}

fnd::RefPtr<eng::Scene> VivavIzazid::scene() { return sceneWithType(0); }
fnd::RefPtr<eng::Scene> VivavIzazid::eventScene() { return sceneWithType(1); }
fnd::RefPtr<eng::Scene> VivavIzazid::musoScene() { return sceneWithType(2); }
fnd::RefPtr<eng::Scene> VivavIzazid::musoTutorialScene() { return sceneWithType(3); }

// Builds the same round as musoTutorialScene but returns the bare layer, which the caller adds to
// a scene of its own.
fnd::RefPtr<VivavIzazid> VivavIzazid::musoTutoriallayerWithlayer(VLUILayer*) {
  auto layer = fnd::makeRef<VivavIzazid>();
  layer->maxCharaInTheGame_ = 1;
  layer->initScene(3);
  return layer;
}

// Despite its name it answers nothing: it runs the refresh link when one is set. initScene calls
// it before checkValidation, so that the expiry check sees the refreshed records.
void VivavIzazid::isNewSale() {
  if (MiniGameLinks::refreshLimitedEvent) MiniGameLinks::refreshLimitedEvent();
}

// The farm's rule: records whose "finish" date has passed are dropped.
void VivavIzazid::checkValidation() { LimitedEventSale::checkValidation(VLUtil::sharedUserData()); }

// The first record counts as the current event. Without a player, a status or a record the result
// is the null value, which initScene tests before it reads a guest from it.
const fnd::Value& VivavIzazid::eventRecord() const {
  UserData* st = user_ ? user_->status() : nullptr;
  if (!st || st->limitedEventInfo().empty()) return fnd::Value::null();
  return st->limitedEventInfo().front();
}

// --- building the round ---

void VivavIzazid::loadAtlases() {
  MySingleTon::makeKiraKiraAnimation();
  MySingleTon::addSheet("mirel_loading");
  MySingleTon::addSheet("mirel_top");
  MySingleTon::addSheet("mirel_minigame");
  MySingleTon::addSheet("mirel_common");
  // The start and quit dialogs' frame.
  MySingleTon::addSheet("mirel_popup");
  eng::Director& d = eng::Director::shared();
  // A pad that is not retina capable loads the @2x character sheets; setUpGuest then halves the
  // guests' scale to make up for it.
  ipadHalfArt_ = d.isPad() && !d.profile().retinaCapable;
  MySingleTon::addSheet(ipadHalfArt_ ? "mirel_characters@2x" : "mirel_characters");
  MySingleTon::addSheet(ipadHalfArt_ ? "mirel_char_set04@2x" : "mirel_char_set04");
}

// Returns true on failure too: a round that cannot be built ends in the error screen before its
// update and stop watch are scheduled, so callers must not read the result as success.
bool VivavIzazid::initScene(int gameType) {
  VLUILayer::init();
  gameType_ = gameType;
  loadAtlases();
  setIsInputEnabled(true);
  setTouchEnabled(true);

  user_ = VLUtil::sharedUser();
  const eng::Size win = VLUtil::winSize();
  myWinSize_ = win;
  setContentSize(win);
  const float W = win.width, H = win.height;
  if (!user_ || !user_->status()) {
    fnd::logError(kLogTag, "a round needs a player");
    makeInternalErrorHandler();
    return true;
  }
  // Clears what an earlier event play left in the player; setUpGuest stores the new starting HP
  // later.
  user_->setTempDamageGivenInEventPlay(0);
  user_->setTempCurrentHP(0);
  charaArrayLoaded_.clear();
  for (const auto& s : user_->allChara())
    if (auto* c = dynamic_cast<MyCharacter*>(s.get())) charaArrayLoaded_.push_back(fnd::RefPtr<MyCharacter>(c));

  std::vector<int> ids;
  if (gameType_ == 0) {
    // The stage rows are read from the data tables once and then kept with the player.
    if (user_->stageArrayPlist().count() == 0)
      if (DataTableSource* tables = VLUtil::sharedPlist())
        user_->setStageArrayPlist(fnd::Value(tables->getPlistArray("StageMirel")));
    // A negative selection is read as row 0.
    const fnd::Value& row = user_->stageArrayPlist().at(size_t(std::max(0, user_->selectedStage())));
    for (const char* key : {"guest_1", "guest_2", "guest_3"}) ids.push_back(row.get(key).intValue());
  } else {
    isNewSale();
    checkValidation();
    if (eventRecord().isNull()) {
      fnd::logError(kLogTag, "an event round without a current event");
      makeInternalErrorHandler();
      return true;
    }
    ids.push_back(eventRecord().get("chara_id").intValue());
  }
  // -1 means that no guest has been found yet; takeGuests raises it to the highest group among
  // those it finds.
  int roundGroup = -1;
  takeGuests(ids, &roundGroup);

  // Scene furniture.
  fnd::RefPtr<eng::Sprite> background = VLUtil::pictureOrEmpty("background01.jpg");
  // Scales the background to the window's height: a picture 320 high in a window of 640 gives 2. A
  // picture without height gives 1 rather than a division by zero. The table picture takes the
  // same factor to match.
  const float s = background->contentSize().height > 0 ? H / background->contentSize().height : 1;
  background->setPosition(W / 2, H / 2);
  background->setScale(s);
  addChild(background.get(), kBackgroundTag, kBackgroundTag);
  fnd::RefPtr<eng::Sprite> tablePicture = VLUtil::pictureOrEmpty("table01.png");
  tablePicture->setAnchorPoint({0.5f, 0});
  tablePicture->setPosition(W / 2, 0);
  tablePicture->setScale(s);
  addChild(tablePicture.get(), kTableTag, kTableTag);
  // Each round starts with a new list, shared by the guests that check it and the foods thrown at
  // them.
  eatenList_ = std::make_shared<EatenList>();

  table_ = MyTable::init(this);
  table_->setGameType(gameType_);
  eng::Vec2 seats[3];
  if (gameType_ == 0)
    seats[0] = {W / 6, 0.75f * H}, seats[1] = {W / 2, 0.75f * H}, seats[2] = {5 * W / 6, 0.75f * H};
  else
    seats[0] = seats[1] = seats[2] = {W / 2, 0.75f * H};
  // The table needs three seats even for a single guest, so the event types pass the centre three
  // times. Any result but 0 is a failure.
  if (table_->adapterForPlist(seats) != 0) {
    makeInternalErrorHandler();
    return true;
  }
  table_->setParameter(tossround::platePositions(win).data());
  // With the three seats on one spot, only the middle collision point stays on.
  if (gameType_ != 0) {
    table_->disableCollisonPoint(0);
    table_->disableCollisonPoint(2);
  }

  // Comes after the background and the table, since setUpGuest takes its scale from the one and
  // its foods from the other.
  for (size_t i = 0; i < charaArray_.size(); ++i) setUpGuest(*charaArray_[i], i, seats, roundGroup);

  makeExitButton(&VivavIzazid::confirmToQuitMiniGame, -155);
  makeClock();
  scheduleUpdate();
  scheduleOnce(kStopWatchKey, [this](float dt) { stopWatch(dt); }, roundLength());

  // A tutorial keeps the exit button disabled until its third page is closed. Other types ask to
  // start, and that dialog pauses the director, so the clock set up above waits for OK.
  if (isTutorialType(gameType_)) {
    myMenu_->setEnabled(false);
    showTutorialPage(1);
  } else {
    confirmToStartMiniGame();
  }
  didBuildRound();
  return true;
}

// A guest's place in charaArray_ also serves as its seat in type 0 and as its collision point in
// update(), so the order of ids matters. Ids that are not found add neither a guest nor a group.
void VivavIzazid::takeGuests(const std::vector<int>& ids, int* roundGroup) {
  charaArray_.clear();
  for (int id : ids)
    if (fnd::RefPtr<MyCharacter> guest = tossround::takeGuest(charaArrayLoaded_, id, gameType_)) {
      charaArray_.push_back(guest);
      *roundGroup = std::max(*roundGroup, groupOf(id));
    }
}

void VivavIzazid::setUpGuest(MyCharacter& guest, size_t i, const eng::Vec2* seats, int roundGroup) {
  const float H = myWinSize_.height;
  float s = 1;
  if (eng::Node* bg = getChildByTag(kBackgroundTag); bg && bg->contentSize().height > 0) s = H / bg->contentSize().height;
  // Guests are drawn at 1.5 times the background's factor: with a factor of 2 that is 3, or 1.5
  // with the @2x sheets.
  guest.setScale(s * 1.5f * (ipadHalfArt_ ? 0.5f : 1.0f));
  addChild(&guest, -220);
  const eng::Vec2 seat = gameType_ == 0 ? seats[i] : seats[1];
  guest.setParameterForMainScene(guest.charaId(), guest.spriteFile(), guest.maxHP(), guest.decreaseSpeed(),
                                 guest.favoriteFood(), this, seat, guest.description(), table_->foodArrayLoaded(),
                                 guest.cardSpriteFile(), int(i), table_->foodArray(), guest.invitationCoin(),
                                 guest.invitationHeart(), guest.shrinking_speed());
  if (gameType_ != 0) {
    const fnd::Value& record = eventRecord();
    // The record overrides the guest's own maximum only when it has the key. This has to come
    // before the starting HP, which is worked out from the maximum.
    if (record.dict() && record.dict()->contains("max_hp")) guest.setMaxHP(float(record.get("max_hp").intValue()));
    guest.setDecreaseSpeed(0);
    if (isTutorialType(gameType_)) {
      guest.setCurrentHP(0);
    } else {
      const int maxHP = int(guest.maxHP());
      // The stored progress runs on across fillings of the bar, so the remainder is the current
      // one: 250 with a maximum of 100 starts at 50, and 100 starts at 0. A maximum of 0 or a
      // negative remainder gives 0.
      int current = maxHP > 0 ? user_->status()->miniGameEventCurrentHP() % maxHP : 0;
      if (current < 0) current = 0;
      if (int(guest.maxHP() - float(current)) == 0) current = 0;
      guest.setCurrentHP(float(current));
      // The HP the next play starts from is the guest's own until a food changes it, so a play
      // without a hit keeps the event's progress.
      user_->setTempCurrentHP(current);
    }
    if (record.dict() && record.dict()->contains("shrinking_speed"))
      guest.setShrinking_speed(record.get("shrinking_speed").intValue());
    std::vector<int> foods;
    if (gameType_ == 1 || isPaperTossType(gameType_)) {
      // Holds the event's food for each hundred, 101 to 399. A missing or out-of-range id becomes
      // 400, whose hundred, 4, is not stored. When two keys share a hundred, the later one wins.
      int byHundreds[4] = {0, 0, 0, 0};
      for (const char* key : {"special_favorite_food", "favorite_food2", "favorite_food3"}) {
        const fnd::Value& v = record.get(key);
        int id = v.isNull() ? 400 : v.intValue();
        if (id < 101 || id > 399) id = 400;
        if (id / 100 >= 1 && id / 100 <= 3) byHundreds[id / 100] = id;
      }
      // An event food replaces the guest's favourite of the same hundred: favourites 103, 207, 301
      // with the event food 215 become 103, 215, 301. The number and order of the favourites stay
      // the same.
      for (int fav : guest.favoriteFood()) {
        const int h = fav / 100;
        foods.push_back(h >= 1 && h <= 3 && byHundreds[h] ? byHundreds[h] : fav);
      }
    } else {
      const int special = record.get("special_favorite_food").intValue();
      foods = {special, special, special};
    }
    guest.setTempFavFoodForEvent(std::move(foods));
  } else if (roundGroup >= 0 && groupOf(guest.charaId()) < roundGroup) {
    // Groups beyond the table take its last row.
    const GroupTuning& t = kGroupTuning[std::min(roundGroup, kGroupCount - 1)];
    guest.setShrinking_speed(t.cravingDuration);
    guest.setMaxHP(t.maxHP);
    guest.setDecreaseSpeed(t.drain);
    guest.setCurrentHP(t.maxHP / 2);
  }
  guest.setPosition(guest.position() - eng::Vec2{0, 30});
  // The bar, the drain and the craving start last, so that they use the HP and durations set above
  // by the record or the tuning row.
  guest.updateHPBar(0);
  guest.scheduleHPDecreasement();
  guest.scheduleUpdateHPBar();
  guest.scheduleCheckEaten(eatenList_);
  guest.startCravingForFood(table_->foodArrayLoaded(), float(guest.shrinking_speed()));
}

// Replaces any earlier exit menu, so the layer has one at a time. In play the action asks first;
// on the error screen it resigns at once.
void VivavIzazid::makeExitButton(void (VivavIzazid::*action)(), int z) {
  if (myMenu_) myMenu_->removeFromParentAndCleanup(true);
  myMenu_ = tossround::addExitButton(*this, myWinSize_, z, kExitMenuTag, [this, action] { (this->*action)(); });
}

void VivavIzazid::makeClock() {
  tossround::Clock c = tossround::addClock(*this, myWinSize_);
  clock_ = c.clock;
  pointer1_ = c.pointer1;
  pointer2_ = c.pointer2;
  // The clock gets the same length as the stop watch, so hand 1 reaches 90 degrees as the time
  // runs out.
  tossround::startClock(c, roundLength());
}

VivavIzazid::TutorialPage VivavIzazid::tutorialTexts(int page) const {
  static constexpr const char* kTexts[] = {"limited_event_tutorial_2", "limited_event_tutorial_3", "limited_event_tutorial_4"};
  // Pages outside 1 to 3 are clamped for the text, so page 5 shows the text of page 3; the title
  // needs exactly page 1.
  return {page == 1 ? "limited_event_tutorial_1" : nullptr, kTexts[std::clamp(page, 1, 3) - 1]};
}

void VivavIzazid::showTutorialPage(int page) {
  fnd::RefPtr<MiniGameTutorialDescriptionLayer> overlay = MiniGameTutorialDescriptionLayer::layerWithLayer(this);
  const eng::Size W = myWinSize_;
  const std::string font = VLUtil::defaultFontName();
  const eng::Size box{0.9f * W.width, 0.8f * W.height};
  const TutorialPage keys = tutorialTexts(page);
  if (keys.title) {
    auto title = ShadedLabelTTF::shadedlabelShadedWithString(fnd::localized(keys.title), font, 21, {0, 0, 0});
    title->setAnchorPoint({0, 0.5f});
    title->setPosition(0.01f * W.width, 0.9f * W.height);
    overlay->addChild(title.get(), 1);
  }
  auto text = ShadedLabelTTF::shadedlabelShadedWithString(fnd::localized(keys.text), font, box, 18, {0, 0, 0});
  text->setAnchorPoint({0, 1});
  text->setPosition(0.05f * W.width, (page == 1 ? 0.7f : 0.8f) * W.height);
  overlay->addChild(text.get(), 1);
  // The pages form a chain: closing one opens the next, and closing the third drops the overlay's
  // reference and enables the exit button that initScene disabled.
  if (page == 1) overlay->setCallback([this] { makeNextScreen(); });
  else if (page == 2) overlay->setCallback([this] { makeNextScreen2(); });
  else overlay->setCallback([this] {
    tutorialPage_ = nullptr;
    if (myMenu_) myMenu_->setEnabled(true);
  });
  tutorialPage_ = overlay;
  addChild(overlay.get(), kDialogZ);
}

void VivavIzazid::makeNextScreen() { showTutorialPage(2); }
void VivavIzazid::makeNextScreen2() { showTutorialPage(3); }

// --- play ---

void VivavIzazid::registerWithTouchDispatcher() { registerStandard(touchPriority()); }

// Type 0 has its own code for each way of ending; a tutorial reports one code for them all; the
// remaining types use the event code.
int VivavIzazid::endCode(int normal, int event) const {
  if (gameType_ == 0) return normal;
  if (isTutorialType(gameType_)) return kEndTutorialEnded;
  return event;
}

void VivavIzazid::update(float) {
  if (gameStoped_) return;
  int gone = 0, satisfied = 0;
  for (size_t i = 0; i < charaArray_.size(); ++i) {
    MyCharacter& guest = *charaArray_[i];
    // A guest that is both unlocked and over counts as satisfied, not as gone. Both counts start
    // from zero on each frame, so a finished guest is never added twice.
    if (guest.gameOver() && !guest.ifUnlockedInThisGame()) {
      table_->disableCollisonPoint(int(i));
      ++gone;
    } else if (guest.ifUnlockedInThisGame()) {
      table_->disableCollisonPoint(int(i));
      ++satisfied;
    }
  }
  bool stopped = true;
  // Guests are checked before food, so when the last guest finishes in the frame in which the food
  // runs out, the round ends as finished: 2 satisfied and 1 gone make the 3 of type 0. A count of
  // -1 is passed where the ending gives none.
  if (satisfied + gone == maxCharaInTheGame_) {
    if (isTutorialType(gameType_)) stopGame(kEndTutorialEnded, -1, -1);
    else stopGame(endCode(kEndAllGuestsDone, kEndEventAllGuestsDone), satisfied, gone);
  } else if (table_->numOfFoodRunOut() >= 3) {
    if (isTutorialType(gameType_)) stopGame(kEndTutorialEnded, -1, -1);
    else stopGame(endCode(kEndFoodRanOut, kEndEventEnded), -1, gone);
  } else {
    stopped = false;
  }
  // No further frame may end the same round again.
  if (stopped) unscheduleUpdate();
}

void VivavIzazid::stopWatch(float) {
  unschedule(kStopWatchKey);
  stopGame(endCode(kEndTimeUp, kEndEventEnded), -1, -1);
}

void VivavIzazid::onTouchesBegan(const eng::TouchSet& touches) {
  if (!isInputEnabled() || gameStoped_ || !table_) return;
  for (eng::Touch* touch : touches) {
    const eng::Vec2 p = convertTouchToNodeSpace(*touch);
    for (const auto& food : table_->foodArray()) {
      if (food->myTouch() || !food->boundingBox().contains(p)) continue;
      // Paid types count their own stock, the others the normal amount. An empty food stays on the
      // table but cannot be picked up.
      const int stock = MyTable::isPaidType(gameType_) ? food->musoCount() : food->getFoodAmount();
      if (stock <= 0) continue;
      food->setMyTouch(touch);
      food->scheduleScaling();
    }
  }
}

void VivavIzazid::onTouchesMoved(const eng::TouchSet& touches) {
  if (!table_) return;
  for (eng::Touch* touch : touches) {
    const eng::Vec2 now = convertToNodeSpace(touch->location());
    const eng::Vec2 before = convertToNodeSpace(touch->previousLocation());
    for (const auto& food : table_->foodArray()) {
      if (food->myTouch() != touch) continue;
      // A drag never moves a food down.
      const eng::Vec2 step{now.x - before.x, std::max(1.0f, now.y - before.y)};
      // A finger move of (4, -10) shifts the food by (4, 1), and the same limited step, not the
      // finger's own, sets the motion that follows.
      food->setPosition(food->position() + step);
      food->startRepeatMoveBy(food->getShift(step));
    }
  }
}

void VivavIzazid::thrown(MyFood& food, size_t index) {
  const bool paid = MyTable::isPaidType(gameType_);
  // The copy left on the table carries the reduced stock, in the counter that onTouchesBegan reads
  // for this type: throwing from 3 leaves a copy with 2. The thrown food keeps its own count.
  tossround::throwFood(*this, *table_, food, index, eatenList_, [&food, paid](MyFood& copy) {
    if (paid) copy.setMusoCount(food.musoCount() - 1);
    else copy.setFoodAmount(food.getFoodAmount() - 1);
  });
}

void VivavIzazid::onTouchesEnded(const eng::TouchSet& touches) {
  if (!table_) return;
  // Keeps the layer alive until the loop is over, even if handling a touch drops the last other
  // reference.
  fnd::RefPtr<VivavIzazid> keep(this);
  for (eng::Touch* touch : touches) {
    const bool above = convertTouchToNodeSpace(*touch).y >= kReleaseLine * myWinSize_.height;
    tossround::releaseFoods(*table_, touch, above, [this](MyFood& food, size_t i) { thrown(food, i); });
    // Brings the new copies and the foods put back from their off-screen place onto the plates;
    // without it they would stay out of sight.
    table_->updateFoodPosition();
  }
}

void VivavIzazid::onTouchesCancelled(const eng::TouchSet& touches) {
  if (!table_) return;
  tossround::cancelFoods(*table_, touches);
  table_->updateFoodPosition();
}

// --- dialogs, pause, quitting ---

void VivavIzazid::pauseGame() { eng::Director::shared().pause(); }

// Undoes both dialogs' locks: input, exit button and director. Whatever a dialog newly disables
// has to be restored here as well.
void VivavIzazid::resumeGame() {
  setIsInputEnabled(true);
  if (myMenu_) myMenu_->setEnabled(true);
  startDialog_ = nullptr;
  quitDialog_ = nullptr;
  eng::Director::shared().resume();
}

void VivavIzazid::confirmToStartMiniGame() {
  pauseGame();
  play("ding.caf");
  setIsInputEnabled(false);
  if (myMenu_) myMenu_->setEnabled(false);
  startDialog_ = VLUIConfirmLayer::layerWithLayer(this, fnd::localized("mini_text59"), fnd::localized("mini_text60"));
  startDialog_->setOKCallback(this, &VivavIzazid::resumeGame);
  addChild(startDialog_.get(), kDialogZ);
}

void VivavIzazid::confirmToQuitMiniGame() {
  // Once the round has stopped, the question must not come up and pause the director again.
  if (gameStoped_) return;
  pauseGame();
  play("button_tap2.caf");
  setIsInputEnabled(false);
  if (myMenu_) myMenu_->setEnabled(false);
  quitDialog_ = VLUIConfirmLayer::layerWithLayer(this, fnd::localized("mini_text25"), fnd::localized("mini_text26"));
  quitDialog_->setIsYesNoLabel(true);
  quitDialog_->setSwapOkCancelPosition(true);
  // OK gives up the round and cancel has no action of its own; resumeGame is set separately as the
  // dialog's callback to lift the pause.
  quitDialog_->setOkCancelCallback(VLSelector(this, &VivavIzazid::resignCallBack), VLSelector());
  quitDialog_->setCallback(this, &VivavIzazid::resumeGame);
  addChild(quitDialog_.get(), kDialogZ);
}

// Reached from the quit dialog's OK and directly from the error screen's exit button.
void VivavIzazid::resignCallBack() {
  if (isTutorialType(gameType_)) stopGame(kEndTutorialEnded, -1, -1);
  else stopGame(endCode(kEndQuit, kEndEventEnded), -1, -1);
}

void VivavIzazid::makeInternalErrorHandler() {
  errorScreen_ = true;
  // The round has no guests: the seats were never laid.
  charaArray_.clear();
  removeAllChildren(true);
  unscheduleAllSelectors();
  // Falls back to the current window size when the layer has none yet, since the exit button below
  // is placed by myWinSize_.
  const eng::Size win = myWinSize_.width > 0 ? myWinSize_ : VLUtil::winSize();
  myWinSize_ = win;
  fnd::RefPtr<eng::Sprite> background = VLUtil::pictureOrEmpty("background01.jpg");
  background->setPosition(win.width / 2, win.height / 2);
  addChild(background.get(), -3);
  auto label = ShadedLabelTTF::shadedlabelShadedWithString("Internal Error Occured", VLUtil::defaultFontName(), 24, {0, 0, 0});
  label->setPosition(win.width / 2, win.height / 2);
  addChild(label.get(), -2);
  // Added after the children were removed, or the way out would be removed with them.
  makeExitButton(&VivavIzazid::resignCallBack, 0);
}

// Null while no child has the result's tag, or when the child under it is of another type.
GameOver* VivavIzazid::result() const { return dynamic_cast<GameOver*>(getChildByTag(kResultTag)); }
