// The game's cold start on a full farm, as a player starts it: the built game binary run headless
// on a save of the full farm (made by full_farm_save) to its first farm frame and out, each run
// from a fresh copy of the save. Reported: the wall time of the run, and its processor time
// ("cpu_ms", user and system) as counters.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a program with arguments, its output thrown away; its exit status (-1 when it did not
// run), its processor time in *cpuMs.
int run(const std::vector<std::string>& args, double* cpuMs = nullptr) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) return -1;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  if (cpuMs)
    *cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
