/*
 * Plays a small text script against the running engine, one command per line. Parsing turns the
 * whole text into a list of checked commands or fails at the first bad line, so execution can
 * index a command's numbers without testing them again. Running walks the list in order: touch
 * commands queue touches on the shared director's view, and frames stepped through the hooks let
 * the scene act on them. Everything that belongs to the application, such as the clock, keyboard,
 * screenshots and leaving or returning, is reached through optional hooks. A command whose hook is
 * absent stops the run with an error naming its script line.
 */
#include "engine/ScriptDriver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/AppWindow.h"
#include "engine/Director.h"
#include "engine/EngineView.h"
#include "engine/HeadlessClock.h"
#include "engine/TextLayout.h"
#include "foundation/Log.h"

namespace eng {

// This text is written by hand beside the table of commands and the code that executes them, so a
// new command or a changed argument has to be entered in all three places.
const char* ScriptDriver::syntax() {
  return "One command a line; '#' starts a comment. Points are engine points (origin bottom left);\n"
         "a frame is 1/60 s.\n"
         "  tap X Y [HOLD]              touch down, HOLD frames (default 1), up, one more frame\n"
         "  down ID X Y | move ID X Y | up ID [X Y] | cancel ID\n"
         "                              one finger phase, delivered with the next frame\n"
         "  drag X1 Y1 X2 Y2 FRAMES     down, FRAMES even moves to the end point, up\n"
         "  pinch CX CY FROM TO FRAMES  two fingers about (CX, CY), their distance going from\n"
         "                              FROM to TO points over FRAMES frames, then both up\n"
         "  frames N                    run N frames\n"
         "  wait SECONDS                run frames for that long (whole frames)\n"
         "  advance SECONDS             run frames for that long without drawing them (quick: a\n"
         "                              game day takes seconds); every timer runs as it would\n"
         "  settle SECONDS              run frames until no request is in flight and its reply has\n"
         "                              run, for at most SECONDS of real time (headless frames run\n"
         "                              faster than a server answers)\n"
         "  background | foreground     the application leaves / comes back\n"
         "  text STRING                 type STRING (the rest of the line; '#' still starts a\n"
         "                              comment) into the text field being edited, a key at a\n"
         "                              time: \\n is the return key, \\b backspace, \\\\ a backslash;\n"
         "                              then one frame\n"
         "  screenshot PATH             write the next drawn frame as a PNG file\n"
         "  dump [PATH]                 the running scene as JSON, each node with its screen box\n"
         "                              [x, y, width, height] in engine points (to PATH, else the log)\n";
}

// Only the two time hooks are filled in here. Commands such as screenshot, settle or text then
// fail with their own message in execute. The lambdas keep a reference to the clock, so it must
// outlive the hooks.
ScriptHooks ScriptHooks::headless(HeadlessClock& clock) {
  ScriptHooks h;
  h.stepFrames = [&clock](int n) { clock.stepFrames(n); };
  h.advance = [&clock](double s) { clock.advance(s); };
  return h;
}

ScriptHooks ScriptHooks::headless(HeadlessClock& clock, HeadlessRunner& runner) {
  ScriptHooks h;
  // A runner made with this clock moves it itself; any other runner only ticks the director.
  const bool owns = runner.clock() == &clock;
  // Frames go one at a time so that, for a runner without this clock, the clock moves by one frame
  // before each tick rather than by the whole span at once. Both objects are captured by reference
  // and must outlive the hooks.
  h.stepFrames = [&clock, &runner, owns](int n) {
    for (int i = 0; i < n; ++i) {
      if (!owns) clock.advanceWallClock(HeadlessClock::kFrame);
      runner.stepFrames(1);
    }
  };
  // The same loop as stepFrames over the frames that fit in s, but with false passed to the runner
  // so that the frames are not drawn.
  h.advance = [&clock, &runner, owns](double s) {
    for (int i = HeadlessClock::framesIn(s); i > 0; --i) {
      if (!owns) clock.advanceWallClock(HeadlessClock::kFrame);
      runner.stepFrames(1, false);
    }
  };
  h.screenshot = [&runner](const std::string& path) { return runner.capturePNG(path); };
  return h;
}

namespace {

// 30 days of 86400 seconds. At 60 frames a second that is 155520000 frames, which still fits in an
// int when wait converts the time to a count.
constexpr double kMaxScriptSeconds = 2592000;
constexpr double kMaxSettleSeconds = 600;

// How many arguments a command takes and of which sort. The two number limits are read only when
// pathArgs is 0; otherwise the arguments are taken as text.
struct CommandShape {
  const char* name;
  ScriptCommand::Kind kind;
  int minNumbers, maxNumbers;
  int pathArgs;  // 0 none, 1 required, 2 optional, 3 the rest of the line (required)
};

// Names are matched exactly, case included. A range of counts cannot express a gap, so up is
// listed as 1 to 3 and parse turns down the count of 2 afterwards.
const CommandShape kCommands[] = {
    {"tap", ScriptCommand::Kind::Tap, 2, 3, 0},
    {"down", ScriptCommand::Kind::Down, 3, 3, 0},
    {"move", ScriptCommand::Kind::Move, 3, 3, 0},
    {"up", ScriptCommand::Kind::Up, 1, 3, 0},
    {"cancel", ScriptCommand::Kind::Cancel, 1, 1, 0},
    {"drag", ScriptCommand::Kind::Drag, 5, 5, 0},
    {"pinch", ScriptCommand::Kind::Pinch, 5, 5, 0},
    {"frames", ScriptCommand::Kind::Frames, 1, 1, 0},
    {"wait", ScriptCommand::Kind::Wait, 1, 1, 0},
    {"advance", ScriptCommand::Kind::Advance, 1, 1, 0},
    {"settle", ScriptCommand::Kind::Settle, 1, 1, 0},
    {"background", ScriptCommand::Kind::Background, 0, 0, 0},
    {"foreground", ScriptCommand::Kind::Foreground, 0, 0, 0},
    {"text", ScriptCommand::Kind::Text, 0, 0, 3},
    {"screenshot", ScriptCommand::Kind::Screenshot, 0, 0, 1},
    {"dump", ScriptCommand::Kind::Dump, 0, 0, 2},
};

// Accepts a word only when all of it is a finite number: "12px" leaves characters unread and
// fails, and "inf" and "nan", which from_chars would take, are refused by the last test.
bool parseNumber(std::string_view s, double& out) {
  if (s.empty()) return false;
  // from_chars does not accept a leading plus sign, so it is dropped first. A lone "+" leaves
  // nothing to read and fails.
  if (s.front() == '+') s.remove_prefix(1);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// "\n" is the return key, "\b" the backspace key, "\\" a backslash; any other backslash stands
// as written.
std::string unescapeTyped(const std::string& written) {
  std::string out;
  for (size_t i = 0; i < written.size(); ++i) {
    // On the last character there is no next one; the zero stands in for it, so a backslash ending
    // the string is kept as written.
    const char next = i + 1 < written.size() ? written[i + 1] : '\0';
    if (written[i] == '\\' && (next == 'n' || next == 'b' || next == '\\')) {
      out += next == 'n' ? '\n' : next == 'b' ? '\b' : '\\';
      // Skips the character just consumed, so it cannot begin another escape: two backslashes
      // followed by n give one backslash and the letter n, not a return key.
      ++i;
    } else {
      out += written[i];
    }
  }
  return out;
}

// Shared by parse and execute, so a command that fails while running is reported by script line
// just as a syntax error is.
std::string lineError(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

}  // namespace

ScriptDriver::ScriptDriver(ScriptHooks hooks) : hooks_(std::move(hooks)) {}

// Commands gather in a local list and reach out only when every line is good; on failure out is
// untouched and error, which may be null, describes the first bad line.
bool ScriptDriver::parse(std::string_view text, std::vector<ScriptCommand>& out, std::string* error) {
  std::vector<ScriptCommand> cmds;
  int lineNo = 0;
  size_t pos = 0;
  // The comparison includes the end so that a text ending in a newline, or an empty one, still
  // gets a last pass over an empty line. The loop then leaves through the breaks that test end
  // against the text's size.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    // The comment goes before the line is split, so no argument can contain a '#', not even a path
    // or typed text. Lines left blank are skipped but still counted, which keeps reported line
    // numbers true to the script.
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) {
      if (end == text.size()) break;
      continue;
    }
    const CommandShape* shape = nullptr;
    for (const CommandShape& s : kCommands)
      if (words[0] == s.name) shape = &s;
    auto fail = [&](const std::string& what) {
      if (error) *error = lineError(lineNo, what);
      return false;
    };
    if (!shape) return fail("unknown command \"" + words[0] + "\"");
    ScriptCommand c;
    c.kind = shape->kind;
    c.line = lineNo;
    size_t args = words.size() - 1;
    if (shape->pathArgs == 3) {
      // The words after the command with the spaces between them as written.
      if (args == 0) return fail(std::string(shape->name) + " needs a string");
      // The search starts past the command word, so in "text text" the second word is found rather
      // than the command itself. Spaces between words survive, while trailing blanks and the
      // carriage return of a Windows line ending are cut off.
      const size_t from = line.find(words[1], line.find(words[0]) + words[0].size());
      c.text = unescapeTyped(line.substr(from, line.find_last_not_of(" \t\r") + 1 - from));
    } else if (shape->pathArgs) {
      if (args > 1) return fail(std::string(shape->name) + " takes one path");
      if (args == 0 && shape->pathArgs == 1) return fail(std::string(shape->name) + " needs a path");
      if (args == 1) c.text = words[1];
    } else {
      // This check is what makes the fixed indexes into c.numbers valid, both in the switch below
      // and in execute.
      if (static_cast<int>(args) < shape->minNumbers || static_cast<int>(args) > shape->maxNumbers) {
        std::string count = shape->minNumbers == shape->maxNumbers
                                ? std::to_string(shape->minNumbers)
                                : std::to_string(shape->minNumbers) + " to " + std::to_string(shape->maxNumbers);
        if (shape->maxNumbers == 0) return fail(std::string(shape->name) + " takes no arguments");
        return fail(std::string(shape->name) + " needs " + count + (shape->maxNumbers == 1 ? " number" : " numbers"));
      }
      for (size_t i = 1; i < words.size(); ++i) {
        double v;
        if (!parseNumber(words[i], v)) return fail("\"" + words[i] + "\" is not a number");
        c.numbers.push_back(v);
      }
    }
    // Counts must be whole and not negative; times not negative.
    auto wholeAt = [&](size_t i, bool positive) {
      double v = c.numbers[i];
      return v == std::floor(v) && v >= (positive ? 1 : 0) && v <= 1e7;
    };
    switch (c.kind) {
      case ScriptCommand::Kind::Tap:
        // A hold of 0 is accepted here; execute raises it to one frame.
        if (c.numbers.size() == 3 && !wholeAt(2, false)) return fail("the hold must be a whole number of frames");
        break;
      case ScriptCommand::Kind::Down:
      case ScriptCommand::Kind::Move:
      case ScriptCommand::Kind::Up:
      case ScriptCommand::Kind::Cancel:
        if (!wholeAt(0, false)) return fail("a touch id must be a whole number");
        // Two numbers would be an id and half a point, which the table's range of 1 to 3 lets
        // through.
        if (c.kind == ScriptCommand::Kind::Up && c.numbers.size() == 2) return fail("up needs an id, or an id and a point");
        break;
      case ScriptCommand::Kind::Drag:
      case ScriptCommand::Kind::Pinch:
        if (!wholeAt(4, true)) return fail("the frame count must be a whole number of at least 1");
        if (c.kind == ScriptCommand::Kind::Pinch && (c.numbers[2] <= 0 || c.numbers[3] <= 0))
          return fail("pinch distances must be above 0");
        break;
      case ScriptCommand::Kind::Frames:
        if (!wholeAt(0, false)) return fail("frames needs a whole number, 0 or more");
        break;
      case ScriptCommand::Kind::Wait:
      case ScriptCommand::Kind::Advance:
        if (c.numbers[0] < 0) return fail("the time must be 0 or more seconds");
        // Both run every frame of the time (undrawn for advance): a month at most.
        if (c.numbers[0] > kMaxScriptSeconds) return fail("the time must be at most 2592000 seconds (30 days)");
        break;
      case ScriptCommand::Kind::Settle:
        if (c.numbers[0] < 0 || c.numbers[0] > kMaxSettleSeconds) return fail("settle waits 0 to 600 seconds");
        break;
      default:
        break;
    }
    cmds.push_back(std::move(c));
    if (end == text.size()) break;
  }
  // Reached only when no line failed, so the caller never receives part of a script.
  out = std::move(cmds);
  return true;
}

// A script that fails to parse leaves the commands loaded earlier in place.
bool ScriptDriver::load(std::string_view text, std::string* error) {
  std::vector<ScriptCommand> cmds;
  if (!parse(text, cmds, error)) return false;
  commands_ = std::move(cmds);
  return true;
}

// The bytes are read unconverted, since parse copes with either line ending. An empty file loads
// as a script with no commands, and running that succeeds.
bool ScriptDriver::loadFile(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + path.string();
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return load(ss.str(), error);
}

// Takes engine points and converts them to the view's own coordinates. The touch is only queued:
// the caller has to step a frame before the scene sees it.
void ScriptDriver::touch(int phase, int id, Vec2 p) {
  Director& d = Director::shared();
  d.view().queueTouch(static_cast<TouchPhase>(phase), id, d.engineToView(p));
}

// A count of 0 does nothing, which is how "frames 0" or a wait that rounds to no frame passes
// without calling the hook.
void ScriptDriver::frames(int n) {
  if (n > 0 && hooks_.stepFrames) hooks_.stepFrames(n);
}

// Only the frame stepper is demanded up front, as other hooks matter only if a command needs them.
// The stopped hook is asked between commands, so a long command finishes first, and stopping early
// counts as success.
bool ScriptDriver::run(std::string* error) {
  if (!hooks_.stepFrames) {
    if (error) *error = "no frame stepper";
    return false;
  }
  for (const ScriptCommand& c : commands_) {
    if (hooks_.stopped && hooks_.stopped()) break;
    if (!execute(c, error)) return false;
  }
  return true;
}

// Relies on parse having checked the counts and ranges in c.numbers; a command built by hand must
// keep to the same rules.
bool ScriptDriver::execute(const ScriptCommand& c, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = lineError(c.line, what);
    return false;
  };
  const auto& n = c.numbers;
  auto pt = [&](size_t i) { return Vec2(static_cast<float>(n[i]), static_cast<float>(n[i + 1])); };
  const int began = static_cast<int>(TouchPhase::Began), moved = static_cast<int>(TouchPhase::Moved),
            ended = static_cast<int>(TouchPhase::Ended), cancelled = static_cast<int>(TouchPhase::Cancelled);
  switch (c.kind) {
    // The touch is held for at least one frame so that the press is delivered before the release.
    // "tap 10 20 5" runs six frames: five with the finger down and one to deliver the release.
    case ScriptCommand::Kind::Tap: {
      int id = nextTouchId_++;
      int hold = n.size() == 3 ? static_cast<int>(n[2]) : 1;
      touch(began, id, pt(0));
      frames(std::max(hold, 1));
      touch(ended, id, pt(0));
      frames(1);
      return true;
    }
    case ScriptCommand::Kind::Down:
      touch(began, static_cast<int>(n[0]), pt(1));
      return true;
    case ScriptCommand::Kind::Move:
      touch(moved, static_cast<int>(n[0]), pt(1));
      return true;
    // Without a point the finger lifts where the view last has that touch. If the view knows no
    // touch with this id, the release is still queued, at a default point.
    case ScriptCommand::Kind::Up: {
      int id = static_cast<int>(n[0]);
      Vec2 p;
      if (n.size() == 3) {
        p = pt(1);
      } else if (Touch* t = Director::shared().view().touchWithId(id)) {
        p = t->location();
      }
      touch(ended, id, p);
      return true;
    }
    case ScriptCommand::Kind::Cancel: {
      int id = static_cast<int>(n[0]);
      Vec2 p;
      if (Touch* t = Director::shared().view().touchWithId(id)) p = t->location();
      touch(cancelled, id, p);
      return true;
    }
    // The press gets a frame of its own, then each move gets one. From x 0 to 100 in 4 frames the
    // moves land on 25, 50, 75 and 100, and with the press and release the command runs 6 frames.
    case ScriptCommand::Kind::Drag: {
      int id = nextTouchId_++;
      Vec2 a = pt(0), b = pt(2);
      int steps = static_cast<int>(n[4]);
      touch(began, id, a);
      frames(1);
      for (int i = 1; i <= steps; ++i) {
        // The cast to float matters: with whole numbers i / steps would be 0 until the last step.
        touch(moved, id, a + (b - a) * (static_cast<float>(i) / steps));
        frames(1);
      }
      touch(ended, id, b);
      frames(1);
      return true;
    }
    // Both fingers are queued before each frame, so the scene gets the pair together. They lie on
    // a horizontal line: a distance of 40 about x 100 puts them at 80 and 120. Going from 40 to 80
    // in 2 frames gives distances of 60 and 80.
    case ScriptCommand::Kind::Pinch: {
      int id1 = nextTouchId_++, id2 = nextTouchId_++;
      Vec2 centre = pt(0);
      float from = static_cast<float>(n[2]), to = static_cast<float>(n[3]);
      int steps = static_cast<int>(n[4]);
      auto fingers = [&](float dist, Vec2& l, Vec2& r) {
        l = centre - Vec2(dist / 2, 0);
        r = centre + Vec2(dist / 2, 0);
      };
      Vec2 l, r;
      fingers(from, l, r);
      touch(began, id1, l);
      touch(began, id2, r);
      frames(1);
      for (int i = 1; i <= steps; ++i) {
        fingers(from + (to - from) * (static_cast<float>(i) / steps), l, r);
        touch(moved, id1, l);
        touch(moved, id2, r);
        frames(1);
      }
      // l and r still hold the last step's positions, so the fingers lift where they stopped.
      touch(ended, id1, l);
      touch(ended, id2, r);
      frames(1);
      return true;
    }
    case ScriptCommand::Kind::Frames:
      frames(static_cast<int>(n[0]));
      return true;
    case ScriptCommand::Kind::Wait:
      // Rounds to the nearest frame: 0.02 s is 1.2 frames and runs 1, while 0.005 s is 0.3 and
      // runs none.
      frames(static_cast<int>(std::lround(n[0] * 60)));
      return true;
    case ScriptCommand::Kind::Advance:
      if (!hooks_.advance) return fail("advance: no clock to move");
      hooks_.advance(n[0]);
      return true;
    case ScriptCommand::Kind::Settle:
      if (!hooks_.settle) return fail("settle: the application provides no hook");
      hooks_.settle(n[0]);
      return true;
    case ScriptCommand::Kind::Background:
      if (!hooks_.background) return fail("background: the application provides no hook");
      hooks_.background();
      return true;
    case ScriptCommand::Kind::Foreground:
      if (!hooks_.foreground) return fail("foreground: the application provides no hook");
      hooks_.foreground();
      return true;
    case ScriptCommand::Kind::Text: {
      // The string is split by code point rather than by byte, so a letter of several UTF-8 bytes
      // arrives as one key. Keys accepted before a refusal stay typed.
      if (!hooks_.typeKey) return fail("text: the application provides no keyboard");
      // One key a character, as a player's keyboard sends them.
      for (char32_t key : text::decodeUTF8(c.text))
        if (!hooks_.typeKey(text::encodeUTF8(std::u32string(1, key)))) return fail("text: no text field is being edited");
      frames(1);
      return true;
    }
    case ScriptCommand::Kind::Screenshot:
      if (!hooks_.screenshot) return fail("screenshot: no renderer to capture");
      if (!hooks_.screenshot(c.text)) return fail("screenshot: could not write " + c.text);
      return true;
    case ScriptCommand::Kind::Dump: {
      Scene* s = Director::shared().runningScene();
      // With no running scene the output is the JSON value null, so a reader still gets valid
      // JSON.
      std::string json = s ? s->dumpJsonText(2) : std::string("null");
      // A dump hook takes over completely, path included; the log and the file below are used only
      // without one.
      if (hooks_.dump) {
        hooks_.dump(json, c.text);
        return true;
      }
      if (c.text.empty()) {
        fnd::logInfo("script", json);
        return true;
      }
      std::ofstream out(c.text, std::ios::binary | std::ios::trunc);
      // Testing the stream after writing also catches a file that failed to open, since output to
      // such a stream does nothing and leaves it failed.
      if (!(out << json << '\n')) return fail("dump: could not write " + c.text);
      return true;
    }
  }
  // Every case above returns, so this is reached only by a kind the switch does not list.
  return fail("unknown command");
}

}  // namespace eng
