#include "tools/tavcfg/configFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "tools/tavcfg/system.h"
#include "tools/tavcfg/textCodec.h"

namespace tav::tool {

namespace {

// The file layer's message names the path it was working on (maybe a temp file of its own,
// which means nothing to the user) and, on Windows, a bare error number. Only the failing
// step and the system's text for its error code are worth passing on.
std::string PlainFileError(const files::FileError& e) {
  if (e.code == 0) return e.what();
  return e.step + " failed (" + sys::SystemMessage(e.code) + ")";
}

// The obstacle found at path, or else `fallback`, in the sentence of every failed save.
std::string CannotSave(const std::string& path, bool existed, const std::string& fallback) {
  std::string cause = sys::SaveObstacle(path);
  if (cause.empty()) cause = fallback;
  return path + ": cannot save it, " + (existed ? "the file is unchanged" : "nothing was written") + ": " + cause;
}

std::string SaveFailure(const std::string& path, bool existed, const files::FileError& e) {
  return CannotSave(path, existed, PlainFileError(e));
}

// How long a second tavcfg waits for the edit lock before it gives up.
constexpr std::uint64_t kLockWaitMs = 20000;

// Holds the edit lock of one configuration file: a lock file beside it, taken exclusively.
// A second tavcfg waits for it (a bounded time), so that two read-modify-write runs never
// interleave and an edit that reports success is in the file. The lock file is removed on
// release.
class EditLock {
 public:
  explicit EditLock(const std::string& path) : lockPath_(path + ".lock") {
    const std::uint64_t deadline = sys::MonotonicMilliseconds() + kLockWaitMs;
    for (;;) {
      unsigned long error = 0;
      switch (sys::TryLockFile(lockPath_, handle_, error)) {
        case sys::LockAttempt::Taken: return;
        case sys::LockAttempt::Failed:
          throw ToolError(CannotSave(path, files::FileExists(path), sys::SystemMessage(error)));
        case sys::LockAttempt::Held: break;
      }
      if (sys::MonotonicMilliseconds() > deadline)
        throw ToolError(path + ": another tavcfg has been editing it for " + std::to_string(kLockWaitMs / 1000) +
                        " s; the file is unchanged, try again later");
      sys::SleepMilliseconds(5);
    }
  }
  ~EditLock() { sys::ReleaseLockFile(lockPath_, handle_); }
  EditLock(const EditLock&) = delete;
  EditLock& operator=(const EditLock&) = delete;

 private:
  std::string lockPath_;
  std::intptr_t handle_ = 0;
};

void RequireFile(const std::string& path, const char* what) {
  if (path.empty()) throw ToolError("no file given");
  if (IsFolder(path)) throw ToolError(path + ": is a folder, not " + what);
  if (files::FileExists(path)) return;
  const std::string folder = sys::FolderOf(path);
  if (!IsFolder(folder)) throw ToolError(path + ": no such file: the folder " + folder + " does not exist");
  throw ToolError(path + ": no such file");
}

std::string ReadFailure(const std::string& path, const files::FileError& e) {
  std::string cause = sys::ReadObstacle(path);
  if (cause.empty()) cause = PlainFileError(e);
  return path + ": cannot read it: " + cause;
}

std::string AsString(const ImageBytes& image) {
  return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

}  // namespace

bool PathExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::exists(std::filesystem::path(path), ec);
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(std::filesystem::path(path), ec);
}

FileHead ReadFileHead(const std::string& path) {
  RequireFile(path, "a configuration file");
  FileHead head;
  head.bytes.resize(layout::kImageSize);
  try {
    head.bytes.resize(files::ReadFileHead(path, head.bytes.data(), head.bytes.size()));
  } catch (const files::FileError& e) {
    throw ToolError(ReadFailure(path, e));
  }
  head.size = sys::FileSize(path).value_or(head.bytes.size());
  return head;
}

std::string ReadExistingFile(const std::string& path) {
  RequireFile(path, "a text file");
  try {
    return files::ReadWholeFile(path);
  } catch (const files::FileError& e) {
    throw ToolError(ReadFailure(path, e));
  }
}

ImageBytes ReadConfigFile(const std::string& path) {
  const FileHead head = ReadFileHead(path);
  if (head.size != layout::kImageSize || head.bytes.size() != layout::kImageSize)
    throw ToolError(path + ": is " + std::to_string(head.size) + " bytes long; a configuration file has exactly " +
                    std::to_string(layout::kImageSize) + " (run 'tavcfg check' for details)");
  ImageBytes image{};
  std::copy_n(head.bytes.begin(), image.size(), reinterpret_cast<char*>(image.data()));
  return image;
}

ImageBytes ReadConfigFileAsLibrary(const std::string& path, std::string& warning) {
  const FileHead head = ReadFileHead(path);
  warning.clear();
  if (head.size < layout::kImageSize)
    warning = path + ": is " + std::to_string(head.size) + " bytes long instead of 4096; shown as a host program's "
              "first load reads it, over a zero image (the library reads it over whatever image it already holds)";
  else if (head.size > layout::kImageSize)
    warning = path + ": is " + std::to_string(head.size) + " bytes long instead of 4096; shown as the library reads "
              "it, the bytes past 4096 are ignored";
  ImageBytes image{};
  std::copy_n(head.bytes.begin(), std::min(head.bytes.size(), image.size()), reinterpret_cast<char*>(image.data()));
  return image;
}

void ReplaceWithBytes(const std::string& path, const std::string& bytes) {
  if (IsFolder(path)) throw ToolError(path + ": is a folder, not a configuration file");
  const bool existed = PathExists(path);
  try {
    files::ReplaceFileAtomically(path, bytes.data(), bytes.size());
  } catch (const files::FileError& e) {
    throw ToolError(SaveFailure(path, existed, e));
  }
}

void WriteConfigFile(const std::string& path, const ImageBytes& image) { ReplaceWithBytes(path, AsString(image)); }

void CreateConfigFile(const std::string& path, const ImageBytes& image, bool replace) {
  if (IsFolder(path)) throw ToolError(path + ": is a folder, not a configuration file");
  EditLock lock(path);
  if (PathExists(path)) {
    if (!replace) throw ToolError(path + ": exists already; use --force to replace it");
    WriteConfigFile(path, image);
    return;
  }
  // The placeholder's owner-only mode passes to the file that replaces it; a failed save
  // must not leave the empty placeholder behind.
  const bool placeholder = sys::CreateOwnerOnlyPlaceholder(path);
  try {
    files::ReplaceFileAtomically(path, image.data(), image.size());
  } catch (const files::FileError& e) {
    std::error_code ec;
    if (placeholder) std::filesystem::remove(path, ec);
    throw ToolError(SaveFailure(path, false, e));
  }
}

bool EditConfigFile(const std::string& path, const std::function<void(ImageBytes&)>& change) {
  RequireFile(path, "a configuration file");
  EditLock lock(path);
  const ImageBytes before = ReadConfigFile(path);
  ImageBytes image = before;
  change(image);
  if (image == before) return false;
  WriteConfigFile(path, image);
  return true;
}

}  // namespace tav::tool
