#pragma once
// The farm's doors to the rooms above it (Farm/FarmDoors.h), installed at launch: the mini-game's
// roster of foods and guests and the quest list's tutorial story. The web notice view is the
// front end's to install.
void installFarmLinks();
