// Runs one step of a test as an ordinary user. CI runs the tests as root, who
// may write a read-only file anyway; the step that must be refused runs in a
// child process that has given up root (uid and gid 65534, "nobody"). Run by
// an ordinary user, the child stays that user, so a step's files must refuse
// their owner too (a folder 0555 rather than 0755).
//
// Such a step may not reach into the checkout or the build folder: they may
// lie in a folder only their owner can enter, as /root is. The programs it
// runs are copies in a scratch folder anyone may enter.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "support/scratch_dir.h"

namespace kestrel::test {

inline constexpr uid_t kUnprivilegedId = 65534;

inline bool running_as_root() { return geteuid() == 0; }

// Returns the exit status of `body` run in a child process without root.
inline int run_unprivileged(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    if (running_as_root()) {
      if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0) _exit(126);
    }
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The path of a copy of the built `name` ("kestrel", "kestrel-command") that
// any user may run. Both programs are copied together, since kestrel finds
// kestrel-command beside itself; the copies last as long as the test process.
inline std::string program_for_anyone(const std::string& name) {
  namespace fs = std::filesystem;
  static const ScratchDir copies;
  static const bool copied = [] {
    const char* build = std::getenv("KESTREL_BUILD_DIR");
    fs::path from = build ? build : ".";
    for (const char* program : {"kestrel", "kestrel-command"}) {
      std::error_code missing;  // a test binary may need only one of them
      fs::copy_file(from / program, copies / program, fs::copy_options::overwrite_existing, missing);
      if (!missing) fs::permissions(copies / program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                         fs::perms::others_read | fs::perms::others_exec);
    }
    return true;
  }();
  (void)copied;
  return copies / name;
}

}  // namespace kestrel::test
