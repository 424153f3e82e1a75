/*
 * Fills in two of the farm's doors, the mini-game roster and the tutorial story, on a copy of the
 * current set, keeping the others.
 */
#include "App/FarmLinks.h"

#include "Farm/FarmDoors.h"
#include "MiniGame/MiniGameRoster.h"
#include "UILayers/VLUIQuestLayer.h"

void installFarmLinks() {
  FarmDoors doors = farmDoors();
  doors.buildMiniGameRoster = [](User* user, bool eventRunning) { MiniGameRoster::build(user, eventRunning); };
  doors.questListTutorialStory = [](eng::Node* list) {
    if (auto* quests = dynamic_cast<VLUIQuestLayer*>(list)) quests->beginTutorialStory();
  };
  setFarmDoors(std::move(doors));
}
