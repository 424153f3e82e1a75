#pragma once
// The command line of the game binary.
#include <optional>
#include <string>
#include <vector>

struct GameOptions {
  bool headless = false;
  int frames = 0;                      // headless: frames to run (0: 120)
  std::optional<std::string> screenshot;
  std::optional<std::string> script;
  std::optional<std::string> home;
  std::optional<std::string> settings;
  std::optional<int> miniGame;         // headless: open the mini-game round of this type after launch
  bool farm = false;                   // start past the title, on the farm (headless unless window)
  bool window = false;                 // open the window even where another option implies headless
  bool debugPanel = false;             // the debug panel over the farm, the player in debug mode
  // headless: where the game's clock starts, in seconds since 1970; nothing keeps the fixed start
  // (see usage), and clockNow starts it at the system's time when the run begins.
  std::optional<double> clockStart;
  bool clockNow = false;
  bool help = false;
  bool version = false;

  // False with a message in *error for an unknown option or a missing or bad value.
  static bool parse(const std::vector<std::string>& args, GameOptions& out, std::string* error);
  static std::string usage();
  // Whether the run has no window: a script or a screenshot always, --headless (or an option that
  // implies it) unless --window asks for the window.
  bool runsHeadless() const { return script || screenshot || (headless && !window); }
};
