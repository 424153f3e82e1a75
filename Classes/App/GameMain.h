#pragma once
// Runs the game as the binary does: settings and folders, resources, the application delegate,
// then the window loop or a headless run. Returns the process's exit status.
#include <filesystem>

#include "App/GameOptions.h"

// The resources folder: $MIREL_RESOURCES, else the build's resources folder.
std::filesystem::path gameResourcesFolder();
// Resource, font-language and audio search paths for a player language prefix ("ja", "en" ...).
void setUpGameResources(const std::filesystem::path& folder);
// The exit status when a window was asked for and no display exists.
constexpr int kNoDisplayStatus = 3;
int runGame(const GameOptions& options);
