#pragma once
// What the X window system can do to the game's window behind SDL's back: another client destroys
// the window (`xdotool windowclose`), or the connection to the server goes (the server killed).
// Xlib's own handlers end the process at once with status 1 for both; while a window is watched,
// both are noted instead, so that the game saves and ends as on a normal close. Without SDL's x11
// video driver nothing is watched and nothing is ever lost.
#include <SDL.h>

namespace eng::x11 {

// Starts watching `window` (one at a time) and asks for SDL's window-system events, whose
// DestroyNotify says the window is gone.
void watch(SDL_Window* window);
// Stops watching; Xlib's handlers are back (unless the window was lost). Call after the window and
// SDL's video are closed.
void unwatch();
// True once the watched window or the connection to its server is gone.
bool lost();
// A window-system event (SDL_SYSWMEVENT) that tells of the watched window's end notes it.
void see(const SDL_Event& event);
// Asks the window manager to keep the window at least minW x minH, at most maxW x maxH (no most
// when 0) and in the aspect aspectW : aspectH when it is resized.
void setSizeHints(SDL_Window* window, int minW, int minH, int maxW, int maxH, int aspectW, int aspectH);

}  // namespace eng::x11
