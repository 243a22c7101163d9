// kestrel started for the reliability tests through the one launcher
// (support/launch.h): settings made into its options, and the run on a
// pseudo-terminal killed at a chosen moment.
#include "runs.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "support/unprivileged.h"

namespace kestrel::test {

LaunchOptions launch_options(const Home& home, const RunSettings& settings, bool on_terminal) {
  LaunchOptions options;
  std::string program = settings.unprivileged ? program_for_anyone("kestrel") : home.kestrel();
  options.argv = settings.wrapper;
  options.argv.push_back(program);
  options.argv.insert(options.argv.end(), settings.arguments.begin(), settings.arguments.end());
  options.env = home.environment();
  for (const auto& extra : settings.extra_env) set_variable(options.env, extra);
  options.cwd = settings.folder.empty() ? home.dir().path() : home.path(settings.folder);
  options.unprivileged = settings.unprivileged && !on_terminal;
  options.start_gate = settings.start_gate;
  options.on_terminal = on_terminal;
  return options;
}

Outcome run_plain(const Home& home, const RunSettings& settings) {
  return Launched(launch_options(home, settings)).finish(settings.timeout_seconds);
}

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
  Launched kestrel(launch_options(home, settings, true));
  const double start = kestrel.started();
  const int master = kestrel.terminal();
  KilledRun run;
  bool open = true;
  while (!kestrel.reaped()) {
    double now = monotonic_seconds() - start;
    if (now >= kill_after) {
      // A run that already ended leaves a zombie: signalling it changes nothing.
      run.killed = !kestrel.wait(false);
      if (run.killed && whole_group) kestrel.kill_all();
      if (run.killed && !whole_group) kestrel.kill_program();
      break;
    }
    int wait_millis = static_cast<int>((kill_after - now) * 1000);
    if (open) open = drain(master, run, start, std::max(0, std::min(wait_millis, 5)));
    if (!kestrel.wait(false) && !open) usleep(1000);
  }
  kestrel.wait(true);
  // kestrel-command may outlive a kestrel killed alone. Orphans come to us
  // rather than to init, so the run is over when no child is left, and a
  // killed one is reaped at once, as a proper init would.
  double give_up = monotonic_seconds() + 10;
  for (;;) {
    if (open) open = drain(master, run, start, 5);
    pid_t gone = waitpid(-1, nullptr, WNOHANG);
    if (gone < 0 && errno == ECHILD) break;
    if (gone == 0 && monotonic_seconds() > give_up) kill(-kestrel.pid(), SIGKILL);
    if (gone == 0 && !open) usleep(2000);
  }
  run.seconds = monotonic_seconds() - start;
  run.exit_status = kestrel.exit_status();
  return run;
}

}  // namespace kestrel::test
