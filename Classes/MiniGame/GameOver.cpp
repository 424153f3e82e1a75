/*
 * Takes the player from the end of a round through its results to a replay or back to the farm.
 * initBeforeBeingAdded stores the round's numbers and shows an arrow; the arrow opens the card in
 * makePopUp, which decides win_, and the card's button leads to makeNextMenu, which credits the
 * rewards and offers the two ways out. menu_ is whichever of the two menus is showing. Dialogs
 * lock input and that menu, and their callbacks have to unlock both through enableInput. The stock
 * recorded in regretDrug before the round, compared with the present stock, drives the food counts
 * and the regret pill.
 */
#include "MiniGame/GameOver.h"

#include <string>

#include "Data/BalanceSum.h"
#include "Data/UserData.h"
#include "GameContext.h"
#include "InAppPurchaseClient.h"
#include "Farm/VLTileBaseClass.h"
#include "MiniGame/FarmReturn.h"
#include "MiniGame/MiniGameLinks.h"
#include "MiniGame/MyFood.h"
#include "MiniGame/MySingleTon.h"
#include "MiniGame/VLUILayerDummyScene.h"
#include "MiniGame/VivavIzazid.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "UILayers/VLUIHintPopup.h"
#include "UILayers/VLUImessageWindowLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "tessaly/NetworkClass.h"

namespace {

// What the regret pill costs: the confirmation names the price it takes.
constexpr int kRegretPillJewels = 1;
constexpr const char* kLogTag = "MiniGame";
constexpr eng::Color3B kDisabledTint{80, 80, 80};
// The result card's buttons, under the pictures that sit on them.
constexpr int kCardMenuZ = 5;

void play(const char* sound) { eng::AudioEngine::shared().playEffect(sound); }

// Foods are keyed by their id as text in the stock dictionaries, so each lookup has to go through
// this form.
std::string idKey(int id) { return std::to_string(id); }

int possession(UserData* st, int id) { return st ? st->foodPossession().get(fnd::Value(idKey(id))).intValue() : 0; }

// Gives an empty list when there is no user or the selection is not an array, so callers can loop
// without checking.
std::vector<int> selectedFoods(User* user) {
  std::vector<int> ids;
  if (user && user->selectedFood().array())
    for (const fnd::Value& v : *user->selectedFood().array()) ids.push_back(v.intValue());
  return ids;
}

// The stock of a food as recorded before the round, not the number used; the use is this count
// minus possession.
int regretCount(User* user, int id) { return user ? user->regretDrug().get(fnd::Value(idKey(id))).intValue() : 0; }
}  // namespace

// The layer is still empty here: initBeforeBeingAdded has to be called to give it its numbers, its
// size and the arrow that leads on.
fnd::RefPtr<GameOver> GameOver::myLayer() {
  auto layer = fnd::makeRef<GameOver>();
  layer->init();
  MySingleTon::addSheet("mirel_title");
  return layer;
}

// The characters, the sprite and the flag are accepted but ignored. gameType and maxChara matter
// beyond display, since makePopUp derives win_ from them.
void GameOver::initBeforeBeingAdded(const std::vector<fnd::RefPtr<MyCharacter>>&, eng::Sprite*, bool, int heartEarned,
                                    int diaEarned, int xpEarned, int bestCombo, int maxChara, int gameType) {
  heartEarned_ = heartEarned;
  diaEarned_ = diaEarned;
  xpEarned_ = xpEarned;
  bestCombo_ = bestCombo;
  maxCharaInThisGame_ = maxChara;
  gametype_ = gameType;
  myWinsize_ = eng::Director::shared().winSize();
  user_ = VLUtil::sharedUser();
  setContentSize(myWinsize_);
  setIsInputEnabled(true);
  setTouchEnabled(true);

  fnd::RefPtr<eng::Sprite> normal = VLUtil::pictureOrEmpty("minigame_arrow.png");
  fnd::RefPtr<eng::Sprite> pressed = VLUtil::pictureOrEmpty("minigame_arrow.png");
  pressed->setScale(1.1f);
  auto item = eng::ImageMenuItem::create(normal.get(), pressed.get(), [this](eng::MenuItem*) { makePopUp(); });
  item->setAnchorPoint({1, 0});
  item->setPosition(myWinsize_.width - 4, 4);
  // The two moves of -2 and 2 cancel out, so the arrow sways without drifting however long the
  // player waits.
  item->runAction(eng::RepeatForever::create(eng::Sequence::create(
                                                 {eng::EaseSineInOut::create(eng::MoveBy::create(0.5f, {-2, 0})),
                                                  eng::EaseSineInOut::create(eng::MoveBy::create(0.5f, {2, 0}))}))
                      .get());
  arrow_ = item;
  menu2_ = eng::Menu::create({item.get()});
  menu2_->setPosition(0, 0);
  addChild(menu2_.get(), 40);
}

void GameOver::registerWithTouchDispatcher() { registerTargeted(kTouchPriority, true); }

// Builds a button from one picture used three times: plain, 1.1 times larger when pressed, and
// darkened when disabled. The scale goes on the pictures and not on the item, so labels added to
// the item keep their own size.
fnd::RefPtr<eng::ImageMenuItem> GameOver::makeButton(const char* file, float sx, float sy, void (GameOver::*action)()) {
  fnd::RefPtr<eng::Sprite> normal = VLUtil::pictureOrEmpty(file), pressed = VLUtil::pictureOrEmpty(file), disabled = VLUtil::pictureOrEmpty(file);
  normal->setScaleX(sx);
  normal->setScaleY(sy);
  pressed->setScaleX(sx * 1.1f);
  pressed->setScaleY(sy * 1.1f);
  pressed->setPosition(-5, -1);
  disabled->setScaleX(sx);
  disabled->setScaleY(sy);
  disabled->setColor(kDisabledTint);
  auto item = eng::ImageMenuItem::create(normal.get(), pressed.get(), disabled.get(), [this, action](eng::MenuItem*) {
    // Dialogs clear the input flag, so a tap that still reaches a button behind one does nothing.
    if (!isInputEnabled()) return;
    (this->*action)();
  });
  // The touch area is the scaled picture.
  const eng::Size c = normal->contentSize();
  // A picture of 200 by 100 with scales 0.64 and 0.55 gives a touch area of 128 by 55. Callers
  // centre their labels on this size, so it must be set before the item is returned.
  item->setContentSize({c.width * sx, c.height * sy});
  item->setAnchorPoint({0.5f, 0.5f});
  return item;
}

// The returned pointer is not owning: the label lives as long as the node it was added to holds
// it.
eng::TextLabel* GameOver::addText(eng::Node* on, const std::string& text, float size, eng::Vec2 at, eng::Vec2 anchor,
                                  eng::Color3B colour) {
  fnd::RefPtr<eng::TextLabel> label = eng::TextLabel::create(text, VLUtil::defaultFontName(), size);
  label->setAnchorPoint(anchor);
  label->setPosition(at);
  label->setColor(colour);
  on->addChild(label.get(), 1);
  return label.get();
}

// --- the result card ---

void GameOver::makePopUp() {
  // Replaces the arrow with the result card. Nothing is credited yet; the card only shows the
  // numbers, and makeNextMenu does the booking.
  if (!isInputEnabled()) return;
  play("button_tap1.caf");
  removeAllChildren(true);
  menu2_ = nullptr;
  arrow_ = nullptr;

  card_ = VLUtil::pictureOrEmpty("resultpopup.png");
  card_->setPosition(myWinsize_.width / 2, myWinsize_.height / 2);
  addChild(card_.get(), 60);
  const eng::Size c = card_->contentSize();
  // Turns shares of the card's size into points, so the layout follows the picture: on a card 300
  // wide, 0.65 is x = 195.
  auto at = [&](float fx, float fy) { return eng::Vec2{c.width * fx, c.height * fy}; };

  addText(card_.get(), fnd::localized("mini_text1"), 24, at(0.475f, 0.91f), {0.5f, 0.5f});
  addText(card_.get(), fnd::localized("mini_text2"), 14, at(0.3f, 0.74f), {0, 0.5f});
  addText(card_.get(), std::to_string(bestCombo_), 14, at(0.65f, 0.74f), {1, 0.5f});
  fnd::RefPtr<eng::Sprite> coin = VLUtil::pictureOrEmpty("coin_small.png");
  coin->setPosition(at(0.32f, 0.66f));
  card_->addChild(coin.get(), 1);
  addText(card_.get(), std::to_string(diaEarned_), 14, at(0.65f, 0.66f), {1, 0.5f});
  fnd::RefPtr<eng::Sprite> xp = VLUtil::pictureOrEmpty("xp_small.png");
  xp->setPosition(at(0.32f, 0.58f));
  card_->addChild(xp.get(), 1);
  addText(card_.get(), std::to_string(xpEarned_), 14, at(0.65f, 0.58f), {1, 0.5f});
  addFoodsUsed();

  menu_ = eng::Menu::create();
  menu_->setPosition(0, 0);
  // The unlocked count is read from the parent, so the layer has to be a direct child of the
  // round. Under any other parent the count is 0.
  const VivavIzazid* round = dynamic_cast<const VivavIzazid*>(parent());
  const int unlocked = round ? round->unlockedChara() : 0;
  // Every type but 0 counts as won. In type 0, 4 unlocked of 5 is a loss, which brings up the pill
  // below and keeps makeNextMenu from crediting; 5 of 5 is a win.
  win_ = unlocked >= maxCharaInThisGame_ || gametype_ != 0;
  if (!win_) {
    fnd::RefPtr<eng::ImageMenuItem> pill = makeButton("help_butt.png", 0.64f, 0.55f, &GameOver::confirmToUseRegretPill);
    pill->setPosition(at(0.48f, 0.3f));
    pillWords_ = addText(pill.get(), fnd::localized("mini_text3"), 14,
                         {pill->contentSize().width / 2, pill->contentSize().height / 2}, {0.5f, 0.5f}, {0, 0, 0});
    // The jewel the pill costs sits on the button's face, before its words.
    fnd::RefPtr<eng::Sprite> heart = VLUtil::pictureOrEmpty("heart_small.png");
    heart->setPosition(at(0.3f, 0.3f));
    card_->addChild(heart.get(), kCardMenuZ + 1);
    recoverButton_ = pill;
    menu_->addChild(pill.get());
    // Has to come after recoverButton_ and pillWords_ are set, because it returns at once without
    // a button and colours the words along with it.
    regretButtonStatesUpdate();
  }
  fnd::RefPtr<eng::ImageMenuItem> next = makeButton("help_butt.png", 0.5f, 0.5f, &GameOver::makeNextMenu);
  next->setPosition(at(0.48f, 0.185f));
  addText(next.get(), fnd::localized("mini_text42"), 14, {next->contentSize().width / 2, next->contentSize().height / 2},
          {0.5f, 0.5f}, {0, 0, 0});
  nextButton_ = next;
  menu_->addChild(next.get());
  card_->addChild(menu_.get(), kCardMenuZ);

  card_->setOpacity(0);
  card_->runAction(eng::FadeIn::create(0.6f).get());
  // Each direct child gets its own fade, a little slower than the card's. The loop must stay after
  // the last child is added, or a later one would show at full strength from the start.
  for (const auto& child : card_->children())
    if (dynamic_cast<eng::Tintable*>(child.get())) {
      dynamic_cast<eng::Tintable*>(child.get())->setOpacity(0);
      child->runAction(eng::FadeIn::create(1.0f).get());
    }
}

// Types 2 and 5 show one special food with the count kept in foodUsedMuso_; the other types show
// up to three chosen foods with the use worked out from the stock.
void GameOver::addFoodsUsed() {
  const eng::Size c = card_->contentSize();
  UserData* st = VLUtil::sharedUserData();
  // Finds the food by id in the user's list and draws a new small sprite, leaving the user's own
  // object alone. An id that is not in the list draws nothing.
  auto foodPicture = [&](int id, float fx) {
    if (!user_) return;
    for (const auto& s : user_->allFood())
      if (auto* f = dynamic_cast<MyFood*>(s.get()); f && f->foodId() == id) {
        fnd::RefPtr<MySprite> pic = MySprite::createWithSpriteFrameName(f->spriteFile());
        pic->setScale(0.4f);
        pic->setAnchorPoint({0.5f, 0});
        pic->setPosition(c.width * fx, c.height * 0.41f);
        card_->addChild(pic.get(), 1);
        return;
      }
  };
  if (gametype_ == 2 || gametype_ == 5) {
    // Without a limited event the id is 0; the count below is still written.
    const int special =
        st && !st->limitedEventInfo().empty() ? st->limitedEventInfo().front().get("special_favorite_food").intValue() : 0;
    foodPicture(special, 0.33f);
    addText(card_.get(), fnd::str::format("\u00d7%d", {foodUsedMuso_}), 20, {c.width * 0.5f, c.height * 0.41f},
            {0.5f, 0.5f});
    return;
  }
  static constexpr float kX[] = {0.33f, 0.49f, 0.64f};
  const std::vector<int> ids = selectedFoods(user_);
  for (size_t i = 0; i < ids.size() && i < 3; ++i) {
    foodPicture(ids[i], kX[i]);
    // Stock before the round minus stock now: 8 recorded and 5 left shows 3.
    const int used = regretCount(user_, ids[i]) - possession(st, ids[i]);
    addText(card_.get(), fnd::str::format("\u00d7%d", {used}), 14, {c.width * kX[i], c.height * 0.39f}, {0.5f, 0.5f});
  }
}

// --- the regret pill ---

void GameOver::regretButtonStatesUpdate() {
  // The pill can be used while at least one chosen food has fewer pieces than were recorded. Once
  // the recorded counts have been restored each difference is 0, and the button goes dark.
  if (!recoverButton_) return;
  bool any = false;
  UserData* st = VLUtil::sharedUserData();
  for (int id : selectedFoods(user_))
    if (regretCount(user_, id) - possession(st, id) > 0) any = true;
  recoverButton_->setEnabled(any);
  recoverButton_->setColor(any ? eng::Color3B{255, 255, 255} : kDisabledTint);
  // Dark words on the blue face; pale ones on the darkened face of a pill that has nothing to give back.
  if (pillWords_) pillWords_->setColor(any ? eng::Color3B{0, 0, 0} : eng::Color3B{210, 210, 210});
}

// Asks before any jewel is taken. Yes leads to regretDrugCallBack, no to the callback that unlocks
// the card again.
void GameOver::confirmToUseRegretPill() {
  play("button_tap1.caf");
  setIsInputEnabled(false);
  if (menu_) menu_->setEnabled(false);
  auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized("mini_text27"),
                                                 fnd::str::format(fnd::localized("mini_text28"), {kRegretPillJewels}));
  dialog->setIsYesNoLabel(true);
  dialog->setSwapOkCancelPosition(true);
  dialog->setOkCancelCallback(this, &GameOver::regretDrugCallBack, &GameOver::enableInputAndregretButtonStatesUpdate);
  addChild(dialog.get(), kDialogZ);
}

void GameOver::regretDrugCallBack() {
  UserData* st = VLUtil::sharedUserData();
  // A balance above zero covers the price only because the pill costs 1; a higher
  // kRegretPillJewels needs this test changed with it.
  if (!st || st->Jewel() <= 0) {
    confirmToGoJewelShop();
    return;
  }
  play("use_heart.caf");
  st->setJewel(st->Jewel() - kRegretPillJewels);
  // The recorded counts replace the present ones rather than being added: 8 recorded and 5 left
  // gives 8, not 13. Both the stock dictionary and the food objects are written, because the card
  // reads the first and makeNextMenu the second.
  if (user_ && user_->regretDrug().dict())
    for (const auto& [key, count] : *user_->regretDrug().dict()) {
      st->foodPossession().set(fnd::Value(key.stringValue()), fnd::Value(count.intValue()));
      const int id = key.intValue();
      for (const auto& s : user_->allFood())
        if (auto* f = dynamic_cast<MyFood*>(s.get()); f && f->foodId() == id) f->setFoodAmount(count.intValue());
    }
  if (user_) user_->saveSettings();
  messageWindowMake("mini_text29", "mini_text30");
  regretButtonStatesUpdate();
  enableInputAndregretButtonStatesUpdate();
}

// --- next: rewards, then replay or farm ---

void GameOver::makeNextMenu() {
  // Rewards are booked here, when the player moves on from the card, and not when the card opens.
  if (!isInputEnabled()) return;
  if (menu_) menu_->removeFromParentAndCleanup(true);
  menu_ = nullptr;
  UserData* st = VLUtil::sharedUserData();
  // credited_ lets the rewards through once per layer, however often this runs. Despite the names,
  // heartEarned_ goes to the jewels and diaEarned_ to the coins. A lost type 0 round credits
  // nothing, although its card showed the numbers.
  if (win_ && st && !credited_) {
    credited_ = true;
    st->setJewel(balance::sum(st->Jewel(), int64_t(heartEarned_), "the jewel balance"));
    st->setGold(balance::sum(st->Gold(), int64_t(diaEarned_), "the coin balance"));
    st->setXP(st->XP() + int64_t(xpEarned_));
  }
  if (user_) user_->saveSettings();
  play("button_tap1.caf");
  if (card_) {
    // The card shrinks almost to nothing and then removes itself, while the new menu is already
    // being built beside it.
    fnd::RefPtr<eng::Sprite> card = card_;
    card->runAction(eng::Sequence::create({eng::ScaleTo::create(0.3f, 0.01f), eng::RemoveSelf::create(true)}).get());
  }

  menu_ = eng::Menu::create();
  menu_->setPosition(0, 0);
  // Type 0 goes straight back to the stage selection; the other types ask first, because their
  // replay has a price.
  fnd::RefPtr<eng::ImageMenuItem> replay = makeButton(
      "help_butt.png", 1, 1, gametype_ == 0 ? &GameOver::restartGame : &GameOver::restartGameWithConfirm);
  replay->setPosition(myWinsize_.width * 0.5f, myWinsize_.height * 0.66f);
  const eng::Size rs = replay->contentSize();
  addText(replay.get(), fnd::localized(gametype_ == 0 ? "mini_text58" : "limited_event60"), 18,
          {rs.width / 2, rs.height / 2}, {0.5f, 0.5f}, {0, 0, 0});
  if (gametype_ != 0)
    for (float fx : {0.2f, 0.8f}) {
      fnd::RefPtr<eng::Sprite> heart = VLUtil::pictureOrEmpty("heart_small.png");
      heart->setPosition(rs.width * fx, rs.height / 2);
      replay->addChild(heart.get(), 2);
    }
  fnd::RefPtr<eng::ImageMenuItem> farm = makeButton("help_butt.png", 1, 1, &GameOver::defSwap);
  farm->setPosition(myWinsize_.width * 0.5f, myWinsize_.height * 0.33f);
  addText(farm.get(), fnd::localized("mini_text4"), 18, {rs.width / 2, rs.height / 2}, {0.5f, 0.5f}, {0, 0, 0});
  menu_->addChild(replay.get());
  menu_->addChild(farm.get());
  addChild(menu_.get(), 70);
  replayButton_ = replay;
  farmButton_ = farm;

  // Counts the kinds of food in stock by category, not the pieces: id 150 adds to the first slot,
  // 250 to the third, and ids outside 100 to 299 to the second. It starts from zero so that a
  // second call does not add to the first.
  availableFood_ = {};
  if (user_)
    for (const auto& s : user_->allFood())
      if (auto* f = dynamic_cast<MyFood*>(s.get()); f && f->getFoodAmount() >= 1) {
        const int id = f->foodId();
        ++availableFood_[id >= 100 && id <= 199 ? 0 : (id >= 200 && id <= 299 ? 2 : 1)];
      }
  const bool foodForReplay = availableFood_[0] >= 1 && availableFood_[1] >= 1 && availableFood_[2] >= 1;
  // A replay needs at least one food of each category. It is also off while a character has been
  // picked, since that character is placed on the way to the farm in gotoTileBase2.
  replay->setEnabled(foodForReplay && !selectedUnlockCharacter_);
}

void GameOver::replaceSceneWithFade(fnd::RefPtr<eng::Scene> next) {
  if (!next) return;
  eng::Director::shared().replaceScene(eng::FadeTransition::create(1.4f, next.get(), {255, 255, 255}).get());
}

void GameOver::restartGame() {
  if (user_) user_->saveSettings();
  play("button_tap1.caf");
  // The link may be unset, so it is tested before the call and the player stays on this menu if it
  // is.
  if (!MiniGameLinks::stageSelectionScene) {
    fnd::logWarning(kLogTag, "the stage selection is not available");
    return;
  }
  replaceSceneWithFade(MiniGameLinks::stageSelectionScene());
}

// Both the question and the charge take their price from here, so the rule stays in one place.
// Types 2 and 5 use the user's own cost, the others the first limited event; missing data gives 0.
int GameOver::replayPrice() const {
  if (gametype_ == 2 || gametype_ == 5) return user_ ? user_->musoPlayCost() : 0;
  UserData* st = VLUtil::sharedUserData();
  return st && !st->limitedEventInfo().empty()
             ? st->limitedEventInfo().front().get("sweet_price_for_paid_action").intValue()
             : 0;
}

// Locks the menu while the question is open: yes runs defferedReplay, no runs enableInput.
void GameOver::restartGameWithConfirm() {
  if (user_) user_->saveSettings();
  play("button_tap1.caf");
  setIsInputEnabled(false);
  if (menu_) menu_->setEnabled(false);
  const int price = replayPrice();
  auto dialog =
      VLUIConfirmLayer::layerWithLayer(this, fnd::str::format("%@", {fnd::localized("limited_event59")}),
                                       fnd::str::format(fnd::localized("limited_event58"), {price}));
  dialog->setIsYesNoLabel(true);
  dialog->setSwapOkCancelPosition(true);
  dialog->setOkCancelCallback(this, &GameOver::defferedReplay, &GameOver::enableInput);
  addChild(dialog.get(), kDialogZ);
}

// The order protects the player's jewels: the balance is checked first, then the next scene is
// made, and only when it exists is the spending reported and charged. A price of 3 with 2 jewels
// leads to the shop question, with 3 it leaves 0.
void GameOver::defferedReplay() {
  const int price = replayPrice();
  UserData* st = VLUtil::sharedUserData();
  if (!st || st->Jewel() < price) {
    confirmToGoJewelShop();
    return;
  }
  fnd::RefPtr<eng::Scene> next;
  switch (gametype_) {
    case 1:
      if (MiniGameLinks::eventFoodSelectionScene) next = MiniGameLinks::eventFoodSelectionScene();
      break;
    case 4:
      if (MiniGameLinks::paperTossFoodSelectionScene) next = MiniGameLinks::paperTossFoodSelectionScene();
      break;
    case 2: next = VLUILayerDummyScene::musoScene(); break;
    case 5: next = VLUILayerDummyScene::musoPaperScene(); break;
    default: break;
  }
  if (!next) {
    fnd::logWarning(kLogTag, "the replay of round type ", gametype_, " is not available; nothing is charged");
    // restartGameWithConfirm locked the controls, so they have to be freed here for the player to
    // choose again.
    enableInput();
    return;
  }
  // The spending is reported once the player has accepted it.
  if (NetworkClass* net = VLUtil::sharedNetWork())
    net->purchaseEvent(gametype_ == 2 || gametype_ == 5 ? "purchase_muso_restart" : "purchase_event_restart", 1914, "0",
                       0, price, 0);
  play("use_heart.caf");
  // For types 2 and 5 the balance has only been checked; no jewels are deducted for them here.
  if (gametype_ == 1 || gametype_ == 4) st->setJewel(st->Jewel() - price);
  // Removal may drop the last reference to this layer while its own method is still running, so
  // one is held until the scene has been handed over.
  fnd::RefPtr<GameOver> keep(this);
  removeFromParentAndCleanup(true);
  replaceSceneWithFade(next);
}

// --- lack of jewels and messages ---

void GameOver::confirmToGoJewelShop() {
  play("knock.caf");
  targetJewelTab_ = 0;
  setIsInputEnabled(false);
  auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized("n81title"), fnd::localized("n81content"));
  dialog->setIsYesNoLabel(true);
  dialog->setSwapOkCancelPosition(true);
  dialog->setOkCancelCallback(this, &GameOver::jewelWindowMake, &GameOver::enableInput);
  addChild(dialog.get(), kDialogZ);
}

void GameOver::jewelWindowMake() {
  InAppPurchaseClient* store = GameContext::runningStore();
  // Without a store that can take payments the player gets a message, and closing it unlocks the
  // controls.
  if (!store || !store->canMakePayments()) {
    messageWindowMake("n50title", "n50content");
    return;
  }
  if (!MiniGameLinks::jewelShop) {
    fnd::logWarning(kLogTag, "the jewel shop is not available");
    return;
  }
  // The shop's callback holds its own strong reference, so this layer still exists when the
  // callback unlocks it.
  fnd::RefPtr<GameOver> keep(this);
  fnd::RefPtr<eng::Node> shop = MiniGameLinks::jewelShop(this, targetJewelTab_, [keep] { keep->enableInput(); });
  if (shop && user_ && user_->jewelwindowFlag()) addChild(shop.get(), 10000, kJewelShopTag);
}

void GameOver::messageWindowMake(const std::string& titleKey, const std::string& descriptionKey) {
  // The tag allows one message at a time; a second request while one is open is dropped. Input is
  // locked only after the box has been added, so a box that could not be made leaves the controls
  // working.
  if (VLUImessageWindowLayer::isShowing(this, kMessageTag)) return;
  auto box = VLUImessageWindowLayer::messageWithLayer(this, fnd::localized(titleKey), fnd::localized(descriptionKey));
  if (!box) return;
  box->setCallback(this, &GameOver::enableInput);
  addChild(box.get(), VLUImessageWindowLayer::kZOrder, kMessageTag);
  setIsInputEnabled(false);
}

// Works on whichever menu is current, so dialogs opened from the card and from the next menu can
// share it as their callback.
void GameOver::enableInput() {
  setIsInputEnabled(true);
  if (menu_) menu_->setEnabled(true);
}

void GameOver::enableInputAndregretButtonStatesUpdate() {
  enableInput();
  regretButtonStatesUpdate();
}

// --- the way back to the farm ---

void GameOver::defSwap() {
  tempVolume_ = eng::AudioEngine::shared().backgroundMusicVolume();
  schedule("BGMSwap", [this](float dt) { BGMSwap(dt); }, 0.05f);
  gotoTileBase();
}

// Lowers the music by 0.025 a tick, so from full volume it takes about 40 ticks, or two seconds at
// 0.05 seconds each, and then starts the main music. With the sound switched off it stops the
// music and starts nothing. Each way out unschedules the timer.
void GameOver::BGMSwap(float) {
  eng::AudioEngine& audio = eng::AudioEngine::shared();
  UserData* st = VLUtil::sharedUserData();
  if (st && st->SoundOFF()) {
    audio.stopBackgroundMusic();
    unschedule("BGMSwap");
    return;
  }
  if (audio.isBackgroundMusicPlaying()) {
    tempVolume_ -= 0.025f;
    // The last step can fall slightly below zero, so the value given to the engine is held at 0.
    audio.setBackgroundMusicVolume(std::max(0.0f, tempVolume_));
    if (tempVolume_ > 0) return;
    audio.stopBackgroundMusic();
  }
  unschedule("BGMSwap");
  VLUtil::globalAudioMethodForMainMusic();
}

// The farm is not built here: gotoTileBase2 is handed to the hint popup as its callback. The
// controls are locked so that a second tap cannot start the return again.
void GameOver::gotoTileBase() {
  play("button_tap1.caf");
  play("ding.caf");
  setIsInputEnabled(false);
  if (menu_) menu_->setEnabled(false);
  auto hint = VLUIHintPopup::hintPopupWithType(0, this, &GameOver::gotoTileBase2);
  addChild(hint.get(), 1000);
}

void GameOver::gotoTileBase2() {
  fnd::RefPtr<GameOver> keep(this);
  removeFromParentAndCleanup(true);
  fnd::RefPtr<VLTileBaseClass> farm;
  auto scene = FarmReturn::farmScene(&farm);
  if (!scene) return;
  eng::Director::shared().replaceScene(eng::FadeTransition::create(1.4f, scene.get(), {255, 255, 255}).get());
  // Looks up the picked character's row by its id and places it on the new farm. The first
  // matching row ends the search, so a duplicate id places one character.
  if (selectedUnlockCharacter_ && user_ && user_->charaArrayPlist().array())
    for (const fnd::Value& row : *user_->charaArrayPlist().array())
      if (row.get("id").intValue() == selectedUnlockCharacter_->charaId() && row.dict()) {
        farm->placeCharaCallBackTest(*row.dict());
        break;
      }
  if (UserData* st = VLUtil::sharedUserData()) st->setMinigamePlayedOnce(true);
  farm->stopHighlightMiniGameIcon();
}
