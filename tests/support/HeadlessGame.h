#pragma once
// The game's side of a headless scene: the built package, tables and director helpers
// (BuiltPackage.h) with the scene helpers (HeadlessScene.h). Header-only, for the programs that
// link the game.
#include "BuiltPackage.h"
#include "HeadlessScene.h"
