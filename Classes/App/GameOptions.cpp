#include "App/GameOptions.h"

#include <charconv>

#include "engine/ScriptDriver.h"
#include "foundation/DateFormatter.h"

namespace {

// "--clock now" or "--clock YYYY-MM-DDTHH:MM:SSZ" (UTC): where a headless run's clock starts.
bool parseClock(const std::string& text, GameOptions& out) {
  if (text == "now") {
    out.clockNow = true;
    out.clockStart.reset();
    return true;
  }
  static const fnd::DateFormatter utc("yyyy-MM-dd'T'HH:mm:ss'Z'", fnd::TimeZone::gmt(), fnd::Locale::named("en_US_POSIX"));
  if (text.size() != 20) return false;
  auto date = utc.parse(text);
  if (!date) return false;
  out.clockNow = false;
  out.clockStart = date->unix();
  return true;
}

}  // namespace

bool GameOptions::parse(const std::vector<std::string>& args, GameOptions& out, std::string* error) {
  out = GameOptions{};
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    return false;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::optional<std::string>& into) {
      if (i + 1 >= args.size() || args[i + 1].empty()) return false;
      into = args[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--version") {
      out.version = true;
    } else if (a == "--headless") {
      out.headless = true;
    } else if (a == "--frames") {
      std::optional<std::string> text;
      if (!value(text)) return fail("--frames needs a number");
      int n = 0;
      auto [p, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
      if (ec != std::errc() || p != text->data() + text->size() || n <= 0) return fail("--frames needs a positive number");
      out.frames = n;
    } else if (a == "--screenshot") {
      // The file name may be left out.
      if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-') out.screenshot = args[++i];
      else out.screenshot = "mirel-screenshot.png";
    } else if (a == "--script") {
      if (!value(out.script)) return fail("--script needs a file name");
    } else if (a == "--minigame") {
      std::optional<std::string> text;
      if (!value(text)) return fail("--minigame needs a round type");
      int n = -1;
      auto [p, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
      if (ec != std::errc() || p != text->data() + text->size() || n < 0 || n > 6)
        return fail("--minigame needs a round type from 0 to 6");
      out.miniGame = n;
      out.headless = true;
    } else if (a == "--farm") {
      out.farm = true;
      out.headless = true;
    } else if (a == "--debug-panel") {
      out.debugPanel = true;
    } else if (a == "--clock") {
      std::optional<std::string> text;
      if (!value(text) || !parseClock(*text, out)) return fail("--clock needs now or a UTC time YYYY-MM-DDTHH:MM:SSZ");
    } else if (a == "--window") {
      out.window = true;
    } else if (a == "--home") {
      if (!value(out.home)) return fail("--home needs a folder");
    } else if (a == "--settings") {
      if (!value(out.settings)) return fail("--settings needs a file name");
    } else {
      return fail("unknown option: " + a);
    }
  }
  // In a window the game keeps the system's clock.
  if ((out.clockNow || out.clockStart) && !out.runsHeadless())
    return fail("--clock is for headless runs (--headless, --script, --screenshot, --farm, --minigame)");
  return true;
}

std::string GameOptions::usage() {
  return std::string("usage: mirel [options]\n") +
         "  (no options)          open a window when a display exists and start the game\n"
         "  --headless            run without a window (no display needed)\n"
         "  --frames N            headless: run N frames of 1/60 s (default 120)\n"
         "  --screenshot [FILE]   write the last frame as a PNG file (runs headless;\n"
         "                        default mirel-screenshot.png)\n"
         "  --script FILE         drive the game with a script (tap, drag, frames, wait, advance,\n"
         "                        background, foreground, text, screenshot, dump); implies --headless\n"
         "  --minigame TYPE       open a mini-game round of a type after launch (snack toss: 0 normal,\n"
         "                        1 event, 2 paid event, 3 paid tutorial; paper toss: 4 event,\n"
         "                        5 paid, 6 paid tutorial); implies --headless. Types 0 and 1\n"
         "                        throw the player's own stock: they open only for a player who\n"
         "                        holds a cake, a pastry and a sweet (the log says what is missing)\n"
         "  --farm                start past the title, on the farm (or where a new player\n"
         "                        starts), as Play leads there; implies --headless\n"
         "  --debug-panel         open the debug panel over the farm (the player is put in debug\n"
         "                        mode; Done saves and closes it); headless or in the window\n"
         "  --clock now|TIME      headless: start the game's clock at the system's time, or at\n"
         "                        TIME (UTC, YYYY-MM-DDTHH:MM:SSZ), instead of the fixed start\n"
         "  --window              open the window even so (with --farm: the farm in a window;\n"
         "                        with --minigame: the round in a window)\n"
         "  --home DIR            keep the save, preferences and downloads in DIR\n"
         "  --settings FILE       read the settings (hosts, service keys) from FILE\n"
         "  --version             the version\n"
         "  --help                this text\n"
         "In the window: the left mouse button is a finger (press, drag, lift); the wheel pinches\n"
         "(zooms) about the pointer; Ctrl + left drag pinches with a second finger mirrored about\n"
         "the window's centre. The window opens as large as fits the screen with room left for a\n"
         "title bar and a panel, in the game's aspect; resized, the picture keeps that aspect, and\n"
         "the window never grows past the screen's usable area. Escape is the top window's close\n"
         "or cancel button (a dialog's No or Cancel, a page's X; in a text field being edited, it\n"
         "ends the editing without sending); Return sends the field's text.\n"
         "The game keeps playing while another window has the focus; it pauses (the phone's\n"
         "\"resign active\") only while its window is hidden: minimised, or moved off every screen.\n"
         "A click on the window when it does not have the focus acts as any other click.\n"
         "The screen: MIREL_DEVICE=phone|phone-retina|phone-568 chooses a phone of 480 x 320 points\n"
         "at one or two pixels a point, or the wider phone of 568 x 320 points at two (the default is\n"
         "phone-retina); pad and pad-retina are the 1024 x 768 tablet. MIREL_HOME chooses the data\n"
         "folder as --home does.\n"
         "Resources come from $MIREL_RESOURCES, else the build's resources folder.\n"
         "Headless, the game's clock starts at 2013-06-01 09:05:00 UTC (or where --clock says) and\n"
         "moves only with the frames and the script's advance; the random draws start from a fixed\n"
         "seed, so one script gives the same save and pictures on every machine (with the same TZ\n"
         "and LANG and the fixed clock). A run against a real server wants --clock now: requests\n"
         "are signed with the game's time, and the random draws start from the system's entropy.\n"
         "The device id (the UUID a fresh install makes and registers) is one of those draws: the\n"
         "same fixed id on every headless install with the fixed clock or --clock TIME, a random one\n"
         "of its own with --clock now and in the window.\n"
         "\nScript commands (--script FILE):\n" +
         eng::ScriptDriver::syntax();
}
