// The process runner: posix_spawn with the child's standard output and
// standard error on one pipe, which is read to its end onto the screen.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/command.h"
#include "platform/failure.h"

// Runs a command line in a separate interpreter process and shows what it prints on the screen.
// run_command checks the length and passes the line to a CommandRunner; the one made here picks an
// interpreter, checks that it can start, spawns it, copies its output until the pipe ends and only
// then collects its status. The runner keeps references to the drives and the screen, so both must
// outlive it.
extern char** environ;

namespace kestrel {

int run_command(CommandRunner& runner, std::string_view line) {
  // The check comes before the runner is called, so a line that is too long throws and starts
  // nothing.
  if (line.size() > kMaxCommandLine)
    fail("command line longer than " + std::to_string(kMaxCommandLine) + " characters");
  return runner.run(line);
}

std::string bundled_interpreter_path() {
  char buf[PATH_MAX];
  // readlink adds no terminating NUL, so the string below is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "kestrel-command";
  std::string self(buf, static_cast<size_t>(n));
  return self.substr(0, self.rfind('/') + 1) + "kestrel-command";
}

namespace {

class ProcessRunner : public CommandRunner {
 public:
  ProcessRunner(Drives& drives, Screen& screen) : drives_(drives), screen_(screen) {}

  int run(std::string_view line) override {
    std::string program = interpreter();
    struct stat st;
    if (stat(program.c_str(), &st) != 0) fail_errno("start the command interpreter", program, errno);
    if (!S_ISREG(st.st_mode) || access(program.c_str(), X_OK) != 0)
      fail_errno("start the command interpreter", program, EACCES);
    screen_.flush();
    int status = spawn_and_wait(program, std::string(line));
    screen_.flush();
    return status;
  }

 private:
  std::string interpreter() {
    const char* comspec = std::getenv("COMSPEC");
    if (comspec && *comspec) return drives_.host_path(comspec);
    return bundled_interpreter_path();
  }

  // The child sees this process's environment with the drive table it is
  // using, so both resolve DOS paths alike.
  std::vector<std::string> child_environment() const {
    std::vector<std::string> env;
    // The prefix is 15 characters long; dropping the inherited entry leaves the child exactly one
    // KESTREL_DRIVES, the one added below.
    for (char** e = environ; *e; ++e)
      if (std::string_view(*e).substr(0, 15) != "KESTREL_DRIVES=") env.emplace_back(*e);
    env.push_back("KESTREL_DRIVES=" + drives_.table_setting());
    return env;
  }

  int spawn_and_wait(const std::string& program, std::string line) {
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child, while the dup2 copies on 1 and 2 stay
    // open there.
    if (pipe2(fds, O_CLOEXEC) != 0) fail_errno("pipe", "", errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::string slash_c = "/C";
    // These pointers borrow from strings that must stay alive and unchanged until posix_spawn
    // returns.
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), slash_c.data(), line.data(), nullptr};
    std::vector<std::string> env = child_environment();
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid;
    // posix_spawn returns the error number itself instead of setting errno.
    int err = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (err != 0) {
      ::close(fds[0]);
      fail_errno("start the command interpreter", program, err);
    }
    char buf[4096];
    for (;;) {
      // End of file arrives only once every write end is closed, so the parent had to close its
      // own first.
      ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      screen_.write_teletype(std::string_view(buf, static_cast<size_t>(n)));
    }
    ::close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) fail_errno("wait for the command interpreter", program, errno);
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child killed by signal 9 gives 137.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  }

  Drives& drives_;
  Screen& screen_;
};

}  // namespace

std::unique_ptr<CommandRunner> make_process_runner(Drives& drives, Screen& screen) {
  return std::make_unique<ProcessRunner>(drives, screen);
}

}  // namespace kestrel
