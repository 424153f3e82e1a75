#pragma once
// The built game in a real window on a virtual X server of its own (Xvfb on a free display): the
// mouse and the keys are the X server's own input events (xdotool), and the window's pixels are
// read back from the server. Needs Xvfb and xdotool (tools/deps.txt); `available` says whether
// they are installed.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "GameRun.h"

namespace e2e {

class VirtualDisplay {
 public:
  // Xvfb with one screen of that size; `name` is empty when it did not start.
  VirtualDisplay(int width, int height);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  static bool available();
  const std::string& name() const { return name_; }
  // The server goes away under its clients, as a crashed or killed X server does.
  void kill();
  // xdotool with these shell words on this display; its status, its output in `out`.
  int xdotool(const std::string& words, std::string* out = nullptr) const;

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// A window manager (openbox) on a display, as a desktop has one: it frames, places, focuses and
// sizes the windows by their hints. `running` is false when it is not installed or did not start.
class WindowManager {
 public:
  explicit WindowManager(const VirtualDisplay& display);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  static bool available();
  bool running() const { return running_; }

 private:
  pid_t pid_ = -1;
  bool running_ = false;
};

// A window of another program (made by the test itself), given the focus, as a chat window takes it.
class OtherWindow {
 public:
  OtherWindow(const VirtualDisplay& display, int x, int y, int width, int height);
  ~OtherWindow();
  OtherWindow(const OtherWindow&) = delete;
  OtherWindow& operator=(const OtherWindow&) = delete;
  // Activated through the window manager; true once it has the focus.
  bool takeFocus();
  std::string id() const;

 private:
  const VirtualDisplay& display_;
  void* x_ = nullptr;  // the Display*
  unsigned long window_ = 0;
};

// What a window shows: 0x00RRGGBB pixels, rows from the top.
struct WindowPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  // The share of pixels (0..1) whose colour differs from `other`'s by more than `tolerance` in a
  // channel; 1 when the sizes differ.
  double changedFrom(const WindowPicture& other, int tolerance = 24) const;
  // True when every pixel has one colour (or there are none): a window the game has not drawn into yet.
  bool blank() const;
  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  bool writeBMP(const std::string& path) const;  // kept for a person to look at
  bool writePNG(const std::string& path) const;
};

class WindowGame {
 public:
  // build/mirel `arguments` as GameRun runs it, in a window on `display`, in the background, with
  // env(1)'s words `environment` ("SDL_RENDER_DRIVER=software").
  WindowGame(GameRun& run, VirtualDisplay& display, const std::string& arguments, const std::string& environment = "");
  ~WindowGame();  // a game still running is killed
  WindowGame(const WindowGame&) = delete;
  WindowGame& operator=(const WindowGame&) = delete;

  // The game's window (an X window id) once it is mapped, within `seconds`; empty when none came.
  const std::string& waitForWindow(double seconds = 90);
  // Waits until the log holds `text` (true) or `seconds` pass or the game ends (false).
  bool waitForLog(const std::string& text, double seconds = 60) const;
  // Waits until the picture holds still (less than 1 % changing at all in a tenth of a second: a fade does not hold still) and
  // shows something (not one colour all over, as the window is until the game's first frame is in it, which a slow build
  // takes long to draw), and returns it; an empty picture when it does not within `seconds`.
  WindowPicture settledPicture(double seconds = 40);
  // Waits until at least `share` of the picture differs from `from` (false when it does not
  // within `seconds`), then for it to settle (at least 20 seconds given; true even if it does not:
  // a click is not repeated once it has acted).
  bool waitForChange(const WindowPicture& from, double share, double seconds = 10);

  // Clicks at (x, y) until the picture changes that much from `from` (a window opens), at most
  // `tries` times, a few seconds apart: the farm takes taps only some moments after it shows.
  bool clickUntilChange(int x, int y, const WindowPicture& from, double share, int tries = 4);

  WindowPicture capture() const;
  // The sizes the window asks the window manager for (WM_NORMAL_HINTS): the least size and the
  // aspect (0 where not asked for).
  struct SizeHints {
    int minWidth = 0, minHeight = 0, aspectWidth = 0, aspectHeight = 0;
  };
  SizeHints sizeHints() const;
  // Where the window and the manager's frame around it lie on the screen (root coordinates).
  struct Placement {
    int x = 0, y = 0, width = 0, height = 0;             // the window's own
    int frameLeft = 0, frameRight = 0, frameTop = 0, frameBottom = 0;  // the manager's borders
  };
  Placement placement() const;
  // True when the window has the keyboard focus.
  bool focused() const;
  // A left click at window pixel (x, y); keys typed and pressed as the keyboard sends them.
  void click(int x, int y);
  // The left button pressed at (x, y), moved to (toX, toY) in `steps` even moves, and let go there.
  void drag(int x, int y, int toX, int toY, int steps = 8);
  // The left button held down at (x, y) for `seconds`, then let go: a long press.
  void press(int x, int y, double seconds);
  void type(const std::string& text);
  void key(const std::string& names);
  void resize(int width, int height);
  // The window taken away under the game (the X window destroyed, as `xdotool windowclose` does).
  void destroyWindow();

  // SIGTERM (the desktop's way of asking a program to end) and the exit status; -1 when the game
  // did not end by itself within `seconds` (it is killed then).
  int terminate(double seconds = 30);
  // The exit status once the game ends by itself within `seconds`; -1 otherwise.
  int waitForExit(double seconds = 30);
  std::string log() const;
  const std::string& window() const { return window_; }

 private:
  GameRun& run_;
  VirtualDisplay& display_;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string window_;
};

// env(1)'s words for a game that shows its frames through SDL's software renderer. SDL puts that
// renderer's pixels on the screen through a GL texture, and Mesa's software GL driver keeps a
// one-time setup in its own globals and is unloaded when the display closes: LeakSanitizer's check
// at the exit then finds that memory unreachable and reports it from an unknown module. Under the
// sanitizer the words also preload the driver (after the sanitizer's runtime, which must come
// first), so that it stays loaded and its globals are searched like any other library's.
std::string softwareRenderer();

// The `--set` words of a save past the tutorial whose farm opens without any notice in front of
// it on the day the test runs (the offers and campaigns of the tables marked seen), plus `more`.
std::string quietFarmSave(const std::string& more = "");

}  // namespace e2e
