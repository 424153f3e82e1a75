/*
 * Lets the player fill the plates that a round needs and carries that choice into the round.
 * initScene builds the screen once; after that onTouchBegan classifies a touch as card, plate or
 * other, and the move and end handlers act on that class, so a tapped card ends in chooseFood and
 * a plate in exchange or takeOff. The card tint, selected_ and tableStock_ describe the same
 * choice and have to change together. Dialogs switch input and menu off until a callback restores
 * them, and left_ blocks touches, Go and back once a scene change has been requested.
 */
#include "MiniGame/FoodAmmoSelection.h"

#include <algorithm>
#include <cmath>

#include "Data/UserData.h"
#include "MiniGame/MiniGameLinks.h"
#include "MiniGame/MySingleTon.h"
#include "MiniGame/SelectionScreens.h"
#include "MiniGame/StageSelection.h"
#include "MiniGame/VivavIzazid.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "engine/SpriteFrame.h"
#include "engine/TextLabel.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"

namespace {
constexpr const char* kLogTag = "MiniGame";
constexpr const char* kGlideKey = "scrolling";
enum : int { kTouchCard = 0, kTouchOther = 1, kTouchPlate = 2 };

void play(const char* sound) { eng::AudioEngine::shared().playEffect(sound); }

}  // namespace

// The category is clamped, so an index outside 0 to 2 gives the nearest picture instead of reading
// past the table: -1 gives the red tab, 7 the black one.
const char* FoodAmmoSelection::tabPicture(int category) {
  static constexpr const char* kTabs[] = {"tab_red.png", "tab_purple.png", "tab_black.png"};
  return kTabs[std::clamp(category, 0, 2)];
}

const char* FoodAmmoSelection::platePicture(int category) {
  static constexpr const char* kPlates[] = {"plate_cake.png", "plate_sweet.png", "plate_pastry.png"};
  return kPlates[std::clamp(category, 0, 2)];
}

// The type later picks the round that goNextCallback starts and whether a stage price is charged:
// 0 is the normal round, 1 the event, 4 the paper toss.
fnd::RefPtr<eng::Scene> FoodAmmoSelection::sceneWithType(int gameType) {
  auto scene = eng::Scene::create();
  auto layer = fnd::makeRef<FoodAmmoSelection>();
  layer->initScene(gameType);
  scene->addChild(layer.get());
  return scene;
}

fnd::RefPtr<eng::Scene> FoodAmmoSelection::scene() { return sceneWithType(0); }
fnd::RefPtr<eng::Scene> FoodAmmoSelection::eventScene() { return sceneWithType(1); }
fnd::RefPtr<eng::Scene> FoodAmmoSelection::paperTossSecne() { return sceneWithType(4); }

// The order of the steps matters: textures are loaded before frames are looked up, user_ is set
// before cards are built from its foods, and each row is filled before its width is measured.
bool FoodAmmoSelection::initScene(int gameType) {
  VLUILayer::init();
  gameType_ = gameType;
  setIsInputEnabled(true);
  setTouchEnabled(true);
  MySingleTon::loadAllTexture();
  user_ = VLUtil::sharedUser();
  const eng::Size win = VLUtil::winSize();
  myWinSize_ = win;
  setContentSize(win);
  const float W = win.width, H = win.height;

  selection::addTableBackground(*this, win, -200, -180);

  // A chosen food stands at its plate place with its plate 0.3 of a cake's height lower; the
  // place is raised where needed so that the whole plate stays above the bottom edge.
  float cake = 0, plate = 0;
  // A frame that is not found leaves its height at 0. With a cake of 80, a plate of 40 and H of
  // 320 the result is max(40, 24 + 20) + 5 = 49, so the plate's centre stands at 25 and its lower
  // edge at 5.
  if (eng::SpriteFrame* f = eng::FrameCache::shared().spriteFrameByName("cake_birthdaycake.png")) cake = f->originalSize().height;
  if (eng::SpriteFrame* f = eng::FrameCache::shared().spriteFrameByName(platePicture(0))) plate = f->originalSize().height;
  const float plateY = std::max(cake / 2, 0.3f * cake + plate / 2) + H / 64;
  tableStock_.initParameter({eng::Vec2{0.3f * W, plateY}, eng::Vec2{0.5f * W, plateY}, eng::Vec2{0.7f * W, plateY}}, this, 1);

  for (auto& row : rows_) {
    row.setGameType(gameType_);
    row.initParameter(-2, MyScollableMySpriteArray::kFoodRow);
  }

  // Tabs, left to right red, purple, black.
  for (int c = 0; c < kCategories; ++c) tabs_[size_t(c)] = selection::picture(tabPicture(c));
  const eng::Size tab = tabs_[1]->contentSize();
  const float tabY = H / 2 + 160 - tab.height / 1.6f;
  tabs_[0]->setPosition(W / 2 - 1.03125f * tab.width, tabY);
  tabs_[1]->setPosition(W / 2, tabY);
  tabs_[2]->setPosition(W / 2 + 1.03125f * tab.width, tabY);
  for (const auto& t : tabs_) addChild(t.get(), kTabZ);
  // Each tab names its kind of food, in the order of the tabs' colours.
  static constexpr const char* kTabWords[] = {"mini_tab_cakes", "mini_tab_sweets", "mini_tab_pastries"};
  for (int c = 0; c < kCategories; ++c) {
    const eng::Size ts = tabs_[size_t(c)]->contentSize();
    auto word = eng::TextLabel::create(fnd::localized(kTabWords[c]), VLUtil::defaultFontName(), 14);
    word->fitInto({ts.width * 0.8f, ts.height * 0.5f});
    word->setColor({255, 255, 255});
    word->setPosition(ts.width / 2, ts.height * 0.42f);
    tabs_[size_t(c)]->addChild(word.get(), 1);
  }

  // Cards, each category's in the order of the player's food list.
  if (user_)
    for (const auto& s : user_->allFood()) {
      // These are the user's own food objects, not copies, and one may still carry a parent,
      // scale, tint or action from earlier use. Each is detached and reset before a card takes it,
      // since a node can have one parent at a time.
      auto* food = dynamic_cast<MyFood*>(s.get());
      if (!food) continue;
      food->removeFromParentAndCleanup(true);
      food->removeAllChildren(true);
      food->stopAllActions();
      food->initWithSpriteFrameName(food->spriteFile());
      food->setScale(1);
      food->setRotation(0);
      food->setOpacity(255);
      food->setColor(selection::kWhite);
      food->setVisible(true);
      // Anything but 0 and 1 falls into the third row, which keeps the index inside rows_ whatever
      // categoryId returns. chooseFood and takeOff use the same rule, so a card, its plate and its
      // selected_ flag agree.
      const int c = food->categoryId() == 0 || food->categoryId() == 1 ? food->categoryId() : 2;
      auto card = MyInfoWindow::create();
      card->initParameter(fnd::RefPtr<MySprite>(food), 0, "food_menu_red.png", MyInfoWindow::kFoodCard);
      rows_[size_t(c)].addObject(card);
    }
  // This card serves only to measure the picture and is not added to the screen.
  auto probe = MyInfoWindow::create();
  probe->initWithSpriteFrameName("food_menu_red.png");
  const eng::Size card = probe->contentSize();
  for (int c = 0; c < kCategories; ++c) {
    MyScollableMySpriteArray& row = rows_[size_t(c)];
    row.updateItemPosition();
    // A row that fits is centred, a wider one starts at the left edge. Three cards of 100 on a
    // screen of 480 start at 240 - 150 = 90.
    const bool fits = row.myRectSize().width <= W;
    const float x = fits ? W / 2 - card.width * float(row.count()) / 2 : 0;
    row.scrollableLayer()->setPosition(x, H / 2 + 160 - card.height / 1.05f);
    addChild(row.scrollableLayer(), kRowZ);
  }
  currentLayer_ = 0;
  selectLayer();

  auto go = selection::arrowButton(false, [this](eng::MenuItem*) { goNextCallback(); });
  go->setAnchorPoint({1, 0});
  go->setPosition(W - 10, 4);
  selection::sway(*go, -4);
  auto back = selection::arrowButton(true, [this](eng::MenuItem*) { goBackCallback(); });
  back->setAnchorPoint({0, 0});
  back->setPosition(10, 4);
  selection::sway(*back, 4);
  auto exit = selection::pictureButton("exit_button_sm.png", 1.1f, {-1, -1}, [this](eng::MenuItem*) { didPressExitButton(); });
  exit->setAnchorPoint({1, 1});
  exit->setPosition(W - 2, H - 2);
  goNext_ = go;
  goBack_ = back;
  exit_ = exit;
  menu_ = eng::Menu::create({go.get(), back.get(), exit.get()});
  menu_->setPosition(0, 0);
  addChild(menu_.get(), kDefaultMenuZ);
  updateButtonState();

  // The observers are attached after the rows have been placed, so only later movement reaches
  // updateArrows. They capture this, and onExit takes them off by the ids stored here.
  for (int c = 0; c < kCategories; ++c)
    rowObservers_[size_t(c)] = rows_[size_t(c)].scrollableLayer()->observePosition([this](eng::Vec2, eng::Vec2) { updateArrows(); });

  selection::ScrollArrows arrows = selection::addScrollArrows(*this, win, kTabZ);
  arrowLeft_ = arrows.left;
  arrowRight_ = arrows.right;
  // At the start both arrows show when the first row is wider than the screen; the first movement
  // then lets updateArrows judge each side separately.
  const bool firstFits = rows_[0].myRectSize().width <= W;
  arrowLeft_->setVisible(!firstFits);
  arrowRight_->setVisible(!firstFits);

  // At -175 the shade is drawn below the tabs at -150 and the rows at -111, so those stay bright
  // over a darkened table.
  auto shade = eng::ColorLayer::create({0, 0, 0, 150}, win);
  addChild(shade.get(), -175);
  return true;
}

// An id of 0 marks a row without an observer, so a repeated exit does not remove the same one
// twice.
void FoodAmmoSelection::onExit() {
  for (int c = 0; c < kCategories; ++c)
    if (eng::Sprite* layer = rows_[size_t(c)].scrollableLayer(); layer && rowObservers_[size_t(c)]) {
      layer->removePositionObserver(rowObservers_[size_t(c)]);
      rowObservers_[size_t(c)] = 0;
    }
  VLUILayer::onExit();
}

// All three rows stay in the scene and keep their scroll positions. Switching changes only
// visibility and tint, while touches are looked up in the current row alone.
void FoodAmmoSelection::selectLayer() {
  for (int c = 0; c < kCategories; ++c) {
    rows_[size_t(c)].scrollableLayer()->setVisible(c == currentLayer_);
    tabs_[size_t(c)]->setColor(c == currentLayer_ ? selection::kWhite : selection::kDisabledTint);
  }
}

int FoodAmmoSelection::setTouchedIndex(eng::Vec2 point) {
  for (int c = 0; c < kCategories; ++c)
    if (tabs_[size_t(c)]->boundingBox().contains(point)) {
      currentLayer_ = c;
      selectLayer();
      return c;
    }
  return -1;
}

// Has to follow every change of tableStock_, which is why onTouchEnded calls it last, after a
// choice, a swap or a removal.
void FoodAmmoSelection::updateButtonState() {
  if (goNext_) goNext_->setEnabled(tableStock_.count() == MyDragableMyspriteArray::kPlates);
}

// With a screen of 480, a row of 700 and x at -100, 480 - 700 + 100 = -120 is below zero and so is
// x, so both arrows show. At x = -220 the right end is reached and the right arrow goes.
void FoodAmmoSelection::updateArrows() {
  if (!arrowLeft_ || !arrowRight_) return;
  MyScollableMySpriteArray& row = rows_[size_t(currentLayer_)];
  const float x = row.scrollableLayer()->position().x;
  arrowRight_->setVisible(myWinSize_.width - row.myRectSize().width - x < 0);
  arrowLeft_->setVisible(x < 0);
}

// --- touches ---

void FoodAmmoSelection::registerWithTouchDispatcher() { registerTargeted(touchPriority(), true); }

// Both points are converted before subtracting, so the step is in this layer's coordinates even
// when the layer is scaled.
eng::Vec2 FoodAmmoSelection::touchStep(const eng::Touch& touch) const {
  return convertToNodeSpace(touch.location()) - convertToNodeSpace(touch.previousLocation());
}

// Cards are tried before plates and plates before tabs. Returning false for a point that hits none
// of them leaves the touch unclaimed.
bool FoodAmmoSelection::onTouchBegan(eng::Touch& touch) {
  if (!isInputEnabled() || left_) return false;
  touchMoved_ = false;
  currentSelected_ = nullptr;
  if (MyInfoWindow* card = rows_[size_t(currentLayer_)].getSelectedObjectFromTouch(touch)) {
    currentSelected_ = card;
    // A finger on a card halts the glide left by the previous swipe; otherwise the row would keep
    // moving under it.
    unschedule(kGlideKey);
    lastTouch_ = kTouchCard;
    return true;
  }
  if (MyFood* plate = tableStock_.getSelectedObjectFromTouchExcept(touch, nullptr)) {
    currentSelected_ = plate;
    lastTouch_ = kTouchPlate;
    return true;
  }
  lastTouch_ = kTouchOther;
  return setTouchedIndex(convertTouchToNodeSpace(touch)) >= 0;
}

void FoodAmmoSelection::onTouchMoved(eng::Touch& touch) {
  if (!currentSelected_) return;
  touchMoved_ = true;
  const eng::Vec2 step = touchStep(touch);
  if (lastTouch_ == kTouchPlate) {
    currentSelected_->setPosition(currentSelected_->position() + step);
  } else if (lastTouch_ == kTouchCard) {
    // The latest step is kept as the starting speed of the glide that scrolling runs after
    // release.
    scrollingEffect_ = step.x;
    // The row moves sideways only.
    rows_[size_t(currentLayer_)].setNewPostionInScreen({step.x, 0});
  }
}

// A locked or used-up food ends in a message and leaves the table as it was. Otherwise the plate
// of the same category is cleared first, so a category never holds two.
void FoodAmmoSelection::chooseFood(MyInfoWindow& card) {
  auto* food = dynamic_cast<MyFood*>(card.childItem());
  if (!food) return;
  if (!MyInfoWindow::isUnlocked(food->foodId())) {
    play("knock.caf");
    messageWindowMake("mini_text23", "mini_text35");
    return;
  }
  if (food->getFoodAmount() < 1) {
    play("knock.caf");
    messageWindowMake("mini_text33", "mini_text34");
    return;
  }
  const int c = food->categoryId() == 0 || food->categoryId() == 1 ? food->categoryId() : 2;
  if (selected_[size_t(c)]) {
    play("knock.caf");
    // The loop runs over a copy because removeObject changes the list being read. The old card
    // turns white here, before the new one is tinted below, so tapping the same card twice still
    // leaves it tinted.
    for (const auto& plate : std::vector<fnd::RefPtr<MyFood>>(tableStock_.foods())) {
      const int pc = plate->categoryId() == 0 || plate->categoryId() == 1 ? plate->categoryId() : 2;
      if (pc != c) continue;
      if (MySprite* from = plate->myParentNode()) from->setColor(selection::kWhite);
      plate->removeFromParentAndCleanup(true);
      tableStock_.removeObject(plate.get());
    }
  } else {
    selected_[size_t(c)] = true;
    play("button_tap1.caf");
  }
  card.setColor(selection::kPressedTint);
  fnd::RefPtr<MyFood> copy = food->copyMyself();
  // The copy remembers its card; through that link the tint is undone later and goNextCallback
  // finds the food behind a plate.
  copy->setMyParentNode(fnd::RefPtr<MySprite>(&card));
  copy->setPlate(selection::picture(platePicture(c)));
  tableStock_.addObject(copy);
  tableStock_.updatePostion();
  if (currentLayer_ < 2) {
    ++currentLayer_;
    selectLayer();
  }
}

void FoodAmmoSelection::takeOff(MyFood& plate) {
  // Leaving the parent and the table may drop the last references to the plate, so one is held
  // until the end.
  fnd::RefPtr<MyFood> keep(&plate);
  const int c = plate.categoryId() == 0 || plate.categoryId() == 1 ? plate.categoryId() : 2;
  selected_[size_t(c)] = false;
  if (MySprite* from = plate.myParentNode()) from->setColor(selection::kWhite);
  plate.removeFromParentAndCleanup(true);
  tableStock_.removeObject(&plate);
}

void FoodAmmoSelection::onTouchEnded(eng::Touch& touch) {
  fnd::RefPtr<FoodAmmoSelection> keep(this);
  const eng::Vec2 p = convertTouchToNodeSpace(touch);
  if (lastTouch_ == kTouchCard && currentSelected_) {
    if (touchMoved_) {
      schedule(kGlideKey, [this](float dt) { scrolling(dt); }, 0);
    } else if (auto* card = dynamic_cast<MyInfoWindow*>(currentSelected_)) {
      chooseFood(*card);
    }
  } else if (lastTouch_ == kTouchPlate && currentSelected_) {
    auto* plate = dynamic_cast<MyFood*>(currentSelected_);
    // The dragged plate lies under the finger itself, so it is left out of the search. Another
    // plate there means a swap; otherwise a plain tap or a release above the line takes the plate
    // off. After any other drop updatePostion below puts it back in its place.
    if (MyFood* other = plate ? tableStock_.getSelectedObjectFromTouchExcept(touch, plate) : nullptr) {
      tableStock_.exchange(plate, other);
    } else if (plate && (!touchMoved_ || p.y > MyFood::kReleaseLineShare * myWinSize_.height)) {
      takeOff(*plate);
    }
    play("toss.caf");
  }
  // takeOff may have destroyed the plate that this raw pointer names, so it must not be used after
  // this point.
  currentSelected_ = nullptr;
  setTouchedIndex(p);
  updateButtonState();
  tableStock_.updatePostion();
}

void FoodAmmoSelection::onTouchCancelled(eng::Touch&) {
  currentSelected_ = nullptr;
  tableStock_.updatePostion();
}

// Each tick moves the row by twice the speed and then cuts the speed by a tenth. A last step of 10
// moves it 20, then 18, then 16.2, and the glide ends after 44 ticks, when the speed falls below
// 0.1.
void FoodAmmoSelection::scrolling(float) {
  rows_[size_t(currentLayer_)].setNewPostionInScreen({2 * scrollingEffect_, 0});
  scrollingEffect_ *= 0.9f;
  if (std::fabs(scrollingEffect_) < 0.1f) unschedule(kGlideKey);
}

// --- buttons ---

void FoodAmmoSelection::goNextCallback() {
  if (left_ || !user_ || !user_->status() || tableStock_.count() < MyDragableMyspriteArray::kPlates) return;
  fnd::RefPtr<eng::Scene> next;
  // Checked before any selection or balance is written, so an unavailable paper toss costs
  // nothing.
  if (gameType_ == 4) {
    if (!MiniGameLinks::paperTossScene) {
      fnd::logWarning(kLogTag, "the paper toss is not available; the foods stay chosen");
      return;
    }
  }
  UserData* st = user_->status();
  fnd::Array ids;
  for (const auto& plate : tableStock_.foods()) {
    auto* card = dynamic_cast<MyInfoWindow*>(plate->myParentNode());
    auto* food = card ? dynamic_cast<MyFood*>(card->childItem()) : nullptr;
    ids.push_back(fnd::Value(food ? food->foodId() : plate->foodId()));
  }
  user_->setSelectedFood(fnd::Value(ids));
  // kUnset means that no price is waiting. The reset below keeps the same reservation from being
  // charged twice. A balance of 500 and a price of 120 leave 380.
  if (gameType_ == 0 && user_->tempGold() != kUnset) {
    // The stage's price, reserved by the stage selection, is taken from the balance of now.
    const int price = StageSelection::stagePrice(user_->selectedStage());
    st->setGold(st->Gold() - price);
  }
  user_->setTempGold(kUnset);
  user_->setTempJewel(kUnset);
  // Records how many of each chosen food are owned before the round. GameOver subtracts the later
  // stock to show what was used: 5 recorded and 3 left means 2 used.
  fnd::Dict stock;
  for (const fnd::Value& id : ids) {
    const fnd::Value key(std::to_string(id.intValue()));
    stock.set(key, fnd::Value(st->foodPossession().get(key).intValue()));
  }
  user_->setRegretDrug(fnd::Value(std::move(stock)));
  play("button_tap1.caf");
  switch (gameType_) {
    case 1: next = VivavIzazid::eventScene(); break;
    case 4: next = MiniGameLinks::paperTossScene(); break;
    default: next = VivavIzazid::scene(); break;
  }
  if (!next) return;
  left_ = true;
  eng::Director::shared().replaceScene(next.get());
}

void FoodAmmoSelection::goBackCallback() {
  if (left_) return;
  play("button_tap1.caf");
  left_ = true;
  eng::Director::shared().replaceScene(StageSelection::scene().get());
}

void FoodAmmoSelection::didPressExitButton() { confirmToQuitMiniGame(); }

void FoodAmmoSelection::confirmToQuitMiniGame() {
  play("button_tap2.caf");
  setIsInputEnabled(false);
  if (menu_) menu_->setEnabled(false);
  fnd::RefPtr<FoodAmmoSelection> keep(this);
  selection::askToLeave(*this, [this] { goToTileBase(); }, [this] { windowCancelCallBack(); });
}

// Once a scene change has been requested the controls stay off, even if a dialog closes
// afterwards.
void FoodAmmoSelection::windowCancelCallBack() {
  if (left_) return;
  setIsInputEnabled(true);
  if (menu_) menu_->setEnabled(true);
}

void FoodAmmoSelection::goToTileBase() {
  if (selection::leaveToFarm()) left_ = true;
}

// The controls stay locked until the window's callback reaches windowCancelCallBack; a new way of
// closing it has to end there too.
void FoodAmmoSelection::messageWindowMake(const std::string& title, const std::string& description1) {
  setIsInputEnabled(false);
  if (menu_) menu_->setEnabled(false);
  selection::showMessage(*this, title, description1, [this] { confirmToGoCancelCallBack(); });
}

void FoodAmmoSelection::confirmToGoCancelCallBack() { windowCancelCallBack(); }
