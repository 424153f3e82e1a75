#pragma once
// What a scene asks of the running application beyond the shared objects of its context
// (GameContext): the title scene to go back to, and the link to the social network the application
// holds (its login state and the request for the player's friends). The application delegate
// implements it and is the context's host.
#include <string>

#include "engine/Node.h"
#include "foundation/Ref.h"

class User;

class GameHost {
 public:
  // The title screen with the player's level, coins and jewels.
  virtual fnd::RefPtr<eng::Scene> titleScene(User* user) = 0;

  // Whether the player is logged in to the social network, as the last login-state change left it.
  virtual bool myFBSession() const = 0;
  // Asks the social network for the player and the friends who play, and keeps them.
  virtual void FB35RequestForFriends() = 0;
  // The notification the application posts on every change of the social-network login state:
  // "<bundle identifier>:<suffix>".
  static std::string loginStateNotificationName();

 protected:
  ~GameHost() = default;
};
