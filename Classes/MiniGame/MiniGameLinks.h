#pragma once
// MiniGameLinks: the screens the mini-game round and its result open that live in other parts of
// the game (the stage and food selections, the paper toss, the story popup, the event's reward
// popup, the jewel shop, the limited-event refresh). Each part installs its entry at launch; an
// entry that is not installed is logged and the round goes on as if that screen had closed at once.

#include <functional>

#include "engine/Node.h"
#include "foundation/Ref.h"
#include "foundation/Value.h"

class VLUILayer;

class MiniGameLinks {
 public:
  MiniGameLinks() = delete;
  using SceneMaker = std::function<fnd::RefPtr<eng::Scene>()>;

  // The stage selection (normal replay), the event food selection and the paper-toss food
  // selection (event replays), and the paid paper toss (restarted by the white interim scene).
  static SceneMaker stageSelectionScene;
  static SceneMaker eventFoodSelectionScene;
  static SceneMaker paperTossFoodSelectionScene;
  static SceneMaker musoPaperTossScene;
  // The paper-toss round the paper-toss food selection starts once its foods are chosen.
  static SceneMaker paperTossScene;
  // The limited event's entry page over the opener, for the running event's record (null when no
  // event runs); the caller adds it.
  static std::function<fnd::RefPtr<eng::Node>(VLUILayer* opener, const fnd::Value* record)> eventEntryPage;
  // A story popup of story type 1 over the opener, running `onEnd` when it closes; the caller adds it.
  static std::function<fnd::RefPtr<eng::Node>(VLUILayer* opener, int storyId, std::function<void()> onEnd)> storyPopup;
  // The event's reward popup over the layer; the caller adds it.
  static std::function<fnd::RefPtr<eng::Node>(VLUILayer* layer, int decoId, int jewel)> eventReward;
  // The jewel shop over the opener on a tab, running `onClose` when it closes; the caller adds it.
  static std::function<fnd::RefPtr<eng::Node>(VLUILayer* opener, int tab, std::function<void()> onClose)> jewelShop;
  // Refreshes the limited-event record before an event round reads it.
  static std::function<void()> refreshLimitedEvent;

  // Drops every entry (tests).
  static void reset();
};
