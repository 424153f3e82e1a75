/*
 * Runs a game process against a private X server and lets a test act on it as a user would,
 * through input commands, while reading the window's pixels, hints and position back over X
 * connections of its own. The server must be up first, since its display name goes into the
 * environment of the programs started and into the connections opened here. The window id must be
 * found before input, capture and geometry calls have a target. The waits for a settled or changed
 * picture are loops that capture and compare. Child processes are reaped through one polling
 * helper, and the game's exit status is kept once known, because it can be collected only once.
 */
#include "WindowSession.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <link.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <SDL2/SDL.h>
#include <nlohmann/json.hpp>

#include "Mirelctl.h"
#include "engine/Renderer.h"
#include "TestSupport.h"

// Whether this program is built with AddressSanitizer (gcc says so in a macro, clang in a feature).
#if defined(__SANITIZE_ADDRESS__)
#define MIREL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test needs its own nested #if, because a preprocessor without __has_feature could
// not parse it within a larger condition. Where no branch applies, the name stays undefined and a
// later #if reads it as 0.
#define MIREL_ADDRESS_SANITIZER 1
#endif
#endif

namespace e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// The shell's own lookup gives the answer. The name goes into the command line unquoted, so it
// must be a plain program name.
bool onPath(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// The status of a child that ends within `seconds`; -1 (and still running) otherwise.
int waitFor(pid_t pid, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  // The body runs before the clock is checked, so a wait of 0 seconds still polls once.
  do {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // A child ended by a signal gives 128 plus the signal's number, as shells report it: SIGTERM,
    // 15, becomes 143. This call also reaps the child, so its status cannot be asked for again.
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    // There is no such child to wait for, for example because it was already reaped. Callers get
    // the same -1 as for a timeout.
    if (done < 0) return -1;
    pause(0.05);
  } while (Clock::now() < end);
  return -1;
}

// Errors of a window that went away between asking for it and reading it are not the test's end.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

VirtualDisplay::VirtualDisplay(int width, int height) {
  int fds[2];
  if (!available() || ::pipe(fds) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(fds[0]);
    // The write end stays open across exec under the same number, so the number itself can be
    // handed over as an argument.
    const std::string fd = std::to_string(fds[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    // Xvfb picks a free display and writes its number to the descriptor.
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit skips the exit handlers and buffered output that the
    // child copied from the test program, which exit would run and write a second time.
    _exit(127);
  }
  ::close(fds[1]);
  // The parent's copy of the write end is closed by now, so a server that exits without writing
  // gives end of file here instead of a read that blocks for good. The name then stays empty; "5"
  // and a newline give ":5".
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  ::close(fds[0]);
  if (!number.empty()) name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() { kill(); }

bool VirtualDisplay::available() { return onPath("Xvfb") && onPath("xdotool"); }

void VirtualDisplay::kill() {
  // Covers a server that never started and a second call, as when the destructor follows a test's
  // own kill. A pid of -1 must not reach the system call, where it means every process that may be
  // signalled.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // SIGTERM gets ten seconds to work before SIGKILL; the second wait is there to reap the child.
  if (waitFor(pid_, 10) < 0) {
    ::kill(pid_, SIGKILL);
    waitFor(pid_, 10);
  }
  pid_ = -1;
}

int VirtualDisplay::xdotool(const std::string& words, std::string* out) const {
  // The words become part of a shell line, so quoting them is the caller's job. Error output is
  // dropped, and failure shows only in the status.
  const std::string line = "DISPLAY=" + name_ + " xdotool " + words + " 2>/dev/null";
  FILE* p = ::popen(line.c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  const int raw = ::pclose(p);
  // The output is handed over even when the command failed, so callers check the status before
  // they use it.
  if (out) *out = text;
  // pclose returns a wait status, not an exit code. A command that did not exit normally gives -1.
  return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool WindowManager::available() { return onPath("openbox"); }

WindowManager::WindowManager(const VirtualDisplay& display) {
  if (!available() || display.name().empty()) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::setenv("DISPLAY", display.name().c_str(), 1);
    ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Running once it has said so on the root window (its supporting-window check).
  Display* x = XOpenDisplay(display.name().c_str());
  if (!x) return;
  const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
  const auto end = Clock::now() + std::chrono::seconds(20);
  // Waiting 0 seconds is a single poll that gives -1 while the manager is alive, so a manager that
  // exits early ends the loop without using up the 20 seconds.
  while (!running_ && Clock::now() < end && waitFor(pid_, 0) < 0) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // Xlib also returns Success for a property that does not exist, so the item count has to be
    // checked as well.
    if (XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, AnyPropertyType, &type, &format, &count, &left,
                           &data) == Success && count > 0)
      running_ = true;
    if (data) XFree(data);
    if (!running_) pause(0.05);
  }
  XCloseDisplay(x);
  pause(0.2);  // its own setup of the screen ends just after
}

WindowManager::~WindowManager() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (waitFor(pid_, 10) < 0) {
    ::kill(pid_, SIGKILL);
    waitFor(pid_, 10);
  }
}

OtherWindow::OtherWindow(const VirtualDisplay& display, int x, int y, int width, int height) : display_(display) {
  Display* d = XOpenDisplay(display.name().c_str());
  x_ = d;
  if (!d) return;
  window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, unsigned(width), unsigned(height), 0, BlackPixel(d, 0),
                                WhitePixel(d, 0));
  XStoreName(d, window_, "other");
  // Selected before the window is mapped; otherwise its MapNotify could come before anyone asked
  // for it, and the loop below would wait its full time.
  XSelectInput(d, window_, StructureNotifyMask);
  XMapWindow(d, window_);
  XFlush(d);
  // Mapped (the manager has framed and shown it) within a few seconds.
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < end) {
    XEvent e;
    if (XCheckTypedWindowEvent(d, window_, MapNotify, &e)) break;
    pause(0.02);
  }
}

OtherWindow::~OtherWindow() {
  if (!x_) return;
  auto* d = static_cast<Display*>(x_);
  if (window_) XDestroyWindow(d, window_);
  XCloseDisplay(d);
}

// Decimal, the same base in which takeFocus reads back the id that xdotool prints.
std::string OtherWindow::id() const { return std::to_string(window_); }

bool OtherWindow::takeFocus() {
  if (!x_) return false;
  // The status is not used: the loop below decides by asking the server which window has the
  // focus.
  display_.xdotool("windowactivate --sync " + id());
  std::string out;
  const auto end = Clock::now() + std::chrono::seconds(10);
  do {
    if (display_.xdotool("getwindowfocus", &out) == 0 && std::strtoul(out.c_str(), nullptr, 10) == window_) return true;
    pause(0.05);
  } while (Clock::now() < end);
  return false;
}

double WindowPicture::changedFrom(const WindowPicture& other, int tolerance) const {
  // Empty pictures count as wholly changed even against each other, so two failed captures in a
  // row never look like a still window. This also keeps the division below from dividing by zero.
  if (width != other.width || height != other.height || pixels.empty()) return 1;
  size_t changed = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t a = pixels[i], b = other.pixels[i];
    int most = 0;
    // The largest difference of the three channels decides, not their sum. 0x102030 against
    // 0x102050 differs by 32 in the lowest channel alone, which is over the default tolerance of
    // 24, so the pixel counts.
    for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    if (most > tolerance) ++changed;
  }
  return double(changed) / double(pixels.size());
}

bool WindowPicture::blank() const {
  // front is called only from within the predicate, which does not run for an empty vector, so an
  // empty picture is blank without touching a missing element.
  return std::all_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return p == pixels.front(); });
}

bool WindowPicture::writeBMP(const std::string& path) const {
  if (pixels.empty()) return false;
  // The surface borrows the vector's memory instead of copying it, so the picture must outlive it,
  // and freeing the surface leaves the pixels alone. The cast is for SDL's non-const parameter;
  // saving only reads.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels.data()), width, height, 32,
                                                      width * 4, SDL_PIXELFORMAT_RGB888);
  if (!s) return false;
  const bool ok = SDL_SaveBMP(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

bool WindowPicture::writePNG(const std::string& path) const {
  if (pixels.empty()) return false;
  std::vector<uint8_t> rgba(pixels.size() * 4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Shifts take the channels out by value, so the result does not depend on the machine's byte
    // order: 0x112233 becomes the bytes 11 22 33 ff.
    rgba[i * 4] = uint8_t(pixels[i] >> 16);
    rgba[i * 4 + 1] = uint8_t(pixels[i] >> 8);
    rgba[i * 4 + 2] = uint8_t(pixels[i]);
    rgba[i * 4 + 3] = 255;
  }
  return eng::writePNG(path, rgba.data(), width, height);
}

// The run and the display are held by reference and must outlive this object. The caller's words
// come after DISPLAY, and env takes its options before the assignments, so they should be
// assignments.
WindowGame::WindowGame(GameRun& run, VirtualDisplay& display, const std::string& arguments,
                       const std::string& environment)
    : run_(run), display_(display) {
  // The test programs run with SDL's dummy video and as headless; the game here has the display.
  pid_ = run_.start(arguments, "-u SDL_VIDEODRIVER -u MIREL_HEADLESS DISPLAY=" + display.name() + " " + environment);
}

WindowGame::~WindowGame() {
  // A status below 0 means the exit has not been collected yet. Once it has, the pid may belong to
  // another process and must not be signalled.
  if (pid_ > 0 && status_ < 0) {
    ::kill(pid_, SIGKILL);
    waitFor(pid_, 10);
  }
}

const std::string& WindowGame::waitForWindow(double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  // An id already found is returned at once, without a new search.
  while (window_.empty() && Clock::now() < end && status_ < 0) {
    std::string out;
    if (display_.xdotool("search --onlyvisible --name '^mirel$'", &out) == 0 && !out.empty())
      window_ = out.substr(0, out.find('\n'));
    else pause(0.1);
  }
  return window_;
}

bool WindowGame::waitForLog(const std::string& text, double seconds) const {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  do {
    // The whole log is read again on each pass, so text written before the call counts too.
    if (log().find(text) != std::string::npos) return true;
    pause(0.1);
  } while (Clock::now() < end);
  return false;
}

WindowPicture WindowGame::capture() const {
  WindowPicture picture;
  if (window_.empty()) return picture;
  Display* x = XOpenDisplay(display_.name().c_str());
  if (!x) return picture;
  // Xlib's default handler ends the process on an error, and the game's window can vanish between
  // two requests. The handler is shared by all connections of the process, so the old one is put
  // back below.
  auto old = XSetErrorHandler(ignoreXError);
  const Window w = std::strtoul(window_.c_str(), nullptr, 10);
  XWindowAttributes a{};
  if (XGetWindowAttributes(x, w, &a) && a.width > 0 && a.height > 0)
    if (XImage* image = XGetImage(x, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap)) {
      picture.width = a.width;
      picture.height = a.height;
      picture.pixels.resize(size_t(a.width) * size_t(a.height));
      // Read row by row where the server's pixels are 32-bit words in this machine's order (Xvfb's
      // are): a pixel at a time through XGetPixel takes long enough on a loaded machine that two
      // pictures meant a tenth of a second apart lie much further apart, and a farm whose plaques
      // glow then never looks still.
      const bool words = image->bits_per_pixel == 32 && image->byte_order == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst);
      for (int y = 0; y < a.height; ++y) {
        uint32_t* row = picture.pixels.data() + size_t(y) * size_t(a.width);
        if (words) {
          // The server's rows may be padded, so the source advances by bytes_per_line while the
          // destination is packed at the window's width.
          std::memcpy(row, image->data + size_t(y) * size_t(image->bytes_per_line), size_t(a.width) * 4);
          // The top byte carries no colour and may hold anything; clearing it lets blank compare
          // whole words.
          for (int xx = 0; xx < a.width; ++xx) row[xx] &= 0xffffff;
        } else {
          for (int xx = 0; xx < a.width; ++xx) row[xx] = uint32_t(XGetPixel(image, xx, y)) & 0xffffff;
        }
      }
      XDestroyImage(image);
    }
  // Errors arrive later than the requests that caused them. Syncing brings them in while the
  // ignoring handler is still installed.
  XSync(x, False);
  XSetErrorHandler(old);
  XCloseDisplay(x);
  return picture;
}

WindowGame::SizeHints WindowGame::sizeHints() const {
  SizeHints out;
  Display* x = window_.empty() ? nullptr : XOpenDisplay(display_.name().c_str());
  if (!x) return out;
  auto old = XSetErrorHandler(ignoreXError);
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(x, std::strtoul(window_.c_str(), nullptr, 10), &hints, &supplied)) {
    // The flags tell which fields the window really set; the others stay 0 in the result.
    if (hints.flags & PMinSize) {
      out.minWidth = hints.min_width;
      out.minHeight = hints.min_height;
    }
    // Only a fixed ratio is reported. Limits of 16:9 and 16:9 give 16 and 9, while a range from
    // 4:3 to 16:9 leaves both at 0.
    if ((hints.flags & PAspect) && hints.min_aspect.x == hints.max_aspect.x && hints.min_aspect.y == hints.max_aspect.y) {
      out.aspectWidth = hints.min_aspect.x;
      out.aspectHeight = hints.min_aspect.y;
    }
  }
  XSync(x, False);
  XSetErrorHandler(old);
  XCloseDisplay(x);
  return out;
}

WindowGame::Placement WindowGame::placement() const {
  Placement out;
  Display* x = window_.empty() ? nullptr : XOpenDisplay(display_.name().c_str());
  if (!x) return out;
  auto old = XSetErrorHandler(ignoreXError);
  const Window w = std::strtoul(window_.c_str(), nullptr, 10);
  XWindowAttributes a{};
  Window child = 0;
  // The window's own origin is translated to the root, because the position in its attributes is
  // relative to its parent, which is the manager's frame once there is one.
  if (XGetWindowAttributes(x, w, &a) && XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &out.x, &out.y, &child)) {
    out.width = a.width;
    out.height = a.height;
  }
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x, w, XInternAtom(x, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type, &format,
                         &count, &left, &data) == Success && count == 4 && format == 32) {
    // Xlib hands out 32-bit property items as an array of long, even where long has 64 bits. The
    // order is left, right, top, bottom.
    const auto* e = reinterpret_cast<const long*>(data);
    out.frameLeft = int(e[0]);
    out.frameRight = int(e[1]);
    out.frameTop = int(e[2]);
    out.frameBottom = int(e[3]);
  }
  if (data) XFree(data);
  XSync(x, False);
  XSetErrorHandler(old);
  XCloseDisplay(x);
  return out;
}

bool WindowGame::focused() const {
  std::string out;
  return !window_.empty() && display_.xdotool("getwindowfocus", &out) == 0 &&
         std::strtoul(out.c_str(), nullptr, 10) == std::strtoul(window_.c_str(), nullptr, 10);
}

WindowPicture WindowGame::settledPicture(double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  WindowPicture last = capture();
  double least = 1;
  int blanks = 0, pictures = 0;
  while (Clock::now() < end) {
    pause(0.1);
    WindowPicture now = capture();
    // A tolerance of 2, far below the default, makes a slow fade count as change. For a window of
    // 1280 by 800, fewer than 10240 of the 1024000 pixels may differ.
    const double changed = now.changedFrom(last, 2);
    if (!now.blank() && changed < 0.01) return now;
    ++pictures;
    if (now.blank()) ++blanks;
    else least = std::min(least, changed);
    // Each picture is compared with the one just before it, so the window may end up far from
    // where it began as long as it has come to rest.
    last = std::move(now);
  }
  // Why it never held still, for the failing test's output.
  std::fprintf(stderr, "the window did not settle in %.0f s: %d pictures, %d of one colour, the least change %.4f\n",
               seconds, pictures, blanks, least);
  return {};
}

bool WindowGame::waitForChange(const WindowPicture& from, double share, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    // Uses the default tolerance, so faint flicker does not count, while a window of another size
    // counts as wholly changed.
    if (capture().changedFrom(from) >= share) {
      // The change is what was waited for; coming to rest after it (a round whose guests walk, on
      // a loaded machine) may take longer than the change took to show, and is not asked again.
      settledPicture(std::max(seconds, 20.0));
      return true;
    }
    pause(0.05);
  }
  return false;
}

void WindowGame::click(int x, int y) {
  display_.xdotool("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
  pause(0.05);
  display_.xdotool("click 1");
}

void WindowGame::drag(int x, int y, int toX, int toY, int steps) {
  auto moveTo = [&](int px, int py) {
    display_.xdotool("mousemove --window " + window_ + " " + std::to_string(px) + " " + std::to_string(py));
    pause(0.02);
  };
  moveTo(x, y);
  display_.xdotool("mousedown 1");
  // Multiplying before dividing keeps rounding from adding up, and the last step lands exactly on
  // the target: from 10 to 20 in 8 steps, step 1 gives 11, step 4 gives 15 and step 8 gives 20.
  for (int i = 1; i <= steps; ++i) moveTo(x + (toX - x) * i / steps, y + (toY - y) * i / steps);
  display_.xdotool("mouseup 1");
}

void WindowGame::press(int x, int y, double seconds) {
  display_.xdotool("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
  pause(0.05);
  display_.xdotool("mousedown 1");
  pause(seconds);
  display_.xdotool("mouseup 1");
}

bool WindowGame::clickUntilChange(int x, int y, const WindowPicture& from, double share, int tries) {
  for (int i = 0; i < tries; ++i) {
    click(x, y);
    // Every try is measured against the same first picture, so a change that shows late from an
    // earlier click still counts.
    if (waitForChange(from, share, 3)) return true;
  }
  return false;
}

// The text is placed between single quotes for the shell, so it must not contain one itself.
void WindowGame::type(const std::string& text) { display_.xdotool("type --delay 40 '" + text + "'"); }

// Left unquoted, so that several key names separated by spaces are pressed one after another.
void WindowGame::key(const std::string& names) { display_.xdotool("key --delay 40 " + names); }

void WindowGame::resize(int width, int height) {
  display_.xdotool("windowsize " + window_ + " " + std::to_string(width) + " " + std::to_string(height));
}

void WindowGame::destroyWindow() { display_.xdotool("windowclose " + window_); }

int WindowGame::terminate(double seconds) {
  if (status_ >= 0) return status_;
  ::kill(pid_, SIGTERM);
  return waitForExit(seconds);
}

int WindowGame::waitForExit(double seconds) {
  if (status_ >= 0) return status_;
  // After a timeout the status is still -1, so the wait can be repeated; a real status is kept and
  // returned by later calls.
  status_ = waitFor(pid_, seconds);
  return status_;
}

std::string WindowGame::log() const { return testsupport::readFile(run_.gameLogPath()); }

std::string softwareRenderer() {
  std::string words = "SDL_RENDER_DRIVER=software";
#if MIREL_ADDRESS_SANITIZER
  // The runtime as this test program loaded it (none when it is linked in, as clang does).
  std::string preload;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        // Returning 0 goes on to the next loaded library, and any other value stops the walk.
        if (name.find("/libasan.so") == std::string::npos) return 0;
        *static_cast<std::string*>(out) = name;
        return 1;
      },
      &preload);
  for (const char* folder : {"/usr/lib/x86_64-linux-gnu/dri", "/usr/lib/aarch64-linux-gnu/dri", "/usr/lib64/dri", "/usr/lib/dri"}) {
    const fs::path driver = fs::path(folder) / "swrast_dri.so";
    if (!fs::exists(driver)) continue;
    // The driver is appended after the runtime's path, if one was found, and the first folder that
    // has the driver wins.
    preload += (preload.empty() ? "" : " ") + driver.string();
    return words + " LD_PRELOAD='" + preload + "'";
  }
#endif
  return words;
}

std::string quietFarmSave(const std::string& more) {
  // The newest sale of the tables taken, the limited roulette series visited, the campaign
  // reminders all given, the first-purchase offer seen today.
  std::string sets = farmSave(2) + " --set decoNotificationCount=3 --set invitationNotificationCount=3";
  // With exceptions turned off, output that does not parse gives a value that is not an array, and
  // the word for that table is left out.
  const auto sales = nlohmann::json::parse(testsupport::runMirelctl("tables get Sales").out, nullptr, false);
  if (sales.is_array() && !sales.empty()) sets += " --set saleDate=" + sales.back().value("updated_at", "");
  const auto roulette = nlohmann::json::parse(testsupport::runMirelctl("tables get DecoRoulette").out, nullptr, false);
  if (roulette.is_array() && !roulette.empty())
    sets += " --set lastAccessLimitedDecoSeriesID=" + std::to_string(roulette.front().value("series_id", 0));
  char today[32];
  const std::time_t now = std::time(nullptr);
  std::strftime(today, sizeof today, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
  // No space is added before the extra words, so a non-empty `more` must begin with one, or it
  // would run into the date.
  return sets + " --set lastFirstPaidSaleDate=" + today + more;
}

}  // namespace e2e
