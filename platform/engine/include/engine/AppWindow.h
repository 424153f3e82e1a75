#pragma once
// The frame loops. AppWindow: an SDL window of the director's window size, 60 frames a second,
// mouse and finger events turned into the engine's touches (queued on the engine view): the left
// button is a finger, Ctrl + drag or the wheel pinches (see WheelPinch); window events reported as
// lifecycle hooks. HeadlessRunner: the same frame step with exactly 1/60 s per
// frame and no window. Both draw with the software renderer, so their frames are the same pixels.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/HeadlessClock.h"
#include "engine/Renderer.h"
#include "engine/WheelPinch.h"

namespace eng {

constexpr double kFrameSeconds = 1.0 / 60;

// What the window tells the application (the ui layer maps these onto its delegate). On a desktop
// a window without the focus is still in view: the focus changes none of these; only what hides
// the game does (minimised, or moved off every screen).
struct LifecycleHooks {
  std::function<void()> willResignActive;     // moved off every screen
  std::function<void()> didBecomeActive;      // back on a screen
  std::function<void()> didEnterBackground;   // minimised
  std::function<void()> willEnterForeground;  // restored from minimised
  std::function<void()> willTerminate;        // the window is closing
};

class AppWindow {
 public:
  AppWindow();
  ~AppWindow();
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  // A window showing the director's frame, as large as fits the display with room left for a
  // title bar and a panel, in the game's aspect, times `windowScale`; it asks the window manager
  // for the game's aspect, at least the game's size in points and at most what the screen's usable
  // area holds with the manager's borders around it (a larger size is brought back). Resized to another shape, the
  // frame keeps its aspect (bars fill the rest). False (logged) when there is no display.
  bool open(const std::string& title, float windowScale = 1);
  bool isOpen() const;
  // A modal error message of the system's own (no window of the game needed), shown until the
  // player dismisses it; false (nothing shown) when there is no display.
  static bool showErrorMessage(const std::string& title, const std::string& text);
  void close();

  void setHooks(LifecycleHooks hooks) { hooks_ = std::move(hooks); }
  // Sees every SDL event first (given as const SDL_Event*); returning true consumes it.
  // Keyboard and text input for the ui layer's text fields come through here.
  void setEventListener(std::function<bool(const void* sdlEvent)> listener) { listener_ = std::move(listener); }

  // Frames until the window closes or requestQuit: events, Director::tick with the measured time
  // (at most 0.25 s), present, then wait for the next frame's turn (frames start one director's
  // animation interval apart). A frame whose drawing is the same as the last one's is neither
  // rasterized nor presented again, so a still scene costs little more than its logic.
  int run();
  // One frame of `dt` seconds; false once the loop should stop. With `drawEvery` (seconds) the
  // frame's logic runs but its picture is drawn only once that long has passed since the last
  // drawn frame, or when an event came in this frame.
  bool runFrame(double dt, double drawEvery = 0);
  // Left alone for kIdleAfterSeconds (no event), the window's frames start up to
  // kIdleFrameInterval apart (see frameInterval); any event brings the full rate back at once.
  static constexpr double kIdleAfterSeconds = 1.0;
  static constexpr double kIdleFrameInterval = 1.0 / 30;
  // The time from one frame's start to the next one's, `sinceLastEvent` seconds after the last event.
  double frameInterval(double sinceLastEvent) const;
  // Once frames run at the idle pace, their pictures are drawn up to kIdleDrawInterval apart.
  static constexpr double kIdleDrawInterval = 1.0 / 15;
  // The least time from one drawn frame to the next (0: every frame is drawn).
  double drawInterval(double sinceLastEvent) const;
  void requestQuit() { quit_ = true; }

  SoftwareRenderer& frameRenderer();
  // What the window shows now, RGBA rows from the top, at the frame's pixel size.
  std::vector<uint8_t> readWindowPixels();
  // How many window pixels the last frame shown scaled into a window of another size than the
  // frame's scaled anew (0 at the frame's size).
  uint64_t scaledPixels() const;

 private:
  struct Impl;
  void pumpEvents();
  void limitSize();
  void noteWhereShown();
  // Every finger down (the mouse's, its mirrored pinch finger, the wheel's, a touch screen's) is
  // cancelled: the window went out of sight under it, and its lift may never come.
  void cancelHeldTouches();
  void handleEvent(const void* event);
  // A point of the window (SDL's window coordinates) in the engine view's points, through the
  // scale and offset the picture is shown with.
  Vec2 viewPoint(float x, float y) const;
  void present();
  void presentDirect();
  void ensureRenderer();
  void drawIntoWindow();
  void takeFrameBack();

  std::unique_ptr<Impl> impl_;
  std::unique_ptr<SoftwareRenderer> renderer_;
  LifecycleHooks hooks_;
  std::function<bool(const void*)> listener_;
  bool quit_ = false;
  bool minimised_ = false;
  bool offScreen_ = false;
  bool needsPresent_ = true;
  bool mouseDown_ = false;
  bool pinching_ = false;
  uint64_t eventsSeen_ = 0;  // events taken from SDL's queue so far
  double sinceDrawn_ = 1e9;   // seconds of frames since the last drawn one (none yet: long)
  WheelPinch wheelPinch_;
  std::map<int64_t, int> fingerIds_;
  int nextFingerId_ = 10;
};

class HeadlessClock;

class HeadlessRunner {
 public:
  // With a headless clock, each frame also moves the wall clock 1/60 s (through the clock's own
  // frame step), so timers on dates and frame timers advance together.
  explicit HeadlessRunner(HeadlessClock* clock = nullptr);
  // n frames of exactly 1/60 s through Director::tick, each drawn by the software renderer
  // (at the director's window size and content scale) unless `render` is false. While the
  // director's animation is stopped the frames run no logic and the last picture stays.
  void stepFrames(int n = 1, bool render = true);
  // `seconds` of frames (whole frames) run without drawing, as HeadlessClock::advance.
  void advance(double seconds) { stepFrames(HeadlessClock::framesIn(seconds), false); }
  SoftwareRenderer& renderer();
  HeadlessClock* clock() const { return clock_; }
  std::vector<uint8_t> captureRGBA() { return renderer().captureRGBA(); }
  bool capturePNG(const std::filesystem::path& path) { return renderer().capturePNG(path); }
  Color4B clearColor = {0, 0, 0, 255};
  // Frames listed the same as the one before keep its pixels (see SoftwareRenderer).
  void setSkipUnchangedFrames(bool on);

 private:
  void frame(RenderContext* ctx);
  HeadlessClock* clock_;
  bool skipUnchanged_ = false;
  std::unique_ptr<SoftwareRenderer> renderer_;
};

}  // namespace eng
