#pragma once
// The first scene of a player's game: the farm. A player who has finished the tutorial gets the
// farm itself; a new player, or one whose tutorial was left unfinished, gets the farm with its
// tutorial, which starts over from the first step. The application (and the title's Play) asks
// here and nowhere else.
#include "engine/Node.h"
#include "foundation/Ref.h"

class User;

// A new scene holding a new farm for the player, or null (logged) when the farm cannot be built.
fnd::RefPtr<eng::Scene> playerStartScene(User* user);
// Whether the player's first scene is the farm's tutorial.
bool playerStartsInTutorial(const User* user);
