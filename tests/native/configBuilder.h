// Builds configuration files for the tests, field by field, at the byte offsets of the file
// format written out here on their own, so that a layout fault in the store shows up as a
// difference rather than being shared by the fixture.
#pragma once

#include <algorithm>
#include <array>
#include <random>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "cipher/unitPwd.h"
#include "platform/filesFaults.h"
#include "store/unitKeyFile.h"

namespace tavtest {

enum class Credential { Server = 32, Database = 64, Login = 96, Password = 128 };

inline constexpr std::size_t RecordAt(int record) { return 512 + 512 * static_cast<std::size_t>(record); }
inline constexpr std::size_t SlotAt(int slot) { return 2016 + 32 * static_cast<std::size_t>(slot); }
inline constexpr std::size_t ReservedAt(int k) { return k < 30 ? 3072 + 32 * static_cast<std::size_t>(k) : 4032; }
inline constexpr std::size_t ReservedWidth(int k) { return k < 30 ? 32 : 64; }

// The older format's way of enciphering a text: the byte-wise form. A byte equal to the key
// would end that form early, so fixtures must not contain one (the key is a build setting).
inline std::string OlderCipher(std::string_view plain) {
  if (plain.find(static_cast<char>(tav::PwdKey)) != std::string_view::npos)
    throw std::invalid_argument("fixture text holds the cipher key byte");
  return tav::CodePwdBytes(plain);
}

class ConfigBuilder {
 public:
  // Starts from all zero bytes, or from every byte set to fill (to see what is left alone).
  explicit ConfigBuilder(std::uint8_t fill = 0) { bytes_.assign(4096, static_cast<char>(fill)); }
  explicit ConfigBuilder(const tav::ImageBytes& image)
      : bytes_(reinterpret_cast<const char*>(image.data()), image.size()) {}

  // Raw bytes at an offset, nothing else touched.
  ConfigBuilder& Raw(std::size_t offset, std::string_view raw) {
    if (offset + raw.size() > bytes_.size()) throw std::out_of_range("fixture write past its end");
    std::memcpy(bytes_.data() + offset, raw.data(), raw.size());
    return *this;
  }
  ConfigBuilder& Tag(std::string_view tag) { return Raw(0, tag.substr(0, 4)); }

  // A text field as the file holds it: the text, and one zero byte when it is shorter than
  // the field. The bytes after that zero keep what they held.
  ConfigBuilder& Field(std::size_t offset, std::size_t width, std::string_view text) {
    text = text.substr(0, std::min(text.size(), width));
    Raw(offset, text);
    if (text.size() < width) bytes_[offset + text.size()] = '\0';
    return *this;
  }
  ConfigBuilder& Kind(int record, std::string_view stored) { return Field(RecordAt(record), 32, stored); }
  ConfigBuilder& Cipher(int record, Credential which, std::string_view stored) {
    return Field(RecordAt(record) + static_cast<std::size_t>(which), 32, stored);
  }
  // The four credentials enciphered as the current library writes them.
  ConfigBuilder& Credentials(int record, std::string_view server, std::string_view database,
                             std::string_view login, std::string_view password) {
    Cipher(record, Credential::Server, tav::EncryptPwdText(server));
    Cipher(record, Credential::Database, tav::EncryptPwdText(database));
    Cipher(record, Credential::Login, tav::EncryptPwdText(login));
    return Cipher(record, Credential::Password, tav::EncryptPwdText(password));
  }
  ConfigBuilder& Name(int slot, std::string_view stored) { return Field(SlotAt(slot), 28, stored); }
  ConfigBuilder& Enabled(int slot, std::uint32_t flag) {
    for (int i = 0; i < 4; ++i) bytes_[SlotAt(slot) + 28 + i] = static_cast<char>(flag >> (8 * i));
    return *this;
  }
  ConfigBuilder& Slot(int slot, std::string_view stored, std::uint32_t flag) { return Name(slot, stored).Enabled(slot, flag); }
  ConfigBuilder& Reserved(int k, std::string_view stored) { return Field(ReservedAt(k), ReservedWidth(k), stored); }

  // The file's length: cut, or padded with zero bytes.
  ConfigBuilder& Length(std::size_t n) {
    bytes_.resize(n, '\0');
    return *this;
  }

  const std::string& Bytes() const { return bytes_; }
  tav::ImageBytes Image() const {
    tav::ImageBytes image{};
    std::memcpy(image.data(), bytes_.data(), std::min(bytes_.size(), image.size()));
    return image;
  }
  void WriteTo(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    if (!out) throw std::runtime_error("cannot write fixture " + file.string());
  }

 private:
  std::string bytes_;
};

inline std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string AsBytes(const tav::ImageBytes& image) {
  return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

// Compares byte strings and, when they differ, names the first byte that does, so that a
// failure points at the field at fault instead of printing 4096 bytes.
inline ::testing::AssertionResult SameBytes(std::string_view actual, std::string_view expected) {
  const std::size_t n = std::min(actual.size(), expected.size());
  for (std::size_t i = 0; i < n; ++i)
    if (actual[i] != expected[i])
      return ::testing::AssertionFailure() << "first difference at byte " << i << ": "
                                           << static_cast<int>(static_cast<unsigned char>(actual[i])) << " instead of "
                                           << static_cast<int>(static_cast<unsigned char>(expected[i]));
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size();
  return ::testing::AssertionSuccess();
}

// A fresh folder removed with everything in it at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    static int counter = 0;
    const auto ticks = std::random_device{}();  // <chrono> does not compile with the GBK execution charset
    path_ = std::filesystem::temp_directory_path() /
            ("tav-store-" + std::to_string(Pid()) + "-" + std::to_string(ticks) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    // Read-only entries (the tests make some) cannot be removed on Windows until writable.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(std::string_view name) const { return (path_ / std::string(name)).string(); }
  // Names of everything in the folder, to see that a save left nothing behind.
  std::size_t EntryCount() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(path_), {}));
  }

 private:
  static long Pid();
  std::filesystem::path path_;
};

// Whether this process is refused writing a read-only file: not so for the superuser, nor
// under Wine run by it. Tests of read-only files skip when it is not.
inline bool ReadOnlyFilesAreRefused(const TempFolder& folder) {
  const std::filesystem::path probe = folder.path() / "read-only-probe";
  { std::ofstream(probe) << "probe"; }
  std::filesystem::permissions(probe, std::filesystem::perms::owner_read);
  std::ofstream writer(probe, std::ios::app);
  return !writer.is_open();
}

// Every way a save can fail, one step at a time.
struct FaultCase {
  const char* name;
  tav::files::SaveStep step;
  tav::files::SaveFault fault;
};
inline constexpr FaultCase kSaveFaults[] = {
    {"create", tav::files::SaveStep::Create, tav::files::SaveFault::Fail},
    {"write", tav::files::SaveStep::Write, tav::files::SaveFault::Fail},
    {"short write", tav::files::SaveStep::Write, tav::files::SaveFault::ShortWrite},
    {"flush", tav::files::SaveStep::Flush, tav::files::SaveFault::Fail},
    {"replace", tav::files::SaveStep::Replace, tav::files::SaveFault::Fail},
};

}  // namespace tavtest

#ifdef _WIN32
#include <process.h>
inline long tavtest::TempFolder::Pid() { return _getpid(); }
#else
#include <unistd.h>
inline long tavtest::TempFolder::Pid() { return static_cast<long>(getpid()); }
#endif
