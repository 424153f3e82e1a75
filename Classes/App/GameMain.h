#pragma once
// Runs the game as the binary does: settings and folders, resources, the application delegate,
// then the window loop or a headless run. Returns the process's exit status.
#include <cstdint>
#include <filesystem>

#include "App/GameOptions.h"

// The resources folder: $MIREL_RESOURCES, else the build's resources folder.
std::filesystem::path gameResourcesFolder();
// Resource, font-language and audio search paths for a player language prefix ("ja", "en" ...).
void setUpGameResources(const std::filesystem::path& folder);
// The exit status when a window was asked for and no display exists.
constexpr int kNoDisplayStatus = 3;
// The exit status when the script cannot be read or parsed (nothing has started then).
constexpr int kBadScriptStatus = 2;
// The exit status when a setting the game cannot do without safely is malformed.
constexpr int kBadSettingsStatus = 4;
// The exit status of a headless run whose save at exit failed (the old save stands).
constexpr int kExitSaveFailedStatus = 5;
// The exit status when another running game holds the data folder (nothing has started then).
constexpr int kFolderInUseStatus = 6;
// The lock file of the data folder, held while a game runs on it.
inline constexpr const char* kFolderLockName = "mirel.lock";
// Where the clock of a headless run starts (2013-06-01 09:05:00 UTC), and the random seed.
constexpr double kHeadlessStartUnix = 1370077500.0;
constexpr uint64_t kHeadlessRandomSeed = 1;
int runGame(const GameOptions& options);
