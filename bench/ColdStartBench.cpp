// The game's cold start on a full farm, as a player starts it: the built game binary run headless
// on a save of the full farm (made by full_farm_save) to its first farm frame and out, each run
// from a fresh copy of the save. Reported: the wall time of the run, and its processor time
// ("cpu_ms", user and system) as counters.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace {

namespace fs = std::filesystem;

// Runs a program with arguments, its output thrown away; its exit status (-1 when it did not
// run), its processor time in *cpuMs.
int run(const std::vector<std::string>& args, double* cpuMs = nullptr) {
  benchsupport::ChildUsage usage;
  const int status = benchsupport::runChild(args, &usage);
  if (cpuMs) *cpuMs = usage.cpuMs;
  return status;
}

void BM_ColdStartFullFarm(benchmark::State& state) {
  const fs::path build = MIREL_BINARY_DIR;
  const fs::path work = fs::temp_directory_path() / ("mirel-cold-start-" + std::to_string(::getpid()));
  fs::remove_all(work);
  if (run({(build / "bench" / "full_farm_save").string(), (work / "saved").string()}) != 0) {
    state.SkipWithError("the full farm's save could not be made (build full_farm_save)");
    return;
  }
  double cpu = 0, cpuMin = 1e300;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(work / "home");
    fs::copy(work / "saved", work / "home", fs::copy_options::recursive);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    const int status = run({(build / "mirel").string(), "--farm", "--frames", "1", "--home", (work / "home").string()}, &cpu);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (status != 0) {
      state.SkipWithError("the game did not run");
      break;
    }
    cpuMin = std::min(cpuMin, cpu);
  }
  state.counters["cpu_ms_least"] = cpuMin;
  fs::remove_all(work);
}
BENCHMARK(BM_ColdStartFullFarm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
