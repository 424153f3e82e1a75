/*
 * Defines the static entries through which a mini-game round reaches screens of other parts; each
 * starts as an empty std::function, and calling an empty one throws, so a caller must test it
 * first.
 */
#include "MiniGame/MiniGameLinks.h"

MiniGameLinks::SceneMaker MiniGameLinks::stageSelectionScene;
MiniGameLinks::SceneMaker MiniGameLinks::eventFoodSelectionScene;
MiniGameLinks::SceneMaker MiniGameLinks::paperTossFoodSelectionScene;
MiniGameLinks::SceneMaker MiniGameLinks::musoPaperTossScene;
MiniGameLinks::SceneMaker MiniGameLinks::paperTossScene;
std::function<fnd::RefPtr<eng::Node>(VLUILayer*, const fnd::Value*)> MiniGameLinks::eventEntryPage;
std::function<fnd::RefPtr<eng::Node>(VLUILayer*, int, std::function<void()>)> MiniGameLinks::storyPopup;
std::function<fnd::RefPtr<eng::Node>(VLUILayer*, int, int)> MiniGameLinks::eventReward;
std::function<fnd::RefPtr<eng::Node>(VLUILayer*, int, std::function<void()>)> MiniGameLinks::jewelShop;
std::function<void()> MiniGameLinks::refreshLimitedEvent;

// Assigning nullptr empties an entry and destroys whatever its callable captured. An entry missing
// from this list would carry over into the next test.
void MiniGameLinks::reset() {
  stageSelectionScene = nullptr;
  eventFoodSelectionScene = nullptr;
  paperTossFoodSelectionScene = nullptr;
  musoPaperTossScene = nullptr;
  paperTossScene = nullptr;
  eventEntryPage = nullptr;
  storyPopup = nullptr;
  eventReward = nullptr;
  jewelShop = nullptr;
  refreshLimitedEvent = nullptr;
}
