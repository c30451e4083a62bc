// The file layer on POSIX systems, for the native build and its tests. It keeps the same
// promises as the Windows layer, so that the store behaves alike on both.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "platform/filesFaults.h"

namespace tav::files {

namespace {

[[noreturn]] void Fail(const std::string& step, const std::string& path, int error) {
  throw FileError(step + " failed for '" + path + "': " + std::strerror(error), step,
                  static_cast<unsigned long>(error));
}

// Owns one file descriptor.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now so that the caller sees the error; the destructor then has nothing to do.
  int Close() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

Descriptor OpenForReading(const std::string& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) Fail("open", path, errno);
  return fd;
}

// Reads until size bytes arrived or the file ended.
std::size_t ReadUpTo(const Descriptor& fd, const std::string& path, char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = ::read(fd.get(), out + done, size - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail("read", path, errno);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// Writes all bytes; returns false on a short write (which a real device may report).
bool WriteAll(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t put = ::write(fd, data + done, size - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Temporary files are named ".~tav<pid>-<n>.tmp", so that a later save can tell whose they
// were. Returns the process id of such a name, or 0 for any other name.
constexpr char kTempPrefix[] = ".~tav";
constexpr char kTempSuffix[] = ".tmp";

long TempOwner(const char* name) {
  const std::size_t prefix = sizeof kTempPrefix - 1, suffix = sizeof kTempSuffix - 1;
  const std::size_t length = std::strlen(name);
  if (length <= prefix + suffix || std::strncmp(name, kTempPrefix, prefix) != 0 ||
      std::strcmp(name + length - suffix, kTempSuffix) != 0)
    return 0;
  long pid = 0;
  std::size_t i = prefix;
  for (; i < length - suffix && name[i] >= '0' && name[i] <= '9'; ++i) {
    // A name with more digits than any process id is some other file (and must not overflow).
    if (pid > (INT_MAX - (name[i] - '0')) / 10) return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  if (i == prefix || name[i] != '-' || i + 1 == length - suffix) return 0;
  for (++i; i < length - suffix; ++i)
    if (name[i] < '0' || name[i] > '9') return 0;
  return pid;
}

// A save in progress keeps its temporary file for a few seconds at most; one whose process
// is gone, or that is older than a minute, was left by a save that was killed.
void RemoveStaleTemps(const std::string& folder) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  const long self = static_cast<long>(::getpid());
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    const long owner = TempOwner(entry->d_name);
    if (owner <= 0 || owner == self) continue;
    const std::string path = folder + entry->d_name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const bool ownerGone = ::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH;
    if (ownerGone || now - st.st_mtime > 60) ::unlink(path.c_str());
  }
  ::closedir(dir);
}

// The file that a chain of symbolic links at path leads to (path itself when it is no link),
// so that a save replaces the file a link points at and the link stays.
std::string ResolveLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t got = ::readlink(path.c_str(), target, sizeof target);
    if (got < 0) Fail("readlink", path, errno);
    if (static_cast<std::size_t>(got) >= sizeof target) Fail("readlink", path, ENAMETOOLONG);
    const std::string next(target, static_cast<std::size_t>(got));
    path = next[0] == '/' ? next : FolderOf(path) + next;
  }
  Fail("replace", path, ELOOP);
}

// A new file in the target's folder, so that rename() stays within one file system.
struct TempFile {
  std::string path;
  Descriptor fd{-1};
};

// The new file cannot be made in the target's folder. Saving needs a writable folder, which
// is easily overlooked when only the file itself was made writable: the message says so.
[[noreturn]] void FailFolder(const std::string& target, int error) {
  const std::string folder = FolderOf(target).empty() ? std::string(".") : FolderOf(target);
  if (error == EACCES || error == EPERM || error == EROFS)
    throw FileError("cannot save '" + target + "': the folder '" + folder +
                    "' is not writable (saving makes a new file beside the old one): " + std::strerror(error));
  if (error == ENOENT || error == ENOTDIR)
    throw FileError("cannot save '" + target + "': the folder '" + folder + "' does not exist");
  Fail("create", target, error);
}

// mode is the creation mode, before the umask.
TempFile CreateTempBeside(const std::string& target, mode_t mode) {
  static std::atomic<unsigned> sequence{0};
  TempFile temp;
  for (int attempt = 0; attempt < 100 && !temp.fd.valid(); ++attempt) {
    temp.path = FolderOf(target) + kTempPrefix + std::to_string(::getpid()) + "-" + std::to_string(sequence++) +
                kTempSuffix;
    int fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      temp.fd = Descriptor(fd);
    } else if (errno != EEXIST) {
      FailFolder(target, errno);
    }
  }
  if (!temp.fd.valid()) Fail("create", target, EEXIST);
  return temp;
}

// Installers protect the configuration file, which holds the database credentials, with its
// owner, group and mode; the new file must not come out more open than the old one was.
// Giving a file away takes privilege, so an ordinary user's save keeps at least the group
// when the user belongs to it. When even the group cannot be kept, the group's bits would
// open the file to the saver's own group instead, so they are dropped. A file system that
// holds no modes refuses fchmod (every file there has the same mode), which is no reason to
// refuse the save.
void GiveProtectionOf(const struct stat& old, const TempFile& temp) {
  const int fd = temp.fd.get();
  auto hasOldGroup = [&] {
    struct stat now {};
    if (::fstat(fd, &now) != 0) Fail("stat", temp.path, errno);
    return now.st_gid == old.st_gid;
  };
  const bool groupKept = ::fchown(fd, old.st_uid, old.st_gid) == 0 ||
                         ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0 || hasOldGroup();
  mode_t mode = old.st_mode & 07777;
  if (!groupKept) mode &= ~static_cast<mode_t>(S_IRWXG | S_ISGID);
  // After fchown, which clears the set-id bits.
  if (::fchmod(fd, mode) != 0 && errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
    Fail("chmod", temp.path, errno);
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::size_t ReadFileHead(const std::string& path, void* buffer, std::size_t size) {
  Descriptor fd = OpenForReading(path);
  return ReadUpTo(fd, path, static_cast<char*>(buffer), size);
}

std::optional<std::size_t> ReadFileHeadIfExists(const std::string& path, void* buffer, std::size_t size) {
  if (path.empty()) return std::nullopt;
  // O_NONBLOCK, so that a named pipe at the path cannot hold up the open.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    const int error = errno;
    if (!FileExists(path)) return std::nullopt;  // only the failure asks again
    Fail("open", path, error);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) Fail("stat", path, errno);
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return ReadUpTo(fd, path, static_cast<char*>(buffer), size);
}

std::string ReadWholeFile(const std::string& path) {
  Descriptor fd = OpenForReading(path);
  std::string content;
  char chunk[65536];
  while (std::size_t got = ReadUpTo(fd, path, chunk, sizeof chunk)) {
    content.append(chunk, got);
    if (got < sizeof chunk) break;
  }
  return content;
}

namespace {

enum class Target { CreateOrReplace, ExistingOnly };

void Replace(const std::string& given, const void* data, std::size_t size, Target target) {
  if (given.empty()) throw FileError("replace failed: empty path");
  const std::string path = ResolveLinks(given);
  // rename() replaces whatever has the name: a named pipe, a device, or a file that its mode
  // forbids writing. Only a plain file that may be written is replaced, as on Windows; a
  // file without any write permission counts as read-only also for the superuser, whom
  // access() lets write anything, as the read-only attribute binds every user on Windows.
  struct stat st {};
  const bool replacing = ::lstat(path.c_str(), &st) == 0;
  if (replacing) {
    if (!S_ISREG(st.st_mode)) Fail("replace", given, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) Fail("replace", given, EACCES);
    if (::access(path.c_str(), W_OK) != 0) Fail("replace", given, errno);
  } else if (target == Target::ExistingOnly) {
    Fail("replace", given, ENOENT);
  }
  RemoveStaleTemps(FolderOf(path));

  if (InjectedSaveFault(SaveStep::Create, given) == SaveFault::Fail) Fail("create", given, EIO);
  // Over an existing file, only the owner may read the new one until it has the old one's
  // protection, so the bytes are never open to more users than before, not even briefly.
  TempFile temp = CreateTempBeside(path, replacing ? 0600 : 0644);
  try {
    if (replacing) GiveProtectionOf(st, temp);
    const char* bytes = static_cast<const char*>(data);
    std::size_t to_write = size;
    SaveFault write_fault = InjectedSaveFault(SaveStep::Write, given);
    if (write_fault == SaveFault::Fail) Fail("write", temp.path, EIO);
    if (write_fault == SaveFault::ShortWrite) to_write = size / 2;
    if (!WriteAll(temp.fd.get(), bytes, to_write)) Fail("write", temp.path, errno);
    if (to_write != size) Fail("write (short)", temp.path, EIO);

    if (InjectedSaveFault(SaveStep::Flush, given) == SaveFault::Fail) Fail("flush", temp.path, EIO);
    if (::fsync(temp.fd.get()) != 0) Fail("flush", temp.path, errno);
    if (temp.fd.Close() != 0) Fail("close", temp.path, errno);

    if (InjectedSaveFault(SaveStep::Replace, given) == SaveFault::Fail) Fail("replace", given, EIO);
    if (::rename(temp.path.c_str(), path.c_str()) != 0) Fail("replace", given, errno);
  } catch (...) {
    if (temp.fd.valid()) temp.fd.Close();
    ::unlink(temp.path.c_str());
    throw;
  }
}

}  // namespace

void ReplaceFileAtomically(const std::string& path, const void* data, std::size_t size) {
  Replace(path, data, size, Target::CreateOrReplace);
}

void ReplaceExistingFileAtomically(const std::string& path, const void* data, std::size_t size) {
  Replace(path, data, size, Target::ExistingOnly);
}

std::string HostProgramFolder() {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t got = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (got < 0) Fail("readlink", "/proc/self/exe", errno);
    if (static_cast<std::size_t>(got) < buffer.size())
      return FolderOf(std::string(buffer.data(), static_cast<std::size_t>(got)));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace tav::files
