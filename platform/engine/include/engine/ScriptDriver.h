#pragma once
// A small script of input and time for headless runs and tests. One command a line; '#' starts a
// comment. Points are engine points (origin bottom left, as positions are given everywhere in the
// game); frames are 1/60 s.
//
//   tap X Y [HOLD]              touch down, HOLD frames (default 1), up, one more frame
//   down ID X Y | move ID X Y | up ID [X Y] | cancel ID     one finger phase, delivered next frame
//   drag X1 Y1 X2 Y2 FRAMES     down, FRAMES even moves to the end point, up
//   pinch CX CY FROM TO FRAMES  two fingers side by side about (CX, CY), their distance going
//                               from FROM to TO points over FRAMES frames, then both up
//   frames N                    run N frames
//   wait SECONDS                run frames for that long (rounded to whole frames)
//   advance SECONDS             run frames for that long without drawing them (quick: a game
//                               day takes seconds); every timer runs as it would
//   settle SECONDS              run frames until the application has nothing in flight (its
//                               requests answered and their replies run), for at most SECONDS of
//                               real time (application hook)
//   background | foreground     the application leaves / comes back (application hook)
//   text STRING                 type STRING (the rest of the line) into the text field being
//                               edited, one key at a time ("\n" in it is the return key, "\b"
//                               the backspace key, "\\" a backslash), then one frame
//   screenshot PATH             capture the next drawn frame (renderer hook)
//   dump [PATH]                 the running scene as JSON (to PATH, else to the log)
//
// Errors name the line: "line 3: tap needs 2 or 3 numbers".

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Geometry.h"

namespace eng {

class HeadlessClock;
class HeadlessRunner;

struct ScriptCommand {
  enum class Kind { Tap, Down, Move, Up, Cancel, Drag, Pinch, Frames, Wait, Advance, Settle, Background, Foreground, Text, Screenshot, Dump };
  Kind kind;
  int line = 0;
  std::vector<double> numbers;
  std::string text;  // a path, or the typed text
};

struct ScriptHooks {
  // Runs n frames. Required.
  std::function<void(int frames)> stepFrames;
  // Runs that long of frames without drawing them (HeadlessClock::advance).
  std::function<void(double seconds)> advance;
  // Runs frames until nothing the application waits for is in flight, for at most that many
  // seconds of real time.
  std::function<void(double seconds)> settle;
  std::function<void()> background;
  std::function<void()> foreground;
  // One key pressed in the text field being edited: a character (UTF-8), "\n" the return key or
  // "\b" the backspace key. False when no field is being edited.
  std::function<bool(const std::string& key)> typeKey;
  // Captures the screen to a PNG file; false on failure.
  std::function<bool(const std::string& path)> screenshot;
  // Receives a dump; when unset, a dump with a path is written there and one without is logged.
  std::function<void(const std::string& json, const std::string& path)> dump;
  // Whether the run was asked to stop: the commands left are not run.
  std::function<bool()> stopped;

  // Frames and time through a headless clock.
  static ScriptHooks headless(HeadlessClock& clock);
  // The same, each frame drawn by the headless runner, whose frame the screenshot captures (a
  // runner made with the clock moves it itself).
  static ScriptHooks headless(HeadlessClock& clock, HeadlessRunner& runner);
};

class ScriptDriver {
 public:
  explicit ScriptDriver(ScriptHooks hooks);

  // Parses a script; on error returns false with "line N: ..." in *error and keeps nothing.
  bool load(std::string_view text, std::string* error);
  bool loadFile(const std::filesystem::path& path, std::string* error);
  const std::vector<ScriptCommand>& commands() const { return commands_; }

  // Runs the loaded commands in order. Stops at the first failing command (a missing hook, a failed
  // screenshot or dump), with "line N: ..." in *error.
  bool run(std::string* error);

  static bool parse(std::string_view text, std::vector<ScriptCommand>& out, std::string* error);
  // The commands and their arguments, one a line, for a program's help text.
  static const char* syntax();

 private:
  bool execute(const ScriptCommand& c, std::string* error);
  void touch(int phase, int id, Vec2 p);
  void frames(int n);

  ScriptHooks hooks_;
  std::vector<ScriptCommand> commands_;
  int nextTouchId_ = 1000;
};

}  // namespace eng
