/*
 * Connects the event's pages to the farm and the mini-games, which reach them through registered
 * functions instead of calling them directly. registerEventWindows fills those hooks, so it has to
 * run before one of them is used.
 */
#include "Events/EventWindows.h"

#include "Data/UserData.h"
#include "Events/VLLimitedEventLayerSuperTop.h"
#include "Events/VLLimitedEventReward.h"
#include "Farm/FarmWindows.h"
#include "Farm/LimitedEventSale.h"
#include "MiniGame/MiniGameLinks.h"
#include "MiniGame/PaperToss.h"
#include "UILayers/StoryPopup.h"
#include "Util/VLUtil.h"

namespace {
// isNewSale runs before checkValidation, and both the mini-game and the utility hook use this same
// pair.
void refreshLimitedEvent() {
  LimitedEventSale::isNewSale(VLUtil::sharedUserData(), VLUtil::sharedPlist());
  LimitedEventSale::checkValidation(VLUtil::sharedUserData());
}
}  // namespace

void registerEventWindows() {
  registerFarmWindow(FarmWindow::LimitedEventTop, [](const FarmWindowRequest& r) -> fnd::RefPtr<VLUILayer> {
    // Without user data or with an empty event list the page gets a null record; front() must not
    // be called on an empty list.
    UserData* st = VLUtil::sharedUserData();
    const fnd::Value record = st && !st->limitedEventInfo().empty() ? st->limitedEventInfo().front() : fnd::Value();
    return VLLimitedEventLayerSuperTop::layerWithLayer(r.opener, record);
  });
  MiniGameLinks::refreshLimitedEvent = refreshLimitedEvent;
  VLUtil::setLimitedEventRefresher(refreshLimitedEvent);
  MiniGameLinks::paperTossScene = [] { return PaperToss::paperTossScene(); };
  MiniGameLinks::musoPaperTossScene = [] { return PaperToss::musoPaperScene(); };
  MiniGameLinks::eventReward = [](VLUILayer* layer, int decoId, int jewel) -> fnd::RefPtr<eng::Node> {
    return VLLimitedEventReward::layerWithLayer(layer, decoId, jewel);
  };
  // A story maker that is already installed stays; this one only fills an empty slot.
  if (!MiniGameLinks::storyPopup)
    MiniGameLinks::storyPopup = [](VLUILayer* opener, int storyId, std::function<void()> onEnd) -> fnd::RefPtr<eng::Node> {
      fnd::RefPtr<StoryPopup> story = StoryPopup::layerWithLayer(opener, storyId, 1);
      if (story) story->setCallback(std::move(onEnd));
      return story;
    };
}
