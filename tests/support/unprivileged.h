// Runs one step of a test as an ordinary user. CI runs the tests as root, who
// may write a read-only file anyway; the step that must be refused runs in a
// child process that has given up root (uid and gid 65534, "nobody").
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

namespace kestrel::test {

inline constexpr uid_t kUnprivilegedId = 65534;

// Returns the exit status of `body` run in a child process without root.
inline int run_unprivileged(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0) _exit(126);
    }
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace kestrel::test
