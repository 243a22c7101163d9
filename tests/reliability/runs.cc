// fork and exec of kestrel for the reliability tests, without a terminal or
// on a pseudo-terminal of its own.
#include "runs.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/unprivileged.h"

namespace kestrel::test {

namespace {

struct ExecArgs {
  ExecArgs(const Home& home, const RunSettings& settings)
      : program(settings.unprivileged ? program_for_anyone("kestrel") : home.kestrel()),
        cwd(settings.folder.empty() ? home.dir().path() : home.path(settings.folder)) {
    env = home.environment();
    for (const auto& extra : settings.extra_env) set_variable(env, extra);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    arguments = settings.wrapper;
    if (!arguments.empty()) {
      arguments.push_back(program);
      program = arguments.front();
      arguments.erase(arguments.begin());
    }
    arguments.insert(arguments.end(), settings.arguments.begin(), settings.arguments.end());
    argv = {program.data()};
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
  }
  std::string program;
  std::string cwd;
  std::vector<std::string> env;
  std::vector<char*> envp;
  std::vector<std::string> arguments;
  std::vector<char*> argv;
};

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void exec_kestrel(const ExecArgs& args, bool unprivileged) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (unprivileged && running_as_root()) {
    if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0) _exit(126);
  }
  if (chdir(args.cwd.c_str()) != 0) _exit(127);
  execve(args.program.c_str(), args.argv.data(), args.envp.data());
  _exit(127);
}

std::string read_all(int fd) {
  std::string bytes;
  lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
  return bytes;
}

int status_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

double monotonic_seconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

PlainProcess::PlainProcess(const Home& home, const RunSettings& settings) : timeout_(settings.timeout_seconds) {
  ExecArgs args(home, settings);
  out_ = memfd_create("kestrel-out", MFD_CLOEXEC);
  err_ = memfd_create("kestrel-err", MFD_CLOEXEC);
  if (out_ < 0 || err_ < 0) throw std::runtime_error("memfd_create failed");
  started_ = monotonic_seconds();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    int in = open("/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(out_, 1) < 0 || dup2(err_, 2) < 0) _exit(125);
    char go;
    if (settings.start_gate >= 0 && read(settings.start_gate, &go, 1) != 1) _exit(125);
    exec_kestrel(args, settings.unprivileged);
  }
}

PlainProcess::~PlainProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

Outcome PlainProcess::finish() {
  Outcome outcome;
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (monotonic_seconds() - started_ > timeout_) {
      outcome.timed_out = true;
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    usleep(2000);
  }
  pid_ = -1;
  outcome.seconds = monotonic_seconds() - started_;
  outcome.exit_status = status_of(status);
  outcome.out = read_all(out_);
  outcome.err = read_all(err_);
  return outcome;
}

// pread, not lseek and read: the run writes through the same open file.
std::string PlainProcess::err_so_far() const {
  std::string bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = pread(err_, buffer, sizeof buffer, static_cast<off_t>(bytes.size()))) > 0)
    bytes.append(buffer, static_cast<size_t>(n));
  return bytes;
}

Outcome run_plain(const Home& home, const RunSettings& settings) { return PlainProcess(home, settings).finish(); }

namespace {

// Reads what is waiting on the terminal; false once every process that had
// it open has closed it.
bool drain(int master, KilledRun& run, double start, int timeout_millis) {
  pollfd fd{master, POLLIN, 0};
  if (poll(&fd, 1, timeout_millis) <= 0) return true;
  char buffer[8192];
  for (;;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      run.output.append(buffer, static_cast<size_t>(n));
      run.arrivals.emplace_back(monotonic_seconds() - start, run.output.size());
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

}  // namespace

double KilledRun::time_of(const std::string& text, int occurrence) const {
  size_t at = std::string::npos;
  for (int i = 0; i < occurrence; ++i) {
    at = output.find(text, at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos) return -1;
  }
  for (const auto& [seconds, length] : arrivals)
    if (length >= at + text.size()) return seconds;
  return -1;
}

KilledRun run_on_terminal_and_kill(const Home& home, double kill_after, bool whole_group,
                                   const RunSettings& settings) {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  ExecArgs args(home, settings);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  double start = monotonic_seconds();
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) exec_kestrel(args, false);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  KilledRun run;
  int status = 0;
  bool reaped = false;
  bool open = true;
  while (!reaped) {
    double now = monotonic_seconds() - start;
    if (now >= kill_after) {
      // A run that already ended leaves a zombie: signalling it changes nothing.
      run.killed = waitpid(pid, &status, WNOHANG) == 0;
      if (run.killed) kill(whole_group ? -pid : pid, SIGKILL);
      if (!run.killed) reaped = true;
      break;
    }
    int wait_millis = static_cast<int>((kill_after - now) * 1000);
    if (open) open = drain(master, run, start, std::max(0, std::min(wait_millis, 5)));
    if (waitpid(pid, &status, WNOHANG) == pid) reaped = true;
    if (!open && !reaped) usleep(1000);
  }
  if (!reaped) waitpid(pid, &status, 0);
  // kestrel-command may outlive a kestrel killed alone. Orphans come to us
  // rather than to init, so the run is over when no child is left, and a
  // killed one is reaped at once, as a proper init would.
  double give_up = monotonic_seconds() + 10;
  for (;;) {
    if (open) open = drain(master, run, start, 5);
    pid_t gone = waitpid(-1, nullptr, WNOHANG);
    if (gone < 0 && errno == ECHILD) break;
    if (gone == 0 && monotonic_seconds() > give_up) kill(-pid, SIGKILL);
    if (gone == 0 && !open) usleep(2000);
  }
  close(master);
  run.seconds = monotonic_seconds() - start;
  run.exit_status = status_of(status);
  return run;
}

}  // namespace kestrel::test
