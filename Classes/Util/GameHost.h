#pragma once
// What a scene asks of the running application beyond the shared objects of its context
// (GameContext): the title scene to go back to. The application delegate implements it and is the
// context's host.
#include "engine/Node.h"
#include "foundation/Ref.h"

class User;

class GameHost {
 public:
  // The title screen with the player's level, coins and jewels.
  virtual fnd::RefPtr<eng::Scene> titleScene(User* user) = 0;

 protected:
  ~GameHost() = default;
};
