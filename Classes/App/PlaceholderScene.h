#pragma once
// The first scene until the farm opens: the game's name and the player's level, coins and jewels
// from the save file.
#include "engine/Node.h"
#include "foundation/Ref.h"

class User;

class PlaceholderScene {
 public:
  static fnd::RefPtr<eng::Scene> scene(User* user);
  // The name (when `title`) and the level, coins and jewels: centred on the placeholder, in the
  // top left corner over another scene.
  static void addStatus(eng::Node* scene, User* user, bool title);
};
