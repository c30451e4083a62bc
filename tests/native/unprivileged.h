// Running part of a test as an unprivileged user: file modes do not bind root, so a test of
// a read-only file forks and drops to nobody first.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace tavtest {

// Runs body in a child process as user and group 65534 (when started as root) and returns
// its exit code: 99 when the user could not be changed, 98 when the child did not exit.
inline int RunUnprivileged(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

}  // namespace tavtest
