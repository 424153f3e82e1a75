// Long plays, headless, as a player's session goes, and the memory they hold: the built game binary
// (or the one MIREL_LONG_PLAY_GAME names, to set two builds side by side) run through scripts
// that open every window a player meets and close each again. Two start on a save of the full
// farm (made by full_farm_save): one with a snack-toss round, one from the title through its
// options and help; each then walks the farm's windows. The third is a new player's tutorial to
// its level-up. Reported per play: its peak resident memory ("peak_MB", the most of the runs)
// and processor time ("cpu_ms"), as counters.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TutorialScript.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Every window of the full farm, in points of the phone (origin bottom left), from the gift the
// farm greets with: the quest list; the market and each of its six tabs, its flying friends,
// its basket shop (both tabs) and the jewel shop from there (both tabs, its cards scrolled); the
// first purchase offer from the HUD and the jewel shop behind it; the roulette hub and the
// premium roulette; the status menu, the picture book and its first chapter (a page turned);
// the gallery (its characters scrolled); the world map (its friends' lists have no server here,
// and say so); and the mini-game button's dialog (the full farm has no market found yet).
const Lines kFarmWindows = {
    "tap 240 110",
    "wait 1",
    "tap 30 200",
    "wait 1.5",
    "tap 458 298",
    "wait 1",
    "tap 452 28",
    "wait 1.5",
    "tap 85 240",
    "wait 1",
    "tap 147 240",
    "wait 1",
    "tap 209 240",
    "wait 1",
    "tap 271 240",
    "wait 1",
    "tap 333 240",
    "wait 1",
    "tap 395 240",
    "wait 1",
    "tap 372 36",
    "wait 1.5",
    "tap 450 290",
    "wait 1",
    "tap 34 31",
    "wait 1.5",
    "tap 198 240",
    "wait 1",
    "tap 282 240",
    "wait 1",
    "tap 452 293",
    "wait 1",
    "tap 443 33",
    "wait 1.5",
    "tap 282 237",
    "wait 1",
    "tap 198 240",
    "wait 1",
    "drag 400 130 100 130 20",
    "wait 1",
    "tap 452 293",
    "wait 1",
    "tap 452 296",
    "wait 1.5",
    "tap 240 80",
    "wait 1",
    "tap 452 293",
    "wait 1",
    "tap 390 29",
    "wait 1.5",
    "tap 240 165",
    "wait 1.5",
    "tap 446 286",
    "wait 1",
    "tap 73 266",
    "wait 1",
    "tap 240 250",
    "wait 1.5",
    "tap 80 180",
    "wait 1.5",
    "drag 400 160 80 160 20",
    "wait 1",
    "tap 466 308",
    "wait 1.5",
    "tap 452 293",
    "wait 1",
    "tap 73 266",
    "wait 1",
    "tap 336 180",
    "wait 1.5",
    "drag 400 160 80 160 20",
    "wait 1",
    "tap 462 302",
    "wait 1.5",
    "tap 73 266",
    "wait 1",
    "tap 144 180",
    "wait 2",
    "tap 240 110",
    "wait 1",
    "tap 446 286",
    "wait 2",
    "tap 36 28",
    "wait 1.5",
    "tap 240 110",
    "wait 1",
};

// A snack-toss round of the event, played out by its clock; its result (no server to send it
// to: kept for later), its card, and back to the farm.
const Lines kMiniGameRound = {
    "frames 120",
    "tap 240 110",
    "wait 31",
    "tap 456 24",
    "wait 1.5",
    "tap 294 110",
    "wait 1.5",
    "tap 233 72",
    "wait 1.5",
    "tap 240 106",
    "wait 8",
};

// The title's options and help (its page has no server to come from here, and says so), each
// closed again, then Play into the farm.
const Lines kTitleWindows = {
    "frames 60",
    "tap 34 120",
    "frames 30",
    "tap 456 296",
    "frames 30",
    "tap 124 32",
    "frames 30",
    "tap 240 110",
    "frames 30",
    "tap 459 299",
    "frames 30",
    "tap 48 46",
    "wait 8",
    "frames 120",
};

fs::path gameBinary() {
  if (const char* named = std::getenv("MIREL_LONG_PLAY_GAME"); named && *named) return named;
  return fs::path(MIREL_BINARY_DIR) / "mirel";
}

Lines joined(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs the script each iteration from a fresh home (the full farm's save copied in, or none: a
// new player), with the game's extra arguments; the most memory any run held.
void longPlay(benchmark::State& state, const Lines& script, const Lines& arguments, bool fullFarm) {
  const fs::path build = MIREL_BINARY_DIR;
  const fs::path work = fs::temp_directory_path() / ("mirel-long-play-" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work / "saved");
  if (fullFarm &&
      benchsupport::runChild({(build / "bench" / "full_farm_save").string(), (work / "saved").string()}) != 0) {
    state.SkipWithError("the full farm's save could not be made (build full_farm_save)");
    return;
  }
  {
    std::ofstream out(work / "play.txt");
    for (const std::string& line : script) out << line << "\n";
  }
  // The headless run as the game's own tests make it: one clock, English, no sound.
  ::setenv("TZ", "UTC", 1);
  ::setenv("LANG", "C.UTF-8", 1);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::setenv("MIREL_LANGUAGES", "en", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  Lines args = joined({gameBinary().string()}, arguments);
  args = joined(args, {"--home", (work / "home").string(), "--script", (work / "play.txt").string()});
  double peak = 0, cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(work / "home");
    fs::copy(work / "saved", work / "home", fs::copy_options::recursive);
    state.ResumeTiming();
    benchsupport::ChildUsage usage;
    if (benchsupport::runChild(args, &usage) != 0) {
      state.SkipWithError("the game did not run the script to its end");
      break;
    }
    peak = std::max(peak, usage.peakMb);
    cpu = usage.cpuMs;
  }
  state.counters["peak_MB"] = peak;
  state.counters["cpu_ms"] = cpu;
  fs::remove_all(work);
}

void BM_LongPlayMiniGameAndFarmWindows(benchmark::State& state) {
  longPlay(state, joined(kMiniGameRound, kFarmWindows), {"--minigame", "2"}, true);
}
BENCHMARK(BM_LongPlayMiniGameAndFarmWindows)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LongPlayTitleAndFarmWindows(benchmark::State& state) {
  longPlay(state, joined(kTitleWindows, kFarmWindows), {}, true);
}
BENCHMARK(BM_LongPlayTitleAndFarmWindows)->Unit(benchmark::kMillisecond)->Iterations(2);

// The tutorial's taps (its market, crop window, quest list and level-up), no pictures kept.
void BM_LongPlayTutorial(benchmark::State& state) {
  e2e::TutorialScript tutorial{fs::path()};
  tutorial.fromTheTitle().toThePlantingStep().toTheEnd();
  Lines lines;
  std::string text = tutorial.text();
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
  }
  longPlay(state, lines, {}, false);
}
BENCHMARK(BM_LongPlayTutorial)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
