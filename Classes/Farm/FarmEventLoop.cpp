// The farm event loop: a poll of the farm event queue every 0.125 s that takes one event at a time
// when the farm can show it, the direct path of immediate events, callbacks by name, and the
// progression flow that runs through it (level-up, story, rating, quest completion, offer-wall
// credit, present decoration).
#include "Farm/FarmEventLoop.h"

#include <unordered_map>

#include "Data/UserData.h"
#include "Farm/FarmContext.h"
#include "Farm/FarmHud.h"
#include "Farm/FarmPlacement.h"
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

// Key of the poll timer on the scene. Starting and stopping share it, so both act on the same
// timer.
constexpr const char* kLoopKey = "checkEvent";
constexpr float kPollInterval = 0.125f;
constexpr int kLevelUpTag = 37, kLevelUpZ = 20;
// The tag doubles as the banner's state: a scene child carrying it means a quest banner is up and
// the next one has to wait.
constexpr int kQuestBannerTag = 40, kQuestBannerZ = 2777;
// Inclusive bound: while the scene's input is off, an event of priority 60 stays queued and one of
// 61 may still be taken.
constexpr int kHighestWaitingPriority = 60;

using Callback = FarmEventLoop::Callback;

// Every callback an event may name, by the operation's name.
std::unordered_map<std::string, Callback>& callbacks() {
  // Built on first use and kept for the rest of the process, so a later registration changes it
  // for every farm scene. Names are matched exactly, the trailing colon included; the lambdas pass
  // null to operations that take an argument.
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

FarmEventLoop::FarmEventLoop(FarmContext& ctx) : ctx_(ctx) {}

// A non-empty operation replaces whatever held the name; an empty one erases it, built-in names
// included, after which performCallback returns false for it.
void FarmEventLoop::registerEventCallback(const std::string& name, Callback operation) {
  if (operation) callbacks()[name] = std::move(operation);
  else callbacks().erase(name);
}

FarmEventLoop::Callback FarmEventLoop::eventCallback(const std::string& name) {
  auto it = callbacks().find(name);
  return it == callbacks().end() ? Callback() : it->second;
}

// The result tells whether the name was known, not whether the operation achieved anything.
// levelUpStoryStart uses false to take its fallback, and runEvent uses it to end an event whose
// name has no operation.
bool FarmEventLoop::performCallback(const std::string& name) {
  auto it = callbacks().find(name);
  if (it == callbacks().end()) return false;
  Callback operation = it->second;  // the table may change while it runs
  operation(*ctx_.scene);
  return true;
}

void FarmEventLoop::performEventOperation(const std::string& operation, VLEvent* event) {
  // A push from a worker thread restarts the loop on the main thread: the scene's timers are
  // the main thread's.
  if (!fnd::isMainThread()) {
    // The reference keeps the event alive until the main thread runs the block; the guard ties the
    // block to the scene, because it captures this.
    fnd::RefPtr<VLEvent> held(event);
    fnd::dispatch::async_main(ctx_.scene->lifetime().guard([this, operation, held] {
      performEventOperation(operation, held.get());
    }));
    return;
  }
  // The loop's own operations are matched before the callback table, and only "handleEvent:" uses
  // the event. A name found in neither place is dropped, since the result of performCallback is
  // ignored here.
  if (operation == "handleEvent:") handleEvent(event);
  else if (operation == "startEventRoop") startEventRoop();
  else if (operation == "checkEvent") checkEvent();
  else performCallback(operation);
}

// ---------------------------------------------------------------------------------------------
// The loop

void FarmEventLoop::startEventRoop() {
  VLTileBaseClass& scene = *ctx_.scene;
  // Removes a running timer first, so a repeated start restarts the poll instead of adding a
  // second one.
  scene.unschedule(kLoopKey);
  scene.schedule(kLoopKey, scene.lifetime().guard([this](float) { checkEvent(); }), kPollInterval);
}

void FarmEventLoop::stopEventRoop() { ctx_.scene->unschedule(kLoopKey); }

void FarmEventLoop::runEvent(fnd::RefPtr<VLEvent> event) {
  // Set before the callback runs, because callbacks such as handleQuestCompleteEvent read their
  // value from the handled event.
  setHandlingEvent(event.get());
  // Finished is the default. A callback that opens a dialog, as handlePresentDecoPop does, sets
  // this to false to hold the event; something must then clear the handled event, or checkEvent
  // takes nothing more from the queue.
  ctx_.isEventFinished = true;
  const bool performed = !event->eventCallback.empty() && performCallback(event->eventCallback);
  if (performed && !ctx_.isEventFinished) return;
  // The callback may have ended it already, or made another event the handled one.
  if (ctx_._handlingEvent.get() == event.get()) finishEvent();
}

// One poll takes at most one event, and only the top one is examined: if it may not run yet, it
// stays queued and the next poll asks again. Events behind it wait too.
void FarmEventLoop::checkEvent() {
  VLEventManager& queue = VLEventManager::farmEventManager();
  const int32_t top = queue.topEventPriority();
  if (top <= kHighestWaitingPriority && !ctx_.scene->isInputEnabled()) return;
  const int32_t mode = ctx_.user_ ? ctx_.user_->actionMode() : 0;
  // Outside mode 0 the event's filter must share a bit with the current mode. With mode 4, a
  // filter of 6 passes (6 & 4 = 4), while a filter of 3 waits (3 & 4 = 0).
  if (mode != 0 && (queue.topEventFilter() & mode) == 0) return;
  // A held event blocks the queue until it is cleared, which keeps two dialogs from competing for
  // the handled event.
  if (ctx_._handlingEvent || queue.eventCount() == 0) return;
  fnd::RefPtr<VLEvent> event = queue.popEvent();
  if (!event) return;
  runEvent(std::move(event));
}

// The direct path skips checkEvent's tests of input, mode and priority. Only an event already
// being handled stops it, and then the new one joins the queue and is subject to those tests.
void FarmEventLoop::handleEvent(VLEvent* event) {
  if (!event) return;
  if (ctx_._handlingEvent) {
    VLEventManager::farmEventManager().pushEvent(fnd::RefPtr<VLEvent>(event));
    return;
  }
  runEvent(fnd::RefPtr<VLEvent>(event));
}

void FarmEventLoop::finishEvent() { setHandlingEvent(nullptr); }

// Clearing the event also resets the finished flag, so a hold set by one callback can't carry over
// once its event is gone. Setting an event leaves the flag alone; runEvent resets it itself.
void FarmEventLoop::setHandlingEvent(VLEvent* event) {
  if (ctx_._handlingEvent.get() != event) ctx_._handlingEvent = fnd::RefPtr<VLEvent>(event);
  if (!event) ctx_.isEventFinished = true;
}

// ---------------------------------------------------------------------------------------------
// Progression callbacks

void FarmEventLoop::questAdded() { ctx_.hud->setIsQuestAdded(true); }

// Starts the chain levelUp, levelUpStoryStart, levelUpEnd and, at some levels, finishRatingPop.
// Input goes off here and comes back at the end of the chain, so a new way out of it has to
// restore input and the HUD as well.
void FarmEventLoop::levelUp() {
  VLTileBaseClass& scene = *ctx_.scene;
  ctx_.placement->changeDefaultMode();
  ctx_.hud->allWindowDelete();
  scene.unschedule(VLTileBaseClass::kLongTouchKey);
  scene.setIsInputEnabled(false);
  fnd::RefPtr<VLUILayer> popup = openFarmWindow(FarmWindow::LevelUp, &scene);
  eng::AudioEngine& audio = eng::AudioEngine::shared();
  // Lowered so the level-up sound stands out; levelUpStoryStart or levelUpEnd sets the volume to
  // 0.5 afterwards.
  audio.setBackgroundMusicVolume(1.0f / 6);
  audio.playEffect("level_up.caf");
  ctx_.user_->saveSettings();
  // The event ends while the window is still open. With input off, checkEvent still holds back
  // events of priority 60 or lower until the chain turns input on again.
  setHandlingEvent(nullptr);
  // Quests of discovering markets count the markets found so far: their "sd_id" is a count of
  // markets (1, 2 ...), so the counts run from 1, as on the market-story path.
  const int markets = int(ctx_.user_->status()->discoveredMarket().size());
  // With three markets found this checks 1, 2 and 3; with none it checks nothing.
  for (int i = 1; i <= markets; ++i) VLUtil::questCheck(i, 9);
  if (popup) {
    popup->setCallback(&scene, &VLTileBaseClass::levelUpStoryStart);
    scene.addChild(popup.get(), kLevelUpZ, kLevelUpTag);
  } else {
    // No level-up window: the flow goes on as if it had opened and closed.
    levelUpStoryStart();
  }
}

// Picks what follows the level-up window: the tutorial script while the tutorial is unfinished, a
// story at level 6, otherwise levelUpEnd. Each branch falls back to levelUpEnd when its operation
// or window is unavailable, so the player isn't left with input off.
void FarmEventLoop::levelUpStoryStart() {
  VLTileBaseClass& scene = *ctx_.scene;
  UserData& data = *ctx_.user_->status();
  if (!data.tutorialFinished()) {
    eng::AudioEngine::shared().setBackgroundMusicVolume(0.5f);
    // This name isn't in the built-in table, so it works only once it has been registered.
    if (!performCallback("tutorialEventCaterpillarTalk1")) levelUpEnd();
    return;
  }
  if (data.Lv() == 6) {
    FarmWindowRequest request;
    request.kind = FarmWindow::Story;
    request.opener = &scene;
    request.storyId = 11;
    request.storyType = 0;
    fnd::RefPtr<VLUILayer> story = openFarmWindow(request);
    scene.setIsInputEnabled(false);
    ctx_.hud->allWindowDelete();
    if (story) {
      eng::AudioEngine::shared().stopBackgroundMusic();
      fnd::RefPtr<VLTileBaseClass> keep(&scene);
      // Runs when the story calls back. The captured reference keeps the scene alive for it, and
      // without a registered cross-breeding step the normal end of the chain follows.
      story->setCallback([keep] {
        if (!keep->performCallback("tutorialCrossBreedingEnd")) keep->levelUpEnd();
      });
      scene.addChild(story.get(), 100);
      return;
    }
  }
  levelUpEnd();
}

void FarmEventLoop::levelUpEnd() {
  VLTileBaseClass& scene = *ctx_.scene;
  eng::AudioEngine::shared().setBackgroundMusicVolume(0.5f);
  if (ctx_.network_) ctx_.network_->logEvent("f_level");
  else VLUtil::logEvent("f_level");
  UserData& data = *ctx_.user_->status();
  const int level = int(data.Lv());
  // Asks for a rating on reaching level 8, 13 or 17, as long as none is recorded as done.
  if (!data.ratingDone() && (level == 8 || level == 13 || level == 17)) {
    if (fnd::RefPtr<VLUILayer> rating = openFarmWindow(FarmWindow::Rating, &scene)) {
      rating->setCallback(&scene, &VLTileBaseClass::finishRatingPop);
      scene.addChild(rating.get(), 255);
      rating->setScale(0.2f);
      rating->runAction(eng::ScaleTo::create(0.25f, 1.0f).get());
      // Leaves input off and the HUD unbuilt while the rating window is open; finishRatingPop does
      // the closing steps that are skipped here. If no window could be made, the code below does
      // them at once.
      return;
    }
  }
  ctx_.placement->changeDefaultMode();
  ctx_.hud->windowMake();
  scene.setIsInputEnabled(true);
}

void FarmEventLoop::finishRatingPop() {
  ctx_.placement->changeDefaultMode();
  ctx_.hud->windowMake();
  ctx_.scene->setIsInputEnabled(true);
}

// The event ends as soon as the banner is up, so the banner doesn't hold the loop. Quest id 0,
// which also stands for no handled event, shows nothing.
void FarmEventLoop::handleQuestCompleteEvent() {
  VLTileBaseClass& scene = *ctx_.scene;
  VLEvent* event = ctx_._handlingEvent.get();
  const int questId = event ? event->eventValue : 0;
  if (questId == 0) {
    finishEvent();
    return;
  }
  // Only one banner fits at a time. The quest goes back into the queue as a new event and is tried
  // again on later polls until questCompleteCancel has removed the current banner.
  if (scene.getChildByTag(kQuestBannerTag)) {
    VLEventManager::farmEventManager().pushEvent(
        VLEvent::eventWithValue(questId, EventPriority::QuestRequeue, "handleQuestCompleteEvent"));
    finishEvent();
    return;
  }
  fnd::RefPtr<eng::Node> banner = VLUtil::questCompleteIcon(questId, &scene, &VLTileBaseClass::questCompleteCancel);
  if (!banner) {
    finishEvent();
    return;
  }
  scene.addChild(banner.get(), kQuestBannerZ, kQuestBannerTag);
  UserData& data = *ctx_.user_->status();
  // Recorded only once a banner exists, so a requeued quest is counted a single time.
  data.setLastQuestCompleteTime(fnd::Date::now());
  data.setTotal_quest_comp(data.total_quest_comp() + 1);
  if (data.tutorialFinished()) {
    if (scene.isInputEnabled()) ctx_.hud->statusMake();
    else ctx_.hud->statusUp2();
  } else {
    // The tutorial's arrow may hang on the map or on the scene, so it is removed from both. Input
    // goes off, and questCompleteCancel, handed to the banner above, carries the tutorial on.
    scene.removeChildByTag(VLTileBaseClass::kBakeSaleTag);
    if (eng::TileMap* m = scene.map()) m->removeChildByTag(VLTileBaseClass::kTutorialArrowTag);
    scene.removeChildByTag(VLTileBaseClass::kTutorialArrowTag);
    scene.setIsInputEnabled(false);
  }
  finishEvent();
}

// The tutorial's steps that wait for a quest: the step a completed quest leads to, the script's
// operation that starts it and the tutorial log line.
namespace {
struct TutorialAdvance {
  int from, to;
  const char* next;
  const char* log;
};
// Rows are looked up by the current step; a step without a row, such as 2 or 3, leads nowhere. The
// last row maps 8 to itself, so the status stays at 8 and the level-up step is performed.
constexpr TutorialAdvance kTutorialAdvances[] = {
    {1, 4, "tutorialEventExpansion1", "tuto_20"}, {4, 5, "tutorialEventPlant1", "tuto_30"},
    {5, 6, "tutorialEventSpeedUp1", "tuto_40"},   {6, 7, "tutorialEventQuestList1", "tuto_50"},
    {7, 8, "tutorialQuestListStory", "tuto_60"},  {8, 8, "tutorialEventLevelUp", "tuto_70"},
};
}  // namespace

bool FarmEventLoop::questBannerShown() const { return ctx_.scene->getChildByTag(kQuestBannerTag) != nullptr; }

// Takes the banner down, which lets a requeued quest show, and moves an unfinished tutorial on by
// one row. At step 5, for example, the status becomes 6, the shop button goes,
// "tutorialEventSpeedUp1" is performed and "tuto_40" is logged.
void FarmEventLoop::questCompleteCancel() {
  VLTileBaseClass& scene = *ctx_.scene;
  scene.removeChildByTag(kQuestBannerTag);
  ctx_.user_->saveSettings();
  UserData& data = *ctx_.user_->status();
  if (data.tutorialFinished()) return;
  for (const TutorialAdvance& a : kTutorialAdvances) {
    if (a.from != data.tutorialStatus()) continue;
    data.setTutorialStatus(a.to);
    if (a.from == 5)
      if (eng::Node* hud = scene.getChildByTag(VLTileBaseClass::kHudMenuTag))
        hud->removeChildByTag(VLTileBaseClass::kTutorialShopButtonTag);
    // Step 8's story is told by the open quest list window itself (child 35).
    if (a.next) performCallback(a.next);
    if (ctx_.network_) ctx_.network_->tutorialEvent(a.log);
    else VLUtil::logEvent(a.log);
    // One row per banner. Because the status has just changed, going on would match the following
    // rows too and run a tutorial at step 4 straight through to 8.
    return;
  }
}

// Refreshes the status even when the credit is 0; only the dialog depends on the amount. The event
// ends without waiting for the dialog to be closed.
void FarmEventLoop::startTapjoyResult() {
  VLTileBaseClass& scene = *ctx_.scene;
  ctx_.hud->statusUp2();
  const int jewels = ctx_._handlingEvent ? ctx_._handlingEvent->eventValue : 0;
  if (jewels != 0) {
    auto dialog = VLUIConfirmLayer::layerWithLayer(&scene, fnd::localized("n103title"),
                                                   fnd::str::format(fnd::localized("n103content"), {jewels}));
    if (dialog) {
      dialog->setOKCallback(VLSelector());
      scene.addChild(dialog.get(), VLTileBaseClass::kDialogZ, VLTileBaseClass::kDialogTag);
    }
  }
  setHandlingEvent(nullptr);
  ctx_.isEventFinished = true;
}

// Announces the gift and holds the event until the dialog's OK reaches handlePresentDecoEvent. If
// the tables or the language are missing, the name stays empty and the dialog is still shown.
void FarmEventLoop::handlePresentDecoPop() {
  VLTileBaseClass& scene = *ctx_.scene;
  const int itemId = ctx_._handlingEvent ? ctx_._handlingEvent->eventValue : 0;
  std::string name;
  if (auto* store = ctx_.plist_ ? ctx_.plist_ : dynamic_cast<VLPlistClass*>(scene.tables())) {
    fnd::Value row = store->getMarketkeyDictionaryByID(itemId);
    if (ctx_.user_->language()) name = row.get(fnd::Value(ctx_.user_->language()->name())).stringValue();
  }
  auto dialog = VLUIConfirmLayer::layerWithLayer(&scene, fnd::localized("n121title"),
                                                 fnd::str::format(fnd::localized("n121content"), {name}));
  if (!dialog) return;  // the event ends with no gift dialog rather than holding the queue
  dialog->setOKCallback(&scene, &VLTileBaseClass::handlePresentDecoEvent);
  scene.addChild(dialog.get(), VLTileBaseClass::kDialogZ, VLTileBaseClass::kDialogTag);
  // Set last, once the dialog is on the scene: every earlier exit leaves the flag true, so
  // runEvent ends the event.
  ctx_.isEventFinished = false;
}

void FarmEventLoop::handlePresentDecoEvent() {
  VLTileBaseClass& scene = *ctx_.scene;
  scene.setIsInputEnabled(true);
  // Read before the event is cleared below, since the item id lives only in the held event.
  const int itemId = ctx_._handlingEvent ? ctx_._handlingEvent->eventValue : 0;
  if (ctx_.placement->changePresentMode(itemId)) {
    if (ctx_.popup_) {
      // Cancelling the placement only resets the popup's mode. The event is already over by then,
      // so there is nothing to release.
      ctx_.popup_->setCallback(scene.lifetime().guard([this] { cancelPresentDecoEvent(); }));
      ctx_.popup_->setSelectorFlag(1);
    }
  } else {
    ctx_.placement->changeDefaultMode();
    ctx_.hud->windowMake();
  }
  ctx_.isEventFinished = true;
  setHandlingEvent(nullptr);
}

void FarmEventLoop::cancelPresentDecoEvent() {
  if (ctx_.popup_) ctx_.popup_->setPopupMode(0);
}

// Unlike a present, a roulette decoration goes straight to placement with no dialog, so the event
// never needs holding. If placement can't start, the normal mode and HUD are restored.
void FarmEventLoop::handleRouletteDecoEvent() {
  VLTileBaseClass& scene = *ctx_.scene;
  scene.setIsInputEnabled(true);
  const int itemId = ctx_._handlingEvent ? ctx_._handlingEvent->eventValue : 0;
  if (!ctx_.placement->changeRouletteMode(itemId)) {
    ctx_.placement->changeDefaultMode();
    ctx_.hud->windowMake();
  }
  setHandlingEvent(nullptr);
}

// Doesn't touch the finished flag, so runEvent ends the event as soon as this returns.
void FarmEventLoop::handleUpdateStatusEvent() { ctx_.hud->statusUp2(); }

void FarmEventLoop::handleStstusRefresh() {
  ctx_.hud->allWindowDelete();
  ctx_.hud->windowMake();
}

// ---------------------------------------------------------------------------------------------
// The scene's operations of the event loop

void VLTileBaseClass::registerEventCallback(const std::string& name, Callback operation) {
  // The table's entries are the scene's own methods, so a named callback passes through these
  // forwarders and back into the loop. This registration and the lookup below need no event loop
  // object; the other forwarders require eventLoop_ to be set.
  FarmEventLoop::registerEventCallback(name, std::move(operation));
}
VLTileBaseClass::Callback VLTileBaseClass::eventCallback(const std::string& name) {
  return FarmEventLoop::eventCallback(name);
}
bool VLTileBaseClass::performCallback(const std::string& name) { return eventLoop_->performCallback(name); }
void VLTileBaseClass::performEventOperation(const std::string& operation, VLEvent* event) {
  eventLoop_->performEventOperation(operation, event);
}
void VLTileBaseClass::startEventRoop() { eventLoop_->startEventRoop(); }
void VLTileBaseClass::stopEventRoop() { eventLoop_->stopEventRoop(); }
void VLTileBaseClass::checkEvent() { eventLoop_->checkEvent(); }
void VLTileBaseClass::handleEvent(VLEvent* event) { eventLoop_->handleEvent(event); }
void VLTileBaseClass::finishEvent() { eventLoop_->finishEvent(); }
void VLTileBaseClass::setHandlingEvent(VLEvent* event) { eventLoop_->setHandlingEvent(event); }
void VLTileBaseClass::questAdded() { eventLoop_->questAdded(); }
void VLTileBaseClass::levelUp() { eventLoop_->levelUp(); }
void VLTileBaseClass::levelUpStoryStart() { eventLoop_->levelUpStoryStart(); }
void VLTileBaseClass::levelUpEnd() { eventLoop_->levelUpEnd(); }
void VLTileBaseClass::finishRatingPop() { eventLoop_->finishRatingPop(); }
void VLTileBaseClass::handleQuestCompleteEvent() { eventLoop_->handleQuestCompleteEvent(); }
void VLTileBaseClass::questCompleteCancel() { eventLoop_->questCompleteCancel(); }
bool VLTileBaseClass::questBannerShown() const { return eventLoop_->questBannerShown(); }
void VLTileBaseClass::startTapjoyResult() { eventLoop_->startTapjoyResult(); }
void VLTileBaseClass::handlePresentDecoPop() { eventLoop_->handlePresentDecoPop(); }
void VLTileBaseClass::handlePresentDecoEvent() { eventLoop_->handlePresentDecoEvent(); }
void VLTileBaseClass::cancelPresentDecoEvent() { eventLoop_->cancelPresentDecoEvent(); }
void VLTileBaseClass::handleRouletteDecoEvent() { eventLoop_->handleRouletteDecoEvent(); }
void VLTileBaseClass::handleUpdateStatusEvent() { eventLoop_->handleUpdateStatusEvent(); }
void VLTileBaseClass::handleStstusRefresh() { eventLoop_->handleStstusRefresh(); }
