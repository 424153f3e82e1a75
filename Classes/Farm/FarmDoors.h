#pragma once
// What the farm's doors reach in the rooms above the farm: the mini-game's roster of foods and
// guests, the quest list's own tutorial story and the web notice view. The application installs
// them at launch; a door left empty is logged where it is used and the farm goes on without it.

#include <functional>
#include <string>

#include "UILayers/VLUILayer.h"
#include "foundation/Ref.h"

class User;
namespace eng {
class Node;
}

struct FarmDoors {
  // Fills User::allFood and User::allChara from the tables; `eventRunning` lets the running
  // event's own food in.
  std::function<void(User* user, bool eventRunning)> buildMiniGameRoster;
  // Tells the quest list's tutorial story over the open quest list (the farm's child 35).
  std::function<void(eng::Node* questList)> questListTutorialStory;
  // The web notice view over the opener, showing the page at the URL; the caller adds it.
  std::function<fnd::RefPtr<VLUILayer>(VLUILayer* opener, const std::string& url)> webNotice;
};

// Installs the doors (a member left empty stays closed).
void setFarmDoors(FarmDoors doors);
const FarmDoors& farmDoors();
