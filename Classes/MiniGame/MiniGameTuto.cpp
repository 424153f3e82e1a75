/*
 * Runs the practice round as a script driven by the guests' hearts. Setup lays the table, seats
 * the guests and starts their bar, eating and craving timers, but not their drain, so the first
 * heart to change shows that a food was eaten. update compares the hearts with lastHP_ and reports
 * a change to observeCurrentHP, which opens the second page and the drain, then, at a satisfied
 * guest, the third page and the clock. Touches throw foods by way of eatenList_, the list the
 * guests eat from. stopGame ends the round when the guests are done or time runs out.
 */
#include "MiniGame/MiniGameTuto.h"

#include <algorithm>

#include "Data/UserData.h"
#include "Farm/VLTileBaseClass.h"
#include "MiniGame/MiniGameMainMenuLayer.h"
#include "MiniGame/MiniGameTutorialDescriptionLayer.h"
#include "MiniGame/MySingleTon.h"
#include "MiniGame/SelectionScreens.h"
#include "MiniGame/ShadedLabelTTF.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "Util/VLUtilRules.h"
#include "engine/Actions.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "tessaly/NetworkClass.h"

namespace {
constexpr const char* kLogTag = "MiniGame";
constexpr const char* kStopWatchKey = "stopWatch";
constexpr float kClockSeconds = 30;
}  // namespace

fnd::RefPtr<MiniGameTuto> MiniGameTuto::layerWithLayer(VLTileBaseClass* farm) {
  auto layer = fnd::makeRef<MiniGameTuto>();
  layer->initWithLayer(farm);
  return layer;
}

bool MiniGameTuto::initWithLayer(VLTileBaseClass* farm) {
  VLUILayer::init();
  setIsInputEnabled(true);
  eng::Director& d = eng::Director::shared();
  // On an iPad without a retina screen the characters come from the @2x sheets, so guestScale
  // below is halved to keep the guests' size on screen.
  const bool halfArt = d.isPad() && !d.profile().retinaCapable;
  MySingleTon::addSheet(halfArt ? "mirel_characters@2x" : "mirel_characters");
  MySingleTon::addSheet(halfArt ? "mirel_char_set04@2x" : "mirel_char_set04");
  MySingleTon::addSheet("mirel_minigame");
  MySingleTon::addSheet("mirel_common");
  MySingleTon::makeKiraKiraAnimation();
  if (farm) farm->setIsInputEnabled(false);
  mainFarmScene_ = farm;
  user_ = VLUtil::sharedUser();
  const eng::Size win = VLUtil::winSize();
  myWinSize_ = win;
  setContentSize(win);
  const float W = win.width, H = win.height;

  if (user_)
    for (const auto& s : user_->allChara())
      if (auto* c = dynamic_cast<MyCharacter*>(s.get())) charaArrayLoaded_.push_back(fnd::RefPtr<MyCharacter>(c));
  // A guest that takeGuest does not find is skipped, so seats and indexes follow the order of the
  // guests found: without 501, guest 502 gets seat 0.
  for (int id : kGuests)
    if (fnd::RefPtr<MyCharacter> guest = tossround::takeGuest(charaArrayLoaded_, id, 0)) charaArray_.push_back(guest);

  scale_ = selection::addTableBackground(*this, win, -240, -218, -240);
  const eng::Vec2 seats[3] = {{W / 6, 0.75f * H}, {W / 2, 0.75f * H}, {5 * W / 6, 0.75f * H}};
  eatenList_ = std::make_shared<EatenList>();
  // The table is filled before the guests are set up, because each guest is handed the table's two
  // food lists below.
  table_ = MyTable::init(this);
  table_->setGameType(0);
  table_->adapterForPlistForTutorial(seats);
  table_->setParameter(tossround::platePositions(win).data());

  const float guestScale = scale_ * 1.5f * (halfArt ? 0.5f : 1.0f);
  for (size_t i = 0; i < charaArray_.size(); ++i) {
    MyCharacter& guest = *charaArray_[i];
    guest.setScale(guestScale);
    // The guest needs its parent before setParameterForMainScene runs, since that method hangs the
    // bars on the parent and leaves them out when there is none.
    addChild(&guest, -220);
    guest.setParameterForMainScene(guest.charaId(), guest.spriteFile(), guest.maxHP(), guest.decreaseSpeed(),
                                   guest.favoriteFood(), this, seats[i], guest.description(), table_->foodArrayLoaded(),
                                   guest.cardSpriteFile(), int(i), table_->foodArray(), guest.invitationCoin(),
                                   guest.invitationHeart(), guest.shrinking_speed());
    // Moves the picture down 30 points after the setup has placed it on the seat. The seat itself
    // stays the spot where the guest's foods are matched.
    guest.setPosition(guest.position() - eng::Vec2{0, 30});
    guest.updateHPBar(0);
    guest.scheduleUpdateHPBar();
    guest.scheduleCheckEaten(eatenList_);
    // shrinking_speed is passed as the starting level of the craving, so a larger value gives the
    // player longer before the wish changes.
    guest.startCravingForFood(table_->foodArrayLoaded(), float(guest.shrinking_speed()));
    // lastHP_ runs parallel to charaArray_ and starts at the present value, so the first update
    // sees no change and the script does not start early.
    lastHP_.push_back(guest.currentHP());
  }

  fnd::RefPtr<MiniGameTuto> self(this);
  myMenu_ = tossround::addExitButton(*this, win, -55, kExitMenuTag, [this] { confirmToQuitMiniGame(); });
  clock_ = tossround::addClock(*this, win);
  scheduleUpdate();
  table_->hideFoodPositionTuto();

  showOverlay("mini_text40", "mini_text41", 100, nullptr);
  auto closing = shadedTexts("mini_text43", "mini_text44");
  finalText1_ = closing[0];
  finalText2_ = closing[1];
  // The closing texts are built now and kept hidden, so stopGame just has to show them.
  for (const auto& t : closing) {
    t->setVisible(false);
    addChild(t.get(), 10);
  }
  if (NetworkClass* net = VLUtil::sharedNetWork()) net->tutorialEvent("tutoMini40");
  startFinger();
  return true;
}

// Gives a title and a wrapped text, placed by shares of the window. In a 480 x 320 window the
// title starts at (24, 288), and the text box is 432 x 256 with its top left corner at (24, 256),
// so it reaches down to the bottom edge.
std::array<fnd::RefPtr<eng::TextLabel>, 2> MiniGameTuto::shadedTexts(const char* titleKey, const char* textKey) const {
  const float W = myWinSize_.width, H = myWinSize_.height;
  const std::string font = VLUtil::defaultFontName();
  auto title = ShadedLabelTTF::shadedlabelShadedWithString(fnd::localized(titleKey), font, 24, {0, 0, 0});
  title->setAnchorPoint({0, 0.5f});
  title->setPosition(0.05f * W, 0.9f * H);
  auto text = ShadedLabelTTF::shadedlabelShadedWithString(fnd::localized(textKey), font, {0.9f * W, 0.8f * H}, 18, {0, 0, 0});
  text->setAnchorPoint({0, 1});
  text->setPosition(0.05f * W, 0.8f * H);
  return {title, text};
}

// Creating the page switches this layer's input off, and the page pauses the director once its
// shade has faded in. onClose may be null; otherwise it runs when the page finishes, after
// overlay_ is cleared.
void MiniGameTuto::showOverlay(const char* titleKey, const char* textKey, int z, std::function<void()> onClose) {
  fnd::RefPtr<MiniGameTutorialDescriptionLayer> page = MiniGameTutorialDescriptionLayer::layerWithLayer(this);
  for (const auto& t : shadedTexts(titleKey, textKey)) page->addChild(t.get(), 1);
  // A plain pointer that is compared but not followed: the page's callback holds no reference to
  // its own page, and a page that closes late cannot clear a newer one from overlay_.
  eng::Node* shown = page.get();
  page->setCallback([this, shown, onClose = std::move(onClose)] {
    if (overlay_.get() == shown) overlay_ = nullptr;
    if (onClose) onClose();
  });
  overlay_ = page;
  addChild(page.get(), z);
}

void MiniGameTuto::startFinger() {
  const float W = myWinSize_.width, H = myWinSize_.height;
  const eng::Size s = contentSize();
  finger_ = selection::picture("finger.png");
  scone_ = selection::picture("pastry_apricotscone.png");
  scone_->setVisible(false);
  addChild(finger_.get(), 20);
  addChild(scone_.get(), 19);
  eng::Sprite* scone = scone_.get();
  const float sconeScale = scale_ * 1.2f;
  // Puts the scone back to its start in every loop. The flick moves it by relative steps and
  // shrinks it, so without the reset it would start each time from where the last flick ended.
  auto showScone = eng::CallFunc::create([scone, s, sconeScale] {
    scone->stopAllActions();
    scone->setPosition(0.5f * s.width, 0.145f * s.height);
    scone->setScale(sconeScale);
    scone->setRotation(0);
    scone->setVisible(true);
  });
  // The flick runs on the scone while the finger's own sequence goes on. Its 0.2 + 0.3 seconds
  // equal the finger's last move and wait, so both vanish together. At a height of 320 the scone
  // rises 50 + 150 points from 46.4 to 246.4, about the seats' height of 240.
  auto flickScone = eng::CallFunc::create([scone, W, H] {
    scone->runAction(eng::Sequence::create(
                         {eng::MoveBy::create(0.2f, {5, 50}),
                          eng::Spawn::create({eng::MoveBy::create(0.3f, {0.01f * W, 0.46875f * H}), eng::RotateBy::create(0.3f, 360),
                                              eng::ScaleTo::create(0.3f, 0.5f)}),
                          eng::Hide::create()})
                         .get());
  });
  // The very short MoveTo acts as a jump back to the start, needed because the other finger moves
  // are relative. One loop takes about 4.5 seconds, of which the last 3 show nothing.
  auto demo = eng::Sequence::create({eng::MoveTo::create(0.001f, {0.55f * s.width, 0.1f * s.height}), eng::Show::create(),
                                     eng::MoveBy::create(0.3f, {-2, -3}), showScone, eng::DelayTime::create(0.7f), flickScone,
                                     eng::MoveBy::create(0.2f, {0.01f * W, 0.15625f * H}), eng::DelayTime::create(0.3f),
                                     eng::Hide::create(), eng::DelayTime::create(3.0f)});
  finger_->runAction(eng::RepeatForever::create(demo).get());
}

void MiniGameTuto::onEnter() {
  VLUILayer::onEnter();
  setTouchEnabled(true);
}

void MiniGameTuto::onExit() {
  setTouchEnabled(false);
  VLUILayer::onExit();
  // Leaving counts as having played, whether or not the round was finished.
  if (UserData* st = VLUtil::sharedUserData()) st->setMinigamePlayedOnce(true);
  if (VLTileBaseClass* farm = mainFarmScene_.get()) farm->stopHighlightMiniGameIcon();
}

void MiniGameTuto::registerWithTouchDispatcher() { registerStandard(kTouchPriority); }

// --- touches: the foods never run out ---

void MiniGameTuto::onTouchesBegan(const eng::TouchSet& touches) {
  if (!isInputEnabled() || !table_) return;
  for (eng::Touch* touch : touches) {
    const eng::Vec2 p = convertTouchToNodeSpace(*touch);
    for (const auto& food : table_->foodArray()) {
      // A food already held by one finger is skipped, so a second finger cannot take it over in
      // mid-drag.
      if (food->myTouch() || !food->boundingBox().contains(p)) continue;
      food->setMyTouch(touch);
      food->scheduleScaling();
    }
  }
}

void MiniGameTuto::onTouchesMoved(const eng::TouchSet& touches) {
  if (!table_) return;
  for (eng::Touch* touch : touches) {
    // Both points are converted before subtracting, so the step is in the layer's own units and
    // the food stays under the finger even if the layer is scaled.
    const eng::Vec2 step = convertToNodeSpace(touch->location()) - convertToNodeSpace(touch->previousLocation());
    for (const auto& food : table_->foodArray()) {
      if (food->myTouch() != touch) continue;
      food->setPosition(food->position() + step);
      food->startRepeatMoveBy(food->getShift(step));
    }
  }
}

void MiniGameTuto::onTouchesEnded(const eng::TouchSet& touches) {
  if (!table_) return;
  // Keeps the layer alive until the loop is over, even if something that a release sets off
  // removes it.
  fnd::RefPtr<MiniGameTuto> keep(this);
  for (eng::Touch* touch : touches) {
    const bool above = convertTouchToNodeSpace(*touch).y >= MyFood::kReleaseLineShare * myWinSize_.height;
    tossround::releaseFoods(*table_, touch, above, [this](MyFood& food, size_t i) {
      tossround::throwFood(*this, *table_, food, i, eatenList_, nullptr);
    });
    table_->updateFoodPositionTuto();
  }
}

void MiniGameTuto::onTouchesCancelled(const eng::TouchSet& touches) {
  if (!table_) return;
  tossround::cancelFoods(*table_, touches);
  table_->updateFoodPositionTuto();
}

// --- the script ---

void MiniGameTuto::observeCurrentHP() {
  if (!ifFirstBlood_) {
    afterFirstBlood();
    return;
  }
  if (!okToShowSecondMessage_) return;
  for (const auto& guest : charaArray_)
    if (guest->ifUnlockedInThisGame()) afterFirstKill();
}

void MiniGameTuto::afterFirstBlood() {
  ifFirstBlood_ = true;
  // The finger goes first: its endless sequence calls into the scone through a plain pointer, so
  // it has to end before the scone is let go.
  if (finger_) finger_->removeFromParentAndCleanup(true);
  if (scone_) scone_->removeFromParentAndCleanup(true);
  finger_ = scone_ = nullptr;
  showOverlay("mini_text54", "mini_text55", kLateOverlayZ, [this] { okToShowSecondMessage_ = true; });
  // The drain starts here and not in the setup; earlier, it would change the hearts by itself and
  // be taken for the first eaten food.
  for (const auto& guest : charaArray_) guest->scheduleHPDecreasement();
}

void MiniGameTuto::afterFirstKill() {
  // observeCurrentHP calls this for every satisfied guest it finds, on every later change, so the
  // flag keeps the page and the clock to a single start.
  if (ifFirstKill_) return;
  ifFirstKill_ = true;
  showOverlay("mini_text56", "mini_text57", kLateOverlayZ, nullptr);
  tossround::startClock(clock_, kClockSeconds);
  clockDue_ = true;
  // The clock picture and this timer get the same length. Both are started before the page's pause
  // takes hold, and they wait with the director while the page is open.
  scheduleOnce(kStopWatchKey, [this](float dt) { stopWatch(dt); }, kClockSeconds);
}

void MiniGameTuto::stopWatch(float) {
  if (!clockDue_) return;
  clockDue_ = false;
  // -1 for both counts marks an end by the clock, so unlockedChara_ then holds no real number of
  // guests.
  stopGame(-1, -1);
}

void MiniGameTuto::update(float) {
  if (gameStoped_) return;
  bool changed = false;
  for (size_t i = 0; i < charaArray_.size(); ++i) {
    const float hp = charaArray_[i]->currentHP();
    if (hp != lastHP_[i]) changed = true;
    lastHP_[i] = hp;
  }
  if (changed) observeCurrentHP();
  int left = 0, satisfied = 0;
  for (size_t i = 0; i < charaArray_.size(); ++i) {
    MyCharacter& guest = *charaArray_[i];
    // Satisfied is tested first, so a guest that is both satisfied and game over counts once, as
    // satisfied.
    if (guest.ifUnlockedInThisGame()) ++satisfied;
    else if (guest.gameOver()) ++left;
    else continue;
    table_->disableCollisonPoint(int(i));
  }
  // With three guests, two satisfied and one gone make 3 and end the round with stopGame(2, 1).
  // The check for an empty list matters because 0 == 0 would end the round on its first frame.
  if (!charaArray_.empty() && left + satisfied == int(charaArray_.size())) {
    unscheduleUpdate();
    stopGame(satisfied, left);
  }
}

void MiniGameTuto::stopGame(int satisfied, int left) {
  // Only the first stop counts: a later one leaves the count of the round as it ended.
  if (gameStoped_) return;
  unlockedChara_ = satisfied;
  gameStoped_ = true;
  clockDue_ = false;
  unschedule(kStopWatchKey);
  unscheduleUpdate();
  // gameOverMethod stops each guest's timers and pays out a combo still open.
  for (const auto& guest : charaArray_) {
    guest->setGameOver(true);
    guest->gameOverMethod();
  }
  tossround::stopClock(clock_);
  if (finalText1_) finalText1_->setVisible(true);
  if (finalText2_) finalText2_->setVisible(true);
  // At z -141 the shade covers the guests and their bars (-220 and -217) but stays under the
  // closing texts at 10.
  auto dim = eng::ColorLayer::create({0, 0, 0, 0}, myWinSize_);
  addChild(dim.get(), -141);
  dim->runAction(eng::FadeTo::create(1.0f, 180).get());
  fnd::logInfo(kLogTag, "practice round stopped: ", satisfied, " satisfied, ", left, " left");
  VLUtil::playMinigameTutorialQuestCheck();
}

// --- pause and exit ---

void MiniGameTuto::pauseGame() { eng::Director::shared().pause(); }

void MiniGameTuto::resumeGame() {
  setIsInputEnabled(true);
  if (myMenu_) myMenu_->setEnabled(true);
  eng::Director::shared().resume();
}

void MiniGameTuto::confirmToQuitMiniGame() {
  // An open explanation page has switched input off, so the exit does nothing until that page is
  // closed; left_ stops a second tap from opening two menus.
  if (!isInputEnabled() || left_) return;
  left_ = true;
  // The call comes from the exit button, which belongs to this layer, so the layer must outlive
  // its own removal at the end.
  fnd::RefPtr<MiniGameTuto> keep(this);
  stopAllActions();
  VLTileBaseClass* farm = mainFarmScene_.get();
  setIsInputEnabled(false);
  // The farm is held weakly. If it is gone, no menu is opened and the round is just removed.
  if (farm) {
    farm->allWindowDelete();
    // The menu emptied when the practice round opened goes first, so menus do not pile up.
    farm->removeChildByTag(kMenuTag, true);
    fnd::RefPtr<MiniGameMainMenuLayer> menu = MiniGameMainMenuLayer::layerWithLayer(farm);
    menu->setScale(1.0f);
    menu->runAction(eng::Sequence::create({eng::ScaleTo::create(0.05f, 1.1f), eng::ScaleTo::create(0.04f, 1.0f)}).get());
    farm->addChild(menu.get(), 4, kMenuTag);
  }
  removeFromParentAndCleanup(true);
}
