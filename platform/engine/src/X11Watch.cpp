#include "X11Watch.h"

#include <SDL_syswm.h>

#include <string_view>

#include "foundation/Log.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace eng::x11 {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

constexpr const char* kTag = "window";

struct Watched {
  Display* display = nullptr;
  Window window = 0;
  XErrorHandler previous = nullptr;
  XIOErrorHandler previousIO = nullptr;
  bool lost = false;
};
Watched watched;

// Whether a connection is one to the watched window's server. SDL keeps more than one (the
// window's, and another that only wakes a waiting event loop by sending the window an event), and
// a window's id names the same window on every connection to its server.
bool watchedServer(Display* display) {
  if (display == watched.display) return true;
  const char* name = DisplayString(display);
  const char* watchedName = DisplayString(watched.display);
  return name && watchedName && std::string_view(name) == watchedName;
}

// An error that the watched window is no window (or drawable) means it is gone, on whichever of
// the process's connections to its server it comes; once it is, every later error is the same loss
// seen again. Other errors go to the handler that was there before.
int onError(Display* display, XErrorEvent* error) {
  const bool gone = error->resourceid == watched.window &&
                    (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch);
  if (watched.lost || (gone && watched.display && watchedServer(display))) {
    if (!watched.lost) fnd::logWarning(kTag, "the window was destroyed under the game");
    watched.lost = true;
    return 0;
  }
  return watched.previous ? watched.previous(display, error) : 0;
}

// In place of Xlib's exit: the connection is marked broken (Xlib's later calls on it do nothing)
// and the frame loop ends the game.
void onConnectionLost(Display*, void*) {
  if (!watched.lost) fnd::logWarning(kTag, "the connection to the X server is gone");
  watched.lost = true;
}

// Xlib's message on a lost connection, without its exit (the window's connection exits through
// onConnectionLost; SDL's others are not used once the window's is gone).
int onIOError(Display*) { return 0; }

bool x11Of(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

void watch(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!x11Of(window, info)) return;
  watched.display = info.info.x11.display;
  watched.window = info.info.x11.window;
  watched.lost = false;
  XErrorHandler previous = XSetErrorHandler(onError);
  if (previous != onError) watched.previous = previous;
  XSetIOErrorExitHandler(watched.display, onConnectionLost, nullptr);
  XIOErrorHandler previousIO = XSetIOErrorHandler(onIOError);
  if (previousIO != onIOError) watched.previousIO = previousIO;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void unwatch() {
  // Once lost, the handlers stay: SDL may still meet the loss on its way out.
  if (!watched.display || watched.lost) return;
  SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
  XSetErrorHandler(watched.previous);
  XSetIOErrorHandler(watched.previousIO);
  watched = Watched{};
}

bool lost() { return watched.lost; }

void see(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !watched.display || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == watched.window) {
    if (!watched.lost) fnd::logWarning(kTag, "the window was destroyed under the game");
    watched.lost = true;
  }
}

void setSizeHints(SDL_Window* window, int minW, int minH, int maxW, int maxH, int aspectW, int aspectH) {
  SDL_SysWMinfo info;
  if (!x11Of(window, info)) return;
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  long supplied = 0;
  XGetWMNormalHints(info.info.x11.display, info.info.x11.window, hints, &supplied);
  hints->flags |= PMinSize | PAspect;
  hints->min_width = minW;
  hints->min_height = minH;
  if (maxW > 0 && maxH > 0) {
    hints->flags |= PMaxSize;
    hints->max_width = maxW;
    hints->max_height = maxH;
  }
  hints->min_aspect.x = hints->max_aspect.x = aspectW;
  hints->min_aspect.y = hints->max_aspect.y = aspectH;
  XSetWMNormalHints(info.info.x11.display, info.info.x11.window, hints);
  XFree(hints);
  XFlush(info.info.x11.display);
}

#else

void watch(SDL_Window*) {}
void unwatch() {}
bool lost() { return false; }
void see(const SDL_Event&) {}
void setSizeHints(SDL_Window*, int, int, int, int, int, int) {}

#endif

}  // namespace eng::x11
