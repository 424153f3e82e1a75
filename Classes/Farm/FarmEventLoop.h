#pragma once
// FarmEventLoop: the farm scene's consumer of the farm event queue. It polls the queue every
// 0.125 s, takes one event at a time when the farm can show it, performs the event's callback on
// the scene by name, and runs the progression flow that goes through it (quest added, level-up with
// its story and rating, quest completion, offer-wall credit, present and roulette decorations).
//
// Owned by the farm scene, which keeps the operation names and forwards them here. The handled
// event and whether it is finished stay in the FarmContext (the scene's application hooks read them).
// Main thread only.

#include <functional>
#include <string>

#include "foundation/Ref.h"

struct FarmContext;
class VLEvent;
class VLTileBaseClass;

class FarmEventLoop {
 public:
  using Callback = std::function<void(VLTileBaseClass&)>;

  explicit FarmEventLoop(FarmContext& ctx);
  FarmEventLoop(const FarmEventLoop&) = delete;
  FarmEventLoop& operator=(const FarmEventLoop&) = delete;

  // Callbacks by name, shared by every farm scene.
  static void registerEventCallback(const std::string& name, Callback operation);
  static Callback eventCallback(const std::string& name);
  bool performCallback(const std::string& name);
  void performEventOperation(const std::string& operation, VLEvent* event);

  // The loop.
  void startEventRoop();
  void stopEventRoop();
  void checkEvent();
  void handleEvent(VLEvent* event);
  void finishEvent();
  void setHandlingEvent(VLEvent* event);

  // Progression callbacks.
  void questAdded();
  void levelUp();
  void levelUpStoryStart();
  void levelUpEnd();
  void finishRatingPop();
  void handleQuestCompleteEvent();
  void questCompleteCancel();
  bool questBannerShown() const;
  void startTapjoyResult();
  void handlePresentDecoPop();
  void handlePresentDecoEvent();
  void cancelPresentDecoEvent();
  void handleRouletteDecoEvent();
  void handleUpdateStatusEvent();
  void handleStstusRefresh();

 private:
  // Makes the event the handled one and performs its callback; the event ends at once unless the
  // callback holds it (isEventFinished NO) for a dialog.
  void runEvent(fnd::RefPtr<VLEvent> event);

  FarmContext& ctx_;
};
