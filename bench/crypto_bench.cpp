// Costs of the cipher and digest paths the game runs at launch and per request.
#include <benchmark/benchmark.h>

#include "crypto/Cipher.h"
#include "crypto/Digest.h"
#include "crypto/Random.h"

namespace {

const char* kKey = "Mirel0123456789abcdefGHI";

// Decrypting a data table of the given size (the item master is a few hundred kilobytes).
void BM_TableDecrypt(benchmark::State& state) {
  cry::Bytes plain(static_cast<size_t>(state.range(0)), 0x41);
  auto sealed = *cry::AES128EncryptWithKey(plain, kKey);
  for (auto _ : state) benchmark::DoNotOptimize(cry::AES128DecryptWithKey(sealed, kKey));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TableDecrypt)->Arg(4 << 10)->Arg(256 << 10);

void BM_RequestChecksum(benchmark::State& state) {
  std::string text = "/list2/activitylist?code=ABCDEFGH&tstamp=1700000000&platform=ios&app_ver=1.0"
                     "0123456789abcdefghijklmnopqrstuvwxyz0123456789";
  for (auto _ : state) benchmark::DoNotOptimize(cry::sha256HexOfText(text));
}
BENCHMARK(BM_RequestChecksum);

void BM_RandomDraw(benchmark::State& state) {
  cry::Random r(1);
  for (auto _ : state) benchmark::DoNotOptimize(r.random());
}
BENCHMARK(BM_RandomDraw);

}  // namespace
