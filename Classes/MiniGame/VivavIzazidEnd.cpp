// The end of a snack-toss round: the one stop that takes effect, the result cards and texts, the
// coins and XP, the event's win reward, the event play's submission and the player's rank.
#include <algorithm>
#include <cmath>

#include "Data/BalanceSum.h"
#include "Data/UserData.h"
#include "EventResultBooking.h"
#include "Farm/VLWindowUtility.h"
#include "MiniGame/EventRank.h"
#include "MiniGame/FarmReturn.h"
#include "MiniGame/GameOver.h"
#include "MiniGame/MiniGameLinks.h"
#include "MiniGame/VivavIzazid.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "VLPlistClass.h"
#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/AudioEngine.h"
#include "engine/ColorLayer.h"
#include "engine/Director.h"
#include "engine/SpriteFrame.h"
#include "foundation/Bundle.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/Str.h"
#include "tessaly/NetworkClass.h"
#include "MiniGame/ShadedLabelTTF.h"

namespace {
constexpr const char* kLogTag = "MiniGame";
// Opacity runs to 255, so 180 leaves about 29 percent of the frozen play showing through the
// black.
constexpr uint8_t kShadeOpacity = 180;
// The width the round's clock takes at the screen's left (and, for a centred line, its right).
constexpr float kClockRoom = 72;
// The size of the tick of a guest won before the round, against the tick of one won in it.
constexpr float kEarlierTickScale = 0.4f;

// The player's guest and warehouse tables and the item ids are looked up by the id as decimal
// text, so id 12 has the key "12".
std::string idKey(int id) { return std::to_string(id); }

// The first line of the result by end code (and how many guests were satisfied), then the second
// line shown in the normal game.
std::pair<const char*, const char*> resultTexts(int code, int unlocked, int maxChara, bool unlockedAGuest) {
  // With three guests, code -1 and 3 satisfied gives mini_text5, then mini_text6 if a guest was
  // newly won or mini_text7 if not; 2 satisfied gives 16 and 17, and 0 gives 10 and 11. The event
  // ends have no second line, and a code without a case returns two nulls, which the caller must
  // turn into text.
  switch (code) {
    case kEndAllGuestsDone:
      if (unlocked >= maxChara) return {"mini_text5", unlockedAGuest ? "mini_text6" : "mini_text7"};
      if (unlocked > 0) return {"mini_text16", "mini_text17"};
      return {"mini_text10", "mini_text11"};
    case kEndQuit: return {"mini_text14", "mini_text15"};
    case kEndFoodRanOut: return {"mini_text12", "mini_text13"};
    case kEndTimeUp: return {"mini_text8", "mini_text9"};
    case kEndEventAllGuestsDone: return {"limited_event63", nullptr};
    case kEndEventEnded: return {"limited_event64", nullptr};
    default: return {nullptr, nullptr};
  }
}

// A null key, from an end code without a text, becomes a fixed placeholder, so a label can still
// be built from it.
std::string text(const char* key) { return key ? fnd::localized(key) : std::string("NOT GONNA HAPPEN"); }
}  // namespace

int VivavIzazid::calcXP(float rightFoods) const {
  const double toNext = user_ ? double(user_->xp_to_next_level()) : 0.0;
  const double xp = std::floor(double(rightFoods) * 0.000166 * toNext);
  return int(std::max(1.0, xp));
}

// Draws an outline from four black copies of the label's own texture, each shifted one unit along
// a diagonal and placed behind the text at z -100. The copies show the text as it was at the call,
// so this must run again after the string changes. The old copies go first, along with whatever
// other children the label has.
void VivavIzazid::makeStroke(eng::TextLabel* label) {
  if (!label) return;
  label->removeAllChildren(true);
  if (!label->texture()) return;
  for (eng::Vec2 offset : {eng::Vec2{1, 1}, eng::Vec2{-1, 1}, eng::Vec2{1, -1}, eng::Vec2{-1, -1}}) {
    fnd::RefPtr<eng::Sprite> copy = eng::Sprite::createWithTexture(label->texture(), label->textureRect());
    copy->setColor({0, 0, 0});
    copy->setAnchorPoint({0, 0});
    copy->setPosition(offset);
    label->addChild(copy.get(), -100);
  }
}

// Settles a round in a fixed order: freeze the guests, build the cards, then the texts, add the
// popup, pay the event reward, then keep and send the play. Later steps read what earlier ones
// store, such as MyCharaUnlocked_ and the clamped event damage, so they can't be swapped freely.
void VivavIzazid::stopGame(int code, int unlocked, int left) {
  // The tutorial takes its own way out before gameStoped_ is looked at, because
  // stopGameForMusoTutorial does its own check and would return at once if the flag were already
  // set here.
  if (code == kEndTutorialEnded) {
    stopGameForMusoTutorial();
    return;
  }
  // The round's timer is not cancelled by an earlier end: a late stop changes nothing.
  if (gameStoped_) return;
  // Set before the guests are told and the rewards are booked, so that a second stop arriving from
  // any step below returns at the check above.
  gameStoped_ = true;
  unlockedChara_ = unlocked;
  // The count the end passes (-1 for an end other than every guest done) is not how many guests
  // were fed full: the line gives both.
  const auto fedFull = std::count_if(charaArray_.begin(), charaArray_.end(),
                                     [](const fnd::RefPtr<MyCharacter>& g) { return g->ifUnlockedInThisGame(); });
  fnd::logInfo(kLogTag, "round of type ", gameType_, " stopped with ", code, " (counted ", unlocked, "), ", fedFull,
               " of ", charaArray_.size(), " guests satisfied");

  // The guests are stopped before buildResultCards reads their hearts, combos and coins.
  for (const auto& guest : charaArray_) {
    guest->setGameOver(true);
    guest->gameOverMethod();
  }
  for (eng::Sprite* s : {clock_.get(), pointer1_.get(), pointer2_.get()})
    if (s) s->stopAllActions();
  if (eng::Node* exit = getChildByTag(kExitMenuTag)) exit->setVisible(false);

  fnd::RefPtr<GameOver> result = GameOver::myLayer();
  card_.clear();
  MyCharaUnlocked_ = nullptr;
  if (ipadHalfArt_)
    for (const char* sheet : {"mirel_char_set04@2x.plist", "mirel_characters@2x.plist", "mirel_char_set04.plist",
                              "mirel_characters.plist"})
      eng::FrameCache::shared().removeSpriteFramesFromFile(sheet);

  int bestCombo = 0, coins = 0, rightFoods = 0;
  // Fills card_ and MyCharaUnlocked_ as well as the three totals. It adds to the totals and does
  // not reset them, so they must start at 0.
  buildResultCards(*result, unlocked, &bestCombo, &coins, &rightFoods);
  // A paid play reports the food it used up: for each food, the full stock less what is left.
  // Three foods that lost 4, 0 and 2 give 6.
  if (isPaidPlayType(gameType_) && table_) {
    int used = 0;
    for (const auto& food : table_->foodArray()) used += MyTable::kMusoStock - food->musoCount();
    result->setFoodUsedMuso(used);
  }
  // Comes after the cards, since building them writes the guests' possession and unlock state.
  if (user_) user_->saveSettings();
  buildResultTexts(*result, code, unlocked);

  // Quitting pays nothing. The zero has to be put in here because calcXP returns at least 1 and
  // the cards add up the coins whatever the end was. The best combo is still shown.
  const bool quit = code == kEndQuit;
  const int xp = calcXP(float(rightFoods));
  result->setSelectedUnlockCharacter(MyCharaUnlocked_);
  result->setButtonEnabled(true);
  result->initBeforeBeingAdded(card_, nullptr, false, 0, quit ? 0 : coins, quit ? 0 : xp, bestCombo,
                               maxCharaInTheGame_, gameType_);
  // The tag is how updateRankingLabel finds the popup again. At z -140 it lies just above the
  // shade, which is added at -141.
  addChild(result.get(), -140, kResultTag);
  // Must follow the adding of the popup, because the reward's story is laid on the popup and turns
  // off its input.
  if (code == kEndEventAllGuestsDone) eventWinReward();

  // Relies on buildResultTexts having run: it raises negative damage to 0 and, for the event ends,
  // stores whether the round was won. Both values go into the play kept below.
  if (isSubmittedType(gameType_) && user_) {
    int saler = 0;
    // Without any stages the character id sent stays 0. A negative selected stage is read as stage
    // 0, as its cast to size_t would otherwise give a huge index.
    if (user_->stageArrayPlist().count() > 0)
      saler = user_->stageArrayPlist().at(size_t(std::max(0, user_->selectedStage()))).get("reward_character").intValue();
    NetworkClass* net = VLUtil::sharedNetWork();
    const int32_t points = user_->tempDamageGivenInEventPlay();
    std::optional<std::string> request = net ? net->limitedEventResultQuery(saler, points) : std::nullopt;
    if (request) {
      // Kept before it is sent: a failed or unanswered sending loses nothing.
      EventResultBooking::Play play;
      play.request = *request;
      play.eventId = user_->status()->miniGameEventCurrentId();
      play.gameType = gameType_;
      play.damage = points;
      play.won = user_->tempLastWonInEventPlay();
      play.hpAfter = user_->tempCurrentHP();
      // A normal event play costs no jewels; only the paid types carry a price into the kept play.
      play.jewelCost = isPaidPlayType(gameType_) ? user_->musoPlayCost() : 0;
      play.restartPrice = eventRecord().get("sweet_price_for_paid_action").intValue();
      EventResultBooking::keep(*user_, play);
      // Set before sending, because sendResult takes the request from this field, also when the
      // player retries from the dialog later.
      resultRequest_ = *request;
      sendResult();
    } else {
      fnd::logError(kLogTag, "the event play could not be sent (no game-server client)");
      // Without a request there is nothing to keep or repeat, so the round goes straight to the
      // refused answer and its dialog, with no offer to retry.
      completeSendResult(NetworkClass::ResultAnswer::Refused);
    }
  }

  // Both ends black; the layer's opacity, 0 at first, makes the shade.
  auto shade = eng::GradientLayer::create({0, 0, 0, 255}, {0, 0, 0, 255});
  shade->setOpacity(0);
  addChild(shade.get(), -141);
  shade->runAction(eng::FadeTo::create(1.0f, kShadeOpacity).get());
}

// Makes one card per guest, adds up the round's totals and, in the normal game only, also books
// the satisfied guests into the player's data. It must therefore run once per round: a second call
// would count the possessions again.
void VivavIzazid::buildResultCards(GameOver& result, int unlocked, int* bestCombo, int* coins, int* rightFoods) {
  const float W = myWinSize_.width, H = myWinSize_.height;
  UserData* st = user_ ? user_->status() : nullptr;
  int rewardCharacter = 0;
  if (user_ && gameType_ == 0)
    rewardCharacter =
        user_->stageArrayPlist().at(size_t(std::max(0, user_->selectedStage()))).get("reward_character").intValue();
  for (const auto& guest : charaArray_) {
    // The seat index sets the place: for 0, 1 and 2 the cards stand at a quarter, half and three
    // quarters of the width, so at 120, 240 and 360 on a window 480 wide.
    const int i = guest->charaIndex();
    fnd::RefPtr<MyCharacter> card = MyCharacter::createWithSpriteFrameName(guest->cardSpriteFile());
    card->setGameType(gameType_);
    card->setMyParentNode(guest);
    card->setPosition(W * float(i + 1) / 4, 0.55f * H);
    card->setParameterForResultScreen(guest->maxHP(), guest->currentHP());
    VLUtil::writeCardName(*card, guest->charaId());
    card_.push_back(card);
    if (gameType_ == 0 && st) {
      const fnd::Value key(idKey(guest->charaId()));
      // The card starts dimmed; only a guest newly won below is set back to full white.
      card->setColor({166, 166, 166});
      const eng::Vec2 centre{card->contentSize().width / 2, card->contentSize().height / 2};
      // Read before the win below raises the status to 2; checked after it, a guest won just now
      // would get the small tick as well as the big one.
      if (st->charaUnlockStatus().get(key).intValue() > 1) {
        // A guest won in an earlier round: a small tick in the card's lower corner, so that it
        // does not read as this round's win (the big tick in the card's middle, below).
        fnd::RefPtr<eng::Sprite> tick = VLUtil::ccSpriteDirectWithFile("tick_green.png");
        tick->setScale(kEarlierTickScale);
        tick->setPosition(0.78f * card->contentSize().width, 0.42f * card->contentSize().height);
        card->addChild(tick.get(), 1);
      }
      if (guest->ifUnlockedInThisGame()) {
        const int owned = st->charaPossession().get(key).intValue();
        // Each time a guest is satisfied its count goes up by one; a missing or negative count
        // becomes 1.
        st->charaPossession().set(key, fnd::Value(owned < 1 ? 1 : owned + 1));
        // Winning a guest takes status 1, the stage's reward character and a passed count of
        // exactly 3. Ends that pass -1 as the count can't win one, even if this guest itself was
        // fed full.
        if (st->charaUnlockStatus().get(key).intValue() == 1 && guest->charaId() == rewardCharacter && unlocked == 3) {
          st->charaUnlockStatus().set(key, fnd::Value(2));
          // A plain pointer to a guest that charaArray_ owns, so it is good only as long as that
          // array holds the guest.
          MyCharaUnlocked_ = guest.get();
          card->setColor({255, 255, 255});
          fnd::RefPtr<eng::Sprite> tick = VLUtil::ccSpriteDirectWithFile("tick_green.png");
          tick->setPosition(centre);
          tick->setVisible(false);
          card->addChild(tick.get(), 1);
          // The win is staged by delays on separate actions: the toss sound at 0.42 seconds, the
          // tick at 0.5, then the sparkle and the level-up sound together at 0.6. Changing one
          // delay means checking the others.
          tick->runAction(eng::Sequence::create({eng::DelayTime::create(0.5f), eng::Show::create(),
                                                 eng::MoveTo::create(0.1f, centre)})
                              .get());
          fnd::RefPtr<eng::Sprite> effect = eng::Sprite::create();
          effect->setPosition(centre);
          effect->setVisible(false);
          card->addChild(effect.get(), 1000);
          std::vector<eng::ActionPtr> steps{eng::DelayTime::create(0.6f), eng::Show::create()};
          // If the animation is not in the cache, the sprite is shown and hidden again with
          // nothing to play, and the rest of the card is unaffected.
          if (eng::Animation* a = eng::AnimationCache::shared().animationByName("harvest_effect"))
            steps.push_back(eng::Animate::create(a));
          steps.push_back(eng::Hide::create());
          effect->runAction(eng::Sequence::create(steps).get());
          card->runAction(eng::Sequence::create({eng::DelayTime::create(0.42f), eng::CallFunc::create([] {
                                                   eng::AudioEngine::shared().playEffect("toss.caf");
                                                 })}).get());
          card->runAction(eng::Sequence::create({eng::DelayTime::create(0.6f), eng::CallFunc::create([] {
                                                   eng::AudioEngine::shared().playEffect("level_up.caf");
                                                 })}).get());
        }
      } else {
        // A guest not satisfied in this round gets a lighter grey than the 166 set above, which
        // stays on satisfied guests that were not newly won.
        card->setColor({180, 180, 180});
      }
    }
    *bestCombo = std::max(*bestCombo, guest->highestCombo());
    *coins += guest->coinEarned();
    *rightFoods += guest->totalRight();
    result.addChild(card.get(), 20);
  }
}

void VivavIzazid::buildResultTexts(GameOver& result, int code, int unlocked) {
  const float W = myWinSize_.width, H = myWinSize_.height;
  const std::string font = VLUtil::defaultFontName();
  if ((code == kEndEventAllGuestsDone || code == kEndEventEnded) && user_)
    user_->setTempLastWonInEventPlay(code == kEndEventAllGuestsDone);
  // Needs MyCharaUnlocked_ from buildResultCards to choose between the two second lines of a full
  // win.
  auto [first, second] = resultTexts(code, unlocked, maxCharaInTheGame_, MyCharaUnlocked_ != nullptr);
  const bool known = first != nullptr;
  fnd::RefPtr<eng::TextLabel> line1 = eng::TextLabel::create(text(first), font, 30);
  line1->setPosition(W / 2, 0.9f * H);
  makeStroke(line1.get());
  result.addChild(line1.get(), 20);
  if (gameType_ == 0) {
    // An unknown end code puts the placeholder in both lines, and a known code without a second
    // text puts it in this one.
    fnd::RefPtr<eng::TextLabel> line2 = eng::TextLabel::create(known ? text(second) : text(nullptr), font, 20);
    // Under the first line, above the cards: the table's counters below the cards stay clear,
    // and the line shrinks to pass between the clock and the screen's right edge.
    line2->fitInto({W - 2 * kClockRoom, 30});
    line2->setPosition(W / 2, 0.8f * H);
    makeStroke(line2.get());
    result.addChild(line2.get(), 20);
  }
  if (isSubmittedType(gameType_) && user_) {
    UserData* st = user_->status();
    // Negative damage counts as none; the clamped value is stored back because stopGame submits it
    // afterwards.
    if (user_->tempDamageGivenInEventPlay() < 0) user_->setTempDamageGivenInEventPlay(0);
    // The record does not hold this round yet, as it is sent only later, so the round is added by
    // hand. With 4 defeats and 120 points on record, a win worth 30 shows 5 defeats and 150
    // points, with 30 as the round's own.
    const int defeats = st->miniGameEventPlayDestroyed() + (code == kEndEventAllGuestsDone ? 1 : 0);
    const int round = user_->tempDamageGivenInEventPlay();
    const int damage = st->miniGameEventPlayDamageGiven() + round;
    // Captions over their values; the points say what this round earned beside the event's total.
    // The rank line says "Rank 7" by itself, under no caption.
    const std::string lines[5] = {fnd::localized("limited_event61"), std::to_string(defeats),
                                  fnd::localized("limited_event62"),
                                  fnd::str::format(fnd::localized("limited_event_round_points"), {damage, round}),
                                  fnd::localized("limited_event7")};
    const eng::Size size = contentSize();
    // The lines go down in steps of a tenth of the height, from 0.8 to 0.4. The last one holds a
    // waiting text and gets a tag, so that the rank can replace it when the reply comes.
    for (int k = 0; k < 5; ++k) {
      fnd::RefPtr<eng::TextLabel> line = eng::TextLabel::create(lines[k], font, 20);
      line->setPosition(0.75f * size.width, (0.8f - 0.1f * float(k)) * size.height);
      makeStroke(line.get());
      if (k == 4) {
        result.addChild(line.get(), 20, kRankLabelTag);
        rankLabel_ = line.get();
      } else {
        result.addChild(line.get(), 20);
      }
    }
    if (NetworkClass* net = VLUtil::sharedNetWork()) {
      // The callback owns a reference, so the layer outlives the request even if the player leaves
      // the result before the reply arrives.
      fnd::RefPtr<VivavIzazid> keep(this);
      net->beginAsyncLimitedEventRankingSelf([keep](std::optional<fnd::Value> reply) { keep->loadUserRankingComplete(reply); },
                                             eventRecord().get("event_id").intValue());
    }
  }
}

// Gives the decoration and jewels first and shows the story and reward popup after, so what the
// player gets does not depend on either being displayed.
void VivavIzazid::eventWinReward() {
  UserData* st = user_ ? user_->status() : nullptr;
  const fnd::Value& record = eventRecord();
  if (!st) return;
  const int deco = record.get("reward_deco_id").intValue();
  const int jewels = record.get("reward_heart_count").intValue();
  if (!paysEventReward(*st, deco, jewels)) return;
  // paysEventReward refuses once this is set, so a later win does not pay the reward again.
  st->setMinigameSaleDecoGave(true);
  if (deco > 0) {
    auto* plist = dynamic_cast<VLPlistClass*>(VLUtil::sharedPlist());
    const fnd::Value item = plist ? plist->getMarketkeyDictionaryByID(deco) : fnd::Value();
    if (!item.isNull()) {
      const fnd::Value key(idKey(deco));
      const int had = st->warehouse().get(key).intValue();
      st->warehouse().set(key, fnd::Value(had + 1));
      // The market list is rebuilt only for the first copy of a decoration whose item has no
      // sell_flag; further copies change just the count.
      if (had < 1 && !item.get("sell_flag").boolValue()) {
        VLWindowUtility windows(user_, VLUtil::sharedPlist());
        windows.initMarketArray();
      }
    } else {
      fnd::logWarning(kLogTag, "the event's reward decoration ", deco, " is not in the item table");
    }
  }
  // Jewels are paid even when the decoration is missing from the item table, which is only logged.
  if (jewels > 0) st->setJewel(balance::sum(st->Jewel(), jewels, "the jewel balance"));
  const int story = record.get("story_end_id").intValue();
  GameOver* popup = result();
  fnd::RefPtr<eng::Node> storyLayer;
  if (story != 0 && popup && MiniGameLinks::storyPopup) {
    fnd::RefPtr<VivavIzazid> keep(this);
    // The story calls storyEnd when it finishes. If there is no story, or no layer is made for it,
    // storyEnd is called directly below, so the reward popup is reached either way.
    storyLayer = MiniGameLinks::storyPopup(this, story, [keep] { keep->storyEnd(); });
  }
  if (storyLayer) {
    fnd::RefPtr<eng::Sprite> background = VLUtil::ccSpriteWithFile("background01.jpg");
    if (background) {
      background->setPosition(myWinSize_.width / 2, myWinSize_.height / 2);
      VLUtil::coverWindow(*background);
      storyLayer->addChild(background.get(), -3);
    }
    popup->addChild(storyLayer.get(), 256);
    // Keeps touches from the result popup while the story lies over it; storyEnd turns the input
    // on again.
    popup->setIsInputEnabled(false);
  } else {
    storyEnd();
  }
}

bool VivavIzazid::paysEventReward(const UserData& st, int deco, int jewels) const {
  // The defeats on record don't include the win being settled, which is booked only when the
  // server answers. With 2 earlier defeats this third win pays; with 1 it does not. An event
  // without a decoration or jewels never pays.
  return !st.minigameSaleDecoGave() && (deco >= 1 || jewels >= 1) && st.miniGameEventPlayDestroyed() >= 2;
}

// Runs after the story or in place of it. The reward was already added to the player's data by
// eventWinReward, so without a popup link only its display is lost.
void VivavIzazid::storyEnd() {
  GameOver* popup = result();
  if (popup) popup->setIsInputEnabled(true);
  const fnd::Value& record = eventRecord();
  if (!MiniGameLinks::eventReward) {
    fnd::logWarning(kLogTag, "the event's reward popup is not available");
    return;
  }
  fnd::RefPtr<eng::Node> reward = MiniGameLinks::eventReward(this, record.get("reward_deco_id").intValue(),
                                                             record.get("reward_heart_count").intValue());
  if (reward) addChild(reward.get(), 999);
}

// Used both for the first sending and for the dialog's retry. It sends the same kept request each
// time and does nothing if no request was made in this round.
void VivavIzazid::sendResult() {
  NetworkClass* net = VLUtil::sharedNetWork();
  if (!net || !user_ || resultRequest_.empty()) return;
  fnd::RefPtr<VivavIzazid> keep(this);
  EventResultBooking::send(*user_, *net, resultRequest_,
                           [keep](NetworkClass::ResultAnswer answer) { keep->completeSendResult(answer); });
}

// Accepted needs no dialog, Refused gets one without a retry, and any other answer offers to send
// the kept request again.
void VivavIzazid::completeSendResult(NetworkClass::ResultAnswer answer) {
  using Answer = NetworkClass::ResultAnswer;
  if (answer == Answer::Accepted) return;  // booked into the event record as it was answered
  fnd::RefPtr<VLUIConfirmLayer> dialog;
  if (answer == Answer::Refused) {
    fnd::logWarning(kLogTag, "the event play was not accepted; nothing is booked");
    dialog = VLUtil::connectionErrorLayer(this);
    dialog->setOKCallback(VLSelector());
  } else {
    // Not answered: the result stays kept; the player may send it now, or leave it to be sent at
    // the next start or return to the game.
    fnd::logWarning(kLogTag, "the event play is not answered yet; it is kept to be sent again");
    dialog = VLUtil::connectionRetryLayer(this, fnd::localized("n65kept"), VLSelector(this, &VivavIzazid::sendResult),
                                          VLSelector());
  }
  addChild(dialog.get(), 2999);
}

// The rank is stored in the player's status first, because the label is written from there and not
// from the reply.
void VivavIzazid::loadUserRankingComplete(const std::optional<fnd::Value>& reply) {
  if (user_) takeOwnEventRank(user_->status(), reply);
  updateRankingLabel();
}

void VivavIzazid::updateRankingLabel() {
  std::lock_guard lock(rankMutex_);
  eng::Node* popup = getChildByTag(kResultTag);
  // The label is looked up anew each time, and rankLabel_ becomes null if the popup or the label
  // is gone, so no old pointer is left behind.
  auto* label = popup ? dynamic_cast<eng::TextLabel*>(popup->getChildByTag(kRankLabelTag)) : nullptr;
  rankLabel_ = label;
  if (!label || !user_) return;
  const int rank = user_->status()->limitedEventRanking();
  // A rank of 0 means there is none to show, so another text takes its place; rank 7 is formatted
  // into limited_event10.
  label->setString(rank != 0 ? fnd::str::format(fnd::localized("limited_event10"), {rank})
                             : fnd::localized("limited_event11"));
  // The outline still shows the old string until it is built again from the new texture.
  makeStroke(label);
}

void VivavIzazid::showTutorialEndTexts(eng::Node& shade) {
  const eng::Size W = myWinSize_;
  auto label = ShadedLabelTTF::shadedlabelShadedWithString(fnd::localized("limited_event_tutorial_5"),
                                                           VLUtil::defaultFontName(),
                                                           {0.9f * W.width, 0.8f * W.height}, 18, {0, 0, 0});
  // Anchored at its top left, so the text grows downwards. Starting at 0.05 and spanning 0.9 of
  // the width leaves equal margins: 24 on each side of a window 480 wide.
  label->setAnchorPoint({0, 1});
  label->setPosition(0.05f * W.width, 0.8f * W.height);
  shade.addChild(label.get(), 1);
}

// Ends the tutorial without result cards, rewards or a submission: it freezes the round, fades in
// a shade with the closing text and leaves an arrow as the way out.
void VivavIzazid::stopGameForMusoTutorial() {
  if (gameStoped_) return;
  // Stops this layer's scheduled updates, so the clock can't bring about another end behind the
  // closing page.
  unscheduleAllSelectors();
  gameStoped_ = true;
  if (myMenu_) myMenu_->setEnabled(false);
  for (const auto& guest : charaArray_) {
    guest->setGameOver(true);
    guest->gameOverMethod();
  }
  for (eng::Sprite* s : {clock_.get(), pointer1_.get(), pointer2_.get()})
    if (s) s->stopAllActions();
  const eng::Size W = myWinSize_;
  auto shade = eng::ColorLayer::create({0, 0, 0, 0});
  addChild(shade.get(), -141);
  shade->runAction(eng::FadeTo::create(1.0f, kShadeOpacity).get());
  showTutorialEndTexts(*shade);
  fnd::RefPtr<eng::Sprite> normal = VLUtil::pictureOrEmpty("minigame_arrow.png");
  fnd::RefPtr<eng::Sprite> pressed = VLUtil::pictureOrEmpty("minigame_arrow.png");
  // The arrow lives inside this layer: it holds the layer only while its action runs.
  auto arrow = eng::ImageMenuItem::create(normal.get(), pressed.get(), [this](eng::MenuItem*) {
    // Removing the layer can drop its last reference and destroy the arrow along with this running
    // callback; the local reference keeps both alive until the end.
    fnd::RefPtr<VivavIzazid> keep(this);
    keep->removeFromParentAndCleanup(true);
    eng::Director& d = eng::Director::shared();
    // Popping takes away the mini-game's scene first, so the replacement then swaps the scene
    // beneath it for a new farm scene. If no farm scene can be made, the scene beneath is left as
    // it is.
    d.popScene();
    if (User* user = VLUtil::sharedUser()) user->setEventMenuBack(true);
    if (auto scene = FarmReturn::farmScene()) d.replaceScene(scene.get());
  });
  arrow->setAnchorPoint({1, 0});
  arrow->setPosition(W.width - 5, 5);
  tutorialEndArrow_ = arrow;
  auto menu = eng::Menu::create({arrow.get()});
  // With the menu at the origin, the arrow's position counts from the window's corner, which puts
  // it 5 units in from the lower right.
  menu->setPosition(0, 0);
  shade->addChild(menu.get(), 10);
}
