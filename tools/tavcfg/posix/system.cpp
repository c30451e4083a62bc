// The tool's questions to a POSIX system.
#include "tools/tavcfg/system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>

namespace tav::tool::sys {

namespace {

std::string Quoted(int error) { return " (" + SystemMessage(static_cast<unsigned long>(error)) + ")"; }

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string SystemMessage(unsigned long code) { return std::strerror(static_cast<int>(code)); }

std::string SaveObstacle(const std::string& path) {
  const std::string folder = FolderOf(path);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0)
    return "the folder " + folder + " does not exist" + Quoted(errno) + "; create it first";
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  // A save writes a new file beside the old one and moves it over, so the folder itself
  // must be writable, not only the file.
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return "the folder " + folder + " is not writable for this user" + Quoted(errno) +
           "; a save writes a new file beside the old one, so run as a user who may write in that folder";
  if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
    return "the file is read-only" + Quoted(errno) + "; make it writable (chmod u+w) if it may be changed";
  return "";
}

std::string ReadObstacle(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return "";
  }
  if (errno == EACCES) return "this user may not read it" + Quoted(errno);
  return SystemMessage(static_cast<unsigned long>(errno));
}

std::optional<std::uint64_t> FileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

// flock on a file that another holder may unlink at release: a lock is good only while the
// path still names the very file locked, otherwise it is taken again on the new one.
LockAttempt TryLockFile(const std::string& lockPath, std::intptr_t& handle, unsigned long& error) {
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = static_cast<unsigned long>(errno);
    return LockAttempt::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(lockPath.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      handle = fd;
      return LockAttempt::Taken;
    }
  }
  ::close(fd);
  return LockAttempt::Held;
}

void ReleaseLockFile(const std::string& lockPath, std::intptr_t handle) {
  // Unlinked while still held, so that a waiter that opened it finds it gone and starts over.
  ::unlink(lockPath.c_str());
  ::close(static_cast<int>(handle));
}

bool CreateOwnerOnlyPlaceholder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::uint64_t MonotonicMilliseconds() {
  timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

void SleepMilliseconds(unsigned ms) {
  timespec pause {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  ::nanosleep(&pause, nullptr);
}

bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

std::optional<std::string> ReadHiddenLine(const std::string& prompt) {
  // Echo goes off before the prompt appears, so that nothing typed after it is ever shown.
  termios before {};
  const bool canHide = ::tcgetattr(STDIN_FILENO, &before) == 0;
  if (canHide) {
    termios hidden = before;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    hidden.c_lflag |= ECHONL;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &hidden);
  }
  std::cerr << prompt << std::flush;
  std::string line;
  const bool got = static_cast<bool>(std::getline(std::cin, line));
  if (canHide) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
  if (!got) return std::nullopt;
  return line;
}

}  // namespace tav::tool::sys
