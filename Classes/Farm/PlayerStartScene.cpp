/*
 * Builds the scene a player starts in, a new farm node wrapped in an eng::Scene. The result is
 * null without a player status or when the farm cannot be built, so callers have to check it.
 */
#include "Farm/PlayerStartScene.h"

#include "Data/UserData.h"
#include "Farm/VLTileBaseClass.h"
#include "User.h"
#include "foundation/Log.h"

bool playerStartsInTutorial(const User* user) {
  return user && user->status() && !user->status()->tutorialFinished();
}

fnd::RefPtr<eng::Scene> playerStartScene(User* user) {
  if (!user || !user->status()) {
    fnd::logError("farm", "no player: the farm is not opened");
    return nullptr;
  }
  // The tutorial state only changes the log text here; the same farm node is built either way.
  fnd::logInfo("farm", playerStartsInTutorial(user) ? "the player starts in the farm's tutorial" : "the player's farm opens");
  fnd::RefPtr<VLTileBaseClass> farm = VLTileBaseClass::node();
  if (!farm) {
    fnd::logError("farm", "the farm scene could not be built");
    return nullptr;
  }
  auto scene = eng::Scene::create();
  scene->addChild(farm.get(), 0);
  return scene;
}
