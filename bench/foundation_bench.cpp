// Keyed archives of a farm-sized map: a dictionary of 6,400 small dictionaries (one per tile of
// an 80 x 80 map), archived and read back, and the same map written as a plain binary plist.
#include <benchmark/benchmark.h>

#include "foundation/KeyedArchive.h"
#include "foundation/Plist.h"
#include "foundation/Value.h"

namespace {

fnd::Value farm() {
  fnd::Dict tiles;
  for (int tag = 0; tag < 6400; ++tag) {
    tiles[std::to_string(tag)] = fnd::Value::dict({{"gid", tag % 27},
                                                  {"id", 100 + tag % 300},
                                                  {"size", tag % 2 ? 11 : 22},
                                                  {"x", tag % 80},
                                                  {"y", tag / 80},
                                                  {"level", tag % 5},
                                                  {"time", fnd::Value(fnd::Date::fromUnix(1.7e9 + tag))},
                                                  {"flip_flag", tag % 3 == 0}});
  }
  return fnd::Value(std::move(tiles));
}

// Writes the farm again and again with `write`, counting the bytes of one writing.
template <typename Write>
void writeFarm(benchmark::State& state, Write write) {
  fnd::Value root = farm();
  size_t bytes = 0;
  for (auto _ : state) {
    auto data = write(root);
    bytes = data.size();
    benchmark::DoNotOptimize(data);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Archive(benchmark::State& state) {
  writeFarm(state, [](const fnd::Value& root) { return fnd::KeyedArchiver::archivedDataWithRootObject(root); });
}
BENCHMARK(BM_Archive)->Unit(benchmark::kMillisecond);

void BM_Unarchive(benchmark::State& state) {
  auto data = fnd::KeyedArchiver::archivedDataWithRootObject(farm());
  for (auto _ : state) {
    auto back = fnd::KeyedUnarchiver::unarchiveObjectWithData(data);
    if (!back || back->count() != 6400) state.SkipWithError("round trip failed");
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_Unarchive)->Unit(benchmark::kMillisecond);

// The general binary property-list writer over the same map as a plain Value tree.
void BM_PlistWriteBinary(benchmark::State& state) {
  writeFarm(state, [](const fnd::Value& root) { return fnd::plist::writeBinary(root); });
}
BENCHMARK(BM_PlistWriteBinary)->Unit(benchmark::kMillisecond);

}  // namespace
