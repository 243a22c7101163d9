// fork and exec, without a terminal or on one's own, for every whole-program test.
#include "support/launch.h"

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace kestrel::test {

namespace {

// Starts a program for a test, captures its output and reaps it. The constructor prepares the exec
// arguments and forks, either onto a new pseudo-terminal whose master end it keeps, or with output
// and error sent to in-memory files. Both children end in exec_child. The parent polls through
// wait, which stores the exit status once and sets reaped_; later calls rely on that flag, because
// a reaped process id may be given to another process.
constexpr uid_t kNobody = 65534;

// argv and envp as exec wants them, built before fork so the child only execs.
struct ExecArgs {
  // The pointer arrays refer into this object's own string copies, so the strings must not change
  // once the pointers are taken.
  explicit ExecArgs(const LaunchOptions& options) : argv_strings(options.argv), env_strings(options.env) {
    if (argv_strings.empty()) throw std::invalid_argument("launch: empty argv");
    for (auto& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
  }
  // An empty env list means the test's own environment is inherited, not that the program gets
  // none.
  char* const* environment() const { return env_strings.empty() ? environ : envp.data(); }
  std::vector<std::string> argv_strings, env_strings;
  std::vector<char*> argv, envp;
};

[[noreturn]] void fail_in_child(const char* what, const char* name) {
  for (const char* part : {"launch: cannot ", what, " ", name, "\n"})
    if (write(STDERR_FILENO, part, strlen(part)) < 0) break;
  _exit(127);
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void exec_child(const ExecArgs& args, const LaunchOptions& options) {
  // A signal mask survives exec, so signals blocked in the test would stay blocked in the program.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (options.unprivileged && geteuid() == 0) {
    // The groups must go first: after setuid the process may no longer change them.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
  }
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) fail_in_child("chdir to", options.cwd.c_str());
  char go;
  // Holds the program back until one byte arrives; end of file or an error ends the child with
  // 125.
  if (options.start_gate >= 0 && read(options.start_gate, &go, 1) != 1) _exit(125);
  execvpe(args.argv[0], args.argv.data(), args.environment());
  fail_in_child("run", args.argv[0]);
}

// Without a terminal: standard input /dev/null, standard output and error
// into `out` and `err`, or standard output into the file named.
[[noreturn]] void exec_plain(const ExecArgs& args, const LaunchOptions& options, int out, int err,
                             const char* out_path) {
  int in = open("/dev/null", O_RDONLY);
  // Opened before exec_child changes user and folder, so a relative path is resolved from the
  // test's folder.
  if (out_path) out = open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(125);
  if (options.out_file == kClosedOutput) close(1);
  exec_child(args, options);
}

std::string read_from(int fd) {
  std::string bytes;
  if (fd < 0) return bytes;
  char buffer[4096];
  // Each call starts at offset 0 and returns everything written so far. A plain read would move
  // the file position shared with the child.
  ssize_t n;
  // pread: the program may still write through the same open file.
  while ((n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()))) > 0)
    bytes.append(buffer, static_cast<size_t>(n));
  return bytes;
}

}  // namespace

double monotonic_seconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

Launched::Launched(const LaunchOptions& options) {
  ExecArgs args(options);
  started_ = monotonic_seconds();
  if (options.on_terminal) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.cols);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "forkpty");
    if (pid_ == 0) exec_child(args, options);
    // Reading the master while the program is silent then returns at once instead of blocking.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return;
  }
  bool to_file = !options.out_file.empty() && options.out_file != kClosedOutput;
  // Unlike a pipe, a memory file does not fill up and stall the program while nobody reads it.
  if (!to_file) out_ = memfd_create("launch-out", MFD_CLOEXEC);
  err_ = memfd_create("launch-err", MFD_CLOEXEC);
  if ((!to_file && out_ < 0) || err_ < 0) throw std::system_error(errno, std::generic_category(), "memfd_create");
  int out = to_file ? -1 : out_;
  if (options.out_file == kClosedOutput) out = err_;  // closed after the dup
  const char* out_path = to_file ? options.out_file.c_str() : nullptr;
  pid_ = fork();
  if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid_ == 0) exec_plain(args, options, out, err_, out_path);
}

Launched::~Launched() {
  if (!reaped_ && pid_ > 0) {
    kill_all();
    wait(true);
  }
  for (int fd : {master_, out_, err_})
    if (fd >= 0) close(fd);
}

bool Launched::wait(bool block) {
  if (reaped_) return true;
  int status = 0;
  pid_t got;
  do got = waitpid(pid_, &status, block ? 0 : WNOHANG);
  while (got < 0 && errno == EINTR);
  if (got != pid_) return false;
  reaped_ = true;
  // Exit code 3 gives 3; death by SIGKILL, signal 9, gives 137.
  exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

// A program on a terminal leads its own session, so its group takes its
// descendants with it.
void Launched::kill_all() {
  // Without a terminal the child stays in the test's own process group, so only its single id is
  // signalled.
  if (master_ >= 0) kill(-pid_, SIGKILL);
  if (!reaped_) kill(pid_, SIGKILL);
}

void Launched::kill_program() {
  if (!reaped_) kill(pid_, SIGKILL);
}

Outcome Launched::finish(double timeout_seconds) {
  Outcome outcome;
  while (!wait(false)) {
    // The limit runs from the launch: with 5 seconds allowed, a call made 3 seconds in waits about
    // 2 more.
    if (monotonic_seconds() - started_ > timeout_seconds) {
      outcome.timed_out = true;
      kill_all();
      wait(true);
      break;
    }
    usleep(2000);
  }
  outcome.seconds = monotonic_seconds() - started_;
  outcome.exit_status = exit_status_;
  outcome.out = out_so_far();
  outcome.err = err_so_far();
  return outcome;
}

std::string Launched::out_so_far() const { return read_from(out_); }
std::string Launched::err_so_far() const { return read_from(err_); }

}  // namespace kestrel::test
