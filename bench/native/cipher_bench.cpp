// The cipher exports per call on a 10-byte text against the least work a call of the kind
// must do: a loop that hex-encodes 16 bytes into a 33-byte buffer, as the stored form of a
// text of that length is 32 hex digits and a NUL.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "TAVKey70.h"

namespace {

const std::string kPlain = "p@ssw0rd42";  // 10 bytes: padded with filler pairs to 16
const std::string kByteWise = "GV\x16\x16\x15\x1fJ\x13";  // the older byte-wise form of "p@ssw0rd"

unsigned char g_bytes[16] = {0x47, 0x56, 0x16, 0x16, 0x15, 0x1F, 0x4A, 0x13,
                             0x35, 0x37, 0x3B, 0xE0, 0xC1, 0xA9, 0x5E, 0x2D};
char g_hex[33];

void BM_Baseline_HexEncode16(benchmark::State& state) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (auto _ : state) {
    benchmark::DoNotOptimize(g_bytes);
    for (int i = 0; i < 16; ++i) {
      g_hex[2 * i] = kDigits[g_bytes[i] >> 4];
      g_hex[2 * i + 1] = kDigits[g_bytes[i] & 0xF];
    }
    g_hex[32] = '\0';
    benchmark::DoNotOptimize(g_hex);
    benchmark::ClobberMemory();
  }
}

void BM_EncryptPwd(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(EncryptPwd(kPlain.c_str()));
}

void BM_DecryptPwd(benchmark::State& state) {
  const std::string stored = EncryptPwd(kPlain.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(DecryptPwd(stored.c_str()));
}

void BM_DecryptPwd_ByteWise(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DecryptPwd(kByteWise.c_str()));
}

void BM_ComparePwd(benchmark::State& state) {
  const std::string stored = EncryptPwd(kPlain.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(ComparePwd(kPlain.c_str(), stored.c_str()));
}

}  // namespace

BENCHMARK(BM_Baseline_HexEncode16);
BENCHMARK(BM_EncryptPwd);
BENCHMARK(BM_DecryptPwd);
BENCHMARK(BM_DecryptPwd_ByteWise);
BENCHMARK(BM_ComparePwd);
BENCHMARK_MAIN();
