// The farm event loop: a poll of the farm event queue every 0.125 s that takes one event at a time
// when the farm can show it, the direct path of immediate events, callbacks by name, and the
// progression flow that runs through it (level-up, story, rating, quest completion, offer-wall
// credit, present decoration).
#include <unordered_map>

#include "Data/UserData.h"
#include "Farm/FarmWindows.h"
#include "Farm/PopupSelector.h"
#include "Farm/VLMapUtility.h"
#include "Farm/VLTileBaseClass.h"
#include "UILayers/VLUIConfirmLayer.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "VLPlistClass.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/EngineView.h"
#include "engine/Touch.h"
#include "foundation/Bundle.h"
#include "foundation/Date.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "foundation/Str.h"
#include "tessaly/NetworkClass.h"

namespace {

// Events reach the farm by two paths, the timed checkEvent and the direct handleEvent, and both
// end in runEvent, which stores the event in ctx_._handlingEvent and finds its callback by name.
// While that pointer is set no second event starts: a poll returns and a direct event goes to the
// queue. A callback can clear isEventFinished to keep its event, and a later handler must then
// release it through setHandlingEvent(nullptr). The level-up flow instead releases its event early
// and goes on through window callbacks, with input off meanwhile.
constexpr const char* kLoopKey = "checkEvent";
constexpr float kPollInterval = 0.125f;
constexpr int kLevelUpTag = 37, kLevelUpZ = 20;
constexpr int kQuestBannerTag = 40, kQuestBannerZ = 2777;
// The highest priority that still waits for input: with input off, a top event of 60 stays queued
// while one of 61 is taken.
constexpr int kHighestWaitingPriority = 60;

using Callback = VLTileBaseClass::Callback;

// Every callback an event may name, by the operation's name.
std::unordered_map<std::string, Callback>& callbacks() {
  // One table serves the whole process, so a registration applies to every farm scene and outlives
  // the scene that made it. Names must match exactly, including a trailing colon; the entries with
  // a colon wrap methods that take a sender and pass null for it.
  static std::unordered_map<std::string, Callback> table = {
      {"levelUp", &VLTileBaseClass::levelUp},
      {"questAdded", &VLTileBaseClass::questAdded},
      {"handleQuestCompleteEvent", &VLTileBaseClass::handleQuestCompleteEvent},
      {"startTapjoyResult", &VLTileBaseClass::startTapjoyResult},
      {"handlePresentDecoPop", &VLTileBaseClass::handlePresentDecoPop},
      {"handleRouletteDecoEvent", &VLTileBaseClass::handleRouletteDecoEvent},
      {"handleUpdateStatusEvent", &VLTileBaseClass::handleUpdateStatusEvent},
      {"handleStstusRefresh", &VLTileBaseClass::handleStstusRefresh},
      {"rouletteWindowMake", &VLTileBaseClass::rouletteWindowMake},
      {"openInvitation", &VLTileBaseClass::openInvitation},
      {"allWindowDelete", &VLTileBaseClass::allWindowDelete},
      {"apologyPopup", &VLTileBaseClass::apologyPopup},
      {"checkPoppedMushroomInBackGround", &VLTileBaseClass::checkPoppedMushroomInBackGround},
      {"handleBackgroundHarvest", &VLTileBaseClass::handleBackgroundHarvest},
      {"mushroomActivationEvent", &VLTileBaseClass::mushroomActivationEvent},
      {"levelUpStoryStart", &VLTileBaseClass::levelUpStoryStart},
      {"levelUpEnd", &VLTileBaseClass::levelUpEnd},
      {"finishRatingPop", &VLTileBaseClass::finishRatingPop},
      {"questCompleteCancel", &VLTileBaseClass::questCompleteCancel},
      {"finishEvent", &VLTileBaseClass::finishEvent},
      {"jewelWindowMake:", [](VLTileBaseClass& f) { f.jewelWindowMake(nullptr); }},
      {"jewelWindowMake2:", [](VLTileBaseClass& f) { f.jewelWindowMake2(nullptr); }},
      {"jewelCancelCallback:", [](VLTileBaseClass& f) { f.jewelCancelCallback(nullptr); }},
      {"saleCallback", &VLTileBaseClass::saleCallback},
      {"firstPaidSaleEvent", &VLTileBaseClass::firstPaidSaleEvent},
      {"marketWindowMake:", [](VLTileBaseClass& f) { f.marketWindowMake(nullptr); }},
      {"shopCallBack:", [](VLTileBaseClass& f) { f.shopCallBack(nullptr); }},
      {"hybridizationBubbleClick2", &VLTileBaseClass::hybridizationBubbleClick2},
      {"hybridEnd", &VLTileBaseClass::hybridEnd},
  };
  return table;
}

}  // namespace

// Adds an operation or replaces the one already under that name; an empty operation removes the
// name, after which performCallback returns false for it.
void VLTileBaseClass::registerEventCallback(const std::string& name, Callback operation) {
  if (operation) callbacks()[name] = std::move(operation);
  else callbacks().erase(name);
}

VLTileBaseClass::Callback VLTileBaseClass::eventCallback(const std::string& name) {
  auto it = callbacks().find(name);
  return it == callbacks().end() ? Callback() : it->second;
}

// Returns false when the name is not in the table, which callers use to choose a fallback:
// levelUpStoryStart goes straight to levelUpEnd when the tutorial step is not registered.
bool VLTileBaseClass::performCallback(const std::string& name) {
  auto it = callbacks().find(name);
  if (it == callbacks().end()) return false;
  Callback operation = it->second;  // the table may change while it runs
  operation(*this);
  return true;
}

void VLTileBaseClass::performEventOperation(const std::string& operation, VLEvent* event) {
  // A push from a worker thread restarts the loop on the main thread: the scene's timers are
  // the main thread's.
  if (!fnd::isMainThread()) {
    // The block runs after this call has returned, so it needs its own reference to the event; the
    // raw pointer alone would not keep the event alive until then.
    fnd::RefPtr<VLEvent> held(event);
    fnd::dispatch::async_main(lifetime_.guard([this, operation, held] {
      performEventOperation(operation, held.get());
    }));
    return;
  }
  // Three names drive the loop itself and any other goes to the callback table. Only handleEvent:
  // receives the event; a name the table lacks does nothing, as the result is dropped here.
  if (operation == "handleEvent:") handleEvent(event);
  else if (operation == "startEventRoop") startEventRoop();
  else if (operation == "checkEvent") checkEvent();
  else performCallback(operation);
}

// ---------------------------------------------------------------------------------------------
// The loop

void VLTileBaseClass::startEventRoop() {
  // Removing the timer first makes a repeated start harmless: one poll stays under the key, and
  // its interval begins again.
  unschedule(kLoopKey);
  schedule(kLoopKey, lifetime_.guard([this](float) { checkEvent(); }), kPollInterval);
}

// Stops the polling only. Queued events stay where they are, a handled event stays handled, and
// handleEvent can still run an event directly.
void VLTileBaseClass::stopEventRoop() { unschedule(kLoopKey); }

// Takes the top event, makes it the handled one and performs its callback; the event ends at
// once unless the callback holds it (isEventFinished NO) for a dialog.
static void runEvent(VLTileBaseClass& farm, fnd::RefPtr<VLEvent> event, bool& isEventFinished) {
  farm.setHandlingEvent(event.get());
  // Set before the callback runs, because the callback reports a hold by clearing it;
  // isEventFinished refers to the field in ctx_, so the change is seen here.
  isEventFinished = true;
  // An event with no callback name, or with an unknown one, counts as not performed and is
  // finished below, so it cannot block the queue.
  const bool performed = !event->eventCallback.empty() && farm.performCallback(event->eventCallback);
  if (performed && !isEventFinished) return;
  // The callback may have ended it already, or made another event the handled one.
  if (farm.handlingEvent() == event.get()) farm.finishEvent();
}

void VLTileBaseClass::checkEvent() {
  VLEventManager& queue = VLEventManager::farmEventManager();
  const int32_t top = queue.topEventPriority();
  // Only the top event is examined here and in the mode test, so one that has to wait also holds
  // back those queued behind it.
  if (top <= kHighestWaitingPriority && !isInputEnabled()) return;
  const int32_t mode = ctx_.user_ ? ctx_.user_->actionMode() : 0;
  // Mode 0 lets any event through; otherwise the filter must share a bit with the mode. In mode 4
  // a filter of 6 passes (6 & 4 is 4), while a filter of 3 gives 0 and the event waits.
  if (mode != 0 && (queue.topEventFilter() & mode) == 0) return;
  // Tested before popEvent, since an event popped while another is being handled would have to be
  // put back.
  if (ctx_._handlingEvent || queue.eventCount() == 0) return;
  fnd::RefPtr<VLEvent> event = queue.popEvent();
  if (!event) return;
  runEvent(*this, std::move(event), ctx_.isEventFinished);
}

// Runs an event without the input and mode tests of checkEvent. If another event is being handled
// it is queued instead, and from then on those tests apply to it.
void VLTileBaseClass::handleEvent(VLEvent* event) {
  if (!event) return;
  if (ctx_._handlingEvent) {
    VLEventManager::farmEventManager().pushEvent(fnd::RefPtr<VLEvent>(event));
    return;
  }
  runEvent(*this, fnd::RefPtr<VLEvent>(event), ctx_.isEventFinished);
}

void VLTileBaseClass::finishEvent() { setHandlingEvent(nullptr); }

// Clearing the event also sets isEventFinished back to true, so a hold ends together with its
// event. Setting a new event leaves the flag alone; runEvent resets it itself.
void VLTileBaseClass::setHandlingEvent(VLEvent* event) {
  if (ctx_._handlingEvent.get() != event) ctx_._handlingEvent = fnd::RefPtr<VLEvent>(event);
  if (!event) ctx_.isEventFinished = true;
}

// ---------------------------------------------------------------------------------------------
// Progression callbacks

void VLTileBaseClass::questAdded() { ctx_.isQuestAdded = true; }

// Opens the level-up window and leaves input off for the whole flow; levelUpEnd or finishRatingPop
// turns it on again. Each exit therefore has to reach one of those two, which is why a missing
// window still leads on to levelUpStoryStart.
void VLTileBaseClass::levelUp() {
  changeDefaultMode();
  allWindowDelete();
  unschedule(kLongTouchKey);
  setIsInputEnabled(false);
  fnd::RefPtr<VLUILayer> popup = openFarmWindow(FarmWindow::LevelUp, this);
  eng::AudioEngine& audio = eng::AudioEngine::shared();
  audio.setBackgroundMusicVolume(1.0f / 6);
  audio.playEffect("level_up.caf");
  ctx_.user_->saveSettings();
  // The event is released while the window is still to be shown, so from here it is the disabled
  // input that keeps events of priority 60 or lower waiting.
  setHandlingEvent(nullptr);
  // Quests of discovering markets count the markets found so far: their "sd_id" is a count of
  // markets (1, 2 ...), so the counts run from 1, as on the market-story path.
  const int markets = int(ctx_.user_->status()->discoveredMarket().size());
  // With three markets found this checks 1, 2 and 3; with none the loop does not run.
  for (int i = 1; i <= markets; ++i) VLUtil::questCheck(i, 9);
  if (popup) {
    popup->setCallback(this, &VLTileBaseClass::levelUpStoryStart);
    addChild(popup.get(), kLevelUpZ, kLevelUpTag);
  } else {
    // No level-up window: the flow goes on as if it had opened and closed.
    levelUpStoryStart();
  }
}

// Picks what follows the level-up window: the tutorial's next talk while the tutorial is
// unfinished, a story at level 6, otherwise the end of the flow. When a talk or story is not
// available the flow falls through to levelUpEnd, so input does not stay off.
void VLTileBaseClass::levelUpStoryStart() {
  UserData& data = *ctx_.user_->status();
  if (!data.tutorialFinished()) {
    eng::AudioEngine::shared().setBackgroundMusicVolume(0.5f);
    if (!performCallback("tutorialEventCaterpillarTalk1")) levelUpEnd();
    return;
  }
  if (data.Lv() == 6) {
    FarmWindowRequest request;
    request.kind = FarmWindow::Story;
    request.opener = this;
    request.storyId = 11;
    request.storyType = 0;
    fnd::RefPtr<VLUILayer> story = openFarmWindow(request);
    setIsInputEnabled(false);
    allWindowDelete();
    if (story) {
      eng::AudioEngine::shared().stopBackgroundMusic();
      // The callback holds a counted reference, so the farm still exists when the story closes and
      // the callback uses it.
      fnd::RefPtr<VLTileBaseClass> keep(this);
      story->setCallback([keep] {
        if (!keep->performCallback("tutorialCrossBreedingEnd")) keep->levelUpEnd();
      });
      addChild(story.get(), 100);
      return;
    }
  }
  levelUpEnd();
}

// Brings the music back to 0.5 from the 1/6 set by levelUp, then either asks for a rating or
// returns the farm to play.
void VLTileBaseClass::levelUpEnd() {
  eng::AudioEngine::shared().setBackgroundMusicVolume(0.5f);
  if (ctx_.network_) ctx_.network_->logEvent("f_level");
  else VLUtil::logEvent("f_level");
  UserData& data = *ctx_.user_->status();
  const int level = int(data.Lv());
  // At levels 8, 13 and 17 the rating window takes over until finishRatingPop, which does the same
  // closing steps as the end of this method. If the window cannot be made, those steps run at
  // once.
  if (!data.ratingDone() && (level == 8 || level == 13 || level == 17)) {
    if (fnd::RefPtr<VLUILayer> rating = openFarmWindow(FarmWindow::Rating, this)) {
      rating->setCallback(this, &VLTileBaseClass::finishRatingPop);
      addChild(rating.get(), 255);
      rating->setScale(0.2f);
      rating->runAction(eng::ScaleTo::create(0.25f, 1.0f).get());
      return;
    }
  }
  changeDefaultMode();
  windowMake();
  setIsInputEnabled(true);
}

void VLTileBaseClass::finishRatingPop() {
  changeDefaultMode();
  windowMake();
  setIsInputEnabled(true);
}

void VLTileBaseClass::handleQuestCompleteEvent() {
  VLEvent* event = ctx_._handlingEvent.get();
  const int questId = event ? event->eventValue : 0;
  if (questId == 0) {
    finishEvent();
    return;
  }
  // One banner is shown at a time. A further quest goes back to the queue as a new event with the
  // same quest id, and the current one ends so that the loop can move on.
  if (getChildByTag(kQuestBannerTag)) {
    VLEventManager::farmEventManager().pushEvent(
        VLEvent::eventWithValue(questId, EventPriority::QuestRequeue, "handleQuestCompleteEvent"));
    finishEvent();
    return;
  }
  fnd::RefPtr<eng::Node> banner = VLUtil::questCompleteIcon(questId, this, &VLTileBaseClass::questCompleteCancel);
  if (!banner) {
    finishEvent();
    return;
  }
  addChild(banner.get(), kQuestBannerZ, kQuestBannerTag);
  UserData& data = *ctx_.user_->status();
  data.setLastQuestCompleteTime(fnd::Date::now());
  // Counted only once the banner exists, so a quest that was put back in the queue is not counted
  // twice.
  data.setTotal_quest_comp(data.total_quest_comp() + 1);
  if (data.tutorialFinished()) {
    if (isInputEnabled()) statusMake();
    else statusUp2();
  } else {
    removeChildByTag(kBakeSaleTag);
    if (eng::TileMap* m = map()) m->removeChildByTag(kTutorialArrowTag);
    removeChildByTag(kTutorialArrowTag);
    // During the tutorial input goes off while the banner is up; questCompleteCancel, the banner's
    // callback, then starts the next step.
    setIsInputEnabled(false);
  }
  finishEvent();
}

// The tutorial's steps that wait for a quest: the step a completed quest leads to, the script's
// operation that starts it and the tutorial log line.
namespace {
// One step: the tutorial status it applies to, the status it sets, the operation to start and the
// line to log. At status 1, closing the banner sets 4, starts tutorialEventExpansion1 and logs
// tuto_20.
struct TutorialAdvance {
  int from, to;
  const char* next;
  const char* log;
};
// Each starting status appears once. The last row keeps 8 as it is, so its operation is chosen
// again if another banner closes at that status.
constexpr TutorialAdvance kTutorialAdvances[] = {
    {1, 4, "tutorialEventExpansion1", "tuto_20"}, {4, 5, "tutorialEventPlant1", "tuto_30"},
    {5, 6, "tutorialEventSpeedUp1", "tuto_40"},   {6, 7, "tutorialEventQuestList1", "tuto_50"},
    {7, 8, "tutorialQuestListStory", "tuto_60"},  {8, 8, "tutorialEventLevelUp", "tuto_70"},
};
constexpr int kTutorialShopButtonTag = 956317;
}  // namespace

void VLTileBaseClass::questCompleteCancel() {
  removeChildByTag(kQuestBannerTag);
  ctx_.user_->saveSettings();
  UserData& data = *ctx_.user_->status();
  if (data.tutorialFinished()) return;
  for (const TutorialAdvance& a : kTutorialAdvances) {
    // The status is read again for each row, so the return after a match is essential: going from
    // 1 to 4 would otherwise match the next row as well and run several steps at once.
    if (a.from != data.tutorialStatus()) continue;
    data.setTutorialStatus(a.to);
    if (a.from == 5)
      if (eng::Node* hud = getChildByTag(kHudMenuTag)) hud->removeChildByTag(kTutorialShopButtonTag);
    // Step 8's story is told by the open quest list window itself (child 35).
    if (a.next) performCallback(a.next);
    if (ctx_.network_) ctx_.network_->tutorialEvent(a.log);
    else VLUtil::logEvent(a.log);
    return;
  }
}

void VLTileBaseClass::startTapjoyResult() {
  statusUp2();
  // Read before the event is released below, as the amount lives in the event. With 0, or no
  // event, the status is refreshed and no dialog appears.
  const int jewels = ctx_._handlingEvent ? ctx_._handlingEvent->eventValue : 0;
  if (jewels != 0) {
    auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized("n103title"),
                                                   fnd::str::format(fnd::localized("n103content"), {jewels}));
    if (dialog) {
      dialog->setOKCallback(VLSelector());
      addChild(dialog.get(), kDialogZ, kDialogTag);
    }
  }
  setHandlingEvent(nullptr);
  ctx_.isEventFinished = true;
}

// Names the gift in a dialog and holds the event until it is confirmed. The name stays empty if
// there is no table store or no language.
void VLTileBaseClass::handlePresentDecoPop() {
  const int itemId = ctx_._handlingEvent ? ctx_._handlingEvent->eventValue : 0;
  std::string name;
  if (auto* store = ctx_.plist_ ? ctx_.plist_ : dynamic_cast<VLPlistClass*>(tables_)) {
    fnd::Value row = store->getMarketkeyDictionaryByID(itemId);
    if (ctx_.user_->language()) name = row.get(fnd::Value(ctx_.user_->language()->name())).stringValue();
  }
  auto dialog = VLUIConfirmLayer::layerWithLayer(this, fnd::localized("n121title"),
                                                 fnd::str::format(fnd::localized("n121content"), {name}));
  if (!dialog) return;  // the event ends with no gift dialog rather than holding the queue
  dialog->setOKCallback(this, &VLTileBaseClass::handlePresentDecoEvent);
  addChild(dialog.get(), kDialogZ, kDialogTag);
  // Cleared only once the dialog is in place. The event then stays the handled one, which keeps
  // the queue waiting and lets handlePresentDecoEvent read the item id from it.
  ctx_.isEventFinished = false;
}

// Runs on the dialog's OK and ends the hold begun by handlePresentDecoPop. The item id is taken
// first because releasing the event drops it; if the present mode cannot start, the farm returns
// to its default mode.
void VLTileBaseClass::handlePresentDecoEvent() {
  setIsInputEnabled(true);
  const int itemId = ctx_._handlingEvent ? ctx_._handlingEvent->eventValue : 0;
  if (changePresentMode(itemId)) {
    if (ctx_.popup_) {
      ctx_.popup_->setCallback(lifetime_.guard([this] { cancelPresentDecoEvent(); }));
      ctx_.popup_->setSelectorFlag(1);
    }
  } else {
    changeDefaultMode();
    windowMake();
  }
  ctx_.isEventFinished = true;
  setHandlingEvent(nullptr);
}

void VLTileBaseClass::cancelPresentDecoEvent() {
  if (ctx_.popup_) ctx_.popup_->setPopupMode(0);
}

// Unlike the present flow, this enters its mode at once with no dialog, so the event is released
// in the same call whether or not the mode starts.
void VLTileBaseClass::handleRouletteDecoEvent() {
  setIsInputEnabled(true);
  const int itemId = ctx_._handlingEvent ? ctx_._handlingEvent->eventValue : 0;
  if (!changeRouletteMode(itemId)) {
    changeDefaultMode();
    windowMake();
  }
  setHandlingEvent(nullptr);
}

void VLTileBaseClass::handleUpdateStatusEvent() { statusUp2(); }

void VLTileBaseClass::handleStstusRefresh() {
  allWindowDelete();
  windowMake();
}
