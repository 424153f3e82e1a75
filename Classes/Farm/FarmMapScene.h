#pragma once
// The farm map on its own, as the game binary shows it until the farm scene arrives: the player's
// map from the saved record (a new farm's layout when the record has none yet), every tile drawn,
// the border of the playable area, scrolled to the centre of the farm.

#include <memory>

#include "Data/DataTableSource.h"
#include "Farm/VLMapUtility.h"
#include "engine/Node.h"

class User;

struct FarmMapScene {
  fnd::RefPtr<eng::Scene> scene;
  fnd::RefPtr<VLMapUtility> mapU;  // null when the map could not be loaded
};

// Loads the sheets the map draws with, reads "square.tmx" through the resource search paths and
// builds the map for the player's record (whose Tiles the player object is pointed at). A missing
// map gives a scene without a map (logged).
FarmMapScene buildFarmMapScene(User* user, DataTableSource* tables);
