// The one way the tests start a whole program: the real kestrel, or any
// program, with its arguments, environment and folder, either without a
// terminal, as a timer starts it (standard input /dev/null, standard output
// and error captured in memory files, or standard output into a named file
// or closed), or on a pseudo-terminal of its own; as the calling user or as
// an unprivileged one; at once, or once a byte arrives on a gate. Whatever
// happens in the test, the program is killed and reaped when its Launched
// goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kestrel::test {

struct LaunchOptions {
  std::vector<std::string> argv{};  // argv[0] is searched for in PATH if it has no '/'
  std::vector<std::string> env{};   // the whole environment as "K=V"; empty inherits ours
  std::string cwd{};                // empty keeps ours
  bool unprivileged = false;        // run as uid and gid 65534
  int start_gate = -1;              // when set, the program starts once it reads one byte from it
  bool on_terminal = false;         // on a pseudo-terminal of rows x cols, leading its own session
  int rows = 25;
  int cols = 80;
  // Without a terminal: standard output into this file when one is named
  // (kClosedOutput: closed); captured otherwise.
  std::string out_file{};
};

inline const std::string kClosedOutput = "(closed)";

// How a program ended, and what it wrote without a terminal.
struct Outcome {
  int exit_status = -1;  // exit code, or 128 + signal number
  bool timed_out = false;
  double seconds = 0;    // from the start to the end
  std::string out;
  std::string err;
};

class Launched {
 public:
  explicit Launched(const LaunchOptions& options);
  ~Launched();
  Launched(const Launched&) = delete;
  Launched& operator=(const Launched&) = delete;

  pid_t pid() const { return pid_; }
  // The pseudo-terminal's side the test reads and types on, non-blocking;
  // -1 without a terminal.
  int terminal() const { return master_; }
  double started() const { return started_; }

  // Reaps the program if it has ended, or, with `block`, once it has. True
  // once it is reaped.
  bool wait(bool block);
  bool reaped() const { return reaped_; }
  int exit_status() const { return exit_status_; }
  // SIGKILL to the program, and on a terminal to its whole session's group.
  void kill_all();
  // SIGKILL to the program alone.
  void kill_program();

  // Waits at most `timeout_seconds` for the end, then kills it; what it
  // wrote without a terminal comes with the outcome.
  Outcome finish(double timeout_seconds);
  // What it has written to standard output or error so far, without a terminal.
  std::string out_so_far() const;
  std::string err_so_far() const;

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool reaped_ = false;
  int exit_status_ = -1;
  double started_ = 0;
};

double monotonic_seconds();

}  // namespace kestrel::test
