// Any bytes as the configuration file: InitConfigFile loads it (migrating and rewriting a
// file of the older format), then every read a host can make, through the exports with
// buffers of exactly the documented sizes so that a write past them is caught.
//
// Besides memory errors it checks what the file format promises:
//  - a current-format (or unknown) file is loaded as it is and never written;
//  - an older-format file is rewritten as 4096 bytes tagged "8000" that the image matches,
//    and migration touches only the tag, the kinds, the driver names and the reserved texts;
//  - every text read fits its field, and an index out of range writes nothing.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "TAVKey70.h"
#include "fuzz/fuzz_support.h"
#include "store/unitKeyFile.h"
#include "store/unitKeyFileExports.h"

namespace {

const std::string& FilePath() {
  static const std::string path = [] {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("tav-store-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / "config.dat").string();
  }();
  return path;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  Require(out.good());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A heap buffer of exactly n bytes, so that AddressSanitizer sees a write past it.
struct Buffer {
  explicit Buffer(std::size_t n) : size(n), bytes(new char[n]) { std::memset(bytes.get(), 0x5A, n); }
  bool Untouched() const {
    return std::all_of(bytes.get(), bytes.get() + size, [](char c) { return c == 0x5A; });
  }
  std::size_t TextLength() const {
    const char* end = static_cast<const char*>(std::memchr(bytes.get(), 0, size));
    Require(end != nullptr);  // always terminated inside the buffer
    return static_cast<std::size_t>(end - bytes.get());
  }
  std::size_t size;
  std::unique_ptr<char[]> bytes;
};

bool MayChangeInMigration(std::size_t offset) {
  using namespace tav::layout;
  if (offset < kTagSize) return true;
  for (int record = 1; record <= kDBRecordCount; ++record) {
    const std::size_t kind = kDBRecordBase + kDBRecordSize * record + kKindOffset;
    if (offset >= kind && offset < kind + kDBTextWidth) return true;
  }
  for (int slot = 1; slot <= kDriverSlotCount; ++slot) {
    const std::size_t name = kDriverSlotBase + kDriverSlotSize * slot + kNameOffset;
    if (offset >= name && offset < name + kNameWidth) return true;
  }
  return offset >= kReservedOffset;
}

// True for the bytes that migration may change; worked out once.
bool MigrationMayChange(std::size_t offset) {
  static const auto mask = [] {
    std::array<bool, tav::layout::kImageSize> m{};
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = MayChangeInMigration(i);
    return m;
  }();
  return mask[offset];
}

void CheckReads() {
  for (int index : {0, 3, -1}) {
    Buffer b[5]{Buffer(33), Buffer(33), Buffer(33), Buffer(33), Buffer(33)};
    Require(ReadDB(index, b[0].bytes.get(), b[1].bytes.get(), b[2].bytes.get(), b[3].bytes.get(),
                   b[4].bytes.get()) == TAVKEY70_FALSE);
    for (const Buffer& one : b) Require(one.Untouched());
  }
  for (int index = 1; index <= 2; ++index) {
    Buffer b[5]{Buffer(33), Buffer(33), Buffer(33), Buffer(33), Buffer(33)};
    Require(ReadDB(index, b[0].bytes.get(), b[1].bytes.get(), b[2].bytes.get(), b[3].bytes.get(),
                   b[4].bytes.get()) == TAVKEY70_TRUE);
    for (const Buffer& one : b) Require(one.TextLength() <= 32);
  }
  for (int index : {0, 33}) {
    Buffer name(29);
    Require(ReadDriver(index, name.bytes.get()) == TAVKEY70_FALSE);
    Require(name.Untouched());
  }
  for (int index = 1; index <= 32; ++index) {
    Buffer name(29);
    Require(ReadDriver(index, name.bytes.get()) == TAVKEY70_TRUE);
    Require(name.TextLength() <= 28);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = FilePath();
  WriteFile(path, data, size);

  // The image as a first load over a fresh library leaves it: the file's head over zeros.
  tav::ImageBytes expected{};
  std::copy_n(data, std::min(size, expected.size()), expected.begin());
  const bool older = size >= 4 && std::memcmp(data, "7000", 4) == 0;

  tav::ConfigImage.fill(0);
  Require(InitConfigFile(path.c_str()) == TAVKEY70_TRUE);

  const std::string file = ReadFile(path);
  if (older) {
    Require(file.size() == tav::layout::kImageSize);
    Require(std::memcmp(file.data(), "8000", 4) == 0);
    Require(std::memcmp(file.data(), tav::ConfigImage.data(), file.size()) == 0);
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (!MigrationMayChange(i)) Require(tav::ConfigImage[i] == expected[i]);
  } else {
    Require(file == std::string(reinterpret_cast<const char*>(data), size));
    Require(tav::ConfigImage == expected);
  }

  CheckReads();
  return 0;
}
