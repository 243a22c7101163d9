// The process runner. The bundled interpreter runs inside this process, on
// a drive table made as a child would make it, with its output drawn on the
// screen; only the programs it names are started. Any other interpreter is
// started with posix_spawn. Every child has its standard output (unless
// redirected) and its standard error on one pipe, read to its end onto the
// screen.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "platform/descriptor.h"
#include "platform/failure.h"
#include "platform/interpreter/interpreter.h"
#include "platform/interpreter/process_runner.h"

extern char** environ;

namespace kestrel {

std::string bundled_interpreter_path() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "kestrel-command";
  std::string self(buf, static_cast<size_t>(n));
  return self.substr(0, self.rfind('/') + 1) + "kestrel-command";
}

namespace {

std::string host_working_directory() {
  char buf[PATH_MAX];
  const char* cwd = getcwd(buf, sizeof buf);
  return cwd ? cwd : "/";
}

// Children see this process's environment with the drive table it is
// using, so both resolve DOS paths alike.
std::vector<std::string> child_environment(const Drives& drives) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 15) != "KESTREL_DRIVES=") env.emplace_back(*e);
  env.push_back("KESTREL_DRIVES=" + drives.table_setting());
  return env;
}

std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts argv[0] with `input` and `output` (-1: inherited and the pipe) and
// draws what it writes on the screen until it ends; returns its status.
int spawn_onto_screen(std::vector<std::string> argv, int input, int output, std::vector<std::string> env,
                      Screen& screen) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) fail_errno("pipe", "", errno);
  Descriptor from_child(fds[0]), to_screen(fds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, 0);
  posix_spawn_file_actions_adddup2(&actions, output >= 0 ? output : to_screen.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, to_screen.get(), 2);
  std::vector<char*> args = pointers_to(argv), envp = pointers_to(env);
  pid_t pid;
  int err = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  to_screen.reset();
  if (err != 0) fail_errno("start", argv[0], err);
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(from_child.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    screen.write_teletype(std::string_view(buf, static_cast<size_t>(n)));
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) fail_errno("wait for", argv[0], errno);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// The bundled interpreter's console inside this process.
class ScreenConsole : public command::Console {
 public:
  ScreenConsole(const Drives& drives, Screen& screen) : drives_(drives), screen_(screen) {}
  void write(std::string_view text) override { screen_.write_teletype(text); }
  int run(const std::vector<std::string>& argv, int input, int output) override {
    return spawn_onto_screen(argv, input, output, child_environment(drives_), screen_);
  }

 private:
  const Drives& drives_;
  Screen& screen_;
};

class ProcessRunner : public CommandRunner {
 public:
  ProcessRunner(Drives& drives, Screen& screen, std::string bundled)
      : drives_(drives), screen_(screen), bundled_(std::move(bundled)) {}

  int run(std::string_view line) override {
    std::string program = interpreter();
    struct stat st;
    if (stat(program.c_str(), &st) != 0) fail_errno("start the command interpreter", program, errno);
    if (!S_ISREG(st.st_mode) || access(program.c_str(), X_OK) != 0)
      fail_errno("start the command interpreter", program, EACCES);
    screen_.flush();
    int status = is_bundled(program) ? interpret_here(line)
                                : spawn_onto_screen({program, "/C", std::string(line)}, -1, -1,
                                                    child_environment(drives_), screen_);
    screen_.flush();
    return status;
  }

 private:
  std::string interpreter() {
    const char* comspec = std::getenv("COMSPEC");
    if (comspec && *comspec) return drives_.host_path(comspec);
    return bundled_;
  }

  // Whether `program` is the bundled interpreter, under whatever name it was given.
  bool is_bundled(const std::string& program) const {
    return !bundled_.empty() && same_host_file(drives_.files(), bundled_, program);
  }

  // As a child would, the interpreter knows only the table and the host
  // working directory, not this run's current directory on other drives.
  // What it read of folders is kept from one command to the next, so the
  // search for a program reads each folder of PATH once a run, not once a
  // command.
  int interpret_here(std::string_view line) {
    if (!interpreter_drives_) interpreter_drives_.emplace(drives_.table_setting(), "/");
    interpreter_drives_->follow_host_directory(host_working_directory());
    ScreenConsole console(drives_, screen_);
    return command::interpret(line, *interpreter_drives_, console);
  }

  Drives& drives_;
  Screen& screen_;
  std::string bundled_;
  std::optional<Drives> interpreter_drives_;
};

}  // namespace

std::unique_ptr<CommandRunner> make_process_runner(Drives& drives, Screen& screen, std::string bundled) {
  return std::make_unique<ProcessRunner>(drives, screen, std::move(bundled));
}

}  // namespace kestrel
