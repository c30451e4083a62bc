// The cipher exports per call against a plain copy of the same bytes into a buffer.
// Each export zero-fills its 8193-byte result buffer before use (the buffer's contract), so
// a second baseline does the same fill and then the copy: the difference between the two
// baselines is the price of that contract, the rest is the cipher's own work.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "TAVKey70.h"

namespace {

const std::string kPlain = "p@ssw0rd";  // a typical short password: filler pairs are drawn
const std::string kHexPair = "47561616151F4A1335373BE0C1A95E2D";
const std::string kByteWise = "GV\x16\x16\x15\x1fJ\x13";

char g_sink[8193];

void BM_Baseline_Copy32(benchmark::State& state) {
  for (auto _ : state) {
    std::memcpy(g_sink, kHexPair.data(), 33);
    benchmark::DoNotOptimize(g_sink);
    benchmark::ClobberMemory();
  }
}

void BM_Baseline_ZeroFillAndCopy32(benchmark::State& state) {
  for (auto _ : state) {
    std::memset(g_sink, 0, sizeof g_sink);
    std::memcpy(g_sink, kHexPair.data(), 33);
    benchmark::DoNotOptimize(g_sink);
    benchmark::ClobberMemory();
  }
}

void BM_EncryptPwd(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(EncryptPwd(kPlain.c_str()));
}

void BM_DecryptPwd_HexPair(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DecryptPwd(kHexPair.c_str()));
}

void BM_DecryptPwd_ByteWise(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DecryptPwd(kByteWise.c_str()));
}

void BM_ComparePwd_HexPair(benchmark::State& state) {
  const std::string stored = EncryptPwd(kPlain.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(ComparePwd(kPlain.c_str(), stored.c_str()));
}

}  // namespace

BENCHMARK(BM_Baseline_Copy32);
BENCHMARK(BM_Baseline_ZeroFillAndCopy32);
BENCHMARK(BM_EncryptPwd);
BENCHMARK(BM_DecryptPwd_HexPair);
BENCHMARK(BM_DecryptPwd_ByteWise);
BENCHMARK(BM_ComparePwd_HexPair);
BENCHMARK_MAIN();
