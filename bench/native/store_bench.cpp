// InitConfigFile on an existing file against the least any loader must do: open the same
// file, read its 4096 bytes, close it. ReadDB of a filled record against the least any reader
// must do: copy the five 33-byte texts and find their ends.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TAVKey70.h"
#include "store/unitKeyFile.h"
#include "store/unitKeyFileExports.h"

namespace {

// A current-format file of 4096 bytes in a folder of its own.
const std::string& ConfigFile() {
  static const std::string path = [] {
    auto dir = std::filesystem::temp_directory_path() / ("tav-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string bytes(4096, '\0');
    bytes.replace(0, 4, "8000");
    auto file = dir / "config.dat";
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::atexit([] { std::filesystem::remove_all(std::filesystem::path(ConfigFile()).parent_path()); });
    return file.string();
  }();
  return path;
}

void BM_Baseline_OpenRead4096Close(benchmark::State& state) {
  char buffer[4096];
  for (auto _ : state) {
    int fd = ::open(ConfigFile().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::read(fd, buffer, sizeof buffer) != sizeof buffer) state.SkipWithError("read failed");
    ::close(fd);
    benchmark::DoNotOptimize(buffer);
  }
}

// The floor of InitConfigFile's one open: it must also ask what the open found (a folder or a
// device gives other results than a file), one fstat on the open file.
void BM_Floor_OpenFstatRead4096Close(benchmark::State& state) {
  char buffer[4096];
  for (auto _ : state) {
    int fd = ::open(ConfigFile().c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || ::read(fd, buffer, sizeof buffer) != sizeof buffer)
      state.SkipWithError("read failed");
    ::close(fd);
    benchmark::DoNotOptimize(buffer);
  }
}

void BM_InitConfigFile(benchmark::State& state) {
  for (auto _ : state)
    if (InitConfigFile(ConfigFile().c_str()) != TAVKEY70_TRUE) state.SkipWithError("InitConfigFile failed");
}

void BM_InitConfigFileThenReadDB(benchmark::State& state) {
  char t[5][33];
  for (auto _ : state) {
    if (InitConfigFile(ConfigFile().c_str()) != TAVKEY70_TRUE) state.SkipWithError("InitConfigFile failed");
    benchmark::DoNotOptimize(ReadDB(1, t[0], t[1], t[2], t[3], t[4]));
  }
}

void BM_Baseline_Copy165Strlen5(benchmark::State& state) {
  static const char source[5][33] = {"MSS Microsoft SQL Server", "192.168.0.9", "tav", "sa", "secret"};
  char t[5][33];
  for (auto _ : state) {
    std::memcpy(t, source, sizeof t);
    std::size_t total = 0;
    for (const char* text : t) total += std::strlen(text);
    benchmark::DoNotOptimize(total);
    benchmark::ClobberMemory();
  }
}

void BM_ReadDB(benchmark::State& state) {
  if (InitConfigFile(ConfigFile().c_str()) != TAVKEY70_TRUE) state.SkipWithError("InitConfigFile failed");
  tav::WriteDBRecord(1, {"MSS Microsoft SQL Server", "192.168.0.9", "tav", "sa", "secret"}, tav::ConfigImage);
  char t[5][33];
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadDB(1, t[0], t[1], t[2], t[3], t[4]));
    benchmark::ClobberMemory();
  }
}

// The floor of ReadDB: the file holds the four credentials scrambled, and each must be
// unscrambled as DecryptPwd does.
void BM_Floor_DecryptPwdFourCredentials(benchmark::State& state) {
  std::vector<std::string> stored;
  for (const char* text : {"192.168.0.9", "tav", "sa", "secret"}) stored.push_back(EncryptPwd(text));
  for (auto _ : state)
    for (const std::string& text : stored) benchmark::DoNotOptimize(DecryptPwd(text.c_str()));
}

}  // namespace

BENCHMARK(BM_Baseline_Copy165Strlen5);
BENCHMARK(BM_ReadDB);
BENCHMARK(BM_Floor_DecryptPwdFourCredentials);
BENCHMARK(BM_Baseline_OpenRead4096Close);
BENCHMARK(BM_Floor_OpenFstatRead4096Close);
BENCHMARK(BM_InitConfigFile);
BENCHMARK(BM_InitConfigFileThenReadDB);
BENCHMARK_MAIN();
