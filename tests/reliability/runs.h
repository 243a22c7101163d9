// Ways to run the real kestrel that the whole-program fixture lacks: several
// at once without a terminal, as an unprivileged user or with extra settings,
// and on a pseudo-terminal with a SIGKILL at a chosen moment.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "../e2e/home.h"
#include "support/launch.h"

namespace kestrel::test {

struct RunSettings {
  std::vector<std::string> extra_env{};  // added to Home::environment(), later entries win
  std::string folder{};                  // relative to the home fixture; empty for its root
  bool unprivileged = false;             // run as uid and gid 65534
  double timeout_seconds = 20;
  int start_gate = -1;  // when set, the run waits for one byte from it before it starts
  std::vector<std::string> arguments{};  // the command line after the program's name
  // A program that runs kestrel (its path first, then its own arguments; the
  // kestrel command line follows them), such as strace injecting failures.
  std::vector<std::string> wrapper{};
};

// What starts kestrel in `home` with `settings`, without a terminal unless
// `on_terminal`: for the runs a test starts together, or watches.
LaunchOptions launch_options(const Home& home, const RunSettings& settings = {}, bool on_terminal = false);

// One kestrel without a terminal, to its end: standard input /dev/null,
// standard output and error captured in memory files, so nothing lands in
// the scratch tree.
Outcome run_plain(const Home& home, const RunSettings& settings = {});

struct KilledRun {
  bool killed = false;  // false: the run ended by itself before the moment came
  int exit_status = -1;
  double seconds = 0;   // from the start to the end of every process of the run
  std::string output;   // every byte written to the terminal
  // When output came: seconds from the start, and the length of `output` then.
  std::vector<std::pair<double, size_t>> arrivals;
  // Seconds from the start until `text` had been written, or -1.
  double time_of(const std::string& text, int occurrence = 1) const;
};

// Runs kestrel on a pseudo-terminal and sends SIGKILL `kill_after` seconds
// after the start: to kestrel alone, or to its whole process group at once.
// Returns once kestrel and everything it started are gone: the calling
// process becomes their subreaper and reaps every child it has, so it must
// have no other children at the time.
KilledRun run_on_terminal_and_kill(const Home& home, double kill_after, bool whole_group,
                                   const RunSettings& settings = {});

}  // namespace kestrel::test
