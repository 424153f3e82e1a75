#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "foundation/DateFormatter.h"
#include "foundation/MockTransport.h"
#include "foundation/PercentEscape.h"
#include "foundation/TimeZone.h"
#include "foundation/Url.h"

using namespace fnd;

namespace {

TimeZone paris() {
  static TimeZone z = TimeZone::named("Europe/Paris").value_or(TimeZone::gmt());
  return z;
}

void BM_SecondsFromGMT(benchmark::State& state) {
  TimeZone z = paris();
  int64_t t = 1370077500;
  for (auto _ : state) {
    benchmark::DoNotOptimize(z.secondsFromGMTAtUnix(t));
    t += 3607;
  }
}
BENCHMARK(BM_SecondsFromGMT);

void BM_FormatTableDate(benchmark::State& state) {
  DateFormatter f("yyyy/MM/dd HH:mm", paris());
  Date d = Date::fromUnix(1370077500);
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.string(d));
    d = d + 61;
  }
}
BENCHMARK(BM_FormatTableDate);

void BM_ParseTableDate(benchmark::State& state) {
  DateFormatter f("yyyy/MM/dd HH:mm", paris());
  for (auto _ : state) benchmark::DoNotOptimize(f.parse("2013/06/01 18:05"));
}
BENCHMARK(BM_ParseTableDate);

void BM_ParseHttpDate(benchmark::State& state) {
  DateFormatter f("EEE',' dd MMM yyyy HH':'mm':'ss 'GMT'", TimeZone::gmt(), Locale::named("en_US"));
  for (auto _ : state) benchmark::DoNotOptimize(f.parse("Sun, 06 Nov 1994 08:49:37 GMT"));
}
BENCHMARK(BM_ParseHttpDate);

void BM_PercentEscapeUnreserved(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 64; ++i) text += "farm name \xe3\x81\x86 ";
  for (auto _ : state) benchmark::DoNotOptimize(str::percentEscape(text, str::Escape::Unreserved));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_PercentEscapeUnreserved);

void BM_MockRequest(benchmark::State& state) {
  auto mock = std::make_shared<MockTransport>();
  mock->route("/list2/", MockReply::text(std::string(2048, 'x')));
  URLSession session(mock);
  URLRequest r("https://game.test/list2/friendlist?code=ABCDEF");
  for (auto _ : state) {
    benchmark::DoNotOptimize(session.sendSynchronous(r));
    if (state.iterations() % 1024 == 0) mock->clearLog();
  }
}
BENCHMARK(BM_MockRequest);

}  // namespace
