// The window loop of this process on a virtual X server, its window destroyed by another client:
// the loss is met on whichever of the process's connections to the server sees it first, and the
// loop ends as on a normal close.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "HeadlessScene.h"
#include "WindowSession.h"
#include "engine/AppWindow.h"
#include "engine/Director.h"

// Last: Xlib's macros (None, Bool, Status) would rename the test framework's own names.
#include <X11/Xlib.h>

namespace e2e {
namespace {

using WindowLoss = testsupport::PhoneDirectorTest;

// A client message to a window, sent and waited for on one connection: the server's error for a
// window that is gone comes back on that connection alone.
void poke(Display* x, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.format = 32;
  XSendEvent(x, window, False, NoEventMask, &event);
  XSync(x, False);
}

}  // namespace

// SDL keeps a second connection that wakes its waiting event loop by sending the window an event;
// when that connection is the first to hear that the window is gone, Xlib's own handler would end
// the process with status 1 and nothing saved.
TEST_F(WindowLoss, AWindowGoneSeenOnAnotherConnectionEndsTheLoopAsAClose) {
  if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb and xdotool are not installed (make deps)";
  VirtualDisplay display(1280, 800);
  ASSERT_FALSE(display.name().empty());
  ::setenv("DISPLAY", display.name().c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  eng::Director::shared().runWithScene(eng::Scene::create());

  eng::AppWindow window;
  int closes = 0;
  eng::LifecycleHooks hooks;
  hooks.willTerminate = [&] { ++closes; };
  window.setHooks(hooks);
  ASSERT_TRUE(window.open("mirel lost window"));
  ASSERT_TRUE(window.runFrame(eng::kFrameSeconds));
  std::string found;
  ASSERT_EQ(display.xdotool("search --name '^mirel lost window$'", &found), 0);
  const Window id = Window(std::stoul(found));

  Display* other = XOpenDisplay(display.name().c_str());
  ASSERT_TRUE(other);
  XDestroyWindow(other, id);
  XSync(other, False);
  XCloseDisplay(other);
  // Before the window's own connection has read of the end, another connection of this process
  // sends the window an event.
  Display* waker = XOpenDisplay(display.name().c_str());
  ASSERT_TRUE(waker);
  poke(waker, id);

  bool running = true;
  for (int i = 0; i < 30 && running; ++i) running = window.runFrame(eng::kFrameSeconds);
  EXPECT_FALSE(running) << "the loop went on without its window";
  EXPECT_EQ(closes, 1);
  window.close();
  XCloseDisplay(waker);
}

}  // namespace e2e
