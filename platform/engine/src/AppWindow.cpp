#include "engine/AppWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "engine/Director.h"
#include "engine/EngineView.h"
#include "engine/HeadlessClock.h"
#include "engine/Scheduler.h"
#include "foundation/Log.h"
#include "FrameScale.h"
#include "X11Watch.h"

namespace eng {
namespace {

constexpr const char* kTag = "window";
constexpr int kMouseTouchId = 1;
constexpr int kPinchTouchId = 2;
// A box the renderer drew anew whose differing pixels would need more boxes than this to scale
// only them is scaled whole.
constexpr size_t kMostScaledBoxes = 4096;

// A frame renderer matching the director's window now (rebuilt when it changes size or scale).
void matchDirector(std::unique_ptr<SoftwareRenderer>& r, bool skipUnchanged) {
  Director& d = Director::shared();
  Size pts = d.winSize();
  float scale = d.contentScaleFactor();
  int w = std::max(1, int(std::lround(pts.width * scale))), h = std::max(1, int(std::lround(pts.height * scale)));
  if (!r || r->pixelWidth() != w || r->pixelHeight() != h || r->contentScale() != scale) {
    r = std::make_unique<SoftwareRenderer>(pts, scale);
    r->setSkipUnchangedFrames(skipUnchanged);
  }
}

// True when the window's renderer is a GL whose driver rasterizes on the processor (Mesa's
// llvmpipe, softpipe, swrast). A renderer driver the user chose (SDL_RENDER_DRIVER) is kept.
bool drawsWithoutGPU(SDL_Renderer* renderer) {
  if (const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER); chosen && *chosen) return false;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::string_view(info.name).rfind("opengl", 0) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  const unsigned char* name = getString(0x1F01);  // GL_RENDERER
  if (!name) return false;
  const std::string_view gl(reinterpret_cast<const char*>(name));
  for (std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
    if (gl.find(soft) != std::string_view::npos) return true;
  return false;
}

// False when the machine has no GPU device node (Linux: no DRI card or render node, no NVIDIA or
// WSL GPU device), as on a server or under a virtual display, and for SDL's video drivers without
// a display (dummy, offscreen); true elsewhere and when the user chose a renderer driver
// (SDL_RENDER_DRIVER) or the video driver is another.
bool mayHaveGPU() {
  if (const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER); chosen && *chosen) return true;
  const char* video = SDL_GetCurrentVideoDriver();
  if (video && (std::string_view(video) == "dummy" || std::string_view(video) == "offscreen")) return false;
#if defined(__linux__)
  if (!video || (std::string_view(video) != "x11" && std::string_view(video) != "wayland")) return true;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
  }
  for (const char* device : {"/dev/nvidia0", "/dev/nvidiactl", "/dev/dxg"})  // NVIDIA's own; WSL's GPU
    if (std::filesystem::exists(device, ec)) return true;
  return false;
#else
  return true;
#endif
}

// Room left on the screen beside the window: borders, a title bar and a panel (when the display
// does not already leave out the panel from its usable area).
constexpr int kRoomBeside = 32, kRoomAbove = 96;

// False for SDL's video drivers without a screen (dummy, offscreen): their displays' sizes are
// made up.
bool hasScreen() {
  const char* video = SDL_GetCurrentVideoDriver();
  return !video || (std::string_view(video) != "dummy" && std::string_view(video) != "offscreen");
}

// The window's first size: the game's frame as large as fits the display's usable area with room
// left for the window's title bar and a panel, in the game's aspect (the frame's full pixel size
// when the display's size is unknown, or for SDL's drivers without a screen: dummy, offscreen).
void fittingWindowSize(int& w, int& h) {
  const DeviceProfile& p = Director::shared().profile();
  const float density = p.retinaCapable ? p.contentScale : 1.0f;
  float fw = p.points.width * density, fh = p.points.height * density;
  SDL_Rect usable{};
  if (hasScreen() && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > kRoomBeside && usable.h > kRoomAbove) {
    const float fit = std::min(float(usable.w - kRoomBeside) / fw, float(usable.h - kRoomAbove) / fh);
    fw *= fit;
    fh *= fit;
  }
  w = std::max(1, int(std::lround(fw)));
  h = std::max(1, int(std::lround(fh)));
}

// The largest window of the game's aspect whose frame (the window manager's borders around it)
// lies within the usable area of the display the window is on, never below the least size.
void largestWindowSize(SDL_Window* window, int& w, int& h) {
  const Size points = Director::shared().profile().points;
  w = h = 0;
  if (!hasScreen()) return;
  SDL_Rect usable{};
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  const double room = std::min(double(usable.w - left - right) / points.width, double(usable.h - top - bottom) / points.height);
  w = std::max(int(points.width), int(std::floor(points.width * room)));
  h = std::max(int(points.height), int(std::floor(points.height * room)));
}

// True when no part of the window lies on any display.
bool offEveryScreen(SDL_Window* window) {
  if (!hasScreen()) return false;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  const SDL_Rect shown{x, y, std::max(1, w), std::max(1, h)};
  const int displays = SDL_GetNumVideoDisplays();
  if (displays <= 0) return false;
  for (int i = 0; i < displays; ++i) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(i, &bounds) != 0 || SDL_HasIntersection(&shown, &bounds)) return false;
  }
  return true;
}

// Where a frame of frameW x frameH pixels is shown in outW x outH pixels: as large as fits in its
// aspect, centred (bars fill the rest).
SDL_Rect pictureIn(int outW, int outH, int frameW, int frameH) {
  if (outW == frameW && outH == frameH) return {0, 0, frameW, frameH};
  const double fit = std::min(double(outW) / frameW, double(outH) / frameH);
  SDL_Rect to{0, 0, std::max(1, int(std::lround(frameW * fit))), std::max(1, int(std::lround(frameH * fit)))};
  to.x = (outW - to.w) / 2;
  to.y = (outH - to.h) / 2;
  return to;
}

}  // namespace

struct AppWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texW = 0, texH = 0;
  bool uploaded = false;  // the texture holds a whole frame
  bool cleared = false;   // the window was cleared at the texture's present size (direct: holds a whole frame)
  bool videoStarted = false;
  // Without a GPU the frame goes straight into the window's own pixels, only where it changed.
  bool direct = false;
  SDL_Surface* shownOn = nullptr;  // the window surface the last frame went to
  SDL_Surface* frame = nullptr;    // the frame's pixels as a surface, to scale from
  // The window surface (and its pixels) the frame is drawn straight into; null: none.
  SDL_Surface* drawnInto = nullptr;
  bool keepsPixels = false;  // the video driver's window surfaces keep their pixels from update to update
  // Scaled into a window of another size: the frame's pixels as the window shows them now (rows
  // of the frame's width; empty until the window shows a whole frame), and how many window
  // pixels the last frame scaled anew.
  std::vector<uint32_t> shown;
  uint64_t scaledPixels = 0;
  FrameScaler scaler;  // the frame into the picture's box of the window
  int maxW = -1, maxH = -1;  // the largest size last asked for (0: not known)
  SDL_EventFilter watch = nullptr;  // told of every event as SDL queues it, while the window is open
  bool logged = false;
};

AppWindow::AppWindow() : impl_(std::make_unique<Impl>()) {}

AppWindow::~AppWindow() { close(); }

bool AppWindow::open(const std::string& title, float windowScale) {
  if (isOpen()) return true;
  // A click on the window while another has the focus is a click like any other: SDL's X11
  // driver otherwise drops a press that comes within moments of the window taking the focus.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    fnd::logError(kTag, "cannot start video: ", SDL_GetError());
    return false;
  }
  impl_->videoStarted = true;
  ensureRenderer();
  int w = 0, h = 0;
  fittingWindowSize(w, h);
  const float s = windowScale > 0 ? windowScale : 1;
  w = std::max(1, int(std::lround(float(w) * s)));
  h = std::max(1, int(std::lround(float(h) * s)));
  impl_->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                   SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!impl_->window) {
    fnd::logError(kTag, "cannot open a window: ", SDL_GetError());
    close();
    return false;
  }
  limitSize();
  if (!mayHaveGPU()) {
    // No GPU device at all: a GL could only rasterize on the processor, and loading one costs
    // tens of megabytes that stay loaded for as long as the window lives.
    fnd::logInfo(kTag, "no GPU device; presenting from the processor");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  } else {
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_PRESENTVSYNC);
  }
  if (impl_->renderer && drawsWithoutGPU(impl_->renderer)) {
    // A GL that rasterizes on the processor (no GPU, as under a virtual display) costs more to
    // show a frame through than SDL's own software path: present with that instead.
    fnd::logInfo(kTag, "no GPU behind the window's GL; presenting from the processor");
    SDL_DestroyRenderer(impl_->renderer);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    impl_->renderer = nullptr;
  }
  if (!impl_->renderer) {
    // On the processor, SDL's renderer would only copy the frame once more (into its texture,
    // then the whole of it into the window): the frame goes into the window's pixels instead.
    impl_->direct = SDL_GetWindowSurface(impl_->window) != nullptr;
    if (impl_->direct) {
      const char* driver = SDL_GetCurrentVideoDriver();
      const std::string_view d = driver ? driver : "";
      impl_->keepsPixels = d == "x11" || d == "dummy" || d == "offscreen";
      // A window that changed size has a stale surface from then on, which SDL frees when it is
      // next asked for: the frame is taken out of it at once, as SDL queues the event.
      impl_->watch = [](void* self, SDL_Event* e) {
        auto* window = static_cast<AppWindow*>(self);
        if (e->type == SDL_WINDOWEVENT &&
            (e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e->window.event == SDL_WINDOWEVENT_RESIZED) &&
            window->impl_->window && e->window.windowID == SDL_GetWindowID(window->impl_->window))
          window->takeFrameBack();
        return 1;
      };
      SDL_AddEventWatch(impl_->watch, this);
      x11::watch(impl_->window);
      return true;
    }
    fnd::logInfo(kTag, "the window has no pixels of its own (", SDL_GetError(), "); presenting through SDL's renderer");
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!impl_->renderer) {
    fnd::logError(kTag, "cannot make a renderer for the window: ", SDL_GetError());
    close();
    return false;
  }
  // Watched once the renderer is made: making one may replace the window's X window.
  x11::watch(impl_->window);
  return true;
}

bool AppWindow::showErrorMessage(const std::string& title, const std::string& text) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
}

bool AppWindow::isOpen() const { return impl_->window != nullptr; }

void AppWindow::close() {
  takeFrameBack();
  if (impl_->watch) SDL_DelEventWatch(impl_->watch, this);
  impl_->watch = nullptr;
  if (impl_->frame) SDL_FreeSurface(impl_->frame);
  impl_->frame = nullptr;
  impl_->shownOn = nullptr;
  impl_->direct = false;
  // A window or display lost under the game is not taken down again: the server has nothing of
  // it left, and SDL's video stays up to the process's end.
  const bool lost = x11::lost();
  if (impl_->texture && !lost) SDL_DestroyTexture(impl_->texture);
  if (impl_->renderer && !lost) SDL_DestroyRenderer(impl_->renderer);
  if (impl_->window && !lost) SDL_DestroyWindow(impl_->window);
  impl_->texture = nullptr;
  impl_->renderer = nullptr;
  impl_->window = nullptr;
  if (impl_->videoStarted && !lost) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  impl_->videoStarted = false;
  x11::unwatch();
}

void AppWindow::ensureRenderer() { matchDirector(renderer_, true); }

SoftwareRenderer& AppWindow::frameRenderer() {
  ensureRenderer();
  return *renderer_;
}

int AppWindow::run() {
  if (!isOpen()) return 1;
  const uint64_t freq = SDL_GetPerformanceFrequency();
  uint64_t last = SDL_GetPerformanceCounter();
  // Frames start on a schedule of one animation interval each, so that a wait cut to whole
  // milliseconds does not run the loop faster than the interval; a frame that ends past its
  // successor's start starts the schedule again from then.
  uint64_t next = last;
  uint64_t lastEventAt = last;
  while (!quit_) {
    uint64_t now = SDL_GetPerformanceCounter();
    double dt = std::min(0.25, double(now - last) / double(freq));
    last = now;
    const uint64_t eventsBefore = eventsSeen_;
    if (!runFrame(dt, drawInterval(double(now - lastEventAt) / double(freq)))) break;
    if (eventsSeen_ != eventsBefore) lastEventAt = now;
    const double interval = frameInterval(double(now - lastEventAt) / double(freq));
    next += uint64_t(interval * double(freq));
    const uint64_t done = SDL_GetPerformanceCounter();
    if (done >= next) next = done;
    else if (interval > Director::shared().animationInterval()) {
      // An event ends the wait: the next frame starts at once, at the full rate.
      if (SDL_WaitEventTimeout(nullptr, int((next - done) * 1000 / freq)) == 1) next = SDL_GetPerformanceCounter();
    } else SDL_Delay(Uint32((next - done) * 1000 / freq));
  }
  return 0;
}

// Frames one animation interval apart while the player is at the window; once the window has
// been left alone for a while, up to kIdleFrameInterval apart, and no more than a third of the
// shortest running timer's interval, so that every timer still fires at its own rate. Actions
// move by the time that passed, so every animation keeps its own pace; only the frames in
// between are left out.
double AppWindow::frameInterval(double sinceLastEvent) const {
  const double interval = Director::shared().animationInterval();
  if (sinceLastEvent < kIdleAfterSeconds || mouseDown_ || !fingerIds_.empty()) return interval;
  const double idle = std::min(kIdleFrameInterval, Director::shared().scheduler().shortestInterval() / 3);
  return std::max(interval, idle);
}

// Frames already at the idle pace (no timer or update asks for more) are drawn at most every
// kIdleDrawInterval; the frames in between still step the actions and timers, so each keeps its
// own rate, and what they move shows on the next drawn frame. Every frame at the full rate is drawn.
double AppWindow::drawInterval(double sinceLastEvent) const {
  const double frames = frameInterval(sinceLastEvent);
  return frames > Director::shared().animationInterval() ? std::max(frames, kIdleDrawInterval) : 0;
}

bool AppWindow::runFrame(double dt, double drawEvery) {
  const uint64_t eventsBefore = eventsSeen_;
  pumpEvents();
  if (x11::lost() && !quit_) {
    // The window or its display went away under the game: it ends as on a normal close.
    if (hooks_.willTerminate) hooks_.willTerminate();
    quit_ = true;
  }
  if (quit_) return false;
  wheelPinch_.update(Director::shared().view(), Director::shared().totalTime());
  ensureRenderer();
  Director& d = Director::shared();
  sinceDrawn_ += dt;
  // A quarter of the interval's leeway: frames a little early by the clock still draw on their turn.
  const bool draw = eventsSeen_ != eventsBefore || sinceDrawn_ >= drawEvery * 0.75;
  if (d.isAnimating() && draw) {
    sinceDrawn_ = 0;
    if (impl_->direct) drawIntoWindow();
    renderer_->beginFrame({0, 0, 0, 255});
    d.tick(dt, renderer_.get());
    renderer_->endFrame();
    if (renderer_->frameChanged()) needsPresent_ = true;
  } else {
    // Stopped (in the background), or a frame between drawn ones: the main queue (and, while
    // animating, the actions and timers) still runs; the last picture stays.
    d.tick(dt, nullptr);
  }
  // A still scene is not sent to the screen again (unless the window asks to be redrawn).
  if (needsPresent_) present();
  return !quit_ && !d.hasEnded();
}

// The window manager is told the least and the largest size (the display's usable area less the
// manager's borders) and the game's aspect; a window grown past the largest (by a request the
// manager let through, or without a manager) is brought back to it.
void AppWindow::limitSize() {
  if (!impl_->window) return;
  const Size points = Director::shared().profile().points;
  int maxW = 0, maxH = 0;
  largestWindowSize(impl_->window, maxW, maxH);
  if (maxW != impl_->maxW || maxH != impl_->maxH) {
    impl_->maxW = maxW;
    impl_->maxH = maxH;
    SDL_SetWindowMinimumSize(impl_->window, int(points.width), int(points.height));
    if (maxW > 0) SDL_SetWindowMaximumSize(impl_->window, maxW, maxH);
    x11::setSizeHints(impl_->window, int(points.width), int(points.height), maxW, maxH, int(points.width), int(points.height));
  }
  int w = 0, h = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  if (maxW > 0 && (w > maxW || h > maxH)) {
    fnd::logInfo(kTag, "the window of ", w, " x ", h, " is brought back to ", std::min(w, maxW), " x ", std::min(h, maxH),
                 ", what the screen holds");
    SDL_SetWindowSize(impl_->window, std::min(w, maxW), std::min(h, maxH));
  }
}

// Off every screen the game is hidden as when minimised: it pauses ("resign active") until the
// window is back on a screen.
void AppWindow::noteWhereShown() {
  if (!impl_->window) return;
  const bool off = offEveryScreen(impl_->window);
  if (off == offScreen_) return;
  offScreen_ = off;
  fnd::logInfo(kTag, off ? "the window is off every screen: the game pauses" : "the window is back on a screen");
  if (off) cancelHeldTouches();
  const auto& hook = off ? hooks_.willResignActive : hooks_.didBecomeActive;
  if (hook) hook();
}

void AppWindow::cancelHeldTouches() {
  EngineView& view = Director::shared().view();
  wheelPinch_.end(view);
  if (mouseDown_) {
    const Touch* t = view.touchWithId(kMouseTouchId);
    const Vec2 at = t ? t->location() : Vec2{};
    view.queueTouch(TouchPhase::Cancelled, kMouseTouchId, at);
    if (pinching_) {
      const Touch* p = view.touchWithId(kPinchTouchId);
      view.queueTouch(TouchPhase::Cancelled, kPinchTouchId, p ? p->location() : Vec2{});
    }
  }
  mouseDown_ = false;
  pinching_ = false;
  for (const auto& [finger, id] : fingerIds_) {
    const Touch* t = view.touchWithId(id);
    view.queueTouch(TouchPhase::Cancelled, id, t ? t->location() : Vec2{});
  }
  fingerIds_.clear();
}

void AppWindow::pumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    ++eventsSeen_;
    x11::see(e);
    if (listener_ && listener_(&e)) continue;
    handleEvent(&e);
  }
}

void AppWindow::handleEvent(const void* raw) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
  EngineView& view = Director::shared().view();
  Size win = Director::shared().winSize();
  auto mousePoint = [&](float x, float y) { return viewPoint(x, y); };
  // Ctrl + drag pinches: a second finger mirrored about the window centre.
  auto mirrored = [&](Vec2 p) { return Vec2{win.width - p.x, win.height - p.y}; };
  auto call = [](const std::function<void()>& f) { if (f) f(); };

  switch (e.type) {
    case SDL_QUIT:
      call(hooks_.willTerminate);
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        // A window without the focus is still in view on a desktop: the game plays on behind
        // another window. Only the wheel's pinch ends, as its key may be let go elsewhere.
        case SDL_WINDOWEVENT_FOCUS_LOST: wheelPinch_.end(view); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
          limitSize();
          [[fallthrough]];
        case SDL_WINDOWEVENT_EXPOSED:
          needsPresent_ = true;
          impl_->cleared = false;  // the window's pixels may be new
          noteWhereShown();
          break;
        case SDL_WINDOWEVENT_MOVED:
#if SDL_VERSION_ATLEAST(2, 0, 18)
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
#endif
          limitSize();
          noteWhereShown();
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          cancelHeldTouches();
          if (!minimised_) {
            fnd::logInfo(kTag, "the window is minimised: the game pauses");
            call(hooks_.didEnterBackground);
          }
          minimised_ = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
          if (minimised_) {
            fnd::logInfo(kTag, "the window is restored");
            call(hooks_.willEnterForeground);
          }
          minimised_ = false;
          needsPresent_ = true;
          break;
        default: break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      wheelPinch_.end(view);  // the wheel's fingers lift before the mouse's finger goes down
      mouseDown_ = true;
      view.queueTouch(TouchPhase::Began, kMouseTouchId, mousePoint(e.button.x, e.button.y));
      pinching_ = (SDL_GetModState() & KMOD_CTRL) != 0;
      if (pinching_) view.queueTouch(TouchPhase::Began, kPinchTouchId, mirrored(mousePoint(e.button.x, e.button.y)));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
      view.queueTouch(TouchPhase::Moved, kMouseTouchId, mousePoint(e.motion.x, e.motion.y));
      if (pinching_) view.queueTouch(TouchPhase::Moved, kPinchTouchId, mirrored(mousePoint(e.motion.x, e.motion.y)));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
      mouseDown_ = false;
      view.queueTouch(TouchPhase::Ended, kMouseTouchId, mousePoint(e.button.x, e.button.y));
      if (pinching_) view.queueTouch(TouchPhase::Ended, kPinchTouchId, mirrored(mousePoint(e.button.x, e.button.y)));
      pinching_ = false;
      break;
    case SDL_MOUSEWHEEL: {
      // The wheel pinches about the pointer; not while the mouse's own finger is down.
      if (e.wheel.which == SDL_TOUCH_MOUSEID || mouseDown_) break;
#if SDL_VERSION_ATLEAST(2, 26, 0)
      float steps = e.wheel.preciseY;
      const int x = e.wheel.mouseX, y = e.wheel.mouseY;
#else
      float steps = float(e.wheel.y);
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
#endif
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
      wheelPinch_.wheel(view, mousePoint(x, y), steps, Director::shared().totalTime());
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      int ww = 0, wh = 0;
      if (impl_->window) SDL_GetWindowSize(impl_->window, &ww, &wh);
      Vec2 p = viewPoint(e.tfinger.x * float(ww), e.tfinger.y * float(wh));
      auto it = fingerIds_.find(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        if (it == fingerIds_.end()) it = fingerIds_.emplace(e.tfinger.fingerId, nextFingerId_++).first;
        view.queueTouch(TouchPhase::Began, it->second, p);
      } else if (it != fingerIds_.end()) {
        view.queueTouch(e.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved, it->second, p);
        if (e.type == SDL_FINGERUP) fingerIds_.erase(it);
      }
      break;
    }
    default: break;
  }
}

Vec2 AppWindow::viewPoint(float x, float y) const {
  const Size win = Director::shared().winSize();
  int ww = 0, wh = 0, pw = 0, ph = 0;
  if (impl_->window) {
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    SDL_GetWindowSizeInPixels(impl_->window, &pw, &ph);
  }
  const int fw = renderer_ ? renderer_->pixelWidth() : int(win.width), fh = renderer_ ? renderer_->pixelHeight() : int(win.height);
  if (ww <= 0 || wh <= 0 || pw <= 0 || ph <= 0) {
    const float scale = renderer_ ? renderer_->contentScale() : 1;
    return {x / scale, y / scale};
  }
  // Window coordinates to the window's pixels, then into the picture as it is shown.
  const float px = x * float(pw) / float(ww), py = y * float(ph) / float(wh);
  const SDL_Rect pic = pictureIn(pw, ph, fw, fh);
  return {(px - float(pic.x)) * win.width / float(pic.w), (py - float(pic.y)) * win.height / float(pic.h)};
}

void AppWindow::present() {
  if (impl_->direct) return presentDirect();
  if (!impl_->renderer || !renderer_) return;
  int w = renderer_->pixelWidth(), h = renderer_->pixelHeight();
  if (!impl_->texture || impl_->texW != w || impl_->texH != h) {
    if (impl_->texture) SDL_DestroyTexture(impl_->texture);
    impl_->texture = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
    // Shown at another size than its own, the frame is filtered, not taken by nearest pixel.
    if (impl_->texture) SDL_SetTextureScaleMode(impl_->texture, SDL_ScaleModeLinear);
    // Said when the frame's size is known (the director may change its density after the window opens).
    int ww = 0, wh = 0;
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    fnd::logInfo(kTag, "window of ", ww, " x ", wh, " for a frame of ", w, " x ", h, " pixels");
    impl_->texW = w;
    impl_->texH = h;
    impl_->uploaded = false;
    impl_->cleared = false;
    if (!impl_->texture) {
      fnd::logError(kTag, "cannot make the frame texture: ", SDL_GetError());
      return;
    }
  }
  // Only the pixels drawn anew go to the texture (all of them when it is new or the window asks).
  if (!impl_->uploaded) {
    SDL_UpdateTexture(impl_->texture, nullptr, renderer_->frameBuffer(), int(renderer_->framePitch() * 4));
    impl_->uploaded = true;
  } else if (renderer_->frameChanged()) {
    for (const SoftwareRenderer::PixelRect& r : renderer_->changedRects()) {
      SDL_Rect box{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
      SDL_UpdateTexture(impl_->texture, &box, renderer_->frameBuffer() + size_t(r.y0) * renderer_->framePitch() + r.x0,
                        int(renderer_->framePitch() * 4));
    }
  }
  // SDL's software renderer keeps the window's pixels from present to present: when the frame
  // covers the window (same shape) and the window was cleared since the texture was made, the
  // clear is left out. Other renderers start every present from undefined pixels.
  int ow = 0, oh = 0;
  SDL_RendererInfo info{};
  const bool keepsPixels = SDL_GetRendererInfo(impl_->renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  const bool covered = SDL_GetRendererOutputSize(impl_->renderer, &ow, &oh) == 0 && int64_t(ow) * h == int64_t(oh) * w;
  if (!(keepsPixels && covered && impl_->cleared)) {
    SDL_SetRenderDrawColor(impl_->renderer, 0, 0, 0, 255);
    SDL_RenderClear(impl_->renderer);
    impl_->cleared = keepsPixels && covered;
  }
  const SDL_Rect to = pictureIn(ow, oh, w, h);
  SDL_RenderCopy(impl_->renderer, impl_->texture, nullptr, &to);
  SDL_RenderPresent(impl_->renderer);
  needsPresent_ = false;
}

// Without a GPU, while the window's pixels have the frame's size and layout and keep them from
// update to update, the frame is drawn straight into them: showing it then copies nothing.
void AppWindow::drawIntoWindow() {
  SDL_Surface* s = impl_->keepsPixels ? SDL_GetWindowSurface(impl_->window) : nullptr;
  const bool fits = s && s->w == renderer_->pixelWidth() && s->h == renderer_->pixelHeight() &&
                    s->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(s) && s->pitch % 4 == 0;
  SDL_Surface* into = fits ? s : nullptr;
  // From the renderer's own pixels the frame so far is copied over; drawn into a surface SDL has
  // replaced since, the last frame is gone and the next is drawn whole.
  renderer_->drawInto(into ? static_cast<uint32_t*>(into->pixels) : nullptr, into ? size_t(into->pitch / 4) : 0,
                      !renderer_->drawsIntoOutsidePixels());
  impl_->drawnInto = into;
}

// The frame goes back into the renderer's own pixels, copied from the window surface it was drawn
// into (still alive: SDL only marks it stale until the surface is asked for again).
void AppWindow::takeFrameBack() {
  if (impl_->drawnInto && renderer_ && renderer_->drawsIntoOutsidePixels()) renderer_->drawInto(nullptr, 0, true);
  impl_->drawnInto = nullptr;
}

// The frame into the window's own pixels: where it changed when the window is the frame's size
// (the pixels elsewhere are the last frame's), else the whole frame scaled to fit, bars around.
void AppWindow::presentDirect() {
  needsPresent_ = false;
  if (!renderer_) return;
  SDL_Surface* surface = SDL_GetWindowSurface(impl_->window);
  if (!surface) {
    if (!impl_->logged) fnd::logError(kTag, "cannot reach the window's pixels: ", SDL_GetError());
    impl_->logged = true;
    return;
  }
  const int w = renderer_->pixelWidth(), h = renderer_->pixelHeight();
  const bool drawnIn = renderer_->drawsIntoOutsidePixels() && surface == impl_->drawnInto;
  if (impl_->texW != w || impl_->texH != h) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    fnd::logInfo(kTag, "window of ", ww, " x ", wh, " for a frame of ", w, " x ", h, " pixels");
    impl_->texW = w;
    impl_->texH = h;
    if (impl_->frame) SDL_FreeSurface(impl_->frame);
    impl_->frame = nullptr;
    impl_->shown.clear();
  }
  if (!drawnIn && (!impl_->frame || impl_->frame->pixels != renderer_->frameBuffer())) {
    if (impl_->frame) SDL_FreeSurface(impl_->frame);
    impl_->frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(renderer_->frameBuffer()), w, h, 32,
                                                      int(renderer_->framePitch() * 4), SDL_PIXELFORMAT_RGB888);
    if (!impl_->frame) {
      fnd::logError(kTag, "cannot wrap the frame: ", SDL_GetError());
      return;
    }
  }
  // A new surface, or one the window's events say may have lost its pixels, takes the whole frame.
  const bool fresh = surface != impl_->shownOn || !impl_->cleared;
  impl_->shownOn = surface;
  impl_->cleared = true;
  if (surface->w == w && surface->h == h) {
    std::vector<uint32_t>().swap(impl_->shown);  // the window's pixels are the frame's own from here on
    impl_->scaledPixels = 0;
    std::vector<SDL_Rect> rects;
    if (fresh) rects.push_back({0, 0, w, h});
    else if (renderer_->frameChanged())
      for (const SoftwareRenderer::PixelRect& r : renderer_->changedRects()) rects.push_back({r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0});
    const bool same = surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    // Drawn into the window's pixels, the frame is there already: they are only shown.
    if (!drawnIn)
      for (SDL_Rect r : rects) {
        if (same) {
          const uint32_t* from = renderer_->frameBuffer();
          const size_t pitch = renderer_->framePitch();
          for (int y = r.y; y < r.y + r.h; ++y)
            std::copy_n(from + size_t(y) * pitch + r.x, r.w, reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + size_t(y) * surface->pitch) + r.x);
        } else {
          SDL_Rect to = r;
          SDL_BlitSurface(impl_->frame, &r, surface, &to);
        }
      }
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(impl_->window, rects.data(), int(rects.size()));
    return;
  }
  // Another size (the window resized): the frame as large as fits, in its aspect, filtered; only
  // the window pixels that the frame's changed pixels reach are scaled anew.
  const SDL_Rect to = pictureIn(surface->w, surface->h, w, h);
  const bool xrgb = (surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888) &&
                    !SDL_MUSTLOCK(surface) && surface->pitch % 4 == 0;
  if (!xrgb) {
    impl_->shown.clear();
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_BlitScaled(impl_->frame, nullptr, surface, const_cast<SDL_Rect*>(&to));
    SDL_UpdateWindowSurface(impl_->window);
    return;
  }
  const PixelBox box{to.x, to.y, to.w, to.h};
  auto* pixels = static_cast<uint32_t*>(surface->pixels);
  const size_t pitch = size_t(surface->pitch / 4);
  const uint32_t* frame = renderer_->frameBuffer();
  const size_t framePitch = renderer_->framePitch();
  if (!impl_->scaler.scales(w, h, box)) impl_->scaler = FrameScaler(w, h, box);
  if (fresh || impl_->shown.size() != size_t(w) * size_t(h)) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    impl_->scaler.scale(frame, framePitch, pixels, pitch, box);
    // The frame's pixels become those the window shows.
    impl_->shown.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) std::copy_n(frame + size_t(y) * framePitch, w, impl_->shown.data() + size_t(y) * w);
    impl_->scaledPixels = uint64_t(box.w) * uint64_t(box.h);
    SDL_UpdateWindowSurface(impl_->window);
    return;
  }
  impl_->scaledPixels = 0;
  if (!renderer_->frameChanged()) return;
  // Of each box drawn anew, only the pixels that differ from those the window shows are scaled
  // again (a bobbing picture's middle and straight sides come out as they were); the pixels the
  // window shows take the frame's as they are compared. Each box drawn anew is scaled as soon as
  // it is looked at, its pixels still at hand.
  std::vector<PixelBox> boxes;
  std::vector<SDL_Rect> rects;
  for (const SoftwareRenderer::PixelRect& r : renderer_->changedRects()) {
    boxes.clear();
    keepDifferingBoxes(frame, framePitch, impl_->shown.data(), size_t(w), {r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0}, kMostScaledBoxes, boxes);
    for (const PixelBox& b : boxes) {
      const PixelBox reach = impl_->scaler.reach(b.x, b.y, b.x + b.w, b.y + b.h);
      if (reach.w <= 0 || reach.h <= 0) continue;
      impl_->scaler.scale(frame, framePitch, pixels, pitch, reach);
      rects.push_back({reach.x, reach.y, reach.w, reach.h});
      impl_->scaledPixels += uint64_t(reach.w) * uint64_t(reach.h);
    }
  }
  if (!rects.empty()) SDL_UpdateWindowSurfaceRects(impl_->window, rects.data(), int(rects.size()));
}

uint64_t AppWindow::scaledPixels() const { return impl_->scaledPixels; }

std::vector<uint8_t> AppWindow::readWindowPixels() {
  if (impl_->direct) {
    SDL_Surface* surface = SDL_GetWindowSurface(impl_->window);
    const int w = impl_->texW, h = impl_->texH;
    if (!surface || w == 0) return {};
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) return {};
    if (surface->w == w && surface->h == h) SDL_BlitSurface(surface, nullptr, out, nullptr);
    else SDL_BlitScaled(surface, nullptr, out, nullptr);
    std::vector<uint8_t> bytes(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
      std::copy_n(static_cast<uint8_t*>(out->pixels) + size_t(y) * out->pitch, size_t(w) * 4, bytes.data() + size_t(y) * w * 4);
    SDL_FreeSurface(out);
    for (size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
    return bytes;
  }
  if (!impl_->renderer || !impl_->texture) return {};
  int w = impl_->texW, h = impl_->texH;
  SDL_RenderClear(impl_->renderer);
  SDL_Rect frame{0, 0, w, h};
  SDL_RenderCopy(impl_->renderer, impl_->texture, nullptr, &frame);
  std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
  SDL_Rect all{0, 0, w, h};
  if (SDL_RenderReadPixels(impl_->renderer, &all, SDL_PIXELFORMAT_RGBA32, out.data(), w * 4) != 0) {
    fnd::logError(kTag, "cannot read the window: ", SDL_GetError());
    return {};
  }
  return out;
}

HeadlessRunner::HeadlessRunner(HeadlessClock* clock) : clock_(clock) { matchDirector(renderer_, false); }

void HeadlessRunner::setSkipUnchangedFrames(bool on) {
  skipUnchanged_ = on;
  renderer().setSkipUnchangedFrames(on);
}

void HeadlessRunner::frame(RenderContext* ctx) {
  if (clock_) clock_->stepFrames(1, ctx);
  else Director::shared().tick(kFrameSeconds, ctx);
}

SoftwareRenderer& HeadlessRunner::renderer() {
  matchDirector(renderer_, skipUnchanged_);
  return *renderer_;
}

void HeadlessRunner::stepFrames(int n, bool render) {
  for (int i = 0; i < n; ++i) {
    if (render && Director::shared().isAnimating()) {
      SoftwareRenderer& r = renderer();
      r.beginFrame(clearColor);
      frame(&r);
      r.endFrame();
    } else {
      frame(nullptr);
    }
  }
}

}  // namespace eng
