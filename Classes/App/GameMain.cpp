#include "App/GameMain.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "App/AppPorts.h"
#include "App/VelloranAppDelegate.h"
#include "Data/UserData.h"
#include "Debug/DebugViewController.h"
#include "Data/UserLanguage.h"
#include "MiniGame/MiniGameRoster.h"
#include "MiniGame/MySingleTon.h"
#include "MiniGame/PaperToss.h"
#include "MiniGame/VivavIzazid.h"
#include "UILayers/RootNaviViewController.h"
#include "User.h"
#include "Util/VLUtil.h"
#include "crypto/Random.h"
#include "crypto/Uuid.h"
#include "engine/AppWindow.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/FontRegistry.h"
#include "engine/HeadlessClock.h"
#include "engine/Resources.h"
#include "engine/ScriptDriver.h"
#include "foundation/Bundle.h"
#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/Locale.h"
#include "foundation/Log.h"
#include "foundation/Plist.h"
#include "foundation/RunLoop.h"
#include "foundation/Settings.h"
#include "foundation/Url.h"
#include "services/Application.h"
#include "ui/View.h"
#include "ui/ViewController.h"

#ifndef MIREL_RESOURCES_DIR
#define MIREL_RESOURCES_DIR "resources"
#endif

std::filesystem::path gameResourcesFolder() {
  if (const char* env = std::getenv("MIREL_RESOURCES"); env && *env) return env;
  return MIREL_RESOURCES_DIR;
}

void setUpGameResources(const std::filesystem::path& folder) {
  VLUtil::usePackageFolders({folder});
  // The font cut follows the player's language; Chinese keeps its script ("zh-Hans", "zh-Hant").
  UserLanguage language;
  std::string code = language.prefix();
  if (code == "zh") {
    auto preferred = fnd::Locale::preferredLanguages();
    code = !preferred.empty() && preferred[0].rfind("zh-Hant", 0) == 0 ? "zh-Hant" : "zh-Hans";
  }
  eng::FontRegistry::shared().setLanguage(code);
  fnd::Bundle::main().setLanguage(code);
  // A new player record is named after the default farm name in the player's language.
  UserData::Environment environment;
  environment.defaultFarmName = [] { return fnd::localized("fa1_text2"); };
  // ... and carries the version of the table set in the package, read from the package's own
  // "PlistVersion.plist" (the table store may not exist yet when the record is made).
  environment.packageVersion = []() -> std::optional<std::vector<int32_t>> {
    auto found = eng::resolveResource("PlistVersion.plist");
    if (!found) {
      fnd::logWarning("app", "the package has no PlistVersion.plist; a new record gets table version 0.0.0");
      return std::nullopt;
    }
    auto bytes = fnd::files::readAll(found->path);
    auto rows = bytes ? fnd::plist::parse(*bytes) : std::nullopt;
    if (!rows || !rows->isArray()) {
      fnd::logError("app", found->path.string(), " is not an array of rows; a new record gets table version 0.0.0");
      return std::nullopt;
    }
    return UserData::versionFromRows(*rows->array());
  };
  UserData::setEnvironment(std::move(environment));
}

namespace {

void chooseFolders(const GameOptions& options) {
  if (options.home) ::setenv("MIREL_HOME", options.home->c_str(), 1);
  if (options.settings) ::setenv("MIREL_SETTINGS", options.settings->c_str(), 1);
  if (options.home || options.settings) fnd::Settings::shared().reload();
}

// The maintainers' way into a round without the farm's menus: the player's foods and guests
// built from the tables, the round of the type in place of the first scene.
void openMiniGame(int type) {
  User* user = VLUtil::sharedUser();
  if (!user || !user->status()) {
    fnd::logError("mirel", "no player: the mini-game is not opened");
    return;
  }
  if (user->selectedFood().count() == 0) user->setSelectedFood(fnd::Value::array({101, 201, 301}));
  // The event record first, as the farm has it before its mini-game menu: the roster of an event
  // round holds the event's special food only once the record names it.
  if (type != 0) VivavIzazid::isNewSale();
  // The foods' and guests' pictures, which the farm has loaded when it builds the lists.
  MySingleTon::loadAllTexture();
  MiniGameRoster::build(user, type != 0);
  // The rounds thrown from the player's stock (normal and event snack toss) need a cake, a pastry
  // and a sweet, as the stage and event pages ask before they open one: without them the round
  // would end at once with every plate empty.
  if (type == 0 || type == 1) {
    if (const char* missing = MiniGameRoster::missingFoodGroup(*user, *user->status())) {
      fnd::logError("mirel", "the mini-game round is not opened: ", fnd::localized(missing), ". ",
                    fnd::localized("mini_text48"), " (harvest them on the farm first)");
      return;
    }
    // The foods thrown: the chosen ones while the player holds them, else the first held of each kind.
    const std::array<int, 3> held = MiniGameRoster::firstHeldFoods(*user, *user->status());
    const fnd::Value chosen = user->selectedFood();
    bool holdsChosen = chosen.array() && chosen.array()->size() == 3;
    if (holdsChosen)
      for (const fnd::Value& id : *chosen.array())
        holdsChosen = holdsChosen && user->status()->foodPossession().get(fnd::Value(std::to_string(id.intValue()))).intValue() > 0;
    if (!holdsChosen) user->setSelectedFood(fnd::Value::array({held[0], held[1], held[2]}));
    // The stock before the round, as the food selection keeps it: the result counts the foods
    // thrown from it, and the regret pill gives it back.
    fnd::Dict stock;
    for (const fnd::Value& id : *user->selectedFood().array()) {
      const fnd::Value key(std::to_string(id.intValue()));
      stock.set(key, fnd::Value(user->status()->foodPossession().get(key).intValue()));
    }
    user->setRegretDrug(fnd::Value(std::move(stock)));
  }
  eng::Director& director = eng::Director::shared();
  fnd::RefPtr<eng::Scene> round =
      VivavIzazid::isPaperTossType(type) ? PaperToss::sceneWithType(type) : VivavIzazid::sceneWithType(type);
  if (director.runningScene() || director.sceneCount() > 0) director.replaceScene(round.get());
  else director.runWithScene(round.get());
}

// The maintainers' way into the debug panel: the player in debug mode, the panel over the farm
// under its navigation bar; its Done saves the player and closes it.
void openDebugPanel() {
  UserData* data = VLUtil::sharedUserData();
  RootNaviViewController* root = RootNaviViewController::ofRunningGame();
  if (!data || !root) {
    fnd::logError("mirel", "no player: the debug panel is not opened");
    return;
  }
  data->setDebugMode(true);
  fnd::RefPtr<DebugViewController> panel = DebugViewController::create();
  if (!panel) return;
  auto nav = fnd::makeRef<ui::NavigationController>(panel.get());
  panel->delegate = [panel = panel.get()] {
    if (ui::NavigationController* shown = panel->navigationController()) shown->dismissViewController(true);
    fnd::logInfo("mirel", "the debug panel is closed");
  };
  root->presentViewController(nav.get(), true);
  fnd::logInfo("mirel", "the debug panel is open");
}

// A headless run asked to end (SIGTERM, SIGINT, SIGHUP: a time limit, Ctrl+C, a closed terminal)
// stops stepping and ends as at the end of its frames: the game terminates and saves. A window
// hears these through its window system, as a close.
volatile std::sig_atomic_t stopSignal = 0;
void noteStopSignal(int signal) { stopSignal = signal; }

int runHeadless(const GameOptions& options, eng::HeadlessClock& clock, const VelloranAppDelegate& delegate) {
  svc::Application& app = svc::Application::shared();
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, noteStopSignal);
  eng::HeadlessRunner runner(&clock);
  runner.setSkipUnchangedFrames(true);
  auto drain = [] { fnd::RunLoop::main().drain(); };
  auto step = [&](int n, bool draw = true) {
    for (int i = 0; i < n && !stopSignal; ++i) {
      drain();
      app.tick();
      runner.stepFrames(1, draw);
    }
  };
  app.launch();
  drain();
  if (options.miniGame) openMiniGame(*options.miniGame);
  if (options.debugPanel) openDebugPanel();
  if (options.script) {
    eng::ScriptHooks hooks;
    hooks.stepFrames = [&](int n) { step(n); };
    hooks.advance = [&](double seconds) { step(eng::HeadlessClock::framesIn(seconds), false); };
    // Requests run in real time while headless frames run as fast as they can: settling runs
    // frames, a moment apart, until no transfer or background job is left and the main queue is
    // empty, so that a script sees the replies of what it opened.
    hooks.settle = [&](double seconds) {
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
      int quiet = 0;
      while (quiet < 3 && !stopSignal && std::chrono::steady_clock::now() < giveUp) {
        step(1);
        const bool busy = fnd::URLSession::transfersInFlight() > 0 || fnd::dispatch::backgroundJobsInFlight() > 0 ||
                          fnd::RunLoop::main().pending() > 0;
        quiet = busy ? 0 : quiet + 1;
        if (busy) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      step(1);
    };
    hooks.background = [&] { app.enterBackground(); drain(); };
    hooks.foreground = [&] { app.enterForeground(); drain(); };
    hooks.typeKey = [](const std::string& key) {
      ui::EngineHostView& host = ui::EngineHostView::shared();
      if (key == "\n") return host.typeReturn();
      if (key == "\b") return host.typeBackspace();
      return host.typeText(key);
    };
    hooks.screenshot = [&](const std::string& path) {
      step(1);
      return runner.capturePNG(path);
    };
    hooks.stopped = [] { return stopSignal != 0; };
    eng::ScriptDriver driver(std::move(hooks));
    std::string error;
    if (!driver.loadFile(*options.script, &error) || !driver.run(&error)) {
      std::fprintf(stderr, "mirel: script %s: %s\n", options.script->c_str(), error.c_str());
      app.terminate();
      return 1;
    }
  }
  if (!options.script || options.frames > 0) step(options.frames > 0 ? options.frames : 120);
  int status = 0;
  if (options.screenshot && !stopSignal) {
    if (runner.capturePNG(*options.screenshot)) {
      std::printf("mirel: screenshot written to %s\n", options.screenshot->c_str());
    } else {
      std::fprintf(stderr, "mirel: the screenshot could not be written to %s\n", options.screenshot->c_str());
      status = 1;
    }
  }
  app.terminate();
  drain();
  if (stopSignal) {
    std::fprintf(stderr, "mirel: ended by signal %d, as at the end of the run\n", int(stopSignal));
    status = 128 + stopSignal;
  }
  if (delegate.exitSaveFailed()) {
    std::fprintf(stderr, "mirel: the game could not be saved at exit; the previous save stands\n");
    status = kExitSaveFailedStatus;
  }
  return status;
}

// A desktop session to open a window on: an X or Wayland display, or a video driver chosen on
// purpose. Without one the window system would fall back to drawing nowhere.
bool hasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

int runWindow(const GameOptions& options) {
  svc::Application& app = svc::Application::shared();
  if (!hasDisplay()) return -1;
  eng::AppWindow window;
  if (!window.open("mirel")) return -1;
  window.setHooks({[&] { app.resignActive(); }, [&] { app.becomeActive(); }, [&] { app.enterBackground(); },
                   [&] { app.enterForeground(); }, [&] { app.terminate(); }});
  // The keyboard types into the text field being edited.
  ui::EngineHostView::shared().attachWindow(window);
  app.launch();
  // The round in place of the first scene, as headless: once the launch's queued work has run.
  if (options.miniGame) {
    fnd::RunLoop::main().drain();
    openMiniGame(*options.miniGame);
  }
  if (options.debugPanel) openDebugPanel();
  int status = window.run();
  if (app.state() != svc::ApplicationState::Terminated) app.terminate();
  return status;
}

}  // namespace

int runGame(const GameOptions& options) {
#if defined(__GLIBC__)
  // Large blocks (pictures' pixels, a frame, a decoding's buffers) each get pages of their own
  // that go back to the system when freed. Left to itself, glibc raises this threshold as such
  // blocks are freed and keeps the later ones in its heaps, the picture maker's thread's among
  // them, where the pages a freed picture or buffer leaves stay held: about 6 MB on an idle full
  // farm. Set before any thread starts.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  // A file-size limit must not kill the game in the middle of a save: the write then fails with
  // a logged error and the old save stands.
  std::signal(SIGXFSZ, SIG_IGN);
  const bool headless = options.runsHeadless();
  // A run without a window has no player to ask or hear: the services and the audio engine know
  // it by this variable.
  if (headless) setenv("MIREL_HEADLESS", "1", 1);
  // A script is read before anything starts, so a missing or broken one changes nothing.
  if (options.script) {
    std::vector<eng::ScriptCommand> commands;
    std::string error;
    std::ifstream in(*options.script, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "mirel: cannot read the script %s\n", options.script->c_str());
      return kBadScriptStatus;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!eng::ScriptDriver::parse(text.str(), commands, &error)) {
      std::fprintf(stderr, "mirel: script %s: %s\n", options.script->c_str(), error.c_str());
      return kBadScriptStatus;
    }
  }
  chooseFolders(options);
  // The save is encrypted with this key: a malformed one must not leave the shipped test key in
  // its place.
  if (fnd::Settings::shared().isRefused("cipher_key")) {
    fnd::logError("app", "the setting \"cipher_key\" of ", fnd::Settings::shared().sourcePath().string(),
                  " is malformed; the game does not start");
    std::fprintf(stderr, "mirel: the setting \"cipher_key\" is malformed (24 printable characters without blanks);"
                         " the game does not start, so that no save is written with another key\n");
    return kBadSettingsStatus;
  }
  // One game at a time on a data folder: two would each save over the other's grants. The lock
  // goes with the process, however it ends.
  std::string lockError;
  const std::unique_ptr<fnd::FolderLock> folderLock =
      fnd::FolderLock::acquire(fnd::files::home(), kFolderLockName, &lockError);
  if (!folderLock) {
    const std::string text = "Another game of mirel is running on the data folder " + fnd::files::home().string() +
                             " (" + lockError + "). This one does not start, so that neither overwrites the other's save.";
    fnd::logError("app", text);
    std::fprintf(stderr, "mirel: %s\n", text.c_str());
    if (!headless && hasDisplay()) eng::AppWindow::showErrorMessage("mirel", text);
    return kFolderInUseStatus;
  }
  // Headless, every "now" of the game is read from one clock that only the frames and the
  // script move, from a fixed start, and the random service starts from a fixed seed: the same
  // script makes the same save and the same pictures on any machine. --clock starts that clock
  // elsewhere (at the system's time, for a run against a real server, which checks the requests'
  // time stamps). With the real clock the random service starts from the system's entropy, as in
  // the window: a run against a real server is no replay, and two fresh installs must not share
  // one device id (the UUID is drawn from the service).
  std::optional<eng::HeadlessClock> clock;
  if (headless) {
    const double start = options.clockNow ? fnd::Clock::shared().now().unix() : options.clockStart.value_or(kHeadlessStartUnix);
    clock.emplace(std::make_shared<fnd::ManualClock>(fnd::Date::fromUnix(start)));
    if (options.clockNow) cry::Random::shared().seedFromEntropy();
    else cry::Random::shared().seed(kHeadlessRandomSeed);
    cry::drawUuidsFromRandom(true);
  }
  eng::Director::shared().configure(eng::DeviceProfile::fromEnvironment());
  const std::filesystem::path resources = gameResourcesFolder();
  if (!std::filesystem::is_directory(resources))
    fnd::logWarning("app", "no resources folder at ", resources.string(), " (set MIREL_RESOURCES)");
  setUpGameResources(resources);

  auto ports = std::make_unique<AppPorts>();
  ports->startPastTheTitle = options.farm || options.debugPanel;
  VelloranAppDelegate delegate(std::move(ports));
  svc::Application::shared().setDelegate(&delegate);
  int status = 0;
  if (headless) {
    status = runHeadless(options, *clock, delegate);
  } else {
    status = runWindow(options);
    if (status < 0) {
      std::fprintf(stderr, "mirel: no display found; use --headless (see --help)\n");
      status = kNoDisplayStatus;
    }
  }
  // The background threads (the launch's registration and reminder, list downloads, log lines)
  // finish before the delegate goes. A server that answers nothing does not hold the exit: after
  // a moment's grace every transfer still waiting is stopped, and the threads end with it.
  fnd::URLSession::stopAllTransfers(/*graceSeconds=*/2);
  fnd::dispatch::waitForBackgroundWork(35);
  fnd::RunLoop::main().drain();
  svc::Application::shared().setDelegate(nullptr);
  // The audio device closes here, while SDL is still up, not in the static destructors at exit.
  eng::AudioEngine::shared().setBackend(nullptr);
  if (headless) cry::drawUuidsFromRandom(false);
  return status;
}
