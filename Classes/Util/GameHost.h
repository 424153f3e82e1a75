#pragma once
// What a scene asks of the running application: the shared player object, game-server client and
// data-table store, and the title scene to go back to. The application delegate implements it and
// registers itself with VLUtil at launch.
#include "engine/Node.h"
#include "foundation/Ref.h"

class User;
class NetworkClass;
class VLPlistClass;

class GameHost {
 public:
  virtual User* user() const = 0;
  virtual NetworkClass* network() const = 0;
  virtual VLPlistClass* plist() const = 0;
  // The title screen with the player's level, coins and jewels.
  virtual fnd::RefPtr<eng::Scene> titleScene(User* user) = 0;

 protected:
  ~GameHost() = default;
};
